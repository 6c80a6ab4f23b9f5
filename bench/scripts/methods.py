# Method calls on objects: small classes with fields, one calling the other.

class Vector:
    def __init__(self, x, y):
        self.x = x
        self.y = y

    def add(self, other):
        return Vector(self.x + other.x, self.y + other.y)

    def dot(self, other):
        return self.x * other.x + self.y * other.y

class Walker:
    def __init__(self):
        self.pos = Vector(0, 0)
        self.steps = 0

    def step(self, d):
        self.pos = self.pos.add(d)
        self.steps += 1
        return self.pos.dot(d) % 1000

def work(n):
    w = Walker()
    dirs = [Vector(1, 0), Vector(0, 1), Vector(1, 1), Vector(2, 1)]
    total = 0
    for i in range(n):
        total = (total + w.step(dirs[i % 4])) % 1000003
    return total + w.steps

def main():
    print(work(1600000))

main()
