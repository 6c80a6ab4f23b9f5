/*
 * Checks the grid of points that DistortionMesh lays over an image: where the points rest, how
 * they are moved, and which triangles and lines a draw produces. A test typically uploads a fake
 * image, hands it to a mesh, moves points if needed, draws into a Graphics and reads the calls
 * back from the fake backend's log. The image has to be set before points are moved or drawn,
 * because the rest places come from its size. Triangles are read from the newest batch, so the
 * reading has to happen while the Graphics that drew them still exists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "ui/DistortionMesh.h"

using Sexy::Color;
using Sexy::DistortionMesh;
using Sexy::Graphics;
using Sexy::SexyImage;
using widgets_test::CallNumbers;
using widgets_test::UploadedImage;

namespace {

// One drawn triangle: source pixels and destination pixels of its three corners.
struct Triangle {
    // The same index stands for the same corner in all four arrays, so a source pixel can be
    // compared directly with the place it was drawn at.
    float sx[3], sy[3], dx[3], dy[3];
};

class DistortionMeshTest : public widgets_test::FakeRenderTest {
protected:
    // Every triangle the newest batch received, in order (each context makes its own batch and
    // deletes it with itself: call this while the context lives).
    std::vector<Triangle> Triangles() const
    {
        std::vector<Triangle> out;
        // Without a batch the result is simply empty, so callers can test for no drawing without a
        // special case.
        if (!mBackends.batches.empty()) {
            for (const std::string& call : mBackends.batches.back()->log.calls) {
                // A search from the end that may only match at position 0 is a test for a prefix.
                // It skips the other calls in the log, such as beginBatch.
                if (call.rfind("addColouredTriangle(", 0) != 0) continue;
                const std::vector<float> n = CallNumbers(call);
                // 27 is 6 source coordinates plus 7 numbers for each of 3 corners. A call of
                // another size is reported and then skipped, so the indexes below stay in range.
                // The fatal ASSERT form cannot be used in a method that returns a value.
                EXPECT_EQ(n.size(), 27u);
                if (n.size() != 27u) continue;
                Triangle t;
                for (int k = 0; k < 3; k++) {
                    // Source pairs fill indexes 0 to 5; each corner's group of seven then begins
                    // with its destination. For the last corner, k = 2, the source is at 4 and 5
                    // and the destination at 20 and 21.
                    t.sx[k] = n[size_t(2 * k)];
                    t.sy[k] = n[size_t(2 * k + 1)];
                    t.dx[k] = n[size_t(6 + 7 * k)];
                    t.dy[k] = n[size_t(7 + 7 * k)];
                }
                out.push_back(t);
            }
        }
        return out;
    }
};

}  // namespace

TEST_F(DistortionMeshTest, UnmovedMeshDrawsTheWholeImageAsAPlainDrawAtTheOffset)
{
    // Three points each way over 40 x 20 pixels make four cells of 20 x 10, and so eight
    // triangles.
    auto image = UploadedImage(40, 20);
    DistortionMesh mesh(3, 3);
    mesh.SetImage(image.get());
    Graphics g;
    mesh.Draw(g, 5.0f, 7.0f, false);

    const std::vector<Triangle> triangles = Triangles();
    ASSERT_EQ(triangles.size(), 8u);
    // The extremes start far outside the picture, so the first corner replaces all of them.
    float area = 0.0f, minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const Triangle& t : triangles) {
        for (int k = 0; k < 3; k++) {
            // Each corner lands where a plain draw of the whole image at (5, 7) puts that source pixel.
            EXPECT_NEAR(t.dx[k] - 5.0f, t.sx[k], 1e-3f);
            EXPECT_NEAR(t.dy[k] - 7.0f, t.sy[k], 1e-3f);
            minX = std::min(minX, t.dx[k]);
            minY = std::min(minY, t.dy[k]);
            maxX = std::max(maxX, t.dx[k]);
            maxY = std::max(maxY, t.dy[k]);
        }
        // Half the absolute cross product of two edges is the triangle's area, whatever its
        // winding. Each one here is 20 * 10 / 2 = 100, and eight make 800, the same as 40 * 20.
        // Together with the extremes this rules out gaps and overlaps that either check alone
        // could overlook.
        area += std::fabs((t.dx[1] - t.dx[0]) * (t.dy[2] - t.dy[0]) - (t.dx[2] - t.dx[0]) * (t.dy[1] - t.dy[0])) / 2;
    }
    EXPECT_NEAR(minX, 5.0f, 1e-3f);
    EXPECT_NEAR(minY, 7.0f, 1e-3f);
    EXPECT_NEAR(maxX, 45.0f, 1e-3f);
    EXPECT_NEAR(maxY, 27.0f, 1e-3f);
    EXPECT_NEAR(area, 800.0f, 1e-2f);                                 // the triangles tile the picture without overlap
    EXPECT_EQ(mBackends.batches.back()->log.count("beginBatch"), 1);  // one call for the whole grid
}

TEST_F(DistortionMeshTest, EachCellIsTwoTrianglesInCornerOrder)
{
    auto image = UploadedImage(10, 10);
    DistortionMesh mesh(2, 2);
    mesh.SetImage(image.get());
    // Mode 1 places the corner at the given coordinates, so the bottom-right point of the only
    // cell goes from (10, 10) to (12, 11).
    mesh.SetVertex(1, 1, 12.0f, 11.0f, 1);
    Graphics g;
    mesh.Draw(g, 0.0f, 0.0f, false);
    const std::vector<Triangle> t = Triangles();
    ASSERT_EQ(t.size(), 2u);
    // Written as x, y pairs. The first triangle runs top-left, top-right, bottom-left; the second
    // runs bottom-left, top-right, bottom-right, so they share the diagonal and only the second
    // one contains the moved corner.
    const float first[6] = {0, 0, 10, 0, 0, 10}, second[6] = {0, 10, 10, 0, 12, 11};
    for (int k = 0; k < 3; k++) {
        EXPECT_FLOAT_EQ(t[0].dx[k], first[2 * k]);
        EXPECT_FLOAT_EQ(t[0].dy[k], first[2 * k + 1]);
        EXPECT_FLOAT_EQ(t[1].dx[k], second[2 * k]);
        EXPECT_FLOAT_EQ(t[1].dy[k], second[2 * k + 1]);
    }
    // The moved corner keeps its place in the picture.
    EXPECT_FLOAT_EQ(t[1].sx[2], 10.0f);
    EXPECT_FLOAT_EQ(t[1].sy[2], 10.0f);
}

TEST_F(DistortionMeshTest, SetVertexModes)
{
    auto image = UploadedImage(30, 20);  // 4 x 3 points: cells of 10 x 10
    DistortionMesh mesh(4, 3);
    mesh.SetImage(image.get());
    // The cases run in order on one mesh. Point (2, 1) rests at (20, 10), so mode 0 with (3, -2)
    // gives (23, 8); the next case returns it to (20, 10), which shows that mode 0 counts from the
    // rest place and not from the current one. Mode 2 adds to the middle point, column 3 / 2 = 1
    // and row 2 / 2 = 1, resting at (10, 10). Modes 1 and 5 take the coordinates as they are.
    const struct {
        uint32_t column, row;
        float x, y;
        int32_t mode;
        float expectedX, expectedY;
    } cases[] = {
        {2, 1, 3.0f, -2.0f, 0, 23.0f, 8.0f},  // from the rest place
        {2, 1, 0.0f, 0.0f, 0, 20.0f, 10.0f},  // back to rest
        {0, 0, 0.0f, 0.0f, 2, 10.0f, 10.0f},  // the middle point: halves of 3 and 2 taken whole
        {3, 2, 1.0f, 1.5f, 2, 11.0f, 11.5f}, {1, 0, 7.0f, 9.0f, 1, 7.0f, 9.0f},  // absolute
        {1, 2, -4.0f, 6.0f, 5, -4.0f, 6.0f},
    };
    for (const auto& c : cases) {
        // A copy, not a reference: the point is about to be changed in place and its old texture
        // coordinates are needed afterwards.
        const DistortionMesh::Point before = mesh.GetPoint(c.column, c.row);
        mesh.SetVertex(c.column, c.row, c.x, c.y, c.mode);
        const DistortionMesh::Point& after = mesh.GetPoint(c.column, c.row);
        EXPECT_FLOAT_EQ(after.x, c.expectedX) << c.column << "," << c.row << " mode " << c.mode;
        EXPECT_FLOAT_EQ(after.y, c.expectedY) << c.column << "," << c.row << " mode " << c.mode;
        // Moving a point must leave its texture coordinates alone, otherwise the picture would
        // slide along with the grid and not be distorted.
        EXPECT_EQ(after.u, before.u);
        EXPECT_EQ(after.v, before.v);
        EXPECT_EQ(after.color, 0xFFFFFFFFu);
    }

    // Outside the grid nothing changes.
    std::vector<float> positions;
    for (uint32_t row = 0; row < 3; row++)
        for (uint32_t column = 0; column < 4; column++) {
            positions.push_back(mesh.GetPoint(column, row).x);
            positions.push_back(mesh.GetPoint(column, row).y);
        }
    // Column 4 and row 3 are the first ones past a 4 x 3 grid. The largest unsigned value is tried
    // too, since adding one to it wraps to 0 and could slip through a careless range check.
    mesh.SetVertex(4, 0, 99.0f, 99.0f, 1);
    mesh.SetVertex(0, 3, 99.0f, 99.0f, 1);
    mesh.SetVertex(UINT32_MAX, UINT32_MAX, 99.0f, 99.0f, 0);
    // The loops must run in the same order as those that saved the positions, because the index
    // steps through x and y of one point after another.
    size_t i = 0;
    for (uint32_t row = 0; row < 3; row++)
        for (uint32_t column = 0; column < 4; column++) {
            EXPECT_EQ(mesh.GetPoint(column, row).x, positions[i++]);
            EXPECT_EQ(mesh.GetPoint(column, row).y, positions[i++]);
        }
}

// A cell needs two points in each direction, so smaller counts are raised to 2 and larger ones cut
// to kMaxPoints, each direction on its own.
TEST_F(DistortionMeshTest, CountsAreHeldBetweenTwoAndTheLimit)
{
    auto image = UploadedImage(64, 32);
    const struct {
        uint32_t columns, rows;
        uint32_t expectedColumns, expectedRows;
    } cases[] = {
        {0, 0, 2, 2},
        {1, 7, 2, 7},
        {50, 1, 50, 2},
        {100000, 3, DistortionMesh::kMaxPoints, 3},
        {4, UINT32_MAX, 4, DistortionMesh::kMaxPoints},
    };
    for (const auto& c : cases) {
        DistortionMesh mesh(c.columns, c.rows);
        EXPECT_EQ(mesh.GetColumns(), c.expectedColumns);
        EXPECT_EQ(mesh.GetRows(), c.expectedRows);
        mesh.SetImage(image.get());
        // A new context for each case brings its own batch, so the triangles counted below belong
        // to this mesh alone.
        Graphics g;
        mesh.Draw(g, 0.0f, 0.0f, false);
        const std::vector<Triangle> triangles = Triangles();
        // Cells are one fewer than points in each direction. The request for 1 x 7 becomes 2 x 7,
        // which is 1 * 6 cells and 12 triangles.
        EXPECT_EQ(triangles.size(), size_t(c.expectedColumns - 1) * (c.expectedRows - 1) * 2);
        // The last triangle ends at the picture's bottom-right corner.
        ASSERT_FALSE(triangles.empty());
        // Ending at (64, 32) shows that the grid still spans the whole image when its counts were
        // changed, and was not laid out with the requested ones.
        EXPECT_NEAR(triangles.back().dx[2], 64.0f, 1e-3f);
        EXPECT_NEAR(triangles.back().dy[2], 32.0f, 1e-3f);
    }
}

TEST_F(DistortionMeshTest, DrawUsesTheContextStateAndLeavesNormalModeWithoutColorizing)
{
    auto image = UploadedImage(20, 20);
    DistortionMesh mesh(2, 2);
    mesh.SetImage(image.get());
    Graphics g;
    g.SetDrawMode(Sexy::kDrawModeAdditive);
    g.SetColorizeImages(true);
    g.SetColor(Color(255, 0, 0, 128));
    mesh.Draw(g, 0.0f, 0.0f, false);

    EXPECT_EQ(Fake(image.get())->log.last("setBlendMode"), "setBlendMode(0)");
    // The colour arrives as fractions of 255 in the order red, green, blue, alpha: green 0 stays 0
    // and alpha 128 becomes about 0.502.
    const std::vector<float> tint = CallNumbers(Fake(image.get())->log.last("setModulationColor"));
    ASSERT_EQ(tint.size(), 4u);
    EXPECT_NEAR(tint[1], 0.0f, 1e-3f);
    EXPECT_NEAR(tint[3], 128.0f / 255.0f, 1e-3f);
    // Drawing changes the context it is given. A caller that wants additive mode or colouring for
    // what follows has to set it again.
    EXPECT_EQ(g.GetDrawMode(), Sexy::kDrawModeNormal);
    EXPECT_FALSE(g.GetColorizeImages());
    EXPECT_EQ(g.GetColor(), Color(255, 0, 0, 128));  // without the wire frame the colour stays
}

TEST_F(DistortionMeshTest, WireFrameDrawsFourEdgesPerCellInTheMeshColour)
{
    auto image = UploadedImage(20, 10);
    DistortionMesh mesh(3, 2);  // two cells of 10 x 10
    mesh.SetImage(image.get());
    mesh.SetColor(Color(0, 255, 0, 255));
    Graphics g;
    // The lines go through the context's own drawing image and not through the mesh's picture. Its
    // log is emptied first, so only calls made by this draw are counted.
    fakes::FakeGraphic* lines = Fake(g.mDrawImage);
    lines->log.clear();
    mesh.Draw(g, 0.7f, 3.9f, true);

    // Two cells with four edges each give 8 lines; the edge between the cells is drawn twice.
    ASSERT_EQ(lines->log.count("drawLineSegment"), 8);
    std::vector<std::vector<float>> segments;
    for (const std::string& call : lines->log.calls)
        if (call.rfind("drawLineSegment(", 0) == 0) segments.push_back(CallNumbers(call));
    // The first cell: top, left, right, bottom edges, end points truncated after the shift.
    const float expected[4][4] = {{0, 3, 10, 3}, {0, 3, 0, 13}, {10, 3, 10, 13}, {0, 13, 10, 13}};
    // The shift of (0.7, 3.9) is added before truncation: corner (10, 0) becomes (10.7, 3.9) and
    // then (10, 3), and corner (0, 10) ends at (0, 13).
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(segments[size_t(i)][size_t(k)], expected[i][k]) << i << "," << k;
    // The first four numbers of a call are the end points and the colour follows, so index 5 is
    // green.
    EXPECT_FLOAT_EQ(segments[0][5], 1.0f);  // green
    // The wire frame leaves the mesh's colour in the context, unlike a draw without it.
    EXPECT_EQ(g.GetColor(), Color(0, 255, 0, 255));
}

TEST_F(DistortionMeshTest, WithoutAnImageNothingIsDrawnAndTheContextIsUntouched)
{
    DistortionMesh mesh(3, 3);
    mesh.SetImage(nullptr);
    EXPECT_EQ(mesh.GetImage(), nullptr);
    Graphics g;
    g.SetDrawMode(Sexy::kDrawModeAdditive);
    // The draw has to stop before it touches the context: had it gone on, the mode would have
    // ended as normal, as it does after a draw with an image.
    mesh.Draw(g, 0.0f, 0.0f, true);
    EXPECT_TRUE(Triangles().empty());
    EXPECT_EQ(g.GetDrawMode(), Sexy::kDrawModeAdditive);

    // A null image later keeps the image the mesh has.
    auto image = UploadedImage(8, 8);
    mesh.SetImage(image.get());
    // Null is ignored, so a mesh cannot be emptied this way once it has an image.
    mesh.SetImage(nullptr);
    EXPECT_EQ(mesh.GetImage(), image.get());
}
