-- Lua has no string split: the Lua ports of the string programs share this one (plain text separator, as
-- Python's str.split(sep) takes it).
return function(text, sep)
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
