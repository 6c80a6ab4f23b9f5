/*
 * Runs images from file to pixels to picture, against fake graphics and small PNGs written by each
 * fixture test. Loading a path fills two caches that outlive a single image, one of file bytes and
 * one of pictures, both keyed by the path as given and counted by reference. The tests therefore
 * use separate folders, and give back what they acquire, so that a null from a later acquire
 * proves the entry is gone. The tests without the fixture cover the byte cache alone, the
 * arithmetic of animation time, and the layout of cels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "framework/widgets/ImageDataItem.h"
#include "framework/widgets/KGraphicItem.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetsTestSupport.h"

using Sexy::ImageAnimInfo;
using Sexy::SexyImage;
using widgets_test::WritePng;
using widgets_test::WriteSolidPng;

namespace {

class SexyImageTest : public widgets_test::FakeRenderTest {};

}  // namespace

TEST_F(SexyImageTest, LoadWithoutExtensionFindsPngAndCachesUnderThePathGiven)
{
    WriteSolidPng("img/plain.png", 4, 2, 0xFF0000FFu);
    WriteSolidPng("img/plain.jpg.png", 1, 1, 0xFF0000FFu);  // a decoy: extensions are appended, not replaced
    // The cache is shared by the whole process, so the counts below are compared with this start
    // value and not with zero.
    const size_t dataBefore = Sexy::CountImageDataItems();
    {
        // The inner scope destroys the image before the last checks, which expect its references
        // to have gone with it.
        SexyImage image;
        ASSERT_TRUE(image.Load(std::string("img/plain"), false, true, false));
        EXPECT_EQ(image.GetFilePath(), u"img/plain.png");
        EXPECT_EQ(image.GetKeyPath(), u"img/plain");
        EXPECT_TRUE(image.IsShared());
        EXPECT_EQ(Sexy::CountImageDataItems(), dataBefore + 1);

        // Both caches know it under the path without extension.
        Sexy::ImageDataItem* data = Sexy::AcquireImageDataItem("img/plain");
        ASSERT_NE(data, nullptr);
        // Pairs with the acquire above; a reference left here would keep the entry alive past the
        // scope and break the count after it.
        Sexy::ReleaseImageDataItem("img/plain");
        Sexy::KGraphicItem* picture = Sexy::AcquireKGraphicItem("img/plain");
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->mPicture, image.PeekPicture());
        Sexy::ReleaseKGraphicItem("img/plain");

        // The first build only decoded; the first GetPicture uploads what was decoded.
        EXPECT_EQ(LastGraphic()->log.last("loadPictureFromPtr").substr(0, 30), "loadPictureFromPtr(\"img/plain.");
        EXPECT_NE(LastGraphic()->log.last("loadPictureFromPtr").find(",1,null)"), std::string::npos);
        image.GetPicture();
        EXPECT_NE(LastGraphic()->log.last("loadPictureFromPtr").find(",2,null)"), std::string::npos);
    }
    EXPECT_EQ(Sexy::CountImageDataItems(), dataBefore);
    // An acquire that finds nothing returns null and takes no reference, so no release follows.
    EXPECT_EQ(Sexy::AcquireKGraphicItem("img/plain"), nullptr);

    SexyImage missing;
    EXPECT_FALSE(missing.Load(std::string("img/nothing"), false, true, false));
}

TEST_F(SexyImageTest, AlphaFileWithLeadingUnderscoreComesFirst)
{
    WriteSolidPng("alpha/logo.png", 2, 2, 0xFF00FF00u);
    WriteSolidPng("alpha/logo_.png", 2, 2, 0xFF101010u);
    WriteSolidPng("alpha/_logo.png", 2, 2, 0xFF808080u);
    SexyImage image;
    ASSERT_TRUE(image.Load(std::string("alpha/logo"), true, true, false));
    // All three names exist here, so this settles the order; with only the trailing underscore
    // present, as in the second half, that file is taken.
    EXPECT_EQ(image.GetAlphaPath(), "alpha/_logo.png");

    WriteSolidPng("alpha2/mark.png", 2, 2, 0xFF00FF00u);
    WriteSolidPng("alpha2/mark_.png", 2, 2, 0xFF404040u);
    SexyImage second;
    ASSERT_TRUE(second.Load(std::string("alpha2/mark"), true, true, false));
    EXPECT_EQ(second.GetAlphaPath(), "alpha2/mark_.png");
    // Main and alpha combine: alpha from the alpha file's low byte, colour from the main file.
    uint32_t* pixels = second.GetPixels();
    ASSERT_NE(pixels, nullptr);
    // The alpha file's 0xFF404040 gives its low byte 0x40 as the new top byte, and the main file's
    // 0x00FF00 stays below it.
    EXPECT_EQ(pixels[0], 0x4000FF00u);
}

TEST_F(SexyImageTest, MainAndAlphaOfDifferentSizesGiveNoPixels)
{
    WriteSolidPng("mismatch/pic.png", 4, 4, 0xFF00FF00u);
    WriteSolidPng("mismatch/_pic.png", 2, 2, 0xFF808080u);
    SexyImage image;
    // Loading succeeds although the sizes are 4x4 and 2x2. The mismatch only shows when pixels are
    // asked for, so a true result from Load does not promise a non-null GetPixels.
    ASSERT_TRUE(image.Load(std::string("mismatch/pic"), true, true, false));
    EXPECT_EQ(image.GetPixels(), nullptr);
}

TEST_F(SexyImageTest, ImagesOfOneFileShareBytesAndPicture)
{
    WriteSolidPng("share/a.png", 8, 8, 0xFFFF0000u);
    // Made with new so that the two can be destroyed one at a time, with the live picture count
    // read in between.
    auto* first = new SexyImage();
    auto* second = new SexyImage();
    ASSERT_TRUE(first->Load(std::string("share/a"), false, true, false));
    ASSERT_TRUE(second->Load(std::string("share/a"), false, true, false));
    EXPECT_EQ(first->PeekPicture(), second->PeekPicture());
    const int liveWithBoth = fakes::FakeGraphic::liveCount();
    delete first;
    EXPECT_EQ(fakes::FakeGraphic::liveCount(), liveWithBoth);  // the shared picture stays
    ASSERT_NE(second->GetPicture(), nullptr);
    // The PNG is 8 wide, so 16 shows that the width follows the picture once there is one.
    EXPECT_EQ(second->GetWidth(), 16);  // the fake picture's size
    delete second;
    EXPECT_EQ(Sexy::AcquireKGraphicItem("share/a"), nullptr);
}

TEST_F(SexyImageTest, ChangedPixelsLeaveTheSharedPicture)
{
    WriteSolidPng("shared2/b.png", 2, 2, 0xFF0000FFu);
    SexyImage plain;
    SexyImage tinted;
    ASSERT_TRUE(plain.Load(std::string("shared2/b"), false, true, false));
    ASSERT_TRUE(tinted.Load(std::string("shared2/b"), false, true, false));
    uint32_t* pixels = tinted.GetPixels();
    ASSERT_NE(pixels, nullptr);
    // The file was written with red in the low byte, 0xFF0000FF; the pixels handed out have red
    // and blue the other way round.
    EXPECT_EQ(pixels[0], 0xFFFF0000u);  // engine red becomes 0xAARRGGBB red
    pixels[0] = 0xFF00FF00u;
    // The edit goes straight through the pointer, so the image is told of it here. The next
    // GetPicture then builds a picture of its own from the array, while the other image keeps the
    // shared one.
    tinted.SetDirty();
    KGraphic* own = tinted.GetPicture();
    EXPECT_NE(own, plain.PeekPicture());
    EXPECT_FALSE(tinted.IsShared());
    EXPECT_TRUE(plain.IsShared());
    auto* fake = static_cast<fakes::FakeGraphic*>(own);
    EXPECT_EQ(fake->log.count("makePictureFromArray"), 1);
    EXPECT_EQ(fake->lastPixels[0], 0xFF00FF00u);
}

TEST_F(SexyImageTest, ConcurrentLoadsOfOneFileMakeOnePicture)
{
    WriteSolidPng("threads/t.png", 8, 8, 0xFFFFFFFFu);
    constexpr int kThreads = 6;
    std::vector<std::unique_ptr<SexyImage>> images;
    // All images exist before the first thread starts, so the vector does not grow while threads
    // read it, and each thread loads only its own element.
    for (int i = 0; i < kThreads; i++) images.emplace_back(new SexyImage());
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it while earlier threads
    // run.
    for (int i = 0; i < kThreads; i++)
        threads.emplace_back([&, i] {
            ++ready;
            // Spins until all six threads have arrived, so that the loads overlap as closely as
            // possible.
            while (ready.load() < kThreads) {}
            EXPECT_TRUE(images[size_t(i)]->Load(std::string("threads/t"), false, true, false));
        });
    for (std::thread& t : threads) t.join();
    for (int i = 1; i < kThreads; i++) EXPECT_EQ(images[size_t(i)]->PeekPicture(), images[0]->PeekPicture());
    Sexy::ImageDataItem* data = Sexy::AcquireImageDataItem("threads/t");
    ASSERT_NE(data, nullptr);
    // Six images hold one reference each and the acquire just above adds the seventh.
    EXPECT_EQ(data->mRefCount, kThreads + 1);
    Sexy::ReleaseImageDataItem("threads/t");
    images.clear();
    EXPECT_EQ(Sexy::AcquireImageDataItem("threads/t"), nullptr);
    EXPECT_EQ(Sexy::AcquireKGraphicItem("threads/t"), nullptr);
}

// The count runs 1, 2 on the second add, 1 after a release, 2 on the acquire, then down to 0 with
// the last two releases, when the entry goes. The second add must return the first entry with its
// first buffer, since earlier holders may still be reading it.
TEST(ImageDataItemTest, AddingAPresentPathKeepsTheEntry)
{
    auto* first = new unsigned char[4]{1, 2, 3, 4};
    auto* second = new unsigned char[4]{9, 9, 9, 9};
    Sexy::ImageDataItem* a = Sexy::AddImageDataItem("dup/x", first, 4, "dup/x.png");
    Sexy::ImageDataItem* b = Sexy::AddImageDataItem("dup/x", second, 4, "dup/x.png");
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->mBuffer, first);
    EXPECT_EQ(b->mRefCount, 2);
    Sexy::ReleaseImageDataItem("dup/x");
    EXPECT_EQ(Sexy::AcquireImageDataItem("dup/x"), a);
    Sexy::ReleaseImageDataItem("dup/x");
    Sexy::ReleaseImageDataItem("dup/x");
    EXPECT_EQ(Sexy::AcquireImageDataItem("dup/x"), nullptr);
    // An empty path is refused with null, and releasing it must do no harm.
    EXPECT_EQ(Sexy::AddImageDataItem("", new unsigned char[1], 1, ""), nullptr);
    Sexy::ReleaseImageDataItem("");
}

TEST(SexyImageAnimTest, FrameFromTime)
{
    struct Case {
        const char* name;
        ImageAnimInfo info;
        int32_t ms;
        int32_t frame;
    };
    ImageAnimInfo once;
    once.mType = Sexy::kAnimOnce;
    once.mFrameDelay = 100;
    once.mCelCount = 4;
    ImageAnimInfo loop = once;
    loop.mType = Sexy::kAnimLoop;
    ImageAnimInfo delays = loop;
    delays.mPerFrameDelays = {50, 100, 10};
    // The sum of the three delays, 50 + 100 + 10, filled in by hand; times wrap at this total.
    delays.mTotalTime = 160;
    ImageAnimInfo mapped = loop;
    mapped.mFrameMap = {3, 2, 1, 0};
    ImageAnimInfo sequence = loop;
    sequence.mType = Sexy::kAnimSequence;
    sequence.mCelCount = 8;
    sequence.mFramesPerSequence = 4;
    ImageAnimInfo zeroDelay = loop;
    zeroDelay.mFrameDelay = 0;
    ImageAnimInfo zeroCels = loop;
    zeroCels.mCelCount = 0;
    // At 100 ms a frame, 400 ms would be frame 4, which playing once holds at 3, while looping
    // takes 450 ms back to 0. With separate delays the frames end at 50, 150 and 160, so 60 is
    // frame 1 and 170 wraps to 10, frame 0. The map turns frame 1 into 2. The sequence wraps at
    // its 4 frames and not at the 8 cels, so 5 becomes 1. A zero delay or zero cels gives frame 0.
    const Case cases[] = {
        {"once before the end", once, 250, 2},
        {"once at the end", once, 400, 3},
        {"once long after", once, 100000, 3},
        {"loop wraps", loop, 450, 0},
        {"per-frame delays", delays, 60, 1},
        {"per-frame delays last", delays, 155, 2},
        {"per-frame delays wrap", delays, 170, 0},
        {"frame map", mapped, 150, 2},
        {"sequence", sequence, 500, 1},
        {"zero delay", zeroDelay, 500, 0},
        {"zero cels", zeroCels, 500, 0},
    };
    for (const Case& c : cases) {
        SexyImage image;  // no back end: no picture
        image.SetAnimInfo(c.info);
        EXPECT_EQ(image.FrameFromTime(c.ms), c.frame) << c.name;
    }
}

TEST(SexyImageLayoutTest, SequenceWrapModeCelsAndDoubledCopy)
{
    SexyImage image;
    ImageAnimInfo info;
    info.mCelCount = 8;
    info.mFramesPerSequence = 4;
    image.SetAnimInfo(info);
    EXPECT_EQ(image.SetSequence(1), 1);
    EXPECT_EQ(image.SetSequence(2), 0);  // 2 x 4 reaches 8
    EXPECT_EQ(image.SetSequence(-3), 0);
    // One sequence is counted, not all 8 cels.
    EXPECT_EQ(image.GetAnimFrameCount(), 4);

    image.SetWrapMode(1);
    image.SetWrapMode(3);
    // The mode 3 was refused and left the earlier 1 in place.
    EXPECT_EQ(image.GetWrapMode(), 1);

    std::vector<uint32_t> pixels(600 * 100);
    // Each pixel holds its own index, so a misplaced row or pixel in the doubled copy shows up.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint32_t(i);
    image.SetPixels(pixels.data(), 600, 100);
    image.SetColumns(0);
    // Zero columns give a cel width of 0 instead of a division by zero.
    EXPECT_EQ(image.GetCelWidth(), 0);
    image.SetColumns(3);
    image.SetRows(2);
    EXPECT_EQ(image.GetCelWidth(), 200);
    EXPECT_EQ(image.GetCelHeight(), 50);
    EXPECT_EQ(image.GetCelRect(3), Sexy::TRect<int32_t>(200, 50, 200, 50));  // column-major: row 1, column 1
    image.SetRowMajor(true);
    // Counting along rows of three, cel 3 is the first of the second row; counting down columns of
    // two, it was the second of the second column.
    EXPECT_EQ(image.GetCelRect(3), Sexy::TRect<int32_t>(0, 50, 200, 50));

    // The caller owns the copy. It stacks the picture twice vertically, so the height goes from
    // 100 to 200 and each half is compared with the source.
    std::unique_ptr<SexyImage> doubled(image.DoubledCopy());
    ASSERT_NE(doubled, nullptr);
    EXPECT_EQ(doubled->GetWidth(), 600);
    EXPECT_EQ(doubled->GetHeight(), 200);
    const uint32_t* twice = doubled->GetPixels();
    EXPECT_TRUE(std::equal(twice, twice + pixels.size(), pixels.begin()));
    EXPECT_TRUE(std::equal(twice + pixels.size(), twice + 2 * pixels.size(), pixels.begin()));

    info.mCelCount = 6;
    image.SetAnimInfo(info);
    EXPECT_EQ(image.EnsureFrames(), 6);
    // Row-major order is still set from above: 4 % 3 is column 1 and 4 / 3 is row 1, hence 200,
    // 50.
    EXPECT_EQ(image.GetFrames()[4].mSource, Sexy::TRect<int32_t>(200, 50, 200, 50));
}
