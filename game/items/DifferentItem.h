#pragma once
// Any other map item (trees, decorations, bridges; item kind 2). Its own rules join later.

#include "game/items/CoreItem.h"

namespace Sexy {

class DifferentItem : public CoreItem {
public:
    DifferentItem()
    {
        className = "DifferentItem";
        itemKind = 2;
    }

    AvString GetTypeName() const override { return "different"; }

    void Serialize(SerializeContainer* container) override
    {
        serializeLevel = 2;
        CoreItem::Serialize(container);
    }
};

}  // namespace Sexy
