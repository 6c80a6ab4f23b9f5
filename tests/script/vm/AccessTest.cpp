// Item and attribute access: positions, slices, deletion, methods, membership, the meta chain and the
// object hooks.

#include "VmInternals.h"

using namespace tinypy;
using namespace tptest;

// Calls tp_get, tp_set, tp_del, tp_has and tp_find_meta straight from C++ on lists, dicts and
// strings built by hand; one test assembles bytecode instead. Expected failures go through
// Uncaught and are compared with the exact message, prefix included, so rewording an error in the
// machine breaks these tests. Dict tests build classes by setting a dict's meta and changing the
// kind of the value that refers to it. The native hooks report through one global list, which has
// to be cleared before a test relies on its contents.
TP_VM_SUITE(AccessTest);

namespace {

// The hooks are handed over as bare functions, so they report here. The list outlives a single run
// of a parameterized test.
std::vector<std::string> gHookCalls;

// Parameters come off in call order: the bound object first, then the key. The result 99 differs
// from the 1 stored in the test, so a read that went past the hook would show.
tp_obj GetHook(tp_machine* tp)
{
    tp_obj self = tp_next_param(tp, TP_DICT);
    tp_obj key = tp_next_param(tp);
    gHookCalls.push_back("get " + Text(key));
    (void)self;
    return tp_number(99);
}

// Only records the write and stores nothing in the object, which is why the test finds no "x"
// afterwards.
tp_obj SetHook(tp_machine* tp)
{
    tp_next_param(tp, TP_DICT);
    tp_obj key = tp_next_param(tp);
    tp_obj value = tp_next_param(tp);
    gHookCalls.push_back("set " + Text(key) + "=" + Text(value));
    return tp_None;
}

tp_obj ReturnSelf(tp_machine* tp)
{
    return tp_next_param(tp);
}

}  // namespace

// A list used as a key is a slice: begin, end and an optional step.
TEST_P(AccessTest, ListPositionsAndSlices)
{
    tp_obj list = Keep(tp_make_list(tp));
    // Each value equals its position, so the expected numbers below can be read as positions too.
    for (int i = 0; i < 6; i++) _tp_list_append_grey(tp, list.list, Num(i));
    auto slice = [&](std::vector<tp_obj> parts) {
        tp_obj key = tp_make_list_n(tp, static_cast<int32_t>(parts.size()), parts.data());
        return ListNumbers(tp_get(tp, list, key));
    };
    EXPECT_EQ(tp_get(tp, list, Num(-1)).num, 5);
    // A fractional index is cut, not rounded: 1.9 reads position 1.
    EXPECT_EQ(tp_get(tp, list, Num(1.9)).num, 1);
    EXPECT_EQ(slice({Num(1), Num(3)}), (std::vector<double>{1, 2}));
    EXPECT_EQ(slice({Num(3), Num(1)}), (std::vector<double>{}));
    EXPECT_EQ(slice({tp_None, Num(2)}), (std::vector<double>{0, 1}));
    // A negative begin counts from the end: 6 - 2 = 4, and none as the end means up to the length.
    EXPECT_EQ(slice({Num(-2), tp_None}), (std::vector<double>{4, 5}));
    // With this negative step position 4 is left out and position 1 is included, giving 3, 2, 1
    // where Python would give 4, 3, 2.
    EXPECT_EQ(slice({Num(4), Num(1), Num(-1)}), (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(slice({Num(0), Num(6), Num(2)}), (std::vector<double>{0, 2, 4}));
    // The first item is taken even when the step is longer than the range.
    EXPECT_EQ(slice({Num(2), Num(3), Num(5)}), (std::vector<double>{2}));
    EXPECT_EQ(slice({Num(1), Num(4), tp_None}), (std::vector<double>{1, 2, 3}));
    // A slice that begins past the end is empty, whereas the single index 6 further down raises.
    EXPECT_EQ(slice({Num(10), tp_None}), (std::vector<double>{}));

    EXPECT_EQ(Uncaught([&] { slice({Str("a"), Num(1)}); }), "(tp_get) TypeError: indices must be numbers");
    EXPECT_EQ(Uncaught([&] { slice({Num(0), Num(4), Num(0)}); }), "(tp_get) ValueError: slice step cannot be zero");
    EXPECT_EQ(Uncaught([&] { slice({Num(0), Num(4), Str("x")}); }), "(tp_get) TypeError: indices must be numbers");
    EXPECT_EQ(Uncaught([&] { tp_get(tp, list, Num(6)); }), "(_tp_list_get) KeyError: index out of bounds");
    // Reading accepts -1 but storing does not: tp_set does not count negative positions from the
    // end.
    EXPECT_EQ(Uncaught([&] { tp_set(tp, list, Num(-1), Num(0)); }), "(_tp_list_set) KeyError");
    EXPECT_EQ(Uncaught([&] { tp_get(tp, list, Str("nope")); }), "(tp_get) TypeError: ?nope");
    // The text after the question mark is the key, not the container: 1[0] reports "?0".
    EXPECT_EQ(Uncaught([&] { tp_get(tp, Num(1), Num(0)); }), "(tp_get) TypeError: ?0");
}

// The same key on a list would take every second item, "bd"; a string returns the whole range
// "bcd".
TEST_P(AccessTest, StringSlicesShareAndIgnoreTheStep)
{
    tp_obj s = Keep(Copy("abcdef"));
    tp_obj parts[] = {Num(1), Num(4), Num(2)};
    tp_obj key = tp_make_list_n(tp, 3, parts);
    tp_obj r = tp_get(tp, s, key);
    EXPECT_EQ(Text(r), "bcd");
    // The slice carries the source's block, so the characters are not copied.
    EXPECT_EQ(r.sblock, s.sblock);
}

// Reads with these keys change the list, so the steps depend on their order: the appends and the
// extension fill it, then the two reads drain it.
TEST_P(AccessTest, ListSpecialKeys)
{
    tp_obj list = Keep(tp_make_list(tp));
    tp_set(tp, list, tp_None, Num(1));  // none appends
    tp_set(tp, list, tp_None, Num(2));
    tp_obj more = Keep(tp_make_list(tp));
    _tp_list_append_grey(tp, more.list, Num(3));
    tp_set(tp, list, Str("*"), more);  // "*" extends
    EXPECT_EQ(ListNumbers(list), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(tp_get(tp, list, tp_None).num, 1);  // none pops the front
    tp_obj all = tp_get(tp, list, Str("*"));      // "*" copies and empties
    EXPECT_EQ(ListNumbers(all), (std::vector<double>{2, 3}));
    EXPECT_EQ(list.list->len, 0);
    EXPECT_EQ(Uncaught([&] { tp_set(tp, list, Str("*"), Num(1)); }), "(tp_type) TypeError: unexpected type");
    EXPECT_EQ(Uncaught([&] { tp_set(tp, Str("x"), Num(0), Num(1)); }),
              "(tp_set) TypeError: object does not support item assignment");
}

TEST_P(AccessTest, StarArgumentsKeepThePositionalOnesBeforeThem)
{
    // f(1, *[2, 3]) fills the parameter list with PARAMS and then SET "*": all three must arrive.
    TpAsm a;
    // r1 becomes the parameter list [1] and r4 the list [2, 3]; the SET then stores r4 under "*"
    // in r1, which must extend the list and not replace it.
    a.Regs(6).Number(0, 1).Op(TP_IPARAMS, 1, 0, 1).Number(2, 2).Number(3, 3).Op(TP_ILIST, 4, 2, 2);
    a.String(5, "*").Op(TP_ISET, 1, 5, 4).Op(TP_IRETURN, 1);
    tp_obj params = Run(a);
    EXPECT_EQ(ListNumbers(params), (std::vector<double>{1, 2, 3}));
}

TEST_P(AccessTest, DeletingItemsAndRanges)
{
    auto fresh = [&] {
        tp_obj list = Keep(tp_make_list(tp));
        for (int i = 0; i < 5; i++) _tp_list_append_grey(tp, list.list, Num(i));
        return list;
    };
    // A two-item key for deletion: begin is removed, end is kept, so (1, 3) takes out positions 1
    // and 2.
    auto range = [&](tp_obj a, tp_obj b) {
        tp_obj parts[] = {a, b};
        return tp_make_list_n(tp, 2, parts);
    };
    tp_obj list = fresh();
    tp_del(tp, list, range(Num(1), Num(3)));
    EXPECT_EQ(ListNumbers(list), (std::vector<double>{0, 3, 4}));
    list = fresh();
    tp_del(tp, list, range(tp_None, tp_None));
    EXPECT_EQ(list.list->len, 0);
    tp_del(tp, list, range(Num(3), Num(1)));  // an empty list is left alone
    list = fresh();
    tp_del(tp, list, range(Num(2), Num(2)));
    EXPECT_EQ(list.list->len, 5);
    // A plain number removes one position. The failing deletions below all run against the four
    // items left here.
    tp_del(tp, list, Num(0));
    EXPECT_EQ(ListNumbers(list), (std::vector<double>{1, 2, 3, 4}));

    // The same reversed range was accepted on the empty list above; with items present it raises.
    EXPECT_EQ(Uncaught([&] { tp_del(tp, list, range(Num(3), Num(1))); }),
              "(tp_del) KeyError: begin index greater than end index");
    EXPECT_EQ(Uncaught([&] { tp_del(tp, list, range(Num(-1), Num(1))); }), "(tp_del) KeyError: index out of bounds");
    // Deletion does not clamp: end 5 is past the length 4 and raises.
    EXPECT_EQ(Uncaught([&] { tp_del(tp, list, range(Num(0), Num(5))); }), "(tp_del) KeyError: index out of bounds");
    EXPECT_EQ(Uncaught([&] { tp_del(tp, list, Num(-1)); }), "(_tp_list_pop) KeyError: index out of bounds");
    EXPECT_EQ(Uncaught([&] { tp_del(tp, list, Str("x")); }),
              "(tp_del) TypeError: object does not support item deletion");
    EXPECT_EQ(Uncaught([&] { tp_del(tp, Str("abc"), Num(0)); }),
              "(tp_del) TypeError: object does not support item deletion");
    // None of the failed deletions removed an item.
    EXPECT_EQ(list.list->len, 4);
}

TEST_P(AccessTest, Membership)
{
    tp_obj d = Keep(tp_make_dict(tp));
    tp_set(tp, d, Str("k"), Num(1));
    tp_obj meta = Keep(tp_make_dict(tp));
    tp_set(tp, meta, Str("m"), Num(1));
    d.dict->meta = meta;
    EXPECT_EQ(tp_has(tp, d, Str("k")).num, 1);
    EXPECT_EQ(tp_has(tp, d, Str("m")).num, 0) << "no meta lookup";
    EXPECT_EQ(tp_has(tp, Str("hello"), Str("ell")).num, 1);
    EXPECT_EQ(tp_has(tp, Str("hello"), Str("elk")).num, 0);
    tp_obj list = Keep(tp_make_list(tp));
    _tp_list_append_grey(tp, list.list, Str("x"));
    EXPECT_EQ(tp_has(tp, list, Str("x")).num, 1);
    // Membership in a list looks at values, not positions: 0 is a valid index here but not an
    // item.
    EXPECT_EQ(tp_has(tp, list, Num(0)).num, 0);
    EXPECT_EQ(Uncaught([&] { tp_has(tp, Str("abc"), Num(1)); }), "(tp_has) TypeError: iterable argument required");
    // The mark has to be taken before the call, so that LogSince covers what the call writes.
    size_t mark = LogMark();
    EXPECT_EQ(Uncaught([&] { tp_has(tp, tp_None, Num(1)); }), "(tp_has) TypeError: iterable argument required");
    EXPECT_NE(LogSince(mark).find("(tp_has) Type is None, awaiting for fatal error..."), std::string::npos);
}

TEST_P(AccessTest, MetaChainAndItsDepthLimit)
{
    // A chain of dicts, each the meta of the one before; the last holds "deep".
    auto chain = [&](int n) {
        // n counts the first dict as well, so chain(7) has six meta links.
        tp_obj first = Keep(tp_make_dict(tp));
        tp_obj d = first;
        for (int i = 1; i < n; i++) {
            tp_obj next = Keep(tp_make_dict(tp));
            d.dict->meta = next;
            d = next;
        }
        tp_set(tp, d, Str("deep"), Num(1));
        return first;
    };
    tp_obj out;
    EXPECT_TRUE(tp_find_meta(tp, chain(7), Str("deep"), &out));
    EXPECT_FALSE(tp_find_meta(tp, chain(7), Str("missing"), &out));
    // The eighth dict is still searched, so a hit there succeeds. A miss there raises although the
    // chain has no ninth dict, while a miss after seven simply returns false.
    EXPECT_TRUE(tp_find_meta(tp, chain(8), Str("deep"), &out));
    EXPECT_EQ(Uncaught([&] { tp_find_meta(tp, chain(8), Str("missing"), &out); }),
              "(tp_lookup) RuntimeError: maximum lookup depth exceeded");
    // A raw dict ignores its meta.
    tp_obj raw = chain(2);
    // The kind belongs to this value, not to the dict it points at; the dict still has its meta.
    raw.kind = TP_DICT_RAW;
    EXPECT_FALSE(tp_find_meta(tp, raw, Str("deep"), &out));
    EXPECT_EQ(Uncaught([&] { tp_get(tp, raw, Str("deep")); }), "(_tp_dict_get) KeyError: deep");
    EXPECT_EQ(tp_get(tp, chain(3), Str("deep")).num, 1);
}

TEST_P(AccessTest, ObjectsBindMethodsFoundInTheirClass)
{
    tp_obj cls = Keep(tp_make_dict(tp));
    tp_set(tp, cls, Str("me"), tp_make_native_function(tp, ReturnSelf));
    tp_obj obj = Keep(tp_make_dict(tp));
    obj.dict->meta = cls;
    obj.kind = TP_DICT_OBJECT;
    tp_obj method = tp_get(tp, obj, Str("me"));
    EXPECT_EQ(method.flags & TP_FNC_BOUND, TP_FNC_BOUND);
    // The call passes no arguments, so the first parameter ReturnSelf takes can only be the bound
    // object.
    EXPECT_EQ(tp_call(tp, method, tp_fresh_params(tp)).dict, obj.dict);
    EXPECT_NE(tp_get(tp, obj, Str("me")).func, tp_get(tp, obj, Str("me")).func) << "a new value per lookup";
    // A plain dict with the same meta gets the function unbound.
    tp_obj plain = obj;
    plain.kind = TP_DICT_PLAIN;
    EXPECT_EQ(tp_get(tp, plain, Str("me")).flags & TP_FNC_BOUND, 0);
}

TEST_P(AccessTest, ObjectHooksSeeEveryReadAndWrite)
{
    // Needed because each parameterized run appends to the same list and the comparison below is
    // exact.
    gHookCalls.clear();
    tp_obj cls = Keep(tp_make_dict(tp));
    tp_set(tp, cls, Str("__get__"), tp_make_native_function(tp, GetHook));
    tp_set(tp, cls, Str("__set__"), tp_make_native_function(tp, SetHook));
    tp_obj obj = Keep(tp_make_dict(tp));
    tp_set(tp, obj, Str("own"), Num(1));  // stored before it became an object
    // From here on writes go to SetHook, so "own" had to be stored earlier to be in the dict at
    // all.
    obj.dict->meta = cls;
    obj.kind = TP_DICT_OBJECT;
    EXPECT_EQ(tp_get(tp, obj, Str("own")).num, 99) << "even keys the object holds go through __get__";
    tp_set(tp, obj, Str("x"), Num(5));
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"get own", "set x=5"}));
    EXPECT_EQ(tp_has(tp, obj, Str("x")).num, 0) << "__set__ stored nothing";
}

TEST_P(AccessTest, ObjectReadsThroughADeepChainStillEndInTheDepthError)
{
    // The object's own key is found only after the "__get__" search has walked the whole chain.
    auto object = [&](int chain) {
        // The key sits in the first dict and the others stay empty, so only the search for a hook
        // has to walk the chain.
        tp_obj first = Keep(tp_make_dict(tp));
        tp_set(tp, first, Str("own"), Num(1));
        first.kind = TP_DICT_OBJECT;
        tp_obj d = first;
        for (int i = 1; i < chain; i++) {
            tp_obj next = Keep(tp_make_dict(tp));
            d.dict->meta = next;
            d = next;
        }
        return first;
    };
    // Seven dicts: the search for "__get__" ends without a hit and the object's own key is read.
    EXPECT_EQ(tp_get(tp, object(7), Str("own")).num, 1);
    EXPECT_EQ(Uncaught([&] { tp_get(tp, object(8), Str("own")); }),
              "(tp_lookup) RuntimeError: maximum lookup depth exceeded");
    // A write looks for "__set__" along the same chain first, so it fails before the existing key
    // is replaced.
    EXPECT_EQ(Uncaught([&] { tp_set(tp, object(8), Str("own"), Num(2)); }),
              "(tp_lookup) RuntimeError: maximum lookup depth exceeded");
}
