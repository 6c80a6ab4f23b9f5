/*
 * Lets level scripts call a map item. Each native function takes its arguments from the tinypy
 * call one by one, the item first, then works on the item, its current variant, its location's map
 * or its board, and hands back a script value or None. One static table pairs these functions with
 * their script names, and RegisterScriptMethods puts that table on an item kind's class.
 * ToScriptValue makes the value that the functions later read back as their item. Reading a
 * parameter consumes it, so the order of the Take and GetTP calls is the argument order scripts
 * must use.
 */
#include "game/items/CoreItemScriptClass.h"

#include "engine/EngineLog.h"
#include "game/items/CoreItem.h"
#include "game/items/ILevelBoard.h"
#include "game/items/ItemScriptArgs.h"
#include "game/items/ItemTemplate.h"
#include "game/items/NRes.h"
#include "game/items/TemplatesReader.h"
#include "game/map/MapCell.h"
#include "game/map/PassMap.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpShapes.h"
#include "script/bridge/TpStrings.h"

namespace Sexy {

using namespace tinypy;
using namespace ItemScriptArgs;

namespace {

// The item's current variant; an item always has one once made from its template.
NVariant& VariantOf(tp_machine* tp, const yasper::ptr<CoreItem>& item)
{
    // The check has to come before the dereference below, since the callers use the returned
    // reference without a test of their own.
    if (!item->variant.IsValid()) tp_raise(tp, "(CoreItem) RuntimeError: the item has no variant");
    return *item->variant;
}

// The map of the item's location when the cell lies on its grid.
yasper::ptr<PassMap> MapWithCell(const yasper::ptr<CoreItem>& item, const NCell& cell)
{
    // A missing map and a cell off the grid both come back as a null pointer, so callers need one
    // IsValid test before they touch the map.
    const yasper::ptr<PassMap> map = item->GetPassMap();
    if (!map.IsValid() || !map->IsValidCell(cell.row, cell.col)) return yasper::ptr<PassMap>();
    return map;
}

yasper::ptr<ItemTemplate> FindTemplate(const std::string& name)
{
    // The result is null when there is no reader as well as when the reader has no such template;
    // callers treat both alike.
    const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
    return reader.IsValid() ? reader->GetTemplate(name) : yasper::ptr<ItemTemplate>();
}

// The item, the attribute name and the item's variant that most attribute readers begin with.
struct AttrCall {
    // The counted pointer keeps the item alive while the variant reference is in use. That
    // reference holds no count itself, so it must not be used after the item has switched to
    // another variant.
    yasper::ptr<CoreItem> item;
    std::string name;
    NVariant& variant;
};

AttrCall TakeAttrCall(tp_machine* tp)
{
    // Item first, name second: the reading order is the script's argument order. An optional
    // fallback stays unread here, and the caller finds it with tp_params_left.
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const std::string name = TakeString(tp);
    return AttrCall{item, name, VariantOf(tp, item)};
}

tp_obj ItemHasAttr(tp_machine* tp)
{
    const AttrCall call = TakeAttrCall(tp);
    return Flag(call.variant.HasAttr(call.name));
}

tp_obj ItemGetAttrStr(tp_machine* tp)
{
    const AttrCall call = TakeAttrCall(tp);
    // Presence decides, not content: an attribute that exists but is empty still wins over the
    // fallback. Without a third argument the variant's own answer for a missing name goes to the
    // script.
    if (tp_params_left(tp) > 0) {
        const std::string fallback = TakeString(tp);
        return StdStringToTp(tp, call.variant.HasAttr(call.name) ? std::string(call.variant.GetAttrStr(call.name))
                                                                 : fallback);
    }
    return StdStringToTp(tp, call.variant.GetAttrStr(call.name));
}

tp_obj ItemGetAttrInt(tp_machine* tp)
{
    const AttrCall call = TakeAttrCall(tp);
    // As with the text reader, an attribute that is present wins even at 0: with a fallback of 5,
    // a stored 0 gives 0 and a missing attribute gives 5.
    if (tp_params_left(tp) > 0) {
        const int32_t fallback = TakeInt(tp);
        return tp_number(call.variant.HasAttr(call.name) ? call.variant.GetAttrInt(call.name) : fallback);
    }
    return tp_number(call.variant.GetAttrInt(call.name));
}

tp_obj ItemGetAttrBool(tp_machine* tp)
{
    const AttrCall call = TakeAttrCall(tp);
    return Flag(call.variant.GetAttrBool(call.name));
}

tp_obj ItemGetAttrCell(tp_machine* tp)
{
    const AttrCall call = TakeAttrCall(tp);
    const NCell cell = call.variant.GetAttrCell(call.name);
    return CreateTPCell(tp, cell.row, cell.col);
}

// The attribute's cell as an offset from the item's cell on the staggered grid: an odd row offset from
// an odd row moves one column further right.
tp_obj ItemGetAttrCellFixed(tp_machine* tp)
{
    const AttrCall call = TakeAttrCall(tp);
    const NCell offset = call.variant.GetAttrCell(call.name);
    // For an item at row 5, column 3, the offset (1, 2) gives row 6, column 3 + 2 + 1 = 6. The
    // offset (-1, 0) gives row 4, column 4, because -1 is odd in its lowest bit too. From row 4
    // the extra term is 0 for every offset.
    return CreateTPCell(tp, call.item->row + offset.row,
                        call.item->col + offset.col + (offset.row & call.item->row & 1));
}

tp_obj ItemGetAttrPoint(tp_machine* tp)
{
    const AttrCall call = TakeAttrCall(tp);
    return CreateTPPoint(tp, call.variant.GetAttrPoint(call.name));
}

tp_obj ItemGetAttrRect(tp_machine* tp)
{
    const AttrCall call = TakeAttrCall(tp);
    return CreateTPRect(tp, call.variant.GetAttrRect(call.name));
}

tp_obj ItemAddFogCircle(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const bool fromItem = TakeFlag(tp);
    item->AddFogCircle(item, fromItem);
    return tp_None;
}

tp_obj ItemAddWaterCircle(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const int32_t delta = TakeInt(tp);
    item->AddWaterCircle(item, delta);
    return tp_None;
}

// Kept for the scripts that call it: roads are not built this way.
tp_obj ItemBuildRoad(tp_machine* tp)
{
    TakeItem(tp);
    GetTPCell(tp);
    tp_next_param(tp, TP_NUMBER);
    return tp_None;
}

tp_obj ItemGetRes(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const std::string listName = TakeString(tp);
    const AvString variantName = TakeOptionalString(tp);
    yasper::ptr<NVariant> variant;
    // A variant name the template lacks raises no error: the pointer stays null and the item's
    // current variant is used, just as when no name is given.
    if (!variantName.empty()) variant = item->GetTemplateVariant(variantName);
    if (!variant.IsValid()) {
        // Called only for its check, which raises the script error when the item has no variant;
        // the counted pointer is then taken from the item itself.
        VariantOf(tp, item);
        variant = item->variant;
    }
    const yasper::ptr<NRes> bag = variant->GetRes(listName);
    if (!bag.IsValid()) return tp_None;
    return CallTPMethodWithPtr(tp, kResMagic, bag, "NRes_class");
}

tp_obj ItemGetSingleResName(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const std::string listName = TakeString(tp);
    const yasper::ptr<NRes> bag = VariantOf(tp, item).GetRes(listName);
    if (!bag.IsValid()) return tp_None;
    return StdStringToTp(tp, bag->GetSingleName());
}

tp_obj ItemHasVariant(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const AvString variantName = TakeString(tp);
    // Looks among the template's variants, not at the current one, so a script can ask this before
    // SwitchVariant, which raises an error for an unknown name.
    return Flag(item->GetTemplateVariant(variantName).IsValid());
}

tp_obj ItemSwitchVariant(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const AvString variantName = TakeString(tp);
    // The item is passed to its own method because the switch needs the counted reference. A
    // refused switch leaves the item in its old variant, and the false answer becomes a script
    // error here.
    if (!item->SwitchVariant(item, variantName)) {
        tp_throw(tp, tp_format_string(tp, "In template '%s' variant '%s' was not found", item->name.c_str(),
                                      variantName.c_str()));
    }
    return tp_None;
}

// Refreshes the revealed and fog flags and returns None, not the fog state. A true flag then
// grants access whatever the refresh found; a false one leaves the item's access as it is and does
// not withdraw it.
tp_obj ItemCheckIsInFog(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const bool makeAccessible = TakeFlag(tp);
    item->UpdateRevealed();
    item->UpdateFogState();
    if (makeAccessible) item->SetAccessible(true);
    return tp_None;
}

tp_obj ItemHasAccess(tp_machine* tp)
{
    return Flag(TakeItem(tp)->HasAccess());
}

tp_obj ItemHasGeneralAccess(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const yasper::ptr<PassMap> map = item->GetPassMap();
    // The map's mode picks which access counts, and an item without a map is treated as mode 0.
    // With only general access, an item gets false in mode 0 and true in modes 1 and 2. Any other
    // mode denies.
    switch (map.IsValid() ? map->GetGeneralMode() : 0) {
    case 0: return Flag(item->HasAccess());
    case 1: return Flag(item->HasAccess() || item->HasGeneralAccess());
    case 2: return Flag(item->HasGeneralAccess());
    default: return Flag(false);
    }
}

tp_obj ItemLinkCells(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const NCell a = GetTPCell(tp);
    const NCell b = GetTPCell(tp);
    // The third argument is optional. The && stops the flag from being read when no parameter is
    // left, and the call then links the cells.
    const bool unlink = tp_params_left(tp) > 0 && TakeFlag(tp);
    const yasper::ptr<PassMap> map = MapWithCell(item, a);
    if (map.IsValid()) map->LinkCells(unlink, a.row, a.col, b.row, b.col);
    return tp_None;
}

tp_obj ItemSetCellSubtype(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const NCell cell = GetTPCell(tp);
    const int32_t subtype = TakeInt(tp);
    const yasper::ptr<PassMap> map = MapWithCell(item, cell);
    // GetCell's result is used without a test, which relies on MapWithCell having checked this
    // same cell against the grid.
    if (map.IsValid()) map->GetCell(cell.row, cell.col)->subtype = subtype;
    return tp_None;
}

tp_obj ItemIsPlaceFreeFor(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const NCell cell = GetTPCell(tp);
    const std::string templateName = TakeString(tp);
    // When the script leaves the flag out, fog is ignored.
    const bool ignoreFog = tp_params_left(tp) > 0 ? TakeFlag(tp) : true;
    const yasper::ptr<PassMap> map = MapWithCell(item, cell);
    const yasper::ptr<ItemTemplate> itemTemplate = FindTemplate(templateName);
    // An anchor cell off the grid or an unknown template reads as "not free", so a script cannot
    // tell these cases from an occupied place.
    if (!map.IsValid() || !itemTemplate.IsValid()) return Flag(false);
    return Flag(map->IsPlaceFreeFor(AvString(), false, ignoreFog, cell.row, cell.col, itemTemplate));
}

tp_obj ItemReservePlaceFor(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const NCell cell = GetTPCell(tp);
    const std::string templateName = TakeString(tp);
    const yasper::ptr<PassMap> map = MapWithCell(item, cell);
    const yasper::ptr<ItemTemplate> itemTemplate = FindTemplate(templateName);
    // Nothing tells the script that a reservation was skipped, as the answer is None either way.
    if (map.IsValid() && itemTemplate.IsValid()) map->ReservePlaceFor(AvString(), cell.row, cell.col, itemTemplate);
    return tp_None;
}

tp_obj ItemGetEpisodeIndex(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    // 0 is also the answer for an item that has no board yet.
    return tp_number(item->board ? item->board->GetEpisodeIndex() : 0);
}

// The board method is a template argument, so each instance is a plain function that fits the
// method table, and both effect kinds share one body. An effect for a location other than the
// board's current one is dropped, not kept until that location is shown.
template <void (ILevelBoard::*Add)(const AvString&, TPoint<float>)>
tp_obj ItemAddMapEffect(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const AvString effectName = TakeString(tp);
    const TPoint<float> position = GetTPPointF(tp);
    ILevelBoard* board = item->board;
    if (board && item->locationIndex == board->GetCurrentLocation()) (board->*Add)(effectName, position);
    return tp_None;
}

}  // namespace

const ScriptMethodTable& CoreItemScriptMethods()
{
    // Scripts find the methods by these texts, so changing one breaks the level scripts that call
    // it. The table is static because callers receive a reference to it.
    static const ScriptMethodTable table = {
        {"HasAttr", ItemHasAttr},
        {"GetAttrStr", ItemGetAttrStr},
        {"GetAttrInt", ItemGetAttrInt},
        {"GetAttrBool", ItemGetAttrBool},
        {"GetAttrCell", ItemGetAttrCell},
        {"GetAttrCellFixed", ItemGetAttrCellFixed},
        {"GetAttrPoint", ItemGetAttrPoint},
        {"GetAttrRect", ItemGetAttrRect},
        {"AddFogCircle", ItemAddFogCircle},
        {"AddWaterCircle", ItemAddWaterCircle},
        {"BuildRoad", ItemBuildRoad},
        {"GetRes", ItemGetRes},
        {"GetSingleResName", ItemGetSingleResName},
        {"HasVariant", ItemHasVariant},
        {"SwitchVariant", ItemSwitchVariant},
        {"CheckIsInFog", ItemCheckIsInFog},
        {"HasAccess", ItemHasAccess},
        {"HasGeneralAccess", ItemHasGeneralAccess},
        {"LinkCells", ItemLinkCells},
        {"SetCellSubtype", ItemSetCellSubtype},
        {"IsPlaceFreeFor", ItemIsPlaceFreeFor},
        {"ReservePlaceFor", ItemReservePlaceFor},
        {"GetEpisodeIndex", ItemGetEpisodeIndex},
        {"AddEffect", ItemAddMapEffect<&ILevelBoard::AddPyroEffectOnMap>},
        {"AddXmlEffect", ItemAddMapEffect<&ILevelBoard::AddXmlEffectOnMap>},
    };
    return table;
}

void CoreItem::RegisterScriptMethods(tp_machine* tp, tp_obj cls)
{
    const ScriptMethodTable& methods = CoreItemScriptMethods();
    TpSetFuncs(tp, cls, methods.data(), methods.size());
}

tp_obj CoreItem::ToScriptValue(yasper::ptr<ISerializeItem> self)
{
    ILevelBoard* board = ILevelBoard::GetCurrentGameBoard();
    NVm* vm = board ? board->GetNVm() : nullptr;
    // The wrapper must share ownership with the existing references, so the counted pointer comes
    // from self and not from this. An object that is not a CoreItem casts to null and ends in the
    // logged None below.
    const yasper::ptr<CoreItem> item = yasper::dynamic_pointer_cast<CoreItem>(self);
    if (!vm || !item.IsValid()) {
        EngineLog("CoreItem::ToScriptValue : ERROR : no game board with a script machine for item %s", uid.c_str());
        return tp_None;
    }
    // This runs on every request for a script value: the uid is assigned only if still missing,
    // but the board is stored again each time.
    item->SetBoard(board);
    // The handle went when the scripts last let go of the item; a new wrapper needs a new one.
    if (!item->vmItem.IsValid()) item->vmItem = yasper::ptr<NVmItem>(new NVmItem());
    return WrapItemPtrAsTpData(vm, item->vmItem.get(), item);
}

}  // namespace Sexy
