#pragma once
// The in-level interface as the level game holds it: a widget beside the board that is also the board's
// ILevelHud. The level game makes one on a first start through the factory that the interface library
// installs (Game::HudFactory), sizes it, binds it to the new board, adds it to the widget tree when the
// level starts and lets it go at teardown. Tests install a fake.

#include "game/level/ILevelHud.h"
#include "platform/yasper.h"

namespace Sexy {

class LevelBoard;
class Widget;

class IGameHud : public ILevelHud {
public:
    // The interface's widget (the same object).
    virtual Widget* GetHudWidget() = 0;
    // Binds the interface to the level's board and reads its effects table; a new level (fromSave
    // false) also resets the panels.
    virtual void LoadEffects(bool fromSave, const yasper::ptr<LevelBoard>& board) = 0;
    // Lets go of the board (teardown) and of the interface's script object, before the board and its
    // script machine go.
    virtual void ReleaseBoard() = 0;
    virtual void ReleaseScriptObject() = 0;

    // What the dialogs ask of the interface: the dimming backdrop shown directly behind the child of that
    // id, or hidden; whether the general's speech cloud shows; the tips box disabled or enabled.
    virtual void ShowFakeBG(bool show, const AvString& id) = 0;
    virtual bool IsGeneralCloudShown() = 0;
    virtual void DisableTipsBox(bool disabled) = 0;
    // A dialog opened over the level: the tip box's text goes, since the pointer is no longer over the
    // panel it tells of (the interface's move zones stay quiet while a dialog is open).
    virtual void HideTipsBox() = 0;
};

}  // namespace Sexy
