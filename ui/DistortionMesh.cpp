/*
 * Bends an image by drawing it as a grid of textured triangles. SetImage lays the points out
 * evenly and fixes their texture coordinates, SetVertex then moves single points, and Draw copies
 * the points, shifted, into a reused triangle buffer. SetImage has to come first: it supplies the
 * cell size that relative moves need, and it undoes earlier moves.
 */
#include "ui/DistortionMesh.h"

#include <algorithm>

#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"

namespace Sexy {

namespace {

// Counts of 0 and 1 become 2 and 1000 becomes 256. The lower bound also keeps the divisors
// mColumns - 1 and mRows - 1 above zero.
uint32_t HoldCount(uint32_t count)
{
    return std::min(std::max(count, DistortionMesh::kMinPoints), DistortionMesh::kMaxPoints);
}

}  // namespace

DistortionMesh::DistortionMesh(uint32_t columns, uint32_t rows) : mRows(HoldCount(rows)), mColumns(HoldCount(columns))
{
    const size_t cells = size_t(mColumns - 1) * size_t(mRows - 1);
    // Two triangles per cell: a 3 by 3 grid has 9 points, 4 cells and 8 triangles.
    mTriangles.reset(new SexyTriVertex[cells * 2][3]);
    mPoints.reset(new Point[size_t(mColumns) * size_t(mRows)]);
    // Points start at the origin, white, until an image places them.
    for (size_t i = 0, n = size_t(mColumns) * size_t(mRows); i < n; i++) mPoints[i] = Point();
}

DistortionMesh::~DistortionMesh() = default;

void DistortionMesh::SetImage(SexyImage* image)
{
    if (!image) return;
    mImage = image;
    mImageWidth = image->GetWidth();
    mImageHeight = image->GetHeight();
    // Five columns over 100 pixels give cells of 25, which puts the last column on the image's
    // right edge.
    mCellWidth = float(mImageWidth) / float(mColumns - 1);
    mCellHeight = float(mImageHeight) / float(mRows - 1);
    for (uint32_t row = 0; row < mRows; row++) {
        for (uint32_t column = 0; column < mColumns; column++) {
            Point& point = GetPoint(column, row);
            point.x = float(column) * mCellWidth;
            point.y = float(row) * mCellHeight;
            // The fraction of the grid rather than position / size: exact at the far edges, and defined
            // for an image of no pixels.
            point.u = float(column) / float(mColumns - 1);
            point.v = float(row) / float(mRows - 1);
        }
    }
}

void DistortionMesh::SetVertex(uint32_t column, uint32_t row, float x, float y, int32_t mode)
{
    if (row >= mRows || column >= mColumns) return;
    if (mode == 0) {
        x += float(column) * mCellWidth;
        y += float(row) * mCellHeight;
    } else if (mode == 2) {
        // The integer division picks a grid point: column 2 of 5, but column 1 of 4, half a cell
        // left of the true centre.
        x += float((mColumns - 1) / 2) * mCellWidth;
        y += float((mRows - 1) / 2) * mCellHeight;
    }
    Point& point = GetPoint(column, row);
    point.x = x;
    point.y = y;
}

void DistortionMesh::Draw(Graphics& g, float dx, float dy, bool wireFrame)
{
    if (!mImage) return;
    const auto vertex = [&](const Point& p) { return SexyTriVertex{p.x + dx, p.y + dy, p.u, p.v, p.color}; };
    // Counts the triangles as they are filled, two per cell, and so ends at the buffer's full
    // size.
    size_t triangle = 0;
    ForEachCell([&](const Point& p00, const Point& p01, const Point& p10, const Point& p11) {
        SexyTriVertex* first = mTriangles[triangle++];
        first[0] = vertex(p00);
        first[1] = vertex(p01);
        first[2] = vertex(p10);
        // Both triangles share the diagonal from top right to bottom left, so the cell is covered
        // without a gap however its corners move.
        SexyTriVertex* second = mTriangles[triangle++];
        second[0] = vertex(p10);
        second[1] = vertex(p01);
        second[2] = vertex(p11);
    });
    g.DrawTrianglesTex(mImage, mTriangles.get(), int32_t(triangle));
    g.SetDrawMode(kDrawModeNormal);
    g.SetColorizeImages(false);
    if (!wireFrame) return;
    g.SetColor(mColor);
    const auto line = [&](const Point& a, const Point& b) {
        g.DrawLine(int32_t(a.x + dx), int32_t(a.y + dy), int32_t(b.x + dx), int32_t(b.y + dy));
    };
    // An edge between two cells is drawn twice, once for each of them.
    ForEachCell([&](const Point& p00, const Point& p01, const Point& p10, const Point& p11) {
        line(p00, p01);
        line(p00, p10);
        line(p01, p11);
        line(p10, p11);
    });
}

}  // namespace Sexy
