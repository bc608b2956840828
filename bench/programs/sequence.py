# Growing a list with append and reading it back by index, asking len at every pass, as
# sequence.kes does.
s = []
i = 0
while i < 1000000:
    s.append(i % 97)
    i += 1
total = 0
j = 0
while j < len(s):
    total = (total + s[j]) % 1000003
    j += 1
print(total)
