# A ring through a list parameter, as ring.kes does: pop(0) and append, then emptied from its end.
def turn(r, rounds):
    total = 0
    k = 0
    while k < rounds:
        v = r.pop(0)
        total = (total + v) % 1000003
        r.append((v * 7 + 3) % 1000)
        k += 1
    while len(r) > 0:
        total = (total + r.pop(-1)) % 1000003
    return total


ring = []
i = 0
while i < 100:
    ring.append(i)
    i += 1
print(turn(ring, 1000000))
