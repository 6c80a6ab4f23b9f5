#pragma once
// What a scroll bar tells the widget it scrolls: the new position (in rows for a list).

#include <cstdint>

namespace Sexy {

class ScrollListener {
public:
    virtual ~ScrollListener() = default;
    virtual void ScrollPosition(int32_t id, double position) = 0;
};

}  // namespace Sexy
