# Recursive calls: the naive Fibonacci function.

def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)

def main():
    print(fib(34))

main()
