# Many small strings: 600,000 numbers turned into strings in one list, joined, split back and their
# lengths summed; then 20,000 concatenations onto one growing string.

def build(n):
    parts = []
    for i in range(n):
        parts.append(str(i))
    return parts

def work(n):
    parts = build(n)
    text = ",".join(parts)
    back = text.split(",")
    total = 0
    for s in back:
        total += len(s)
    line = ""
    for i in range(20000):
        line = line + str(i % 10)
    return total + len(text) + len(back) + len(line)

def main():
    print(work(600000))

main()
