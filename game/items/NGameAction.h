#pragma once
// A data-driven rule attached to a map item: when any of its events happens and all of its conditions
// hold, its actions run in order (once: `done` is set afterwards). The records only carry names, texts
// and numbers; their meaning belongs to the item's checks and the owner's script. Game actions come from
// a pool of their own (32 per slab) and are shared by yasper::ptr, so one shared by several items is
// saved once; their record lists are saved inline.

#include "core/AvArray.h"
#include "core/AvString.h"
#include "core/Pooled.h"
#include "game/draw/NBaseAttr.h"
#include "game/items/NGAction.h"
#include "game/items/NGCondition.h"
#include "game/items/NGEvent.h"
#include "platform/yasper.h"

#include <pugixml.hpp>

namespace Sexy {

class NGameAction : public NBaseAttr, public Pooled<NGameAction, 32> {
public:
    using Pooled<NGameAction, 32>::operator new;
    using Pooled<NGameAction, 32>::operator delete;

    // Reads "name", then the "ev", "cond" and "act" children of the first "events", "conditions" and
    // "actions" children into fresh lists (a missing group gives an empty list). Always true.
    bool ReadXml(const pugi::xml_node& element);

    // done (bool), name (string), then the events, conditions and actions, each list inline.
    void Serialize(SerializeContainer* container) override;

    bool done = false;
    AvString name;
    AvArray<yasper::ptr<NGEvent>> events;
    AvArray<yasper::ptr<NGCondition>> conditions;
    AvArray<yasper::ptr<NGAction>> actions;
};

}  // namespace Sexy
