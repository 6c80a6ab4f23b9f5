#include "game/level/HLightsContainer.h"

#include "game/items/CoreItem.h"
#include "game/items/ILevelBoard.h"
#include "game/map/PassMap.h"
#include "script/bridge/NVmItem.h"

namespace Sexy {

void HLightsContainer::Set(ILevelBoard* board, const AvString& requestType, const AvString& requestKind,
                           int32_t requestRadius, uint32_t requestColour, const yasper::ptr<CoreItem>& requestCentre,
                           int32_t requestRow, int32_t requestColumn)
{
    // The arguments may be this container's own fields (Refresh repeats the stored request): copy them
    // before Clear empties the type.
    const AvString newType = requestType;
    const AvString newKind = requestKind;
    const yasper::ptr<CoreItem> newCentre = requestCentre;
    Clear();
    centreItem = newCentre;
    row = requestRow;
    column = requestColumn;
    radius = requestRadius;
    type = newType;
    kind = newKind;
    colour = requestColour;

    const yasper::ptr<PassMap> map = board->GetPassMap(centreItem.IsValid() ? centreItem->locationIndex : -1);
    if (map.IsValid()) {
        AvArray<yasper::ptr<CoreItem>> found;
        // Cells under the fog stay open to the search, as for the workers' own searches.
        map->GetItemsInRadius(radius, kind, true, &found, centreItem, row, column);
        for (const yasper::ptr<CoreItem>& item : found)
            if (item.IsValid()) items.push_back(item);
    }
    Apply(true);
}

void HLightsContainer::Apply(bool on)
{
    // A script may change the highlights while it is told about its own: walk a copy.
    const AvArray<yasper::ptr<CoreItem>> held = items;
    for (const yasper::ptr<CoreItem>& item : held) {
        const yasper::ptr<NVmItem> script = item->GetVmItem();
        if (!script.IsValid()) continue;
        // The scripts take the colour as a 32-bit int: 0xAARRGGBB with alpha set reads negative.
        if (colour == kPlainHighlight)
            script->Call("Force_highlight", "b>", on);
        else
            script->Call("Force_colorize", "ib>", static_cast<int32_t>(on ? colour : kPlainHighlight), on);
    }
}

void HLightsContainer::Clear()
{
    Apply(false);
    items.clear();
    type.clear();
}

void HLightsContainer::Refresh(ILevelBoard* board)
{
    Apply(false);
    items.clear();
    if (type.empty()) return;
    Set(board, type, kind, radius, colour, centreItem, row, column);
}

}  // namespace Sexy
