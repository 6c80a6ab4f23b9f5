#pragma once
// The level board's one highlight request and the map items it highlights now: the items of a kind
// within a radius of a cell (or of a centre item's location), each told by its script object to
// highlight itself ("Force_highlight") or to colorize itself ("Force_colorize").

#include "core/AvArray.h"
#include "core/AvString.h"
#include "platform/yasper.h"

#include <cstdint>

namespace Sexy {

class CoreItem;
class LevelBoard;

class HLightsContainer {
public:
    HLightsContainer() = default;
    virtual ~HLightsContainer() = default;
    HLightsContainer(const HLightsContainer&) = delete;
    HLightsContainer& operator=(const HLightsContainer&) = delete;

    // Clears, stores the request, collects the items of the kind within the radius and highlights them.
    void Set(LevelBoard* board, const AvString& newType, const AvString& newKind, int32_t newRadius, uint32_t newColour,
             const yasper::ptr<CoreItem>& newCentreItem, int32_t newRow, int32_t newColumn);
    // Switches every held item's highlight on or off.
    void Apply(bool on);
    // Switches the highlights off, drops the items and the request.
    void Clear();
    // Switches the highlights off and repeats the stored request, when there is one.
    void Refresh(LevelBoard* board);

    AvArray<yasper::ptr<CoreItem>> items;
    int32_t row = 0;
    int32_t column = 0;
    int32_t radius = 0;
    yasper::ptr<CoreItem> centreItem;
    AvString type;
    AvString kind;
    uint32_t colour = 0xFF000000u;
};

}  // namespace Sexy
