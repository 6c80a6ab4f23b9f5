#include "core/CPool.h"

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
    std::lock_guard<SpinLock> guard(mLock);
    return AllocLocked(size);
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

void CPool::Free(void* block)
{
    if (!block) return;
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

bool CPool::OwnsBlock(const void* block) const
{
    return InRange(block, mSlab, mSlabEnd);
}

bool CPool::AllBlocksFree() const
{
    return std::ptrdiff_t(mFreeCount) * mBlockSize == mBump - mSlab;
}
