#pragma once
// The terrain of one location, read from an ASCII map: a header ("size COLS ROWS", "block W H",
// "background W H") and then one text line per block row, one character per block of cells. Gives the
// cell code of every cell, the run-length "tiles" text of every row as the level reader decodes it, and
// paints a background picture whose cell diamonds match the codes.

#include "tools/mkassets/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mkassets {

class TerrainMap {
public:
    // The most columns and the most rows a map may give.
    static constexpr int32_t kMaxMapSide = 2048;

    // Throws AssetError (file, line, reason) on a bad header, a line of the wrong length, a missing or
    // extra line, or an unknown character.
    static TerrainMap Read(const std::string& path);

    int32_t Columns() const { return mColumns; }
    int32_t Rows() const { return mRows; }
    int32_t BackgroundWidth() const { return mBackgroundWidth; }
    int32_t BackgroundHeight() const { return mBackgroundHeight; }
    int32_t Code(int32_t row, int32_t col) const { return mCodes[size_t(row) * size_t(mColumns) + size_t(col)]; }

    // Pairs of base-36 digits (value, count - 1), trailing earth left out.
    std::string RowTiles(int32_t row) const;
    // The ground's colours: a meadow in daylight, or a cave (dark rock walls, a dusty floor).
    enum class Look { Meadow, Cave };
    // The look named in an assets entry ("meadow", the default, or "cave"); throws AssetError on another.
    static Look LookNamed(const std::string& name);

    // Each cell's diamond (centre x = 11 (2 col + 1 + (row & 1)), y = 7 (row + 1)) in its type's colour.
    void Paint(Canvas& canvas, uint32_t seed, Look look = Look::Meadow) const;

    // The code of a map character, or -1.
    static int32_t CodeOf(char c);

private:
    int32_t mColumns = 0, mRows = 0;
    int32_t mBackgroundWidth = 0, mBackgroundHeight = 0;
    std::vector<int32_t> mCodes;
};

}  // namespace mkassets
