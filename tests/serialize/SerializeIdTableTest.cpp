// The id table of the loading side: every id found again whatever its size or sign and whether the table
// was reserved, removal keeping the other entries reachable, and a clear that lets its values reach back
// into the table.

#include "serialize/SerializeIdTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <vector>

using Sexy::SerializeIdTable;

namespace {

// Checks the table against the model: every id of the model found with its value, size and visit agree.
void ExpectSame(const SerializeIdTable<int>& table, const std::map<int, int>& model, const char* name)
{
    ASSERT_EQ(table.size(), model.size()) << name;
    for (const auto& entry : model) {
        int value = -1;
        ASSERT_TRUE(table.TryGet(entry.first, &value)) << name << ": id " << entry.first;
        EXPECT_EQ(value, entry.second) << name << ": id " << entry.first;
        ASSERT_NE(table.find(entry.first), table.end()) << name;
        EXPECT_EQ(table.find(entry.first)->second, entry.second) << name;
    }
    std::map<int, int> visited;
    for (const auto& entry : table) EXPECT_TRUE(visited.insert({entry.first, entry.second}).second) << name;
    EXPECT_EQ(visited, model) << name;
}

}  // namespace

TEST(SerializeIdTable, FindsEveryIdWhateverItsRangeAndRemovesWithoutLosingOthers)
{
    struct Layout {
        const char* name;
        std::vector<int> ids;
        size_t reserved;
    };
    std::vector<int> dense;
    for (int id = 1; id <= 30000; ++id) dense.push_back(id);
    std::vector<int> descending(dense.rbegin(), dense.rend());
    std::vector<int> sparse;
    for (int id = 7; id < 3000000; id += 997) sparse.push_back(id);
    std::vector<int> hostile = {INT_MAX, INT_MIN, -1, 0, 1, 2, 1 << 30, 4095, 4096, 4097, 100000, -100000};
    // Far ids entered first, then enough small ones that the index grows over them.
    std::vector<int> farThenNear = {50000, 20000, 9000};
    for (int id = 1; id <= 16000; ++id) farThenNear.push_back(id);
    std::vector<int> shuffled = dense;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
    const std::vector<Layout> layouts = {
        {"ids 1 .. n, reserved", dense, dense.size()},
        {"ids 1 .. n, growing", dense, 0},
        {"ids n .. 1", descending, 0},
        {"ids in random order", shuffled, 100},
        {"sparse ids up to 3 million", sparse, 0},
        {"extreme and negative ids", hostile, 10},
        {"far ids that the index later covers", farThenNear, 0},
    };
    for (const Layout& layout : layouts) {
        SerializeIdTable<int> table;
        table.Reserve(layout.reserved);
        std::map<int, int> model;
        for (int id : layout.ids) {
            table.Insert(id, id ^ 0x5a5a);
            model[id] = id ^ 0x5a5a;
        }
        // A present id keeps its first value.
        table.Insert(layout.ids.front(), 1);
        ExpectSame(table, model, layout.name);
        EXPECT_EQ(table.count(-77777), 0u) << layout.name;
        EXPECT_EQ(table.find(-77777), table.end()) << layout.name;
        int untouched = 42;
        EXPECT_FALSE(table.TryGet(987654321, &untouched)) << layout.name;
        EXPECT_EQ(untouched, 42) << layout.name;

        // Every third id removed, by id and by position; the rest stay found.
        for (size_t i = 0; i < layout.ids.size(); i += 3) {
            const int id = layout.ids[i];
            if (i % 2 == 0)
                EXPECT_EQ(table.erase(id), 1u) << layout.name;
            else
                table.erase(table.find(id));
            model.erase(id);
        }
        EXPECT_EQ(table.erase(layout.ids.front()), 0u) << layout.name;
        ExpectSame(table, model, layout.name);

        // Removed ids can come back.
        for (size_t i = 0; i < layout.ids.size(); i += 3) {
            table.Insert(layout.ids[i], 7);
            model[layout.ids[i]] = 7;
        }
        ExpectSame(table, model, layout.name);

        table.Clear();
        EXPECT_TRUE(table.empty()) << layout.name;
        for (int id : layout.ids) EXPECT_EQ(table.count(id), 0u) << layout.name;
        // A cleared table is used again by the next load.
        table.Insert(layout.ids.back(), 3);
        ExpectSame(table, {{layout.ids.back(), 3}}, layout.name);
    }
}

namespace {

// A value whose destruction looks into the table it was held by and adds an entry to it, as an object
// destroyed by the registry's clear may reach back into the registries.
struct ReachesBack {
    SerializeIdTable<ReachesBack>* table = nullptr;
    std::vector<size_t>* sizesSeen = nullptr;
    int id = 0;

    ReachesBack() = default;
    ReachesBack(SerializeIdTable<ReachesBack>* owner, std::vector<size_t>* seen, int own)
        : table(owner), sizesSeen(seen), id(own)
    {}
    ReachesBack(const ReachesBack&) = default;
    ReachesBack& operator=(const ReachesBack&) = default;
    ~ReachesBack()
    {
        if (!table || !sizesSeen) return;
        sizesSeen->push_back(table->size() + table->count(id));
        SerializeIdTable<ReachesBack>* owner = table;
        table = nullptr;
        owner->Insert(-id, ReachesBack());
    }
};

}  // namespace

TEST(SerializeIdTable, ClearEmptiesTheTableBeforeItsValuesGo)
{
    std::vector<size_t> sizesSeen;
    {
        SerializeIdTable<ReachesBack> table;
        table.Reserve(8);  // no copies made and dropped while the entries go in
        for (int id = 1; id <= 5; ++id) {
            ReachesBack value(&table, &sizesSeen, id);
            table.Insert(id, value);
            value.table = nullptr;  // only the table's copy reaches back
        }
        table.Clear();
        // Each value saw the table empty of the cleared entries; only what the destructors added is there.
        EXPECT_EQ(sizesSeen, (std::vector<size_t>{0, 1, 2, 3, 4}));
        EXPECT_EQ(table.size(), 5u);
        for (int id = 1; id <= 5; ++id) {
            EXPECT_EQ(table.count(id), 0u);
            EXPECT_EQ(table.count(-id), 1u);
        }
    }
}
