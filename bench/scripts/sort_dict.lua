-- List sort and dict insert and lookup (bench/scripts/sort_dict.py).
local function numbers(n, seed)
    local out = {}
    local x = seed
    for i = 1, n do
        x = (x * 1103 + 12345) % 65536
        out[#out + 1] = x
    end
    return out
end

local function work(rounds)
    local check = 0
    for r = 0, rounds - 1 do
        local values = numbers(20000, r + 1)
        table.sort(values)
        check = (check + values[1] + values[10001] + values[20000]) % 1000003
        local t = {}
        local size = 0
        for _, v in ipairs(values) do
            local key = "k" .. tostring(v % 5000)
            if t[key] then
                t[key] = t[key] + 1
            else
                t[key] = 1
                size = size + 1
            end
        end
        local hits = 0
        for i = 0, 4999 do
            if t["k" .. tostring(i)] then
                hits = hits + t["k" .. tostring(i)]
            end
        end
        check = (check + hits + size) % 1000003
    end
    return check
end

print(work(80))
