#include "core/CPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

TEST(CPool, HandsOutSlabBlocksInOrderThenChainsAndReleasesTheChain)
{
    CPool pool(4, 16, true);
    std::vector<char*> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(static_cast<char*>(pool.Alloc(16)));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(blocks[i], blocks[0] + 16 * i);
    EXPECT_EQ(pool.NextPool(), nullptr);

    void* fifth = pool.Alloc(16);
    ASSERT_NE(pool.NextPool(), nullptr);
    EXPECT_TRUE(pool.NextPool()->OwnsBlock(fifth));
    EXPECT_FALSE(pool.OwnsBlock(fifth));

    pool.Free(fifth);  // the chained pool is empty again: released at once
    EXPECT_EQ(pool.NextPool(), nullptr);

    pool.Free(blocks[2]);
    EXPECT_EQ(pool.FreeCount(), 1);
    EXPECT_EQ(pool.Alloc(16), blocks[2]);  // the block freed last comes back first
    EXPECT_EQ(pool.FreeCount(), 0);

    for (char* b : blocks) pool.Free(b);
    EXPECT_EQ(pool.FreeCount(), 4);
}

TEST(CPool, OtherSizesAndNullGoToTheHeapAndLeaveThePoolAlone)
{
    CPool pool(2, 8, true);
    void* big = pool.Alloc(100);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(pool.OwnsBlock(big));
    pool.Free(big);  // back to the heap (ASan would report a mismatch or leak)
    pool.Free(nullptr);
    EXPECT_EQ(pool.FreeCount(), 0);
    EXPECT_EQ(pool.NextPool(), nullptr);
}

TEST(CPool, MiddleChainedPoolStaysUntilItIsLastAgain)
{
    CPool pool(1, 8, true);
    void* a = pool.Alloc(8);  // head
    void* b = pool.Alloc(8);  // second pool
    void* c = pool.Alloc(8);  // third pool
    const CPool* second = pool.NextPool();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->NextPool(), nullptr);

    pool.Free(b);  // second is entirely free but not last: it stays
    EXPECT_EQ(pool.NextPool(), second);
    pool.Free(c);  // third released
    EXPECT_EQ(second->NextPool(), nullptr);
    EXPECT_EQ(pool.NextPool(), second);  // not examined again yet

    void* again = pool.Alloc(8);  // reuses the free block of the second pool
    EXPECT_EQ(again, b);
    pool.Free(again);  // now the second pool is last and empty: released
    EXPECT_EQ(pool.NextPool(), nullptr);
    pool.Free(a);
}

TEST(CPool, NonGrowablePoolRunsOut)
{
    CPool pool(2, 4, false);
    void* a = pool.Alloc(4);
    void* b = pool.Alloc(4);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(pool.Alloc(4), nullptr);
    pool.Free(a);
    EXPECT_EQ(pool.Alloc(4), a);
    pool.Free(a);
    pool.Free(b);
}

TEST(CPool, DoubleFreeDoesNotOverrunTheFreeStack)
{
    CPool pool(2, 8, true);
    void* a = pool.Alloc(8);
    pool.Free(a);
    pool.Free(a);
    EXPECT_EQ(pool.FreeCount(), 1);
}

TEST(CPool, BlocksPerSlabIsSixteenBitsWide)
{
    CPool pool(64000, 4, true);
    EXPECT_EQ(pool.BlocksPerSlab(), 64000);
    EXPECT_THROW(CPool(0, 4, true), std::invalid_argument);
}

TEST(CPool, TwoThreadsAllocatingAndFreeingGetDistinctBlocks)
{
    CPool pool(64, 16, true);
    std::atomic<bool> clash{false};
    auto work = [&](unsigned char tag) {
        for (int round = 0; round < 200; ++round) {
            std::vector<unsigned char*> mine;
            for (int i = 0; i < 100; ++i) {
                auto* p = static_cast<unsigned char*>(pool.Alloc(16));
                for (int k = 0; k < 16; ++k) p[k] = tag;
                mine.push_back(p);
            }
            for (unsigned char* p : mine) {
                for (int k = 0; k < 16; ++k)
                    if (p[k] != tag) clash = true;
                pool.Free(p);
            }
        }
    };
    std::thread first(work, 1);
    std::thread second(work, 2);
    first.join();
    second.join();
    EXPECT_FALSE(clash.load());
}
