#pragma once
// A map cell position: row first, then column (the cell's text form gives the column first).

#include <cstdint>

namespace Sexy {

struct NCell {
    int32_t row = 0;
    int32_t col = 0;

    NCell() = default;
    NCell(int32_t mRow, int32_t mCol) : row(mRow), col(mCol) {}

    bool operator==(const NCell& other) const { return row == other.row && col == other.col; }
    bool operator!=(const NCell& other) const { return !(*this == other); }
    bool operator<(const NCell& other) const { return row != other.row ? row < other.row : col < other.col; }
};

}  // namespace Sexy
