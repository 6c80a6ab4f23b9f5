/*
 * Finds the zone under the mouse and reports it to the listener as "on_zone": with the zone's name
 * on every update while the pointer is inside, and once with an empty name when it leaves.
 * currentZone is a raw pointer into the zone array, so code that grows or replaces the array has
 * to re-point or clear it.
 */
#include "game/map/ZonesWatcher.h"

#include "framework/widgets/WidgetManager.h"
#include "script/services/NMsgSystem.h"

#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"

namespace Sexy {

ZonesWatcher::~ZonesWatcher() = default;

void ZonesWatcher::AddMoveZone(const AvString& name, int x, int y, int width, int height)
{
    if (name.empty() || width < 1 || height < 1) return;
    // The current zone points into the list, which may move as it grows.
    const int32_t current = currentZone ? int32_t(currentZone - &zones[0]) : -1;
    zones.Add(MoveZone(name, TRect<int>(x, y, width, height)));
    if (current >= 0) currentZone = &zones[current];
}

void ZonesWatcher::ReplaceMoveZone(const AvString& name, int x, int y, int width, int height)
{
    for (int32_t i = 0; i < zones.Count(); ++i) {
        if (zones[i].name == name) {
            // The zone is changed in place, so currentZone stays valid.
            zones[i].rect = TRect<int>(x, y, width, height);
            return;
        }
    }
}

void ZonesWatcher::Update(int)
{
    // An open dialog freezes the state: currentZone is kept and no leaving message goes out.
    if (!widgetManager || widgetManager->GetDialogCount() != 0) return;
    const int x = widgetManager->mLastMouseX;
    const int y = widgetManager->mLastMouseY;
    for (int32_t i = 0; i < zones.Count(); ++i) {
        MoveZone& zone = zones[i];
        const TRect<int>& r = zone.rect;
        // The right and bottom edges are outside: x 10 with width 5 covers 10 to 14. Where zones
        // overlap, the one added first wins.
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
            currentZone = &zone;
            if (listener) listener->SendMsg("on_zone", zone.name, "", nullptr);
            return;
        }
    }
    if (currentZone) {
        currentZone = nullptr;
        if (listener) listener->SendMsg("on_zone", "", "", nullptr);
    }
}

void ZonesWatcher::Serialize(SerializeContainer* container)
{
    if (container->IsWriting()) {
        container->WriteInt(static_cast<int>(zones.size()));
    } else if (container->IsReading()) {
        currentZone = nullptr;
        zones.clear();
        // Every zone's body takes bytes, so a count above the bytes left is a damaged record.
        const int count = container->ReadElementCount();
        zones.resize(static_cast<size_t>(count));
    }
    SerializeFixedArray(*container, zones);
}

}  // namespace Sexy
