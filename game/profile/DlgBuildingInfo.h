#pragma once
// One entry of the build dialog's shop list, made by the buildings manager and handed to the scripts.

#include "core/AvString.h"

namespace Sexy {

struct DlgBuildingInfo {
    AvString name;
    AvString subtype;
    bool can_build = false;
    bool is_visible = false;
    bool is_new = false;
};

}  // namespace Sexy
