// Lists and dicts: storage growth, the exact hashing and probing that decide iteration order, deletion,
// the missing-key dump, cloning and the list methods.

#include "VmInternals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

using namespace tinypy;
using namespace tptest;

// Drives the machine's tp_ calls directly and then reads the blocks' own fields (cap, len, used,
// slots, entries) as well as the values that come back. The cases build a container, change it
// step by step and compare it with fixed capacities, slots, contents or error texts. The dict
// cases rest on one rule: a key's home slot is its hash masked by the capacity less one, so
// KeyWithHome can choose keys that collide. A change to hashing, probing or growth that moves a
// key to another slot therefore fails here even when lookups still work. Cases with very large
// arrays form a suite of their own.
TP_VM_SUITE(ContainerTest);
TP_VM_NORMAL_SUITE(ContainerGrowthTest);

namespace {

// Appends one value at a time, so the list has the capacity that growth gives, not its exact
// length: three values leave a capacity of 4. The result isn't passed to Keep here; that is left
// to the caller.
tp_obj NumberList(tp_machine* tp, std::initializer_list<double> values)
{
    tp_obj list = tp_make_list(tp);
    for (double v : values) _tp_list_append_grey(tp, list.list, tp_number(v));
    return list;
}

// A key whose home slot in a table of the given capacity is the given slot.
double KeyWithHome(tp_machine* tp, int32_t slot, int32_t cap, double from = 0)
{
    // Tries whole numbers upward from `from` with no upper limit, so slot must lie in 0 to cap - 1
    // and cap must be a power of two for the mask to work. Passing the last result plus 1 gives a
    // different key with the same home.
    for (double k = from;; k++) {
        if ((tp_hash(tp, tp_number(k)) & (cap - 1)) == slot) return k;
    }
}

}  // namespace

TEST(HashBytes, MatchesTheReferenceValues)
{
    struct Case {
        std::string bytes;
        int32_t hash;
    };
    std::string hundred;
    // Bytes 0 to 99, starting with a zero byte: the hash must go by the length given and not stop
    // at a terminator.
    for (int i = 0; i < 100; i++) hundred.push_back(static_cast<char>(i));
    const Case cases[] = {
        {"", 0},
        {"a", 128},
        {"abc", 198887},
        {"abcd", -409669156},
        {"hello world", -1474809888},
        {std::string(40, 'x'), 2010850300},
        {hundred, 1086055738},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HashBytes(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.hash) << c.bytes.size();
}

TEST_P(ContainerTest, HashOfEachValueType)
{
    const double numbers[] = {0.0, 1.0, 2.0, -1.5, 1e100};
    const int32_t hashes[] = {-1866103174, -1588226669, 22519316, -1379010731, -884686707};
    // The hashes are fixed numbers because slots derive from them; a different hash would reorder
    // dicts.
    for (int i = 0; i < 5; i++) EXPECT_EQ(tp_hash(tp, Num(numbers[i])), hashes[i]) << numbers[i];
    EXPECT_EQ(tp_hash(tp, tp_None), 0);
    // The same number as for "abcd" in the plain byte test: a string hashes as its bytes.
    EXPECT_EQ(tp_hash(tp, Str("abcd")), -409669156);
    tp_obj d1 = Keep(tp_make_dict(tp));
    tp_obj d2 = Keep(tp_make_dict(tp));
    EXPECT_EQ(tp_hash(tp, d1), tp_hash(tp, d1));
    EXPECT_NE(tp_hash(tp, d1), tp_hash(tp, d2)) << "identity";
    // A list: its length plus its items' hashes, a nested list by identity.
    tp_obj inner = Keep(NumberList(tp, {5}));
    tp_obj list = Keep(NumberList(tp, {1, 2}));
    // The sum is taken in uint32_t, where overflow wraps, because signed overflow is undefined.
    // Here 2 - 1588226669 + 22519316 gives -1565707351.
    EXPECT_EQ(tp_hash(tp, list),
              static_cast<int32_t>(2u + uint32_t(tp_hash(tp, Num(1))) + uint32_t(tp_hash(tp, Num(2)))));
    _tp_list_append_grey(tp, list.list, inner);
    // The nested list counts through the low 32 bits of its block's address, hashed as four bytes
    // with the lowest first. Its content, the 5, plays no part.
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(inner.list));
    const unsigned char bytes[4] = {static_cast<unsigned char>(address), static_cast<unsigned char>(address >> 8),
                                    static_cast<unsigned char>(address >> 16),
                                    static_cast<unsigned char>(address >> 24)};
    EXPECT_EQ(tp_hash(tp, list), static_cast<int32_t>(3u + uint32_t(tp_hash(tp, Num(1))) +
                                                      uint32_t(tp_hash(tp, Num(2))) + uint32_t(HashBytes(bytes, 4))));
    // A type number that tp_hash has no case for must raise an error instead of yielding some
    // hash.
    tp_obj bad{};
    bad.type = 9;
    EXPECT_EQ(Uncaught([&] { tp_hash(tp, bad); }), "(tp_hash) TypeError: value unhashable");
}

TEST_P(ContainerTest, ListCapacityDoublesFromOne)
{
    tp_obj list = Keep(tp_make_list(tp));
    EXPECT_EQ(list.list->cap, 0);
    std::vector<int32_t> caps;
    for (int i = 0; i < 9; i++) {
        _tp_list_append_grey(tp, list.list, Num(i));
        caps.push_back(list.list->cap);
    }
    // Capacity after each append. The third append finds 2 places full and moves to 4, the fifth
    // moves to 8 and the ninth to 16.
    EXPECT_EQ(caps, (std::vector<int32_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
}

TEST_P(ContainerTest, CloneHasNoSpareCapacityAndGrowsOnAppend)
{
    tp_obj list = Keep(NumberList(tp, {1, 2, 3}));
    ASSERT_EQ(list.list->cap, 4);
    tp_obj clone = Keep(tp_list_clone(tp, list));
    // The clone's capacity is its length, 3, where the source has 4. The append that follows
    // therefore has to enlarge the array at once, and must do so without touching the source.
    EXPECT_EQ(clone.list->cap, 3);
    _tp_list_append_grey(tp, clone.list, Num(4));
    EXPECT_EQ(ListNumbers(clone), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(ListNumbers(list), (std::vector<double>{1, 2, 3}));
}

TEST_P(ContainerTest, TakingFromTheFrontLeavesRoomThatInsertsAndAppendsReuse)
{
    // Six items sit in an array of eight. Taking from the front moves the start of the items
    // forward instead of shifting them, so the later steps all run on a list whose first item
    // isn't at the array's start.
    tp_obj list = Keep(NumberList(tp, {0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(_tp_list_pop(tp, list.list, 0).num, 0);
    EXPECT_EQ(tp_get(tp, list, tp_None).num, 1);  // a none key takes the front too
    EXPECT_EQ(list.list->cap, 6);                 // counted from the first item: two places are in front
    _tp_list_insert_grey(tp, list.list, 0, Num(9));
    EXPECT_EQ(ListNumbers(list), (std::vector<double>{9, 2, 3, 4, 5}));
    // Five items become nine, more than the eight places of the array even with the front room
    // used, so this covers growth of a list that has been taken from at the front.
    for (double v : {10, 11, 12, 13}) _tp_list_append_grey(tp, list.list, Num(v));
    EXPECT_EQ(ListNumbers(list), (std::vector<double>{9, 2, 3, 4, 5, 10, 11, 12, 13}));
    EXPECT_EQ(ListNumbers(tp_list_clone(tp, list)), ListNumbers(list));
    tp_list_sort(tp, list.list);
    EXPECT_EQ(ListNumbers(list), (std::vector<double>{2, 3, 4, 5, 9, 10, 11, 12, 13}));
    while (list.list->len > 0) _tp_list_pop(tp, list.list, 0);
    // The list was emptied from the front, which leaves its start as far forward as it can go. An
    // append must still find a place and be read back as item 0.
    _tp_list_append_grey(tp, list.list, Num(7));
    EXPECT_EQ(ListNumbers(list), (std::vector<double>{7}));
}

TEST_P(ContainerTest, DictGrowsAtHalfFullAndStartsAtEight)
{
    tp_obj d = Keep(tp_make_dict(tp));
    EXPECT_EQ(d.dict->cap, 0);
    std::vector<int32_t> caps;
    for (int i = 0; i < 9; i++) {
        tp_set(tp, d, Num(i), Num(i));
        caps.push_back(d.dict->cap);
    }
    // Capacity after each new key. Four keys half fill a table of 8, so the fifth set doubles it
    // to 16, and the ninth finds 8 of 16 and goes to 32.
    EXPECT_EQ(caps, (std::vector<int32_t>{8, 8, 8, 8, 16, 16, 16, 16, 32}));
    EXPECT_EQ(d.dict->mask, 31);
}

TEST_P(ContainerTest, DictMadeFromPairsEqualsOneSetAfterAnother)
{
    // tp_make_dict_n builds its table once: every slot (so the order a loop visits) must be the one that
    // setting the pairs one by one leaves, through collisions that growing reorders, repeated keys (the last
    // value stays) and counts on both sides of where it goes the step-by-step way.
    const std::vector<std::string> record = {"status",
                                             "is_shown",
                                             "is_hidden",
                                             "is_deactivated",
                                             "is_indians",
                                             "is_going_home",
                                             "energy",
                                             "is_under_attack",
                                             "restore_eff_k",
                                             "max_variant",
                                             "current_effectiveness",
                                             "is_offscreen",
                                             "opened"};
    std::vector<std::vector<tp_obj>> keySets;
    std::vector<tp_obj> keys;
    for (const std::string& k : record) keys.push_back(Str(k.c_str()));
    keySets.push_back(keys);
    // The same keys in reverse: where keys collide, the one set first gets the earlier slot, so
    // the order of the pairs changes the table.
    keySets.push_back(std::vector<tp_obj>(keys.rbegin(), keys.rend()));
    keys.clear();
    // Twenty different keys that all have home slot 3 in a table of 8. They part only as growth
    // brings more bits of the hash into the mask.
    for (double from = 0; keys.size() < 20; from = keys.back().num + 1)
        keys.push_back(Num(KeyWithHome(tp, 3, 8, from)));
    keySets.push_back(keys);
    uint32_t seed = 12345;
    // A small generator with a fixed seed, so each run tests the same sets. The low 8 bits are
    // shifted out because they repeat with a short period in a generator of this kind.
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    const char* const words[] = {"a", "b", "__get__", "status", "energy", "x1", "x2", "long key of some length"};
    for (int trial = 0; trial < 300; trial++) {
        // The first four trials have 63, 64, 65 and 66 pairs; the rest draw 1 to 64.
        const uint32_t n = trial < 4 ? 63 + trial : 1 + next(64);
        keys.clear();
        // About a third of the keys are one of eight words, which makes repeats common. Numbers
        // come from below 48 in odd trials, giving many repeats, and from below 4000 in even ones,
        // giving few.
        for (uint32_t i = 0; i < n; i++)
            keys.push_back(next(3) == 0 ? Str(words[next(8)]) : Num(static_cast<double>(next(trial % 2 ? 48 : 4000))));
        keySets.push_back(keys);
    }
    for (size_t c = 0; c < keySets.size(); c++) {
        const std::vector<tp_obj>& set = keySets[c];
        std::vector<tp_obj> pairs;
        tp_obj expected = Keep(tp_make_dict(tp));
        for (size_t i = 0; i < set.size(); i++) {
            pairs.push_back(set[i]);
            // The value is the pair's position, so for a repeated key it tells which of the pairs
            // won.
            pairs.push_back(Num(static_cast<double>(i)));
            tp_set(tp, expected, set[i], Num(static_cast<double>(i)));
        }
        // The count is of pairs, half the number of objects in the array.
        const tp_obj made = Keep(tp_make_dict_n(tp, static_cast<int32_t>(set.size()), pairs.data()));
        const tp_dict_block& a = *made.dict;
        const tp_dict_block& b = *expected.dict;
        // These stop the test on a mismatch, since the loop below uses a's capacity to index b as
        // well.
        ASSERT_EQ(a.cap, b.cap) << c;
        ASSERT_EQ(a.mask, b.mask) << c;
        ASSERT_EQ(a.len, b.len) << c;
        ASSERT_EQ(a.used, b.used) << c;
        for (int32_t n = 0; n < a.cap; n++) {
            ASSERT_EQ(_tp_dict_slot_state(&a, n), _tp_dict_slot_state(&b, n)) << c << " slot " << n;
            // A slot without a live key has no key, hash or value to compare; its state was
            // checked above.
            if (!_tp_dict_live(&a, n)) continue;
            EXPECT_EQ(_tp_dict_hash_at(&a, n), _tp_dict_hash_at(&b, n)) << c << " slot " << n;
            EXPECT_TRUE(tp_equal(tp, _tp_dict_key(&a, n), _tp_dict_key(&b, n))) << c << " slot " << n;
            EXPECT_EQ(_tp_dict_value(&a, n).num, _tp_dict_value(&b, n).num) << c << " slot " << n;
        }
    }
}

TEST_P(ContainerTest, ProbingStartsAtTheHomeSlotAndSkipsForward)
{
    tp_obj d = Keep(tp_make_dict(tp));
    // Both keys have home slot 3 in the first table of 8. The first takes it, and the second finds
    // it occupied and moves on to slot 4.
    const double first = KeyWithHome(tp, 3, 8);
    const double second = KeyWithHome(tp, 3, 8, first + 1);
    tp_set(tp, d, Num(first), Str("a"));
    tp_set(tp, d, Num(second), Str("b"));
    EXPECT_EQ(_tp_dict_key(d.dict, 3).num, first);
    EXPECT_EQ(_tp_dict_key(d.dict, 4).num, second);
    EXPECT_EQ(_tp_dict_slot_of(tp, d.dict, Num(second)), 4);
    // Replacing a value keeps the slot and the original key.
    tp_set(tp, d, Num(second), Str("c"));
    EXPECT_EQ(Text(_tp_dict_value(d.dict, 4)), "c");
    // Still two keys after three sets, as the last one replaced a value.
    EXPECT_EQ(d.dict->len, 2);
}

TEST_P(ContainerTest, DeletedSlotIsSkippedByProbesAndReusedByStores)
{
    tp_obj d = Keep(tp_make_dict(tp));
    const double a = KeyWithHome(tp, 2, 8);
    const double b = KeyWithHome(tp, 2, 8, a + 1);
    tp_set(tp, d, Num(a), Num(1));
    tp_set(tp, d, Num(b), Num(2));  // slot 3
    tp_del(tp, d, Num(a));
    EXPECT_EQ(_tp_dict_slot_state(d.dict, 2), TP_SLOT_DELETED);
    // used counts deleted slots along with live ones, so it stays at 2 although one key is left.
    // The deleted slot can't simply become empty: a probe for b starts at slot 2 and would stop
    // there.
    EXPECT_EQ(d.dict->used, 2);
    EXPECT_EQ(tp_get(tp, d, Num(b)).num, 2) << "the probe walks past the deleted slot";
    const double c = KeyWithHome(tp, 2, 8, b + 1);
    tp_set(tp, d, Num(c), Num(3));
    EXPECT_EQ(_tp_dict_key(d.dict, 2).num, c) << "the deleted slot takes the new key";
    // The slot was already counted while it was deleted, so taking it over adds nothing to used.
    EXPECT_EQ(d.dict->used, 2);
}

TEST_P(ContainerTest, SameCapacityRebuildWhenDeletedSlotsPileUp)
{
    // Keys homed in distinct slots: three live keys, three deleted ones -> used 6 = 8 * 3 / 4.
    tp_obj d = Keep(tp_make_dict(tp));
    std::vector<double> keys;
    // One key for each of the slots 0 to 5, so no key ever has to probe past its home.
    for (int32_t slot = 0; slot < 6; slot++) keys.push_back(KeyWithHome(tp, slot, 8));
    for (int i = 0; i < 3; i++) tp_set(tp, d, Num(keys[static_cast<size_t>(i)]), Num(i));
    for (int i = 0; i < 3; i++) tp_del(tp, d, Num(keys[static_cast<size_t>(i)]));
    // These go to their own empty slots 3 to 5, not to the deleted ones. The first three keys went
    // before these came, so there are never more than three live keys, fewer than the half of 8 at
    // which the table would double.
    for (int i = 3; i < 6; i++) tp_set(tp, d, Num(keys[static_cast<size_t>(i)]), Num(i));
    ASSERT_EQ(d.dict->cap, 8);
    ASSERT_EQ(d.dict->used, 6);
    ASSERT_EQ(d.dict->len, 3);
    // With 6 slots used the table is rebuilt before the new key goes in. Three live keys don't
    // call for a larger one, so the capacity stays at 8 and used falls from 6 to 4: the three keys
    // and the new one.
    tp_set(tp, d, Str("new"), Num(7));
    EXPECT_EQ(d.dict->cap, 8);
    EXPECT_EQ(d.dict->len, 4);
    EXPECT_EQ(d.dict->used, 4);
    for (int i = 3; i < 6; i++) EXPECT_EQ(tp_get(tp, d, Num(keys[static_cast<size_t>(i)])).num, i);
}

TEST_P(ContainerTest, ListKeysHashByContents)
{
    tp_obj d = Keep(tp_make_dict(tp));
    tp_obj key = NumberList(tp, {1, 2});
    tp_set(tp, d, key, Num(5));
    EXPECT_EQ(_tp_dict_hash_at(d.dict, _tp_dict_slot_of(tp, d.dict, key)),
              static_cast<int32_t>(2u + uint32_t(tp_hash(tp, Num(1))) + uint32_t(tp_hash(tp, Num(2)))));
    // A different list with the same items finds the value, which needs both the hash and the
    // comparison to go by contents. The dict key below is looked up with the very same dict, as
    // dicts hash by identity.
    tp_obj equalKey = NumberList(tp, {1, 2});
    EXPECT_EQ(tp_get(tp, d, equalKey).num, 5);
    tp_obj dictKey = Keep(tp_make_dict(tp));
    tp_set(tp, d, dictKey, Num(6));
    EXPECT_EQ(tp_get(tp, d, dictKey).num, 6);
}

TEST_P(ContainerTest, MissingKeyDumpsTheDictBeforeTheKeyError)
{
    tp_obj d = Keep(tp_make_dict(tp));
    tp_set(tp, d, Str("n"), Num(3.7));
    tp_set(tp, d, Str("s"), Str("text"));
    tp_set(tp, d, Str("l"), tp_make_list(tp));
    // Marks the log just before the failing call, so that the searches below see only what this
    // lookup wrote.
    size_t mark = LogMark();
    EXPECT_EQ(Uncaught([&] { tp_get(tp, d, Str("missing")); }), "(_tp_dict_get) KeyError: missing");
    std::string log = LogSince(mark);
    EXPECT_NE(log.find("BAD_ERROR:   "), std::string::npos);
    EXPECT_NE(log.find("  k=missing\n"), std::string::npos);
    EXPECT_NE(log.find("  self not null\n"), std::string::npos);
    // The dump shows a number by its whole part, so 3.7 appears as 3. A string appears in quotes,
    // and a list by its type number alone.
    EXPECT_NE(log.find("\t    n - 3\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\t    s - 'text'\n"), std::string::npos);
    EXPECT_NE(log.find("\t    l - type 4\n"), std::string::npos);
    // A number key names only the dict.
    mark = LogMark();
    EXPECT_EQ(Uncaught([&] { tp_get(tp, d, Num(2)); }), "(_tp_dict_get) KeyError: 2");
    EXPECT_EQ(LogSince(mark).find("k="), std::string::npos);
    EXPECT_EQ(Uncaught([&] { tp_del(tp, d, Str("gone")); }), "(_tp_dict_del) KeyError: gone");
}

TEST_P(ContainerTest, IterationCursorCountsRoundTheLiveSlots)
{
    tp_obj d = Keep(tp_make_dict(tp));
    // With no live slot to step to, the cursor raises an error.
    EXPECT_EQ(Uncaught([&] { _tp_dict_next(tp, d.dict); }), "(_tp_dict_next) RuntimeError");
    for (int i = 0; i < 3; i++) tp_set(tp, d, Num(i), Num(i));
    std::vector<int32_t> first, second;
    // Three steps over three live keys make one whole round, so the next three must give the same
    // slots in the same order, provided nothing moved the cursor in between.
    for (int i = 0; i < 3; i++) first.push_back(_tp_dict_next(tp, d.dict));
    // A collection walks the dict with the same cursor but leaves the order of the next steps unchanged.
    tp_gc_full(tp);
    tp_gc_full(tp);
    for (int i = 0; i < 3; i++) second.push_back(_tp_dict_next(tp, d.dict));
    EXPECT_EQ(first, second);
}

TEST_P(ContainerTest, CloneKeepsSlotsAndIsAlwaysPlain)
{
    tp_obj d = Keep(tp_make_dict(tp));
    tp_set(tp, d, Str("a"), Num(1));
    tp_obj meta = Keep(tp_make_dict(tp));
    d.dict->meta = meta;
    // A second handle on the same dict block that differs only in its kind, so the copy's plain
    // kind can't come from the block.
    tp_obj object = d;
    object.kind = TP_DICT_OBJECT;
    tp_obj clone = tp_copy(tp, object);
    EXPECT_EQ(clone.kind, TP_DICT_PLAIN);
    EXPECT_NE(clone.dict, d.dict);
    // The clone refers to the same meta dict; only the table itself is copied.
    EXPECT_EQ(clone.dict->meta.dict, meta.dict);
    EXPECT_EQ(clone.dict->cap, d.dict->cap);
    EXPECT_EQ(tp_get(tp, clone, Str("a")).num, 1);
    EXPECT_EQ(Uncaught([&] { tp_copy(tp, Num(1)); }), "(tp_copy) TypeError: ?");
}

// Keys added and taken away over and over: the entries of the deleted keys are packed away rather than piling
// up, and every slot keeps its key (a loop's order is the slots').
TEST_P(ContainerTest, EntriesOfDeletedKeysArePackedAwayWithTheSlotsUnchanged)
{
    tp_obj d = Keep(tp_make_dict(tp));
    for (int i = 0; i < 40; i++) tp_set(tp, d, Num(i), Num(i * 10));
    int packings = 0;
    // Each round deletes the 20 oldest keys and adds 20 new ones, keeping 40 live. Round 0 removes
    // 0 to 19 and adds 40 to 59; round 49 ends with 1000 to 1039.
    for (int round = 0; round < 50; round++) {
        for (int i = round * 20; i < round * 20 + 20; i++) tp_del(tp, d, Num(i));
        // The key in each slot after the deletions and before the new keys, with -1 for a slot
        // that has none. Real keys are never negative, so the two can't be confused.
        std::vector<double> before;
        for (int32_t n = 0; n < d.dict->cap; n++)
            before.push_back(_tp_dict_live(d.dict, n) ? _tp_dict_key(d.dict, n).num : -1);
        const tp_dict_slot* slots = d.dict->slots;
        const tp_dict_entry* entries = d.dict->entries;
        for (int i = round * 20 + 40; i < round * 20 + 60; i++) tp_set(tp, d, Num(i), Num(i * 10));
        if (d.dict->slots != slots) continue;  // a rebuilt table places its keys afresh
        // New entries behind unchanged slots mean that the entries were packed while the table
        // stayed as it was, the case this test is after.
        if (d.dict->entries != entries) packings++;
        for (int32_t n = 0; n < d.dict->cap; n++) {
            // A slot that was empty or deleted may have taken one of the new keys, so only slots
            // that held a key are compared.
            if (before[static_cast<size_t>(n)] >= 0) {
                ASSERT_EQ(_tp_dict_key(d.dict, n).num, before[static_cast<size_t>(n)]) << round << " slot " << n;
            }
        }
    }
    // Without at least one packing the slot comparisons above would have proved nothing about it.
    EXPECT_GT(packings, 0);
    ASSERT_EQ(d.dict->len, 40);
    for (int i = 1000; i < 1040; i++) EXPECT_EQ(tp_get(tp, d, Num(i)).num, i * 10) << i;
    // 1040 keys were stored in all; the room for entries has to follow the 40 that are live, not
    // that total.
    EXPECT_LE(d.dict->entry_room, 64) << "40 keys after 1000 deletions";
}

// A clone of a dict with deleted keys has the same slots (and so the same order) and every value.
TEST_P(ContainerTest, CloneOfADictWithDeletedKeysKeepsItsSlots)
{
    tp_obj d = Keep(tp_make_dict(tp));
    for (int i = 0; i < 30; i++) tp_set(tp, d, Num(i), Num(i + 100));
    // Removes 0, 3, 6 and so on up to 27, leaving 20 of the 30 keys with deleted slots scattered
    // among them.
    for (int i = 0; i < 30; i += 3) tp_del(tp, d, Num(i));
    tp_obj clone = Keep(tp_copy(tp, d));
    ASSERT_EQ(clone.dict->cap, d.dict->cap);
    EXPECT_EQ(clone.dict->len, d.dict->len);
    // Deleted slots must be carried over as well. A clone that stored the live keys afresh would
    // count fewer used slots and could place keys that had probed past a deleted one elsewhere.
    EXPECT_EQ(clone.dict->used, d.dict->used);
    for (int32_t n = 0; n < d.dict->cap; n++) {
        ASSERT_EQ(_tp_dict_slot_state(clone.dict, n), _tp_dict_slot_state(d.dict, n)) << n;
        if (!_tp_dict_live(d.dict, n)) continue;
        EXPECT_EQ(_tp_dict_key(clone.dict, n).num, _tp_dict_key(d.dict, n).num) << n;
        EXPECT_EQ(_tp_dict_value(clone.dict, n).num, _tp_dict_value(d.dict, n).num) << n;
    }
    // Key 0 was deleted before the cloning, so both dicts lack it; setting it in the clone must
    // not bring it back in the source.
    tp_set(tp, clone, Num(0), Num(7));
    EXPECT_EQ(tp_get(tp, clone, Num(0)).num, 7);
    EXPECT_FALSE(tp_has(tp, d, Num(0)).num) << "the clone is a dict of its own";
}

// Arrays beyond the pools grow where they are (pages of their own): a dict and a list past several of those
// steps keep every key and item.
TEST_P(ContainerGrowthTest, BigDictsAndListsKeepEverythingAsTheyGrow)
{
    tp_obj d = Keep(tp_make_dict(tp));
    tp_obj list = Keep(tp_make_list(tp));
    constexpr int kCount = 60000;  // entries of 2.9 MB, items of 1.4 MB
    for (int i = 0; i < kCount; i++) {
        // The value differs from the key for every key checked below, so a mix-up of the two would
        // show: key 7 holds 59993.
        tp_set(tp, d, Num(i), Num(kCount - i));
        _tp_list_append_grey(tp, list.list, Num(i));
    }
    ASSERT_EQ(d.dict->len, kCount);
    // Makes sure that both arrays really reached the big-block size, otherwise the checks below
    // would pass without having covered that kind of growth.
    ASSERT_TRUE(tp_is_big_block(sizeof(tp_dict_entry) * static_cast<size_t>(d.dict->entry_room)));
    ASSERT_TRUE(tp_is_big_block(sizeof(tp_obj) * static_cast<size_t>(list.list->cap)));
    for (int i = 0; i < kCount; i += 7) {
        ASSERT_EQ(tp_get(tp, d, Num(i)).num, kCount - i) << i;
        ASSERT_EQ(list.list->items[i].num, i) << i;
    }
}

// The length of the mapping that holds `block` (the system's record of the process's mappings), 0 when none.
size_t MappingLength(const void* block)
{
    // Read anew at each call, since mappings change as arrays grow. This file exists on Linux;
    // where it can't be opened the loop ends at once and the result is 0.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const auto at = reinterpret_cast<uintptr_t>(block);
    while (std::getline(maps, line)) {
        unsigned long from = 0;
        unsigned long to = 0;
        // A line begins with the mapping's bounds in hexadecimal, "from-to". The end is exclusive,
        // so an address equal to it belongs to the next mapping.
        if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) == 2 && from <= at && at < to) return to - from;
    }
    return 0;
}

// Arrays of several megabytes are mapped in whole huge pages (which the system then places on a huge page's
// boundary, every part of them able to be a huge page): a dict's entries and a list's items past 4 MB.
TEST_P(ContainerGrowthTest, BigArraysAreMappedInWholeHugePages)
{
    tp_obj d = Keep(tp_make_dict(tp));
    tp_obj list = Keep(tp_make_list(tp));
    constexpr int kCount = 150000;
    for (int i = 0; i < kCount; i++) {
        tp_set(tp, d, Num(i), Num(i));
        _tp_list_append_grey(tp, list.list, Num(i));
    }
    constexpr size_t kHuge = size_t(2) << 20;
    // The sizes come from the room allocated, entry_room and cap, not from the number of keys or
    // items, because the mapping holds the whole array.
    const size_t entries = sizeof(tp_dict_entry) * static_cast<size_t>(d.dict->entry_room);
    const size_t items = sizeof(tp_obj) * static_cast<size_t>(list.list->cap);
    // Both arrays must be at least 4 MB, two huge pages of 2 MB, for the rule about whole huge
    // pages to be tested.
    ASSERT_GE(entries, size_t(4) << 20);
    ASSERT_GE(items, size_t(4) << 20);
    EXPECT_EQ(MappingLength(d.dict->entries) % kHuge, 0u) << MappingLength(d.dict->entries);
    EXPECT_EQ(MappingLength(list.list->items) % kHuge, 0u) << MappingLength(list.list->items);
}

TEST_P(ContainerTest, ListAccessErrors)
{
    tp_obj list = Keep(NumberList(tp, {1}));
    // Index 1 is the first one past the end of a one-item list. The set shows that at this level
    // -1 is out of range and doesn't count from the end.
    EXPECT_EQ(Uncaught([&] { _tp_list_get(tp, list.list, 1); }), "(_tp_list_get) KeyError: index out of bounds");
    EXPECT_EQ(Uncaught([&] { _tp_list_set(tp, list.list, -1, Num(0)); }), "(_tp_list_set) KeyError");
    EXPECT_EQ(Uncaught([&] { _tp_list_pop(tp, list.list, 1); }), "(_tp_list_pop) KeyError: index out of bounds");
}

TEST_P(ContainerTest, ListMethods)
{
    tp_obj list = Keep(NumberList(tp, {3, 1, 2}));
    CallMethod(list, "sort");
    EXPECT_EQ(ListNumbers(list), (std::vector<double>{1, 2, 3}));
    CallMethod(list, "append", Num(4));
    EXPECT_EQ(CallMethod(list, "pop").num, 4);
    EXPECT_EQ(CallMethod(list, "pop", Num(0)).num, 1);
    // The two pops took 4 from the end and 1 from the front, leaving 2 and 3, so 3 is at index 1.
    EXPECT_EQ(CallMethod(list, "index", Num(3)).num, 1);
    CallMethod(list, "remove", Num(9));  // absent: nothing happens
    CallMethod(list, "remove", Num(2));
    EXPECT_EQ(ListNumbers(list), (std::vector<double>{3}));
    CallMethod(list, "extend", NumberList(tp, {5, 6}));
    // The number of items to add has to be settled before the first append; otherwise the list
    // would keep chasing its own growing end.
    CallMethod(list, "extend", list);  // with itself
    EXPECT_EQ(ListNumbers(list), (std::vector<double>{3, 5, 6, 3, 5, 6}));
    CallMethod(list, "insert", Num(1), Num(9));
    EXPECT_EQ(ListNumbers(list), (std::vector<double>{3, 9, 5, 6, 3, 5, 6}));

    // Unlike remove, which ignores an absent value, index raises an error for it.
    EXPECT_EQ(Uncaught([&] { CallMethod(list, "index", Num(42)); }),
              "(tp_index) ValueError: list.index(x): x not in list");
    tp_obj empty = Keep(tp_make_list(tp));
    EXPECT_EQ(Uncaught([&] { CallMethod(empty, "pop"); }), "(_tp_list_pop) KeyError: index out of bounds");
    EXPECT_EQ(Uncaught([&] { CallMethod(list, "pop", Str("x")); }), "(tp_type) TypeError: unexpected type");
}

TEST_P(ContainerTest, InsertOutsideTheListClampsAndExtendNeedsAList)
{
    tp_obj list = Keep(NumberList(tp, {1, 2}));
    // 100 is cut to the end, giving 1, 2, 3, and -100 to the front, giving 0, 1, 2, 3. The -1 is
    // within range and counts from the end, so 2.5 goes in before the last item.
    CallMethod(list, "insert", Num(100), Num(3));
    CallMethod(list, "insert", Num(-100), Num(0));
    CallMethod(list, "insert", Num(-1), Num(2.5));
    EXPECT_EQ(ListNumbers(list), (std::vector<double>{0, 1, 2, 2.5, 3}));
    EXPECT_EQ(Uncaught([&] { CallMethod(list, "extend", Num(1)); }), "(tp_type) TypeError: unexpected type");
    EXPECT_EQ(Uncaught([&] { CallMethod(list, "insert", Str("0"), Num(1)); }), "(tp_type) TypeError: unexpected type");
    // The refused calls left no partial change behind.
    EXPECT_EQ(list.list->len, 5);
}

// A list of numbers alone is sorted on its values packed at the array's start and spread out again: every
// size keeps each value once (the sign of a zero too), in order, and each item a plain number.
TEST_P(ContainerTest, SortOfNumbersAloneKeepsEveryValueOnceInOrder)
{
    for (int32_t n : {2, 3, 4, 17, 18, 100, 1001}) {
        std::vector<double> values;
        uint32_t x = 12345u + static_cast<uint32_t>(n);
        for (int32_t i = 0; i < n; i++) {
            x = x * 1103515245u + 12345u;
            // Whole numbers from -20 to 20, so the larger sizes contain many repeats. Every third
            // is then divided by 4, which turns 7 into 1.75, and zeros get their sign from whether
            // the position is odd.
            const int32_t k = static_cast<int32_t>((x >> 8) % 41) - 20;
            values.push_back(k == 0 ? (i % 2 ? -0.0 : 0.0) : k / (i % 3 ? 1.0 : 4.0));
        }
        tp_obj list = Keep(tp_make_list(tp));
        for (double v : values) _tp_list_append_grey(tp, list.list, Num(v));
        CallMethod(list, "sort");
        std::sort(values.begin(), values.end());
        ASSERT_EQ(list.list->len, n);
        std::vector<double> got = ListNumbers(list);
        EXPECT_EQ(got, values) << n;
        // Every item must have its number type again after its value was packed and spread out.
        for (int32_t i = 0; i < n; i++) ASSERT_EQ(list.list->items[i].type, TP_NUMBER) << n;
        // The comparison of the vectors treats -0.0 and 0.0 as equal, so a lost sign would go
        // unnoticed there; counting the negative zeros catches it.
        const auto negativeZeros = [](const std::vector<double>& v) {
            return std::count_if(v.begin(), v.end(), [](double d) { return d == 0 && std::signbit(d); });
        };
        EXPECT_EQ(negativeZeros(got), negativeZeros(values)) << n;
    }
}

TEST_P(ContainerTest, SortOrdersMixedTypesAndSurvivesNaN)
{
    tp_obj list = Keep(tp_make_list(tp));
    _tp_list_append_grey(tp, list.list, Str("b"));
    _tp_list_append_grey(tp, list.list, Num(2));
    _tp_list_append_grey(tp, list.list, tp_None);
    _tp_list_append_grey(tp, list.list, Str("a"));
    _tp_list_append_grey(tp, list.list, Num(-1));
    CallMethod(list, "sort");
    // None comes first, then numbers by value, then strings by their text.
    EXPECT_EQ(list.list->items[0].type, TP_NONE);
    EXPECT_EQ(list.list->items[1].num, -1);
    EXPECT_EQ(list.list->items[2].num, 2);
    EXPECT_EQ(Text(list.list->items[3]), "a");
    EXPECT_EQ(Text(list.list->items[4]), "b");

    // NaN compares equal to everything: the order is unspecified, but the sort stays in bounds.
    tp_obj big = Keep(tp_make_list(tp));
    for (int i = 0; i < 2000; i++)
        _tp_list_append_grey(tp, big.list, Num(i % 7 == 0 ? std::nan("") : (i * 7919) % 1000));
    CallMethod(big, "sort");
    // With NaN in every seventh place only the length can be checked, as no particular order is
    // promised.
    EXPECT_EQ(big.list->len, 2000);

    tp_obj sorted = Keep(tp_make_list(tp));
    // 7919 and 3001 have no common factor, so these are 3000 different values in scrambled order,
    // which the sort must put fully in order.
    for (int i = 0; i < 3000; i++) _tp_list_append_grey(tp, sorted.list, Num((i * 7919) % 3001));
    CallMethod(sorted, "sort");
    for (int i = 1; i < 3000; i++) ASSERT_LE(sorted.list->items[i - 1].num, sorted.list->items[i].num);
}
