# Loops over module globals: the counter and the total live in the module, read and written every turn.

total = 0
i = 0
while i < 2000000:
    total = (total + i * 7 + (i & 15)) % 1000003
    i += 1
print(total)
