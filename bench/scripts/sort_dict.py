# List sort and dict insert and lookup.

def numbers(n, seed):
    out = []
    x = seed
    for i in range(n):
        x = (x * 1103 + 12345) % 65536
        out.append(x)
    return out

def work(rounds):
    check = 0
    for r in range(rounds):
        values = numbers(20000, r + 1)
        values.sort()
        check = (check + values[0] + values[10000] + values[19999]) % 1000003
        table = {}
        for v in values:
            key = "k" + str(v % 5000)
            if key in table:
                table[key] = table[key] + 1
            else:
                table[key] = 1
        hits = 0
        for i in range(5000):
            if ("k" + str(i)) in table:
                hits += table["k" + str(i)]
        check = (check + hits + len(table)) % 1000003
    return check

def main():
    print(work(80))

main()
