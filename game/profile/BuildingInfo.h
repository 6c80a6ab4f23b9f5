#pragma once
// The build settings of one building template in a level, read from the level settings and used by the
// build-priority clusters; written into saved games with them.

#include "core/AvString.h"
#include "serialize/ISerializeItem.h"

namespace Sexy {

class BuildingInfo : public ISerializeItem {
public:
    // The state derived from "can_build" and "max_variant": a building that can be built, or whose
    // highest variant is above the first, starts unlocked and visible.
    void InitState();

    void Serialize(SerializeContainer* container) override;

    AvString name;
    unsigned int nameHash = 0;
    AvString max_variant;
    bool is_buildable = false;
    bool unlocked = false;
    bool can_build = false;
    int priority = -1;
    bool placed = false;
    int placedCount = 0;
    AvString complete_event;
    AvString remove_on;
    bool skip_suspend = false;
    bool is_visible = false;
};

}  // namespace Sexy
