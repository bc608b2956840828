# Insertion sort in place through a list parameter, as sort.kes does.
def sort(s):
    i = 1
    while i < len(s):
        v = s[i]
        j = i - 1
        while j >= 0 and s[j] > v:
            s[j + 1] = s[j]
            j -= 1
        s[j + 1] = v
        i += 1
    return 0


data = []
x = 12345
k = 0
while k < 3000:
    x = (x * 1103 + 12345) % 65536
    data.append(x)
    k += 1
sort(data)
check = 0
m = 0
while m < len(data):
    check = (check * 31 + data[m]) % 1000003
    m += 1
print(check)
