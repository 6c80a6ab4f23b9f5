-- Nested loops with integer arithmetic on locals (bench/scripts/loops.py).
local function work(n)
    local total = 0
    for i = 0, n - 1 do
        local j = 0
        while j < 200 do
            total = (total + i * j + (i ~ j) - (j & 7)) % 1000003
            j = j + 1
        end
    end
    return total
end

print(work(40000))
