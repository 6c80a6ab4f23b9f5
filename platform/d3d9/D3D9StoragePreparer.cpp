/*
 * Makes texture storage on a worker thread and passes it back through queues guarded by mLock. A
 * shape enters mAsked through request; run takes the front one, allocates it with the lock
 * released and appends the result to mMade, which collect and cancel empty by swapping. mMaking
 * covers the gap between the two queues, while the shape in hand is in neither. mWake calls the
 * worker, and mMadeOne calls whoever is in waitMade.
 */
#include "platform/d3d9/D3D9StoragePreparer.h"

#include <malloc.h>

#include <algorithm>

#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/window/GlApi.h"
#include "platform/window/GlContext.h"

std::unique_ptr<D3D9StoragePreparer> D3D9StoragePreparer::create(plat::GlContext& device)
{
    std::unique_ptr<plat::GlContext> context(device.createShared());
    if (!context) return nullptr;
    // The worker keeps a raw pointer to this object, so it starts only once mContext is set;
    // moving the unique_ptr leaves the object where it is.
    std::unique_ptr<D3D9StoragePreparer> preparer(new D3D9StoragePreparer());
    preparer->mContext = std::move(context);
    preparer->mThread = std::thread([p = preparer.get()] { p->run(); });
    return preparer;
}

D3D9StoragePreparer::~D3D9StoragePreparer()
{
    {
        std::lock_guard<std::mutex> hold(mLock);
        mStop = true;
        mAsked.clear();
    }
    mWake.notify_all();
    mMadeOne.notify_all();
    // The worker may still add the storage in hand to mMade, so that list is read only after the
    // join, when it needs no lock.
    if (mThread.joinable()) mThread.join();
    // The names are shared: the device's context deletes them.
    for (const Made& made : mMade) D3D9TexturePool::destroy(made.storage);
}

void D3D9StoragePreparer::request(const D3D9TexturePool::Shape& shape, bool first)
{
    {
        std::lock_guard<std::mutex> hold(mLock);
        if (mStop) return;
        if (first)
            mAsked.push_front(shape);
        else
            mAsked.push_back(shape);
    }
    mWake.notify_one();
}

std::vector<D3D9StoragePreparer::Made> D3D9StoragePreparer::collect()
{
    std::lock_guard<std::mutex> hold(mLock);
    std::vector<Made> made;
    made.swap(mMade);
    return made;
}

void D3D9StoragePreparer::dropAsked(const D3D9TexturePool::Shape& shape)
{
    std::lock_guard<std::mutex> hold(mLock);
    // Erases one match at most: of two equal requests, the later one stays queued.
    const auto asked = std::find(mAsked.begin(), mAsked.end(), shape);
    if (asked != mAsked.end()) mAsked.erase(asked);
}

std::vector<D3D9StoragePreparer::Made> D3D9StoragePreparer::cancel()
{
    std::lock_guard<std::mutex> hold(mLock);
    mAsked.clear();
    // Set only while something is being made; left true on an idle worker, it would delete the
    // storage of the next request.
    mDropInHand = mMaking;
    std::vector<Made> made;
    made.swap(mMade);
    return made;
}

void D3D9StoragePreparer::giveBackFreeMemory()
{
    {
        std::lock_guard<std::mutex> hold(mLock);
        if (mStop) return;
        mGiveBack = true;
    }
    mWake.notify_one();
}

size_t D3D9StoragePreparer::waiting() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mAsked.size() + (mMaking ? 1 : 0);
}

void D3D9StoragePreparer::waitMade()
{
    std::unique_lock<std::mutex> hold(mLock);
    // A request that failed also counts as finished, so nothing may be left to collect after this
    // returns.
    mMadeOne.wait(hold, [this] { return mStop || (mAsked.empty() && !mMaking); });
}

void D3D9StoragePreparer::run()
{
    // Without a current context the loop still takes requests off the queue and makes nothing, so
    // waitMade can end.
    const bool current = mContext->makeCurrent();
    std::unique_lock<std::mutex> hold(mLock);
    while (true) {
        mWake.wait(hold, [this] { return mStop || mGiveBack || !mAsked.empty(); });
        if (mStop) break;
        // With no shape queued, only mGiveBack can have ended the wait.
        if (mAsked.empty()) {
            // The allocator keeps freed memory in the process (see plat::MemoryTuning): what an open freed
            // (its pictures' pixels once uploaded, storage made ahead that no texture took) is handed back to
            // the system here, off the thread that draws.
            mGiveBack = false;
            hold.unlock();
            malloc_trim(0);
            hold.lock();
            // Requests may have arrived while the lock was released, so the wait condition is
            // tested again.
            continue;
        }
        mInHand = mAsked.front();
        mAsked.pop_front();
        mMaking = true;
        hold.unlock();
        D3D9TexturePool::Storage storage;
        if (current) {
            D3D9TestHooks::passStorageGate();
            storage = D3D9TexturePool::allocate(mInHand);
            // Done before it is handed over: the device's context then uses it without a fence.
            plat::gl().Finish();
        }
        hold.lock();
        mMaking = false;
        if (mDropInHand && storage.texture) {
            D3D9TexturePool::destroy(storage);
            storage = D3D9TexturePool::Storage{};
        }
        // Cleared even when the allocation failed, so a cancel affects one storage and not the one
        // after it.
        mDropInHand = false;
        if (storage.texture) mMade.push_back(Made{mInHand, storage, D3D9TexturePool::bytesOf(mInHand)});
        mMadeOne.notify_all();
    }
    hold.unlock();
    plat::GlContext::releaseThread();
}
