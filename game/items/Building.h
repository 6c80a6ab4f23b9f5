#pragma once
// A building on the map (item kind 1). Its own rules join later; the map reads its kind.

#include "game/items/CoreItem.h"

namespace Sexy {

class Building : public CoreItem {
public:
    Building()
    {
        className = "Building";
        itemKind = 1;
    }

    AvString GetTypeName() const override { return "building"; }

    void Serialize(SerializeContainer* container) override
    {
        serializeLevel = 2;
        CoreItem::Serialize(container);
    }
};

}  // namespace Sexy
