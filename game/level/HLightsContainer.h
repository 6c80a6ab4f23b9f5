#pragma once
// The level board's item highlights: one request (the items of one kind within a radius of a cell, such
// as the trees a woodcutter would cut) and the items it currently highlights. The items' own scripts do
// the drawing: each held item's script object is told to highlight itself ("Force_highlight") or, for
// any colour other than plain white, to colorize itself with that colour ("Force_colorize").
//
// The board refreshes the container now and then, so items that came into the radius are highlighted
// and removed ones dropped; a request stays until Clear.

#include "core/AvArray.h"
#include "core/AvString.h"
#include "platform/yasper.h"

#include <cstdint>

namespace Sexy {

class CoreItem;
class ILevelBoard;

class HLightsContainer {
public:
    // The colour that asks for a plain highlight instead of a colorized one.
    static constexpr uint32_t kPlainHighlight = 0xFFFFFF;

    HLightsContainer() = default;
    virtual ~HLightsContainer() = default;
    HLightsContainer(const HLightsContainer&) = delete;
    HLightsContainer& operator=(const HLightsContainer&) = delete;

    // Clears the present request, stores this one and highlights its items: those of the kind within
    // the radius of (row, column) on the map of the centre item's location (the board's current location
    // when no centre item is given), the centre item itself excluded.
    void Set(ILevelBoard* board, const AvString& requestType, const AvString& requestKind, int32_t requestRadius,
             uint32_t requestColour, const yasper::ptr<CoreItem>& requestCentre, int32_t requestRow,
             int32_t requestColumn);
    // Switches the highlight of every held item that has a script object on or off.
    void Apply(bool on);
    // Switches the highlights off, lets the items go and drops the request.
    void Clear();
    // Switches the highlights off and collects the request's items anew (nothing without a request).
    void Refresh(ILevelBoard* board);

    const AvArray<yasper::ptr<CoreItem>>& GetItems() const { return items; }
    bool HasRequest() const { return !type.empty(); }
    const AvString& GetType() const { return type; }
    const AvString& GetKind() const { return kind; }
    int32_t GetRadius() const { return radius; }
    uint32_t GetColour() const { return colour; }
    // The item whose area the request lights (none for build mode's requests).
    const yasper::ptr<CoreItem>& GetCentre() const { return centreItem; }

private:
    AvArray<yasper::ptr<CoreItem>> items;
    int32_t row = 0;
    int32_t column = 0;
    int32_t radius = 0;
    yasper::ptr<CoreItem> centreItem;
    AvString type;  // empty: no request
    AvString kind;
    uint32_t colour = 0xFF000000;
};

}  // namespace Sexy
