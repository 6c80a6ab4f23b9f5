-- Method calls on objects: small classes with fields, one calling the other (bench/scripts/methods.py).
local Vector = {}
Vector.__index = Vector

function Vector.new(x, y)
    return setmetatable({x = x, y = y}, Vector)
end

function Vector:add(other)
    return Vector.new(self.x + other.x, self.y + other.y)
end

function Vector:dot(other)
    return self.x * other.x + self.y * other.y
end

local Walker = {}
Walker.__index = Walker

function Walker.new()
    return setmetatable({pos = Vector.new(0, 0), steps = 0}, Walker)
end

function Walker:step(d)
    self.pos = self.pos:add(d)
    self.steps = self.steps + 1
    return self.pos:dot(d) % 1000
end

local function work(n)
    local w = Walker.new()
    local dirs = {Vector.new(1, 0), Vector.new(0, 1), Vector.new(1, 1), Vector.new(2, 1)}
    local total = 0
    for i = 0, n - 1 do
        total = (total + w:step(dirs[i % 4 + 1])) % 1000003
    end
    return total + w.steps
end

print(work(1600000))
