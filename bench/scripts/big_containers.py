# Big containers held at once: a sorted list of 200,000 numbers, a dict of 200,000 number keys and one of
# 50,000 short string keys.

def numbers(n):
    out = []
    x = 7
    for i in range(n):
        x = (x * 1103 + 12345) % 1000003
        out.append(x)
    return out

def main():
    values = numbers(200000)
    values.sort()
    by_number = {}
    for i in range(200000):
        by_number[i] = values[i]
    by_name = {}
    for i in range(50000):
        by_name["n" + str(i)] = i
    check = 0
    for i in range(0, 200000, 7):
        check = (check + by_number[i]) % 1000003
    for i in range(0, 50000, 3):
        check = (check + by_name["n" + str(i)]) % 1000003
    print(values[0])
    print(values[100000])
    print(values[199999])
    print(len(by_number))
    print(len(by_name))
    print(check)

main()
