#pragma once
// What a location's build-priority cluster needs of the level's buildings manager: the exception
// template that the rules let through, the shop switch, the event-wide suspend walks over every
// cluster, the refresh request, the HUD build button, the level script's accessibility answer and the
// templates (for the dialog list and the cost test). The buildings manager implements it; tests use a
// fake.

#include "core/AvString.h"
#include "game/profile/DlgBuildingInfo.h"
#include "platform/yasper.h"

#include <cstdint>

namespace Sexy {

class IPriorityClusterOwner {
public:
    virtual ~IPriorityClusterOwner() = default;

    // The exception name, empty for none, and the SuperFastHash of that name (of "" when there is none).
    virtual const AvString& GetExceptionName() const = 0;
    virtual uint32_t GetExceptionHash() const = 0;
    // Set while the scripts keep the shop's buildings disabled.
    virtual bool IsShopDisabled() const = 0;
    // Raise or lower the suspend count of every queued entry of every cluster whose "remove_on" is the
    // event; raising also requests a refresh.
    virtual void SuspendByEvent(const AvString& event) = 0;
    virtual void UnsuspendByEvent(const AvString& event) = 0;
    // Asks the level script to refresh its build state once (repeated requests before it ran are one).
    virtual void RequestRefresh() = 0;
    // Starts the HUD build button's blink.
    virtual void BlinkBuildButton(int32_t count) = 0;
    // The level script's "Has_accessible_building" for the location and template.
    virtual bool HasAccessibleBuilding(int32_t locationIndex, const AvString& name) = 0;
    // The dialog list entry of a template; null when the template file lacks it.
    virtual yasper::ptr<DlgBuildingInfo> MakeDlgBuildingInfo(const AvString& name) = 0;
    // Whether the player's stock covers the template's "normal_needs_1"; false when the template is missing.
    virtual bool IsAffordable(const AvString& name) = 0;
};

}  // namespace Sexy
