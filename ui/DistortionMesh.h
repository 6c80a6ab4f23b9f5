#pragma once
// Draws one image through a regular grid of points whose screen positions can move while their texture
// coordinates stay put, so that the image bends, waves or wobbles. The image control draws its picture
// through one when it ripples, the level map its background.
//
// The grid has at least two columns and two rows (one cell): callers derive the counts from pixel sizes
// (a control's width / 50, a background's width / 200), which gives fewer for small pictures, and a
// smaller grid would have no cell to draw. Counts are also held at kMaxPoints per side, so that a
// size read from a data file cannot ask for an enormous grid. One vertex buffer is kept for the mesh's
// life and the whole grid goes to the drawing context in one triangle call; drawing allocates nothing.

#include <cstdint>
#include <memory>

#include "framework/widgets/Color.h"
#include "framework/widgets/SexyTriVertex.h"

namespace Sexy {

class Graphics;
class SexyImage;

class DistortionMesh {
public:
    // One grid point: position in pixels from the draw origin, texture coordinates as fractions of the
    // image's size, colour 0xAARRGGBB.
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
        float u = 0.0f;
        float v = 0.0f;
        uint32_t color = 0xFFFFFFFFu;
    };

    static constexpr uint32_t kMinPoints = 2;
    static constexpr uint32_t kMaxPoints = 256;

    DistortionMesh(uint32_t columns, uint32_t rows);
    virtual ~DistortionMesh();
    DistortionMesh(const DistortionMesh&) = delete;
    DistortionMesh& operator=(const DistortionMesh&) = delete;

    // Takes the image (not owned) and its size and puts every point at its rest place; point colours
    // stay. A null image is ignored.
    void SetImage(SexyImage* image);

    // Moves one point (its texture coordinates stay). Mode 0: (x, y) from the point's rest place; mode 2:
    // from the grid's middle point; any other mode: the absolute position. Points outside the grid are
    // ignored.
    void SetVertex(uint32_t column, uint32_t row, float x, float y, int32_t mode);

    // Draws the image through the grid shifted by (dx, dy), in the context's colour, draw mode and
    // colorizing; afterwards the context is left in the normal draw mode with colorizing off. With the
    // wire frame on, the cell edges are drawn as lines in the mesh colour, which stays set.
    void Draw(Graphics& g, float dx, float dy, bool wireFrame);

    uint32_t GetColumns() const { return mColumns; }
    uint32_t GetRows() const { return mRows; }
    float GetCellWidth() const { return mCellWidth; }
    float GetCellHeight() const { return mCellHeight; }
    SexyImage* GetImage() const { return mImage; }
    // The point of a column and row inside the grid (row by row).
    Point& GetPoint(uint32_t column, uint32_t row) { return mPoints[size_t(row) * mColumns + column]; }
    const Color& GetColor() const { return mColor; }
    void SetColor(const Color& color) { mColor = color; }

private:
    // Calls cell(p00, p01, p10, p11) for each cell of the grid, row by row, with its corners: top left, top
    // right, bottom left, bottom right.
    template <class Cell>
    void ForEachCell(Cell cell)
    {
        for (uint32_t row = 0; row + 1 < mRows; row++)
            for (uint32_t column = 0; column + 1 < mColumns; column++)
                cell(GetPoint(column, row), GetPoint(column + 1, row), GetPoint(column, row + 1),
                     GetPoint(column + 1, row + 1));
    }

    std::unique_ptr<SexyTriVertex[][3]> mTriangles;
    std::unique_ptr<Point[]> mPoints;
    SexyImage* mImage = nullptr;
    int32_t mImageWidth = 0;
    int32_t mImageHeight = 0;
    uint32_t mRows;
    uint32_t mColumns;
    float mCellWidth = 0.0f;
    float mCellHeight = 0.0f;
    Color mColor{255, 255, 255, 255};
};

}  // namespace Sexy
