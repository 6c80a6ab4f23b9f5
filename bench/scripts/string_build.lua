-- Many small strings: numbers turned into strings in one list, joined, split back and their lengths
-- summed; then 20,000 concatenations onto one growing string (bench/scripts/string_build.py).
local function build(n)
    local parts = {}
    for i = 0, n - 1 do parts[#parts + 1] = tostring(i) end
    return parts
end

local function split(text, sep)
    local out = {}
    local start = 1
    while true do
        local at = string.find(text, sep, start, true)
        if not at then
            out[#out + 1] = string.sub(text, start)
            return out
        end
        out[#out + 1] = string.sub(text, start, at - 1)
        start = at + #sep
    end
end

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
