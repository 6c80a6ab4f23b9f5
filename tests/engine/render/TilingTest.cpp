// Picture tiling: fixed lists, the packer, the cover walk and triangle clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "engine/render/KPictureTiling.h"
#include "engine/render/KUploadPlan.h"

namespace {

bool sameTile(const KPictureTile& t, float x1, float y1, float x2, float y2, int texture, float u, float v)
{
    // Exact float comparison works because the tile edges and texel positions expected here are
    // whole numbers.
    return t.x1 == x1 && t.y1 == y1 && t.x2 == x2 && t.y2 == y2 && t.texture == texture && t.u == u && t.v == v;
}

bool contains(const KPictureTile* tiles, int count, float x1, float y1, float x2, float y2, int texture, float u,
              float v)
{
    // Searches the whole list, so that the packer tests do not depend on the order of the tiles.
    for (int i = 0; i < count; ++i)
        if (sameTile(tiles[i], x1, y1, x2, y2, texture, u, v)) return true;
    return false;
}

TEST(Tiling, FixedListsAndSinglePageSizes)
{
    KPictureTile out[K_MAX_TILES];
    ASSERT_EQ(splitPictureIntoTiles(800, 600, out), 7);
    // Columns 511 to 733 are 222 wide and come from texel 290 on, so they end at 290 + 222 = 512,
    // the right edge of the second page.
    EXPECT_TRUE(sameTile(out[3], 511, 421, 733, 600, 1, 290, 91));
    EXPECT_TRUE(sameTile(out[6], 732, 421, 800, 422, 1, 290, 271));
    ASSERT_EQ(splitPictureIntoTiles(1024, 768, out), 1);
    EXPECT_TRUE(sameTile(out[0], 0, 0, 1024, 768, 0, 0, 0));
    ASSERT_EQ(splitPictureIntoTiles(1024, 714, out), 1);
    EXPECT_TRUE(sameTile(out[0], 0, 0, 1024, 714, 0, 0, 0));
    const int count = splitPictureIntoTiles(1024, 767, out);
    // Packs the same size again so that packedTileCount speaks of this picture; the count from the
    // split must agree with it.
    EXPECT_TRUE(packPictureTiles(1024, 767)) << "1024x767 goes through the packer";
    EXPECT_EQ(count, packedTileCount());
}

// The drawing thread plans an upload while a loading thread plans a picture's storage: each gets the tiles
// of its own picture, as it would alone.
TEST(Tiling, TwoThreadsSplittingPicturesAtOnceEachGetTheirOwnTiles)
{
    const int sizes[2][2] = {{1500, 1000}, {700, 300}};
    KPictureTile alone[2][K_MAX_TILES];
    int aloneCount[2];
    for (int t = 0; t < 2; ++t) aloneCount[t] = splitPictureIntoTiles(sizes[t][0], sizes[t][1], alone[t]);
    // The two pictures must differ in their number of tiles, or a thread that got the other one's
    // list could go unnoticed.
    ASSERT_NE(aloneCount[0], aloneCount[1]);
    // Each thread writes only its own element, and the elements are read after the joins, so no
    // lock is needed.
    bool same[2] = {true, true};
    std::vector<std::thread> threads;
    // The lambda takes t by value, since the loop changes it while the threads run; the rest is
    // shared by reference and outlives them.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                KPictureTile out[K_MAX_TILES];
                const int n = splitPictureIntoTiles(sizes[t][0], sizes[t][1], out);
                bool equal = n == aloneCount[t];
                // A wrong count ends the loop before it starts, so tiles beyond the valid ones are
                // not read.
                for (int i = 0; equal && i < n; ++i)
                    equal = sameTile(out[i], alone[t][i].x1, alone[t][i].y1, alone[t][i].x2, alone[t][i].y2,
                                     alone[t][i].texture, alone[t][i].u, alone[t][i].v);
                // One bad round keeps the flag false, whatever the later rounds give.
                same[t] = same[t] && equal;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(same[0]) << "1500x1000";
    EXPECT_TRUE(same[1]) << "700x300";
}

TEST(Tiling, PackerPutsA1500x1000PictureOnTwoPagesWithSeams)
{
    ASSERT_TRUE(packPictureTiles(1500, 1000));
    const KPictureTile* t = packedTiles();
    const int n = packedTileCount();
    EXPECT_EQ(n, 5);
    EXPECT_TRUE(contains(t, n, 0, 0, 1024, 1000, 0, 0, 0));
    EXPECT_TRUE(contains(t, n, 0, 999, 1024, 1000, 0, 0, 1000)) << "bottom seam row at texel row 1000";
    // The second page starts at column 1023, one before the first page ends, so the two overlap by
    // a column. It holds 1500 - 1023 = 477 columns, which puts the repeated last column at texel
    // 477.
    EXPECT_TRUE(contains(t, n, 1023, 0, 1500, 1000, 1, 0, 0));
    EXPECT_TRUE(contains(t, n, 1023, 999, 1500, 1000, 1, 0, 1000));
    EXPECT_TRUE(contains(t, n, 1499, 0, 1500, 1000, 1, 477, 0)) << "right seam column at texel column 477";
}

TEST(Tiling, TooManyPagesFailWithOutOfTexturesAndOneWholeRecord)
{
    EXPECT_FALSE(packPictureTiles(6000, 6000));
    ASSERT_NE(packerLastError(), nullptr);
    EXPECT_STREQ(packerLastError(), "Out of Textures");
    KPictureTile out[K_MAX_TILES];
    // When the packer gives up, the split still returns one tile for the whole picture on texture
    // 0, so callers get at least one tile.
    ASSERT_EQ(splitPictureIntoTiles(6000, 6000, out), 1);
    EXPECT_TRUE(sameTile(out[0], 0, 0, 6000, 6000, 0, 0, 0));
}

// The pieces of a cover walk must cover every pixel exactly once.
void expectExactCover(const KPictureTile* tiles, int count, int width, int height)
{
    KPictureTile pieces[256];
    const int n = coverPictureWithTiles(count, tiles, width, height, pieces, 256);
    // Counts how often each pixel is covered. Pieces are half-open, so neighbours that share an
    // edge do not count it twice.
    std::vector<int> hits(static_cast<size_t>(width) * height, 0);
    for (int i = 0; i < n; ++i) {
        for (int y = static_cast<int>(pieces[i].y1); y < static_cast<int>(pieces[i].y2); ++y)
            for (int x = static_cast<int>(pieces[i].x1); x < static_cast<int>(pieces[i].x2); ++x)
                ++hits[static_cast<size_t>(y) * width + x];
    }
    int wrong = 0;
    // Catches both faults: a pixel left out has 0 hits and one covered by two pieces has 2.
    for (int h : hits) wrong += h != 1;
    EXPECT_EQ(wrong, 0) << width << "x" << height;
}

TEST(Tiling, CoverWalkTurnsOverlappingTilesIntoDisjointPieces)
{
    KPictureTile tiles[K_MAX_TILES];
    int count = splitPictureIntoTiles(800, 600, tiles);
    expectExactCover(tiles, count, 800, 600);
    count = splitPictureIntoTiles(1500, 1000, tiles);
    expectExactCover(tiles, count, 1500, 1000);
    KPictureTile pieces[256];
    // A picture without height gives no pieces.
    EXPECT_EQ(coverPictureWithTiles(count, tiles, 1500, 0, pieces), 0);
    // The seam row (0, 999)-(1024, 1000) repeats texel row 999 of the first tile, met first.
    count = splitPictureIntoTiles(1500, 1000, tiles);
    const int n = coverPictureWithTiles(count, tiles, 1500, 1000, pieces);
    for (int i = 0; i < n; ++i) {
        if (pieces[i].x1 == 0 && pieces[i].y2 == 1000) {
            // The texel row of the piece's last picture row. A piece of the first tile from y 0
            // gives 0 + 999 = 999; one cut from the seam tile would give 1000 + 0 = 1000.
            EXPECT_EQ(pieces[i].v + (pieces[i].y2 - 1 - pieces[i].y1), 999);
        }
    }
}

float area(const float* tri)
{
    // Half the cross product of two edges, made positive so that the winding does not matter. For
    // (1, 1), (5, 1), (1, 5) it is 4 * 4 / 2 = 8.
    return std::fabs((tri[2] - tri[0]) * (tri[5] - tri[1]) - (tri[4] - tri[0]) * (tri[3] - tri[1])) / 2;
}

TEST(Tiling, ClippingKeepsInsideAreaOnly)
{
    // Room for 16 triangles of three x, y pairs, the most that the checks below accept from one
    // call.
    float out[16 * 6];
    // A triangle wholly inside the rectangle comes back as one triangle with its corners
    // unchanged.
    ASSERT_EQ(clipTexturedPolygon(1, 1, 5, 1, 1, 5, 0, 0, 10, 10, out), 1);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 5);
    EXPECT_EQ(clipTexturedPolygon(20, 20, 30, 20, 20, 30, 0, 0, 10, 10, out), 0);
    // A big triangle over a small square: the kept area is the square.
    const int n = clipTexturedPolygon(-100, -100, 300, -100, -100, 300, 0, 0, 10, 10, out);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 16);
    float total = 0;
    for (int i = 0; i < n; ++i) total += area(out + i * 6);
    EXPECT_NEAR(total, 100.0f, 1e-3f);
    // Cut by all four edges.
    const int m = clipTexturedPolygon(5, -8, 18, 5, -8, 12, 0, 0, 10, 10, out);
    EXPECT_LE(m, 16);
    float cut = 0;
    for (int i = 0; i < m; ++i) cut += area(out + i * 6);
    EXPECT_GT(cut, 0.0f);
    EXPECT_LE(cut, 100.0f + 1e-3f);
}

TEST(Tiling, PointMappingAndDegenerateTriangles)
{
    const float p0[2] = {0, 0}, p1[2] = {10, 0}, p2[2] = {0, 10};
    const float q0[2] = {100, 100}, q1[2] = {120, 100}, q2[2] = {100, 140};
    const float point[2] = {5, 5};
    float x = 0, y = 0;
    // The point (5, 5) is half of the way along both edges from p0, so it maps to 100 + 20 / 2 =
    // 110 and 100 + 40 / 2 = 120. The caller passes the inverse determinant, so it has to rule out
    // 0 before dividing.
    mapPointBetweenTriangles(1.0f / triangleDeterminant(p0, p1, p2), p0, p1, p2, point, q0, q1, q2, &x, &y);
    EXPECT_FLOAT_EQ(x, 110);
    EXPECT_FLOAT_EQ(y, 120);
    const float line[2] = {20, 0};
    EXPECT_EQ(triangleDeterminant(p0, p1, line), 0.0f) << "callers skip such triangles";
}

TEST(UploadPlan, UntiledTiledAndRenderTargetSizes)
{
    // Sides are rounded up to powers of two: 300 gives 512 and 200 gives 256. Where the texture
    // has to be square, the larger side counts for both.
    KUploadPlan plan = KUploadPlan::make(300, 200, false, nullptr, true, false);
    EXPECT_EQ(plan.tileCount, 0);
    EXPECT_EQ(plan.textureWidth[0], 512);
    EXPECT_EQ(plan.textureHeight[0], 256);
    plan = KUploadPlan::make(300, 200, false, nullptr, false, false);
    EXPECT_EQ(plan.textureHeight[0], 512) << "square without non-square support";
    plan = KUploadPlan::make(300, 200, false, nullptr, true, true);
    EXPECT_EQ(plan.textureHeight[0], 512) << "square with mipmaps";
    plan = KUploadPlan::make(1024, 768, true, nullptr, true, false);
    EXPECT_EQ(plan.tileCount, 0) << "one tile no larger than 1024x768 is uploaded untiled";
    plan = KUploadPlan::make(1024, 714, true, nullptr, true, false);
    EXPECT_EQ(plan.tileCount, 0);
    plan = KUploadPlan::make(800, 600, true, nullptr, true, false);
    EXPECT_EQ(plan.tileCount, 7);
    EXPECT_EQ(plan.textureCount, 2);
    EXPECT_EQ(plan.textureWidth[0], 512);
    EXPECT_EQ(plan.textureWidth[1], 512);
    EXPECT_EQ(plan.textureHeight[1], 512);
    plan = KUploadPlan::make(1025, 10, true, nullptr, true, false);
    EXPECT_GT(plan.tileCount, 0) << "wider than a page: tiled";
    // The zeroed third entry ends the caller's list, so two tiles count. The number of textures
    // follows the highest index used, 2 + 1 = 3, even though no tile uses texture 1.
    const KPictureTile caller[3] = {{0, 0, 10, 10, 0, 0, 0}, {10, 0, 20, 10, 2, 0, 0}, {}};
    plan = KUploadPlan::make(20, 10, true, caller, true, false);
    EXPECT_EQ(plan.tileCount, 2);
    EXPECT_EQ(plan.textureCount, 3);
    EXPECT_EQ(plan.textureWidth[2], 64) << "tiled textures are at least 64 texels";

    struct Case {
        int w, h;
        bool nonSquare;
        int tw, th;
    };
    // The last case shows the lower limit of 64 on both sides, which plain rounding of 10 up to 16
    // would miss.
    for (const Case c : {Case{300, 200, false, 512, 512}, Case{300, 200, true, 512, 256}, Case{10, 10, true, 64, 64}}) {
        int tw = 0, th = 0;
        renderTargetTextureSize(c.w, c.h, c.nonSquare, &tw, &th);
        EXPECT_EQ(tw, c.tw);
        EXPECT_EQ(th, c.th);
    }
}

}  // namespace
