/*
 * Gives the script objects of map items their native methods and ties each object to its C++ item.
 * The method functions pull their arguments off the tinypy parameter list one after another, so
 * the order of the Take calls is the signature a script sees. MakeItemScriptClass builds a class
 * from the shared table, the CoreItem methods and a kind's own. Binding comes later, per object:
 * the kind's Bind function checks the item's C++ type, then BindElementScriptObject fills the
 * handle and links the Drawer, Signals and FSM fields. The object must already carry its native
 * item by then.
 */
#include "game/items/BaseElementScriptClass.h"

#include "engine/EngineLog.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/MersenneTwister.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyImage.h"
#include "game/items/Building.h"
#include "game/items/CoreItem.h"
#include "game/items/GameKeys.h"
#include "game/items/ILevelBoard.h"
#include "game/items/ItemScriptArgs.h"
#include "game/items/Unit.h"
#include "game/map/PassMap.h"
#include "script/bridge/IBridgeHost.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpDicts.h"
#include "script/bridge/TpFields.h"
#include "script/bridge/TpShapes.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/Builtins.h"
#include "script/lib/NPlayer.h"
#include "script/services/AvFSM.h"
#include "script/services/NSignalsSystem.h"

#include <cstdio>
#include <cstdlib>

namespace Sexy {

using namespace tinypy;
using namespace ItemScriptArgs;

namespace {

// Compares the raw index, so a locationIndex of -1 does not count as the current location here,
// although GetPassMap reads it that way. An item without a board is on no location.
bool IsOnCurrentLocation(const BaseElement& element)
{
    return element.board && element.locationIndex == element.board->GetCurrentLocation();
}

// A list of strings, or one string, as the list it stands for; `single` says whether a single string
// was given (so that a second one may follow).
AvArray<AvString> TakeNameOrList(tp_machine* tp, bool* single)
{
    const tp_obj value = tp_next_param(tp);
    AvArray<AvString> names;
    *single = value.type != TP_LIST;
    // A value that is neither a list nor a string fails the type check in tp_type.
    if (*single)
        names.push_back(TpToAvString(tp_type(tp, TP_STRING, value)));
    else
        TpListToStrArray(tp, value, &names);
    return names;
}

// Answers the common keys from the item's fields, then asks the kind through GetParam. Since None
// from GetParam means an unknown key, a kind cannot use None as a real answer. Keys are compared
// by hash, and some values have two names, such as "stype" and "subtype".
tp_obj ItemGet(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const AvString key = TakeString(tp);
    const GameKeys::GetParameterKeys& keys = GameKeys::GetParameters();
    const uint32_t hash = GameKeys::HashOfText(key);
    if (hash == keys.locind) return tp_number(item->locationIndex);
    if (hash == keys.stype || hash == keys.subtype) return StdStringToTp(tp, item->subtype);
    if (hash == keys.uid) return StdStringToTp(tp, item->uid);
    if (hash == keys.type) return StdStringToTp(tp, item->type);
    if (hash == keys.isLocActive) return Flag(IsOnCurrentLocation(*item));
    if (hash == keys.name || hash == keys.templateName) return StdStringToTp(tp, item->name);
    if (hash == keys.cell) return CreateTPCell(tp, item->row, item->col);
    // The casts cut the fraction off: x = 93.5 reaches the script as 93.
    if (hash == keys.position || hash == keys.pos)
        return CreateTPPoint(tp, static_cast<int>(item->x), static_cast<int>(item->y));
    // The bare flag, without the fog tests that HasAccess adds.
    if (hash == keys.accessible || hash == keys.isAccessible) return Flag(item->accessible);
    if (hash == keys.isDead) return Flag(item->removed);
    const tp_obj value = item->GetParam(tp, key);
    if (value.type != TP_NONE) return value;
    char text[512];
    std::snprintf(text, sizeof text, "Unknown BaseElement parameter '%s'.", key.c_str());
    GetBridgeHost()->ShowFatalError(text);
    // Ends the process even if ShowFatalError returns, so a mistyped key does not go on as a
    // value.
    std::abort();
}

// Only "cell" changes the item; other keys have no effect. The value is taken before the key is
// looked at, so it is consumed either way.
tp_obj ItemSet(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const AvString key = TakeString(tp);
    const tp_obj value = tp_next_param(tp);
    if (key == "cell") {
        const NCell cell = TpGetCell(tp, value);
        // The virtual SetCell also moves the pixel position and takes the column first, the
        // reverse of the row-first cell order used elsewhere here.
        item->SetCell(cell.col, cell.row);
    }
    return tp_None;
}

tp_obj ItemSendMsg(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const AvString name = TakeString(tp);
    const AvString text1 = TakeOptionalString(tp);
    const AvString text2 = TakeOptionalString(tp);
    BaseElement::Params params;
    if (tp_params_left(tp) > 0) TpDictToStrDict(tp, tp_next_param(tp), &params);
    item->SendMsg(name, text1, text2, params);
    return tp_None;
}

tp_obj ItemRemoveMsg(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const AvString name = TakeString(tp);
    item->messages.RemoveMsg(name, TakeOptionalString(tp));
    return tp_None;
}

tp_obj ItemHasMsg(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const AvString name = TakeString(tp);
    return Flag(item->messages.HasMsg(name, TakeOptionalString(tp)));
}

tp_obj ItemIsTypeOf(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    bool single = false;
    const AvArray<AvString> names = TakeNameOrList(tp, &single);
    // One string followed by another asks for type and subtype together; one string alone, or a
    // list, asks for the type only. names[0] exists because a single string puts exactly one entry
    // in the list.
    if (single && tp_params_left(tp) > 0) return Flag(item->IsTypeAndSubType(names[0], TakeString(tp)));
    return Flag(item->IsTypeInList(names));
}

tp_obj ItemIsSubTypeOf(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    bool single = false;
    return Flag(item->IsSubTypeInList(TakeNameOrList(tp, &single)));
}

// Adds a cell offset on the staggered grid. Two odd rows add up to an even one, which loses both
// half-cell shifts, so the column gains one to make up for them. Row 1, column 2 plus row 1,
// column 0 gives row 2, column 3: x goes from 66 to 77, the same 11 pixels that the offset covers
// from cell 0, 0.
tp_obj ItemFixAddCell(tp_machine* tp)
{
    tp_next_param(tp);  // self: the element is not used
    const NCell a = GetTPCell(tp);
    const NCell b = GetTPCell(tp);
    return CreateTPCell(tp, a.row + b.row, a.col + b.col + (a.row & b.row & 1));
}

// Returns the square of the distance, counted in rows and columns and not in pixels: row 1, column
// 2 to row 4, column 6 gives 9 + 16 = 25. Compare it with a squared range. Subtracting as doubles
// avoids integer overflow for far cells.
tp_obj ItemCellsDistance(tp_machine* tp)
{
    tp_next_param(tp);  // self: the element is not used
    const NCell a = GetTPCell(tp);
    const NCell b = GetTPCell(tp);
    const double dr = static_cast<double>(a.row) - b.row;
    const double dc = static_cast<double>(a.col) - b.col;
    return tp_number(dr * dr + dc * dc);
}

tp_obj ItemSetMouseActive(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    item->mouseActive = tp_truth(tp, tp_next_param(tp));
    return tp_None;
}

tp_obj ItemIsInWindow(tp_machine* tp)
{
    return Flag(TakeItem(tp)->inWindow);
}

tp_obj ItemIsCellFree(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const NCell cell = GetTPCell(tp);
    const yasper::ptr<PassMap> map = item->GetPassMap();
    // Without a map, as for an item with no board, the cell counts as not free. The accessibility
    // and passability queries below answer false in the same case.
    return Flag(map.IsValid() && map->IsCellFree(cell.row, cell.col));
}

tp_obj ItemIsCellAccessible(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const NCell cell = GetTPCell(tp);
    const yasper::ptr<PassMap> map = item->GetPassMap();
    return Flag(map.IsValid() && map->IsCellAccessible(cell.row, cell.col));
}

tp_obj ItemIsCellPassable(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const NCell cell = GetTPCell(tp);
    // The optional third argument is a number; leaving it out means zero, that is, false.
    const bool withGeneralAccess = tp_params_left(tp) > 0 && TakeNumber(tp) != 0.0;
    const yasper::ptr<PassMap> map = item->GetPassMap();
    return Flag(map.IsValid() && map->IsCellPassable(withGeneralAccess, cell.row, cell.col, item));
}

tp_obj ItemIsTeleportCellPassable(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const NCell cell = GetTPCell(tp);
    if (tp_params_left(tp) > 0) TakeNumber(tp);  // checked, not used
    const yasper::ptr<PassMap> map = item->GetPassMap();
    return Flag(map.IsValid() && map->IsTeleportCellPassable(cell.row, cell.col, item));
}

tp_obj ItemIsPassable(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    // HasAccess is virtual, so the separate fog test holds whatever a kind answers there.
    return Flag(item->HasAccess() && !item->partlyInFog);
}

// This and the next two functions share one signature, which lets ItemSound take them as template
// arguments.
void PlayOnce(NPlayer& player, const AvString& name)
{
    player.PlaySound(name);
}

void PlayCycled(NPlayer& player, const AvString& name)
{
    player.PlaySoundCycled(name, 1);
}

void StopCycled(NPlayer& player, const AvString& name)
{
    player.StopSoundCycled(name);
}

// (item, sound name): the player's call with the name, made only when the item is heard: when it stands
// on the shown location (and, where the sound needs it, in the window).
template <bool NeedsWindow, void (*Play)(NPlayer&, const AvString&)>
tp_obj ItemSound(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const AvString name = TakeString(tp);
    if ((!NeedsWindow || item->inWindow) && IsOnCurrentLocation(*item)) Play(*NPlayer::Instance(), name);
    return tp_None;
}

// Plays one name from the list, under the same conditions as PlaySound: in the window and on the
// current location. An empty list plays nothing. Three names ask for RandomInt(0, 2), while a
// single name is used without drawing a random number. Only the chosen entry is checked to be a
// string.
tp_obj ItemPlaySoundRandom(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const tp_obj names = tp_next_param(tp, TP_LIST);
    if (!item->inWindow || !IsOnCurrentLocation(*item)) return tp_None;
    const int32_t count = tp_len_raw(tp, names);
    if (count <= 0) return tp_None;
    const int32_t index = count == 1 ? 0 : RandomInt(0, count - 1);
    const AvString name = TpToAvString(tp_type(tp, TP_STRING, tp_list_get(tp, names, index)));
    NPlayer::Instance()->PlaySound(name);
    return tp_None;
}

// Returns -1 when the image cannot be had, whether GetGlobalImage throws ResourceManagerException
// or gives null. The item is taken only to move past the first argument.
tp_obj ItemGetAnimationTime(tp_machine* tp)
{
    TakeItem(tp);
    const AvString id = TakeString(tp);
    SexyImage* image = nullptr;
    try {
        image = GetGlobalImage(id, true);
    } catch (const ResourceManagerException&) {
        image = nullptr;
    }
    return tp_number(image ? image->AnimInfo().GetTotalTime() : -1);
}

tp_obj ItemShowPopupMenu(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    if (!item->board) return tp_None;
    TPoint<float> view;
    const yasper::ptr<PassMap> map = item->board->GetPassMap(-1);
    if (map.IsValid() && map->camera.IsValid()) view = map->camera->GetPosition();
    const TPoint<float> button = item->drawer.GetImagePos(GameKeys::ItemEvents().button);
    // Takes the map position relative to the camera and adds the button's offset within the
    // drawer: item x 300, camera x 120 and button x 10 give 190.
    const TPoint<float> point(item->x - view.x + button.x, item->y - view.y + button.y);
    item->board->OpenItemMenu(item, point);
    return tp_None;
}

tp_obj ItemSetAccessible(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    item->SetAccessible(TakeNumber(tp) != 0.0);
    return tp_None;
}

tp_obj ItemSetGeneralAccessible(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    item->SetGeneralAccessible(TakeNumber(tp) != 0.0);
    return tp_None;
}

tp_obj ItemUseFSM(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    // Switches two things at once: whether Update steps the state machine, and whether its
    // callbacks reach the script through FsmTarget.
    item->fsmInUse = TakeNumber(tp) != 0.0;
    return tp_None;
}

tp_obj ItemFsmGetStateID(tp_machine* tp)
{
    return StdStringToTp(tp, TakeItem(tp)->fsm.GetCurrentState());
}

}  // namespace

// Built on the first call and shared by the classes made afterwards. The strings are the names
// scripts call, so renaming one breaks the scripts that use it.
const ScriptMethodTable& BaseElementScriptMethods()
{
    static const ScriptMethodTable table = {
        {"get", ItemGet},
        {"set", ItemSet},
        {"SendMsg", ItemSendMsg},
        {"RemoveMsg", ItemRemoveMsg},
        {"HasMsg", ItemHasMsg},
        {"IsTypeOf", ItemIsTypeOf},
        {"IsSubTypeOf", ItemIsSubTypeOf},
        {"FixAddCell", ItemFixAddCell},
        {"CellsDistance", ItemCellsDistance},
        {"SetMouseActive", ItemSetMouseActive},
        {"IsInWindow", ItemIsInWindow},
        {"IsCellFree", ItemIsCellFree},
        {"IsCellAccessible", ItemIsCellAccessible},
        {"IsCellPassable", ItemIsCellPassable},
        {"IsTeleportCellPassable", ItemIsTeleportCellPassable},
        {"IsPassable", ItemIsPassable},
        {"PlaySound", ItemSound<true, PlayOnce>},
        {"PlaySoundRandom", ItemPlaySoundRandom},
        {"PlaySoundG", ItemSound<false, PlayOnce>},
        {"PlaySoundCycledG", ItemSound<false, PlayCycled>},
        {"StopSoundCycled", ItemSound<false, StopCycled>},
        {"GetAnimationTime", ItemGetAnimationTime},
        {"ShowPopupMenu", ItemShowPopupMenu},
        {"SetAccessible", ItemSetAccessible},
        {"SetGeneralAccessible", ItemSetGeneralAccessible},
        {"UseFSM", ItemUseFSM},
        {"FSM_GetStateID", ItemFsmGetStateID},
    };
    return table;
}

void AddBaseElementMethods(tp_machine* tp, tp_obj cls)
{
    const ScriptMethodTable& methods = BaseElementScriptMethods();
    TpSetFuncs(tp, cls, methods.data(), methods.size());
}

// Builds the class in layers, from the general methods to the kind's own; own may be null for a
// kind that adds none. The guard keeps the new object from being collected while methods are added
// to it, but it ends with this function, so the caller must store or root the result.
tp_obj MakeItemScriptClass(tp_machine* tp, tp_native_fn init, const ScriptMethodTable* own)
{
    const tp_obj cls = tp_make_object(tp);
    TpRootGuard keep(tp, cls);
    TpSetFunc(tp, cls, "__init__", init);
    AddBaseElementMethods(tp, cls);
    CoreItem::RegisterScriptMethods(tp, cls);
    if (own) TpSetFuncs(tp, cls, own->data(), own->size());
    return cls;
}

// The three fields are created first because the links at the end look them up by name. After Init
// the handle stands for self, and script calls made through the item go to this object.
void BindElementScriptObject(tp_machine* tp, tp_obj self)
{
    TpRootGuard keepSelf(tp, self);
    CreateTPInstanceField(tp, self, "Drawer", "Drawer_class");
    CreateTPInstanceField(tp, self, "Signals", "Signals_class");
    CreateTPInstanceField(tp, self, "FSM", "FSM_class");
    const yasper::ptr<CoreItem> item = GetNativePtrFromScript<CoreItem>(tp, self, kItemMagic);
    // A handle dropped by ReleaseScriptObject is not made anew here, so an item that has released
    // it cannot be bound again.
    if (!item->vmItem.IsValid()) tp_raise(tp, "(BindElementScriptObject) TypeError: the item has no script handle");
    item->vmItem->Init(self);
    // The fields point at members inside the item, not at copies. The drawer's link is kept in the
    // handle's holder links, while signals and fsm each use their own.
    SetNativeInScript(tp, &item->drawer, GetField(tp, self, "Drawer"), &item->vmItem->GetHolderLinks());
    SetNativeInScript(tp, &item->signals, GetField(tp, self, "Signals"), &item->signals.GetHolderLinks());
    SetNativeInScript(tp, &item->fsm, GetField(tp, self, "FSM"), &item->fsm.GetHolderLinks());
}

namespace {

// The kinds of script class a map item is made with, as the board chooses them.
enum class ElementClass { kBuilding, kUnit, kOther };

const char* ClassName(ElementClass kind)
{
    switch (kind) {
    case ElementClass::kBuilding: return "Building";
    case ElementClass::kUnit: return "Unit";
    case ElementClass::kOther: break;
    }
    return "DifferentItem";
}

// Goes by the C++ type and not by itemKind. A class derived from Building or Unit counts as that
// kind, and the rest fall under kOther.
ElementClass ClassOf(const CoreItem& item)
{
    if (dynamic_cast<const Building*>(&item)) return ElementClass::kBuilding;
    if (dynamic_cast<const Unit*>(&item)) return ElementClass::kUnit;
    return ElementClass::kOther;
}

// Stops a script class from being bound to an item of another kind, whose C++ type its methods may
// not fit. The log line names the item, because the raised message does not carry its uid.
void BindElementOfClass(tp_machine* tp, tp_obj self, ElementClass wanted)
{
    const yasper::ptr<CoreItem> item = GetNativePtrFromScript<CoreItem>(tp, self, kItemMagic);
    const ElementClass made = ClassOf(*item);
    if (made != wanted) {
        EngineLog("BaseElement: a script object of the %s class cannot stand for the %s '%s'", ClassName(wanted),
                  ClassName(made), item->uid.c_str());
        tp_raise(tp, "(BindElementScriptObject) TypeError: the script class is not the item's own");
    }
    BindElementScriptObject(tp, self);
}

}  // namespace

// This and the two functions below differ only in the kind they demand; after the check they share
// the same binding.
void BindBuildingScriptObject(tp_machine* tp, tp_obj self)
{
    BindElementOfClass(tp, self, ElementClass::kBuilding);
}

void BindUnitScriptObject(tp_machine* tp, tp_obj self)
{
    BindElementOfClass(tp, self, ElementClass::kUnit);
}

void BindOtherItemScriptObject(tp_machine* tp, tp_obj self)
{
    BindElementOfClass(tp, self, ElementClass::kOther);
}

}  // namespace Sexy
