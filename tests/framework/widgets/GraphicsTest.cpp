/*
 * Drives the drawing context against fake back ends that log each call as text, then compares the
 * numbers in that text with hand-worked coordinates and colours. Where a call lands depends on the
 * draw: picture quads on the drawn image's log, fills and lines on the log of the context's
 * mDrawImage, box and triangle draws on a batch, and matrix and clip on the window. Logs keep
 * growing within a test, so some tests clear them before counting again. The current render target
 * is shared by all contexts, which is why switching, image destruction and the fixture's teardown
 * all deal with it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "framework/widgets/Graphics.h"
#include "framework/widgets/GraphicsAutoState.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/Transform.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "framework/widgets/WorldMatrixSource.h"

using Sexy::Color;
using Sexy::Graphics;
using Sexy::SexyImage;
using Sexy::SexyTriVertex;
using Sexy::TRect;
using widgets_test::CallNumbers;
using widgets_test::UploadedImage;

namespace {

class GraphicsTest : public widgets_test::FakeRenderTest {
protected:
    // The current target is held outside any context, so it can outlast a test body. It is ended
    // first, while the base fixture is still set up.
    void TearDown() override
    {
        Sexy::EndCurrentRenderTarget();
        widgets_test::FakeRenderTest::TearDown();
    }

    // The destination corners of the last mapped quad: x1, y1, ..., x4, y4.
    static std::vector<float> LastQuad(SexyImage* image)
    {
        std::vector<float> n = CallNumbers(Fake(image)->log.last("drawMappedQuad"));
        // A quad logs 16 numbers: four source corners, then four destination corners. Any other
        // count returns an empty list, so the size check in ExpectNear fails instead of a wrong
        // range being compared.
        if (n.size() != 16) return {};
        return std::vector<float>(n.begin() + 8, n.end());
    }
    static std::vector<float> LastQuadSource(SexyImage* image)
    {
        std::vector<float> n = CallNumbers(Fake(image)->log.last("drawMappedQuad"));
        if (n.size() != 16) return {};
        return std::vector<float>(n.begin(), n.begin() + 8);
    }
    static void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected)
    {
        // Stops the loop from indexing past the shorter list. A failed ASSERT leaves only this
        // helper, so the calling test runs on.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); i++) EXPECT_NEAR(actual[i], expected[i], 1e-3f) << "index " << i;
    }
};

class FixedMatrix : public Sexy::WorldMatrixSource {
public:
    explicit FixedMatrix(float scale) : mScale(scale) {}
    void ComputeWorldMatrix(float m[16]) override
    {
        // Indices 0, 5, 10 and 15 are the diagonal, so this is a uniform multiple of the identity.
        // The product of two such matrices can then be read from element 0.
        for (int i = 0; i < 16; i++) m[i] = (i % 5 == 0) ? mScale : 0.0f;
    }

private:
    float mScale;
};

}  // namespace

TEST_F(GraphicsTest, NewContextDefaultsAndClipOfTheTwoConstructors)
{
    Graphics screen;
    EXPECT_EQ(screen.mClipRect, TRect<int32_t>(0, 0, 1024, 768));
    EXPECT_EQ(screen.GetColor(), Color(0, 0, 0, 255));
    EXPECT_EQ(screen.GetDrawMode(), 1);
    EXPECT_TRUE(screen.GetLinearFilter());
    EXPECT_FALSE(screen.GetColorizeImages());
    EXPECT_FALSE(screen.GetColorCodes());
    EXPECT_EQ(screen.mDestImage, nullptr);
    EXPECT_NE(screen.mDrawImage, nullptr);

    SexyImage target;
    target.Create(50, 40);
    Graphics plain(&target);
    EXPECT_EQ(plain.mDestImage, &target);
    // Given only an image, the context keeps the 1024 x 768 clip although the target is 50 x 40.
    // The three-argument form below takes the image's own size.
    EXPECT_EQ(plain.mClipRect, TRect<int32_t>(0, 0, 1024, 768));

    Graphics rendered(&target, true, true);
    EXPECT_EQ(rendered.mClipRect, TRect<int32_t>(0, 0, 50, 40));
    EXPECT_TRUE(rendered.GetColorCodes());
    // No draw has happened yet: construction alone asks for the render target and its clear.
    EXPECT_EQ(Fake(&target)->log.last("makeRenderTarget"), "makeRenderTarget(50,40,1,1,0)");
    EXPECT_EQ(Fake(&target)->log.count("requestTargetClear"), 1);
}

TEST_F(GraphicsTest, ClipRectanglesFollowTheTranslationInForce)
{
    Graphics g;
    g.Translate(10, 20);
    g.SetClipRect(0, 0, 50, 50);
    EXPECT_EQ(g.mClipRect, TRect<int32_t>(10, 20, 50, 50));
    g.Translate(5, 5);
    // The clip is stored already translated, so a later Translate does not move it.
    EXPECT_EQ(g.mClipRect, TRect<int32_t>(10, 20, 50, 50));
    g.ClipRect(0, 0, 100, 10);  // at (15, 25): cut against the current clip
    // The request covers x 15 to 115 and y 25 to 35, the clip in force x 10 to 60 and y 20 to 70.
    // What they share starts at (15, 25) and is 60 - 15 = 45 wide and 10 high.
    EXPECT_EQ(g.mClipRect, TRect<int32_t>(15, 25, 45, 10));
    // SetClipRect replaces the clip instead of cutting against it, so the area can grow again.
    // Only the screen bounds limit it.
    g.SetClipRect(-100, -100, 2000, 2000);
    EXPECT_EQ(g.mClipRect, TRect<int32_t>(0, 0, 1024, 768));

    g.SetColor(Color(255, 0, 0));
    g.SetClipRect(2000, 2000, 10, 10);
    // A clip wholly off the screen becomes all zeros, and the draws below then stop before they
    // reach the back end.
    EXPECT_EQ(g.mClipRect, TRect<int32_t>(0, 0, 0, 0));
    auto image = UploadedImage(8, 8);
    g.FillRect(0, 0, 10, 10);
    g.DrawImage(image.get(), 0, 0);
    EXPECT_EQ(Fake(g.mDrawImage)->log.count("fillRectangle"), 0);
    EXPECT_EQ(Fake(image.get())->log.count("drawMappedQuad"), 0);

    g.ClearClipRect();
    EXPECT_EQ(g.mClipRect, TRect<int32_t>(0, 0, 1024, 768));

    // Rectangles from data files may lie at the ends of the int range: moved by the translation they
    // stay there instead of wrapping onto the screen.
    g.FillRect(INT32_MAX - 5, INT32_MAX - 5, 10, 10);
    g.FillRect(INT32_MIN, 0, 10, 10);
    EXPECT_EQ(Fake(g.mDrawImage)->log.count("fillRectangle"), 0);
    g.ClipRect(INT32_MAX - 5, 0, 10, 10);
    EXPECT_EQ(g.mClipRect, TRect<int32_t>(0, 0, 0, 0));
}

TEST_F(GraphicsTest, PushAndPopStateRestoreEverything)
{
    Graphics g;
    FixedMatrix two(2.0f);
    g.PushWorldMatrix(&two);
    g.PushState();
    g.SetColor(Color(1, 2, 3, 4));
    g.SetClipRect(5, 5, 10, 10);
    // Only a non-null pointer for PopState to undo. The context is no font, so no text may be
    // drawn while this is set.
    g.SetFont(reinterpret_cast<Sexy::SexyFont*>(&g));
    g.SetDrawMode(0);
    FixedMatrix three(3.0f);
    g.PushWorldMatrix(&three);
    EXPECT_EQ(g.mWorldMatrices.size(), 2u);
    // A pushed matrix is multiplied with the one below it: 2 * 3 = 6.
    EXPECT_FLOAT_EQ(g.mWorldMatrices.back()[0], 6.0f);
    g.PopState();
    EXPECT_EQ(g.GetColor(), Color(0, 0, 0, 255));
    EXPECT_EQ(g.mClipRect, TRect<int32_t>(0, 0, 1024, 768));
    EXPECT_EQ(g.GetFont(), nullptr);
    EXPECT_EQ(g.GetDrawMode(), 1);
    // PopState also cuts the matrix stack back to its depth at PushState, here from 2 to 1. The
    // ASSERT guards back(), which is undefined on an empty vector.
    ASSERT_EQ(g.mWorldMatrices.size(), 1u);
    EXPECT_FLOAT_EQ(g.mWorldMatrices.back()[0], 2.0f);
    g.PopState();  // empty stack: nothing
    g.PopWorldMatrix();
    // The previous call removed the last matrix, so this one meets an empty stack and must do
    // nothing.
    g.PopWorldMatrix();
    EXPECT_TRUE(g.mWorldMatrices.empty());

    {
        // The closing brace restores the state, with no explicit PopState.
        Sexy::GraphicsAutoState saved(&g);
        g.SetColor(Color(9, 9, 9));
        g.Translate(3, 3);
    }
    EXPECT_EQ(g.GetColor(), Color(0, 0, 0, 255));
    EXPECT_EQ(g.mTransX, 0.0f);

    // The device gets the top matrix and the clip at every draw.
    g.PushWorldMatrix(&three);
    g.SetColor(Color(255, 255, 255));
    g.FillRect(0, 0, 4, 4);
    // The stack was emptied above, so the scale is 3 and not a product with an earlier matrix.
    EXPECT_EQ(Window()->log.last("setWorldMatrix"), "setWorldMatrix(3,3)");
    EXPECT_EQ(Window()->log.last("setClipRect"), "setClipRect(1,0,0,1024,768)");
}

TEST_F(GraphicsTest, RenderTargetsSwitchBetweenContexts)
{
    // One log for both images shows the order of calls between them. It is declared before them so
    // that it outlives them.
    fakes::FakeCallLog shared;
    SexyImage a, b;
    a.Create(32, 32);
    b.Create(32, 32);
    Graphics ga(&a, true, false), gb(&b, true, false);
    Fake(&a)->sharedLog = &shared;
    Fake(&b)->sharedLog = &shared;
    ga.SetColor(Color(255, 255, 255));
    gb.SetColor(Color(255, 255, 255));
    Graphics screen;
    screen.SetColor(Color(255, 255, 255));
    // Keeps only the begin and end calls and empties the log, so each check sees just the switches
    // since the one before.
    auto drawnCalls = [&] {
        std::vector<std::string> calls;
        for (const std::string& c : shared.calls)
            if (c == "beginRenderToTarget()" || c == "endRenderToTarget()") calls.push_back(c);
        shared.clear();
        return calls;
    };
    ga.FillRect(0, 0, 4, 4);
    gb.FillRect(0, 0, 4, 4);
    ga.FillRect(0, 0, 4, 4);
    ga.FillRect(0, 0, 4, 4);  // already current: nothing switches
    // The first fill begins a, the second ends a and begins b, the third ends b and begins a, and
    // the fourth adds nothing: five calls.
    EXPECT_EQ(drawnCalls(),
              (std::vector<std::string>{"beginRenderToTarget()", "endRenderToTarget()", "beginRenderToTarget()",
                                        "endRenderToTarget()", "beginRenderToTarget()"}));
    EXPECT_EQ(Sexy::GetCurrentRenderTarget(), &a);
    // The screen context has no target image, so its draw ends the current target and begins none.
    screen.FillRect(0, 0, 4, 4);
    EXPECT_EQ(drawnCalls(), (std::vector<std::string>{"endRenderToTarget()"}));
    EXPECT_EQ(Sexy::GetCurrentRenderTarget(), nullptr);
    Fake(&a)->sharedLog = nullptr;
    Fake(&b)->sharedLog = nullptr;
}

// An image that goes while it is drawn into (the application's screen image at shutdown, a picture freed
// with its resource group) ends that first: nothing later reaches it, and the next frame's end of the
// current target finds none. An image that is not the target leaves the target alone.
TEST_F(GraphicsTest, AnImageThatGoesWhileDrawnIntoStopsBeingTheTarget)
{
    // Must outlive the image, because the end call is logged while the image is being destroyed.
    fakes::FakeCallLog shared;
    auto drawnInto = std::make_unique<SexyImage>();
    drawnInto->Create(32, 32);
    Graphics g(drawnInto.get(), true, false);
    Fake(drawnInto.get())->sharedLog = &shared;
    g.SetColor(Color(255, 255, 255));
    g.FillRect(0, 0, 4, 4);
    EXPECT_EQ(Sexy::GetCurrentRenderTarget(), drawnInto.get());
    {
        SexyImage other;
        other.Create(8, 8);
    }
    EXPECT_EQ(Sexy::GetCurrentRenderTarget(), drawnInto.get());
    shared.clear();
    // The log was cleared just before, so the single end call counted below comes from this
    // destruction.
    drawnInto.reset();
    EXPECT_EQ(shared.count("endRenderToTarget"), 1);
    EXPECT_EQ(Sexy::GetCurrentRenderTarget(), nullptr);
    Sexy::EndCurrentRenderTarget();  // the next frame's end: nothing to reach
    EXPECT_EQ(Sexy::GetCurrentRenderTarget(), nullptr);
}

TEST_F(GraphicsTest, ImagePlacementStretchingMirrorAndRotation)
{
    auto image = UploadedImage(40, 20);
    Graphics g;
    g.Translate(100, 200);

    g.DrawImage(image.get(), 10, 20);
    // Corners run top-left, top-right, bottom-right, bottom-left. The translation gives 100 + 10 =
    // 110 and 200 + 20 = 220, and the 40 x 20 image does the rest.
    ExpectNear(LastQuad(image.get()), {110, 220, 150, 220, 150, 240, 110, 240});
    ExpectNear(LastQuadSource(image.get()), {0, 0, 40, 0, 40, 20, 0, 20});

    g.DrawImage(image.get(), TRect<int32_t>(0, 0, 80, 10), TRect<int32_t>(0, 0, 40, 20));
    ExpectNear(LastQuad(image.get()), {100, 200, 180, 200, 180, 210, 100, 210});

    // Mirrored: same rectangle, left and right exchanged.
    g.DrawImageMirror(image.get(), 10, 20, true);
    // The quad's first corner now lies at the right edge, 110 + 40 = 150. The destination order
    // carries the mirroring.
    ExpectNear(LastQuad(image.get()), {150, 220, 110, 220, 110, 240, 150, 240});

    // A quarter turn counter-clockwise about the top-left corner, which stays at (x, y).
    g.DrawImageRotated(image.get(), 10, 20, 90.0f, nullptr);
    // With y pointing down, the top-right corner, 40 to the right, moves 40 up to y 180. The
    // bottom-left corner, 20 below, moves 20 right to x 130.
    ExpectNear(LastQuad(image.get()), {110, 220, 110, 180, 130, 180, 130, 220});

    const int drawsBefore = Fake(image.get())->log.count("drawMappedQuad");
    g.DrawImage(image.get(), TRect<int32_t>(0, 0, 10, 10), TRect<int32_t>(0, 0, 0, 20));  // zero-sized source
    g.DrawImage(nullptr, 0, 0);
    EXPECT_EQ(Fake(image.get())->log.count("drawMappedQuad"), drawsBefore);
}

TEST_F(GraphicsTest, SourcePastTheEdgeIsCutUnlessTheImageRepeats)
{
    auto image = UploadedImage(40, 20);
    Graphics g;
    g.DrawImage(image.get(), 0, 0, TRect<int32_t>(30, 0, 20, 20));
    // The source asks for x 30 to 50 of an image 40 wide, so it is cut at 40. With wrap mode 1
    // below, the 50 is kept.
    ExpectNear(LastQuadSource(image.get()), {30, 0, 40, 0, 40, 20, 30, 20});
    image->SetWrapMode(1);
    g.DrawImage(image.get(), 0, 0, TRect<int32_t>(30, 0, 20, 20));
    ExpectNear(LastQuadSource(image.get()), {30, 0, 50, 0, 50, 20, 30, 20});
}

TEST_F(GraphicsTest, NineCellBoxKeepsCornersAndStretchesTheRest)
{
    auto image = UploadedImage(30, 30);
    Graphics g;
    g.DrawImageBox(TRect<int32_t>(0, 0, 30, 30), TRect<int32_t>(100, 100, 200, 100), image.get());
    fakes::FakeBatch* batch = mBackends.batches.back();
    // Nine cells of two triangles each. The corners stay 10 x 10, so the centre cell stretches to
    // 180 x 80.
    EXPECT_EQ(batch->log.count("addColouredTriangle"), 18);
    EXPECT_EQ(batch->log.count("beginBatch"), 1);
    EXPECT_EQ(batch->log.count("endBatch"), 1);
    // The first triangle is the top-left corner: 10 x 10 source pixels onto 10 x 10 destination pixels.
    std::vector<float> first = CallNumbers(batch->log.calls[2]);
    // Six numbers hold the three source points, then each vertex takes seven, so the positions
    // start at 6, 13 and 20.
    ASSERT_EQ(first.size(), 27u);
    ExpectNear({first[0], first[1], first[2], first[3], first[4], first[5]}, {0, 0, 10, 0, 0, 10});
    ExpectNear({first[6], first[7], first[13], first[14], first[20], first[21]}, {100, 100, 110, 100, 100, 110});
    // The last triangle ends at the destination's bottom-right corner.
    std::vector<float> last = CallNumbers(batch->log.last("addColouredTriangle"));
    // Indices 13 and 14 are the second vertex: 100 + 200 = 300 and 100 + 100 = 200.
    EXPECT_NEAR(last[13], 300.0f, 1e-3f);
    EXPECT_NEAR(last[14], 200.0f, 1e-3f);

    batch->log.clear();
    g.DrawImageBox(TRect<int32_t>(0, 0, 0, 30), TRect<int32_t>(0, 0, 200, 100), image.get());
    EXPECT_EQ(batch->log.count("addColouredTriangle"), 0);
}

TEST_F(GraphicsTest, TriangleColours)
{
    auto image = UploadedImage(16, 16);
    Graphics g;
    SexyTriVertex tri[2][3] = {
        {{0, 0, 0, 0, 0x00FFFFFFu}, {10, 0, 1, 0, 0xFFFFFFFFu}, {0, 10, 0, 1, 0xFFFFFFFFu}},
        {{0, 0, 0, 0, 0xFF808080u}, {10, 0, 1, 0, 0xFFFFFFFFu}, {0, 10, 0, 1, 0xFFFFFFFFu}},
    };
    g.DrawTrianglesTex(image.get(), tri, 2);
    fakes::FakeBatch* batch = mBackends.batches.back();
    EXPECT_EQ(batch->log.count("addColouredTriangle"), 1);  // the alpha-0 triangle is skipped
    std::vector<float> colour = CallNumbers(Fake(image.get())->log.last("setModulationColor"));
    // The 0x80 grey, 128 / 255, stands only in the first vertex of the second triangle, so that
    // vertex sets the colour here. The skipped triangle likewise had alpha 0 only in its first
    // vertex.
    ExpectNear(colour, {128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f});

    // One triangle: an alpha byte of 0 reads as opaque.
    g.DrawTriangleTex(image.get(), {0, 0, 0, 0, 0x00FF0000u}, {10, 0, 1, 0, 0xFFFFFFFFu}, {0, 10, 0, 1, 0xFFFFFFFFu});
    std::vector<float> n = CallNumbers(batch->log.last("addColouredTriangle"));
    ASSERT_EQ(n.size(), 27u);
    // Red, green and blue close the first vertex's seven numbers, at 10 to 12.
    ExpectNear({n[10], n[11], n[12]}, {1, 0, 0});
}

TEST_F(GraphicsTest, ShapesLinesAndPolygons)
{
    Graphics g;
    g.SetColor(Color(10, 20, 30, 255));
    fakes::FakeGraphic* draw = Fake(g.mDrawImage);

    g.ClearRect(0, 0, 5, 5);
    // ClearRect fills with opaque black whatever the context's colour is, and leaves that colour
    // unchanged.
    EXPECT_EQ(draw->log.last("fillRectangle"), "fillRectangle(0,0,5,5,0,0,0,1)");
    EXPECT_EQ(g.GetColor(), Color(10, 20, 30, 255));

    g.SetClipRect(0, 0, 100, 100);
    g.DrawLine(-10, 5, 10, 5);
    std::vector<float> line = CallNumbers(draw->log.last("drawLineSegment"));
    // The part left of the clip, x -10 to 0, is cut off and the rest of the line is kept.
    ExpectNear({line[0], line[1], line[2], line[3]}, {0, 5, 10, 5});
    draw->log.clear();
    g.DrawLine(-10, -5, -1, -5);  // wholly outside
    EXPECT_EQ(draw->log.count("drawLineSegment"), 0);

    // A triangle with a flat top: every row from 0 to 9 gets one span, narrowing toward the bottom.
    const Sexy::TPoint<int32_t> triangle[3] = {{0, 0}, {20, 0}, {10, 10}};
    g.PolyFill(triangle, 3);
    ASSERT_EQ(draw->log.count("fillRectangle"), 10);
    std::string firstSpan;
    for (const std::string& call : draw->log.calls)
        if (firstSpan.empty() && call.rfind("fillRectangle", 0) == 0) firstSpan = call;
    EXPECT_EQ(firstSpan, "fillRectangle(0,0,20,1,0.0392157,0.0784314,0.117647,1)");
    std::vector<float> lastSpan = CallNumbers(draw->log.last("fillRectangle"));
    EXPECT_NEAR(lastSpan[1], 9.0f, 1e-4f);
    // The rows start 20 wide and lose 2 each, so row 9 is about 2 wide. The bound leaves room for
    // rounding.
    EXPECT_LT(lastSpan[2] - lastSpan[0], 3.0f);

    // Taller than the clip: cut at it.
    draw->log.clear();
    g.SetClipRect(0, 0, 100, 5);
    const Sexy::TPoint<int32_t> tall[4] = {{0, -50}, {10, -50}, {10, 50}, {0, 50}};
    g.PolyFill(tall, 4);
    // The shape covers y -50 to 50, but only rows 0 to 4 lie inside the clip.
    EXPECT_EQ(draw->log.count("fillRectangle"), 5);
}

// A masked draw takes the context's colour like any picture draw: colourised, the alpha of SetAlpha
// reaches the picture (faint copies stay faint); not colourised, the picture is drawn as it stands.
TEST_F(GraphicsTest, MaskedDrawTakesTheColourWhenColourised)
{
    auto image = UploadedImage(16, 16);
    auto mask = UploadedImage(8, 8);
    const struct {
        bool colourise;
        std::vector<float> expected;
    } cases[] = {
        {true, {1.0f, 128.0f / 255.0f, 64.0f / 255.0f, 48.0f / 255.0f}},
        {false, {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        Graphics g;
        g.SetColor(Color(255, 128, 64, 255));
        // Must come after SetColor, whose colour carries its own alpha of 255 and would overwrite
        // the 48.
        g.SetAlpha(48);
        g.SetColorizeImages(c.colourise);
        // Both cases draw the same image, so without this the second would count two masked draws.
        Fake(image.get())->log.clear();
        g.DrawImageMaskedF(image.get(), mask.get(), 10.0f, 20.0f, 32.0f, 32.0f);
        fakes::FakeGraphic* picture = Fake(image.get());
        ASSERT_EQ(picture->log.count("drawRegionWithMask"), 1) << c.colourise;
        std::vector<float> colour = CallNumbers(picture->log.last("setModulationColor"));
        // The log was cleared for this case, so the uncolourised draw must itself set opaque
        // white. A tint left from the previous case would otherwise stay in force.
        ExpectNear(colour, c.expected);
    }
}
