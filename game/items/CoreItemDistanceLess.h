#pragma once
// Orders core items by their squared distance from a reference cell (row and column, no stagger
// correction), nearest first; equal distances are not less either way. Sorts candidate trees by their
// distance from a building.

#include "game/items/CoreItem.h"

#include <cstdint>

namespace Sexy {

class CoreItemDistanceLess {
public:
    CoreItemDistanceLess(int32_t refRow, int32_t refCol) : mRow(refRow), mCol(refCol) {}

    bool operator()(const yasper::ptr<CoreItem>& a, const yasper::ptr<CoreItem>& b) const
    {
        return DistanceOf(*a) < DistanceOf(*b);
    }

private:
    int32_t DistanceOf(const CoreItem& item) const
    {
        const int32_t dr = mRow - item.row;
        const int32_t dc = mCol - item.col;
        return dr * dr + dc * dc;
    }

    int32_t mRow;
    int32_t mCol;
};

}  // namespace Sexy
