#pragma once
// An image entry of a template variant: which picture, where, in which drawing layer and how it
// animates. Reading merges into an existing record (a key the element lacks leaves its field alone), so
// a variant can start from a copy of its template's first variant. Images come from a pool of their own
// (12288 per slab) and are shared by yasper::ptr.

#include "core/Pooled.h"
#include "core/TPoint.h"
#include "game/draw/NBaseAttr.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>

namespace Sexy {

class NImg : public NBaseAttr, public Pooled<NImg, 12288> {
public:
    using Pooled<NImg, 12288>::operator new;
    using Pooled<NImg, 12288>::operator delete;

    NImg() = default;
    NImg(const NImg& source) = default;
    NImg& operator=(const NImg& source) = default;

    // Reads the element's keys into the record; absent keys keep their fields. "layer" is looked up in
    // the layer table (-1 for an unknown name). Always true.
    static bool ReadXml(const pugi::xml_node& element, NImg& img);

    void Serialize(SerializeContainer* container) override;

    std::string uid;
    std::string name;
    std::string subtype;
    std::string image;
    int32_t frame = 0;
    int32_t sequence = -1;
    int32_t layer = 6;
    int32_t z = 0;
    TPoint<int> pos;
    bool animated = false;
    bool disabled = false;
    bool visible = true;
    bool clickable = false;
    bool is_random = false;
    bool is_rnd_first = false;
    int32_t min_time = 0;
    int32_t max_time = 0;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
};

}  // namespace Sexy
