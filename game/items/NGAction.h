#pragma once
// One action of a game action: its kind and the texts and numbers handed to the owner's script, with a
// time in milliseconds (given in seconds in the file). Records come from a pool of their own (32 per slab).

#include "core/AvString.h"
#include "core/Pooled.h"
#include "game/draw/NBaseAttr.h"

#include <pugixml.hpp>

#include <cstdint>

namespace Sexy {

class NGAction : public NBaseAttr, public Pooled<NGAction, 32> {
public:
    using Pooled<NGAction, 32>::operator new;
    using Pooled<NGAction, 32>::operator delete;

    // Reads "id", "t1", "t2", "t3", "i1", "i2", "oa" and "ts" of an "act" element; "ts" is stored times
    // 1000, saturating at the int32 range. Always true.
    bool ReadXml(const pugi::xml_node& element);

    // id, t1, t2, t3 (strings), i1, i2, oa, ts (ints).
    void Serialize(SerializeContainer* container) override;

    AvString id;
    AvString t1;
    AvString t2;
    AvString t3;
    int32_t i1 = 0;
    int32_t i2 = 0;
    int32_t oa = 0;
    int32_t ts = 0;
};

}  // namespace Sexy
