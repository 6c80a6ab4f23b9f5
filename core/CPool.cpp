#include "core/CPool.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

bool InRange(const void* p, const unsigned char* begin, const unsigned char* end)
{
    std::less_equal<const void*> le;
    std::less<const void*> lt;
    return le(begin, p) && lt(p, end);
}

// The caches living on this thread, innermost first, linked through ThreadCache::mOuter.
thread_local CPool::ThreadCache* tCaches = nullptr;

}  // namespace

void CPool::SpinLock::lock()
{
    for (int spins = 0;; ++spins) {
        if (!mHeld.exchange(true, std::memory_order_acquire)) return;
        // Wait reading only, so the holder's cache line is not fought over; yield once it takes long.
        while (mHeld.load(std::memory_order_relaxed))
            if (++spins > 64) std::this_thread::yield();
    }
}

CPool::CPool(uint16_t blocksPerSlab, int32_t blockSize, bool growable)
    : mBlocksPerSlab(blocksPerSlab), mBlockSize(blockSize), mGrowable(growable)
{
    if (blocksPerSlab == 0 || blockSize <= 0)
        throw std::invalid_argument("CPool: blocks per slab and block size must be positive");
    const std::size_t bytes = std::size_t(blocksPerSlab) * std::size_t(blockSize);
    mSlab = static_cast<unsigned char*>(::operator new(bytes));
    try {
        mFreeStack = new void*[blocksPerSlab];
    } catch (...) {
        ::operator delete(mSlab);
        throw;
    }
    mBump = mSlab;
    mSlabEnd = mSlab + bytes;
}

CPool::CPool(CPool* previous) : CPool(previous->mBlocksPerSlab, previous->mBlockSize, true)
{
    mPrevious = previous;
}

CPool::~CPool()
{
    delete mNext;
    ::operator delete(mSlab);
    delete[] mFreeStack;
}

void* CPool::Alloc(std::size_t size)
{
    if (size != std::size_t(mBlockSize)) return ::operator new(size);
    if (mCaches.load(std::memory_order_relaxed) != 0) {
        if (ThreadCache* cache = FindCache()) return cache->Take();
    }
    std::lock_guard<SpinLock> guard(mLock);
    return AllocLocked(size);
}

CPool::ThreadCache* CPool::FindCache()
{
    for (ThreadCache* cache = tCaches; cache; cache = cache->mOuter)
        if (&cache->mPool == this) return cache;
    return nullptr;
}

void* CPool::AllocLocked(std::size_t size)
{
    if (mFreeCount != 0) return mFreeStack[--mFreeCount];
    if (mBump < mSlabEnd) {
        void* block = mBump;
        mBump += mBlockSize;
        return block;
    }
    if (mNext) return mNext->AllocLocked(size);
    if (!mGrowable) return nullptr;
    mNext = new CPool(this);
    return mNext->AllocLocked(size);
}

uint16_t CPool::AllocGroupLocked(void** out, uint16_t count)
{
    // The blocks AllocLocked would give in `count` calls, taken a slab at a time.
    uint16_t taken = 0;
    for (CPool* pool = this; taken < count; pool = pool->mNext) {
        while (taken < count && pool->mFreeCount != 0) out[taken++] = pool->mFreeStack[--pool->mFreeCount];
        for (; taken < count && pool->mBump < pool->mSlabEnd; pool->mBump += mBlockSize) out[taken++] = pool->mBump;
        if (taken == count || pool->mNext) continue;
        if (!mGrowable) break;
        try {
            pool->mNext = new CPool(pool);
        } catch (...) {
            if (taken == 0) throw;
            break;  // the blocks taken so far serve first
        }
    }
    return taken;
}

void CPool::Free(void* block)
{
    if (!block) return;
    std::lock_guard<SpinLock> guard(mLock);
    FreeLocked(block);
}

void CPool::Free(void* block, std::size_t size)
{
    if (!block) return;
    if (size != std::size_t(mBlockSize)) {
        ::operator delete(block);
        return;
    }
    if (mCaches.load(std::memory_order_relaxed) != 0) {
        if (ThreadCache* cache = FindCache()) {
            cache->Put(block);
            return;
        }
    }
    std::lock_guard<SpinLock> guard(mLock);
    FreeLocked(block);
}

void CPool::FreeLocked(void* block)
{
    CPool* owner = this;
    while (owner && !owner->OwnsBlock(block)) owner = owner->mNext;
    if (!owner) {
        ::operator delete(block);
        return;
    }
    // A block freed twice would overrun the free stack; drop the extra Free instead.
    if (std::ptrdiff_t(owner->mFreeCount) * owner->mBlockSize >= owner->mBump - owner->mSlab) return;
    owner->mFreeStack[owner->mFreeCount++] = block;
    // Only the last pool of a chain is released, and only by the Free that empties it.
    if (owner->mPrevious && !owner->mNext && owner->AllBlocksFree()) {
        owner->mPrevious->mNext = nullptr;
        delete owner;
    }
}

void CPool::PrepareBlocks(uint32_t count)
{
    for (bool more = true; more;) {
        std::lock_guard<SpinLock> guard(mLock);
        more = PrepareSomeBlocksLocked(count);
    }
}

bool CPool::PrepareSomeBlocksLocked(uint32_t count)
{
    // The smallest page size of the systems the game runs on; larger pages are only written more often.
    constexpr std::uintptr_t kPage = 4096;
    constexpr int kPagesPerHold = 16;
    int pages = 0;
    uint64_t left = count;
    for (CPool* pool = this; pool && left > 0; pool = pool->mNext) {
        left -= std::min<uint64_t>(left, pool->mFreeCount);
        const uint64_t room = uint64_t(pool->mSlabEnd - pool->mBump) / uint64_t(mBlockSize);
        const uint64_t blocks = std::min(left, room);
        left -= blocks;
        unsigned char* const end = pool->mBump + blocks * uint64_t(mBlockSize);
        // Blocks from the bump pointer on belong to no one: writing them under the lock races with nothing.
        unsigned char* at = std::max(pool->mBump, pool->mPrepared);
        while (at < end) {
            if (pages == kPagesPerHold) return true;
            *static_cast<volatile unsigned char*>(at) = 0;
            ++pages;
            at = reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(at) | (kPage - 1)) + 1);
            pool->mPrepared = std::min(at, pool->mSlabEnd);
        }
    }
    return false;
}

bool CPool::OwnsBlock(const void* block) const
{
    return InRange(block, mSlab, mSlabEnd);
}

bool CPool::AllBlocksFree() const
{
    return std::ptrdiff_t(mFreeCount) * mBlockSize == mBump - mSlab;
}

CPool::ThreadCache::ThreadCache(CPool& pool) : mPool(pool), mOuter(tCaches)
{
    tCaches = this;
    mPool.mCaches.fetch_add(1, std::memory_order_relaxed);
}

CPool::ThreadCache::~ThreadCache()
{
    {
        std::lock_guard<SpinLock> guard(mPool.mLock);
        // The block the cache would have handed out next goes back last, so the pool hands it out first.
        for (uint16_t i = 0; i < mCount; ++i) mPool.FreeLocked(mBlocks[i]);
        mCount = 0;
    }
    // Scope objects end innermost first, so this one is normally the head of the thread's list.
    for (ThreadCache** link = &tCaches; *link; link = &(*link)->mOuter) {
        if (*link == this) {
            *link = mOuter;
            break;
        }
    }
    mPool.mCaches.fetch_sub(1, std::memory_order_relaxed);
}

void* CPool::ThreadCache::Take()
{
    if (mCount == 0) {
        {
            std::lock_guard<SpinLock> guard(mPool.mLock);
            mCount = mPool.AllocGroupLocked(mBlocks, kGroup);
        }
        if (mCount == 0) return nullptr;  // a pool that may not grow is used up
        // The cache hands out from its end: reversed, the blocks leave it in the order the pool gave them.
        std::reverse(mBlocks, mBlocks + mCount);
    }
    return mBlocks[--mCount];
}

void CPool::ThreadCache::Put(void* block)
{
    if (mCount == 2 * kGroup) {
        // The blocks put in longest ago go back; the cache keeps the ones freed last for reuse.
        std::lock_guard<SpinLock> guard(mPool.mLock);
        for (uint16_t i = 0; i < kGroup; ++i) mPool.FreeLocked(mBlocks[i]);
        std::copy(mBlocks + kGroup, mBlocks + 2 * kGroup, mBlocks);
        mCount = kGroup;
    }
    mBlocks[mCount++] = block;
}
