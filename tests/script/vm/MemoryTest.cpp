// The collector: when unreachable blocks are freed, release callbacks exactly once, pacing, roots held by
// native code, and allocation failure.

#include "VmInternals.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace tinypy;
using namespace tptest;

TP_VM_SUITE(MemoryTest);
TP_VM_NORMAL_SUITE(MemoryPacingTest);

namespace {

struct Released {
    int count = 0;
    void* ptr = nullptr;
    int32_t magic = 0;
};
Released gReleased;

void Release(tp_machine*, tp_obj value)
{
    gReleased.count++;
    gReleased.ptr = value.ptr;
    gReleased.magic = value.magic;
}

tp_obj NewData(tp_machine* tp, int32_t magic, void* ptr)
{
    tp_obj d = tp_make_data(tp, magic, ptr);
    tp_set_release(d, Release);
    return d;
}

// Takes a string argument, allocates a lot, then answers a copy of the argument's text.
tp_obj ChurnThenEcho(tp_machine* tp)
{
    tp_obj s = tp_next_param(tp, TP_STRING);
    for (int i = 0; i < 50; i++) tp_format_string(tp, "garbage %d", i);
    return tp_make_string_copy(tp, s.chars, s.len);
}

tp_obj AllocateList(tp_machine* tp)
{
    return tp_make_list(tp);
}

int gDataObject = 0;

tp_obj MakeReleasedData(tp_machine* tp)
{
    return NewData(tp, 78, &gDataObject);
}

// A class whose calls make instances (the object base's "__new__"), kept for the rest of the test.
tp_obj NewClass(tp_machine* tp)
{
    tp_obj base = tp_make_dict(tp);
    tp_keep(tp, base);
    tp_set(tp, base, tp_make_string("__new__"), tp_make_native_function(tp, tp_object_new));
    tp_obj cls = tp_make_dict(tp);
    tp_keep(tp, cls);
    tp_set_meta(tp, cls, base);
    return cls;
}

// What "make" gives a script in the tests of stores through lookup sites: a number at its first call; at its
// second, once the watched dict was traced twice, the value to store.
struct SiteStore {
    std::function<tp_obj()> make;
    tp_obj watched;
    bool markedBeforeStore = false;
};
SiteStore gSiteStore;

tp_obj MakeAtSecondCall(tp_machine* tp)
{
    if (tp_next_param(tp, TP_NUMBER).num == 0) return tp_number(0);
    tp_gc_full(tp);
    tp_gc_full(tp);
    gSiteStore.markedBeforeStore = (gSiteStore.watched.dict->reach & TP_DICT_NO_BLOCKS) != 0;
    return gSiteStore.make();
}

// Runs make() twice in a loop and writes what it gives through one store instruction (its second run finds
// the place through the instruction's lookup site): the store a script's "g = v" (global) or "d.k = v" (where
// d is the global "d") makes.
void StoreTwiceThroughOneSite(tp_machine* tp, const tp_obj& globals, bool global)
{
    tp_set(tp, tp_get_builtins(tp), tp_make_string("make"), tp_make_native_function(tp, MakeAtSecondCall));
    TpAsm a;
    const int top = a.NewLabel(), done = a.NewLabel();
    a.Regs(8).Number(0, 0).Mark(top);
    a.String(1, "make").Op(TP_IGGET, 1, 1).Op(TP_IPARAMS, 2, 0, 1).Op(TP_ICALL, 3, 1, 2);
    if (global)
        a.String(5, "k").Op(TP_IGSET, 5, 3);
    else
        a.String(4, "d").Op(TP_IGGET, 4, 4).String(5, "k").Op(TP_ISET, 4, 5, 3);
    a.Number(6, 1).Op(TP_IADD, 0, 0, 6).Number(6, 2).Op(TP_ILT, 7, 0, 6).Op(TP_IIF, 7).Jump(done).Jump(top);
    a.Mark(done).OpV(TP_INONE, 7, 0).Op(TP_IRETURN, 7);
    const std::string bytes = a.Bytes();
    tp_exec(tp, tp_make_string_copy(tp, bytes.data(), static_cast<int32_t>(bytes.size())), globals);
}

}  // namespace

TEST_P(MemoryTest, DroppedDataIsReleasedOnceBySecondFullCollection)
{
    gReleased = {};
    int object = 0;
    NewData(tp, 77, &object);
    tp_gc_full(tp);
    EXPECT_EQ(gReleased.count, 0) << "a block made during a cycle survives it";
    tp_gc_full(tp);
    EXPECT_EQ(gReleased.count, 1);
    EXPECT_EQ(gReleased.ptr, &object);
    EXPECT_EQ(gReleased.magic, 77);
    tp_gc_full(tp);
    tp_gc_full(tp);
    EXPECT_EQ(gReleased.count, 1);
}

// The mark bit's meaning changes at every sweep and a new block starts with whatever bit its maker left there
// (a clone of a dict copies the dict's head): made after an even or an odd number of sweeps, a new container
// is traced, or a value only it holds by then is freed under it. The pause keeps the incremental steps from
// tracing the source before its value is taken away.
TEST_P(MemoryTest, ANewContainerIsTracedWhicheverMarkMeansReached)
{
    for (int extraSweeps = 0; extraSweeps < 2; extraSweeps++) {
        gReleased = {};
        int object = 0;
        const tp_obj source = Keep(tp_make_dict(tp));
        tp_set(tp, source, Str("held"), NewData(tp, 31, &object));
        for (int i = 0; i < 2 + extraSweeps; i++) tp_gc_full(tp);
        {
            TpCollectorPause pause(tp);
            Keep(tp_dict_clone(tp, source));
            tp_set(tp, source, Str("held"), tp_None);
        }
        tp_gc_full(tp);
        tp_gc_full(tp);
        EXPECT_EQ(gReleased.count, 0) << "after " << extraSweeps << " more sweeps: held by the clone alone";
    }
}

// A returning frame leaves its registers as they are: what they held must not outlive the frame beyond the
// next cycle.
TEST_P(MemoryTest, DataLeftInAReturnedFramesRegistersIsReleased)
{
    gReleased = {};
    tp_set(tp, tp->builtins, Str("make"), tp_make_native_function(tp, MakeReleasedData));
    TpAsm body;
    body.Regs(4).String(1, "make").Op(TP_IGGET, 1, 1).Op(TP_IPARAMS, 2, 3, 0).Op(TP_ICALL, 3, 1, 2);
    body.OpV(TP_INONE, 1, 0).Op(TP_IRETURN, 1);
    TpAsm a;
    a.Regs(6).Def(1, body).Op(TP_IPARAMS, 2, 3, 0).Op(TP_ICALL, 4, 1, 2).OpV(TP_INONE, 5, 0).Op(TP_IRETURN, 5);
    Run(a);
    tp_gc_full(tp);
    tp_gc_full(tp);
    EXPECT_EQ(gReleased.count, 1);
    EXPECT_EQ(gReleased.ptr, &gDataObject);
}

TEST_P(MemoryTest, DroppedListIsFreedWithWhatItHeld)
{
    gReleased = {};
    int object = 0;
    tp_obj list = tp_make_list(tp);
    _tp_list_append_grey(tp, list.list, NewData(tp, 5, &object));
    _tp_list_append_grey(tp, list.list, list);  // a cycle does not keep it
    tp_gc_full(tp);
    EXPECT_EQ(gReleased.count, 0);
    tp_gc_full(tp);
    EXPECT_EQ(gReleased.count, 1);
}

TEST_P(MemoryTest, ReachableDataStaysUntilTheMachineIsDestroyed)
{
    gReleased = {};
    int object = 0;
    // Held from two places: still one release.
    tp_obj holder = Keep(tp_make_list(tp));
    tp_obj d = NewData(tp, 9, &object);
    _tp_list_append_grey(tp, holder.list, d);
    tp_set(tp, tp->builtins, Str("held"), d);
    for (int i = 0; i < 5; i++) tp_gc_full(tp);
    EXPECT_EQ(gReleased.count, 0);
}

TEST(MemoryLifetime, DestroyingAMachineReleasesEveryLiveDataValue)
{
    gReleased = {};
    tp_machine* tp = tp_machine_init();
    int objects[3] = {};
    tp_obj list = tp_make_list(tp);
    tp_set(tp, tp->builtins, tp_make_string("held"), list);
    for (int& o : objects) _tp_list_append_grey(tp, list.list, NewData(tp, 1, &o));
    tp_gc_full(tp);
    tp_gc_full(tp);
    EXPECT_EQ(gReleased.count, 0);
    tp_deinit(tp);
    EXPECT_EQ(gReleased.count, 3);
}

// A list traced while it held only numbers is skipped by later tracing until a block is stored into it; every
// way of storing one must bring it back.
TEST_P(MemoryTest, ValuesStoredIntoANumberListSurviveThroughEveryStorePath)
{
    using Store = std::function<void(const tp_obj& list, const tp_obj& value)>;
    const std::vector<std::pair<const char*, Store>> paths = {
        {"append", [&](const tp_obj& l, const tp_obj& v) { _tp_list_append_grey(tp, l.list, v); }},
        {"insert", [&](const tp_obj& l, const tp_obj& v) { _tp_list_insert_grey(tp, l.list, 1, v); }},
        {"insert at front",
         [&](const tp_obj& l, const tp_obj& v) {
             _tp_list_pop(tp, l.list, 0);
             _tp_list_insert_grey(tp, l.list, 0, v);
         }},
        {"set item", [&](const tp_obj& l, const tp_obj& v) { tp_set(tp, l, Num(0), v); }},
        {"set none key", [&](const tp_obj& l, const tp_obj& v) { tp_set(tp, l, tp_None, v); }},
        {"extend",
         [&](const tp_obj& l, const tp_obj& v) {
             tp_obj other = tp_make_list_n(tp, 1, &v);
             tp_list_extend(tp, l.list, other.list);
         }},
        {"method", [&](const tp_obj& l, const tp_obj& v) { CallMethod(l, "append", v); }},
    };
    for (const auto& [name, store] : paths) {
        gReleased = {};
        int object = 0;
        tp_obj list = Keep(tp_make_list(tp));
        for (int i = 0; i < 3; i++) _tp_list_append_grey(tp, list.list, Num(i));
        tp_gc_full(tp);
        tp_gc_full(tp);  // traced with numbers only
        {
            const tp_obj value = NewData(tp, 4, &object);
            TpRootGuard keep(tp, value);
            store(list, value);
        }
        for (int i = 0; i < 4; i++) tp_gc_full(tp);
        EXPECT_EQ(gReleased.count, 0) << name;
        // A clone of the list holds the value as well.
        tp_obj clone = Keep(tp_list_clone(tp, list));
        _tp_list_set(tp, list.list, 0, Num(0));
        list.list->len = 0;
        for (int i = 0; i < 4; i++) tp_gc_full(tp);
        EXPECT_EQ(gReleased.count, 0) << name << " (clone)";
        clone.list->len = 0;
        for (int i = 0; i < 4; i++) tp_gc_full(tp);
        EXPECT_EQ(gReleased.count, 1) << name << " (dropped)";
    }
}

// A dict traced while its keys and values were numbers alone is skipped by later tracing until a block is
// written into it; every way of writing one must bring it back, or the value written, held by the dict alone,
// is freed under it. Each way writes a text, a list and an instance (the two holding a data value) into a
// dict of numbers (one of its keys a text without a block), which is collected and then read back.
TEST_P(MemoryTest, ValuesWrittenIntoANumberDictSurviveThroughEveryWritePath)
{
    const std::string text = "a text written into a dict of numbers";
    const tp_obj cls = NewClass(tp);
    int object = 0;
    struct Kind {
        const char* name;
        std::function<tp_obj()> make;
        std::function<bool(const tp_obj&)> intact;
    };
    const std::vector<Kind> kinds = {
        {"a text", [&] { return Copy(text); }, [&](const tp_obj& v) { return v.type == TP_STRING && Text(v) == text; }},
        {"a list",
         [&] {
             tp_obj list = tp_make_list(tp);
             TpRootGuard keep(tp, list);
             tp_list_append(tp, list, NewData(tp, 6, &object));
             return list;
         },
         [&](const tp_obj& v) { return v.type == TP_LIST && v.list->len == 1 && v.list->items[0].ptr == &object; }},
        {"an instance",
         [&] {
             tp_obj instance = tp_call(tp, cls, tp_fresh_params(tp));
             TpRootGuard keep(tp, instance);
             tp_set(tp, instance, Str("held"), NewData(tp, 6, &object));
             return instance;
         },
         [&](const tp_obj& v) { return v.type == TP_DICT && tp_get(tp, v, Str("held")).ptr == &object; }},
    };
    const Kind* kind = nullptr;
    // Makes the value to write, kept until the write's end (a value the site paths' script gets needs no
    // keeping: it is in a register).
    const tp_obj made = Keep(tp_make_list(tp));
    const auto value = [&] {
        const tp_obj v = kind->make();
        tp_list_append(tp, made, v);
        return v;
    };
    const tp_obj one = Num(1), seven = Num(7);
    struct Path {
        const char* name;
        std::function<tp_obj(const tp_obj& numbers)> write;  // returns the dict that holds the value
        tp_obj key;                                          // where; none: the value is a key
    };
    const std::vector<Path> paths = {
        {"set item, a key it holds", [&](const tp_obj& d) { return tp_set(tp, d, one, value()), d; }, one},
        {"set item, a new key", [&](const tp_obj& d) { return tp_set(tp, d, seven, value()), d; }, seven},
        {"set item that grows the table",
         [&](const tp_obj& d) {
             tp_set(tp, d, Num(2), Num(20));
             tp_set(tp, d, seven, value());
             EXPECT_EQ(d.dict->cap, 16);
             return d;
         },
         seven},
        {"a new key", [&](const tp_obj& d) { return tp_set(tp, d, value(), one), d; }, tp_None},
        {"deleted, then set again",
         [&](const tp_obj& d) {
             tp_del(tp, d, one);
             tp_set(tp, d, one, value());
             return d;
         },
         one},
        {"emptied, then set",
         [&](const tp_obj& d) {
             for (const tp_obj& key : {Str("k"), Num(0), one}) tp_del(tp, d, key);
             tp_set(tp, d, one, value());
             return d;
         },
         one},
        {"entries packed after a deletion",
         [&](const tp_obj& d) {
             tp_del(tp, d, Num(0));
             tp_set(tp, d, Num(5), Num(50));
             const tp_dict_entry* entries = d.dict->entries;
             tp_set(tp, d, seven, value());
             EXPECT_NE(d.dict->entries, entries) << "the entries were packed";
             return d;
         },
         seven},
        {"updated from another dict",
         [&](const tp_obj& d) {
             tp_obj other = tp_make_dict(tp);
             TpRootGuard keep(tp, other);
             tp_set(tp, other, one, value());
             tp_dict_merge(tp, d, other);
             return d;
         },
         one},
        {"copied, then set in the copy",
         [&](const tp_obj& d) {
             const tp_obj copy = Keep(tp_dict_clone(tp, d));
             tp_set(tp, copy, one, value());
             return copy;
         },
         one},
        {"copied while holding it",
         [&](const tp_obj& d) {
             tp_set(tp, d, one, value());
             const tp_obj copy = Keep(tp_dict_clone(tp, d));
             tp_set(tp, d, one, Num(0));
             return copy;
         },
         one},
        {"a store instruction's site",
         [&](const tp_obj& d) {
             tp_obj globals = Keep(tp_make_dict(tp));
             tp_set(tp, globals, Str("d"), d);
             gSiteStore = {kind->make, d};
             StoreTwiceThroughOneSite(tp, globals, false);
             EXPECT_TRUE(gSiteStore.markedBeforeStore);
             return d;
         },
         Str("k")},
        {"a global store's site",
         [&](const tp_obj& d) {
             gSiteStore = {kind->make, d};
             StoreTwiceThroughOneSite(tp, d, true);
             EXPECT_TRUE(gSiteStore.markedBeforeStore);
             return d;
         },
         Str("k")},
    };
    for (const Kind& k : kinds) {
        kind = &k;
        for (const Path& path : paths) {
            SCOPED_TRACE(std::string(k.name) + ", " + path.name);
            gReleased = {};
            tp_obj numbers = Keep(tp_make_dict(tp));
            tp_set(tp, numbers, Str("k"), Num(0));
            for (int i = 0; i < 2; i++) tp_set(tp, numbers, Num(i), Num(10 * i));
            tp_gc_full(tp);
            tp_gc_full(tp);
            ASSERT_TRUE(numbers.dict->reach & TP_DICT_NO_BLOCKS) << "traced with numbers only";
            const tp_obj holder = path.write(numbers);
            made.list->len = 0;
            for (int i = 0; i < 4; i++) tp_gc_full(tp);
            // What was freed is taken again, with other bytes, before the read.
            for (int i = 0; i < 64; i++) {
                Copy(std::string(text.size(), '?'));
                tp_make_list(tp);
                tp_call(tp, cls, tp_fresh_params(tp));
            }
            tp_obj back = tp_None;
            if (path.key.type != TP_NONE) {
                back = tp_get(tp, holder, path.key);
            } else {
                tp_obj key, val;
                for (int32_t place = 0; tp_dict_next(holder, &place, &key, &val);)
                    if (key.type != TP_NUMBER && !(key.type == TP_STRING && Text(key) == "k")) back = key;
            }
            EXPECT_TRUE(k.intact(back));
            EXPECT_EQ(gReleased.count, 0);
        }
    }
}

// Large arrays that a machine takes fresh from the system are not cleared (their users write what they read):
// a dict's slots, an instance's values, a list's items and a growable text built over memory the system
// hands back dirty still read exactly what was stored.
TEST_P(MemoryTest, LargeArraysFreshFromTheSystemAreWrittenBeforeTheyAreRead)
{
    std::vector<void*> dirty;
    for (size_t size = 256; size <= (size_t(64) << 10); size *= 2)
        for (int i = 0; i < 8; i++) dirty.push_back(std::memset(std::malloc(size), 0xA5, size));
    for (void* block : dirty) std::free(block);

    tp_obj dict = Keep(tp_make_dict(tp));
    tp_obj instance = Keep(tp_call(tp, NewClass(tp), tp_fresh_params(tp)));
    tp_obj list = Keep(tp_make_list(tp));
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; i++) {
        tp_set(tp, dict, tp_format_string(tp, "key%d", i), Num(i));
        if (i < 40) tp_set(tp, instance, tp_format_string(tp, "field%d", i), Num(i));
        tp_list_append(tp, list, Num(i));
    }
    tp_obj text = Keep(tp_make_string_copy(tp, "", 0));
    for (int i = 0; i < 200; i++) text = Keep(tp_add(tp, text, tp_make_string_copy(tp, "ab", 2)));

    EXPECT_EQ(tp_len_raw(tp, dict), kCount);
    int32_t place = 0, visited = 0;
    tp_obj key, value;
    while (tp_dict_next(dict, &place, &key, &value)) {
        ASSERT_EQ(key.type, TP_STRING);
        EXPECT_EQ(std::string(key.chars, key.len), "key" + std::to_string(static_cast<int>(value.num)));
        visited++;
    }
    EXPECT_EQ(visited, kCount);
    for (int i = 0; i < 40; i++) EXPECT_EQ(tp_get(tp, instance, tp_format_string(tp, "field%d", i)).num, i);
    ASSERT_EQ(tp_len_raw(tp, list), kCount);
    for (int i = 0; i < kCount; i++) EXPECT_EQ(tp_list_get(tp, list, i).num, i);
    std::string expected;
    for (int i = 0; i < 200; i++) expected += "ab";
    EXPECT_EQ(std::string(text.chars, text.len), expected);
}

TEST_P(MemoryTest, SubstringKeepsItsSourceTextAlive)
{
    tp_obj sub = tp_substring(Copy("hello world"), 6, 11);
    tp_set(tp, tp->builtins, Str("sub"), sub);
    for (int i = 0; i < 3; i++) {
        tp_gc_full(tp);
        Copy("filler that takes the freed memory");
    }
    EXPECT_EQ(Text(tp_get(tp, tp->builtins, Str("sub"))), "world");
}

TEST_P(MemoryPacingTest, FullCollectionWaitsFor4096AllocationsAndAnEmptyGreyList)
{
    tp_gc_full(tp);
    tp->ticks = 0;
    const int before = tp->gc_full_count;
    for (int i = 0; i < 4095; i++) tp_make_list(tp);
    EXPECT_EQ(tp->gc_full_count, before);
    tp_make_list(tp);
    EXPECT_EQ(tp->gc_full_count, before + 1);
    EXPECT_EQ(tp->ticks, 0);
}

// Pacing counts the bytes of arrays with their blocks (64 bytes as one block): short-lived dicts and lists
// with item arrays bring the full collection on after as many bytes as the cycle's count of small blocks.
TEST_P(MemoryPacingTest, ArrayBytesBringTheFullCollectionSooner)
{
    struct Case {
        const char* what;
        std::function<void(tp_machine*)> make;
        int units;  // what one counts for the pacing
    };
    const std::vector<Case> cases = {
        // The block and 24,000 bytes of items.
        {"lists with room for 1000 items", [](tp_machine* tp) { tp_make_list_room(tp, 1000); }, 1 + 375},
        // The block, eight slots of 8 bytes and room for four entries of 48 bytes.
        {"dicts with one key", [](tp_machine* tp) { tp_set(tp, tp_make_dict(tp), tp_number(1), tp_number(2)); },
         1 + 1 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tp_gc_full(tp);
        while (tp->grey->len) _tp_gcinc(tp);  // the roots' tracing done: only the pacing holds the collection back
        tp->ticks = 0;
        const int32_t cycle = tp->cycle_ticks;
        ASSERT_GE(cycle, 4096);
        const int before = tp->gc_full_count;
        int made = 0;
        while (tp->gc_full_count == before && made <= cycle) {
            c.make(tp);
            made++;
        }
        // The last one may pass the count, and the collection waits for one more step of tracing.
        EXPECT_NEAR(made, cycle / c.units, 2);
    }
}

TEST_P(MemoryTest, RootGuardKeepsANativeLocalAlive)
{
    gReleased = {};
    int object = 0;
    {
        TpRootGuard guard(tp, NewData(tp, 3, &object));
        for (int i = 0; i < 3; i++) {
            tp_make_list(tp);
            tp_gc_full(tp);
        }
        EXPECT_EQ(gReleased.count, 0);
    }
    tp_gc_full(tp);
    tp_gc_full(tp);
    EXPECT_EQ(gReleased.count, 1);
}

TEST_P(MemoryTest, NativeArgumentsStayAliveWhileTheNativeAllocates)
{
    tp_obj fn = Keep(tp_make_native_function(tp, ChurnThenEcho));
    tp_obj r = tp_call(tp, fn, tp_params_from_args(tp, Copy("argument text")));
    EXPECT_EQ(Text(r), "argument text");
}

TEST_P(MemoryTest, AllocationFailureRaisesAMemoryError)
{
    tp_fail_allocation_after(tp, 1);
    EXPECT_EQ(Uncaught([&] { tp_make_list(tp); }), "(tp_malloc) MemoryError: out of memory");
    // Only that one allocation failed.
    EXPECT_EQ(tp_make_list(tp).type, TP_LIST);
}

TEST_P(MemoryTest, FailedGrowthLeavesTheDictAsItWas)
{
    tp_obj d = Keep(tp_make_dict(tp));
    for (int i = 0; i < 4; i++) tp_set(tp, d, Num(i), Num(i));
    ASSERT_EQ(d.dict->cap, 8);
    tp_fail_allocation_after(tp, 1);
    EXPECT_EQ(Uncaught([&] { tp_set(tp, d, Num(4), Num(4)); }), "(tp_malloc) MemoryError: out of memory");
    EXPECT_EQ(d.dict->len, 4);
    EXPECT_EQ(d.dict->cap, 8);
    for (int i = 0; i < 4; i++) EXPECT_EQ(tp_get(tp, d, Num(i)).num, i);
    tp_set(tp, d, Num(4), Num(4));
    EXPECT_EQ(d.dict->cap, 16);
}

TEST_P(MemoryTest, ScriptsCatchMemoryErrors)
{
    tp_set(tp, tp->builtins, Str("alloc"), tp_make_native_function(tp, AllocateList));
    // try: alloc() (which fails) except: return 1
    TpAsm a;
    int handler = a.NewLabel();
    a.Regs(3).Setjmp(handler).String(0, "alloc").Op(TP_IGGET, 0, 0).Op(TP_IPARAMS, 1, 0, 0);
    a.Op(TP_ICALL, 2, 0, 1).Op(TP_IRETURN, 2);
    a.Mark(handler).Number(0, 1).Op(TP_IRETURN, 0);
    tp_obj globals = Keep(tp_make_dict(tp));
    tp_obj code = Keep(Copy(a.Bytes()));
    // The code string and frame exist before the failure is armed; the native's list is the next block.
    tp_fail_allocation_after(tp, 1);
    EXPECT_EQ(tp_exec(tp, code, globals).num, 1);
    EXPECT_EQ(Text(tp->exception), "(tp_malloc) MemoryError: out of memory");
}

TEST_P(MemoryTest, HugeRequestsAreRefusedNotAttempted)
{
    tp_obj s = Keep(Copy("ab"));
    EXPECT_EQ(Uncaught([&] { tp_mul(tp, s, Num(2e9)); }), "(tp_malloc) MemoryError: out of memory");
    EXPECT_EQ(Uncaught([&] { tp_mul(tp, s, Num(600000000)); }), "(tp_malloc) MemoryError: out of memory");
}

TEST(MemoryStressSwitch, EnvironmentVariableTurnsStressModeOn)
{
    setenv("TINYPY_GC_STRESS", "1", 1);
    tp_machine* tp = tp_machine_init();
    unsetenv("TINYPY_GC_STRESS");
    EXPECT_TRUE(tp->gc_stress);
    const int before = tp->gc_full_count;
    tp_make_list(tp);
    EXPECT_EQ(tp->gc_full_count, before + 1);
    tp_deinit(tp);
}

// A collector pause: nothing is collected while it lasts however much is made, what was made is traced when
// it ends (nested pauses: the outermost), and the cycle goes on where it stood before the pause, also when
// an error unwinds through it.
TEST_P(MemoryPacingTest, APauseHoldsTheCollectorBackUntilItsOutermostEnd)
{
    struct Case {
        const char* what;
        bool nested;
        bool unwinds;
    };
    const std::vector<Case> cases = {
        {"one pause", false, false},
        {"a pause inside another", true, false},
        {"an error unwinding through the pause", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gReleased = {};
        int object = 0;
        tp_gc_full(tp);
        while (tp->grey->len) _tp_gcinc(tp);
        tp->ticks = 100;
        const int before = tp->gc_full_count;
        const auto makeMany = [&] {
            TpCollectorPause pause(tp);
            NewData(tp, 9, &object);  // garbage at once
            for (int i = 0; i < 3 * tp->cycle_ticks; i++) tp_make_list(tp);
            EXPECT_EQ(tp->gc_full_count, before);
            EXPECT_GT(tp->grey->len, 0) << "nothing traced meanwhile";
            if (c.unwinds) throw std::runtime_error("the load failed");
        };
        try {
            if (c.nested) {
                TpCollectorPause outer(tp);
                makeMany();
                EXPECT_GT(tp->grey->len, 0) << "the inner end resumes nothing";
                tp_make_list(tp);
                EXPECT_EQ(tp->gc_full_count, before);
            } else {
                makeMany();
            }
        } catch (const std::runtime_error&) {}
        EXPECT_EQ(tp->grey->len, 0) << "traced at the end";
        EXPECT_EQ(tp->ticks, 100) << "the cycle goes on where it stood";
        EXPECT_EQ(gReleased.count, 0);
        tp_gc_full(tp);
        tp_gc_full(tp);
        EXPECT_EQ(gReleased.count, 1) << "the garbage made during the pause goes afterwards";
    }
}
