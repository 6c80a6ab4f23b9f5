// The level script module "LBoard": the board as a whole (tips, camera shortcuts, effects over the map
// and over the interface, highlights, sublevels, clouds, the player's settings, build mode, the screen
// fade and click blocking), then the script serializer's stream primitives (LBoardSaveFunctions), which
// work on the current board's script stream and object table.

#include "engine/EngineLog.h"
#include "game/items/CoreItem.h"
#include "game/items/ItemScriptArgs.h"
#include "game/level/ILevelApp.h"
#include "game/level/ILevelHud.h"
#include "game/level/LBoardSaveFunctions.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelScriptModules.h"
#include "game/level/NCamera.h"
#include "game/map/PassMap.h"
#include "game/profile/ProfileManager.h"
#include "script/bridge/NativeHolder.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpShapes.h"

#include <iterator>
#include <string>
#include <typeinfo>

namespace Sexy {

using namespace tinypy;
using ItemScriptArgs::Flag;
using ItemScriptArgs::TakeInt;
using ItemScriptArgs::TakeItem;
using ItemScriptArgs::TakeString;

namespace {

// The current board is looked up on every call and not kept, so a script function acts on
// whichever board is current then. It can be null, and the functions below test it before use.
LevelBoard* Board()
{
    return LevelScriptModules::CurrentBoard();
}

tp_obj RefreshTips(tp_machine*)
{
    if (LevelBoard* board = Board()) board->RefreshTipsAtMouse();
    return tp_None;
}

// The passability map comes from the item itself, not from the current board; an item without one
// is left as it is.
tp_obj RemoveItemPassability(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const yasper::ptr<PassMap> map = item->GetPassMap();
    if (map.IsValid()) map->RemoveItem(item);
    return tp_None;
}

tp_obj MoveCameraToLastClick(tp_machine*)
{
    if (LevelBoard* board = Board()) board->MoveCameraToLastClick();
    return tp_None;
}

tp_obj MoveCameraToUID(tp_machine* tp)
{
    const AvString uid = TakeString(tp);
    // The second argument is optional, and its presence is tested before it is taken: a uid alone
    // gives false, a uid followed by 1 gives true.
    const bool keepDrag = tp_params_left(tp) > 0 && TakeInt(tp) != 0;
    EngineLog("Camera.MoveToUID(%s)", uid.c_str());
    if (LevelBoard* board = Board()) board->MoveCameraToUID(uid, keepDrag, false);
    return tp_None;
}

tp_obj MoveCameraToGeneral(tp_machine*)
{
    if (LevelBoard* board = Board()) board->MoveCameraToGeneral();
    return tp_None;
}

tp_obj CrossNoToLastClick(tp_machine*)
{
    if (LevelBoard* board = Board()) board->ShowCrossNo();
    return tp_None;
}

// The comet starts at the item's place in the view and flies to the point when one is given.
tp_obj StartComet(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const AvString effectKey = TakeString(tp);
    const AvString signalName = TakeString(tp);
    // Asked before the point is taken, because taking it uses up the argument. The zero point used
    // otherwise is only a filler: the interface is told through hasTarget to ignore it.
    const bool hasTarget = tp_params_left(tp) > 0;
    const TPoint<float> target = hasTarget ? GetTPPointF(tp) : TPoint<float>(0.0f, 0.0f);
    LevelBoard* board = Board();
    ILevelHud* hud = CurrentLevelHud();
    if (!board || !hud) return tp_None;
    const TPoint<float> view = board->camera.IsValid() ? board->camera->GetPosition() : TPoint<float>(0.0f, 0.0f);
    // The item's place is in map coordinates and the interface draws in screen coordinates, so the
    // camera's position is subtracted: an item at x 500 with the camera at x 300 starts its comet
    // at x 200. Without a camera the view counts as standing at the origin.
    hud->StartComet(item, effectKey, signalName, hasTarget, TPoint<float>(item->x - view.x, item->y - view.y), target);
    return tp_None;
}

// The point is handed on unchanged, as a screen point. The running id that the interface returns
// is dropped, so the script gets None and cannot refer to the effect later.
tp_obj AddOverEffect(tp_machine* tp)
{
    const AvString name = TakeString(tp);
    const TPoint<float> point = GetTPPointF(tp);
    if (ILevelHud* hud = CurrentLevelHud()) hud->AddOverEffect(name, point);
    return tp_None;
}

tp_obj AddXmlOverEffect(tp_machine* tp)
{
    const AvString name = TakeString(tp);
    const TPoint<float> point = GetTPPointF(tp);
    if (ILevelHud* hud = CurrentLevelHud()) hud->AddXmlOverEffect(name, point);
    return tp_None;
}

// The number rises from the point, or from the item's place; on the item's own board.
tp_obj FlyResCount(tp_machine* tp)
{
    const yasper::ptr<CoreItem> item = TakeItem(tp);
    const AvString resource = TakeString(tp);
    const int32_t count = TakeInt(tp);
    const TPoint<float> from = tp_params_left(tp) > 0 ? GetTPPointF(tp) : TPoint<float>(item->x, item->y);
    // The cast gives null when the item has no board or its board is of another type, and then no
    // number flies.
    if (LevelBoard* board = dynamic_cast<LevelBoard*>(item->board)) board->FlyResCount(resource, count, from.x, from.y);
    return tp_None;
}

// (item, selector1, selector2, centre cell, radius) sets the highlight; a single argument of any kind
// clears it.
tp_obj HighlightRadius(tp_machine* tp)
{
    // The first argument is taken as a bare value, since a lone argument may be something other
    // than an item. Only when more arguments follow is it unwrapped as one; unwrapping it at once
    // would break the clearing call.
    const tp_obj first = tp_next_param(tp);
    if (tp_params_left(tp) == 0) {
        if (LevelBoard* board = Board()) board->highlights.Clear();
        return tp_None;
    }
    const yasper::ptr<CoreItem> item = GetNativePtrFromScript<CoreItem>(tp, first, kItemMagic);
    const AvString type = TakeString(tp);
    const AvString kind = TakeString(tp);
    const NCell centre = GetTPCell(tp);
    const int32_t radius = TakeInt(tp);
    if (LevelBoard* board = Board())
        board->highlights.Set(board, type, kind, radius, HLightsContainer::kPlainHighlight, item, centre.row,
                              centre.col);
    return tp_None;
}

// The popup menu is hidden before the fade begins. An absent interface skips only that step; the
// fade belongs to the application and is still started.
tp_obj OpenSublevel(tp_machine* tp)
{
    const int32_t index = TakeInt(tp);
    ILevelApp* app = ILevelApp::Get();
    if (!app) return tp_None;
    if (ILevelHud* hud = app->GetHud()) hud->HidePopupMenu();
    app->StartSublevelFade(index);
    return tp_None;
}

// The board behind its script value: the data value "Set_level_board" received, or an object carrying it
// as "cdata". Anything else is a script error.
LevelBoard* TakeBoard(tp_machine* tp, const char* function)
{
    const tp_obj value = tp_next_param(tp);
    // A value that is not plain data takes the ordinary route for script objects, which does its
    // own checking against the board's magic.
    if (value.type != TP_DATA) return GetNativeFromScript<LevelBoard>(tp, value, kBoardMagic);
    const NativeHolder* holder = HolderOf(value);
    // The order matters: the holder is tested for null before its fields are read. The type must
    // be exactly LevelBoard, because the static_cast at the end checks nothing itself and would
    // turn a pointer to something else into a bad board.
    if (value.magic != kBoardMagic || !holder || holder->kind != NativeHolder::kRaw || !holder->object ||
        *holder->type != typeid(LevelBoard)) {
        const std::string text = std::string("(LBoard.") + function + ") TypeError: the value is not the level board";
        // The code relies on tp_throw not coming back: the return below is meant only for a holder
        // that passed the test above.
        tp_throw(tp, tp_make_string_copy(tp, text.data(), static_cast<int32_t>(text.size())));
    }
    return static_cast<LevelBoard*>(holder->object);
}

// Works on the board the script passes, not on the current one. The result needs no null test,
// since TakeBoard either gives a board or raises a script error.
tp_obj DisableClouds(tp_machine* tp)
{
    TakeBoard(tp, "DisableClouds")->cloudsOn = false;
    return tp_None;
}

// Without a profile manager the answer is 0, which a script cannot tell from a setting whose value
// is 0.
tp_obj GetUserSetting(tp_machine* tp)
{
    const AvString name = TakeString(tp);
    ProfileManager* profiles = ProfileManager::Instance();
    return tp_number(profiles ? profiles->GetUserSetting(name.c_str()) : 0);
}

tp_obj SetUserSetting(tp_machine* tp)
{
    const AvString name = TakeString(tp);
    const int32_t value = TakeInt(tp);
    if (ProfileManager* profiles = ProfileManager::Instance()) profiles->SetUserSetting(name.c_str(), value);
    return tp_None;
}

tp_obj GetUserInfo(tp_machine* tp)
{
    const AvString name = TakeString(tp);
    ProfileManager* profiles = ProfileManager::Instance();
    const std::string info = profiles ? profiles->GetUserInfo(name.c_str()) : std::string();
    // info is a local string that ends with this call, so the script value must be made as a copy
    // of its text.
    return tp_make_string_copy(tp, info.data(), static_cast<int32_t>(info.size()));
}

tp_obj CancelBuildMode(tp_machine*)
{
    if (LevelBoard* board = Board()) board->CancelBuildMode();
    return tp_None;
}

// Goes to the application and not to the board, so it also works while no board is current.
tp_obj StartUnfade(tp_machine*)
{
    if (ILevelApp* app = ILevelApp::Get()) app->RestartScreenFade();
    return tp_None;
}

// The time is taken even when there is no board, and is passed on without a range check here.
tp_obj EnableClicksAfter(tp_machine* tp)
{
    const int32_t time = TakeInt(tp);
    if (LevelBoard* board = Board()) board->EnableScriptClicksAfter(time);
    return tp_None;
}

tp_obj IsBuildMode(tp_machine*)
{
    LevelBoard* board = Board();
    // The board is tested first, so without one the answer is false and the state is not read.
    return Flag(board && board->GetGameState() == "game_build");
}

// Matches the StreamFn signature that Register expects, which is why it takes a machine it does
// not use. It runs at each script call, so the functions see the stream the board has at that
// moment, or null.
SerializeContainer* BoardStream(tp_machine*)
{
    LevelBoard* board = Board();
    return board ? board->scriptStream : nullptr;
}

// Reports only whether the table is there. GetCDataByUIID needs that answer alone, as it finds its
// objects through the serializer's registries.
bool BoardHasObjectTable(tp_machine*)
{
    LevelBoard* board = Board();
    return board && board->objectTable;
}

}  // namespace

tp_obj LevelScriptModules::MakeLBoardModule(tp_machine* tp)
{
    static const Function kFunctions[] = {
        {"RefreshTips", RefreshTips},
        {"RemoveItemPassability", RemoveItemPassability},
        {"MoveCameraToLastClick", MoveCameraToLastClick},
        {"MoveCameraToUID", MoveCameraToUID},
        {"MoveCameraToGeneral", MoveCameraToGeneral},
        {"CrossNoToLastClick", CrossNoToLastClick},
        {"StartComet", StartComet},
        {"AddOverEffect", AddOverEffect},
        {"AddXmlOverEffect", AddXmlOverEffect},
        {"FlyResCount", FlyResCount},
        {"HighlightRadius", HighlightRadius},
        {"OpenSublevel", OpenSublevel},
        {"DisableClouds", DisableClouds},
        {"GetUserSetting", GetUserSetting},
        {"SetUserSetting", SetUserSetting},
        {"GetUserInfo", GetUserInfo},
        {"CancelBuildMode", CancelBuildMode},
        {"StartUnfade", StartUnfade},
        {"EnableClicksAfter", EnableClicksAfter},
        {"IsBuildMode", IsBuildMode},
    };
    const tp_obj module = MakeModule(tp, kFunctions, std::size(kFunctions));
    // Register creates strings and function values while only this C++ variable refers to the
    // module. The root keeps the module from being collected during those allocations.
    const int32_t place = tp_push_root(tp, module);
    // The accessors are template arguments because a native script function receives nothing but
    // the machine; each bound function thus has its accessor built in and needs no stored state.
    LBoardSaveFunctions::Register<&BoardStream, &BoardHasObjectTable>(tp, module);
    // Going back to the saved place drops the module's root. The caller receives an unrooted value
    // and has to store or root it before allocating again.
    tp_pop_roots(tp, place);
    return module;
}

}  // namespace Sexy
