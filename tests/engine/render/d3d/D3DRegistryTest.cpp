// The registries of the shared Direct3D body, for both device shapes: pictures and batches are made and
// deleted on three loading threads while the main thread walks the registries, as the device-reset and
// frame code does. Every walk sees a whole list whose length is its count, and the lists end empty.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/render/d3d8/KBatchD3D.h"
#include "engine/render/d3d8/KGraphicD3D.h"
#include "engine/render/d3d9/KBatchD3D9.h"
#include "engine/render/d3d9/KGraphicD3D9.h"

namespace {

template <class PictureT, class BatchT>
struct ShapeClasses {
    using Picture = PictureT;
    using Batch = BatchT;
};

template <class List, class Lock>
int32_t walkedLength(List& list, Lock& lock)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    int32_t length = 0;
    for (auto* node = list.head; node; node = List::after(node)) ++length;
    return length == list.count ? length : -1;
}

template <class Classes>
class D3DRegistry : public ::testing::Test {};

using Shapes = ::testing::Types<ShapeClasses<KGraphicD3D, KBatchD3D>, ShapeClasses<KGraphicD3D9, KBatchD3D9>>;
TYPED_TEST_SUITE(D3DRegistry, Shapes);

TYPED_TEST(D3DRegistry, LoadingThreadsAndTheMainThreadShareTheRegistries)
{
    using Picture = typename TypeParam::Picture;
    using Batch = typename TypeParam::Batch;
    constexpr int kThreads = 3;
    constexpr int kRounds = 400;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> loaders;
    for (int t = 0; t < kThreads; ++t) {
        loaders.emplace_back([&running] {
            std::vector<Picture*> pictures;
            std::vector<Batch*> batches;
            for (int round = 0; round < kRounds; ++round) {
                pictures.push_back(new Picture());
                batches.push_back(new Batch());
                // A few stay alive a while, so nodes leave from the middle of the lists too.
                if (pictures.size() > 4) {
                    delete pictures[round % 4];
                    pictures.erase(pictures.begin() + round % 4);
                    delete batches[(round + 1) % 4];
                    batches.erase(batches.begin() + (round + 1) % 4);
                }
            }
            for (Picture* p : pictures) delete p;
            for (Batch* b : batches) delete b;
            --running;
        });
    }
    int32_t brokenWalks = 0;
    while (running > 0) {
        Picture::releasePicturesForReset(false);
        Picture::restoreRenderTargets();
        Batch::newFrame();
        if (walkedLength(Picture::registry(), Picture::registryLock()) < 0) ++brokenWalks;
        if (walkedLength(Batch::registry(), Batch::registryLock()) < 0) ++brokenWalks;
    }
    for (std::thread& loader : loaders) loader.join();
    EXPECT_EQ(brokenWalks, 0);
    EXPECT_EQ(walkedLength(Picture::registry(), Picture::registryLock()), 0);
    EXPECT_EQ(walkedLength(Batch::registry(), Batch::registryLock()), 0);
    EXPECT_EQ(Picture::registry().head, nullptr);
    EXPECT_EQ(Batch::registry().tail, nullptr);
}

// A picture deleted on a loading thread takes itself off the render-target stack, which the main thread
// changes as it draws (popping the screen target as a frame is presented, clearing it as the device
// goes). Under ThreadSanitizer (scripts/tsan.sh) the stack's lock is what keeps the two apart.
TYPED_TEST(D3DRegistry, PicturesDeletedOnLoadingThreadsLeaveTheTargetStackTheMainThreadChanges)
{
    using Picture = typename TypeParam::Picture;
    // Relaxed flags order nothing, so that only the stack's own lock can keep the threads apart.
    std::atomic<bool> changing{false};
    std::atomic<bool> done{false};
    std::thread loader([&] {
        while (!changing.load(std::memory_order_relaxed)) std::this_thread::yield();
        for (int round = 0; round < 200; ++round) delete new Picture();
        done.store(true, std::memory_order_relaxed);
    });
    int32_t changes = 0;
    while (!done.load(std::memory_order_relaxed)) {
        Picture::unbindDevice();
        changing.store(true, std::memory_order_relaxed);
        ++changes;
    }
    loader.join();
    EXPECT_GT(changes, 0);
    EXPECT_EQ(Picture::registry().head, nullptr);
}

}  // namespace
