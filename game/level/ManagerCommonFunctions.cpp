// The functions every manager script class carries, in their table order: "get", "set", "SendMsg",
// "GetHomeBuildings", "FindNearestCell", "SendGlobalMsg", "GetUserBuildingsInRadius",
// "GetLocationsIndexes", "GetCurMapIndex", "GetItemsInRadius", "GetTemplateAttr", "IsSwitchingLevels",
// "AddSelfToGlobal". Each is a method: self is the manager's script object.
//
// Location indexes, cells and radii come from scripts: a location the board does not have answers an
// empty list and creates nothing.

#include "engine/EngineLog.h"
#include "game/items/Building.h"
#include "game/items/CoreItem.h"
#include "game/items/ILevelBoard.h"
#include "game/items/ItemScriptArgs.h"
#include "game/items/ItemTemplate.h"
#include "game/items/TemplatesReader.h"
#include "game/level/BaseManager.h"
#include "game/level/LevelBoard.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/ScriptArgs.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpDicts.h"
#include "script/bridge/TpLists.h"
#include "script/bridge/TpShapes.h"
#include "script/services/EventsManager.h"

#include <string>
#include <vector>

namespace Sexy {

using namespace tinypy;

namespace {

// Consumes the next script parameter, so it has to run before any argument is read. The callers
// use the result without a null check.
BaseManager* TakeManager(tp_machine* tp)
{
    return BaseManager::FromScript(tp, tp_next_param(tp));
}

// The script objects of the items whose script object is initialised, in order.
tp_obj ScriptObjectsOf(tp_machine* tp, const AvArray<yasper::ptr<CoreItem>>& items)
{
    // The vector holds a counted reference to each script object while the list is built. Items
    // without one leave no gap, so positions in the answer need not match those in items.
    std::vector<yasper::ptr<NVmItem>> scripts;
    for (const yasper::ptr<CoreItem>& item : items) {
        const yasper::ptr<NVmItem> script = item.IsValid() ? item->GetVmItem() : yasper::ptr<NVmItem>();
        if (script.IsValid()) scripts.push_back(script);
    }
    return ItemsToTpList(tp, scripts, [](const yasper::ptr<NVmItem>& script) { return script->GetObject(); });
}

// The item's cell, moved by the cell attribute `attr` of its current variant (none for an empty name or an
// absent attribute); on odd rows an odd row offset moves one more column. Answers whether it moved.
bool StartCell(const CoreItem& item, const AvString& attr, int32_t* row, int32_t* col)
{
    *row = item.row;
    *col = item.col;
    // Both outputs already hold the item's own cell here, so the caller can use them whatever the
    // answer is.
    if (attr.empty() || !item.variant.IsValid()) return false;
    // From row 5, column 10 an offset of one row and no columns leads to row 6, column 11; from
    // row 4 the same offset leads to row 5, column 10. The parity tests compare with 0 because the
    // remainder of a negative odd number is -1 in C++.
    const NCell offset = item.variant->GetAttrCell(attr.c_str());
    *row = item.row + offset.row;
    *col = item.col + offset.col + ((item.row % 2 != 0 && offset.row % 2 != 0) ? 1 : 0);
    // An offset of zero rows and columns counts as not moved, even when the attribute is there.
    return offset.row != 0 || offset.col != 0;
}

// The pass map of the location the item is in, which need not be the one on view. Null without an
// owner board or for a negative location index, so callers test it before searching.
yasper::ptr<PassMap> ItemMap(BaseManager* manager, const CoreItem& item)
{
    ILevelBoard* board = manager->GetOwner();
    if (!board || item.locationIndex < 0) return yasper::ptr<PassMap>();
    return board->GetPassMap(item.locationIndex);
}

// Strips spaces and tabs only, and text of nothing else becomes empty. For " hut " first is 1 and
// last is 3, so 3 - 1 + 1 = 3 characters remain.
AvString Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return AvString();
    const size_t last = text.find_last_not_of(" \t");
    return AvString(text.substr(first, last - first + 1));
}

// Answers an empty string for every name; nothing is looked up in the manager.
tp_obj ManagerGet(tp_machine* tp)
{
    TakeManager(tp);
    ScriptArgs::TakeString(tp);
    return tp_make_string("");
}

// Stores nothing: self and the name are consumed, and a value after them is not read.
tp_obj ManagerSet(tp_machine* tp)
{
    TakeManager(tp);
    ScriptArgs::TakeString(tp);
    return tp_None;
}

tp_obj ManagerSendMsg(tp_machine* tp)
{
    BaseManager* manager = TakeManager(tp);
    const AvString name = ScriptArgs::TakeString(tp);
    const AvString param1 = ScriptArgs::TakeOptionalString(tp);
    const AvString param2 = ScriptArgs::TakeOptionalString(tp);
    StrDict params;
    // Only a dictionary in fourth place fills params; anything else there is consumed and ignored.
    // SendMsg gets a pointer to this local either way, empty or not.
    if (tp_params_left(tp) > 0) {
        const tp_obj given = tp_next_param(tp);
        if (given.type == TP_DICT) TpDictToStrDict(tp, given, &params);
    }
    manager->SendMsg(name, param1, param2, &params);
    return tp_None;
}

tp_obj ManagerGetHomeBuildings(tp_machine* tp)
{
    BaseManager* manager = TakeManager(tp);
    const int32_t location = ScriptArgs::TakeInt(tp);
    // The flags are positional and a missing one counts as false, so a script that wants only the
    // vacancy filter must still pass a false withUnits.
    const bool withUnits = ScriptArgs::HasMore(tp) && ScriptArgs::TakeTruth(tp);
    const bool withVacancy = ScriptArgs::HasMore(tp) && ScriptArgs::TakeTruth(tp);
    ILevelBoard* board = manager->GetOwner();
    // A negative location never reaches FindCluster; the null cluster then gives an empty list to
    // walk.
    const yasper::ptr<MapCluster> cluster =
        board && location >= 0 ? board->FindCluster(location) : yasper::ptr<MapCluster>();
    AvArray<yasper::ptr<CoreItem>> homes;
    // A copy: the buildings' scripts run while the list is walked.
    const AvArray<yasper::ptr<CoreItem>> created =
        cluster.IsValid() ? cluster->mapItems : AvArray<yasper::ptr<CoreItem>>();
    for (const yasper::ptr<CoreItem>& item : created) {
        if (!item.IsValid() || item->itemKind != 1 || item->removed) continue;
        Building* building = dynamic_cast<Building*>(item.get());
        const yasper::ptr<NVmItem> script = item->GetVmItem();
        // The null tests come first because isHome and the script flag below are read through
        // these pointers.
        if (!building || !script.IsValid() || !building->isHome) continue;
        // The two filters add up: a full home with units passes withUnits alone but fails when
        // withVacancy is set too.
        if (withUnits && !building->HasUnits()) continue;
        if (withVacancy && !building->HasVacantPlaces()) continue;
        if (script->GetBool("is_deactivated")) continue;
        homes.push_back(item);
    }
    return ScriptObjectsOf(tp, homes);
}

// Answers the index, within the given list, of the cell nearest to the item or to its shifted
// start cell. -1 means that the list is empty, the item has no map or the search found nothing.
tp_obj ManagerFindNearestCell(tp_machine* tp)
{
    BaseManager* manager = TakeManager(tp);
    const tp_obj itemObject = tp_next_param(tp);
    tp_obj col;
    // A dictionary with a "col" entry is a cell passed where the item belongs; it is caught here,
    // before the conversion to a native item, so that the error names this function.
    if (itemObject.type == TP_DICT && tp_get_if_present(tp, &col, itemObject, tp_make_string("col")))
        tp_raise(tp, "(FindNearestCell) TypeError: CELL in FindNearestCell function.");
    const yasper::ptr<CoreItem> item = GetNativePtrFromScript<CoreItem>(tp, itemObject, kItemMagic);
    const AvString attr = ScriptArgs::TakeString(tp);
    const tp_obj cellList = tp_next_param(tp, TP_LIST);
    AvArray<NCell> cells;
    for (int32_t i = 0; i < tp_len_raw(tp, cellList); ++i) cells.push_back(TpGetCell(tp, tp_list_get(tp, cellList, i)));
    // A single cell is the answer without a search, so 0 comes back even when the item has no map
    // and does not show that the cell can be reached.
    if (cells.size() == 1) return tp_number(0);
    int32_t row = 0;
    int32_t column = 0;
    const bool moved = StartCell(*item, attr, &row, &column);
    const yasper::ptr<PassMap> map = ItemMap(manager, *item);
    int32_t index = -1;
    // The tests run left to right, so the map is used only once it is known to be valid. The
    // search gets the item only when it starts from the item's own cell; from a shifted start it
    // gets a null item.
    if (cells.empty() || !map.IsValid() ||
        !map->FindNearestCell(cells, &index, row, column, moved ? yasper::ptr<CoreItem>() : item))
        return tp_number(-1);
    return tp_number(index);
}

// The event goes to the global EventsManager and not to this manager's own SendMsg; self is taken
// only to reach the arguments behind it.
tp_obj ManagerSendGlobalMsg(tp_machine* tp)
{
    TakeManager(tp);
    const AvString name = ScriptArgs::TakeString(tp);
    const AvString param = ScriptArgs::TakeOptionalString(tp);
    // No global events manager: nobody could receive the event.
    if (EventsManager* events = EventsManager::Instance().get()) events->AddEvent(name, param, AvString(), nullptr);
    return tp_None;
}

tp_obj ManagerGetUserBuildingsInRadius(tp_machine* tp)
{
    EngineLog("<>GetUserBuildingsInRadius");
    BaseManager* manager = TakeManager(tp);
    const yasper::ptr<CoreItem> item = ItemScriptArgs::TakeItem(tp);
    const AvString attr = ScriptArgs::TakeString(tp);
    const int32_t radius = ScriptArgs::TakeInt(tp);
    int32_t row = 0;
    int32_t column = 0;
    // Whether the cell moved does not matter here: the search below gets the item in both cases,
    // and only the centre differs.
    StartCell(*item, attr, &row, &column);
    AvArray<yasper::ptr<CoreItem>> found;
    const yasper::ptr<PassMap> map = ItemMap(manager, *item);
    if (map.IsValid()) map->GetBuildingsInRadius(false, radius, &found, item, row, column);
    // The scripts' own view of a building: neither the indians' nor switched off.
    AvArray<yasper::ptr<CoreItem>> users;
    for (const yasper::ptr<CoreItem>& building : found) {
        const yasper::ptr<NVmItem> script = building->GetVmItem();
        if (script.IsValid() && !script->GetBool("is_indians") && !script->GetBool("is_deactivated"))
            users.push_back(building);
    }
    return ScriptObjectsOf(tp, users);
}

tp_obj ManagerGetLocationsIndexes(tp_machine* tp)
{
    BaseManager* manager = TakeManager(tp);
    // The list of locations is asked of LevelBoard itself, not of the interface, so an owner of
    // another class answers an empty list just as a missing one does.
    LevelBoard* board = dynamic_cast<LevelBoard*>(manager->GetOwner());
    AvArray<int32_t> indexes;
    if (board) board->GetLocationIndices(&indexes);
    return ItemsToTpList(tp, indexes, [](int32_t index) { return tp_number(index); });
}

tp_obj ManagerGetCurMapIndex(tp_machine* tp)
{
    BaseManager* manager = TakeManager(tp);
    ILevelBoard* board = manager->GetOwner();
    // 0 is also the answer without a board, so a script cannot tell that case from location 0.
    return tp_number(board ? board->GetCurrentLocation() : 0);
}

// The item selects the map and is handed to the search, but the centre is the cell the script
// gives, which may lie away from the item. The script flags that GetUserBuildingsInRadius filters
// by are not looked at.
tp_obj ManagerGetItemsInRadius(tp_machine* tp)
{
    BaseManager* manager = TakeManager(tp);
    const yasper::ptr<CoreItem> item = ItemScriptArgs::TakeItem(tp);
    const NCell centre = GetTPCell(tp);
    const int32_t radius = ScriptArgs::TakeInt(tp);
    const AvString subtype = ScriptArgs::TakeString(tp);
    AvArray<yasper::ptr<CoreItem>> found;
    const yasper::ptr<PassMap> map = ItemMap(manager, *item);
    if (map.IsValid()) map->GetItemsInRadius(radius, subtype, false, &found, item, centre.row, centre.col);
    return ScriptObjectsOf(tp, found);
}

// The first argument is "template" or "template:variant", with blanks around either name dropped.
// For "hut: big:x" the template is "hut", rest is " big:x" and the variant is "big"; text after a
// second colon is ignored.
tp_obj ManagerGetTemplateAttr(tp_machine* tp)
{
    TakeManager(tp);
    const std::string spec = ScriptArgs::TakeString(tp).c_str();
    const AvString attr = ScriptArgs::TakeString(tp);
    // An empty string is the answer to every failure: an empty argument, no reader or an unknown
    // template. No error is raised for these.
    if (spec.empty() || attr.empty()) return tp_make_string("");
    const size_t colon = spec.find(':');
    // Without a colon the length is npos, and substr then takes the whole text.
    const AvString templateName = Trimmed(spec.substr(0, colon));
    const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
    const yasper::ptr<ItemTemplate> found =
        reader.IsValid() ? reader->GetTemplate(templateName.c_str()) : yasper::ptr<ItemTemplate>();
    if (!found.IsValid()) return tp_make_string("");
    AvString value;
    if (colon == std::string::npos) {
        value = found->GetAttrStr(attr.c_str());
    } else {
        const std::string rest = spec.substr(colon + 1);
        value = found->GetVariantAttrStr(Trimmed(rest.substr(0, rest.find(':'))), attr.c_str());
    }
    // The text is copied into the machine because value ends with this function.
    return tp_make_string_copy(tp, value.c_str(), static_cast<int32_t>(value.size()));
}

tp_obj ManagerIsSwitchingLevels(tp_machine* tp)
{
    BaseManager* manager = TakeManager(tp);
    ILevelBoard* board = manager->GetOwner();
    return ScriptArgs::Flag(board && board->IsSwitchingLevels());
}

tp_obj ManagerAddSelfToGlobal(tp_machine* tp)
{
    // Kept as the script object, since that is what gets stored; the native manager from the next
    // line is not needed.
    const tp_obj self = tp_next_param(tp);
    BaseManager::FromScript(tp, self);
    const AvString name = ScriptArgs::TakeString(tp);
    // Builtins are visible from every module of the machine. An entry that already has this name,
    // a builtin function included, is replaced.
    tp_set(tp, tp_get_builtins(tp), tp_make_string_copy(tp, name.c_str(), static_cast<int32_t>(name.size())), self);
    return tp_None;
}

}  // namespace

// Fills a class that the manager subclasses have already created; their own functions go into the
// same class object.
void BaseManager::RegisterScriptClass(tp_machine* tp, tp_obj cls)
{
    TpSetFunc(tp, cls, "get", &ManagerGet);
    TpSetFunc(tp, cls, "set", &ManagerSet);
    TpSetFunc(tp, cls, "SendMsg", &ManagerSendMsg);
    TpSetFunc(tp, cls, "GetHomeBuildings", &ManagerGetHomeBuildings);
    TpSetFunc(tp, cls, "FindNearestCell", &ManagerFindNearestCell);
    TpSetFunc(tp, cls, "SendGlobalMsg", &ManagerSendGlobalMsg);
    TpSetFunc(tp, cls, "GetUserBuildingsInRadius", &ManagerGetUserBuildingsInRadius);
    TpSetFunc(tp, cls, "GetLocationsIndexes", &ManagerGetLocationsIndexes);
    TpSetFunc(tp, cls, "GetCurMapIndex", &ManagerGetCurMapIndex);
    TpSetFunc(tp, cls, "GetItemsInRadius", &ManagerGetItemsInRadius);
    TpSetFunc(tp, cls, "GetTemplateAttr", &ManagerGetTemplateAttr);
    TpSetFunc(tp, cls, "IsSwitchingLevels", &ManagerIsSwitchingLevels);
    TpSetFunc(tp, cls, "AddSelfToGlobal", &ManagerAddSelfToGlobal);
}

}  // namespace Sexy
