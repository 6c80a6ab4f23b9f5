// The script classes of the units, tasks, events and quests managers: "__init__", the functions every
// manager carries and each class's own functions (the quests class puts its own two first).

#include "engine/EngineLog.h"
#include "game/items/ILevelBoard.h"
#include "game/items/ItemScriptArgs.h"
#include "game/items/NAttr.h"
#include "game/items/Unit.h"
#include "game/level/LevelManagers.h"
#include "game/map/MapCell.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "game/profile/LetterItem.h"
#include "game/profile/UserStat.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/RichText.h"
#include "script/bridge/ScriptArgs.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpLists.h"
#include "script/bridge/TpShapes.h"
#include "script/bridge/TpStrings.h"

#include <string>

namespace Sexy {

using namespace tinypy;

namespace {

// Self as a manager of the class T; any other manager raises a TypeError naming the class.
template <class T>
T* TakeManagerOf(tp_machine* tp, const char* notOfClass)
{
    T* manager = dynamic_cast<T*>(BaseManager::FromScript(tp, tp_next_param(tp)));
    // The callers use the result without a null check, so they depend on tp_raise not returning.
    if (!manager) tp_raise(tp, notOfClass);
    return manager;
}

// Copies the text into the machine, so the argument may be a temporary, as it is in QuestToList.
tp_obj MakeString(tp_machine* tp, const AvString& text)
{
    return tp_make_string_copy(tp, text.c_str(), static_cast<int32_t>(text.size()));
}

tp_obj UnitsCreateUnit(tp_machine* tp)
{
    UnitsMgr* manager = TakeManagerOf<UnitsMgr>(tp, "(CreateUnit) TypeError: self is not a units manager");
    const int32_t location = ScriptArgs::TakeInt(tp);
    const AvString templateName = ScriptArgs::TakeString(tp);
    const AvString variantName = ScriptArgs::TakeOptionalString(tp);
    tp_obj unit = tp_None;
    // A failed creation raises a script error and never answers None. The message carries both
    // names, such as "'man', variant 'red'" for template man and variant red.
    if (!manager->CreateUnit(location, templateName, variantName, &unit)) {
        const std::string names = "'" + std::string(templateName.c_str()) + "', variant '" + variantName.c_str() + "'";
        tp_raise_value(tp, "(CreateUnit) RuntimeError: no unit of template ",
                       tp_make_string_copy(tp, names.data(), static_cast<int32_t>(names.size())));
    }
    return unit;
}

tp_obj UnitsGetStepAsideCell(tp_machine* tp)
{
    UnitsMgr* manager = TakeManagerOf<UnitsMgr>(tp, "(GetStepAsideCell) TypeError: self is not a units manager");
    const yasper::ptr<CoreItem> unit = ItemScriptArgs::TakeItem(tp);
    const NCell from = GetTPCell(tp);
    const int32_t distance = ScriptArgs::TakeInt(tp);
    ILevelBoard* board = manager->GetOwner();
    // The map is that of the unit's own location, whichever location is on view. Holding it in a
    // local keeps it referenced until the found cell has been read below.
    const yasper::ptr<PassMap> map =
        board && unit->locationIndex >= 0 ? board->GetPassMap(unit->locationIndex) : yasper::ptr<PassMap>();
    const MapCell* cell = map.IsValid() ? map->GetStepAsideCell(distance, unit, from.row, from.col) : nullptr;
    // The script gets a new cell object made from the row and column, not the map's cell. None
    // covers a missing board, a negative location, no map and a search without result.
    return cell ? CreateTPCell(tp, cell->row, cell->col) : tp_None;
}

// The second argument decides how the rest is read. A nonzero number marks a dialog letter and may
// be followed by a header and a body; a string is the uid and may be followed by a location. So
// (text, "a1", 3) gives uid a1 and location 3, while (text, 0) gives the same letter as (text).
tp_obj EventsAppendLetter(tp_machine* tp)
{
    // Self is only checked for its class: the letter goes to the player's stock, not to the
    // manager.
    TakeManagerOf<EventsMgr>(tp, "(AppendLetter) TypeError: self is not an events manager");
    const tp_obj code = RichListToCode(tp, tp_next_param(tp));
    yasper::ptr<LetterItem> letter(new LetterItem());
    letter->text = TpStringToStd(code);
    letter->location = 0;
    if (ScriptArgs::HasMore(tp)) {
        const tp_obj second = tp_next_param(tp);
        if (second.type == TP_NUMBER) {
            // After a zero the arguments that follow are left unread.
            if (tp_int32(second.num) != 0) {
                letter->is_dlg = true;
                letter->secret_header = ScriptArgs::TakeOptionalString(tp);
                letter->secret_body = ScriptArgs::TakeOptionalString(tp);
            }
        } else if (second.type == TP_STRING) {
            letter->uid = TpStringToStd(second);
            if (ScriptArgs::HasMore(tp)) letter->location = ScriptArgs::TakeInt(tp);
        } else {
            // Raised before the letter is handed over, so a call with a wrong argument adds
            // nothing to the stock.
            tp_raise(tp, "(AppendLetter) TypeError: the second argument is neither a number nor a string");
        }
    }
    UserStat* stat = UserStat::Instance().get();
    if (stat)
        stat->AppendLetter(letter);
    else
        EngineLog("AppendLetter: no player stock; the letter is dropped");
    return tp_None;
}

// The result points into the cluster, while the reference held here ends on return. Use it at
// once, before anything can change the quests or make the board drop the cluster. Null means there
// is no such location; a location without quests gives an empty vector.
const std::vector<MapCluster::Quest>* QuestsOf(QuestsMgr* manager, int32_t location)
{
    ILevelBoard* board = manager->GetOwner();
    const yasper::ptr<MapCluster> cluster =
        board && location >= 0 ? board->FindCluster(location) : yasper::ptr<MapCluster>();
    return cluster.IsValid() ? &cluster->quests : nullptr;
}

tp_obj QuestsGetQuestsCount(tp_machine* tp)
{
    QuestsMgr* manager = TakeManagerOf<QuestsMgr>(tp, "(GetQuestsCount) TypeError: self is not a quests manager");
    const std::vector<MapCluster::Quest>* quests = QuestsOf(manager, ScriptArgs::TakeInt(tp));
    // An unknown location counts as having no quests, so a script can loop up to this number
    // without checking the location first.
    return tp_number(quests ? static_cast<double>(quests->size()) : 0.0);
}

tp_obj QuestsGetQuestData(tp_machine* tp)
{
    QuestsMgr* manager = TakeManagerOf<QuestsMgr>(tp, "(GetQuestData) TypeError: self is not a quests manager");
    const std::vector<MapCluster::Quest>* quests = QuestsOf(manager, ScriptArgs::TakeInt(tp));
    const int32_t index = ScriptArgs::TakeInt(tp);
    // The negative test must precede the cast, which would turn -1 into a huge index. With 3
    // quests the indexes 0 to 2 are answered and 3 gives None.
    if (!quests || index < 0 || static_cast<size_t>(index) >= quests->size()) return tp_None;
    return QuestsMgr::QuestToList(tp, (*quests)[static_cast<size_t>(index)]);
}

}  // namespace

// Builds a list of two elements: the quest's first member as a string, then a dictionary from
// attribute name to script value. Attributes that share a name share one entry.
tp_obj QuestsMgr::QuestToList(tp_machine* tp, const MapCluster::Quest& quest)
{
    return MakeTpList(tp, {[&] { return MakeString(tp, quest.first); },
                           [&] {
                               return MakeTpDict(tp, [&](const tp_obj& attributes) {
                                   for (const std::unique_ptr<NAttr>& attr : quest.second) {
                                       // The list may hold empty pointers; they are skipped
                                       // because the name and the value are both read through
                                       // attr.
                                       if (!attr) continue;
                                       SetMadeEntry(tp, attributes, MakeString(tp, AvString(attr->name)),
                                                    [&] { return NAttr::GetScriptValue(*attr, tp); });
                                   }
                               });
                           }});
}

tp_obj UnitsMgr::RegisterScriptClass(tp_machine* tp)
{
    const tp_obj cls = NewScriptClass<UnitsMgr>(tp);
    // The class name is required: the one-argument RegisterScriptClass declared in UnitsMgr hides
    // the base's two-argument one.
    BaseManager::RegisterScriptClass(tp, cls);
    TpSetFunc(tp, cls, "CreateUnit", &UnitsCreateUnit);
    TpSetFunc(tp, cls, "GetStepAsideCell", &UnitsGetStepAsideCell);
    return cls;
}

// Adds no functions of its own to those shared by the managers.
tp_obj TasksMgr::RegisterScriptClass(tp_machine* tp)
{
    const tp_obj cls = NewScriptClass<TasksMgr>(tp);
    BaseManager::RegisterScriptClass(tp, cls);
    return cls;
}

tp_obj EventsMgr::RegisterScriptClass(tp_machine* tp)
{
    const tp_obj cls = NewScriptClass<EventsMgr>(tp);
    BaseManager::RegisterScriptClass(tp, cls);
    TpSetFunc(tp, cls, "AppendLetter", &EventsAppendLetter);
    return cls;
}

tp_obj QuestsMgr::RegisterScriptClass(tp_machine* tp)
{
    const tp_obj cls = NewScriptClass<QuestsMgr>(tp);
    TpSetFunc(tp, cls, "GetQuestsCount", &QuestsGetQuestsCount);
    TpSetFunc(tp, cls, "GetQuestData", &QuestsGetQuestData);
    BaseManager::RegisterScriptClass(tp, cls);
    return cls;
}

void RegisterManagerScriptClasses(tp_machine* tp)
{
    // The inner call is an argument and so runs first: each class has all its functions before it
    // is registered under its name.
    TpRegisterClass(tp, UnitsMgr::kScriptClassName, UnitsMgr::RegisterScriptClass(tp));
    TpRegisterClass(tp, BuildingsMgr::kScriptClassName, BuildingsMgr::RegisterScriptClass(tp));
    TpRegisterClass(tp, TasksMgr::kScriptClassName, TasksMgr::RegisterScriptClass(tp));
    TpRegisterClass(tp, EventsMgr::kScriptClassName, EventsMgr::RegisterScriptClass(tp));
    TpRegisterClass(tp, QuestsMgr::kScriptClassName, QuestsMgr::RegisterScriptClass(tp));
}

}  // namespace Sexy
