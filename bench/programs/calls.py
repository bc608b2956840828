# Doubly recursive calls: fib(32) makes about 7 million calls, as calls.kes does.
def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


print(fib(32))
