# Holds more than a run may: a sequence of 32,768 values (256 KiB), copied once more by every
# call, which the stack limit would let go 200 deep.
seq s[]
while size(s[]) < 32768
    add(s[], 1)
fun keep(n)
    seq copy[] = s[]
    return keep(n + 1)
keep(0)
