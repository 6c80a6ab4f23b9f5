/*
 * Runs the array type through small cases and compares the result with literal contents, using two
 * helpers that supply a three-letter array and turn an array into a std::vector. Bad indexes
 * follow two rules here: the removing calls ignore them, while SetAt and AssignRange throw
 * std::out_of_range and leave the contents as they were. Later tests pass an array to its own
 * operations, clone into raw storage, look up the pool behind new, and count what a
 * pointer-holding array deletes.
 */
#include "core/AvArray.h"
#include "core/ActiveItemsArray.h"
#include "core/AvString.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using Sexy::AvArray;
using Sexy::AvString;

namespace {

AvArray<std::string> Abc()
{
    return AvArray<std::string>(std::vector<std::string>{"a", "b", "c"});
}

std::vector<std::string> V(const AvArray<std::string>& a)
{
    // As a std::vector the contents can be compared with a vector literal, and gtest prints both
    // sides on a mismatch.
    return a;
}

}  // namespace

TEST(AvArray, RemoveFastMovesTheLastElementAndIgnoresBadIndexes)
{
    struct Case {
        int index;
        std::vector<std::string> result;
        int size;
    };
    // For index 0 the last element "c" takes the place of "a", giving {"c", "b"}. Index 2 is
    // itself the last, so it is just dropped. Indexes 3 and -1 hit nothing, and the returned size
    // stays 3.
    const Case cases[] = {
        {0, {"c", "b"}, 2}, {1, {"a", "c"}, 2}, {2, {"a", "b"}, 2}, {3, {"a", "b", "c"}, 3}, {-1, {"a", "b", "c"}, 3},
    };
    for (const Case& c : cases) {
        AvArray<std::string> a = Abc();
        EXPECT_EQ(a.RemoveFast(c.index), c.size) << "index " << c.index;
        EXPECT_EQ(V(a), c.result) << "index " << c.index;
    }
}

TEST(AvArray, EraseAtKeepsOrderAndIgnoresIndexesOutsideTheArray)
{
    AvArray<std::string> a = Abc();
    a.EraseAt(0);
    EXPECT_EQ(V(a), (std::vector<std::string>{"b", "c"}));
    // The array has two elements by now, so index 2 is one past the end.
    a.EraseAt(2);
    a.EraseAt(-1);
    EXPECT_EQ(V(a), (std::vector<std::string>{"b", "c"}));
}

TEST(AvArray, SetAtChecksTheIndex)
{
    AvArray<std::string> a = Abc();
    a.SetAt(2, "z");
    EXPECT_EQ(V(a), (std::vector<std::string>{"a", "b", "z"}));
    try {
        a.SetAt(3, "y");
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "vector");
    }
    // As a uint32_t, -1 is 4294967295, so a negative index has to fail like any other past the
    // end.
    EXPECT_THROW(a.SetAt(static_cast<uint32_t>(-1), "y"), std::out_of_range);
    EXPECT_EQ(V(a), (std::vector<std::string>{"a", "b", "z"}));
}

TEST(AvArray, ReplacingOperations)
{
    AvArray<int> a(4, 7);
    EXPECT_EQ(std::vector<int>(a), (std::vector<int>{7, 7, 7, 7}));
    const std::size_t capacity = a.capacity();
    // A null source is fine with a count of 0; the array becomes empty but keeps its buffer.
    a.Assign(nullptr, 0);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.capacity(), capacity);

    const int data[] = {1, 2, 3, 4, 5};
    a.Assign(data, 5);
    AvArray<int> b;
    // The arguments are a start and a count, not an end: start 1, count 3 takes the elements at 1,
    // 2 and 3.
    b.AssignRange(a, 1, 3);
    EXPECT_EQ(std::vector<int>(b), (std::vector<int>{2, 3, 4}));
    b.AssignArray(a);
    EXPECT_EQ(std::vector<int>(b), std::vector<int>(a));
    b.CopyFrom(AvArray<int>(2, 9));
    EXPECT_EQ(std::vector<int>(b), (std::vector<int>{9, 9}));
    b.AssignVector(std::vector<int>{8});
    EXPECT_EQ(std::vector<int>(b), (std::vector<int>{8}));
    b.Append(a);
    EXPECT_EQ(std::vector<int>(b), (std::vector<int>{8, 1, 2, 3, 4, 5}));
    b.Fill(0);
    EXPECT_EQ(std::vector<int>(b), (std::vector<int>(6, 0)));
    AvArray<int> empty;
    empty.Fill(3);
    EXPECT_TRUE(empty.empty());
}

TEST(AvArray, AssignRangeOutsideTheSourceThrowsAndChangesNothing)
{
    const int data[] = {1, 2, 3};
    AvArray<int> source;
    source.Assign(data, 3);
    AvArray<int> target(2, 5);
    // 2 + 2 = 4 runs past the three source elements, although the start alone is valid.
    EXPECT_THROW(target.AssignRange(source, 2, 2), std::out_of_range);
    EXPECT_THROW(target.AssignRange(source, -1, 1), std::out_of_range);
    EXPECT_THROW(target.AssignRange(source, 0, -1), std::out_of_range);
    EXPECT_EQ(std::vector<int>(target), (std::vector<int>{5, 5}));
    // A start equal to the size is accepted with count 0, and the empty range still replaces {5,
    // 5}.
    target.AssignRange(source, 3, 0);
    EXPECT_TRUE(target.empty());
}

TEST(AvArray, OperationsWithItselfKeepTheElements)
{
    AvArray<std::string> a = Abc();
    a.AssignArray(a);
    a.CopyFrom(a);
    EXPECT_EQ(V(a), (std::vector<std::string>{"a", "b", "c"}));
    // The source pointer lies inside the array's own buffer, so the elements must not be destroyed
    // before they are read.
    a.Assign(a.data() + 1, 2);
    EXPECT_EQ(V(a), (std::vector<std::string>{"b", "c"}));
    // The array grows while it is its own source, so the count of 2 must be fixed before adding
    // and the source must survive a reallocation.
    a.Append(a);
    EXPECT_EQ(V(a), (std::vector<std::string>{"b", "c", "b", "c"}));
    a.AssignRange(a, 1, 2);
    EXPECT_EQ(V(a), (std::vector<std::string>{"c", "b"}));
}

TEST(AvArray, CloneIntoBuildsAnIndependentCopy)
{
    AvArray<AvString> a;
    a.Add(AvString("x"));
    a.Add(AvString("y"));
    alignas(AvArray<AvString>) unsigned char storage[sizeof(AvArray<AvString>)];
    AvArray<AvString>* copy = a.CloneInto(storage);
    EXPECT_EQ(static_cast<void*>(copy), static_cast<void*>(storage));
    a[0] = "changed";
    ASSERT_EQ(copy->size(), 2u);
    EXPECT_EQ((*copy)[0], "x");
    // The clone lives in a stack buffer, so its destructor is called by hand; delete would try to
    // free that buffer.
    copy->~AvArray<AvString>();
}

TEST(AvArray, ArraysMadeWithNewComeFromTheirClassPool)
{
    auto* a = new AvArray<int>(3, 1);
    auto* b = new AvArray<int>();
    EXPECT_TRUE(AvArray<int>::GetPool().OwnsBlock(a));
    EXPECT_TRUE(AvArray<int>::GetPool().OwnsBlock(b));
    EXPECT_FALSE(AvArray<unsigned int>::GetPool().OwnsBlock(a));  // one pool per instance
    Sexy::AvArray<int>* viaBase = a;
    delete viaBase;
    delete b;
    EXPECT_EQ(AvArray<int>::GetPool().BlocksPerSlab(), 8192);
}

namespace {
// The counter belongs to the test, so it can still be read after the objects are gone.
struct Tracked {
    explicit Tracked(int& mDeaths) : deaths(mDeaths) {}
    virtual ~Tracked() { ++deaths; }
    int& deaths;
};
}  // namespace

TEST(ActiveItemsArray, DeletesEveryElementItHolds)
{
    int deaths = 0;
    {
        Sexy::ActiveItemsArray<Tracked> items;
        items.push_back(new Tracked(deaths));
        // A null element is allowed and adds nothing to the count, hence 2 deaths for three
        // entries.
        items.push_back(nullptr);
        items.push_back(new Tracked(deaths));
    }
    EXPECT_EQ(deaths, 2);
}
