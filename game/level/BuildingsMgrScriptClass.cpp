// The script class "BuildingsMgr_class": "__init__", the functions every manager carries, then the
// buildings manager's own functions in their table order.
//
// Location indexes come from scripts: a location that neither the manager nor the board has is asked of
// an empty cluster made for the one question, so the manager files no cluster for it.

#include "engine/EngineLog.h"
#include "game/items/ItemScriptArgs.h"
#include "game/items/ItemTemplate.h"
#include "game/items/NRes.h"
#include "game/items/TemplatesReader.h"
#include "game/items/Unit.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/ScriptArgs.h"
#include "script/bridge/ScriptMethod.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpLists.h"
#include "script/bridge/TpShapes.h"
#include "script/bridge/TpStrings.h"

#include <string>
#include <utility>
#include <vector>

namespace Sexy {

using namespace tinypy;
using ScriptArgs::Flag;
using ScriptArgs::TakeInt;
using ScriptArgs::TakeString;

namespace {

// Takes the script's self, the first argument of every call. Arguments are read by position, so
// this runs before any other reader in a function. Callers use the pointer without testing it and
// rely on the raise for a wrong self.
BuildingsMgr* TakeSelf(tp_machine* tp)
{
    BuildingsMgr* manager = dynamic_cast<BuildingsMgr*>(BaseManager::FromScript(tp, tp_next_param(tp)));
    if (!manager) tp_raise(tp, "(BuildingsMgr_class) TypeError: self is not a buildings manager");
    return manager;
}

// The board that owns this manager, or null when there is no owner or the owner is not a
// LevelBoard; callers test the result before use.
LevelBoard* BoardOf(BuildingsMgr* manager)
{
    return dynamic_cast<LevelBoard*>(manager->GetOwner());
}

// The board currently in play, found without a manager. The functions that only step over self use
// this one instead of BoardOf.
LevelBoard* RunningBoard()
{
    return dynamic_cast<LevelBoard*>(ILevelBoard::GetCurrentGameBoard());
}

// The manager's cluster of the location; for a location the board does not have, an empty cluster that is
// not filed.
yasper::ptr<PriorityCluster> ClusterOf(BuildingsMgr* manager, int32_t location)
{
    // A filed cluster is returned whatever its index, because this test comes before the range
    // check below.
    if (manager->GetClusters().count(location)) return manager->GetPriorityCluster(location);
    ILevelBoard* board = manager->GetOwner();
    // The board knows the location but the manager has no cluster yet, so the manager is asked for
    // one. Negative indexes and unknown locations do not get this far.
    if (location >= 0 && board && board->FindCluster(location).IsValid()) return manager->GetPriorityCluster(location);
    // The returned pointer is the only holder of this cluster, so it goes when the caller's
    // expression ends, and anything changed in it is lost. Use ClusterOf for questions, not for
    // changes.
    return yasper::ptr<PriorityCluster>(new PriorityCluster(manager, location));
}

// The template of that name, or an empty pointer while there is no templates reader.
yasper::ptr<ItemTemplate> FindBuildingTemplate(const AvString& name)
{
    const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
    return reader.IsValid() ? reader->GetTemplate(name.c_str()) : yasper::ptr<ItemTemplate>();
}

// For text held in C++ strings, whose buffers may be gone while the script still holds the value.
// The literal dictionary keys further down go through tp_make_string instead.
tp_obj MakeString(tp_machine* tp, const AvString& text)
{
    return tp_make_string_copy(tp, text.c_str(), static_cast<int32_t>(text.size()));
}

// Hands a resource bag to the script as an "NRes_class" object; an empty pointer becomes None.
tp_obj WrapRes(tp_machine* tp, const yasper::ptr<NRes>& bag)
{
    return bag.IsValid() ? CallTPMethodWithPtr(tp, kResMagic, bag, "NRes_class") : tp_None;
}

// The next argument when the call gives one, by the script's truth rule; else the default.
bool TakeOptionalTruth(tp_machine* tp, bool otherwise)
{
    // With no argument left nothing is read. The script's truth rule applies only to a value that
    // was given, so an explicit None is not the same as leaving the argument out.
    return ScriptArgs::HasMore(tp) ? ScriptArgs::TakeTruth(tp) : otherwise;
}

// A method that reads the manager, then its arguments by the readers, and calls the member function.
template <auto Method, auto... Take>
constexpr auto ManagerMethod = &ScriptMethod<TakeSelf, Method, Take...>;

// (self, name, subtype): a question about the map places of the running board; false without one.
template <bool (LevelBoard::*Ask)(const AvString&, const AvString&)>
tp_obj AskBoardPlaces(tp_machine* tp)
{
    // Self is stepped over without a check, only so that the next reads find the name and the
    // subtype.
    tp_next_param(tp);
    const AvString name = TakeString(tp);
    const AvString subtype = TakeString(tp);
    LevelBoard* board = RunningBoard();
    return Flag(board && (board->*Ask)(name, subtype));
}

// Name and location, then a question to the location's cluster.
template <bool (PriorityCluster::*Ask)(const AvString&)>
tp_obj AskCluster(tp_machine* tp)
{
    BuildingsMgr* manager = TakeSelf(tp);
    const AvString name = TakeString(tp);
    const int32_t location = TakeInt(tp);
    // The temporary pointer lives until the end of the full expression, which keeps an unfiled
    // cluster alive during the call. Storing only the raw pointer in a variable first would leave
    // it dangling.
    return Flag((ClusterOf(manager, location).get()->*Ask)(name));
}

// Arguments: location, name, variant, cell and an optional flag that is false when left out. Each
// read takes the next argument, so the lines must keep this order. Returns the new item's script
// object, or None when CreateItem gives no item.
tp_obj AddItemToMap(tp_machine* tp)
{
    BuildingsMgr* manager = TakeSelf(tp);
    const int32_t location = TakeInt(tp);
    const AvString name = TakeString(tp);
    const AvString variant = TakeString(tp);
    const NCell cell = GetTPCell(tp);
    const bool flag = TakeOptionalTruth(tp, false);
    const yasper::ptr<CoreItem> item = manager->CreateItem(location, name, variant, cell, flag);
    return item.IsValid() ? item->GetScriptObject() : tp_None;
}

// Arguments: the item and an optional keep flag, false when left out. The board receives the flag
// too, and a manager without a board only gets the notice.
tp_obj RemoveItemFromMap(tp_machine* tp)
{
    BuildingsMgr* manager = TakeSelf(tp);
    const tp_obj object = tp_next_param(tp);
    // The counted pointer holds the item through both the notice and the removal.
    const yasper::ptr<CoreItem> item = GetNativePtrFromScript<CoreItem>(tp, object, kItemMagic);
    const bool keep = TakeOptionalTruth(tp, false);
    // The notice goes out before the board removes the item, and is left out when the item is
    // kept.
    if (!keep) manager->NotifyRemoveItem(object);
    if (LevelBoard* board = BoardOf(manager)) board->RemoveItemFromMap(item, keep);
    return tp_None;
}

// Like RemoveItemFromMap but without a keep flag: the manager is always notified, then the board
// drops the item from its array.
tp_obj RemoveItemFromArray(tp_machine* tp)
{
    BuildingsMgr* manager = TakeSelf(tp);
    const tp_obj object = tp_next_param(tp);
    const yasper::ptr<CoreItem> item = GetNativePtrFromScript<CoreItem>(tp, object, kItemMagic);
    manager->NotifyRemoveItem(object);
    if (LevelBoard* board = BoardOf(manager)) board->RemoveItemFromArray(item);
    return tp_None;
}

// The shared list builder with affordability switched on, so each entry also carries
// "is_res_enough".
tp_obj GetBuildableList(tp_machine* tp)
{
    return BuildableListToScript(tp, *TakeSelf(tp), true);
}

// Takes no location; the question goes to the manager's level cluster.
tp_obj CanAnythingToBuild(tp_machine* tp)
{
    return Flag(TakeSelf(tp)->GetLevelPriorityCluster()->HasAffordable());
}

// Offers a repaired building, by name and variant, to each cluster the manager has filed.
// Locations without a cluster are passed over and none is made for them.
tp_obj AddRepaired(tp_machine* tp)
{
    BuildingsMgr* manager = TakeSelf(tp);
    const AvString name = TakeString(tp);
    const AvString variant = TakeString(tp);
    bool any = false;
    // A copy: a repair may file nothing new, but the walk must not depend on it.
    const AvHashDict<int32_t, yasper::ptr<PriorityCluster>> clusters = manager->GetClusters();
    // The loop does not stop at the first success, because ApplyRepaired has to reach every valid
    // cluster.
    for (const auto& entry : clusters)
        if (entry.second.IsValid() && entry.second->ApplyRepaired(name, variant)) any = true;
    // One refresh serves the whole walk, however many clusters changed; none is requested when
    // nothing did.
    if (any) manager->RequestRefresh();
    return tp_None;
}

// The script receives a clone, so spending from or adding to that bag leaves the manager's cost
// bag as it was. A name without a cost gives None.
tp_obj GetBuildingCost(tp_machine* tp)
{
    BuildingsMgr* manager = TakeSelf(tp);
    const yasper::ptr<NRes> cost = manager->GetTemplateCost(TakeString(tp));
    return cost.IsValid() ? WrapRes(tp, cost->Clone()) : tp_None;
}

tp_obj GetMaxBuildingVariant(tp_machine* tp)
{
    BuildingsMgr* manager = TakeSelf(tp);
    const AvString name = TakeString(tp);
    const int32_t location = TakeInt(tp);
    return MakeString(tp, ClusterOf(manager, location)->GetMaxVariant(name));
}

// The blink argument is required and the arrow is optional, false when left out. The manager still
// decides whether the button may appear.
tp_obj ShowBuildButton(tp_machine* tp)
{
    BuildingsMgr* manager = TakeSelf(tp);
    const bool blink = ScriptArgs::TakeTruth(tp);
    const bool arrow = TakeOptionalTruth(tp, false);
    manager->ShowBuildButtonIfAllowed(blink, arrow);
    return tp_None;
}

tp_obj HideBuildButton(tp_machine* tp)
{
    TakeSelf(tp)->HideBuildButton();
    return tp_None;
}

// Checks self and changes nothing else.
tp_obj HideMapButton(tp_machine* tp)
{
    TakeSelf(tp);
    return tp_None;
}

// Runs the accessibility check for location 0 alone. It asks the manager directly and not through
// ClusterOf, since the result must land in the manager's own cluster.
tp_obj CompleteInitialize(tp_machine* tp)
{
    TakeSelf(tp)->GetPriorityCluster(0)->CheckAccessible();
    return tp_None;
}

// Arguments: a name or None, then an optional strict flag, false when left out.
tp_obj AddException(tp_machine* tp)
{
    BuildingsMgr* manager = TakeSelf(tp);
    const tp_obj name = tp_next_param(tp);
    // None clears the exception and returns before the strict flag is looked at. The argument is
    // taken raw because both None and a string are valid here.
    if (name.type == TP_NONE) {
        manager->ClearException();
        return tp_None;
    }
    if (name.type != TP_STRING) tp_raise(tp, "(AddException) TypeError: the name is neither a string nor None");
    const bool strict = TakeOptionalTruth(tp, false);
    manager->SetException(AvString(TpStringToStd(name)), strict);
    return tp_None;
}

// Applies one change, suspending or unsuspending a name, to the clusters filed at the time of the
// call. Unlike AddRepaired it requests no refresh itself.
template <void (PriorityCluster::*Change)(const AvString&)>
tp_obj ChangeEveryCluster(tp_machine* tp)
{
    BuildingsMgr* manager = TakeSelf(tp);
    const AvString name = TakeString(tp);
    // The copy duplicates the table but shares the clusters through their pointers, so the changes
    // reach the manager's own clusters.
    const AvHashDict<int32_t, yasper::ptr<PriorityCluster>> clusters = manager->GetClusters();
    for (const auto& entry : clusters)
        if (entry.second.IsValid()) (entry.second.get()->*Change)(name);
    return tp_None;
}

// Always returns a dictionary; without a board or a map it is empty. Keys and values both go over
// as strings, so a script must convert numeric settings itself.
tp_obj GetLevelSettings(tp_machine* tp)
{
    BuildingsMgr* manager = TakeSelf(tp);
    const int32_t location = TakeInt(tp);
    ILevelBoard* board = manager->GetOwner();
    // Every negative index is folded into -1 before the board sees it: -7 is asked as -1, while 3
    // stays 3.
    const yasper::ptr<PassMap> map = board ? board->GetPassMap(location < 0 ? -1 : location) : yasper::ptr<PassMap>();
    return MakeTpDict(tp, [&](const tp_obj& dict) {
        if (!map.IsValid()) return;
        for (const auto& entry : map->settings)
            SetMadeEntry(tp, dict, MakeString(tp, AvString(entry.first)),
                         [&] { return MakeString(tp, AvString(entry.second)); });
    });
}

tp_obj HasPriorities(tp_machine* tp)
{
    BuildingsMgr* manager = TakeSelf(tp);
    return Flag(ClusterOf(manager, TakeInt(tp))->HasActiveEntries());
}

// Always a list of two strings: the template name at index 0, its subtype at index 1.
tp_obj GetBuildTaskTemplate(tp_machine* tp)
{
    BuildingsMgr* manager = TakeSelf(tp);
    return MakeTpList(tp, {[&] { return MakeString(tp, manager->GetBuildTaskTemplateName()); },
                           [&] { return MakeString(tp, manager->GetBuildTaskTemplateSubtype()); }});
}

tp_obj IsBuildingDeclaredForLevel(tp_machine* tp)
{
    BuildingsMgr* manager = TakeSelf(tp);
    const AvString name = TakeString(tp);
    const int32_t location = TakeInt(tp);
    return Flag(ClusterOf(manager, location)->HasInfo(name));
}

tp_obj TransferUnit(tp_machine* tp)
{
    BuildingsMgr* manager = TakeSelf(tp);
    // An item of another kind ends the call with this error before the location is read.
    const yasper::ptr<Unit> unit = ItemScriptArgs::TakeItemOfKind<Unit>(tp, "(TransferUnit) TypeError: not a unit");
    const int32_t location = TakeInt(tp);
    if (LevelBoard* board = BoardOf(manager)) board->TransferUnit(unit, location);
    return tp_None;
}

}  // namespace

// Builds one dictionary for each entry of the level cluster's dialog list, in that list's order.
// The manager is taken by reference, so it must exist.
tp_obj BuildableListToScript(tp_machine* tp, BuildingsMgr& manager, bool withAffordable)
{
    const yasper::ptr<PriorityCluster> cluster = manager.GetLevelPriorityCluster();
    AvArray<yasper::ptr<DlgBuildingInfo>> entries;
    cluster->BuildDialogList(entries);
    ILevelBoard* board = manager.GetOwner();
    // Water supply is asked once, for the current location, and holds for all entries. Without a
    // board location 0 is asked.
    const bool water = manager.HasWaterSupply(board ? board->GetCurrentLocation() : 0);
    // The entries whose building template exists, with it.
    std::vector<std::pair<yasper::ptr<DlgBuildingInfo>, yasper::ptr<ItemTemplate>>> shown;
    for (const yasper::ptr<DlgBuildingInfo>& entry : entries) {
        // An entry without a template is dropped, so the script's list can be shorter than the
        // dialog list.
        const yasper::ptr<ItemTemplate> found = FindBuildingTemplate(entry->name);
        if (found.IsValid()) shown.emplace_back(entry, found);
    }
    return ItemsToTpList(tp, shown, [&](const auto& pair) {
        const yasper::ptr<DlgBuildingInfo>& entry = pair.first;
        const yasper::ptr<ItemTemplate>& found = pair.second;
        std::vector<std::string> depends;
        const std::string dependsText = found->GetAttrStr("depends_from").c_str();
        // Splits at each ';' and keeps empty parts: "a;b" gives "a" and "b", and "a;" gives "a"
        // and "", because start 2 still passes the test against size 2. An empty text gives no
        // parts.
        for (size_t start = 0; !dependsText.empty() && start <= dependsText.size();) {
            const size_t end = dependsText.find(';', start);
            depends.push_back(dependsText.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return MakeTpDict(tp, [&](const tp_obj& dict) {
            tp_set(tp, dict, tp_make_string("name"), MakeString(tp, entry->name));
            tp_set(tp, dict, tp_make_string("subtype"), MakeString(tp, found->subtype));
            tp_set(tp, dict, tp_make_string("can_build"), Flag(entry->can_build));
            tp_set(tp, dict, tp_make_string("is_visible"), Flag(entry->is_visible));
            tp_set(tp, dict, tp_make_string("is_new"), Flag(entry->is_new));
            // Without withAffordable the key is absent, not false, so a reader of the list must
            // not expect it.
            if (withAffordable)
                tp_set(tp, dict, tp_make_string("is_res_enough"), Flag(manager.IsAffordable(entry->name)));
            // True only when the building needs water and the location has none; a building that
            // needs no water always gets false.
            tp_set(tp, dict, tp_make_string("has_no_water"), Flag(!water && found->GetAttrBool("need_water")));
            tp_set(tp, dict, tp_make_string("depends_from"),
                   ItemsToTpList(tp, depends, [&](const std::string& part) { return MakeString(tp, AvString(part)); }));
        });
    });
}

tp_obj ScriptHasGranite(tp_machine* tp)
{
    tp_next_param(tp);
    LevelBoard* board = RunningBoard();
    return Flag(board && board->HasGranite());
}

tp_obj ScriptHasActiveBuilding(tp_machine* tp)
{
    tp_next_param(tp);
    const AvString name = TakeString(tp);
    LevelBoard* board = RunningBoard();
    // The manager comes from the running board, not from the self argument stepped over above.
    const yasper::ptr<BuildingsMgr> manager = board ? board->GetBuildingsMgr() : yasper::ptr<BuildingsMgr>();
    return Flag(manager.IsValid() && manager->HasActiveBuilding(name, -1));
}

tp_obj ScriptHasActiveMapPlaces(tp_machine* tp)
{
    return AskBoardPlaces<&LevelBoard::HasActiveMapPlaces>(tp);
}

tp_obj ScriptHasOnlyDeactivatedMapPlaces(tp_machine* tp)
{
    return AskBoardPlaces<&LevelBoard::HasOnlyDeactivatedMapPlaces>(tp);
}

tp_obj ScriptGetTemplateRes(tp_machine* tp)
{
    tp_next_param(tp);
    const AvString name = TakeString(tp);
    const std::string resName = TakeString(tp).c_str();
    const yasper::ptr<ItemTemplate> found = FindBuildingTemplate(name);
    // None covers both an unknown template and a template without resources under that name.
    return found.IsValid() ? WrapRes(tp, found->GetRes(resName)) : tp_None;
}

namespace {

// The manager's own functions after the common ones (outside the class, whose members share their names).
void AddOwnFunctions(tp_machine* tp, tp_obj cls)
{
    // Script names and member names differ in places: "CanBeBuilded" asks IsBuildable, while
    // "CanBuildMaxVariant" asks CanBuild. In the ManagerMethod rows, the readers after the member
    // must match its parameters in order.
    const struct {
        const char* name;
        tp_native_fn function;
    } table[] = {
        {"AddItemToMap", &AddItemToMap},
        {"RemoveItemFromMap", &RemoveItemFromMap},
        {"RemoveItemFromArray", &RemoveItemFromArray},
        {"GetBuildableList", &GetBuildableList},
        {"CanAnythingToBuild", &CanAnythingToBuild},
        {"HasEnoughBuilders", ManagerMethod<&BuildingsMgr::HasEnoughBuilders, TakeString>},
        {"HasActiveMapPlaces", &ScriptHasActiveMapPlaces},
        {"HasGranite", &ScriptHasGranite},
        {"HasActiveBuilding", &ScriptHasActiveBuilding},
        {"HasOnlyDeactivatedMapPlaces", &ScriptHasOnlyDeactivatedMapPlaces},
        {"AddRepaired", &AddRepaired},
        {"EnableShopBuildings", ManagerMethod<&BuildingsMgr::EnableShopBuildings, ScriptArgs::TakeTruth>},
        {"CanBeBuilded", &AskCluster<&PriorityCluster::IsBuildable>},
        {"GetBuildingCost", &GetBuildingCost},
        {"GetMaxBuildingVariant", &GetMaxBuildingVariant},
        {"CanBuildMaxVariant", &AskCluster<&PriorityCluster::CanBuild>},
        {"ShowBuildButton", &ShowBuildButton},
        {"HideBuildButton", &HideBuildButton},
        {"HideMapButton", &HideMapButton},
        {"CompleteInitialize", &CompleteInitialize},
        {"CanBeRepairedPriority", &AskCluster<&PriorityCluster::CanBeRepaired>},
        {"AddException", &AddException},
        {"SuspendPriority", &ChangeEveryCluster<&PriorityCluster::SuspendEntry>},
        {"UnsuspendPriority", &ChangeEveryCluster<&PriorityCluster::UnsuspendEntry>},
        {"GetLevelSettings", &GetLevelSettings},
        {"CanBuildPriority", &AskCluster<&PriorityCluster::CanBuildPriority>},
        {"HasPriorities", &HasPriorities},
        {"GetTemplateRes", &ScriptGetTemplateRes},
        {"AddBuildTemplate", ManagerMethod<&BuildingsMgr::AddBuildTemplate, TakeString>},
        {"RemoveBuildTemplate", ManagerMethod<&BuildingsMgr::RemoveBuildTemplate, TakeString>},
        {"SuspendBuildTemplate", ManagerMethod<&BuildingsMgr::SuspendBuildTemplate, TakeString, ScriptArgs::TakeTruth>},
        {"GetBuildTaskTemplate", &GetBuildTaskTemplate},
        {"IsBuildingDeclaredForLevel", &IsBuildingDeclaredForLevel},
        {"TransferUnit", &TransferUnit},
    };
    for (const auto& entry : table) TpSetFunc(tp, cls, entry.name, entry.function);
}

}  // namespace

// Puts the common manager functions and then this manager's own into one class object, which the
// caller receives.
tp_obj BuildingsMgr::RegisterScriptClass(tp_machine* tp)
{
    const tp_obj cls = NewScriptClass<BuildingsMgr>(tp);
    BaseManager::RegisterScriptClass(tp, cls);
    AddOwnFunctions(tp, cls);
    return cls;
}

}  // namespace Sexy
