#pragma once
// A unit on the map (item kind 0). What the map needs of it: whether it is walking, the last cell of its
// current path, whether it is on a boat, and the hand-over of an escape path (RunByPath, whose walking
// joins with the unit's movement; until then the path is kept as the unit's current path).

#include "game/items/CoreItem.h"
#include "game/map/MapPath.h"

namespace Sexy {

class Unit : public CoreItem {
public:
    Unit()
    {
        className = "Unit";
        itemKind = 0;
    }

    AvString GetTypeName() const override { return "unit"; }

    virtual void RunByPath(const yasper::ptr<MapPath>& newPath) { path = newPath; }

    void Serialize(SerializeContainer* container) override
    {
        serializeLevel = 2;
        CoreItem::Serialize(container);
    }

    bool moving = false;
    bool onBoat = false;
    yasper::ptr<MapPath> path;
};

}  // namespace Sexy
