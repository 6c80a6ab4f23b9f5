#include "game/level/LevelManagers.h"

#include "core/SuperFastHash.h"
#include "game/items/ILevelBoard.h"
#include "script/bridge/TpClassTools.h"
#include "script/lib/Builtins.h"
#include "serialize/SerializeContainer.h"

namespace Sexy {

using namespace tinypy;

namespace {

// A class dict with the pairing "__init__" and the functions every manager carries.
tp_obj NewManagerClass(tp_machine* tp)
{
    const tp_obj cls = tp_make_object(tp);
    TpSetFunc(tp, cls, "__init__", &BaseManager::InitManagerScriptObject);
    BaseManager::RegisterScriptClass(tp, cls);
    return cls;
}

uint32_t HashOf(const AvString& name)
{
    return SuperFastHash(name.data(), static_cast<int32_t>(name.size()));
}

}  // namespace

void UnitsMgr::Serialize(SerializeContainer* container)
{
    complete = true;
    BaseManager::Serialize(container);
}

tp_obj UnitsMgr::RegisterScriptClass(tp_machine* tp)
{
    return NewManagerClass(tp);
}

void TasksMgr::Serialize(SerializeContainer* container)
{
    complete = true;
    BaseManager::Serialize(container);
}

void TasksMgr::CancelWalkGeneralTasks()
{
    const int32_t location = owner ? owner->GetCurrentLocation() : 0;
    CallScript("cancel_tasks", "isb>", location, "walk_general", true);
}

void TasksMgr::InformPauseState(bool paused)
{
    CallScript("Inform_pause_state", "b>", paused);
}

tp_obj TasksMgr::RegisterScriptClass(tp_machine* tp)
{
    return NewManagerClass(tp);
}

void EventsMgr::Serialize(SerializeContainer* container)
{
    complete = true;
    BaseManager::Serialize(container);
}

void EventsMgr::SendEvent(const AvString& name)
{
    CallScript("Send_event", "s>", name.c_str());
}

tp_obj EventsMgr::RegisterScriptClass(tp_machine* tp)
{
    return NewManagerClass(tp);
}

void QuestsMgr::Serialize(SerializeContainer* container)
{
    complete = true;
    BaseManager::Serialize(container);
}

bool QuestsMgr::IsQuestStarted(const AvString& name, int32_t locationIndex)
{
    bool started = false;
    CallScript("is_quest_started", "si>b", name.c_str(), locationIndex, &started);
    return started;
}

bool QuestsMgr::IsQuestComplete(const AvString& name, int32_t locationIndex)
{
    bool done = false;
    CallScript("is_quest_complete", "si>b", name.c_str(), locationIndex, &done);
    return done;
}

bool QuestsMgr::HasStartedQuests()
{
    bool any = false;
    CallScript("Has_started_quests", ">b", &any);
    return any;
}

tp_obj QuestsMgr::RegisterScriptClass(tp_machine* tp)
{
    return NewManagerClass(tp);
}

BuildingsMgr::BuildingsMgr()
{
    ClearException();
}

void BuildingsMgr::Serialize(SerializeContainer* container)
{
    complete = true;
    BaseManager::Serialize(container);
    container->SerializeString(&exceptionName);
    container->SerializeUInt(&exceptionHash);
    container->SerializeBool(&exceptionStrict);
    container->SerializeBool(&reservedFlag);
    container->SerializeBool(&shopDisabled);
    container->SerializeString(&buildTaskTemplate);
    container->SerializeBool(&buildTaskSuspended);
}

PriorityCluster* BuildingsMgr::GetPriorityCluster(int32_t locationIndex)
{
    std::unique_ptr<PriorityCluster>& cluster = priorityClusters[locationIndex];
    if (!cluster) cluster.reset(new PriorityCluster(nullptr, locationIndex));
    return cluster.get();
}

void BuildingsMgr::SetException(const AvString& name, bool strict)
{
    exceptionName = name;
    exceptionHash = HashOf(exceptionName);
    exceptionStrict = strict;
}

void BuildingsMgr::ClearException()
{
    exceptionName.clear();
    exceptionHash = HashOf(exceptionName);
}

void BuildingsMgr::AddBuildTemplate(const AvString& name, const AvString& subtype)
{
    buildTaskTemplate = name;
    buildTaskSubtype = subtype;
    buildTaskSuspended = false;
}

void BuildingsMgr::RemoveBuildTemplate(const AvString& name)
{
    if (name != buildTaskTemplate) return;
    buildTaskTemplate.clear();
    buildTaskSubtype.clear();
    buildTaskSuspended = false;
}

void BuildingsMgr::SuspendBuildTemplate(const AvString& name, bool suspended)
{
    if (name == buildTaskTemplate) buildTaskSuspended = suspended;
}

AvString BuildingsMgr::GetBuildTaskTemplateName() const
{
    return buildTaskSuspended ? AvString() : buildTaskTemplate;
}

AvString BuildingsMgr::GetBuildTaskTemplateSubtype() const
{
    return buildTaskSuspended ? AvString() : buildTaskSubtype;
}

tp_obj BuildingsMgr::RegisterScriptClass(tp_machine* tp)
{
    return NewManagerClass(tp);
}

void RegisterManagerScriptClasses(tp_machine* tp)
{
    TpRegisterClass(tp, "UnitsMgr_class", UnitsMgr::RegisterScriptClass(tp));
    TpRegisterClass(tp, "BuildingsMgr_class", BuildingsMgr::RegisterScriptClass(tp));
    TpRegisterClass(tp, "TasksMgr_class", TasksMgr::RegisterScriptClass(tp));
    TpRegisterClass(tp, "EventsMgr_class", EventsMgr::RegisterScriptClass(tp));
    TpRegisterClass(tp, "QuestsMgr_class", QuestsMgr::RegisterScriptClass(tp));
}

}  // namespace Sexy
