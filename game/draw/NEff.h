#pragma once
// An effect entry of a template variant: the particle effect file, its drawing layer and place, and
// whether it runs at random intervals. Reading merges into an existing record as for images. Effects
// come from a pool of their own (3072 per slab) and are shared by yasper::ptr.

#include "core/Pooled.h"
#include "core/TPoint.h"
#include "game/draw/NBaseAttr.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>

namespace Sexy {

class NEff : public NBaseAttr, public Pooled<NEff, 3072> {
public:
    using Pooled<NEff, 3072>::operator new;
    using Pooled<NEff, 3072>::operator delete;

    NEff() = default;
    NEff(const NEff& source) = default;
    NEff& operator=(const NEff& source) = default;

    // Reads the element's keys into the record; absent keys keep their fields. Only the category text
    // "pyro" sets the category (to 1, the only one). Always true.
    static bool ReadXml(const pugi::xml_node& element, NEff& eff);

    void Serialize(SerializeContainer* container) override;

    std::string uid;
    std::string name;
    std::string eff_name;
    int32_t category = 1;
    int32_t layer = 6;
    int32_t z = 0;
    TPoint<int> pos;
    bool disabled = false;
    bool visible = true;
    bool is_random = false;
    bool is_perpetual = true;
    int32_t min_time = 0;
    int32_t max_time = 0;
};

}  // namespace Sexy
