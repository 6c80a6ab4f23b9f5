#include "core/CPool.h"
#include "core/Pooled.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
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

namespace {

// The pages of [from, to) that are in memory.
int ResidentPages(const char* from, const char* to)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(from) & ~(page - 1);
    const std::size_t length = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(to) - start);
    std::vector<unsigned char> in((length + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(start), length, in.data()) != 0) return -1;
    int count = 0;
    for (unsigned char flags : in) count += flags & 1;
    return count;
}

}  // namespace

// PrepareBlocks brings into memory the pages of the blocks the next allocations take from the slab's unused
// end (a block on the free stack counting first) and no further, and Alloc hands out the same blocks in the
// same order as without it.
TEST(CPool, PrepareBlocksBringsInTheNextBlocksPagesAndChangesNoAllocation)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    constexpr int32_t kBlock = 256;
    constexpr int kPrepared = 1000;  // 250 KB of blocks
    CPool pool(60000, kBlock, false);
    char* const first = static_cast<char*>(pool.Alloc(kBlock));
    char* const second = static_cast<char*>(pool.Alloc(kBlock));
    ASSERT_EQ(second, first + kBlock);
    pool.Free(second);
    char* const unused = second + kBlock;  // the slab's unused end
    char* const preparedEnd = unused + kPrepared * kBlock;
    const auto pageOf = [page](const char* at) { return reinterpret_cast<std::uintptr_t>(at) / page; };
    const int pages = static_cast<int>(pageOf(preparedEnd - 1) - pageOf(unused) + 1);
    char* const beyond = preparedEnd + page;
    char* const beyondEnd = unused + 2 * kPrepared * kBlock;
    // The slab's unused end out of memory first, whatever the allocator had there before (its whole pages:
    // the first one holds the blocks in use), so that the test sees PrepareBlocks bring it in.
    const auto wholeFrom = (reinterpret_cast<std::uintptr_t>(unused) + page - 1) & ~(page - 1);
    const auto wholeTo = reinterpret_cast<std::uintptr_t>(beyondEnd) & ~(page - 1);
    ASSERT_EQ(madvise(reinterpret_cast<void*>(wholeFrom), wholeTo - wholeFrom, MADV_DONTNEED), 0);
    ASSERT_LE(ResidentPages(unused, preparedEnd), 1) << "the slab's unused end is out of memory";
    const int beyondBefore = ResidentPages(beyond, beyondEnd);

    pool.PrepareBlocks(1 + kPrepared);
    EXPECT_EQ(ResidentPages(unused, preparedEnd), pages);
    EXPECT_EQ(ResidentPages(beyond, beyondEnd), beyondBefore) << "pages beyond";

    EXPECT_EQ(pool.Alloc(kBlock), second);
    int elsewhere = 0;
    for (int i = 0; i < kPrepared; ++i) elsewhere += pool.Alloc(kBlock) != unused + i * kBlock;
    EXPECT_EQ(elsewhere, 0);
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

// A table of sizes and the path each takes while a cache lives: blocks of the pool's size come from the
// cache and go back to it, other sizes pass to the heap and back (ASan reports a mismatch otherwise).
TEST(CPoolThreadCache, TakesGroupsUnderOneLockAndGivesEverythingBackAtItsEnd)
{
    CPool pool(256, 16, true);
    void* outside = pool.Alloc(16);  // the first slab block, in use before the cache
    {
        CPool::ThreadCache cache(pool);
        void* first = pool.Alloc(16);
        EXPECT_EQ(first, static_cast<char*>(outside) + 16);  // handed out in the pool's order
        EXPECT_EQ(cache.HeldCount(), CPool::ThreadCache::kGroup - 1);
        void* second = pool.Alloc(16);
        EXPECT_EQ(second, static_cast<char*>(outside) + 32);

        struct Case {
            std::size_t size;
            bool fromPool;
        };
        for (const Case& c : {Case{16, true}, Case{8, false}, Case{100, false}}) {
            void* block = pool.Alloc(c.size);
            EXPECT_EQ(pool.OwnsBlock(block), c.fromPool) << c.size;
            const uint16_t held = cache.HeldCount();
            pool.Free(block, c.size);
            EXPECT_EQ(cache.HeldCount(), held + (c.fromPool ? 1 : 0)) << c.size;
        }
        pool.Free(second, 16);
        EXPECT_EQ(pool.Alloc(16), second);  // the block freed last comes back first
        pool.Free(second, 16);
        pool.Free(first, 16);
        pool.Free(nullptr, 16);
        EXPECT_EQ(pool.FreeCount(), 0);  // nothing has reached the pool's own free stack yet
    }
    // Everything the cache held is back; the block taken before it is still out.
    EXPECT_EQ(pool.FreeCount(), CPool::ThreadCache::kGroup);
    EXPECT_EQ(pool.Alloc(16), static_cast<char*>(outside) + 16);
    pool.Free(outside);
}

TEST(CPoolThreadCache, ManyBlocksChainPoolsAndAllComeBackWhenTheCacheEnds)
{
    CPool pool(100, 8, true);
    std::vector<void*> blocks;
    int slabsUsed = 0;
    {
        CPool::ThreadCache cache(pool);
        for (int i = 0; i < 1000; ++i) blocks.push_back(pool.Alloc(8));
        EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
        for (const CPool* p = &pool; p; p = p->NextPool()) ++slabsUsed;
        EXPECT_GE(slabsUsed, 10);
        // Giving them all back overflows the cache: groups go back to their slabs under the lock, and
        // the last ones stay in the cache, keeping the last chained pool alive.
        for (void* block : blocks) pool.Free(block, 8);
        EXPECT_LE(cache.HeldCount(), 2 * CPool::ThreadCache::kGroup);
        EXPECT_GT(cache.HeldCount(), 0);
    }
    // Every block is back in its slab, and the last chained pool is released.
    int slabs = 0;
    for (const CPool* p = &pool; p; p = p->NextPool()) {
        EXPECT_EQ(p->FreeCount(), 100);
        ++slabs;
    }
    EXPECT_LT(slabs, slabsUsed);
}

TEST(CPoolThreadCache, NonGrowablePoolRunsOutThroughTheCacheToo)
{
    CPool pool(3, 4, false);
    void* taken = pool.Alloc(4);
    CPool::ThreadCache cache(pool);
    void* a = pool.Alloc(4);
    void* b = pool.Alloc(4);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(pool.Alloc(4), nullptr);
    pool.Free(taken);  // an unsized Free goes to the pool itself, so the cache can take the block
    EXPECT_EQ(pool.Alloc(4), taken);
    pool.Free(a, 4);
    pool.Free(b, 4);
    pool.Free(taken, 4);
}

TEST(CPoolThreadCache, NestedCachesOfTwoPoolsEachServeTheirOwnPool)
{
    CPool outerPool(64, 8, true), innerPool(64, 24, true);
    CPool::ThreadCache outer(outerPool);
    void* a = outerPool.Alloc(8);
    {
        CPool::ThreadCache inner(innerPool);
        void* b = innerPool.Alloc(24);
        void* c = outerPool.Alloc(8);
        EXPECT_TRUE(innerPool.OwnsBlock(b));
        EXPECT_TRUE(outerPool.OwnsBlock(c));
        EXPECT_EQ(inner.HeldCount(), CPool::ThreadCache::kGroup - 1);
        EXPECT_EQ(outer.HeldCount(), CPool::ThreadCache::kGroup - 2);
        innerPool.Free(b, 24);
        outerPool.Free(c, 8);
    }
    EXPECT_EQ(innerPool.FreeCount(), CPool::ThreadCache::kGroup);
    const uint16_t held = outer.HeldCount();
    outerPool.Free(a, 8);  // the outer cache is found again once the inner one has ended
    EXPECT_EQ(outer.HeldCount(), held + 1);
}

// One thread fills the pool through its cache while another takes and gives blocks through the lock,
// and both hand blocks of their own to the other to free: no block is ever held by both.
TEST(CPoolThreadCache, ACachedThreadAndALockingThreadShareThePoolSafely)
{
    CPool pool(64, 16, true);
    std::atomic<bool> clash{false};
    std::mutex handMutex;
    std::vector<unsigned char*> handedOver;
    auto work = [&](unsigned char tag, bool cached) {
        std::unique_ptr<CPool::ThreadCache> cache(cached ? new CPool::ThreadCache(pool) : nullptr);
        for (int round = 0; round < 200; ++round) {
            std::vector<unsigned char*> mine;
            for (int i = 0; i < 100; ++i) {
                auto* p = static_cast<unsigned char*>(pool.Alloc(16));
                std::memset(p, tag, 16);
                mine.push_back(p);
            }
            for (unsigned char* p : mine)
                for (int k = 0; k < 16; ++k)
                    if (p[k] != tag) clash = true;
            std::vector<unsigned char*> theirs;
            {
                std::lock_guard<std::mutex> guard(handMutex);
                theirs.swap(handedOver);
                handedOver.assign(mine.begin(), mine.begin() + 10);
            }
            for (auto it = mine.begin() + 10; it != mine.end(); ++it) pool.Free(*it, 16);
            for (unsigned char* p : theirs) pool.Free(p, 16);
        }
    };
    std::thread first(work, 1, true);
    std::thread second(work, 2, false);
    first.join();
    second.join();
    for (unsigned char* p : handedOver) pool.Free(p);
    EXPECT_FALSE(clash.load());
    EXPECT_EQ(pool.FreeCount(), 64);  // every block of the first slab came back
}

namespace {

struct PooledBase : Sexy::Pooled<PooledBase, 32> {
    virtual ~PooledBase() = default;
    int64_t value = 0;
};

struct LargerDerived : PooledBase {
    char more[40] = {};
};

}  // namespace

// Deleting through the base class gives the pool the size of the object's own class: the base's blocks
// come back to the pool (to the cache while one lives), a derived object too large for a block goes back
// to the heap it came from (ASan reports a heap block put into the pool or a pool block freed to the heap).
TEST(CPoolThreadCache, PooledObjectsOfADerivedClassGoBackWhereTheyCameFrom)
{
    CPool& pool = PooledBase::GetPool();
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "with a cache" : "through the lock");
        std::unique_ptr<CPool::ThreadCache> cache(cached ? new CPool::ThreadCache(pool) : nullptr);
        PooledBase* small = new PooledBase;
        PooledBase* large = new LargerDerived;
        EXPECT_TRUE(pool.OwnsBlock(small));
        EXPECT_FALSE(pool.OwnsBlock(large));
        const uint16_t held = cache ? cache->HeldCount() : 0;
        delete large;
        delete small;
        if (cache) {
            EXPECT_EQ(cache->HeldCount(), held + 1);
        }
        EXPECT_EQ(new PooledBase, small) << "the block freed last comes back first";
        delete small;
    }
}
