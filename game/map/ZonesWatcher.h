#pragma once
// The in-level interface's list of move zones (named screen rectangles) and the zone the mouse pointer
// was last found in. The interface owns one, adds zones to it and tests the pointer against them on
// every update; the list is saved with the game, the current zone and the message queue are not.

#include "core/AvArray.h"
#include "game/map/MoveZone.h"
#include "serialize/ISerializeItem.h"

namespace Sexy {

class NMsgSystem;
class WidgetManager;

class ZonesWatcher : public ISerializeItem {
public:
    ZonesWatcher() = default;
    ZonesWatcher(const ZonesWatcher&) = delete;
    ZonesWatcher& operator=(const ZonesWatcher&) = delete;
    ~ZonesWatcher() override;

    // The number of zones untagged, then the zones as a fixed array. Reading replaces the list (its
    // count is checked against the bytes left) and forgets the current zone, which pointed into the
    // list just replaced.
    void Serialize(SerializeContainer* container) override;
    virtual void Update(int dt);

    // Appends a zone; nothing for an empty name or a width or height below 1. Names may repeat.
    void AddMoveZone(const AvString& name, int x, int y, int width, int height);
    // Moves the first zone of that name (exact match); nothing when there is none.
    void ReplaceMoveZone(const AvString& name, int x, int y, int width, int height);

    NMsgSystem* listener = nullptr;  // the interface's queue that hears "on_zone"; not owned
    // Where the mouse is and whether a dialog is open; not owned. Without it Update does nothing.
    WidgetManager* widgetManager = nullptr;
    AvArray<MoveZone> zones;
    MoveZone* currentZone = nullptr;
};

}  // namespace Sexy
