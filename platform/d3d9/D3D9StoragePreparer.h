#pragma once
// Texture storage made ahead, on a thread of its own, for textures the program is about to create (the
// pictures of a level that is loading). The driver allocates (and may clear) the memory of fresh storage
// when it is made; made here, that cost is off the thread that draws, which then only writes the texels
// (and zeros where none are written, as on any new storage). The thread has an
// OpenGL context of its own that shares its objects with the device's, and finishes each storage (glFinish)
// before handing it over, so the device's context may use it at once.
//
// Threads: request and the figures may be called from any thread; collect, dropAsked, cancel and the
// destructor only from the device's thread, with the device's context current.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/d3d9/D3D9TexturePool.h"

namespace plat {
class GlContext;
}

class D3D9StoragePreparer {
public:
    struct Made {
        D3D9TexturePool::Shape shape;
        D3D9TexturePool::Storage storage;
        uint64_t bytes = 0;
    };

    // Starts the thread with a context shared with `device` (current on the calling thread); null when the
    // driver gives no second context.
    static std::unique_ptr<D3D9StoragePreparer> create(plat::GlContext& device);
    // Stops the thread after the storage in hand and deletes what was made and not collected.
    ~D3D9StoragePreparer();
    D3D9StoragePreparer(const D3D9StoragePreparer&) = delete;
    D3D9StoragePreparer& operator=(const D3D9StoragePreparer&) = delete;

    // Storage of the shape, made after the requests before it, or before them all when `first` (a render
    // target a map takes as it starts, wanted before the pictures that go on uploading after it).
    void request(const D3D9TexturePool::Shape& shape, bool first = false);
    // The storage made since the last call, in the order asked.
    std::vector<Made> collect();
    // For a texture of the shape wanted now, whose storage the caller makes at once rather than wait behind
    // the others: a request of the shape not begun is dropped (the thread would only make it a second time).
    // Storage of the shape in hand is not waited for (the thread may be far from done on a busy machine): once
    // made, it is collected like the rest, for a later texture of the shape.
    void dropAsked(const D3D9TexturePool::Shape& shape);
    size_t waiting() const;
    // Waits until the requests in hand are made (each is then collected).
    void waitMade();
    // Drops the requests not begun and answers what was made and not collected (the caller deletes it); the
    // storage in hand is deleted once made.
    std::vector<Made> cancel();
    // Once the requests in hand are made, hands the memory the process's allocator holds free back to the
    // system (see run). For after storage is deleted: called on no other occasion.
    void giveBackFreeMemory();

private:
    D3D9StoragePreparer() = default;
    void run();

    std::unique_ptr<plat::GlContext> mContext;
    mutable std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mMadeOne;           // a request in hand was made (waitMade)
    std::deque<D3D9TexturePool::Shape> mAsked;  // guarded by mLock
    bool mMaking = false;                       // guarded by mLock: the thread makes mInHand
    bool mDropInHand = false;                   // guarded by mLock: cancelled while being made
    D3D9TexturePool::Shape mInHand;             // guarded by mLock
    std::vector<Made> mMade;                    // guarded by mLock
    bool mGiveBack = false;                     // guarded by mLock
    bool mStop = false;                         // guarded by mLock
    std::thread mThread;
};
