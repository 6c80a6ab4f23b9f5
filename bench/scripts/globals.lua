-- Loops over module globals: the counter and the total live in the module, read and written every turn
-- (bench/scripts/globals.py).

total = 0
i = 0
while i < 2000000 do
    total = (total + i * 7 + (i & 15)) % 1000003
    i = i + 1
end
print(total)
