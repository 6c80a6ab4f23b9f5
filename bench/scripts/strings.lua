-- String building and splitting: concatenation, join, split, replace and length
-- (bench/scripts/strings.py).
local split = require("textsplit")

local function build(n)
    local parts = {}
    for i = 0, n - 1 do parts[#parts + 1] = "item" .. tostring(i % 97) end
    return table.concat(parts, ",")
end

local function work(rounds)
    local count = 0
    for r = 1, rounds do
        local text = build(2000)
        local fields = split(text, ",")
        count = count + #fields
        local line = ""
        for k = 1, math.min(300, #fields) do line = line .. fields[k] .. ";" end
        count = count + #split(line, ";")
        count = count + #(string.gsub(text, "item", "it"))
    end
    return count
end

print(work(2400))
