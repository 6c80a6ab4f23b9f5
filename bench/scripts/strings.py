# String building and splitting: concatenation, join, split, replace and length.

def build(n):
    parts = []
    for i in range(n):
        parts.append("item" + str(i % 97))
    return ",".join(parts)

def work(rounds):
    count = 0
    for r in range(rounds):
        text = build(2000)
        fields = text.split(",")
        count += len(fields)
        line = ""
        for f in fields[:300]:
            line = line + f + ";"
        count += len(line.split(";"))
        count += len(text.replace("item", "it"))
    return count

def main():
    print(work(2400))

main()
