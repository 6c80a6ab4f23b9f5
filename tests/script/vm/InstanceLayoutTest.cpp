// Instances that share a layout: each case makes the same changes to an instance and to a plain dict, and
// the two must agree in everything a script or native code can see (length, capacity, the slot of each key,
// the order of a walk, values), whether the instance still keeps a layout or had to take a table.

#include "VmInternals.h"
#include "script/vm/private/TpLayout.h"

#include <string>
#include <vector>

using namespace tinypy;
using tptest::Text;

TP_VM_SUITE(InstanceLayoutTest);

namespace {

struct LayoutStep {
    enum Kind { kSet, kDel } kind;
    std::string key;  // a number key when it starts with '#'
    double value;
};

struct LayoutCase {
    const char* name;
    std::vector<LayoutStep> steps;
    bool keepsLayout;
};

std::vector<LayoutStep> Names(const char* prefix, int n)
{
    std::vector<LayoutStep> steps;
    for (int i = 0; i < n; i++) steps.push_back({LayoutStep::kSet, prefix + std::to_string(i), double(i)});
    return steps;
}

std::vector<LayoutStep> Then(std::vector<LayoutStep> steps, const std::vector<LayoutStep>& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

}  // namespace

class LayoutFixture {
public:
    explicit LayoutFixture(tp_machine* tp) : mTp(tp)
    {
        tp_obj base = Kept(tp_make_dict(tp));
        tp_set(tp, base, tp_make_string("__new__"), tp_make_native_function(tp, tp_object_new));
        mClass = NewClass(base);
        mBase = base;
    }

    tp_obj NewClass(const tp_obj& base)
    {
        tp_obj cls = Kept(tp_make_dict(mTp));
        tp_set_meta(mTp, cls, base);
        return cls;
    }

    tp_obj Instance() { return Instance(mClass); }
    tp_obj Instance(const tp_obj& cls) { return Kept(tp_call(mTp, cls, tp_fresh_params(mTp))); }
    tp_obj Base() const { return mBase; }
    tp_obj Class() const { return mClass; }

    // A key over the step's text (no allocation): the steps outlive the dicts' use.
    static tp_obj Key(const std::string& key)
    {
        if (!key.empty() && key[0] == '#') return tp_number(std::stod(key.substr(1)));
        return tp_make_string_n(key.data(), static_cast<int32_t>(key.size()));
    }

    void Apply(const tp_obj& d, const std::vector<LayoutStep>& steps)
    {
        for (const LayoutStep& s : steps) {
            const tp_obj key = Key(s.key);
            if (s.kind == LayoutStep::kSet)
                tp_set(mTp, d, key, tp_number(s.value));
            else
                tp_del(mTp, d, key);
        }
    }

private:
    tp_obj Kept(const tp_obj& v)
    {
        tp_keep(mTp, v);
        return v;
    }

    tp_machine* mTp;
    tp_obj mClass;
    tp_obj mBase;
};

// Everything a walk shows of a dict, in its order.
std::string Walk(const tp_obj& d)
{
    std::string r;
    tp_obj key, val;
    for (int32_t place = 0; tp_dict_next(d, &place, &key, &val);)
        r += std::to_string(place - 1) + ":" + Text(key) + "=" + Text(val) + " ";
    return r;
}

TEST_P(InstanceLayoutTest, AnInstanceLooksLikeTheDictGivenTheSameKeys)
{
    const LayoutStep kill{LayoutStep::kDel, "k1", 0};
    const std::vector<LayoutCase> cases = {
        {"two names", Names("k", 2), true},
        {"one over a table's first size", Names("k", 5), true},
        {"several growths", Names("k", 33), true},
        {"replaced values", Then(Names("k", 3), Names("k", 3)), true},
        {"more keys than a layout takes", Names("k", TP_LAYOUT_MAX_KEYS + 3), false},
        {"deleted", Then(Names("k", 4), {kill}), false},
        {"deleted then added", Then(Then(Names("k", 4), {kill}), Names("j", 6)), false},
        {"a number key", Then(Names("k", 2), {{LayoutStep::kSet, "#7", 7}}), false},
        {"a hook's key", Then(Names("k", 2), {{LayoutStep::kSet, "__get__", 1}}), false},
        {"keys after a fallback", Then(Then(Names("k", 2), {{LayoutStep::kSet, "#7", 7}}), Names("m", 9)), false},
        {"empty name", {{LayoutStep::kSet, "", 1}, {LayoutStep::kSet, "k", 2}}, true},
    };
    LayoutFixture fx(tp);
    // Each case once with the values in an array of their own, once starting in the instance's own block.
    const size_t n = cases.size();
    for (size_t run = 0; run < 2 * n; run++) {
        const LayoutCase& c = cases[run % n];
        const bool ownBlock = run >= n;
        SCOPED_TRACE(std::string(c.name) + (ownBlock ? ", values in the instance's block" : ""));
        const tp_obj cls = fx.NewClass(fx.Base());
        if (ownBlock) fx.Apply(fx.Instance(cls), Names("t", 2));
        tp_obj object = fx.Instance(cls);
        ASSERT_EQ(object.dict->values != nullptr, ownBlock);
        if (ownBlock) ASSERT_EQ(object.dict->values, tp_dict_inline_values(object.dict));
        tp_obj plain = Keep(tp_make_dict(tp));
        fx.Apply(object, c.steps);
        fx.Apply(plain, c.steps);
        tp_gc_full(tp);
        EXPECT_EQ(object.dict->layout != nullptr, c.keepsLayout);
        EXPECT_EQ(object.dict->len, plain.dict->len);
        EXPECT_EQ(object.dict->cap, plain.dict->cap);
        EXPECT_EQ(Walk(object), Walk(plain));
        for (int32_t i = 0; i < plain.dict->cap; i++) {
            ASSERT_EQ(_tp_dict_live(object.dict, i), _tp_dict_live(plain.dict, i)) << "slot " << i;
            if (!_tp_dict_live(plain.dict, i)) continue;
            EXPECT_EQ(Text(_tp_dict_key(object.dict, i)), Text(_tp_dict_key(plain.dict, i)));
            EXPECT_EQ(_tp_dict_hash_at(object.dict, i), _tp_dict_hash_at(plain.dict, i));
        }
        // The loop's cursor goes round the same slots, and a copy is the same table.
        for (int32_t i = 0; i < plain.dict->len + 2; i++)
            ASSERT_EQ(_tp_dict_next(tp, object.dict), _tp_dict_next(tp, plain.dict));
        tp_obj clone = Keep(tp_copy(tp, object));
        EXPECT_EQ(clone.dict->layout, nullptr);
        EXPECT_EQ(Walk(clone), Walk(plain));
        EXPECT_TRUE(tp_equal(tp, tp_dict_as(object, TP_DICT_PLAIN), plain));
    }
}

// A class's instances are made with room in their own block for as many values as the most any of them
// took, when that is few (rounded up to what the pooled block holds); a freed instance's block goes back to
// the pool of its own size.
TEST_P(InstanceLayoutTest, InstancesAreMadeWithRoomForWhatTheirClassNeeds)
{
    struct Case {
        int taught;  // values the class's first instance took
        int room;    // room its next instances have in their own blocks
    };
    const std::vector<Case> cases = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 0}, {9, 0}};
    LayoutFixture fx(tp);
    for (const Case& c : cases) {
        SCOPED_TRACE("taught " + std::to_string(c.taught));
        const tp_obj cls = fx.NewClass(fx.Base());
        fx.Apply(fx.Instance(cls), Names("k", c.taught));
        tp_obj object = tp_call(tp, cls, tp_fresh_params(tp));
        EXPECT_EQ(tp_dict_inline_room(object.dict), c.room);
        EXPECT_EQ(object.dict->room, c.room);
        if (c.room == 0) continue;
        EXPECT_EQ(object.dict->values, tp_dict_inline_values(object.dict));
        {
            TpRootGuard keep(tp, object);
            fx.Apply(object, Names("k", c.taught));
            tp_gc_full(tp);
            tp_gc_full(tp);
            for (int i = 0; i < c.taught; i++) EXPECT_EQ(tp_get(tp, object, Copy("k" + std::to_string(i))).num, i);
        }
        tp_gc_full(tp);
        tp_gc_full(tp);
        const size_t size = sizeof(tp_dict_block) + sizeof(tp_obj) * static_cast<size_t>(c.room);
        EXPECT_EQ(tp->pool.free[tp_pool_class(size)], static_cast<void*>(object.dict));
    }
}

TEST_P(InstanceLayoutTest, InstancesOfClassesSharingNamesShareTheirLayout)
{
    LayoutFixture fx(tp);
    tp_obj other = fx.NewClass(fx.Base());
    tp_obj a = fx.Instance();
    tp_obj b = fx.Instance(other);
    fx.Apply(a, Names("k", 3));
    fx.Apply(b, Names("k", 3));
    ASSERT_NE(a.dict->layout, nullptr);
    EXPECT_EQ(a.dict->layout, b.dict->layout);
    // The same names in another order lead elsewhere; an extra name on one instance leaves the other as it was.
    tp_obj c = fx.Instance();
    fx.Apply(c, {{LayoutStep::kSet, "k1", 0}, {LayoutStep::kSet, "k0", 0}, {LayoutStep::kSet, "k2", 0}});
    EXPECT_NE(c.dict->layout, a.dict->layout);
    fx.Apply(a, {{LayoutStep::kSet, "extra", 9}});
    EXPECT_EQ(a.dict->layout->parent, b.dict->layout);
    EXPECT_EQ(tp_len_raw(tp, b), 3);
    EXPECT_EQ(tp_has(tp, b, Str("extra")).num, 0);
    EXPECT_EQ(tp_get(tp, a, Str("extra")).num, 9);
}

TEST_P(InstanceLayoutTest, ValuesStayReachableOnlyThroughTheInstance)
{
    LayoutFixture fx(tp);
    tp_obj object = fx.Instance();
    for (int i = 0; i < 10; i++) {
        const std::string key = "text" + std::to_string(i);
        tp_set(tp, object, Copy(key), Copy("value " + std::to_string(i)));
    }
    tp_gc_full(tp);
    tp_gc_full(tp);
    ASSERT_NE(object.dict->layout, nullptr);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(Text(tp_get(tp, object, Copy("text" + std::to_string(i)))), "value " + std::to_string(i));
}

TEST_P(InstanceLayoutTest, MachineStopsMakingLayoutsAtItsBound)
{
    LayoutFixture fx(tp);
    // Attribute names made from data: one layout each, until the bound; later instances take tables.
    std::vector<tp_obj> objects;
    for (int i = 0; i < TP_LAYOUT_MAX + 10; i++) {
        tp_obj object = tp_call(tp, fx.Class(), tp_fresh_params(tp));
        TpRootGuard keep(tp, object);
        tp_set(tp, object, Copy("name" + std::to_string(i)), Num(i));
        if (i % 512 == 0 || i >= TP_LAYOUT_MAX - 2) objects.push_back(Keep(object));
    }
    EXPECT_EQ(tp->layout_count, TP_LAYOUT_MAX);
    EXPECT_NE(objects.front().dict->layout, nullptr);
    EXPECT_EQ(objects.back().dict->layout, nullptr);
    for (const tp_obj& object : objects) EXPECT_EQ(tp_len_raw(tp, object), 1);
    // Names already laid out still are.
    tp_obj again = fx.Instance();
    tp_set(tp, again, Str("name0"), Num(1));
    EXPECT_NE(again.dict->layout, nullptr);
}

TEST_P(InstanceLayoutTest, FailedAllocationLeavesTheInstanceAsItWas)
{
    LayoutFixture fx(tp);
    tp_obj object = fx.Instance();
    const std::vector<LayoutStep> two = Names("k", 2), three = Names("k", 3);
    fx.Apply(object, two);
    tp_layout* layout = object.dict->layout;
    const std::string before = Walk(object);
    // Growing the values, and taking a table for a deletion, each fail once.
    tp_fail_allocation_after(tp, 1);
    EXPECT_EQ(Uncaught([&] { fx.Apply(object, three); }), "(tp_malloc) MemoryError: out of memory");
    EXPECT_EQ(object.dict->layout, layout);
    EXPECT_EQ(Walk(object), before);
    tp_fail_allocation_after(tp, 1);
    EXPECT_EQ(Uncaught([&] { tp_del(tp, object, Str("k0")); }), "(tp_malloc) MemoryError: out of memory");
    EXPECT_EQ(object.dict->layout, layout);
    EXPECT_EQ(Walk(object), before);
    tp_del(tp, object, Str("k0"));
    EXPECT_EQ(Walk(object), Walk(tp_make_dict_n(tp, 1, std::vector<tp_obj>{Str("k1"), Num(1)}.data())));
}
