// Scripts that run through the machine's fast paths: lookup sites remembered per instruction (they must see
// every change of the dicts they looked in), class calls made without a nested run, and the object hooks.
// Each program is compiled and run in a fresh machine, with the normal collector and in stress mode; its
// printed output must match what the general paths give.

#include "ModulePrivateFolder.h"
#include "PrintCapture.h"
#include "engine/EngineLog.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"
#include "script/lib/TpMachineSetup.h"
#include "script/vm/Tinypy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tinypy;

namespace {

using tptest::CapturePrint;
using tptest::ReturnOnFatal;

tp_obj MainModule(tp_machine* tp)
{
    return tp_get(tp, tp_get_modules(tp), tp_make_string("__main__"));
}

tp_obj SetGlobal(tp_machine* tp)
{
    const tp_obj name = tp_next_param(tp, TP_STRING);
    const tp_obj value = tp_next_param(tp);
    tp_set(tp, MainModule(tp), name, value);
    return tp_None;
}

tp_obj DelGlobal(tp_machine* tp)
{
    tp_del(tp, MainModule(tp), tp_next_param(tp, TP_STRING));
    return tp_None;
}

tp_obj SetBuiltin(tp_machine* tp)
{
    const tp_obj name = tp_next_param(tp, TP_STRING);
    const tp_obj value = tp_next_param(tp);
    tp_set(tp, tp_get_builtins(tp), name, value);
    return tp_None;
}

class ScriptFastPathTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        EngineLogOpen("fastpath-log.txt", "fastpath", "tests", false);
        mPrevious = tp_set_fatal_hook(&ReturnOnFatal);
    }
    void TearDown() override
    {
        tp_set_fatal_hook(mPrevious);
        EngineLogClose();
    }

    // Compiles and runs a program as "__main__"; returns what it printed, or a failure note. With natives, the
    // program has module() (its module's dict), setglobal(name, value), delglobal(name) and
    // setbuiltin(name, value).
    std::string Run(const std::string& source, bool natives = false)
    {
        std::vector<std::string> warnings;
        const std::string code = ScriptCompiler::Compile(source, "fastpath.py", false, &warnings);
        tptest::PrintedOutput().clear();
        tp_machine* tp = tp_setup_machine(0, nullptr);
        tp_set_gc_stress(tp, GetParam());
        tp_set(tp, tp_get_builtins(tp), tp_make_string("print"), tp_make_native_function(tp, CapturePrint));
        if (natives) {
            const tp_obj builtins = tp_get_builtins(tp);
            tp_set(tp, builtins, tp_make_string("module"), tp_make_native_function(tp, MainModule));
            tp_set(tp, builtins, tp_make_string("setglobal"), tp_make_native_function(tp, SetGlobal));
            tp_set(tp, builtins, tp_make_string("delglobal"), tp_make_native_function(tp, DelGlobal));
            tp_set(tp, builtins, tp_make_string("setbuiltin"), tp_make_native_function(tp, SetBuiltin));
        }
        std::string result;
        try {
            tp_import_cstr(tp, nullptr, "__main__", code.data(), static_cast<int32_t>(code.size()));
            result = tptest::PrintedOutput();
        } catch (const tp_fatal_error&) {
            result = "FAILED (see fastpath-log.txt): " + tptest::PrintedOutput();
        }
        tp_deinit(tp);
        return result;
    }

    tptest::PrivateFolder mFolder;
    tp_fatal_hook mPrevious = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Collector, ScriptFastPathTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Stress" : "Normal"; });

}  // namespace

// One instruction reads o.f: through the class, after the class attribute is replaced, while the object
// shadows it with an attribute of its own, after that is deleted, and on another instance.
TEST_P(ScriptFastPathTest, MethodSiteSeesClassAndOwnChanges)
{
    const char* program = R"py(class A:
    def __init__(self):
        self.k = 1
    def f(self):
        return "A.f"

def g(self):
    return "g"

def h():
    return "own h"

def call(o):
    return o.f()

def main():
    a = A()
    out = [call(a)]
    A.f = g
    out.append(call(a))
    a.f = h
    out.append(call(a))
    del a.f
    out.append(call(a))
    b = A()
    out.append(call(b))
    print(",".join(out))

main()
)py";
    EXPECT_EQ(Run(program), "A.f,g,own h,g,g\n");
}

// The same read and write instructions meet objects whose tables have different sizes (the keys sit in
// other slots) and a plain dict.
TEST_P(ScriptFastPathTest, AttributeSitesServeObjectsOfOtherLayouts)
{
    const char* program = R"py(class P:
    def __init__(self, wide):
        if wide:
            for name in ["c", "d", "e", "f", "g", "h", "i", "j", "k", "l"]:
                mSetattr(self, name)
        self.a = 1
        self.b = 2

def mSetattr(o, name):
    o[name] = name

def get(o):
    return o.a * 10 + o.b

def put(o, v):
    o.a = v

def main():
    small = P(False)
    wide = P(True)
    out = []
    for o in [small, wide, small, wide]:
        out.append(get(o))
        put(o, get(o))
    out.append(small.a)
    out.append(wide.a)
    d = {"a": 5}
    put(d, 6)
    out.append(d["a"])
    print(",".join(out))

main()
)py";
    EXPECT_EQ(Run(program), "12,12,122,122,122,122,6\n");
}

// Attribute reads that know an object's layout: one instruction given different names (texts of the code),
// objects of two classes with the same layout (their methods in different slots), an object whose layout grows, a method replaced in its
// class and one shadowed by the object's own attribute.
TEST_P(ScriptFastPathTest, LayoutSitesKnowTheNameTheLayoutAndTheClass)
{
    const char* program = R"py(class A:
    def __init__(self):
        self.x = 1
        self.y = 2
    def m(self):
        return "A.m"

class B:
    def __init__(self):
        self.x = 3
        self.y = 4
    def p(self):
        return "B.p"
    def q(self):
        return "B.q"
    def r(self):
        return "B.r"
    def s(self):
        return "B.s"
    def m(self):
        return "B.m"

def other(self):
    return "other"

def own():
    return "own"

def read(o, name):
    return o[name]

def x_of(o):
    return o.x

def call(o):
    return o.m()

def main():
    a = A()
    b = B()
    out = []
    for name in ["x", "y", "x", "y"]:
        out.append(read(a, name))
        out.append(read(b, name))
    for o in [a, b, a, b]:
        out.append(x_of(o))
        out.append(call(o))
    a.z = 9
    out.append(read(a, "z"))
    out.append(x_of(a))
    A.m = other
    out.append(call(a))
    out.append(call(b))
    a.m = own
    out.append(call(a))
    out.append(call(A()))
    print(",".join(out))

main()
)py";
    EXPECT_EQ(Run(program), "1,3,2,4,1,3,2,4,1,A.m,3,B.m,1,A.m,3,B.m,9,1,other,B.m,own,other\n");
}

// Attribute stores and reads that know an object's layout: one store instruction given objects whose keys
// came in another order, a name and a slice of it that starts at the same byte of the code, instances that
// gain the same new keys from different layouts, a plain dict, and a "__set__" hook defined later.
TEST_P(ScriptFastPathTest, StoreSitesKnowTheLayoutTheNameAndTheLayoutItLeadsTo)
{
    const char* program = R"py(class P:
    def __init__(self, first):
        if first:
            self.a = 1
            self.b = 2
        else:
            self.b = 3
            self.a = 4

def put(o, name, v):
    o[name] = v

def put_a(o, v):
    o.a = v

def read(o, name):
    return o[name]

seen = []

def set_hook(self, k, v):
    seen.append(k + "=" + str(v))

def main():
    out = []
    long = "ab"
    short = long[0:1]
    p = P(True)
    q = P(False)
    for o in [p, q, p, q]:
        put_a(o, 5)
        out.append(o.a)
        out.append(o.b)
    names = [long, short, long, short]
    for i in range(4):
        put(p, names[i], i)
    put(p, "b", "b")
    out.append(p.ab)
    out.append(p.a)
    out.append(p.b)
    for name in [long, short, long, short]:
        out.append(read(p, name))
    fresh = [P(True), P(True), P(False)]
    for o in fresh:
        put(o, "c", 7)
        put(o, "d", 8)
    for o in fresh:
        out.append(o.c + o.d + o.a)
    d = {"a": 1}
    put_a(d, 9)
    out.append(d["a"])
    P.__set__ = set_hook
    put_a(p, 6)
    out.append(p.a)
    out.append(seen[0])
    print(",".join(out))

main()
)py";
    EXPECT_EQ(Run(program), "5,2,5,3,5,2,5,3,2,3,b,2,3,2,3,16,16,19,9,3,a=6\n");
}

// A class call that knows where "__new__" and "__init__" are: the class's "__init__" replaced, moved to
// another slot (its old one taken by another function), another class at the same call, and the class given
// another meta.
TEST_P(ScriptFastPathTest, ClassCallSitesSeeTheClassAndItsMetaChange)
{
    const char* program = R"py(class K:
    def __init__(self, v):
        self.v = "k " + str(v)

class Base:
    def __init__(self, v):
        self.v = "base " + str(v)

class Meta:
    def __new__(cls, v):
        return "new " + str(v)

def other_init(self, v):
    self.v = "other " + str(v)

def wrong_init(self, v):
    self.v = "wrong " + str(v)

def make(cls, v):
    return cls(v)

def main():
    out = []
    for i in [1, 2]:
        out.append(make(K, i).v)
    K.__init__ = other_init
    out.append(make(K, 3).v)
    del K.__init__
    K.n2 = wrong_init
    K.__init__ = other_init
    out.append(make(K, 4).v)
    out.append(make(Base, 5).v)
    setmeta(K, Meta)
    out.append(make(K, 6))
    setmeta(K, Base)
    out.append(make(K, 7).v)
    del K.__init__
    out.append(make(K, 8).v)
    print(",".join(out))

main()
)py";
    EXPECT_EQ(Run(program), "k 1,k 2,other 3,other 4,base 5,new 6,other 7,base 8\n");
}

// Locals read before they are given a value (on one path, or after an exception skipped the assignment) are
// None, right after another function left values in the same registers.
TEST_P(ScriptFastPathTest, LocalsReadBeforeTheyAreSetAreNoneWhateverTheLastFrameLeft)
{
    const char* program = R"py(def fill(a, b, c):
    x = "left " + str(a)
    y = "left " + str(b)
    z = [a, b, c]
    return z

def maybe(flag):
    if flag:
        x = 5
        y = 6
    return [x, y]

def guarded(flag):
    try:
        if flag:
            raise "oops"
        w = 1
    except:
        pass
    return w

def main():
    out = []
    for flag in [True, False, True, False]:
        fill(1, 2, 3)
        pair = maybe(flag)
        out.append(str(pair[0]) + "/" + str(pair[1]))
        fill(4, 5, 6)
        out.append(str(guarded(flag)))
    print(",".join(out))

main()
)py";
    EXPECT_EQ(Run(program), "5/6,None,None/None,1,5/6,None,None/None,1\n");
}

// A global read that found a builtin, then a global of the same name defined later.
TEST_P(ScriptFastPathTest, GlobalSiteSeesAGlobalShadowingABuiltin)
{
    const char* program = R"py(def n(x):
    return len(x)

def main():
    out = [n([1, 2])]
    global len
    out.append(n([1, 2, 3]))
    return out

first = main()

def len(x):
    return 99

second = n([1])
print(first[0])
print(first[1])
print(second)
)py";
    EXPECT_EQ(Run(program), "2\n3\n99\n");
}

// A builtin read through one site while its name is given to a global and taken back in every way a script
// or native code can: an assignment in the module and through "global" in a function, the module's dict from
// the script (index and del) and from native code, and the builtin itself rebound from native code.
TEST_P(ScriptFastPathTest, BuiltinSiteSeesEveryWayAGlobalChanges)
{
    const char* program = R"py(def show(x):
    return str(x)

def mine(x):
    return "mine"

def two(x):
    return "two"

out = []
def take():
    out.append(show(1))
    out.append(show(2))

def rebind():
    global str
    str = mine

take()
str = mine
take()
g = module()
del g["str"]
take()
rebind()
take()
del g["str"]
take()
g["str"] = mine
take()
del g["str"]
take()
setglobal("str", mine)
take()
delglobal("str")
take()
setbuiltin("str", two)
take()
print(",".join(out))
)py";
    const std::string expected = "1,2,mine,mine,1,2,mine,mine,1,2,mine,mine,1,2,mine,mine,1,2,two,two\n";
    EXPECT_EQ(Run(program, true), expected);
}

// Class calls: an inherited "__init__" that returns a value (the call still gives the instance), no
// "__init__", a raising one (the assignment never happens), an own "__new__", a changed meta, and
// instances made inside "__init__".
TEST_P(ScriptFastPathTest, ClassCallsMakeInstancesOnEveryPath)
{
    const char* program = R"py(class Base:
    def __init__(self, v):
        self.v = v
        return 5
    def who(self):
        return "base"

class Derived(Base):
    def who(self):
        return "derived " + str(self.v)

class Empty:
    pass

class Bad:
    def __init__(self):
        raise "bad init"

class Twice:
    def __new__(cls, v):
        return v * 2

class Other:
    def who(self):
        return "other"

class Nest:
    def __init__(self, depth):
        self.child = None
        if depth > 0:
            self.child = Nest(depth - 1)
        self.depth = depth

def main():
    d = Derived(4)
    out = [d.v, d.who(), gettype(Empty()), Twice(21)]
    x = 1
    try:
        x = Bad()
    except:
        out.append("caught")
    out.append(x)
    setmeta(d, Other)
    out.append(d.who())
    n = Nest(3)
    total = 0
    while n != None:
        total = total + n.depth
        n = n.child
    out.append(total)
    print(",".join(out))

main()
)py";
    EXPECT_EQ(Run(program), "4,derived 4,object,42,caught,1,other,6\n");
}

// Reads through a site before and after the class gets a "__get__" hook.
TEST_P(ScriptFastPathTest, HookDefinedLaterTakesOverCachedReads)
{
    const char* program = R"py(class H:
    def __init__(self):
        self.a = 1

def read(o):
    return o.a

def write(o, v):
    o.a = v

def get_hook(self, k):
    return "hooked " + k

def main():
    h = H()
    out = [read(h)]
    write(h, 2)
    out.append(read(h))
    H.__get__ = get_hook
    out.append(read(h))
    print(",".join(out))

main()
)py";
    EXPECT_EQ(Run(program), "1,2,hooked a\n");
}

// Reads and stores through sites that know the object's class, before and after a chain of metas behind the
// class grows deeper than a lookup may go: then both must raise the depth error, as the hook search does.
TEST_P(ScriptFastPathTest, SitesSeeTheClassChainGrowTooDeep)
{
    const char* program = R"py(class A:
    def __init__(self):
        self.x = 1

def read(o):
    return o.x

def write(o, v):
    o.x = v

def main():
    a = A()
    out = [str(read(a))]
    write(a, 2)
    out.append(str(read(a)))
    d = A
    for i in range(8):
        m = {}
        setmeta(d, m)
        d = m
    try:
        out.append(str(read(a)))
    except:
        out.append("deep read")
    try:
        write(a, 3)
        out.append("stored")
    except:
        out.append("deep store")
    print(",".join(out))

main()
)py";
    EXPECT_EQ(Run(program), "1,2,deep read,deep store\n");
}

// A list made by "range" keeps no items until it is changed: every operation on it must give what it gives
// on a list of the same numbers built by appending. Each case runs on both and prints both results.
TEST_P(ScriptFastPathTest, RangeListsActAsListsOfTheirNumbers)
{
    const char* program = R"py(def show(v):
    if istype(v, "list"):
        out = []
        for item in v:
            out.append(show(item))
        return "[" + ",".join(out) + "]"
    return str(v)

def made():
    p = []
    for v in [2, 5, 8, 11]:
        p.append(v)
    return p

def case(n, r):
    if n == 0:
        r.append(99)
    if n == 1:
        r[1] = "x"
    if n == 2:
        r.pop()
        r.pop(0)
    if n == 3:
        r.insert(1, 7)
    if n == 4:
        r.insert(0, 7)
    if n == 5:
        r.remove(5)
    if n == 6:
        del r[1]
    if n == 7:
        r.extend(r)
    if n == 8:
        return r + [1]
    if n == 9:
        return [1] + r
    if n == 10:
        return r[1:3]
    if n == 11:
        c = copy(r)
        c.append(1)
        return [c, r]
    if n == 12:
        return [r.index(8), 8 in r, 3 in r, len(r), r[-1], r[2], r == made(), r < [2, 5, 9]]
    if n == 13:
        t = 0
        for v in r:
            t = t + v
        return t
    if n == 14:
        return "-".join(r)
    if n == 16:
        return [min(r), max(r)]
    if n == 15:
        return r.pop(0) + r.pop(0)
    return r

def main():
    for n in range(17):
        a = show(case(n, range(2, 12, 3)))
        b = show(case(n, made()))
        if a != b:
            print(str(n) + ": " + a + " != " + b)
    d = range(9, 0, -4)
    d.sort()
    print(show(d) + " " + show(range(3)) + " " + str(len(range(5, 1))) + " " + str(range(0, 7, 3)[2]))

main()
)py";
    EXPECT_EQ(Run(program), "[1,5,9] [0,1,2] 0 6\n");
}

// Stores to module globals through one site while the module's dict changes under it in every way a script
// or native code can change it: the key taken away from the script and from native code, rebound from native
// code, the dict grown by many new globals, and the store made from a function through "global".
TEST_P(ScriptFastPathTest, GlobalStoresSeeEveryWayTheModuleChanges)
{
    const char* program = R"py(out = []
def note():
    out.append(str(total))

def store_from_function(v):
    global total
    total = v

g = module()
i = 0
while i < 9:
    total = i * 10
    note()
    if i == 1:
        del g["total"]
    if i == 2:
        delglobal("total")
    if i == 3:
        setglobal("total", -1)
        note()
    if i == 4:
        for k in range(40):
            g["k" + str(k)] = k
    if i == 5:
        store_from_function(7)
        note()
    i += 1
total = total + 1
note()
print(",".join(out) + " " + str(g["k39"]))
)py";
    EXPECT_EQ(Run(program, true), "0,10,20,30,-1,40,50,7,60,70,80,81 39\n");
}

// Methods and classes called with the arguments their entries take ("__init__"'s for a class) go straight
// into the frame; other counts, defaults, an inherited "__init__", recursion, a method replaced by a plain
// function or a native one, and an error raised inside take their own ways with the same results.
TEST_P(ScriptFastPathTest, MethodCallsGiveEveryArgumentItsPlace)
{
    const char* program = R"py(class C:
    def __init__(self, k):
        self.k = k
    def one(self):
        return self.k
    def two(self, a, b):
        return self.k * 100 + a * 10 + b
    def deflt(self, a, b=7):
        return self.k * 100 + a * 10 + b
    def down(self, n):
        if n == 0:
            return 0
        return n + self.down(n - 1)
    def bad(self, a):
        raise "bad " + str(a)

class D:
    def __init__(self, a, b=2):
        self.v = a * 10 + b

class E(D):
    pass

def plain(a):
    return "plain " + str(a)

def main():
    c = C(3)
    out = []
    for i in range(2):
        out.append(c.one())
        out.append(c.two(i, 1))
        out.append(c.deflt(i))
        out.append(c.deflt(i, 1))
        out.append(c.down(4))
        try:
            c.bad(i)
        except:
            out.append("caught")
    try:
        c.two(1)
    except:
        out.append("too few")
    for i in range(2):
        out.append(D(i).v)
        out.append(D(i, 5).v)
        out.append(E(i).v)
    try:
        D()
    except:
        out.append("no argument")
    c.two = plain
    out.append(c.two(5))
    C.one = len
    out.append(C(2).one())
    print(",".join(out))

main()
)py";
    EXPECT_EQ(Run(program),
              "3,301,307,301,10,caught,3,311,317,311,10,caught,too few,2,5,2,12,15,12,no argument,plain 5,1\n");
}

// "str" of a number or a string is taken without a native call: its result, the parameter list of the level
// (the next call from it, nested or not) and the other ways "str" is reached must be as the call leaves them.
TEST_P(ScriptFastPathTest, StrCallsGiveTheTextAndLeaveTheCallsAfterThemAlone)
{
    const char* program = R"py(def both(a, b):
    return a + "|" + b

def texts():
    out = []
    for x in [0, 7, 96, 255, 256, 1023, 1024, 100000, -3, -1000000, 2147483647, -2147483648, 10000000000, 3.0000001, 2.5,
              "", "word", "word"[1:3]]:
        s = str(x)
        out.append(s + ":" + str(len(s)))
    out.append(both(str(1), str("two")))
    out.append(str(str(3)) + str(4))
    x = 12
    x = str(x)
    out.append(x + "!")
    out.append(str(None))
    try:
        str()
    except:
        out.append("none given")
    return out

def mine(v):
    return "mine " + str(v)

def shadowed():
    str = mine
    return str(5)

def main():
    print(",".join(texts()))
    print(shadowed())
    parts = []
    for i in range(300):
        parts.append("item" + str(i % 97))
    print(str(len(parts)) + " " + parts[0] + " " + parts[96] + " " + parts[97] + " " + parts[299])

main()
)py";
    EXPECT_EQ(Run(program), "0:1,7:1,96:2,255:3,256:3,1023:4,1024:4,100000:6,-3:2,-1000000:8,2147483647:10,"
                            "-2147483648:11,-2147483648:11,3:1,2.500000:8,:0,word:4,or:2,1|two,34,12!,None,"
                            "none given\nmine 5\n300 item0 item96 item0 item8\n");
}

// "len" of a string, a list or a dict is taken without a native call, as "str" is: its result, the parameter
// list of the level and what "len" of anything else raises must be as the call leaves them.
TEST_P(ScriptFastPathTest, LenCallsGiveTheLengthAndLeaveTheCallsAfterThemAlone)
{
    const char* program = R"py(class Thing:
    def __init__(self):
        self.a = 1
        self.b = 2

def both(a, b):
    return str(a) + "|" + str(b)

def lengths():
    out = []
    for x in ["", "word", "word"[1:3], [], [1, [2, 3]], range(7), range(5, 1), {}, {1: 2, "k": None}, Thing()]:
        out.append(str(len(x)))
    out.append(both(len("ab"), len([1, 2, 3])))
    x = "four"
    x = len(x)
    out.append(str(x + len(str(len("ten chars!")))))
    for bad in [3, None]:
        try:
            len(bad)
        except:
            out.append("no length")
    try:
        len()
    except:
        out.append("none given")
    return out

def mine(v):
    return -1

def shadowed():
    len = mine
    return len("abc")

def main():
    print(",".join(lengths()))
    print(shadowed())
    total = 0
    for s in "a,bb,,cccc".split(","):
        total += len(s)
    print(total)

main()
)py";
    EXPECT_EQ(Run(program), "0,4,2,0,2,7,0,0,2,2,2|3,6,no length,no length,none given\n-1\n7\n");
}
