#pragma once
// A pool of equal-size blocks carved out of one large slab, for objects that the game creates and
// destroys in large numbers. Freed blocks go on a stack and are handed out again first (the block
// freed last is reused first). When the slab is used up a growable pool chains a further pool of the
// same shape; a chained pool at the end of the chain is released as soon as all of its blocks are back.
//
// The level-loading thread and the main thread allocate objects of the same classes at once, so every
// pool serialises Alloc and Free with its own lock. The chain behind a pool is only ever reached
// through the pool the class owns, so that one lock covers the whole chain. The lock is a spin lock:
// it is held for a few instructions, and taking a free one costs one atomic exchange, where loaders
// that build thousands of small objects would otherwise spend a good part of their time in a mutex.
//
// A loader that fills a pool with thousands of blocks in a row can skip even that: while a
// CPool::ThreadCache lives on its thread, the thread's Alloc and Free calls on that pool work on a
// cache of free blocks of the thread's own, taken from the pool and given back a group at a time, one
// lock per group. Other threads go on using the pool through the lock meanwhile.

#include <atomic>
#include <cstdint>

class CPool {
public:
    // Allocates the slab and the free stack at once. blocksPerSlab and blockSize must be positive.
    CPool(uint16_t blocksPerSlab, int32_t blockSize, bool growable);
    virtual ~CPool();

    CPool(const CPool&) = delete;
    CPool& operator=(const CPool&) = delete;

    // A block of the pool's size (not cleared), or null when the pool is full and may not grow.
    // A request of any other size is served by the general heap.
    void* Alloc(std::size_t size);

    // Brings into memory, ahead of a burst of allocations (a map's cells, built in one frame), the blocks the
    // next `count` Alloc calls take from the unused ends of the slabs the pool has: a byte of each of their
    // pages is written, a few pages per hold of the lock, so that building the objects later takes no page
    // faults there. Blocks on the free stack were in use and are in memory already. What Alloc hands out,
    // and in which order, is unchanged; no slab is added.
    void PrepareBlocks(uint32_t count);

    // Gives a block back to the pool of the chain whose slab holds it; blocks that no slab holds came
    // from the general heap and go back there. Null is ignored.
    void Free(void* block);
    // The same for a block asked for with `size` bytes: a block of the pool's size is one of the pool's
    // (Alloc hands out no other), so on a thread with a cache it goes to the cache without the lock.
    void Free(void* block, std::size_t size);

    // For its life, the Alloc and Free calls of the thread that made it on `pool` take blocks from and
    // give blocks to a cache of this object, without the lock. The cache takes up to kGroup blocks from
    // the pool at once when it is empty and gives kGroup back when it holds twice that, each time under
    // one lock; at its end it gives back every block it holds. Blocks it holds count as in use for the
    // pool (a chained pool is released once the cache has given its blocks back). It is a scope object:
    // made and ended on one thread, innermost first, while the pool lives. Blocks taken under it may be
    // freed on any thread and at any time, as any block of the pool.
    class ThreadCache {
    public:
        static constexpr uint16_t kGroup = 64;

        explicit ThreadCache(CPool& pool);
        ~ThreadCache();
        ThreadCache(const ThreadCache&) = delete;
        ThreadCache& operator=(const ThreadCache&) = delete;

        uint16_t HeldCount() const { return mCount; }

    private:
        friend class CPool;

        void* Take();
        void Put(void* block);

        CPool& mPool;
        ThreadCache* mOuter;  // the cache made before this one on the thread
        uint16_t mCount = 0;
        void* mBlocks[2 * kGroup];
    };

    uint16_t BlocksPerSlab() const { return mBlocksPerSlab; }
    int32_t BlockSize() const { return mBlockSize; }
    bool IsGrowable() const { return mGrowable; }

    // Inspection for tests and diagnostics (not locked; call them while no other thread uses the pool).
    const CPool* NextPool() const { return mNext; }
    uint16_t FreeCount() const { return mFreeCount; }
    bool OwnsBlock(const void* block) const;

private:
    // Held for the few instructions of one Alloc or Free; a waiting thread yields after a short spin.
    class SpinLock {
    public:
        void lock();
        void unlock() { mHeld.store(false, std::memory_order_release); }

    private:
        std::atomic<bool> mHeld{false};
    };

    explicit CPool(CPool* previous);  // chained pool following `previous`

    void* AllocLocked(std::size_t size);
    // Up to `count` blocks into `out`, in the order AllocLocked hands them out; fewer when the pool
    // may not grow.
    uint16_t AllocGroupLocked(void** out, uint16_t count);
    void FreeLocked(void* block);
    // The innermost cache of the calling thread on this pool, or null.
    ThreadCache* FindCache();
    bool AllBlocksFree() const;
    // One hold's part of PrepareBlocks: true while pages are left.
    bool PrepareSomeBlocksLocked(uint32_t count);

    CPool* mPrevious = nullptr;
    CPool* mNext = nullptr;
    uint16_t mBlocksPerSlab;
    int32_t mBlockSize;
    unsigned char* mBump = nullptr;
    unsigned char* mSlabEnd = nullptr;
    unsigned char* mPrepared = nullptr;  // PrepareBlocks wrote the pages of the bump region below this
    uint16_t mFreeCount = 0;
    bool mGrowable;
    unsigned char* mSlab = nullptr;
    void** mFreeStack = nullptr;
    SpinLock mLock;  // used on the pool a class owns; chained pools are covered by it
    // Caches living on any thread: while there are none, Alloc and Free do not look for one.
    std::atomic<int32_t> mCaches{0};
};

namespace Sexy {

// The pool of one class (or other owner, named by Tag): built on the first call, growable. It is never
// destroyed, so objects and statics released while the process exits still find their pool.
template <class Tag>
CPool& StaticPool(uint16_t blocksPerSlab, int32_t blockSize)
{
    static CPool* pool = new CPool(blocksPerSlab, blockSize, true);
    return *pool;
}

}  // namespace Sexy
