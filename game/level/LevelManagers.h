#pragma once
// The five level managers. The units, tasks, events and quests managers add no state to BaseManager: they
// give native code a typed entry into their level scripts. The buildings manager keeps the exception of
// the build priorities, the shop switch and the build-task template besides.
//
// Each class's RegisterScriptClass makes its script class dict ("__init__" pairs the twin, then the
// functions every manager carries, then its own); RegisterManagerScriptClasses registers all five under
// their names ("UnitsMgr_class", ...) in a level script machine.

#include "core/AvString.h"
#include "game/items/IQuestsMgr.h"
#include "game/level/BaseManager.h"
#include "game/level/PriorityCluster.h"
#include "script/vm/Tinypy.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Sexy {

class UnitsMgr : public BaseManager {
public:
    ~UnitsMgr() override = default;
    void Serialize(SerializeContainer* container) override;
    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);
};

class TasksMgr : public BaseManager {
public:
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
    ~EventsMgr() override = default;
    void Serialize(SerializeContainer* container) override;

    // The script's "Send_event"(name).
    void SendEvent(const AvString& name);

    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);
};

class QuestsMgr : public BaseManager, public IQuestsMgr {
public:
    ~QuestsMgr() override = default;
    void Serialize(SerializeContainer* container) override;

    // The script's "is_quest_started", "is_quest_complete" and "Has_started_quests"; false while the
    // script has no twin or does not answer.
    bool IsQuestStarted(const AvString& name, int32_t locationIndex) override;
    bool IsQuestComplete(const AvString& name, int32_t locationIndex) override;
    bool HasStartedQuests() override;

    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);
};

class BuildingsMgr : public BaseManager {
public:
    BuildingsMgr();
    ~BuildingsMgr() override = default;
    // The exception, the flags and the build-task template after the base state.
    void Serialize(SerializeContainer* container) override;

    // The template that the build priorities let through, and whether the builders' check applies to it.
    void SetException(const AvString& name, bool strict);
    void ClearException();
    const AvString& GetExceptionName() const { return exceptionName; }
    uint32_t GetExceptionHash() const { return exceptionHash; }
    bool IsExceptionStrict() const { return exceptionStrict; }

    void EnableShopBuildings(bool enabled) { shopDisabled = !enabled; }
    bool IsShopDisabled() const { return shopDisabled; }

    // The template that the build task asks for; its subtype is not saved.
    void AddBuildTemplate(const AvString& name, const AvString& subtype);
    void RemoveBuildTemplate(const AvString& name);
    void SuspendBuildTemplate(const AvString& name, bool suspended);
    // Both empty while the build task is suspended.
    AvString GetBuildTaskTemplateName() const;
    AvString GetBuildTaskTemplateSubtype() const;

    // The build priorities of a location, made empty on first use. Not saved yet.
    PriorityCluster* GetPriorityCluster(int32_t locationIndex);

    static tinypy::tp_obj RegisterScriptClass(tinypy::tp_machine* tp);

private:
    std::map<int32_t, std::unique_ptr<PriorityCluster>> priorityClusters;
    AvString exceptionName;
    uint32_t exceptionHash = 0;
    bool exceptionStrict = false;
    bool reservedFlag = false;
    bool shopDisabled = false;
    AvString buildTaskTemplate;
    AvString buildTaskSubtype;
    bool buildTaskSuspended = false;
};

// Registers the five manager classes in the machine's builtins.
void RegisterManagerScriptClasses(tinypy::tp_machine* tp);

}  // namespace Sexy
