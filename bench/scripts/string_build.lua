-- Many small strings: numbers turned into strings in one list, joined, split back and their lengths
-- summed; then 20,000 concatenations onto one growing string (bench/scripts/string_build.py).
local function build(n)
    local parts = {}
    for i = 0, n - 1 do parts[#parts + 1] = tostring(i) end
    return parts
end

local split = require("textsplit")

local function work(n)
    local parts = build(n)
    local text = table.concat(parts, ",")
    local back = split(text, ",")
    local total = 0
    for _, s in ipairs(back) do total = total + #s end
    local line = ""
    for i = 0, 19999 do line = line .. tostring(i % 10) end
    return total + #text + #back + #line
end

print(work(600000))
