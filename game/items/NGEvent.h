#pragma once
// One event of a game action: the event name (or "_another_event", with the name in t1) that triggers it,
// and a number kept with it. Records come from a pool of their own (64 per slab).

#include "core/AvString.h"
#include "core/Pooled.h"
#include "game/draw/NBaseAttr.h"

#include <pugixml.hpp>

#include <cstdint>

namespace Sexy {

class NGEvent : public NBaseAttr, public Pooled<NGEvent, 64> {
public:
    using Pooled<NGEvent, 64>::operator new;
    using Pooled<NGEvent, 64>::operator delete;

    // Reads "id", "t1" and "i1" of an "ev" element; other attributes are ignored. Always true.
    bool ReadXml(const pugi::xml_node& element);

    // id, t1 (strings), i1 (int).
    void Serialize(SerializeContainer* container) override;

    AvString id;
    AvString t1;
    int32_t i1 = 0;
};

}  // namespace Sexy
