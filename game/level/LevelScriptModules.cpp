/*
 * Gives level scripts their Camera, dlg and Inventory modules and publishes them together with
 * LBoard. Each module is a dictionary of native functions built from a static table; a function
 * takes its parameters off the call in order, acts on the running level, and mostly does nothing
 * or answers zero, false or None when no game is open. Register must run with a live machine and
 * keeps each new module rooted until a global or the user-stat class holds it.
 */
#include "game/level/LevelScriptModules.h"

#include "engine/EngineLog.h"
#include "game/items/CoreItem.h"
#include "game/items/ItemScriptArgs.h"
#include "game/level/ILevelApp.h"
#include "game/level/ILevelHud.h"
#include "game/level/LevelBoard.h"
#include "game/level/NCamera.h"
#include "game/profile/Inventory.h"
#include "game/profile/UserStat.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NativeCallCounts.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpDicts.h"
#include "script/bridge/TpLists.h"
#include "script/bridge/TpStrings.h"

#include <iterator>
#include <string>

namespace Sexy {

using namespace tinypy;
using ItemScriptArgs::Flag;
using ItemScriptArgs::TakeInt;
using ItemScriptArgs::TakeItem;
using ItemScriptArgs::TakeString;

namespace {

// ---- Camera ---------------------------------------------------------------------------------------------

// Hides the popup menu, drops the drag state, logs the line with the item's name and moves the board's
// camera to the item's position (read before anything else happens), tweened or at once.
tp_obj MoveCameraToItem(tp_machine* tp, const char* logLine, bool tweened)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const float x = item->x;
    const float y = item->y;
    LevelBoard* board = LevelScriptModules::CurrentBoard();
    // Without a board the call ends here, leaving the popup menu and the drag state as they were.
    if (!board) return tp_None;
    ILevelApp* app = ILevelApp::Get();
    // The application needs no null test: CurrentBoard returns a board only when there is an
    // application.
    if (ILevelHud* hud = app->GetHud()) hud->HidePopupMenu();
    board->ResetDragHelpers();
    EngineLog(logLine, item->name.c_str());
    if (board->camera.IsValid()) {
        // The last argument is false here, whereas BuildingsMgr::FocusNearestMapPlace passes true
        // to take the camera over even during another move.
        if (tweened)
            board->camera->MoveTo(x, y, false);
        else
            board->camera->SetTo(x, y);
    }
    return tp_None;
}

tp_obj CameraMoveTo(tp_machine* tp)
{
    return MoveCameraToItem(tp, "Camera.MoveCameraTo(%s)", true);
}

tp_obj CameraSetTo(tp_machine* tp)
{
    return MoveCameraToItem(tp, "Camera.SetCameraTo(%s)", false);
}

// ---- dlg ------------------------------------------------------------------------------------------------

// The two machines share no values: the parameters travel as tagged values, which the application turns
// into a dictionary of the user-interface machine. A params value that is not a dictionary gives an
// empty one.
tp_obj DlgOpen(tp_machine* tp)
{
    const AvString name = TakeString(tp);
    const AvString param = TakeString(tp);
    VariantDict params;
    // The third parameter is optional; when a script leaves it out, the dialog gets an empty
    // dictionary.
    if (tp_params_left(tp) > 0) TpDictToVariantDict(tp, tp_next_param(tp), &params);
    if (ILevelApp* app = ILevelApp::Get()) app->OpenDialog(name, param, params);
    return tp_None;
}

// ---- Quest items ------------------------------------------------------------------------------------------

// The quest items of the open level game's stock; null without one.
Inventory* QuestItems()
{
    // The pointer is borrowed from the profile's inventory, so it is fetched anew in each call and
    // must not be kept.
    UserStat* stat = UserStat::OfLevelGame();
    return stat && stat->inventory.IsValid() ? stat->inventory.get() : nullptr;
}

tp_obj GetQuestItemNumber(tp_machine* tp)
{
    const AvString name = TakeString(tp);
    Inventory* items = QuestItems();
    // Zero also stands for no open game, so a script cannot tell that apart from owning none of
    // the item.
    return tp_number(items ? items->GetItemCount(name) : 0);
}

tp_obj GetQuestItemsCount(tp_machine*)
{
    Inventory* items = QuestItems();
    return tp_number(items ? items->GetNonEmptyCount() : 0);
}

tp_obj HasQuestItem(tp_machine* tp)
{
    const AvString name = TakeString(tp);
    Inventory* items = QuestItems();
    return Flag(items && items->HasItem(name));
}

tp_obj NeedAnyQuestItem(tp_machine*)
{
    // Takes no parameter and answers whether the inventory holds any item at all.
    Inventory* items = QuestItems();
    return Flag(items && items->HasAnyItem());
}

tp_obj RemoveQuestItem(tp_machine* tp)
{
    const AvString name = TakeString(tp);
    const int32_t count = TakeInt(tp);
    if (Inventory* items = QuestItems()) items->RemoveItem(name, count);
    return tp_None;
}

tp_obj AddQuestItem(tp_machine* tp)
{
    Inventory::Params params;
    // AddItem gets no separate name, unlike ChangeItem, so whatever identifies the new item has to
    // be in this dictionary.
    TpDictToAvStrDict(tp, tp_next_param(tp), &params);
    if (Inventory* items = QuestItems()) items->AddItem(params);
    return tp_None;
}

tp_obj ChangeQuestItem(tp_machine* tp)
{
    // The name comes before the dictionary in the call; swapping these reads would mix up the
    // parameters.
    const AvString name = TakeString(tp);
    Inventory::Params params;
    TpDictToAvStrDict(tp, tp_next_param(tp), &params);
    if (Inventory* items = QuestItems()) items->ChangeItem(name, params);
    return tp_None;
}

// [image, frame] of the item in a slot. Without a game: None; a slot that holds no item (or is outside
// the inventory): a script error.
tp_obj GetQuestImage(tp_machine* tp)
{
    const int32_t index = TakeInt(tp);
    Inventory* items = QuestItems();
    // Tested before the slot, so a missing game gives a quiet None and not the script error below.
    if (!items) return tp_None;
    const yasper::ptr<InventoryItem> item = items->GetItem(index);
    if (!item.IsValid()) {
        const std::string text =
            "(Inventory.GetQuestImage) RuntimeError: no quest item at index " + std::to_string(index);
        // The text is a local string, so the machine gets its own copy. The throw must not return,
        // because the line after this block reads the item. Index 7 ends the message with "at
        // index 7".
        tp_throw(tp, tp_make_string_copy(tp, text.data(), static_cast<int32_t>(text.size())));
    }
    // The values are passed as functions, so each one is made inside MakeTpList and not before the
    // call.
    return MakeTpList(tp, {[&] { return StdStringToTp(tp, item->image); }, [&] { return tp_number(item->frame); }});
}

}  // namespace

tp_obj LevelScriptModules::MakeModule(tp_machine* tp, const Function* functions, size_t count)
{
    const tp_obj module = tp_make_dict(tp);
    // Adding the functions can allocate and so start a collection; the root keeps the half-filled
    // dictionary alive. It is released before the return, so the caller must root the result
    // before allocating again.
    const int32_t place = tp_push_root(tp, module);
    TpSetFuncs(tp, module, functions, count);
    tp_pop_roots(tp, place);
    return module;
}

LevelBoard* LevelScriptModules::CurrentBoard()
{
    ILevelApp* app = ILevelApp::Get();
    return app ? app->GetLevelBoard() : nullptr;
}

tp_obj LevelScriptModules::MakeCameraModule(tp_machine* tp)
{
    // The table is static, so the names stay valid for as long as the module may refer to them.
    static const Function kFunctions[] = {{"MoveTo", CameraMoveTo}, {"SetTo", CameraSetTo}};
    return MakeModule(tp, kFunctions, std::size(kFunctions));
}

tp_obj LevelScriptModules::MakeDlgModule(tp_machine* tp)
{
    static const Function kFunctions[] = {{"Open", DlgOpen}};
    return MakeModule(tp, kFunctions, std::size(kFunctions));
}

tp_obj LevelScriptModules::MakeInventoryModule(tp_machine* tp)
{
    static const Function kFunctions[] = {
        {"GetQuestItemNumber", GetQuestItemNumber},
        {"GetQuestItemsCount", GetQuestItemsCount},
        {"HasQuestItem", HasQuestItem},
        {"NeedAnyQuestItem", NeedAnyQuestItem},
        {"RemoveQuestItem", RemoveQuestItem},
        {"AddQuestItem", AddQuestItem},
        {"ChangeQuestItem", ChangeQuestItem},
        {"GetQuestImage", GetQuestImage},
    };
    return MakeModule(tp, kFunctions, std::size(kFunctions));
}

void LevelScriptModules::Register(NVm* vm)
{
    tp_machine* tp = vm->GetMachine();
    // Pushing None marks the height of the root stack. The single pop at the end goes back to this
    // mark and releases the four modules with it.
    const int32_t place = tp_push_root(tp, tp_None);
    const tp_obj camera = MakeCameraModule(tp);
    // Rooted at once, because making the next module allocates and could otherwise collect this
    // one.
    tp_push_root(tp, camera);
    const tp_obj dlg = MakeDlgModule(tp);
    tp_push_root(tp, dlg);
    const tp_obj inventory = MakeInventoryModule(tp);
    tp_push_root(tp, inventory);
    const tp_obj lboard = MakeLBoardModule(tp);
    tp_push_root(tp, lboard);
    // The call report counts the modules' functions as it counts the classes' methods.
    NativeCallCounts::CountCalls(tp, "Camera", camera);
    NativeCallCounts::CountCalls(tp, "dlg", dlg);
    NativeCallCounts::CountCalls(tp, "Inventory", inventory);
    NativeCallCounts::CountCalls(tp, "LBoard", lboard);
    const tp_obj stats = UserStat::RegisterScriptClass(vm);
    // Inventory gets no global of its own; scripts reach it as a member of the user-stat class.
    tp_set(tp, stats, tp_make_string("Inventory"), inventory);
    vm->SetGlobal("dlg", dlg);
    vm->SetGlobal("Camera", camera);
    vm->SetGlobal("LBoard", lboard);
    // Safe to release only now, when the globals and the user-stat class refer to the modules.
    tp_pop_roots(tp, place);
}

}  // namespace Sexy
