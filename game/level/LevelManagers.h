#pragma once
// The five level managers. The units, tasks, events and quests managers add no state to BaseManager: they
// give native code a typed entry into their level scripts. The buildings manager owns the build-priority
// cluster of every location (and saves them), the exception of the build priorities, the shop switch and
// the build-task template besides, makes map items from templates and drives the HUD's build button.
//
// Each class's RegisterScriptClass makes its script class dict ("__init__" pairs the twin, then the
// functions every manager carries, then its own; the quests class puts its own first);
// RegisterManagerScriptClasses registers all five under their names ("UnitsMgr_class", ...) in a level
// script machine. The bindings live in ManagerCommonFunctions.cpp, ManagerScriptClasses.cpp and
// BuildingsMgrScriptClass.cpp.

#include "core/AvArray.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "core/NCell.h"
#include "game/items/IQuestsMgr.h"
#include "game/level/BaseManager.h"
#include "game/level/IPriorityClusterOwner.h"
#include "game/level/PriorityCluster.h"
#include "game/map/MapCluster.h"
#include "script/vm/Tinypy.h"

#include <cstdint>

namespace Sexy {

class CoreItem;
class NRes;

class UnitsMgr : public BaseManager {
public:
    static constexpr const char* kScriptClassName = "UnitsMgr_class";
    ~UnitsMgr() override = default;
    void Serialize(SerializeContainer* container) override;

    // A new unit of the template and variant (empty: the default one) at cell 0;0 of the location, handed
    // to the board; object becomes its script object (None when the board refuses it or there is no
    // board). False, with nothing made, when the template or the variant is missing.
    bool CreateUnit(int32_t locationIndex, const AvString& templateName, const AvString& variantName,
                    tinypy::tp_obj* object);
    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);
};

class TasksMgr : public BaseManager {
public:
    static constexpr const char* kScriptClassName = "TasksMgr_class";
    ~TasksMgr() override = default;
    void Serialize(SerializeContainer* container) override;

    // The script's "cancel_tasks"(current location, "walk_general", true).
    void CancelWalkGeneralTasks();
    // The script's "Inform_pause_state"(paused).
    void InformPauseState(bool paused);

    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);
};

class EventsMgr : public BaseManager {
public:
    static constexpr const char* kScriptClassName = "EventsMgr_class";
    ~EventsMgr() override = default;
    void Serialize(SerializeContainer* container) override;

    // The script's "Send_event"(name).
    void SendEvent(const AvString& name);

    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);
};

class QuestsMgr : public BaseManager, public IQuestsMgr {
public:
    static constexpr const char* kScriptClassName = "QuestsMgr_class";
    ~QuestsMgr() override = default;
    void Serialize(SerializeContainer* container) override;

    // The script's "is_quest_started", "is_quest_complete" and "Has_started_quests"; false while the
    // script has no twin or does not answer.
    bool IsQuestStarted(const AvString& name, int32_t locationIndex) override;
    bool IsQuestComplete(const AvString& name, int32_t locationIndex) override;
    bool HasStartedQuests() override;

    // A location's quest as the scripts see it: [name, {attribute name: typed value}].
    static tinypy::tp_obj QuestToList(tinypy::tp_machine* tp, const MapCluster::Quest& quest);

    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);
};

class BuildingsMgr : public BaseManager, public IPriorityClusterOwner {
public:
    static constexpr const char* kScriptClassName = "BuildingsMgr_class";
    // The cluster of location 0 exists from construction and is the current one.
    BuildingsMgr();
    ~BuildingsMgr() override = default;
    // The exception, the flags, the build-task template and the clusters after the base state; read
    // clusters get this manager as their owner.
    void Serialize(SerializeContainer* container) override;

    // The template that the build priorities let through, and whether the builders' check applies to it.
    // Setting reveals it in every cluster that declares it; both request a refresh.
    void SetException(const AvString& name, bool strict);
    void ClearException();
    const AvString& GetExceptionName() const override { return exceptionName; }
    uint32_t GetExceptionHash() const override { return exceptionHash; }
    bool IsExceptionStrict() const { return exceptionStrict; }

    void EnableShopBuildings(bool enabled) { shopDisabled = !enabled; }
    bool IsShopDisabled() const override { return shopDisabled; }

    // The template that the build task asks for, with the template's subtype (empty for a missing
    // template); the subtype is not saved.
    void AddBuildTemplate(const AvString& name);
    void RemoveBuildTemplate(const AvString& name);
    void SuspendBuildTemplate(const AvString& name, bool suspended);
    // Both empty while the build task is suspended.
    AvString GetBuildTaskTemplateName() const;
    AvString GetBuildTaskTemplateSubtype() const;

    // The build priorities of a location, made (owned by this manager) on first request.
    yasper::ptr<PriorityCluster> GetPriorityCluster(int32_t locationIndex);
    // Makes the location's cluster the current one.
    void SetCurrentPriority(int32_t locationIndex);
    yasper::ptr<PriorityCluster> GetCurrentPriority() const { return currentCluster; }
    // The cluster of the board's current location.
    yasper::ptr<PriorityCluster> GetLevelPriorityCluster();
    const AvHashDict<int32_t, yasper::ptr<PriorityCluster>>& GetClusters() const { return clusters; }

    // IPriorityClusterOwner: the walks over every cluster, the refresh request, the HUD's build button,
    // the script's accessibility answer and the templates.
    void SuspendByEvent(const AvString& event) override;
    void UnsuspendByEvent(const AvString& event) override;
    // Queues "refresh_next_res" for the script unless one is already waiting.
    void RequestRefresh() override;
    void BlinkBuildButton(int32_t count) override;
    // The script's "Has_accessible_building"(location, name, "").
    bool HasAccessibleBuilding(int32_t locationIndex, const AvString& name) override;
    // Null, with "BuildingsMgr: Template '%s' was not found" in the log, for a missing template.
    yasper::ptr<DlgBuildingInfo> MakeDlgBuildingInfo(const AvString& name) override;
    bool IsAffordable(const AvString& name) override;
    // The script's "Remove_item"(item) before the item leaves the map or the item arrays.
    void NotifyRemoveItem(tinypy::tp_obj item);
    // The build list forgets that a name is new.
    void SetBuildingClicked(const AvString& name);

    // A new item of the template at the cell of a location, handed to the board (buildings and trees or
    // other items with the flag, anything else without it); null for a negative location, a missing
    // template or an item the board refuses (both logged).
    yasper::ptr<CoreItem> CreateItem(int32_t locationIndex, const AvString& templateName, const AvString& variantName,
                                     NCell cell, bool flag);

    // The script's "Is_build_action_possible", let through for the exception unless it is strict; false
    // with "BuildingsMgr: Template '%s' was not found" in the log for a missing template.
    bool HasEnoughBuilders(const AvString& templateName);
    // The script's "Has_active_building" and "Has_building"; false when it sets nothing.
    bool HasActiveBuilding(const AvString& templateName, int32_t locationIndex);
    bool HasBuilding(const AvString& first, const AvString& second, bool flag, int32_t a, int32_t b);
    // "FREE_WATER" of the level info, or a working well or water pump anywhere in the location.
    bool HasWaterSupply(int32_t locationIndex);
    // The template's "normal_needs_1" amounts of variant 0; null (logged) for a missing template.
    yasper::ptr<NRes> GetTemplateCost(const AvString& templateName);

    // The HUD's build button: shown (with its blink and arrow) only while the current location can
    // build something now; hidden unconditionally.
    void ShowBuildButtonIfAllowed(bool blink, bool arrow);
    void HideBuildButton();
    // The developer's unlock of every cluster.
    void UnlockAllBuildings();
    // Moves the camera to the nearest active map place of the template (every bridge place for
    // "bridge") in the status, measured from the screen centre; places under fog do not count. The
    // board calls it when build mode starts for a fixed building.
    void FocusNearestMapPlace(const AvArray<yasper::ptr<CoreItem>>& items, const AvString& templateName,
                              const AvString& status);

    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);

private:
    AvString exceptionName;
    uint32_t exceptionHash = 0;
    bool exceptionStrict = false;
    bool reservedFlag = false;
    bool shopDisabled = false;
    AvString buildTaskTemplate;
    AvString buildTaskSubtype;
    bool buildTaskSuspended = false;
    AvHashDict<int32_t, yasper::ptr<PriorityCluster>> clusters;
    yasper::ptr<PriorityCluster> currentCluster;
};

// Registers the five manager classes in the machine's builtins.
void RegisterManagerScriptClasses(tinypy::tp_machine* tp);

// Functions of "BuildingsMgr_class" that other script classes register too. They ignore self: the first
// four work on the running level's board and its buildings manager (0 without one), "GetTemplateRes"
// (name, resource list name) on the templates only, handing out the template's own amounts.
tinypy::tp_obj ScriptHasGranite(tinypy::tp_machine* tp);
tinypy::tp_obj ScriptHasActiveBuilding(tinypy::tp_machine* tp);
tinypy::tp_obj ScriptHasActiveMapPlaces(tinypy::tp_machine* tp);
tinypy::tp_obj ScriptHasOnlyDeactivatedMapPlaces(tinypy::tp_machine* tp);
tinypy::tp_obj ScriptGetTemplateRes(tinypy::tp_machine* tp);

// The build menu's list of the board's current location as script dicts made in that machine: "name",
// "subtype", "can_build", "is_visible", "is_new", "has_no_water" and "depends_from" (the template's
// "depends_from" split at ';'), with "is_res_enough" when withAffordable is set; in priority order.
tinypy::tp_obj BuildableListToScript(tinypy::tp_machine* tp, BuildingsMgr& manager, bool withAffordable);

}  // namespace Sexy
