// The round bar: which images each style draws and where, the sector's triangles for a value, and the
// value held to 0..1 (not a number counting as 0).

#include "game/draw/RoundBar.h"

#include "DrawTestSupport.h"
#include "framework/widgets/Graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Sexy;

namespace {

// Records the cels and triangle lists drawn.
class RecordingGraphics : public Graphics {
public:
    void DrawImageCel(SexyImage* image, int32_t x, int32_t y, int32_t column, int32_t row) override
    {
        cels.push_back({image, x, y, column, row});
    }
    // The list replaces the one before, so after several calls only the last sector remains, while
    // the call count keeps growing.
    void DrawTrianglesTex(SexyImage* image, const SexyTriVertex (*vertices)[3], int32_t count) override
    {
        sectorImage = image;
        // Each row of three vertices is copied through the Triangle constructor, so the checks
        // never read the caller's array after the call has returned.
        triangles.assign(vertices, vertices + count);
        ++triangleCalls;
    }
    struct Cel {
        SexyImage* image;
        int32_t x, y, column, row;
        // Images compare by address, so a cel matches only when it came from the very same image
        // object. EXPECT_EQ on whole vectors relies on this operator and so checks the drawing
        // order too.
        bool operator==(const Cel& o) const
        {
            return image == o.image && x == o.x && y == o.y && column == o.column && row == o.row;
        }
    };
    struct Triangle {
        SexyTriVertex v[3];
        // A raw array cannot be initialised from another array, hence the copy vertex by vertex.
        Triangle(const SexyTriVertex (&t)[3]) : v{t[0], t[1], t[2]} {}
    };
    std::vector<Cel> cels;
    std::vector<Triangle> triangles;
    SexyImage* sectorImage = nullptr;
    int32_t triangleCalls = 0;
};

class RoundBarTest : public ::testing::Test {
protected:
    RoundBarTest()
    {
        sector = host.AddImage("SECTOR", 40, 20);
        imageA = host.AddImage("A", 30, 10);
        imageA->SetColumns(3);
        imageB = host.AddImage("B", 8, 6);
    }
    drawtest::FakeImageHost host;
    SexyImage* sector;
    SexyImage* imageA;
    SexyImage* imageB;
};

TEST_F(RoundBarTest, StylesDrawTheirImagesCentred)
{
    using Cel = RecordingGraphics::Cel;
    // The cels in the table carry a null image; the loop puts in the fixture's pointer that
    // belongs to the style.
    struct Case {
        int32_t style;
        std::vector<Cel> cels;
        int32_t triangleCalls;
    };
    // Image A is 3 cels of 10 x 10; centred on (100, 50) its top-left is (95, 45).
    const Case cases[] = {
        {1, {{nullptr, 96, 47, 1, 0}}, 0},
        {2, {{nullptr, 95, 45, 2, 0}}, 0},
        {3, {{nullptr, 95, 45, 2, 0}}, 1},
        {4, {{nullptr, 96, 47, 1, 0}}, 1},
        {5, {{nullptr, 95, 45, 2, 0}, {nullptr, 80, 40, 0, 0}}, 0},
        {0, {}, 0},
        {6, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        RoundBar bar;
        bar.mSectorImage = sector;
        bar.mImageA = imageA;
        bar.mImageB = imageB;
        // The two cel numbers differ, so a mix-up would show: image A must be drawn with column 2
        // and image B with column 1. Image B is 8 x 6, which centred on (100, 50) puts its
        // top-left at (96, 47).
        bar.mCelA = 2;
        bar.mCelB = 1;
        bar.mValue = 0.25f;
        bar.mStyle = c.style;
        RecordingGraphics g;
        bar.Draw(&g, 100, 50);
        std::vector<Cel> expected = c.cels;
        // This gives every expected cel image A or B, so the exception for style 5 has to come
        // after it.
        for (Cel& cel : expected) cel.image = c.style == 1 || c.style == 4 ? imageB : imageA;
        if (c.style == 5) expected[1].image = sector;  // the whole disc, whatever the value
        EXPECT_EQ(g.cels, expected);
        EXPECT_EQ(g.triangleCalls, c.triangleCalls);
    }
}

TEST_F(RoundBarTest, HalfASectorRunsFromTwelveToSixOClock)
{
    RoundBar bar;
    bar.mSectorImage = sector;  // no image A: only the sector
    bar.mStyle = 3;
    bar.mValue = 0.5f;
    RecordingGraphics g;
    bar.Draw(&g, 100, 50);
    EXPECT_TRUE(g.cels.empty());
    EXPECT_EQ(g.sectorImage, sector);
    // A full disc is 64 triangles, so a value of 0.5 gives 32.
    ASSERT_EQ(g.triangles.size(), 32u);
    // The fan's centre lies half a pixel up and left of the (100, 50) passed to Draw.
    const float cx = 99.5f, cy = 49.5f;
    for (const auto& t : g.triangles) {
        EXPECT_EQ(t.v[0].x, cx);
        EXPECT_EQ(t.v[0].u, 0.5f);
        for (const SexyTriVertex& v : t.v) {
            EXPECT_EQ(v.color, 0xFFFFFFFFu);
            // The slack covers rounding in the computed rim points, which at six o'clock may fall
            // a hair left of the centre.
            EXPECT_GE(v.x, cx - 1e-3f);  // the right half only
        }
    }
    // From the top of the ellipse inscribed in 40 x 20 ...
    EXPECT_FLOAT_EQ(g.triangles[0].v[1].x, cx);
    EXPECT_FLOAT_EQ(g.triangles[0].v[1].y, cy - 10.0f);
    EXPECT_FLOAT_EQ(g.triangles[0].v[1].v, 0.0f);
    // ... through three o'clock to the bottom.
    EXPECT_NEAR(g.triangles[15].v[2].x, cx + 20.0f, 1e-3f);
    // Triangle 15 is the sixteenth of 64, so its last vertex ends a quarter turn, and triangle 31
    // ends the half turn.
    EXPECT_NEAR(g.triangles[15].v[2].y, cy, 1e-3f);
    EXPECT_NEAR(g.triangles[31].v[2].x, cx, 1e-3f);
    EXPECT_NEAR(g.triangles[31].v[2].y, cy + 10.0f, 1e-3f);
    EXPECT_NEAR(g.triangles[31].v[2].v, 1.0f, 1e-6f);
}

TEST_F(RoundBarTest, TriangleCountFollowsTheValueHeldToZeroToOne)
{
    struct Case {
        float value;
        size_t triangles;
    };
    // Part triangles are dropped: 0.999 x 64 is 63.9, which gives 63. Values outside the range are
    // held first, so 1.7 and infinity both give 64.
    const Case cases[] = {{0.0f, 0},
                          {0.999f, 63},
                          {1.0f, 64},
                          {1.7f, 64},
                          {-0.5f, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        RoundBar bar;
        bar.mSectorImage = sector;
        bar.mStyle = 4;
        bar.mValue = c.value;
        RecordingGraphics g;
        bar.Draw(&g, 0, 0);
        EXPECT_EQ(g.triangleCalls, 1);  // value 0 still makes the call, with no triangles
        EXPECT_EQ(g.triangles.size(), c.triangles);
    }
}

}  // namespace
