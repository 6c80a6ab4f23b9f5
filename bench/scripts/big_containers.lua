-- Big containers held at once (bench/scripts/big_containers.py).
local function numbers(n)
    local out = {}
    local x = 7
    for i = 1, n do
        x = (x * 1103 + 12345) % 1000003
        out[#out + 1] = x
    end
    return out
end

local function main()
    local values = numbers(200000)
    table.sort(values)
    local by_number = {}
    local numbers_len = 0
    for i = 0, 199999 do
        by_number[i] = values[i + 1]
        numbers_len = numbers_len + 1
    end
    local by_name = {}
    local names_len = 0
    for i = 0, 49999 do
        by_name["n" .. tostring(i)] = i
        names_len = names_len + 1
    end
    local check = 0
    for i = 0, 199999, 7 do
        check = (check + by_number[i]) % 1000003
    end
    for i = 0, 49999, 3 do
        check = (check + by_name["n" .. tostring(i)]) % 1000003
    end
    print(values[1])
    print(values[100001])
    print(values[200000])
    print(numbers_len)
    print(names_len)
    print(check)
end

main()
