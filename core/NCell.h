#pragma once
// A map cell position: row first, then column (the cell's text form gives the column first).

#include <cstdint>

namespace Sexy {

struct NCell {
    std::int32_t row = 0;
    std::int32_t col = 0;

    NCell() = default;
    NCell(std::int32_t row_, std::int32_t col_) : row(row_), col(col_) {}

    bool operator==(const NCell& other) const { return row == other.row && col == other.col; }
    bool operator!=(const NCell& other) const { return !(*this == other); }
    bool operator<(const NCell& other) const
    {
        return row != other.row ? row < other.row : col < other.col;
    }
};

} // namespace Sexy
