// The builtin functions: a table of conversions and sequence functions, reflection, the object base,
// the functions over lists, and file access confined to the resource tree.

#include "script/lib/Builtins.h"
#include "script/lib/TpImport.h"
#include "script/vm/VmFixture.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace tinypy;
using namespace tptest;

namespace {

// Fixture for the builtins: each test gets a machine with the builtin table installed and calls
// functions by their script names, so the lookup and the parameter passing are tested along with
// the function itself.
class BuiltinsTest : public VmTest {
protected:
    void SetUp() override
    {
        // The base makes the machine that tp_builtins fills, so it has to run first.
        VmTest::SetUp();
        tp_builtins(tp);
        // The process id keeps two test processes in one folder from touching each other's files.
        // The prefix holds no folder part, because the file builtins refuse absolute paths.
        mPrefix = "builtins-" + std::to_string(getpid()) + "-";
    }
    void TearDown() override
    {
        for (const std::string& f : mFiles) std::remove(f.c_str());
        VmTest::TearDown();
    }

    // Looks the function up in the builtins at each call and packs the arguments into a fresh
    // parameter list. The result is not kept: a caller that needs it across later allocations
    // wraps it in Keep.
    template <typename... Args>
    tp_obj B(const char* name, const Args&... args)
    {
        tp_obj fn = tp_get(tp, tp_get_builtins(tp), Str(name));
        return tp_call(tp, fn, tp_params_from_args(tp, args...));
    }

    tp_obj List(std::initializer_list<tp_obj> items)
    {
        // Kept before the first append, since appending can allocate and so start a collection
        // while nothing but this local refers to the list.
        tp_obj list = Keep(tp_make_list(tp));
        for (const tp_obj& v : items) tp_list_append(tp, list, v);
        return list;
    }

    // Reads each element through tp_list_get, so a range that makes its numbers late compares like
    // an ordinary list. The type is not checked: use it only for lists of numbers.
    std::vector<double> Numbers(const tp_obj& list)
    {
        std::vector<double> out;
        for (int32_t i = 0; i < tp_len_raw(tp, list); i++) out.push_back(tp_list_get(tp, list, i).num);
        return out;
    }

    // A file in the test's working folder, removed afterwards.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = mPrefix + name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be loaded at once. Binary mode keeps every byte as given.
        std::ofstream(path, std::ios::binary) << bytes;
        mFiles.push_back(path);
        return path;
    }

    std::string mPrefix;
    std::vector<std::string> mFiles;
};

INSTANTIATE_TEST_SUITE_P(Collector, BuiltinsTest, ::testing::Bool(), CollectorName);

// Calls noted by the native functions and the profiler hooks below. It is global because they are
// plain functions with no place for a context, and it outlives a test, so a test clears it before
// use.
std::vector<std::string> gCalls;

// The parameters are taken in two statements because each tp_next_param consumes one. Inside a
// single expression C++ would not fix which operand is read first.
tp_obj Subtract(tp_machine* tp)
{
    tp_obj a = tp_next_param(tp, TP_NUMBER);
    tp_obj b = tp_next_param(tp, TP_NUMBER);
    return tp_number(a.num - b.num);
}

// Compares with 0 and not with 1, because the remainder of a negative odd number is -1 in C++.
tp_obj IsOdd(tp_machine* tp)
{
    return tp_number(tp_int32(tp_next_param(tp, TP_NUMBER).num) % 2 != 0);
}

// Takes the item first and then the extra argument that filter or every passes on, and notes the
// item so a test can check the number and order of calls.
tp_obj Above(tp_machine* tp)
{
    tp_obj item = tp_next_param(tp, TP_NUMBER);
    tp_obj limit = tp_next_param(tp, TP_NUMBER);
    gCalls.push_back(std::to_string(static_cast<int>(item.num)));
    return tp_number(item.num > limit.num);
}

// The number is read out before the allocation, and the new list is dropped at once. A collection
// started here would hit the result of "map" half built, which must survive it.
tp_obj Square(tp_machine* tp)
{
    const double v = tp_next_param(tp, TP_NUMBER).num;
    tp_make_list(tp);  // allocates while the result list is being built
    return tp_number(v * v);
}

// Serves as "__init__": the new instance arrives as the first parameter, the caller's argument as
// the second, which may have any type.
tp_obj Init(tp_machine* tp)
{
    tp_obj self = tp_next_param(tp, TP_DICT);
    tp_obj value = tp_next_param(tp);
    tp_set(tp, self, tp_make_string("value"), value);
    return tp_None;
}

tp_obj FirstOf(tp_machine* tp)
{
    return tp_next_param(tp);
}

// Copies the name into a string of its own, so the entry does not depend on how long the pointer
// stays valid.
void PerfBegin(const char* name)
{
    gCalls.push_back(std::string("begin ") + name);
}

void PerfEnd(const char* name)
{
    gCalls.push_back(std::string("end ") + name);
}

}  // namespace

TEST_P(BuiltinsTest, NumberConversions)
{
    struct Case {
        const char* fn;
        // A function and not a value, so that each argument is made just before its call and need
        // not survive the allocations of the cases before it.
        std::function<tp_obj()> arg;
        double base;  // NaN: no base argument
        double expected;
    };
    const double none = std::nan("");
    // Strings follow the C prefixes: "0x10" is 16 and "010" is octal 8. With base 16, "ff" is 15 *
    // 16 + 15 = 255. "int" cuts towards zero, so -2.5 gives -2, while "round" takes halves away
    // from zero, giving -3. A number too large for int32 ends at 2147483647.
    const Case cases[] = {
        {"float", [&] { return Str("12"); }, none, 12},
        {"float", [&] { return Str("0x10"); }, none, 16},
        {"float", [&] { return Str("010"); }, none, 8},
        {"float", [&] { return Str("1.5"); }, none, 1.5},
        {"float", [&] { return Str("-2.25"); }, none, -2.25},
        {"float", [&] { return Num(7.5); }, none, 7.5},
        {"number", [&] { return Str("42"); }, none, 42},
        {"int", [&] { return Str("ff"); }, 16, 255},
        {"int", [&] { return Num(-2.5); }, none, -2},
        {"int", [&] { return Str("99999999999"); }, none, 2147483647},
        {"round", [&] { return Num(-2.5); }, none, -3},
        {"round", [&] { return Num(2.5); }, none, 3},
        {"round", [&] { return Num(2.4); }, none, 2},
        {"abs", [&] { return Str("-3"); }, none, 3},
        {"abs", [&] { return Num(-0.5); }, none, 0.5},
    };
    for (const Case& c : cases) {
        // NaN differs even from itself, so the marker needs isnan; a comparison with none would
        // never match.
        tp_obj r = std::isnan(c.base) ? B(c.fn, c.arg()) : B(c.fn, c.arg(), Num(c.base));
        EXPECT_EQ(r.num, c.expected) << c.fn;
    }
    // Forty digits are refused, although a double could hold a number of that size.
    EXPECT_EQ(Uncaught([&] { B("float", Str("1234567890123456789012345678901234567890")); }),
              "(tp_float) TypeError: ?");
    EXPECT_EQ(Uncaught([&] { B("float", tp_None); }), "(tp_float) TypeError: ?");
    EXPECT_EQ(Uncaught([&] { B("int", Str("1"), Str("16")); }), "(tp_type) TypeError: unexpected type");
}

TEST_P(BuiltinsTest, SequencesAndValues)
{
    EXPECT_EQ(Numbers(B("range", Num(3))), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(Numbers(B("range", Num(1), Num(4))), (std::vector<double>{1, 2, 3}));
    // Counts down while above the end: 5, 3, 1, and the next value, -1, would be past 0.
    EXPECT_EQ(Numbers(B("range", Num(5), Num(0), Num(-2))), (std::vector<double>{5, 3, 1}));
    EXPECT_EQ(Numbers(B("range", Num(0), Num(7), Num(3))), (std::vector<double>{0, 3, 6}));
    // A step of 0 would never reach the end, so the result is empty.
    EXPECT_EQ(Numbers(B("range", Num(1), Num(2), Num(0))), (std::vector<double>{}));
    EXPECT_EQ(Numbers(B("range", Num(3), Num(1))), (std::vector<double>{}));
    EXPECT_EQ(Numbers(B("range")), (std::vector<double>{}));
    // The span is 4e9 numbers, more than an int32 count can hold, and must end in an error and not
    // in a wrapped length.
    EXPECT_EQ(Uncaught([&] { B("range", Num(-2e9), Num(2e9)); }), "(tp_malloc) MemoryError: out of memory");
    // Too long to be made at all: refused at once, though a range makes its numbers only when needed.
    EXPECT_EQ(Uncaught([&] { B("range", Num(1e8)); }), "(tp_malloc) MemoryError: out of memory");

    EXPECT_EQ(B("min", Num(3), Num(1), Num(2)).num, 1);
    EXPECT_EQ(B("max", Num(3), Num(1), Num(2)).num, 3);
    // Two copies with equal text but different storage, so the chars pointer tells which of them
    // was returned.
    tp_obj first = Keep(Copy("same")), second = Keep(Copy("same"));
    EXPECT_EQ(B("min", first, second).chars, first.chars) << "ties keep the earlier";
    // With no arguments the error comes from taking the first value off an empty parameter list,
    // hence the name of the list function in the text.
    EXPECT_EQ(Uncaught([&] { B("min"); }), "(_tp_list_pop) KeyError: index out of bounds");

    EXPECT_EQ(B("len", Str("abc")).num, 3);
    EXPECT_EQ(Text(B("str", Num(2.5))), "2.500000");
    // Just the low byte counts: 321 - 256 = 65, the code of "A".
    EXPECT_EQ(Text(B("chr", Num(321))), "A");
    EXPECT_EQ(B("ord", Str("A")).num, 65);
    // The byte is read as unsigned: 0xe9 gives 233, where a signed char would give -23.
    EXPECT_EQ(B("ord", Str("\xe9")).num, 0xe9);
    EXPECT_EQ(Uncaught([&] { B("ord", Str("AB")); }), "(tp_ord) TypeError: ord() expected a character");
    EXPECT_EQ(B("bool", Str("")).num, 0);
    // A list is judged by its length and not by its contents, so one holding a single 0 is true.
    EXPECT_EQ(B("bool", List({Num(0)})).num, 1);
    // The bounds are crossed here, lower 10 and upper 0. The value 5 breaks both, and the upper
    // bound wins.
    EXPECT_EQ(B("limit_value", Num(5), Num(10), Num(0)).num, 0);
    EXPECT_EQ(B("limit_value", Num(5), Num(0), Num(10)).num, 5);
    EXPECT_EQ(B("limit_value", Num(-5), Num(0), Num(10)).num, 0);
    EXPECT_EQ(Uncaught([&] { B("limit_value", Num(5), Str("0"), Num(10)); }), "(tp_type) TypeError: unexpected type");

    tp_obj packed = B("fpack", Num(1.0));
    // An ASSERT, because the memcpy below reads 8 bytes and must not run on a shorter string.
    ASSERT_EQ(packed.len, 8);
    double back = 0;
    std::memcpy(&back, packed.chars, 8);
    EXPECT_EQ(back, 1.0);

    EXPECT_EQ(B("assert", Num(1)).type, TP_NONE);
    // 0.5 is not zero and still fails, as it would when cut to an integer first.
    EXPECT_EQ(Uncaught([&] { B("assert", Num(0.5)); }), "(tp_assert) AssertionError");

    tp_obj list = List({Num(1)});
    tp_obj copy = B("copy", list);
    EXPECT_NE(copy.block, list.block);
    EXPECT_EQ(Uncaught([&] { B("copy", Num(1)); }), "(tp_copy) TypeError: ?");
}

TEST_P(BuiltinsTest, TypeNames)
{
    tp_obj dict = Keep(tp_make_dict(tp));
    tp_obj object = Keep(B("object"));
    // Needs no Keep, as the builtins table itself holds the function.
    tp_obj fn = tp_get(tp, tp_get_builtins(tp), Str("len"));
    tp_obj method = Keep(tp_get(tp, Str("abc"), Str("split")));
    int x = 0;
    tp_obj data = Keep(tp_make_data(tp, 1, &x));
    EXPECT_EQ(object.kind, TP_DICT_OBJECT);

    struct Case {
        tp_obj value;
        const char* type;
        // The names for which "istype" answers 1. An object also counts as "dict", but only a
        // plain dict counts as "dict_simple".
        std::vector<const char*> is;
    };
    const Case cases[] = {
        {tp_None, "none", {}},
        {Num(1), "number", {"number"}},
        {Str("s"), "string", {"string"}},
        {dict, "dict_simple", {"dict", "dict_simple"}},
        {object, "object", {"dict", "object"}},
        {Keep(tp_make_list(tp)), "list", {"list"}},
        {fn, "fnc", {"fnc"}},
        {method, "method", {"method"}},
        {data, "data", {"data"}},
    };
    // "none" is left out because "istype" throws for that name, as checked after the loop,
    // although "gettype" returns it.
    const char* names[] = {"string", "list", "dict", "dict_simple", "object", "number", "fnc", "method", "data"};
    for (const Case& c : cases) {
        EXPECT_EQ(Text(B("gettype", c.value)), c.type);
        for (const char* name : names) {
            // Compares the text, since two equal string literals need not share an address.
            bool expected = std::find_if(c.is.begin(), c.is.end(),
                                         [&](const char* n) { return std::strcmp(n, name) == 0; }) != c.is.end();
            EXPECT_EQ(B("istype", c.value, Str(name)).num, expected ? 1 : 0) << c.type << " " << name;
        }
    }
    EXPECT_EQ(Uncaught([&] { B("istype", tp_None, Str("none")); }), "(is_type) TypeError: ?");
    EXPECT_EQ(Uncaught([&] { B("istype", tp_None, Num(1)); }), "(tp_type) TypeError: unexpected type");
}

TEST_P(BuiltinsTest, BindMergeAndMetas)
{
    // The bound value goes in front of the call's own arguments, so FirstOf sees "self" and not
    // the 1 passed below.
    tp_obj bound = Keep(B("bind", tp_make_native_function(tp, FirstOf), Str("self")));
    EXPECT_EQ(bound.flags & TP_FNC_BOUND, TP_FNC_BOUND);
    EXPECT_EQ(Text(tp_call(tp, bound, tp_params_from_args(tp, Num(1)))), "self");
    // The exception text does not name the types involved; those go to the log. The mark limits
    // the search to what this call writes.
    size_t mark = LogMark();
    EXPECT_EQ(Uncaught([&] { B("bind", Num(1), Num(2)); }), "(tp_type) TypeError: unexpected type");
    EXPECT_NE(LogSince(mark).find("unexpected type: 1, 5"), std::string::npos);

    tp_obj a = Keep(tp_make_dict(tp));
    tp_obj b = Keep(tp_make_dict(tp));
    tp_set(tp, a, Str("x"), Num(1));
    tp_set(tp, b, Str("x"), Num(2));
    tp_set(tp, b, Str("y"), Num(3));
    // Changes a in place, and b wins on shared keys: "x" goes from 1 to 2, and "y" is added.
    B("merge", a, b);
    EXPECT_EQ(tp_get(tp, a, Str("x")).num, 2);
    EXPECT_EQ(tp_get(tp, a, Str("y")).num, 3);
    // Source and target are the same dict here, so entries are written to it while it is being
    // read. It must end with the same two keys.
    B("merge", a, a);
    EXPECT_EQ(tp_len_raw(tp, a), 2);
    EXPECT_EQ(Uncaught([&] { B("merge", a, Num(1)); }), "(tp_type) TypeError: unexpected type");

    B("setmeta", a, b);
    EXPECT_EQ(B("getmeta", a).block, b.block);
    // The result shares the block with a and differs only in its kind, so a write through either
    // reaches the same dict.
    tp_obj raw = B("getraw", a);
    EXPECT_EQ(raw.kind, TP_DICT_RAW);
    EXPECT_EQ(raw.block, a.block);
    EXPECT_EQ(Uncaught([&] { B("getraw", Num(1)); }), "(tp_type) TypeError: unexpected type");
    EXPECT_EQ(Uncaught([&] { B("setmeta", a, Num(1)); }), "(tp_type) TypeError: unexpected type");
}

TEST_P(BuiltinsTest, ObjectBaseMakesInstancesAndRunsInit)
{
    tp_obj object = tp_get(tp, tp_get_builtins(tp), Str("object"));
    tp_obj cls = Keep(tp_make_dict(tp));
    tp_set(tp, cls, Str("__init__"), tp_make_native_function(tp, Init));
    // The class is an ordinary dict. Having the object base as its meta is what makes it callable.
    B("setmeta", cls, object);
    // The base makes an instance whose meta is cls, finds "__init__" through it and calls that
    // with the instance and 42.
    tp_obj instance = tp_call(tp, cls, tp_params_from_args(tp, Num(42)));
    EXPECT_EQ(instance.kind, TP_DICT_OBJECT);
    EXPECT_EQ(tp_get_meta(instance).block, cls.block);
    EXPECT_EQ(tp_get(tp, instance, Str("value")).num, 42);
    // Calling an instance: "__call__" of the base, bound to the instance, hands it back.
    EXPECT_EQ(tp_call(tp, instance, tp_fresh_params(tp)).block, instance.block);

    // Made from native code, the dict has the object base as its meta but stays of the plain kind,
    // unlike an instance made by a call.
    tp_obj made = tp_make_object(tp);
    EXPECT_EQ(made.kind, TP_DICT_PLAIN);
    EXPECT_EQ(tp_get_meta(made).block, object.block);
    EXPECT_EQ(Uncaught([&] { tp_call(tp, tp_get(tp, object, Str("__new__")), tp_params_from_args(tp, Num(1))); }),
              "(tp_type) TypeError: unexpected type");
}

TEST_P(BuiltinsTest, FunctionsOverLists)
{
    tp_obj numbers = List({Num(3), Num(1), Num(4), Num(1), Num(5)});
    tp_obj square = Keep(tp_make_native_function(tp, Square));
    EXPECT_EQ(Numbers(B("map", square, numbers)), (std::vector<double>{9, 1, 16, 1, 25}));

    tp_obj subtract = Keep(tp_make_native_function(tp, Subtract));
    // The comparator alone decides: both take an item when cmp(choice, item) > 0.
    EXPECT_EQ(B("min_ex", subtract, numbers).num, 1);
    // Trace with Subtract: 3 - 1 > 0 takes the 1, then 1 - 4, 1 - 1 and 1 - 5 are not above 0, so
    // 1 stays. To get the largest item, a caller must pass a comparator with its sign turned
    // round.
    EXPECT_EQ(B("max_ex", subtract, numbers).num, 1);
    EXPECT_EQ(B("max_ex", subtract, List({})).type, TP_NONE);
    // Subtract would throw on a string, so this also shows that the comparator is not called for a
    // single item.
    EXPECT_EQ(B("min_ex", subtract, List({Str("only")})).type, TP_STRING);

    EXPECT_EQ(Numbers(B("filter", List({Num(0), Num(1), Num(2)}))), (std::vector<double>{1, 2}));
    // None in place of the function keeps the true items, just as the form with a list alone does.
    EXPECT_EQ(Numbers(B("filter", tp_None, List({Num(0), Num(2)}))), (std::vector<double>{2}));
    tp_obj odd = Keep(tp_make_native_function(tp, IsOdd));
    EXPECT_EQ(Numbers(B("filter", odd, numbers)), (std::vector<double>{3, 1, 1, 5}));
    tp_obj above = Keep(tp_make_native_function(tp, Above));
    gCalls.clear();
    // The third argument is handed to the function after each item, so Above compares every number
    // with 3.
    EXPECT_EQ(Numbers(B("filter", above, numbers, Num(3))), (std::vector<double>{4, 5}));
    EXPECT_EQ(gCalls.size(), 5u);
    EXPECT_EQ(Uncaught([&] { B("filter"); }), "(tp_filter) TypeError: filter() takes 1 to 3 arguments");
    EXPECT_EQ(Uncaught([&] { B("filter", Num(1), Num(2), Num(3), Num(4)); }),
              "(tp_filter) TypeError: filter() takes 1 to 3 arguments");

    gCalls.clear();
    // Calls the function for each item in list order and drops the answers. It returns None and is
    // no test of whether all items match.
    EXPECT_EQ(B("every", above, numbers, Num(0)).type, TP_NONE);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"3", "1", "4", "1", "5"}));
    EXPECT_EQ(Uncaught([&] { B("map", square, Num(1)); }), "(tp_type) TypeError: unexpected type");
}

TEST_P(BuiltinsTest, PrintLogsEachValueAndProfilerHooks)
{
    size_t mark = LogMark();
    B("print", Str("hello"), Num(3), tp_None);
    std::string log = LogSince(mark);
    EXPECT_NE(log.find(": hello\n"), std::string::npos);
    EXPECT_NE(log.find(": 3\n"), std::string::npos);
    EXPECT_NE(log.find(": None\n"), std::string::npos);

    gCalls.clear();
    B("perf_begin", Str("update"));  // no hooks: nothing happens
    // The hooks are set without naming a machine, so they must be taken out again below or later
    // tests would run them.
    tp_set_perf_hooks(PerfBegin, PerfEnd);
    B("perf_begin", Str("update"));
    B("perf_end", Str("update"));
    tp_set_perf_hooks(nullptr, nullptr);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"begin update", "end update"}));
}

TEST_P(BuiltinsTest, SystemRunsNothing)
{
    size_t mark = LogMark();
    EXPECT_EQ(B("system", Str("touch system-was-here")).num, -1);
    // The -1 alone would not prove that nothing ran; the absent file shows that the command had no
    // effect.
    EXPECT_NE(access("system-was-here", F_OK), 0);
    EXPECT_NE(LogSince(mark).find("refused: 'touch system-was-here'"), std::string::npos);
    EXPECT_EQ(Uncaught([&] { B("system", Num(1)); }), "(tp_type) TypeError: unexpected type");
}

TEST_P(BuiltinsTest, FilesOfTheResourceTree)
{
    // The length is given because a string made from the bare literal would stop at the zero byte.
    // The load must return all 3 bytes.
    const std::string path = WriteFile("data.txt", std::string("a\0b", 3));
    tp_obj name = Keep(Copy(path));
    tp_obj loaded = B("load", name);
    EXPECT_EQ(Text(loaded), std::string("a\0b", 3));
    EXPECT_EQ(B("exists", name).num, 1);
    // The time is in seconds since 1970, where 1e9 lies in 2001, so any file just written is
    // later.
    EXPECT_GT(B("mtime", name).num, 1e9);

    tp_obj missing = Keep(Copy(mPrefix + "missing.txt"));
    // A second argument of 0 turns a failed load into None; without it the same failure throws.
    EXPECT_EQ(B("load", missing, Num(0)).type, TP_NONE);
    EXPECT_EQ(Uncaught([&] { B("load", missing); }), "(tp_load) IOError: ?");
    EXPECT_EQ(B("exists", missing).num, 0);
    EXPECT_EQ(Uncaught([&] { B("mtime", missing); }), "(tp_mtime) IOError: ?");
    EXPECT_EQ(Uncaught([&] { B("mtime", Num(1)); }), "(tp_type) TypeError: unexpected type");

    // "save" writes nothing.
    EXPECT_EQ(B("save", missing, Str("contents")).type, TP_NONE);
    EXPECT_EQ(B("exists", missing).num, 0);
}

TEST_P(BuiltinsTest, FilesOutsideTheResourceTreeAreRefused)
{
    WriteFile("inside.txt", "x");
    // One name for each way out of the tree: an absolute path, a parent step at the start, one in
    // the middle, a drive letter and the bare parent.
    for (const std::string& bad :
         {std::string("/etc/hostname"), std::string("../") + mPrefix + "inside.txt",
          std::string("sub/../") + mPrefix + "inside.txt", std::string("C:\\x.txt"), std::string("..")}) {
        tp_obj name = Keep(Copy(bad));
        // Taken anew for each name, or the refusal logged for an earlier one would satisfy the
        // check. The log is needed because a missing file gives None as well.
        size_t mark = LogMark();
        EXPECT_EQ(B("load", name, Num(0)).type, TP_NONE) << bad;
        EXPECT_NE(LogSince(mark).find("refused path outside the resource tree"), std::string::npos) << bad;
        EXPECT_EQ(B("exists", name).num, 0) << bad;
    }
    EXPECT_EQ(B("load", Keep(Copy(mPrefix + "inside.txt..")), Num(0)).type, TP_NONE) << "a name, not a parent";
    EXPECT_EQ(B("exists", Keep(Copy(mPrefix + "inside.txt"))).num, 1);
}

TEST_P(BuiltinsTest, ExecRunsCodeWithTheGivenGlobals)
{
    TpAsm a;
    // Puts "x" in register 0 and 5 in register 1, stores globals["x"] = 5 and returns register 1,
    // so the result and the dict can both be checked.
    a.Regs(2).String(0, "x").Number(1, 5).Op(TP_IGSET, 0, 1).Op(TP_IRETURN, 1);
    tp_obj globals = Keep(tp_make_dict(tp));
    tp_obj code = Keep(Copy(a.Bytes()));
    EXPECT_EQ(B("exec", code, globals).num, 5);
    EXPECT_EQ(tp_get(tp, globals, Str("x")).num, 5);
    tp_obj bad = Keep(Copy("junk"));
    // rfind at position 0 tests only the start of the text, leaving the verifier free to word its
    // reason.
    EXPECT_EQ(Uncaught([&] { B("exec", bad, globals); }).rfind("(tp_verify) RuntimeError: ", 0), 0u);
    EXPECT_EQ(Uncaught([&] { B("exec", code, Num(1)); }), "(tp_type) TypeError: unexpected type");
}

TEST_P(BuiltinsTest, ImportRunsACompiledFileOnceAsAModule)
{
    // The module sets "ran" in its own globals.
    TpAsm module;
    module.Regs(2).String(0, "ran").Number(1, 1).Op(TP_IGSET, 0, 1).Op(TP_IEOF);
    const std::string path = WriteFile("mod.tpc", module.Bytes());
    // Cuts the 4 characters of ".tpc", because import takes the bare name and adds the ending
    // itself.
    const std::string name = path.substr(0, path.size() - 4);

    tp_obj m = Keep(B("import", Keep(Copy(name))));
    EXPECT_EQ(tp_get(tp, m, Str("ran")).num, 1);
    EXPECT_EQ(Text(tp_get(tp, m, Str("__name__"))), name);
    // The module and the globals its code ran with are one dict, so "__dict__" leads back to the
    // module.
    EXPECT_EQ(tp_get(tp, m, Str("__dict__")).block, m.block);
    EXPECT_EQ(tp_get(tp, m, Str("__code__")).len, static_cast<int32_t>(module.Bytes().size()));
    EXPECT_EQ(tp_get(tp, tp_get_modules(tp), Keep(Copy(name))).block, m.block);
    // A second import finds it in MODULES.
    EXPECT_EQ(B("import", Keep(Copy(name))).block, m.block);
    EXPECT_EQ(Uncaught([&] { B("import", Keep(Copy(mPrefix + "absent"))); }), "(tp_load) IOError: ?");
}

TEST_P(BuiltinsTest, ImportFromRunningCodeRunsTheModuleBeforeTheCallerGoesOn)
{
    TpAsm module;
    module.Regs(2).String(0, "ran").Number(1, 7).Op(TP_IGSET, 0, 1).Op(TP_IEOF);
    const std::string path = WriteFile("mod2.tpc", module.Bytes());
    const std::string name = path.substr(0, path.size() - 4);
    // m = import(name); return m["ran"]
    TpAsm a;
    // Register 0 gets the import function and register 1 the name; IPARAMS packs that one value
    // into register 2, and the call puts the module in register 3. If the module's code had not
    // finished by then, the IGET of "ran" would find no 7.
    a.Regs(4)
        .String(0, "import")
        .Op(TP_IGGET, 0, 0)
        .String(1, name)
        .Op(TP_IPARAMS, 2, 1, 1)
        .Op(TP_ICALL, 3, 0, 2)
        .String(1, "ran")
        .Op(TP_IGET, 3, 3, 1)
        .Op(TP_IRETURN, 3);
    EXPECT_EQ(Run(a).num, 7);
}

TEST_P(BuiltinsTest, ImportModuleWithCodeAndNativeTexts)
{
    // Static because the machine keeps a pointer into these bytes, which must stay valid until
    // TearDown, after the locals of the test are gone.
    static std::string bytes;
    TpAsm module;
    // Copies the global "__name__" to "seen", which works only if the import sets the name before
    // the module's code runs.
    module.Regs(2).String(0, "__name__").Op(TP_IGGET, 1, 0).String(0, "seen").Op(TP_IGSET, 0, 1).Op(TP_IEOF);
    bytes = module.Bytes();
    tp_obj m = Keep(tp_import_cstr(tp, nullptr, "native_mod", bytes.data(), static_cast<int32_t>(bytes.size())));
    EXPECT_EQ(Text(tp_get(tp, m, Str("seen"))), "native_mod");
    EXPECT_EQ(tp_get(tp, m, Str("__code__")).chars, bytes.data()) << "code is not copied";
    // Called from native code, the import runs the module to its end and leaves no frame behind.
    EXPECT_EQ(tp_run_depth(tp), 0);
    // Without code and without ".tpc" the compiler module is asked, which this machine does not have.
    EXPECT_EQ(Uncaught([&] { tp_import_cstr(tp, "script.py", "m", nullptr, 0); }), "(_tp_dict_get) KeyError: py2bc");
}
