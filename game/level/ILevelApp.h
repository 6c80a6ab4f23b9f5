#pragma once
// What the level board asks of the game application above it: the current level game and its
// interface, the level's cursors and screen fade, the dialog manager's calls, the application's flags,
// the "Effects" setting and the level resource groups. The game application implements it and installs
// itself (Set); tests install a fake. Null when none is installed: the board then runs without an
// application (no game, no interface, no dialogs).

#include "core/AvString.h"
#include "script/bridge/TpDicts.h"

#include <cstdint>
#include <string>

namespace Sexy {

class ILevelGame;
class ILevelHud;
class LevelBoard;

class ILevelApp {
public:
    virtual ~ILevelApp() = default;

    // The level game now running, and its in-level interface; null when there is none.
    virtual ILevelGame* GetLevelGame() = 0;
    virtual ILevelHud* GetHud() = 0;
    // The board of the current level (null when no level is open).
    virtual LevelBoard* GetLevelBoard() = 0;

    // The level's custom cursor images (normal and move), when custom cursors are on.
    virtual void ApplyCursorImage() = 0;
    virtual void ApplyMoveCursorImage() = 0;
    // Sets the screen-fade value to 255 and starts the level-start fade (1000 ms back to 0) again.
    virtual void RestartScreenFade() = 0;

    // The dialog manager: its single-dialog mode, and a method of its script object without arguments
    // ("Close_shop_dlg").
    virtual void AllowSingleDialogs(bool allow) = 0;
    virtual void CallDialogsMethod(const char* method) = 0;
    // The dialog manager's answer to a close request during a level: while saving is allowed the
    // user-interface script asks the player ("Show_try_to_close_dlg"); otherwise the application shuts
    // down as it does without a level.
    virtual void TryToClose() = 0;
    // Asks the user-interface scripts to open a dialog: "Open_dialog" of the dialog manager's script
    // object with the name, the parameter and the values as new values of the user-interface machine.
    // An application without a dialog manager opens nothing.
    virtual void OpenDialog(const AvString& name, const AvString& param, const VariantDict& params) = 0;
    // The rich text of the dialog manager's debug listing ("Get_debug_dlg_info" of its script object), for
    // the board's developer overlay. False (text untouched) when there is no dialog manager to ask.
    virtual bool GetDialogsDebugInfo(std::u16string* text) = 0;

    // Flags: the application's shutdown has begun; the level game's steps run (set by a location switch
    // after a first entry); a loaded level has been started; the fade into a sublevel runs.
    virtual bool IsShuttingDown() = 0;
    virtual void SetGameRunning(bool running) = 0;
    virtual bool IsLevelOpen() = 0;
    virtual bool IsSwitchingLevels() = 0;
    // Starts the fade into a sublevel, which switches the board to the location when it has faded out.
    virtual void StartSublevelFade(int32_t locationIndex) = 0;

    // The application's developer cheat mode (the developer keys of the board act only in it).
    virtual bool IsCheatMode() const = 0;

    // The application's "Effects" setting.
    virtual bool AreEffectsEnabled() = 0;
    // Loads or deletes a resource group of the application's resource manager.
    virtual void LoadResourceGroup(const AvString& name) = 0;
    virtual void DeleteResourceGroup(const AvString& name) = 0;

    static ILevelApp* Get();
    static void Set(ILevelApp* app);
};

// The running level's HUD through the current application; null without either.
inline ILevelHud* CurrentLevelHud()
{
    ILevelApp* app = ILevelApp::Get();
    return app ? app->GetHud() : nullptr;
}

}  // namespace Sexy
