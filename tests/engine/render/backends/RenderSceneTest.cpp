// Small scenes drawn through every back end (the Direct3D 9 and Direct3D 8 shaped devices and OpenGL),
// read back and compared with expected pixels and with each other.
#include "RenderFixture.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "engine/TestFiles.h"

namespace {

// The tiled tests spell out a source region of exactly this size (460 to 588 by 380 to 476), so a
// change here must be carried over to their numbers.
constexpr int kWidth = 128;
constexpr int kHeight = 96;

using Scene = std::function<void(KWindow*)>;

// createGraphic takes no back end argument, so call this only while a RenderWindow of the wanted
// back end is alive. The caller owns the picture and must drop it before that window goes.
std::unique_ptr<KGraphic> picture()
{
    return std::unique_ptr<KGraphic>(createGraphic());
}

// A solid picture of width x height engine pixels.
std::unique_ptr<KGraphic> solid(int width, int height, uint32_t pixel, bool alpha = true)
{
    // The pixel array dies when this function returns. A picture from here may be drawn, but must
    // not be given refreshFromArray, which goes back to the caller's array. The check is an EXPECT
    // because ASSERT macros cannot be used in a function that returns a value.
    auto p = picture();
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, pixel);
    EXPECT_TRUE(p->makePictureFromArray(pixels.data(), width, height, true, alpha, false, nullptr));
    return p;
}

// Gives a scene a known background, so that untouched pixels can be checked too: clear(w, 0, 0, 1)
// reads back as rgb(0, 0, 255). Called again in mid-scene it wipes what was drawn before.
void clear(KWindow* window, float r, float g, float b)
{
    window->setClearColor(r, g, b, 1);
    window->setWorldView(0, 0, 0, 1, true);
}

// The test parameter is the renderer type. A window lives only for one draw call, so a test that
// draws twice must build its pictures again inside the scene; only plain texel arrays can be
// shared between the two runs.
class RenderScene : public ::testing::TestWithParam<int> {
protected:
    // Draws the scene in a fresh window of the back end and returns the game area.
    std::vector<uint32_t> draw(const Scene& scene)
    {
        RenderWindow w(GetParam(), kWidth, kHeight);
        EXPECT_TRUE(w.created);
        if (!w.created) return {};
        // An ASSERT that fails inside a scene only leaves the scene's lambda: the test is marked
        // as failed, but the read below still happens. Pictures and batches local to the scene are
        // destroyed on its return, while the window still exists.
        scene(w.window.get());
        auto pixels = w.read();
        EXPECT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
        return pixels;
    }
    // Rows are stored top first without padding, so (10, 20) is element 20 * 128 + 10 = 2570.
    // There is no bounds check, which is why the tests assert that the pixels are not empty before
    // they probe them.
    static uint32_t at(const std::vector<uint32_t>& p, int x, int y) { return p[y * kWidth + x]; }
};

// Compares red, green and blue separately and ignores alpha, whereas an EXPECT_EQ against rgb()
// also demands an alpha of 255. A tolerance of 0 asks for the exact colour; 2 leaves room for
// rounding in blends.
void expectColour(uint32_t pixel, int r, int g, int b, int tolerance, const char* what)
{
    EXPECT_NEAR(red(pixel), r, tolerance) << what;
    EXPECT_NEAR(green(pixel), g, tolerance) << what;
    EXPECT_NEAR(blue(pixel), b, tolerance) << what;
}

TEST_P(RenderScene, FilledRectangleCoversExactlyItsPixels)
{
    auto pixels = draw([](KWindow* w) {
        clear(w, 0, 0, 0);
        // The right and bottom edges are exclusive: columns 10 to 29 and rows 20 to 24 are filled.
        // The probes take two opposite corners inside and one pixel just beyond each of the four
        // sides.
        picture()->fillRectangle(10, 20, 30, 25, 1, 0, 0, 1);
    });
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(at(pixels, 10, 20), rgb(255, 0, 0));
    EXPECT_EQ(at(pixels, 29, 24), rgb(255, 0, 0));
    EXPECT_EQ(at(pixels, 9, 22), rgb(0, 0, 0));
    EXPECT_EQ(at(pixels, 30, 22), rgb(0, 0, 0));
    EXPECT_EQ(at(pixels, 15, 19), rgb(0, 0, 0));
    EXPECT_EQ(at(pixels, 15, 25), rgb(0, 0, 0));
}

TEST_P(RenderScene, PlainBlitCopiesTexelsOneToOne)
{
    std::vector<uint32_t> texels(16);
    // Red alone already differs for each texel, so a swapped or shifted texel cannot go unnoticed.
    // Texel 5, for example, is (80, 175, 80), and the largest value reached by red and blue is
    // 240.
    for (int i = 0; i < 16; ++i) texels[i] = KImagePixel(i * 16, 255 - i * 16, (i % 4) * 80, 255);
    auto pixels = draw([&](KWindow* w) {
        clear(w, 0, 0, 0);
        auto p = picture();
        ASSERT_TRUE(p->makePictureFromArray(texels.data(), 4, 4, true, false, false, nullptr));
        p->drawRegion(0, 0, 4, 4, 40, 30, false, false);
        // The first flag mirrors the picture left to right. It covers columns 50 to 53, so source
        // column 0 lands on 53 and column 3 on 50, hence the 53 - x in the check below.
        p->drawRegion(0, 0, 4, 4, 50, 30, true, false);
    });
    ASSERT_FALSE(pixels.empty());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(at(pixels, 40 + x, 30 + y), texels[y * 4 + x] | 0xFF000000u) << x << "," << y;
            EXPECT_EQ(at(pixels, 53 - x, 30 + y), texels[y * 4 + x] | 0xFF000000u) << "flipped " << x << "," << y;
        }
    }
    // The columns directly left and right of the unflipped copy must stay background, so the blit
    // is neither wider than four pixels nor shifted.
    EXPECT_EQ(at(pixels, 39, 30), rgb(0, 0, 0));
    EXPECT_EQ(at(pixels, 44, 30), rgb(0, 0, 0));
}

TEST_P(RenderScene, BlendedAndModulatedBlits)
{
    auto pixels = draw([](KWindow* w) {
        clear(w, 0, 0, 1);
        // An alpha of 128 weighs the source with 128/255 and the blue behind it with 127/255,
        // which gives (128, 0, 127).
        auto half = solid(8, 8, KImagePixel(255, 0, 0, 128));
        half->drawRegionBlended(0, 0, 8, 8, 4, 4, false, false);
        auto white = solid(8, 8, KImagePixel(255, 255, 255, 255));
        // The modulation colour is multiplied into the texels: white times 0.5 is 127.5, which may
        // round either way, so the check on this square allows a small tolerance.
        white->setModulationColor(1, 0.5f, 0, 1);
        white->drawRegionBlended(0, 0, 8, 8, 20, 4, false, false);
        auto additive = solid(8, 8, KImagePixel(0, 255, 0, 255));
        // Here source and background are summed: (0, 255, 0) on (0, 0, 255) gives (0, 255, 255).
        // No channel needs rounding, so the check is exact.
        additive->setBlendMode(0);
        additive->drawRegionBlended(0, 0, 8, 8, 36, 4, false, false);
        auto multiply = solid(8, 8, KImagePixel(128, 128, 128, 255));
        // Here the background is scaled by the source: blue becomes 255 * 128 / 255 = 128, while
        // red and green stay 0 because the background has none.
        multiply->setBlendMode(5);
        multiply->drawRegionBlended(0, 0, 8, 8, 52, 4, false, false);
    });
    ASSERT_FALSE(pixels.empty());
    expectColour(at(pixels, 6, 6), 128, 0, 127, 2, "half-transparent red over blue");
    expectColour(at(pixels, 22, 6), 255, 128, 0, 2, "white modulated by (1, 0.5, 0)");
    expectColour(at(pixels, 38, 6), 0, 255, 255, 0, "additive green on blue");
    expectColour(at(pixels, 54, 6), 0, 0, 128, 2, "multiply by half grey");
}

TEST_P(RenderScene, MaskedBlitTakesAlphaFromTheMask)
{
    auto pixels = draw([](KWindow* w) {
        clear(w, 0, 0, 0);
        auto colour = solid(8, 8, KImagePixel(0, 255, 0, 255));
        std::vector<uint32_t> maskPixels(64);
        // Only alpha varies in this mask: columns 0 to 3 are opaque and 4 to 7 transparent. Drawn
        // at x = 10, probe 11 falls on mask column 1 and probe 16 on column 6.
        for (int i = 0; i < 64; ++i) maskPixels[i] = KImagePixel(255, 255, 255, (i % 8) < 4 ? 255 : 0);
        auto mask = picture();
        ASSERT_TRUE(mask->makePictureFromArray(maskPixels.data(), 8, 8, true, true, false, nullptr));
        colour->drawRegionWithMask(0, 0, 8, 8, mask.get(), 0, 0, 8, 8, 10, 10, 18, 18, false, false);
        // A null mask must make the call draw nothing, rather than draw the colour picture without
        // a mask.
        colour->drawRegionWithMask(0, 0, 8, 8, nullptr, 0, 0, 8, 8, 30, 10, 38, 18, false, false);
    });
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(at(pixels, 11, 12), rgb(0, 255, 0)) << "mask opaque";
    EXPECT_EQ(at(pixels, 16, 12), rgb(0, 0, 0)) << "mask transparent";
    EXPECT_EQ(at(pixels, 32, 12), rgb(0, 0, 0)) << "no mask picture: nothing drawn";
}

TEST_P(RenderScene, RenderTargetDrawnBackKeepsItsRowsTopDown)
{
    auto pixels = draw([](KWindow* w) {
        clear(w, 0, 0, 1);
        auto target = picture();
        ASSERT_TRUE(target->makeRenderTarget(32, 32, true, true, false));
        target->beginRenderToTarget();
        // The two blocks are placed unevenly on purpose of the probes: red fills the top rows at
        // full width, green only the left half of the bottom rows. A target drawn upside down
        // would show green at (62, 12) instead of red.
        target->fillRectangle(0, 0, 32, 8, 1, 0, 0, 1);
        target->fillRectangle(0, 24, 16, 32, 0, 1, 0, 1);
        target->endRenderToTarget();
        // Drawn only after the target is ended, so it goes to the window. The offset is (60, 10):
        // probe (62, 38) is target pixel (2, 28) in the green block, and (85, 38) is (25, 28),
        // which nothing painted, so blending lets the blue background through.
        target->drawRegionBlended(0, 0, 32, 32, 60, 10, false, false);
    });
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(at(pixels, 62, 12), rgb(255, 0, 0)) << "the target's top rows land on top";
    EXPECT_EQ(at(pixels, 62, 38), rgb(0, 255, 0)) << "its bottom-left block stays bottom left";
    EXPECT_EQ(at(pixels, 85, 38), rgb(0, 0, 255)) << "cleared to transparent at its first begin";
    EXPECT_EQ(at(pixels, 62, 25), rgb(0, 0, 255));
}

// The game reads its screenshots between frames, while the render target of the whole frame may still be
// bound: the window's back buffer is read all the same, its top rows on top.
TEST_P(RenderScene, TheBackBufferIsReadWhileARenderTargetIsBound)
{
    // Makes the window itself instead of using draw(), because the read has to happen while the
    // target is still bound. The window is declared before the target, so the target is destroyed
    // first.
    RenderWindow w(GetParam(), kWidth, kHeight);
    ASSERT_TRUE(w.created);
    clear(w.window.get(), 0, 0, 1);
    picture()->fillRectangle(0, 0, kWidth, 8, 1, 0, 0, 1);
    auto target = picture();
    ASSERT_TRUE(target->makeRenderTarget(32, 32, true, true, false));
    target->beginRenderToTarget();
    target->fillRectangle(0, 0, 32, 32, 0, 1, 0, 1);
    // This must stay between begin and end of the target; after the end the test would only repeat
    // an ordinary read.
    const auto pixels = w.read();
    target->endRenderToTarget();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_EQ(at(pixels, 5, 2), rgb(255, 0, 0)) << "the back buffer's top rows, on top";
    EXPECT_EQ(at(pixels, 5, kHeight - 3), rgb(0, 0, 255));
    // This point lies inside the 32x32 area painted green in the target, so a read from the wrong
    // surface would show green here. The probe near the bottom would be red if the rows came back
    // upside down.
    EXPECT_EQ(at(pixels, 20, 20), rgb(0, 0, 255)) << "not the target's picture";
}

TEST_P(RenderScene, LinesAndTextBatches)
{
    auto pixels = draw([](KWindow* w) {
        clear(w, 0, 0, 0);
        // The line lies at half a pixel. The check below accepts row 59, 60 or 61, but exactly one
        // of them may be lit, so neither a doubled nor a missing line passes.
        picture()->drawLineSegment(10, 60.5f, 40, 60.5f, 1, 1, 1, 1);
        // A glyph page: an 8x8 opaque white square with a transparent border.
        std::vector<uint32_t> page(16 * 16, 0);
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x) page[y * 16 + x] = KImagePixel(255, 255, 255, 255);
        auto glyphs = picture();
        ASSERT_TRUE(glyphs->makePictureFromArray(page.data(), 16, 16, true, true, false, nullptr));
        glyphs->setModulationColor(1, 1, 0, 1);
        std::unique_ptr<KBatch> batch(createBatch());
        ASSERT_TRUE(batch->allocateQuads(200));
        batch->beginBatch(glyphs.get());
        // At scale 1 each glyph covers eight pixels, with two free ones before the next: glyph 0
        // spans columns 60 to 67 and glyph 1 starts at 70. The probes take the first and last
        // pixel and the one just beyond. White texels times the picture's modulation colour give
        // yellow.
        for (int i = 0; i < 3; ++i) batch->addBlitScaled(4, 4, 12, 12, 60.0f + i * 10, 70, 1.0f, 1.0f, 0, 0);
        batch->endBatch();
    });
    ASSERT_FALSE(pixels.empty());
    int lit = 0;
    for (int y = 59; y <= 61; ++y) lit += at(pixels, 25, y) == rgb(255, 255, 255);
    EXPECT_EQ(lit, 1) << "a one-pixel line";
    EXPECT_EQ(at(pixels, 5, 60), rgb(0, 0, 0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(at(pixels, 60 + i * 10, 70), rgb(255, 255, 0)) << "glyph " << i;
        EXPECT_EQ(at(pixels, 67 + i * 10, 77), rgb(255, 255, 0)) << "glyph " << i;
        EXPECT_EQ(at(pixels, 68 + i * 10, 70), rgb(0, 0, 0)) << "glyph " << i;
    }
}

// A quad batch (as the text faces allocate it) draws coloured triangles too, with the pixels of a batch of
// pre-transformed vertices.
TEST_P(RenderScene, QuadBatchesDrawColouredTrianglesAsPreTransformedOnesDo)
{
    std::vector<uint32_t> texels(8 * 8, KImagePixel(255, 255, 255, 255));
    auto scene = [&texels](bool quads) {
        // The flag is captured by value because it is a parameter of the outer lambda and is gone
        // by the time draw() runs the returned one. The texels live in the test body, so a
        // reference to them is enough.
        return [&texels, quads](KWindow* w) {
            clear(w, 0, 0, 0);
            auto p = picture();
            ASSERT_TRUE(p->makePictureFromArray(texels.data(), 8, 8, true, true, false, nullptr));
            std::unique_ptr<KBatch> batch(createBatch());
            ASSERT_TRUE(quads ? batch->allocateQuads(64) : batch->allocateVertices(384, K_BATCH_DYNAMIC_TRANSFORMED));
            batch->beginBatch(p.get());
            // The source corners come first, then the data of each destination corner, ending in
            // red, green and blue. White texels times (1, 0.5, 0.25) give about (255, 128, 64).
            batch->addColouredTriangle(0, 0, 8, 0, 0, 8, 10, 10, 0, 1, 1, 0.5f, 0.25f, 70, 10, 0, 1, 1, 0.5f, 0.25f, 10,
                                       70, 0, 1, 1, 0.5f, 0.25f);
            batch->endBatch();
        };
    };
    const auto transformed = draw(scene(false));
    const auto quads = draw(scene(true));
    ASSERT_FALSE(transformed.empty());
    expectColour(at(transformed, 20, 20), 255, 128, 64, 2, "inside the triangle");
    // The long side runs from (70, 10) to (10, 70), where x + y is 80. Probe (20, 20) with sum 40
    // is inside, (60, 60) with sum 120 is outside.
    EXPECT_EQ(at(transformed, 60, 60), rgb(0, 0, 0)) << "beyond its long side";
    // The two runs must match exactly, edge pixels included; the probes above only make sure that
    // they do not agree on a wrong or blank picture.
    EXPECT_EQ(quads, transformed);
}

// An 800x600 picture whose every texel encodes its position, so any seam or walk error shows.
std::vector<uint32_t> positionTexels()
{
    std::vector<uint32_t> texels(800 * 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            texels[y * 800 + x] = KImagePixel(x & 0xFF, y & 0xFF, (x >> 8) | ((y >> 8) << 4), 255);
    return texels;
}

// Pixels of the game area that differ from the picture's region starting at (left, top).
int pixelsOffRegion(const std::vector<uint32_t>& pixels, const std::vector<uint32_t>& texels, int left, int top)
{
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (pixels[y * kWidth + x] != (texels[(top + y) * 800 + left + x] | 0xFF000000u)) ++wrong;
        }
    }
    return wrong;
}

TEST_P(RenderScene, TiledPictureDrawsAcrossItsSeams)
{
    // An 800x600 picture goes into the fixed seven-tile list over two textures.
    const std::vector<uint32_t> texels = positionTexels();
    auto pixels = draw([&](KWindow* w) {
        clear(w, 0, 0, 0);
        auto p = picture();
        ASSERT_TRUE(p->makePictureFromArray(texels.data(), 800, 600, true, false, true, nullptr));
        // These two checks keep the test honest: if the picture ended up in a single tile, the
        // comparison below would pass without touching a seam.
        ASSERT_TRUE(p->isTiled());
        ASSERT_TRUE(p->hasSeveralTiles());
        // The region is 128 by 96, as large as the game area, so drawing it at the origin leaves
        // no background and each pixel can be compared.
        p->drawRegion(460, 380, 588, 476, 0, 0, false, false);
    });
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixelsOffRegion(pixels, texels, 460, 380), 0);
}

TEST_P(RenderScene, TiledPictureMapsAcrossItsSeams)
{
    // The same seven-tile picture as a mapped quad whose destination is its source region moved to the
    // origin: both triangles of the quad are cut at every seam, and each piece must keep its texels.
    const std::vector<uint32_t> texels = positionTexels();
    auto pixels = draw([&](KWindow* w) {
        clear(w, 0, 0, 0);
        auto p = picture();
        ASSERT_TRUE(p->makePictureFromArray(texels.data(), 800, 600, true, false, true, nullptr));
        ASSERT_TRUE(p->hasSeveralTiles());
        // Source and destination corners are listed in the same order, clockwise from the top
        // left. Both are the same size, so each pixel takes exactly one texel and the comparison
        // can be exact.
        p->drawMappedQuad(460, 380, 588, 380, 588, 476, 460, 476, 0, 0, kWidth, 0, kWidth, kHeight, 0, kHeight);
    });
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixelsOffRegion(pixels, texels, 460, 380), 0);
}

// Writes the pixels as a PNG file in the working folder, named per process (tests run in parallel).
std::string writePng(const char* name, int width, int height, const std::vector<uint32_t>& pixels)
{
    const std::string path = std::string(name) + "-" + std::to_string(getpid()) + ".png";
    KImage image;
    image.copyPixels(width, height, true, pixels.data());
    unsigned char* bytes = nullptr;
    size_t size = 0;
    // The encoder returns a new[] buffer that has to be released here. Its size is passed on
    // explicitly because PNG data contains zero bytes, which would end a plain C string early.
    EXPECT_TRUE(image.encode(K_IMAGE_PNG, &bytes, &size, 0));
    enginetest::writeText(path, std::string(reinterpret_cast<char*>(bytes), size));
    delete[] bytes;
    return path;
}

TEST_P(RenderScene, NestedTargetsResumeAndTheOldestOfFiveFallsOff)
{
    // Has to exist before the scene runs, since the message checked at the end is logged during
    // drawing.
    enginetest::LogCapture log;
    auto pixels = draw([](KWindow* w) {
        clear(w, 0, 0, 0);
        std::vector<std::unique_ptr<KGraphic>> targets;
        for (int i = 0; i < 5; ++i) {
            targets.push_back(picture());
            ASSERT_TRUE(targets.back()->makeRenderTarget(16, 16, true, true, false));
        }
        auto pen = picture();
        // A target left open is ended at the flip.
        targets[0]->beginRenderToTarget();
        // The flip comes while target 0 is still open. The white square drawn after it must show
        // up on the screen and not in that target, which the probe at (104, 4) confirms.
        w->flipBackBuffer(false);
        clear(w, 0, 0, 0);
        pen->fillRectangle(100, 0, 110, 10, 1, 1, 1, 1);

        // Each target gets a stripe when begun and one more after the target nested in it ended.
        for (int i = 0; i < 5; ++i) {
            // Each target is begun while the previous one is still open. Four can be kept for
            // resuming, so the fifth begin pushes out target 0.
            targets[i]->beginRenderToTarget();
            pen->fillRectangle(0, 0, 16, 4, 1, 0, 0, 1);
        }
        for (int i = 4; i >= 1; --i) {
            // Ending target 4 resumes 3, so the green stripe goes into 3, and so on down to 1.
            // When 1 ends, target 0 is no longer remembered and the last stripe lands on the
            // screen at rows 8 to 11, clear of the areas probed later.
            targets[i]->endRenderToTarget();
            pen->fillRectangle(0, 8, 16, 12, 0, 1, 0, 1);  // into the resumed target, or the screen last
        }
        // Target 0 is ended too, although it was pushed out. Drawing must still go to the screen
        // afterwards, or the copies in the next line would not appear.
        targets[0]->endRenderToTarget();
        // Target i is copied to x = 20 * i, y = 40. Its red stripe then covers rows 40 to 43 and
        // its green one rows 48 to 51, which the probes hit at 41 and 49.
        for (int i = 0; i < 5; ++i) targets[i]->drawRegion(0, 0, 16, 16, 20 * i, 40, false, false);
    });
    ASSERT_FALSE(pixels.empty());
    for (int i = 0; i < 5; ++i) expectColour(at(pixels, 20 * i + 5, 40 + 1), 255, 0, 0, 0, "begun");
    expectColour(at(pixels, 5, 40 + 9), 0, 0, 0, 0, "the first target fell off the stack: never resumed");
    for (int i = 1; i < 4; ++i) expectColour(at(pixels, 20 * i + 5, 40 + 9), 0, 255, 0, 0, "resumed");
    expectColour(at(pixels, 85, 40 + 9), 0, 0, 0, 0, "the innermost target is never resumed");
    expectColour(at(pixels, 104, 4), 255, 255, 255, 0, "after the flip drawing reaches the screen");
    const char* line = GetParam() == K_RENDERER_D3D9   ? "D3D9: missing endRenderToTarget"
                       : GetParam() == K_RENDERER_D3D8 ? "D3D8: missing endRenderToTarget"
                                                       : "OpenGL: missing endRenderToTarget";
    EXPECT_TRUE(log.contains(line));
}

TEST_P(RenderScene, FilePicturesLoadInOneOrTwoStepsAndWithMasks)
{
    std::vector<uint32_t> colour(8 * 8);
    for (int i = 0; i < 64; ++i) colour[i] = i < 32 ? KImagePixel(255, 0, 0, 255) : KImagePixel(0, 0, 255, 255);
    std::vector<uint32_t> mask(8 * 8);
    // Only green varies in this mask file; alpha is 255 throughout. The expected transparent right
    // half therefore shows that a mask file gives its opacity through the colour, not through its
    // alpha channel.
    for (int i = 0; i < 64; ++i) mask[i] = KImagePixel(0, (i % 8) < 4 ? 255 : 0, 0, 255);
    const std::string colourPath = writePng("colour", 8, 8, colour);
    const std::string maskPath = writePng("mask", 8, 8, mask);

    auto pixels = draw([&](KWindow* w) {
        clear(w, 0, 0, 0);
        auto whole = picture();
        ASSERT_TRUE(whole->loadPicture(colourPath.c_str(), true, true, false, 0, nullptr));
        whole->drawRegion(0, 0, 8, 8, 0, 0, false, false);

        auto twoSteps = picture();
        // The number before the last argument selects the step: 0 does all the work at once, 1
        // only decodes, 2 uploads what was decoded, and 3 is refused. The size is known after step
        // 1, but a draw leaves the screen unchanged until step 2 has run on the same object.
        ASSERT_TRUE(twoSteps->loadPicture(colourPath.c_str(), true, true, false, 1, nullptr));
        EXPECT_EQ(twoSteps->getPictureWidth(), 8.0f) << "decoded only";
        twoSteps->drawRegion(0, 0, 8, 8, 10, 0, false, false);  // nothing uploaded yet
        ASSERT_TRUE(twoSteps->loadPicture(colourPath.c_str(), true, true, false, 2, nullptr));
        twoSteps->drawRegion(0, 0, 8, 8, 20, 0, false, false);
        EXPECT_FALSE(twoSteps->loadPicture(colourPath.c_str(), true, true, false, 3, nullptr));
        EXPECT_FALSE(picture()->loadPicture("no-such-picture.png", true, true, false, 0, nullptr));

        auto masked = picture();
        ASSERT_TRUE(masked->loadPictureWithMask(colourPath.c_str(), maskPath.c_str(), true, false, 0, nullptr));
        masked->drawRegionBlended(0, 0, 8, 8, 30, 0, false, false);
        auto maskedTwoSteps = picture();
        // The masked load follows the same two steps, with both paths given each time. A missing
        // mask file must fail the whole load, even though the colour file exists.
        ASSERT_TRUE(maskedTwoSteps->loadPictureWithMask(colourPath.c_str(), maskPath.c_str(), true, false, 1, nullptr));
        ASSERT_TRUE(maskedTwoSteps->loadPictureWithMask(colourPath.c_str(), maskPath.c_str(), true, false, 2, nullptr));
        maskedTwoSteps->drawRegionBlended(0, 0, 8, 8, 40, 0, false, false);
        EXPECT_FALSE(picture()->loadPictureWithMask(colourPath.c_str(), "no-such-mask.png", true, false, 0, nullptr));
    });
    // The files are removed before the first ASSERT that could leave the test, so a failed read
    // does not leave them behind.
    std::remove(colourPath.c_str());
    std::remove(maskPath.c_str());
    ASSERT_FALSE(pixels.empty());
    struct Probe {
        int x, y;
        uint32_t expected;
        const char* what;
    };
    // The pictures stand at multiples of 10, so the last digit of x is the picture column: 1 is in
    // the mask's opaque half and 6 in its transparent half. Row 1 is in the red top half, row 6 in
    // the blue bottom half.
    const Probe probes[] = {
        {1, 1, rgb(255, 0, 0), "one step, top"},        {1, 6, rgb(0, 0, 255), "one step, bottom"},
        {11, 1, rgb(0, 0, 0), "decoded, not drawn"},    {21, 1, rgb(255, 0, 0), "uploaded by mode 2"},
        {21, 6, rgb(0, 0, 255), "mode 2, bottom"},      {31, 1, rgb(255, 0, 0), "mask opaque"},
        {36, 1, rgb(0, 0, 0), "mask transparent"},      {31, 6, rgb(0, 0, 255), "mask opaque, bottom"},
        {41, 6, rgb(0, 0, 255), "masked in two steps"}, {46, 6, rgb(0, 0, 0), "masked in two steps, transparent"},
    };
    for (const Probe& p : probes) EXPECT_EQ(at(pixels, p.x, p.y), p.expected) << p.what;
}

TEST_P(RenderScene, RefreshedArraysAndCapturedScreens)
{
    auto pixels = draw([](KWindow* w) {
        clear(w, 0, 0, 1);
        picture()->fillRectangle(50, 50, 60, 60, 1, 1, 0, 1);
        auto shot = picture();
        // The capture must come before the second clear: the picture has to keep the old screen,
        // with its yellow square on blue, after the window itself has turned black.
        ASSERT_TRUE(shot->captureBackBuffer(nullptr, false, nullptr));
        EXPECT_EQ(shot->getPictureWidth(), static_cast<float>(kWidth));
        EXPECT_EQ(shot->getPictureHeight(), static_cast<float>(kHeight));
        clear(w, 0, 0, 0);
        // The copy moves the screen content by (55, 25). Probe (110, 80) therefore shows captured
        // pixel (55, 55) inside the square, and (102, 72) shows (47, 47) on the blue around it.
        shot->drawRegion(45, 45, 65, 65, 100, 70, false, false);
        // This array must outlive the picture's use, because refreshFromArray takes no argument
        // and reads the caller's memory again. Changing the array alone does not alter what is
        // drawn.
        std::vector<uint32_t> own(4 * 4, KImagePixel(255, 0, 0, 255));
        auto p = picture();
        ASSERT_TRUE(p->makePictureFromArray(own.data(), 4, 4, true, true, false, nullptr));
        std::fill(own.begin(), own.end(), KImagePixel(0, 255, 0, 255));
        p->drawRegion(0, 0, 4, 4, 0, 0, false, false);  // still the first upload
        p->refreshFromArray();
        p->drawRegion(0, 0, 4, 4, 10, 0, false, false);
    });
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(at(pixels, 1, 1), rgb(255, 0, 0));
    EXPECT_EQ(at(pixels, 11, 1), rgb(0, 255, 0)) << "refreshed from the caller's array";
    EXPECT_EQ(at(pixels, 55, 55), rgb(0, 0, 0)) << "the screen was cleared after the capture";
    EXPECT_EQ(at(pixels, 110, 80), rgb(255, 255, 0)) << "the captured square";
    EXPECT_EQ(at(pixels, 102, 72), rgb(0, 0, 255)) << "around it, the captured background";
}

// Unscaled sprites at whole pixels are drawn with nearest sampling: the pixels must be those bilinear
// filtering gives. One scaled sprite off screen makes the same batch take the filtered path.
TEST_P(RenderScene, ExactSpritesGiveThePixelsOfFilteredOnes)
{
    std::vector<uint32_t> texels(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) texels[y * 16 + x] = KImagePixel(x * 16, y * 16, (x ^ y) * 16, 96 + (x + y) * 5);
    auto scene = [&](bool forceFiltered) {
        return [&texels, forceFiltered](KWindow* w) {
            clear(w, 0.2f, 0.3f, 0.4f);
            auto p = picture();
            p->setFiltering(true);
            ASSERT_TRUE(p->makePictureFromArray(texels.data(), 16, 16, true, true, false, nullptr));
            std::unique_ptr<KBatch> batch(createBatch());
            ASSERT_TRUE(batch->allocateQuads(64));
            batch->beginBatch(p.get());
            // The six sprites cover all four flag combinations: neither for 0 and 4, only the
            // first for 1 and 3, only the second for 2, both for 5. Positions are whole pixels,
            // and the last sprite ends at column 115, inside the window.
            for (int i = 0; i < 6; ++i)
                batch->addBlit(0, 0, 16, 16, 5.0f + i * 19, 7.0f + (i % 3) * 23, i % 2 == 1, i % 3 == 2);
            batch->addBlit(3, 2, 11, 13, 40, 80, false, false);  // part of the picture
            // At (-200, -200) and 24 pixels wide, this sprite ends far left of the screen. It
            // changes no pixel itself, so any difference between the two runs comes from how the
            // others were sampled.
            if (forceFiltered) batch->addBlitScaled(0, 0, 16, 16, -200, -200, 1.5f, 1, 0, 0);
            batch->endBatch();
        };
    };
    const auto exact = draw(scene(false));
    const auto filtered = draw(scene(true));
    ASSERT_FALSE(exact.empty());
    EXPECT_EQ(exact, filtered);
    EXPECT_NE(at(exact, 10, 12), rgb(51, 76, 102)) << "the sprites were drawn";
}

// A picture built from pixels that fits one page keeps its edge tiles in the same texture as its main tile:
// a batch draws its turned triangles with exactly the pixels of the tile walk. The seven-tile picture over
// two textures must go on walking its tiles.
TEST_P(RenderScene, OnePagePictureBatchesLikeItsTileWalk)
{
    std::vector<uint32_t> texels(40 * 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) texels[y * 40 + x] = KImagePixel(x * 6, y * 10, (x ^ y) * 8, 128 + x + y);
    // Two turned triangles of the picture, source corners in texels, destinations in pixels.
    const float source[2][6] = {{0, 0, 40, 0, 40, 24}, {0, 0, 40, 24, 0, 24}};
    const float destination[2][6] = {{20, 10, 90.5f, 30, 70, 80.25f}, {20, 10, 70, 80.25f, 5, 50}};
    auto scene = [&](bool filtered, bool batched) {
        return [&, filtered, batched](KWindow* w) {
            clear(w, 0.1f, 0.2f, 0.3f);
            auto p = picture();
            p->setFiltering(filtered);
            ASSERT_TRUE(p->makePictureFromArray(texels.data(), 40, 24, true, true, true, nullptr));
            ASSERT_TRUE(p->hasSeveralTiles());
            ASSERT_TRUE(p->drawsAsOneTexture());
            p->setBlendMode(1);
            p->setModulationColor(1.0f, 0.75f, 0.5f, 0.875f);
            // Pre-transformed vertices, as the 2D drawing context allocates them.
            std::unique_ptr<KBatch> batch(createBatch());
            ASSERT_TRUE(batch->allocateVertices(384, K_BATCH_DYNAMIC_TRANSFORMED));
            // The batched and the walked run use the same picture state, including blend mode and
            // modulation, so the picture's tint has to reach the batch as well. The corner colours
            // of the batch are all 1 and add nothing of their own.
            if (batched) batch->beginBatch(p.get());
            for (int t = 0; t < 2; ++t) {
                const float* s = source[t];
                const float* d = destination[t];
                if (batched)
                    batch->addColouredTriangle(s[0], s[1], s[2], s[3], s[4], s[5], d[0], d[1], 0, 1, 1, 1, 1, d[2],
                                               d[3], 0, 1, 1, 1, 1, d[4], d[5], 0, 1, 1, 1, 1);
                else
                    p->drawMappedQuad(s[0], s[1], s[2], s[3], s[4], s[5], s[4], s[5], d[0], d[1], d[2], d[3], d[4],
                                      d[5], d[4], d[5]);
            }
            if (batched) batch->endBatch();
        };
    };
    for (bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered" : "nearest");
        const auto walked = draw(scene(filtered, false));
        const auto batched = draw(scene(filtered, true));
        ASSERT_FALSE(walked.empty());
        int differ = 0, most = 0, firstX = -1, firstY = -1;
        // Gathers details for the failure message only: the number of differing pixels, the
        // position of the first one (element 2570 is x 10, y 20) and the largest gap in any
        // channel, alpha included. The test itself asks for no difference at all.
        for (size_t i = 0; i < walked.size() && i < batched.size(); ++i) {
            if (walked[i] == batched[i]) continue;
            if (differ++ == 0) firstX = int(i % kWidth), firstY = int(i / kWidth);
            for (int s = 0; s < 32; s += 8)
                most = std::max(most, std::abs(int((walked[i] >> s) & 255) - int((batched[i] >> s) & 255)));
        }
        EXPECT_EQ(differ, 0) << "largest channel difference " << most << ", first at " << firstX << "," << firstY;
        EXPECT_NE(at(walked, 50, 40), rgb(25, 51, 76)) << "the triangles were drawn";
    }

    const std::vector<uint32_t> large = positionTexels();
    // Nothing is drawn here and the returned pixels are dropped; draw() only supplies the live
    // window that the pictures need. A picture over two textures must deny being one texture,
    // while an untiled one must confirm it.
    draw([&](KWindow*) {
        auto p = picture();
        ASSERT_TRUE(p->makePictureFromArray(large.data(), 800, 600, true, false, true, nullptr));
        EXPECT_FALSE(p->drawsAsOneTexture());
        auto plain = picture();
        ASSERT_TRUE(plain->makePictureFromArray(texels.data(), 40, 24, true, true, false, nullptr));
        EXPECT_TRUE(plain->drawsAsOneTexture());
    });
}

// Runs each RenderScene test once per back end, with the back end's name at the end of the test
// name.
INSTANTIATE_TEST_SUITE_P(AllBackEnds, RenderScene, ::testing::Values(K_RENDERER_D3D9, K_RENDERER_GL, K_RENDERER_D3D8),
                         backEndName);

// One scene with transformed, tiled and mapped pictures, drawn by every back end: Direct3D and OpenGL may
// differ only by filtering and rounding.
TEST(BackEndComparison, AllBackEndsDrawTheSameScene)
{
    std::vector<uint32_t> texels(64 * 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) texels[y * 64 + x] = KImagePixel(x * 4, y * 5, (x + y) * 2, 255);
    auto scene = [&](KWindow* w) {
        clear(w, 0.1f, 0.2f, 0.3f);
        auto p = picture();
        p->setFiltering(true);
        ASSERT_TRUE(p->makePictureFromArray(texels.data(), 64, 48, true, true, false, nullptr));
        p->drawRegion(0, 0, 64, 48, 2, 2, false, false);
        p->drawRegionTransformedBlended(0, 0, 32, 32, 70, 10, 30, 1.5f, 0.8f, false, true, 0, 0);
        p->drawMappedQuad(0, 0, 64, 0, 64, 48, 0, 48, 10, 60, 60, 55, 64, 90, 5, 94);
        p->drawStretchedRotated(0, 0, 64, 48, 70, 60, 120, 90, 1.0f, 0, true, false, 0, 0);
        picture()->fillQuad(100, 5, 120, 10, 125, 40, 95, 30, 0.2f, 0.9f, 0.4f, 0.7f);
    };
    std::map<int, std::vector<uint32_t>> results;
    for (int type : {K_RENDERER_D3D9, K_RENDERER_GL, K_RENDERER_D3D8}) {
        // Only one window exists at a time: it closes at the end of each round and resets the
        // renderer type before the next back end starts. The pixels are copied out first, so they
        // survive it.
        RenderWindow w(type, kWidth, kHeight);
        ASSERT_TRUE(w.created);
        scene(w.window.get());
        results[type] = w.read();
        // The comparison below runs over the size of one result and indexes another with it, so
        // equal sizes are a precondition.
        ASSERT_EQ(results[type].size(), static_cast<size_t>(kWidth * kHeight));
    }
    EXPECT_EQ(results[K_RENDERER_D3D8], results[K_RENDERER_D3D9]) << "the two Direct3D back ends draw alike";
    const auto& a = results[K_RENDERER_D3D9];
    const auto& b = results[K_RENDERER_GL];
    int far = 0;
    int maxDifference = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // A pixel's difference is that of its worst colour channel; alpha is left out. Gaps of up
        // to 8 pass as filtering and rounding.
        const int d = std::max(
            {std::abs(red(a[i]) - red(b[i])), std::abs(green(a[i]) - green(b[i])), std::abs(blue(a[i]) - blue(b[i]))});
        maxDifference = std::max(maxDifference, d);
        if (d > 8) ++far;
    }
    // Edges of rotated and mapped shapes may round to a neighbouring pixel.
    EXPECT_LT(far, static_cast<int>(a.size() / 100)) << "largest difference " << maxDifference;
}

}  // namespace
