# Arithmetic over lists through parameters, as arith.kes does.
def dot(a, b):
    total = 0
    i = 0
    while i < len(a):
        total = (total + a[i] * b[i]) % 1000003
        i += 1
    return total


def prefix(a):
    i = 1
    while i < len(a):
        a[i] = (a[i] + a[i - 1]) % 1000
        i += 1
    return 0


a = []
b = []
i = 0
while i < 1000:
    a.append(i % 13)
    b.append(i % 7)
    i += 1
total = 0
round_ = 0
while round_ < 1000:
    prefix(a)
    total = (total + dot(a, b)) % 1000003
    round_ += 1
print(total)
