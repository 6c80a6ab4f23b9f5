#pragma once
// What the level settings reader asks of a location's build-priority cluster: file the building rules
// of the settings' "buildings" section, finish the filing, and let a sublevel take over the rules of
// the main location; and what the buildings' script asks of the rules when it looks for a building's
// next level. The level board's buildings manager implements it with its `BuildingInfo`
// records, so the world library does not depend on the profile library that defines them.

#include "core/AvString.h"

#include <cstdint>

namespace Sexy {

class IPriorityCluster {
public:
    // One "item" of the "buildings" section as the file gives it; absent attributes have these defaults.
    struct BuildingInfoFields {
        AvString name;
        uint32_t nameHash = 0;  // SuperFastHash of the name
        AvString max_variant;
        bool is_buildable = false;
        bool can_build = false;
        int32_t priority = -1;
        bool has_is_visible = false;  // "is_visible" was given; otherwise the record keeps its InitState value
        bool is_visible = false;
        AvString complete_event;
        AvString remove_on;
        bool skip_suspend = false;
    };

    virtual ~IPriorityCluster() = default;

    // Makes a new `BuildingInfo` record: name, hash, max_variant, is_buildable and can_build; then its
    // InitState; then priority, is_visible (only when given), complete_event, remove_on and
    // skip_suspend; and files it in this cluster.
    virtual void AddBuildingInfo(const BuildingInfoFields& fields) = 0;
    // Sorts the priorities and files the records after reading.
    virtual void Complete() = 0;
    // Adopts the main location's rules for what this cluster shares with it.
    virtual void InheritFrom(IPriorityCluster* other) = 0;

    // The rules of a building template: whether it may be repaired, its highest level (the rule's
    // "max_variant", empty when it gives none) and whether it may be built.
    virtual bool CanBeRepaired(const AvString& templateName) = 0;
    virtual AvString GetMaxVariant(const AvString& templateName) = 0;
    virtual bool CanBuild(const AvString& templateName) = 0;
};

}  // namespace Sexy
