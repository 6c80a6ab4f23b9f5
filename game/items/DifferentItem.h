#pragma once
// Any other map item: trees, decorations, resources, bridges (item kind 2, type name "DifferentItem").
// It adds no data and no rules to the core item. Different items come from a pool of their own, 1536
// per slab. Its script class "DifferentItem" holds the map items' "__init__", the base element's and the
// core item's methods, and nothing of its own.

#include "core/Pooled.h"
#include "game/items/CoreItem.h"

namespace Sexy {

class DifferentItem : public CoreItem, public Pooled<DifferentItem, 1536> {
public:
    using Pooled<DifferentItem, 1536>::operator new;
    using Pooled<DifferentItem, 1536>::operator delete;

    DifferentItem()
    {
        className = "DifferentItem";
        itemKind = 2;
    }

    AvString GetTypeName() const override { return "DifferentItem"; }

    void Serialize(SerializeContainer* container) override
    {
        serializeLevel = 2;
        CoreItem::Serialize(container);
    }

    // A new script class object for "DifferentItem"; the level board registers it under that name.
    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);

    // The unit's three operations added after the core item's (Unit::ReservedHook1 and the others): two
    // do nothing, one accepts. Nothing calls them.
    virtual void ReservedHook1(int32_t) {}
    virtual void ReservedHook2(int32_t) {}
    virtual bool ReservedAccepts(const AvString&, const AvString&) { return true; }
};

}  // namespace Sexy
