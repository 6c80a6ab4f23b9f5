/*
 * Checks the shared image cache, the pixel operations that rewrite an image in place, and the
 * lookup that turns a cel number into an offset. The cache tests write their own PNG files, ask
 * the manager for them through counted handles, and compare what the handles see with what the
 * manager still lists as loaded. The pixel tests need no fixture: they build images of a few known
 * pixels and compare the results with values worked out by hand. The cel test registers an image
 * with the fixture's host and looks it up by name.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/widgets/ImageCelOffsets.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetsTestSupport.h"

using Sexy::ImageManager;
using Sexy::SexyImage;
using Sexy::SharedItemRef;

namespace {

class ImageManagerTest : public widgets_test::FakeRenderTest {};

// The caller owns the returned image; the tests wrap it in a unique_ptr at once. Only the data
// pointer is passed on, so pixels must hold at least w x h values, row after row.
SexyImage* PixelImage(const std::vector<uint32_t>& pixels, int32_t w, int32_t h)
{
    auto* image = new SexyImage();
    image->SetPixels(pixels.data(), w, h);
    return image;
}

}  // namespace

TEST_F(ImageManagerTest, HandlesShareOneItemAndPurgeFollowsTheCounts)
{
    // Written with its extension, but requested below without it.
    widgets_test::WriteSolidPng("mgr/one.png", 4, 4, 0xFF00FF00u);
    ImageManager manager;
    SharedItemRef<SexyImage> first, second;
    bool isNew = false;
    manager.GetSharedImage(first, u"IMAGE_ONE", u"mgr/one", u"", false, &isNew, true, false);
    EXPECT_TRUE(isNew);
    ASSERT_NE(first.Get(), nullptr);
    // The same id and path find the item already listed. isNew still holds true from the first
    // call, so the check below also proves that the call writes false.
    manager.GetSharedImage(second, u"IMAGE_ONE", u"mgr/one", u"", false, &isNew, true, false);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first.GetItem()->GetRefCount(), 3);  // two handles and the loaded list

    manager.PurgeUnused(false);
    EXPECT_NE(first.Get(), nullptr);  // still held
    // Releasing both handles takes the count from 3 to 1. The list's own reference does not keep
    // an image alive through an unforced purge.
    first.Release();
    second.Release();
    manager.PurgeUnused(false);
    EXPECT_EQ(manager.GetLoadedCount(), 0u);

    manager.GetSharedImage(first, u"IMAGE_ONE", u"mgr/one", u"", false, &isNew, true, false);
    EXPECT_TRUE(isNew);  // loaded again
    ASSERT_NE(first.Get(), nullptr);
    // After a forced purge Get() on a live handle turns null, so holding a handle does not
    // guarantee an image.
    manager.PurgeUnused(true);
    EXPECT_EQ(first.Get(), nullptr);  // forced: gone even though held

    // A failed load leaves the object empty and is tried again next time.
    manager.GetSharedImage(second, u"IMAGE_MISSING", u"mgr/absent", u"", false, &isNew, true, false);
    EXPECT_EQ(second.Get(), nullptr);
    manager.GetSharedImage(second, u"IMAGE_MISSING", u"mgr/absent", u"", false, &isNew, true, false);
    // A true isNew reports a new attempt, not a success: the file is still absent, so callers must
    // test Get() as well.
    EXPECT_TRUE(isNew);

    // "!" makes an empty image without touching the files.
    manager.GetSharedImage(second, u"IMAGE_BLANK", u"!", u"", false, &isNew, true, false);
    ASSERT_NE(second.Get(), nullptr);
    EXPECT_EQ(second->GetWidth(), 0);
    EXPECT_EQ(second->GetHeight(), 0);
}

TEST_F(ImageManagerTest, FirstRequestsFromTwoThreadsLoadOnce)
{
    for (int i = 0; i < 8; i++) widgets_test::WriteSolidPng("race/p" + std::to_string(i) + ".png", 4, 4, 0xFFFFFFFFu);
    ImageManager manager;
    constexpr int kThreads = 4;
    std::atomic<int> newCount{0};
    std::atomic<int> ready{0};
    std::vector<SexyImage*> seen[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            ++ready;
            // Spins until all four threads have started, so their requests overlap. Without it the
            // first thread could load everything before the others ran.
            while (ready.load() < kThreads) {}
            for (int i = 0; i < 8; i++) {
                // The handle dies at the end of each pass. The manager's list keeps the image
                // alive, which is why the raw pointers stored in seen can be compared after the
                // join.
                SharedItemRef<SexyImage> handle;
                bool isNew = false;
                const std::string path = "race/p" + std::to_string(i);
                // The id ends in a single character counted up from '0', which gives digits only
                // for i from 0 to 9.
                manager.GetSharedImage(handle, std::u16string(u"RACE_") + char16_t(u'0' + i),
                                       std::u16string(path.begin(), path.end()), u"", false, &isNew, true, false);
                if (isNew) ++newCount;
                // Each thread appends only to its own vector, so no lock is needed; the main
                // thread reads them after joining.
                seen[t].push_back(handle.Get());
            }
        });
    for (std::thread& t : threads) t.join();
    // 4 threads x 8 paths make 32 requests, of which exactly 8 may report a new item.
    EXPECT_EQ(newCount.load(), 8);
    EXPECT_EQ(manager.GetLoadedCount(), 8u);
    for (int t = 1; t < kThreads; t++) EXPECT_EQ(seen[t], seen[0]);
    for (SexyImage* image : seen[0]) EXPECT_NE(image, nullptr);
}

TEST(ImagePixelOpsTest, RotateMirrorColorize)
{
    const uint32_t A = 0xFF0000AAu, B = 0xFF0000BBu;
    std::unique_ptr<SexyImage> image(PixelImage({A, B}, 2, 1));
    ASSERT_TRUE(ImageManager::RotateImage(image.get(), 90));
    EXPECT_EQ(image->GetWidth(), 1);
    EXPECT_EQ(image->GetHeight(), 2);
    EXPECT_EQ(image->GetPixels()[0], B);  // B above A: a quarter turn counter-clockwise
    EXPECT_EQ(image->GetPixels()[1], A);
    // 90 + 270 is a full turn, so A is back in first place.
    ASSERT_TRUE(ImageManager::RotateImage(image.get(), 270));
    EXPECT_EQ(image->GetPixels()[0], A);
    EXPECT_FALSE(ImageManager::RotateImage(image.get(), 45));
    EXPECT_FALSE(ImageManager::RotateImage(nullptr, 90));

    // The rows are 1 2 3 and 4 5 6. Mirroring in X reverses each row; mirroring in Y then swaps
    // the rows.
    std::unique_ptr<SexyImage> grid(PixelImage({1, 2, 3, 4, 5, 6}, 3, 2));
    Sexy::MirrorImageX(grid.get());
    EXPECT_EQ(std::vector<uint32_t>(grid->GetPixels(), grid->GetPixels() + 6),
              (std::vector<uint32_t>{3, 2, 1, 6, 5, 4}));
    Sexy::MirrorImageY(grid.get());
    EXPECT_EQ(std::vector<uint32_t>(grid->GetPixels(), grid->GetPixels() + 6),
              (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
    // Two mirrors, one in each direction, equal a half turn, so turning by 180 undoes both and 1
    // is first again.
    ASSERT_TRUE(ImageManager::RotateImage(grid.get(), 180));
    EXPECT_EQ(grid->GetPixels()[0], 1u);

    std::unique_ptr<SexyImage> colour(PixelImage({0xFF80FF10u}, 1, 1));
    // Even full white darkens slightly: 0x80 gives 128 x 255 >> 8 = 127 (0x7F), and 0xFF gives 254
    // (0xFE). Alpha is scaled too.
    Sexy::ColorizeImage(colour.get(), Sexy::Color(255, 255, 255, 255));
    EXPECT_EQ(colour->GetPixels()[0], 0xFE7FFE0Fu);  // v x 255 >> 8
    // Red is 127 x 300 / 255 = 149 (0x95). The components multiplied by 255 keep their values
    // here, unlike in the shifted form above.
    Sexy::ColorizeImage(colour.get(), Sexy::Color(300, 255, 255, 255));
    EXPECT_EQ(colour->GetPixels()[0], 0xFE95FE0Fu);  // min(255, v x c / 255) once a component exceeds 255
}

TEST(ImagePixelOpsTest, HueShiftKeepsGreysAndTurnsColours)
{
    std::unique_ptr<SexyImage> image(PixelImage({0xFF808080u, 0xFFFF0000u, 0x80FF0000u}, 3, 1));
    Sexy::HueShiftImage(image.get(), 85);  // a third of the circle: red becomes green
    const uint32_t* p = image->GetPixels();
    EXPECT_EQ(p[0], 0xFF808080u);
    EXPECT_EQ(p[1] & 0xFF000000u, 0xFF000000u);
    // Bounds instead of exact values leave room for rounding: 85 is a little short of 256 / 3.
    EXPECT_LT((p[1] >> 16) & 0xFF, 8u);
    EXPECT_GT((p[1] >> 8) & 0xFF, 240u);
    EXPECT_EQ(p[2] >> 24, 0x80u);
    Sexy::HueShiftImage(image.get(), 0);
    EXPECT_EQ(image->GetPixels()[0], 0xFF808080u);

    // Amounts from a manifest turn by their last byte, the largest int too (it used to overflow).
    for (int32_t amount : {INT32_MAX, INT32_MIN + 85, 256 + 85}) {
        SCOPED_TRACE(amount);
        std::unique_ptr<SexyImage> turned(PixelImage({0xFFFF0000u}, 1, 1));
        std::unique_ptr<SexyImage> expected(PixelImage({0xFFFF0000u}, 1, 1));
        Sexy::HueShiftImage(turned.get(), amount);
        // The last bytes are 255 for INT32_MAX and 85 for both INT32_MIN + 85 and 256 + 85.
        Sexy::HueShiftImage(expected.get(), amount & 0xFF);
        EXPECT_EQ(turned->GetPixels()[0], expected->GetPixels()[0]);
    }
}

TEST(ImagePixelOpsTest, ScaleImage)
{
    std::unique_ptr<SexyImage> image(PixelImage(std::vector<uint32_t>(16, 0xFF112233u), 4, 4));
    ASSERT_TRUE(ImageManager::ScaleImage(image.get(), 2.0f, 0.5f));
    EXPECT_EQ(image->GetWidth(), 8);
    EXPECT_EQ(image->GetHeight(), 2);
    EXPECT_FALSE(ImageManager::ScaleImage(image.get(), 0.0f, 1.0f));
    EXPECT_FALSE(ImageManager::ScaleImage(nullptr, 1.0f, 1.0f));
    // The image is 8 x 2 by now, so this asks for 800000 x 200000 pixels.
    EXPECT_FALSE(ImageManager::ScaleImage(image.get(), 100000.0f, 100000.0f));  // too large to allocate
}

TEST_F(ImageManagerTest, CelOffsetsFollowTheCurrentSequence)
{
    SexyImage image;
    Sexy::ImageAnimInfo info;
    // 12 cels at 4 per sequence make sequences 0 to 2.
    info.mCelCount = 12;
    info.mFramesPerSequence = 4;
    image.SetAnimInfo(info);
    mHost.AddImage(u"IMAGE_SEQ", &image);
    Sexy::ImageCelOffsets offsets;
    EXPECT_EQ(offsets.GetCelOffset("IMAGE_SEQ", 1), 1);  // sequence 0
    image.SetSequence(2);
    // 2 x 4 + 1 = 9. A name the host does not know, as below, returns the cel number unchanged.
    EXPECT_EQ(offsets.GetCelOffset("IMAGE_SEQ", 1), 9);
    EXPECT_EQ(offsets.GetCelOffset("IMAGE_UNKNOWN", 3), 3);
    info.mFramesPerSequence = 1;  // a stride of 1 is not used
    info.mCurrentSequence = 2;
    image.SetAnimInfo(info);
    // If the stride of 1 were applied, the answer would be 2 x 1 + 1 = 3.
    EXPECT_EQ(image.GetCelOffset(1), 1);
    // The host was given the address of a local image, so the entry must go before that image is
    // destroyed.
    mHost.images.clear();
}
