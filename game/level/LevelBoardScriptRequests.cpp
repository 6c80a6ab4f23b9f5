// Board operations that level scripts ask for through "LBoard" and that the board's input uses too:
// leaving build mode and working out the hover and tip again at the mouse.

#include "game/level/ILevelApp.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/level/NCamera.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"

namespace Sexy {

void LevelBoard::CancelBuildMode()
{
    if (ILevelApp* app = ILevelApp::Get()) app->CallDialogsMethod("Close_shop_dlg");
    if (GetGameState() != "game_build") return;
    const yasper::ptr<NVmItem> buildings = buildingsMgr.IsValid() ? buildingsMgr->GetVmItem() : yasper::ptr<NVmItem>();
    if (buildings.IsValid() && buildings->IsInitialized()) buildings->Call("cancel_build_mode", ">");
    SetGameState("game_default");
    if (camera.IsValid()) camera->requestedDirection = TPoint<float>(0.0f, 0.0f);
    clicksEnabled = false;
    ResetDragHelpers();
    if (vm) vm->Call("level_board", "show_ui", ">");
}

void LevelBoard::RefreshTipsAtMouse()
{
    tipText.clear();
    tipItem = nullptr;
    tipPressed = false;
    tipPinned = false;
    syntheticMove = true;
    MouseMove(mousePosition.x, mousePosition.y);
    syntheticMove = false;
}

}  // namespace Sexy
