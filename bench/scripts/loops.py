# Nested loops with integer arithmetic on locals.

def work(n):
    total = 0
    for i in range(n):
        j = 0
        while j < 200:
            total = (total + i * j + (i ^ j) - (j & 7)) % 1000003
            j += 1
    return total

def main():
    print(work(40000))

main()
