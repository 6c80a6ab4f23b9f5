/*
 * Pins down the hash values, the bucket growth and the exact visiting order of the hash
 * dictionary. The hash modulo the bucket count picks a bucket, and entries are visited from the
 * lowest bucket to the highest. Within a bucket the order depends on the history of insertions,
 * removals and rebuilds, so the tests compare whole key sequences, not sets. Small cases show one
 * rule at a time, then a random run compares the dictionary with a plain model after each step.
 * The last test covers empty dictionaries reached in different ways, which must act as if they had
 * seven buckets.
 */
#include "core/AvHashDict.h"
#include "DictKeys.h"
#include "core/AvString.h"
#include "core/INFree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using coretest::Keys;
using Sexy::AvHashDict;
using Sexy::AvString;

namespace {

using IntDict = AvHashDict<int, int>;

}  // namespace

TEST(AvHashDict, KeysHashAsSpecifiedForEveryKeyType)
{
    EXPECT_EQ(Sexy::AvHash<std::string>()("a"), 97u);
    EXPECT_EQ(Sexy::AvHash<std::string>()("b"), 98u);
    // Each character is added to five times the hash so far: 97 * 5 + 98 = 583.
    EXPECT_EQ(Sexy::AvHash<std::string>()("ab"), 5u * 97u + 98u);
    // Characters enter the hash as signed values, so 0xE9 adds -23, which wraps to 4294967273.
    EXPECT_EQ(Sexy::AvHash<std::string>()("\xE9"), static_cast<uint32_t>(-23));
    EXPECT_EQ(Sexy::AvHash<std::string>()(""), 0u);
    EXPECT_EQ(Sexy::AvHash<AvString>()(AvString("hello")), Sexy::AvHash<std::string>()("hello"));
    EXPECT_EQ(Sexy::AvHash<int>()(-1), 0xFFFFFFFFu);
    // A 64-bit key keeps its low 32 bits in the hash, so 0x500000007 gives 7.
    EXPECT_EQ(Sexy::AvHash<unsigned long long>()(0x500000007ull), 7u);

    AvHashDict<AvString, int> byAvString;
    AvHashDict<std::string, int> byString;
    EXPECT_EQ(byAvString.bucket(AvString("stone")), byString.bucket("stone"));
}

TEST(AvHashDict, GrowsAlongThePrimeListWhenItWouldHoldMoreEntriesThanBuckets)
{
    IntDict d;
    EXPECT_EQ(d.bucket_count(), 7u);
    EXPECT_EQ(d.max_load_factor(), 1.0f);
    // Seven entries in seven buckets are exactly at the load limit of 1.0, so nothing grows until
    // the eighth.
    for (int k = 0; k < 7; ++k) d.Insert(k, k);
    EXPECT_EQ(d.bucket_count(), 7u);
    d[3] = 30;  // present: get-or-insert does not grow
    EXPECT_EQ(d.bucket_count(), 7u);
    d.Insert(7, 7);
    EXPECT_EQ(d.bucket_count(), 23u);
    // Key 23 is the 24th entry, one more than 23 buckets may hold, so the count moves on to 53.
    for (int k = 8; k < 24; ++k) d[k] = k;
    EXPECT_EQ(d.bucket_count(), 53u);
    EXPECT_EQ(Sexy::AvHashNextBucketCount(54), 97u);
    // The request is larger than the answer: 4294967291 is returned even when more buckets are
    // asked for.
    EXPECT_EQ(Sexy::AvHashNextBucketCount(5000000000ull), 4294967291u);
}

TEST(AvHashDict, InsertOfAPresentKeyKeepsTheValueButStillGrows)
{
    IntDict d;
    for (int k = 0; k < 7; ++k) d.Insert(k, k);
    // Insert makes room for one more entry before it looks for the key. With seven entries it
    // therefore grows to 23 buckets, although key 2 is present and nothing is added. operator[]
    // looks first, which is why d[3] in the test above leaves the count at 7.
    d.Insert(2, 99);
    EXPECT_EQ(d.size(), 7u);
    EXPECT_EQ(d[2], 2);
    EXPECT_EQ(d.bucket_count(), 23u);
}

TEST(AvHashDict, VisitingOrderFollowsBucketsAndInsertionRules)
{
    IntDict d;
    // 0, 7, 14, 21 and 28 are multiples of 7 and share bucket 0 while there are seven buckets; 1
    // and 3 have buckets of their own.
    d.Insert(0, 0);
    d.Insert(7, 0);
    d.Insert(14, 0);  // one bucket: A, B, C are visited A, C, B
    EXPECT_EQ(Keys(d), (std::vector<int>{0, 14, 7}));
    d.Insert(3, 0);  // empty bucket above: after the lower buckets
    d.Insert(1, 0);  // empty bucket between
    EXPECT_EQ(Keys(d), (std::vector<int>{0, 14, 7, 1, 3}));
    d.Insert(21, 0);  // right after the bucket's first entry
    EXPECT_EQ(Keys(d), (std::vector<int>{0, 21, 14, 7, 1, 3}));
    d.Remove(21);
    d.Remove(0);  // the bucket's first entry goes: the next one leads it
    EXPECT_EQ(Keys(d), (std::vector<int>{14, 7, 1, 3}));
    d.Insert(28, 0);
    EXPECT_EQ(Keys(d), (std::vector<int>{14, 28, 7, 1, 3}));
}

TEST(AvHashDict, RebuildPutsEachEntryAtTheFrontOfItsNewBucket)
{
    IntDict d;
    // With seven buckets, 23 falls into bucket 2 and 46 into bucket 4, so they are visited between
    // the small keys.
    for (int k : {0, 23, 46, 1, 3, 5, 6}) d.Insert(k, k);
    EXPECT_EQ(Keys(d), (std::vector<int>{0, 1, 23, 3, 46, 5, 6}));
    d.Insert(100, 100);  // 8th entry: 23 buckets; 0, 23 and 46 share bucket 0 in reverse order
    EXPECT_EQ(d.bucket_count(), 23u);
    EXPECT_EQ(Keys(d), (std::vector<int>{46, 23, 0, 1, 3, 5, 6, 100}));
}

TEST(AvHashDict, CopiesKeepTheOrderAssignRebuildsIt)
{
    IntDict source;
    for (int k : {0, 7, 14}) source.Insert(k, k);
    ASSERT_EQ(Keys(source), (std::vector<int>{0, 14, 7}));

    IntDict copy(source);
    EXPECT_EQ(Keys(copy), Keys(source));
    IntDict assigned;
    assigned = source;
    EXPECT_EQ(Keys(assigned), Keys(source));

    IntDict rebuilt;
    rebuilt.Insert(5, 5);
    // The old key 5 is dropped. Because the entries are added again one by one, the result differs
    // from the source's order, unlike a copy.
    rebuilt.Assign(source);  // re-adds 0, 14, 7 in that order: 14 and then 7 go after 0
    EXPECT_EQ(Keys(rebuilt), (std::vector<int>{0, 7, 14}));

    rebuilt.Assign(rebuilt);  // itself: nothing changes
    EXPECT_EQ(Keys(rebuilt), (std::vector<int>{0, 7, 14}));
    const IntDict& same = rebuilt;
    rebuilt = same;
    EXPECT_EQ(rebuilt.size(), 3u);

    IntDict big;
    for (int k = 0; k < 30; ++k) big.Insert(k, k);
    IntDict small;
    // Thirty entries do not fit 23 buckets, so the next size, 53, is taken.
    small.Assign(big);  // one growth step for all entries
    EXPECT_EQ(small.bucket_count(), 53u);
    EXPECT_EQ(small.size(), 30u);
}

TEST(AvHashDict, MergeTryGetRemoveAndClear)
{
    AvHashDict<std::string, int> here;
    here.Insert("k", 1);
    here.Insert("only here", 5);
    AvHashDict<std::string, int> other;
    other.Insert("k", 2);
    other.Insert("new", 3);
    here.Merge(other);
    EXPECT_EQ(here["k"], 2);
    EXPECT_EQ(here["new"], 3);
    EXPECT_EQ(here["only here"], 5);
    // Merging with itself must neither add entries nor disturb the walk over them.
    here.Merge(here);
    EXPECT_EQ(here.size(), 3u);

    int out = -7;
    EXPECT_FALSE(here.TryGet("absent", &out));
    EXPECT_EQ(out, -7);
    EXPECT_TRUE(here.TryGet("new", &out));
    EXPECT_EQ(out, 3);

    here.Remove("absent");
    EXPECT_EQ(here.size(), 3u);
    here.Remove("new");
    EXPECT_EQ(here.count("new"), 0u);

    // Two entries are left at this point, so twenty more make 22, which still fit in 23 buckets.
    for (int i = 0; i < 20; ++i) here.Insert(std::to_string(i), i);
    ASSERT_EQ(here.bucket_count(), 23u);
    Sexy::INFree& asFree = here;
    // Called through the base class, Clear still empties the dictionary, and the bucket count
    // stays at 23.
    asFree.Clear();
    EXPECT_TRUE(here.empty());
    EXPECT_EQ(here.bucket_count(), 23u);
    EXPECT_EQ(here.begin(), here.end());
}

TEST(AvHashDict, SixtyFourBitKeysDifferingInTheHighHalfShareABucketButStayDistinct)
{
    AvHashDict<unsigned long long, void*> d;
    // Both keys have 1 in their low 32 bits and so the same hash; comparing the full keys is what
    // tells them apart.
    d[0x100000001ull] = nullptr;
    d[0x200000001ull] = &d;
    EXPECT_EQ(d.size(), 2u);
    EXPECT_EQ(d.bucket(0x100000001ull), d.bucket(0x200000001ull));
    EXPECT_EQ(d[0x200000001ull], &d);
}

TEST(AvHashDict, EraseByIteratorWhileWalking)
{
    IntDict d;
    for (int k = 0; k < 40; ++k) d.Insert(k, k);
    // erase returns the entry after the removed one. Advancing the old iterator after an erase
    // would be invalid, so the loop steps forward itself just for the even keys it keeps.
    for (auto it = d.begin(); it != d.end();) it = (it->first % 2) ? d.erase(it) : std::next(it);
    EXPECT_EQ(d.size(), 20u);
    for (const auto& entry : d) EXPECT_EQ(entry.first % 2, 0);
    EXPECT_EQ(d.find(3), d.end());
    EXPECT_NE(d.find(4), d.end());
}

namespace {
// Counts the objects alive. The copy constructor counts too, so temporary copies balance out,
// while assignment creates no object and leaves the count alone.
struct Counted {
    static int live;
    Counted() { ++live; }
    Counted(const Counted&) { ++live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
};
int Counted::live = 0;
}  // namespace

TEST(AvHashDict, OwnsItsValuesButNotWhatRawPointersPointAt)
{
    {
        AvHashDict<int, Counted> d;
        // operator[] on an absent key creates a default value, which is what brings the count to 2
        // after the next line.
        d[1];
        d[2];
        EXPECT_EQ(Counted::live, 2);
        d.Remove(1);
        EXPECT_EQ(Counted::live, 1);
    }
    EXPECT_EQ(Counted::live, 0);

    Counted outside;
    {
        AvHashDict<int, Counted*> d;
        d[1] = &outside;
        // Clear drops the pointer without deleting its target; otherwise the count would fall to 0
        // while outside is still in scope.
        d.Clear();
    }
    EXPECT_EQ(Counted::live, 1);
}

TEST(AvHashDict, DictionariesMadeWithNewComeFromTheirClassPool)
{
    auto* d = new AvHashDict<std::string, std::string>();
    (*d)["a"] = "b";
    EXPECT_TRUE((AvHashDict<std::string, std::string>::GetPool().OwnsBlock(d)));
    EXPECT_EQ((AvHashDict<std::string, std::string>::GetPool().BlocksPerSlab()), 512);
    Sexy::INFree* asFree = d;
    asFree->Clear();
    delete d;
}

namespace {

// The visiting-order rules written as plainly as possible, to check the table against.
class OrderModel {
public:
    // growFirst selects which call is imitated: true for Insert, which grows even if the key turns
    // out to be present, false for operator[], which grows after finding it absent.
    void Insert(int key, bool growFirst)
    {
        if (growFirst) Grow(keys.size() + 1);
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
        if (!growFirst) Grow(keys.size() + 1);
        Place(key);
    }
    // The key must be present, since erasing at end() is undefined; the random test checks this
    // first.
    void Remove(int key) { keys.erase(std::find(keys.begin(), keys.end(), key)); }
    // The keys in visiting order: grouped by bucket, with the buckets ascending. Place and Grow
    // both keep this grouping, and Place relies on it.
    std::vector<int> keys;
    std::size_t buckets = 7;

private:
    // The cast to 32 bits matters for negative keys: -1 becomes 4294967295, which is bucket 3 of
    // 7. Widened straight to a 64-bit size it would land in bucket 1.
    std::size_t B(int key) const { return static_cast<uint32_t>(key) % buckets; }
    void Place(int key)
    {
        const std::size_t b = B(key);
        auto first = std::find_if(keys.begin(), keys.end(), [&](int k) { return B(k) == b; });
        if (first != keys.end()) {
            // A bucket's first key keeps its place and the new one goes right behind it, so 0, 7,
            // 14 ends up as 0, 14, 7.
            keys.insert(first + 1, key);
            return;
        }
        // The bucket is empty, so the key goes before the first key of a higher bucket, or at the
        // end if there is none.
        auto higher = std::find_if(keys.begin(), keys.end(), [&](int k) { return B(k) > b; });
        keys.insert(higher, key);
    }
    void Grow(std::size_t n)
    {
        if (n <= buckets) return;
        buckets = Sexy::AvHashNextBucketCount(n);
        std::vector<std::vector<int>> chains(buckets);
        // Keys are taken in the old visiting order and put at the front of their new chain, so
        // those sharing a new bucket come out reversed.
        for (int k : keys) chains[B(k)].insert(chains[B(k)].begin(), k);
        keys.clear();
        for (const auto& chain : chains) keys.insert(keys.end(), chain.begin(), chain.end());
    }
};

}  // namespace

TEST(AvHashDict, RandomOperationsFollowTheOrderRules)
{
    uint32_t seed = 12345;
    // The fixed seed makes each run identical, so a reported step can be reproduced. The lowest 8
    // bits are dropped because they repeat with short periods in this kind of generator.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % 400;
    };
    IntDict d;
    OrderModel model;
    for (int step = 0; step < 3000; ++step) {
        // Keys run from -100 to 299, which covers negative hashes and makes repeats frequent.
        const int key = int(next()) - 100;
        switch (next() % 4) {
        case 0:
            d.Insert(key, key);
            model.Insert(key, true);
            break;
        case 1:
            d[key] = key;
            model.Insert(key, false);
            break;
        case 2:
            if (d.count(key)) {
                d.Remove(key);
                model.Remove(key);
            }
            break;
        default:
            // Clearing is kept rare, at most six times in 3000 steps, so that the table can fill
            // up and grow between clears.
            if (step % 500 == 0) {
                d.Clear();
                // The model's bucket count is left alone, because Clear does not shrink the
                // dictionary.
                model.keys.clear();
            }
            break;
        }
        ASSERT_EQ(d.bucket_count(), model.buckets) << "step " << step;
        ASSERT_EQ(Keys(d), model.keys) << "step " << step;
    }
}

TEST(AvHashDict, AnEmptyDictWithoutBucketsYetActsAsOneOfSevenBuckets)
{
    // Every way of reaching an empty dictionary that has not taken its buckets, or has given them away.
    const auto fresh = [] { return IntDict(); };
    // Thirty entries mean 53 buckets, so a source that kept its count after being moved from would
    // fail the check for 7.
    const auto grown = [] {
        IntDict d;
        for (int k = 0; k < 30; ++k) d.Insert(k, k);
        return d;
    };
    std::vector<std::pair<const char*, IntDict>> cases;
    cases.emplace_back("fresh", fresh());
    {
        IntDict source = grown();
        IntDict taker(std::move(source));
        cases.emplace_back("moved from by construction", std::move(source));
    }
    {
        IntDict source = grown();
        IntDict taker;
        taker = std::move(source);
        cases.emplace_back("moved from by assignment", std::move(source));
    }
    {
        const IntDict source;
        cases.emplace_back("copy of a fresh one", IntDict(source));
    }
    {
        IntDict d;
        d = fresh();
        d.Clear();
        d.Assign(fresh());
        d.Merge(fresh());
        cases.emplace_back("cleared, assigned, merged", std::move(d));
    }
    for (auto& [name, d] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(d.empty());
        EXPECT_EQ(d.bucket_count(), 7u);
        // 10 % 7 = 3, and it must come out the same while no buckets have been taken yet.
        EXPECT_EQ(d.bucket(10), 3u);
        int out = -1;
        EXPECT_FALSE(d.TryGet(0, &out));
        EXPECT_EQ(d.find(0), d.end());
        EXPECT_EQ(d.count(0), 0u);
        EXPECT_EQ(d.erase(0), 0u);
        d.Remove(0);
        EXPECT_THROW(d.at(0), std::out_of_range);
        EXPECT_EQ(d.begin(), d.end());
        const IntDict copy(d);
        EXPECT_EQ(copy.bucket_count(), 7u);

        // Entries then go in as into seven buckets: 14 right after 0 in bucket 0, 10 after 3 in bucket 3.
        for (int k : {0, 7, 14, 3}) d.Insert(k, k);
        d[10] = 10;
        EXPECT_EQ(Keys(d), (std::vector<int>{0, 14, 7, 3, 10}));
        EXPECT_EQ(d.bucket_count(), 7u);
        // Five entries are in, so 22 is the eighth and brings the growth to 23 buckets.
        for (int k = 20; k < 23; ++k) d.Insert(k, k);
        EXPECT_EQ(d.bucket_count(), 23u);
        EXPECT_EQ(d.size(), 8u);
    }

    // An emptied dictionary keeps its bucket count, and so does its copy.
    IntDict cleared = grown();
    cleared.Clear();
    // The copy takes over the count of 53 instead of choosing one for zero entries.
    EXPECT_EQ(IntDict(cleared).bucket_count(), 53u);
}
