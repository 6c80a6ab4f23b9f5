/*
 * Lets native level code call the scripts of the five managers and keeps the native side of the
 * building rules. Thin entries pass their arguments to CallScript and return what the script wrote
 * through an output pointer. The building part holds one priority cluster per location, made when
 * first asked for, plus a pointer to the current one; a change of exception ends in a refresh
 * message queued for the script. Items built from templates go to the level board, found through
 * the owner. Board, HUD, profile and templates can each be absent, so they are tested before use.
 */
#include "game/level/LevelManagers.h"

#include "core/SuperFastHash.h"
#include "engine/EngineLog.h"
#include "game/items/Building.h"
#include "game/items/DifferentItem.h"
#include "game/items/ILevelBoard.h"
#include "game/items/ItemTemplate.h"
#include "game/items/NRes.h"
#include "game/items/TemplatesReader.h"
#include "game/items/Unit.h"
#include "game/level/ILevelApp.h"
#include "game/level/ILevelHud.h"
#include "game/level/LevelBoard.h"
#include "game/level/NCamera.h"
#include "game/map/MapCluster.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/bridge/TpClassTools.h"
#include "script/lib/Builtins.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"
#include "serialize/SerializePointers.h"

#include <cstdio>

namespace Sexy {

using namespace tinypy;

namespace {

uint32_t HashOf(const AvString& name)
{
    return SuperFastHash(name.data(), static_cast<int32_t>(name.size()));
}

// The kind flags of a bridge.
constexpr int32_t kBridgeKind = 1;

// Null means either that there is no reader yet or that the reader gave no template; callers test
// IsValid and do not tell the two apart.
yasper::ptr<ItemTemplate> FindTemplate(const AvString& name)
{
    const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
    return reader.IsValid() ? reader->GetTemplate(name.c_str()) : yasper::ptr<ItemTemplate>();
}

// A template the level settings name but the template file lacks: the entry or answer is left out.
void LogTemplateNotFound(const AvString& name)
{
    EngineLog("BuildingsMgr: Template '%s' was not found", name.c_str());
}

// The cast gives null for a null owner and for an owner that is some other ILevelBoard, so one
// null test at the caller covers both.
LevelBoard* BoardOf(ILevelBoard* owner)
{
    return dynamic_cast<LevelBoard*>(owner);
}

}  // namespace

void UnitsMgr::Serialize(SerializeContainer* container)
{
    // Raised before the base call, so BaseManager::Serialize already sees the flag set, whether it
    // reads or writes.
    complete = true;
    BaseManager::Serialize(container);
}

bool UnitsMgr::CreateUnit(int32_t locationIndex, const AvString& templateName, const AvString& variantName,
                          tp_obj* object)
{
    *object = tp_None;
    CoreItem::Attributes attributes;
    attributes.Insert("name", templateName);
    attributes.Insert("variant_name", variantName);
    attributes.Insert("pos", AvString("0;0"));
    const yasper::ptr<Unit> unit(new Unit());
    // A failed init returns before the board has seen the unit; the local pointer then lets go of
    // it and object stays None.
    if (!unit->InitFromTemplate(attributes, CoreItem::Attributes(), AvArray<yasper::ptr<NGameAction>>())) return false;
    unit->locationIndex = locationIndex;
    // The result tells only whether the unit could be built. True can come with None in object, so
    // a caller that needs the script object must test it as well.
    if (LevelBoard* board = BoardOf(owner)) *object = board->CreateUnitObject(yasper::ptr<CoreItem>(unit));
    return true;
}

void TasksMgr::Serialize(SerializeContainer* container)
{
    complete = true;
    BaseManager::Serialize(container);
}

void TasksMgr::CancelWalkGeneralTasks()
{
    const int32_t location = owner ? owner->GetCurrentLocation() : 0;
    // In the format, the letters before '>' are the arguments in order (i integer, s string, b
    // bool) and those after it are results, written through pointers. Here there are three
    // arguments and no result.
    CallScript("cancel_tasks", "isb>", location, "walk_general", true);
}

void TasksMgr::InformPauseState(bool paused)
{
    CallScript("Inform_pause_state", "b>", paused);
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

void QuestsMgr::Serialize(SerializeContainer* container)
{
    complete = true;
    BaseManager::Serialize(container);
}

bool QuestsMgr::IsQuestStarted(const AvString& name, int32_t locationIndex)
{
    // Set first because it is the answer whenever the script writes nothing.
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

BuildingsMgr::BuildingsMgr()
{
    // Has to come first: it creates the cluster of location 0 and makes it current, and the next
    // line dereferences currentCluster.
    SetCurrentPriority(0);
    currentCluster->Clear();
    exceptionName.clear();
    // The empty name is hashed as well, so that name and hash agree from the start.
    exceptionHash = HashOf(exceptionName);
    exceptionStrict = false;
    reservedFlag = false;
    shopDisabled = false;
    SetCurrentPriority(0);
}

void BuildingsMgr::Serialize(SerializeContainer* container)
{
    complete = true;
    BaseManager::Serialize(container);
    // Reading and writing run this same sequence, so the order of the calls is the save layout.
    // Moving, adding or dropping one changes what existing saves are read as.
    container->SerializeString(&exceptionName);
    container->SerializeUInt(&exceptionHash);
    container->SerializeBool(&exceptionStrict);
    container->SerializeBool(&reservedFlag);
    container->SerializeBool(&shopDisabled);
    container->SerializeString(&buildTaskTemplate);
    container->SerializeBool(&buildTaskSuspended);
    SerializeDict(*container, clusters);
    SerializeSharedPtr(container, &currentCluster);
    // Writing is finished here; what follows only restores state that the save does not carry.
    if (!container->IsReading()) return;
    // Dropped so that a subtype from before the load cannot be paired with the loaded template
    // name. It stays empty until AddBuildTemplate runs again.
    buildTaskSubtype.clear();
    for (auto& entry : clusters)
        if (entry.second.IsValid()) entry.second->SetOwner(this);
    // Done apart from the loop, so the owner is right even if the current cluster is not one of
    // the dictionary's objects.
    if (currentCluster.IsValid()) currentCluster->SetOwner(this);
}

yasper::ptr<PriorityCluster> BuildingsMgr::GetPriorityCluster(int32_t locationIndex)
{
    // This is a reference to the dictionary's own slot, so the assignment below stores the new
    // cluster. With a copy, each call would make another cluster and lose the state of the last
    // one. The index is not range-checked.
    yasper::ptr<PriorityCluster>& cluster = clusters[locationIndex];
    if (!cluster.IsValid()) cluster = yasper::ptr<PriorityCluster>(new PriorityCluster(this, locationIndex));
    return cluster;
}

void BuildingsMgr::SetCurrentPriority(int32_t locationIndex)
{
    currentCluster = GetPriorityCluster(locationIndex);
}

yasper::ptr<PriorityCluster> BuildingsMgr::GetLevelPriorityCluster()
{
    // This follows the board, while currentCluster changes only through SetCurrentPriority or a
    // load, so the two can be different clusters.
    return GetPriorityCluster(owner ? owner->GetCurrentLocation() : 0);
}

void BuildingsMgr::SetException(const AvString& name, bool strict)
{
    // Only clusters that already exist are walked, and the old exception still stands while they
    // reveal the name.
    for (auto& entry : clusters)
        if (entry.second.IsValid()) entry.second->RevealEntry(name);
    exceptionName = name;
    // The hash is handed out on its own by GetExceptionHash, so each change of the name must
    // recompute it.
    exceptionHash = HashOf(exceptionName);
    exceptionStrict = strict;
    RequestRefresh();
}

void BuildingsMgr::ClearException()
{
    // Ends the exception only. Entries that SetException revealed are not touched here.
    exceptionName.clear();
    exceptionHash = HashOf(exceptionName);
    exceptionStrict = false;
    RequestRefresh();
}

void BuildingsMgr::AddBuildTemplate(const AvString& name)
{
    const yasper::ptr<ItemTemplate> found = FindTemplate(name);
    // There is room for one build task: a second call replaces the first and also lifts its
    // suspension. The name is kept even when the template is missing; only the subtype is then
    // empty.
    buildTaskTemplate = name;
    buildTaskSubtype = found.IsValid() ? found->subtype : AvString();
    buildTaskSuspended = false;
}

void BuildingsMgr::RemoveBuildTemplate(const AvString& name)
{
    // A removal that names an older task is ignored. After adding "a" and then "b", removing "a"
    // leaves "b" in place.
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
    // Suspension only masks the stored name, so lifting it brings the task back without another
    // AddBuildTemplate.
    return buildTaskSuspended ? AvString() : buildTaskTemplate;
}

AvString BuildingsMgr::GetBuildTaskTemplateSubtype() const
{
    return buildTaskSuspended ? AvString() : buildTaskSubtype;
}

void BuildingsMgr::SuspendByEvent(const AvString& event)
{
    for (auto& entry : clusters)
        if (entry.second.IsValid()) entry.second->SuspendQueuedByEvent(event);
    RequestRefresh();
}

void BuildingsMgr::UnsuspendByEvent(const AvString& event)
{
    for (auto& entry : clusters)
        if (entry.second.IsValid()) entry.second->UnsuspendQueuedByEvent(event);
}

void BuildingsMgr::RequestRefresh()
{
    static const AvString kRefresh("refresh_next_res");
    // Several changes made before the queue is emptied, such as SetException followed by
    // SuspendByEvent, therefore cost the script a single refresh.
    for (int i = 0; i < msgs.GetQueueSize(); ++i)
        if (msgs.GetQueued(i)->name == kRefresh) return;
    msgs.SendMsg(kRefresh, AvString(), AvString(), nullptr);
}

void BuildingsMgr::BlinkBuildButton(int32_t count)
{
    if (ILevelHud* hud = CurrentLevelHud()) hud->BlinkBuildButton(count);
}

bool BuildingsMgr::HasAccessibleBuilding(int32_t locationIndex, const AvString& name)
{
    bool accessible = false;
    CallScript("Has_accessible_building", "iss>b", locationIndex, name.c_str(), "", &accessible);
    return accessible;
}

yasper::ptr<DlgBuildingInfo> BuildingsMgr::MakeDlgBuildingInfo(const AvString& name)
{
    const yasper::ptr<ItemTemplate> found = FindTemplate(name);
    if (!found.IsValid()) {
        LogTemplateNotFound(name);
        return yasper::ptr<DlgBuildingInfo>();
    }
    yasper::ptr<DlgBuildingInfo> info(new DlgBuildingInfo());
    info->name = name;
    info->subtype = found->subtype;
    return info;
}

bool BuildingsMgr::IsAffordable(const AvString& name)
{
    const yasper::ptr<NRes> cost = GetTemplateCost(name);
    const UserStat* stat = UserStat::Instance().get();
    // An unknown cost, a missing profile and a missing stock all count as not affordable.
    // GetTemplateCost has already logged a missing template.
    if (!cost.IsValid() || !stat || !stat->stock.IsValid()) return false;
    return stat->stock->IsEnough(*cost);
}

void BuildingsMgr::NotifyRemoveItem(tp_obj item)
{
    CallScript("Remove_item", "t>", item);
}

void BuildingsMgr::SetBuildingClicked(const AvString& name)
{
    for (auto& entry : clusters)
        if (entry.second.IsValid()) entry.second->ForgetNewName(name);
}

yasper::ptr<CoreItem> BuildingsMgr::CreateItem(int32_t locationIndex, const AvString& templateName,
                                               const AvString& variantName, NCell cell, bool flag)
{
    if (locationIndex < 0) return yasper::ptr<CoreItem>();
    char pos[32];
    // Cell column 12, row 7 becomes "12;7". Two 32-bit numbers need at most 11 + 1 + 11 characters
    // and the terminator, 24 bytes, so the buffer suffices.
    std::snprintf(pos, sizeof(pos), "%i;%i", cell.col, cell.row);
    const yasper::ptr<ItemTemplate> found = FindTemplate(templateName);
    if (!found.IsValid()) {
        EngineLog("ERROR! Unable to create template '%s', pos=%s", templateName.c_str(), pos);
        return yasper::ptr<CoreItem>();
    }
    yasper::ptr<CoreItem> item;
    // Used for any type not matched below. Whichever text is chosen must keep two %s, the
    // template's type and then the item's name, because both failure paths log with it.
    const char* refusal = "ERROR! Unable to add item(2) %s,%s";
    bool placeFlag = false;
    // The type picks the class to build, the refusal text and whether the caller's flag reaches
    // the board; for unmatched types the flag is dropped and false is passed.
    if (found->type == "tree" || found->type == "different") {
        item = yasper::ptr<CoreItem>(new DifferentItem());
        refusal = "ERROR! Unable to add item %s,%s";
        placeFlag = flag;
    } else if (found->type == "building") {
        item = yasper::ptr<CoreItem>(new Building());
        refusal = "ERROR! Unable to add building %s,%s";
        placeFlag = flag;
    } else {
        item = yasper::ptr<CoreItem>(new CoreItem());
    }
    CoreItem::Attributes attributes;
    attributes.Insert("name", templateName);
    attributes.Insert("variant_name", variantName);
    attributes.Insert("pos", AvString(pos));
    if (!item->InitFromTemplate(attributes, CoreItem::Attributes(), AvArray<yasper::ptr<NGameAction>>())) {
        EngineLog(refusal, found->type.c_str(), item->name.c_str());
        return yasper::ptr<CoreItem>();
    }
    // Set before the hand-over, so CreateBuilding receives an item that already knows its
    // location.
    item->locationIndex = locationIndex;
    LevelBoard* board = BoardOf(owner);
    // A missing board is treated and logged just like a board that refuses the item.
    if (!board || !board->CreateBuilding(placeFlag, item)) {
        EngineLog(refusal, found->type.c_str(), item->name.c_str());
        return yasper::ptr<CoreItem>();
    }
    // Reveal and fog state are brought up to date only once the board has accepted the item.
    item->UpdateRevealed();
    item->UpdateFogState();
    return item;
}

bool BuildingsMgr::HasEnoughBuilders(const AvString& templateName)
{
    const yasper::ptr<ItemTemplate> found = FindTemplate(templateName);
    if (!found.IsValid()) {
        LogTemplateNotFound(templateName);
        return false;
    }
    const int32_t location = owner ? owner->GetCurrentLocation() : 0;
    // Starts true, unlike the other queries here: a script that writes nothing leaves the build
    // possible.
    bool possible = true;
    // The third argument says whether a worker is needed, so the template's "need_no_worker" goes
    // in negated.
    CallScript("Is_build_action_possible", "isb>b", location, templateName.c_str(),
               !found->GetAttrBool("need_no_worker"), &possible);
    // With "mill" as a non-strict exception, a false from the script still gives true for "mill";
    // with a strict one it stays false. A missing template has already returned false, exception
    // or not.
    if (!possible && !exceptionStrict && templateName == exceptionName) return true;
    return possible;
}

bool BuildingsMgr::HasActiveBuilding(const AvString& templateName, int32_t locationIndex)
{
    bool active = false;
    CallScript("Has_active_building", "si>b", templateName.c_str(), locationIndex, &active);
    return active;
}

bool BuildingsMgr::HasBuilding(const AvString& first, const AvString& second, bool flag, int32_t a, int32_t b)
{
    bool has = false;
    CallScript("Has_building", "ssbii>b", first.c_str(), second.c_str(), flag, a, b, &has);
    return has;
}

bool BuildingsMgr::HasWaterSupply(int32_t locationIndex)
{
    const UserLevelInfo* info = UserLevelInfo::Instance().get();
    // Tested before the location, so free water holds even for a negative index or without an
    // owner.
    if (info && info->GetLevelValue("FREE_WATER") > 0) return true;
    const yasper::ptr<MapCluster> cluster =
        owner && locationIndex >= 0 ? owner->FindCluster(locationIndex) : yasper::ptr<MapCluster>();
    if (!cluster.IsValid()) return false;
    // The two names are hashed once, on the first call that gets this far, and items are then
    // matched by hash.
    static const uint32_t kWell = HashOf("well");
    static const uint32_t kWaterPump = HashOf("waterpump");
    for (const yasper::ptr<CoreItem>& item : cluster->items) {
        // Removed items can still be in the cluster's list, and a source partly under fog does not
        // count as water.
        if (!item.IsValid() || item->removed || item->itemKind != 1 || item->partlyInFog) continue;
        const uint32_t hash = HashOf(item->name);
        if (hash != kWell && hash != kWaterPump) continue;
        const yasper::ptr<NVmItem> script = item->GetVmItem();
        // One source in the "normal" status is enough. One in another status, or without a script
        // object, is passed over and the search goes on.
        if (script.IsValid() && script->GetString("status") == "normal") return true;
    }
    return false;
}

yasper::ptr<NRes> BuildingsMgr::GetTemplateCost(const AvString& templateName)
{
    const yasper::ptr<ItemTemplate> found = FindTemplate(templateName);
    if (!found.IsValid()) {
        LogTemplateNotFound(templateName);
        return yasper::ptr<NRes>();
    }
    return found->GetRes("normal_needs_1");
}

void BuildingsMgr::ShowBuildButtonIfAllowed(bool blink, bool arrow)
{
    // The cluster is created on request, so the result can be used without a null test. It belongs
    // to the board's location, not to the current priority.
    if (!GetLevelPriorityCluster()->HasBuildableNow()) return;
    if (ILevelHud* hud = CurrentLevelHud()) hud->ShowBuildButton(blink, arrow);
}

void BuildingsMgr::HideBuildButton()
{
    if (ILevelHud* hud = CurrentLevelHud()) hud->HideBuildButton();
}

void BuildingsMgr::UnlockAllBuildings()
{
    // Only clusters made so far are unlocked; a location that has not been asked for yet has none
    // to walk.
    for (auto& entry : clusters)
        if (entry.second.IsValid()) entry.second->UnlockAll();
    RequestRefresh();
    ShowBuildButtonIfAllowed(true, false);
}

void BuildingsMgr::FocusNearestMapPlace(const AvArray<yasper::ptr<CoreItem>>& items, const AvString& templateName,
                                        const AvString& status)
{
    LevelBoard* board = BoardOf(owner);
    if (!board || !board->camera.IsValid()) return;
    const TPoint<float> position = board->camera->GetPosition();
    // Half of a 1024 by 768 view is added to the camera position to get the screen centre: a
    // camera at 100, 50 gives 612, 434.
    const double centreX = position.x + 512.0;
    const double centreY = position.y + 384.0;
    const bool bridges = templateName == "bridge";
    yasper::ptr<CoreItem> nearest;
    double best = 0.0;
    for (const yasper::ptr<CoreItem>& item : items) {
        if (!item.IsValid() || item->removed) continue;
        // For "bridge" the item's name is not looked at. The flags must equal the bridge kind
        // exactly; this is not a bit test, so an item with further flags is left out.
        if (bridges ? item->kindFlags != kBridgeKind : item->name != templateName) continue;
        if (!item->HasAccess() || item->partlyInFog) continue;
        const yasper::ptr<NVmItem> script = item->GetVmItem();
        if (!script.IsValid() || script->GetBool("is_deactivated") || script->GetString("status") != status.c_str())
            continue;
        const double dx = item->x - centreX;
        const double dy = item->y - centreY;
        // Squared distances sort the same way as real ones, so no root is needed: offsets 3, 4
        // give 25 and beat 5, 1 with 26.
        const double distance = dx * dx + dy * dy;
        // The validity test admits the first candidate, since best starts at 0 and nothing could
        // be smaller. On a tie the earlier item stays.
        if (!nearest.IsValid() || distance < best) {
            nearest = item;
            best = distance;
        }
    }
    // Build mode takes the camera there even while another move runs.
    if (nearest.IsValid()) board->camera->MoveTo(nearest->x, nearest->y, true);
}

}  // namespace Sexy
