/*
 * A single shared set of marked widgets backs both calls; lookup climbs the parent chain, so
 * marking one container covers everything nested in it.
 */
#include "framework/widgets/WidgetMotion.h"

#include <set>

#include "framework/widgets/WidgetContainer.h"

namespace Sexy {

namespace {

std::set<const WidgetContainer*>& AwayWidgets()
{
    static std::set<const WidgetContainer*> widgets;
    return widgets;
}

}  // namespace

void WidgetMotion::SetAway(const WidgetContainer* widget, bool away)
{
    // Entries are bare addresses, so a mark must be erased before its widget dies.
    if (away)
        AwayWidgets().insert(widget);
    else
        AwayWidgets().erase(widget);
}

bool WidgetMotion::IsAway(const WidgetContainer* widget)
{
    const std::set<const WidgetContainer*>& away = AwayWidgets();
    if (away.empty()) return false;
    for (const WidgetContainer* at = widget; at; at = at->mParent)
        if (away.count(at)) return true;
    return false;
}

}  // namespace Sexy
