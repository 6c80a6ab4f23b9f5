#pragma once
// Radius search for items of one subtype (trees and other harvested resources) that lie within a radius
// of a cell and can be reached from it through open ground; the items found do not block the way (the
// searcher passes through what it collects), nor do removable items or the excluded item.

#include "core/AvArray.h"
#include "core/AvString.h"
#include "game/map/WaveSearch.h"
#include "platform/yasper.h"

#include <cstdint>

namespace Sexy {

class CoreItem;
class MapCell;
class PassMap;

class TreesHelper : public WaveSearch {
public:
    TreesHelper();
    virtual ~TreesHelper();

    void Setup(int32_t newRows, int32_t newColumns, PassMap* newMap, AvArray<MapCell*>* newCells);

    void ItemsInRadius(int32_t newRadius, const AvString& subtype, bool ignore, AvArray<yasper::ptr<CoreItem>>* out,
                       const yasper::ptr<CoreItem>& excluded, int32_t row, int32_t col);
    bool AnyItemInRadius(int32_t newRadius, const AvString& subtype, bool ignore, const yasper::ptr<CoreItem>& excluded,
                         int32_t row, int32_t col);

private:
    // Sets the search's centre, radius, subtype and excluded item, then searches (into mFound).
    void SearchAround(bool stopAtFirst, int32_t newRadius, const AvString& subtype, bool ignore,
                      const yasper::ptr<CoreItem>& excluded, int32_t row, int32_t col);
    // Lets go of what the last search found and of its excluded item.
    void ForgetSearch();
    void Search(int32_t row, int32_t col);
    void Visit(MapCell* cell, int32_t d);
    bool IsOpen(const MapCell* cell) const;
    bool IsFound(const CoreItem* item) const;
    bool WithinRadius(int32_t row, int32_t col) const;

    int32_t mRadius = 0;
    bool mStopAtFirst = false;
    bool mIgnoreFog = true;
    AvArray<yasper::ptr<CoreItem>> mFound;  // in the order found, each once
    yasper::ptr<CoreItem> mExcludedItem;
    int32_t mCentreRow = 0;
    int32_t mCentreCol = 0;
    AvString mSubtypeName;
};

}  // namespace Sexy
