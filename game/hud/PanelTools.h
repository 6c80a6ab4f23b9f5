#pragma once
// Small measures and texts the interface panels share: a picture's cel size where the picture may be
// missing, a whole number as the wide text the panels draw, the deletion of a panel's own controls and
// the global events panels announce themselves with.

#include "core/AvString.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/Widget.h"
#include "script/services/EventsManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sexy {

// The interface's update step: panels advance their tweens, timers and messages by this much per update.
constexpr int32_t kTickMs = 10;

// The cel width and height of the picture; 0 without a picture.
inline int32_t CelWidthOf(const SexyImage* image)
{
    return image ? image->GetCelWidth() : 0;
}

inline int32_t CelHeightOf(const SexyImage* image)
{
    return image ? image->GetCelHeight() : 0;
}

// The number in decimal digits, as a wide text.
inline std::u16string NumberText(int32_t value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// The global event with its first parameter, through the events manager when there is one.
inline void PostGlobalEvent(const char* name, const AvString& param = AvString())
{
    if (EventsManager* events = EventsManager::Instance().get()) events->AddEvent(name, param, "", nullptr);
}

// Removes and deletes every child of the panel (the controls it made for itself).
inline void DeleteChildren(Widget& owner)
{
    const std::vector<Widget*> children(owner.mChildren.begin(), owner.mChildren.end());
    for (Widget* child : children) {
        owner.RemoveWidget(child);
        delete child;
    }
}

}  // namespace Sexy
