#pragma once
// What the application tests that open the tests' fixture level share: an in-level interface whose script
// holder is the level script's interface object, the player's progress answering the fixture's game-mode
// folder, and a game application without window, fonts or pictures whose dialog manager a test installs.

#include "../game/world/StubProgress.h"
#include "app/DialogsMgr.h"
#include "app/GameApp.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/level/IGameHud.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/lib/NPrecompileTP.h"

#include <string>

namespace apptest {

// The interface answers nothing of its own; its script holder is the global "UI" that the level script's
// "create_ui" made. Tests derive from it to record what they watch.
class ScriptHud : public Sexy::Widget, public Sexy::IGameHud {
public:
    Sexy::Widget* GetHudWidget() override { return this; }
    void LoadEffects(bool, const yasper::ptr<Sexy::LevelBoard>&) override {}
    void ReleaseBoard() override {}
    void ReleaseScriptObject() override { mHolder->Forget(); }
    yasper::ptr<Sexy::NVmItem> GetVmItem() override
    {
        if (!mHolder->IsInitialized() && mVm) {
            tinypy::tp_machine* tp = mVm->GetMachine();
            const tinypy::tp_obj builtins = tinypy::tp_get_builtins(tp);
            const tinypy::tp_obj key = tinypy::tp_make_string("UI");
            if (tinypy::tp_has(tp, builtins, key).num != 0) mHolder->Init(tinypy::tp_get(tp, builtins, key));
        }
        return mHolder;
    }
    tinypy::tp_obj GetScriptHandle(Sexy::NVm* vm) override
    {
        mVm = vm;
        mHolder->SetNVm(vm);
        return tinypy::tp_None;
    }
    void PostMessage(const Sexy::AvString&, const Sexy::AvString&, const Sexy::AvString&,
                     const Sexy::AvHashDict<std::string, std::string>&) override
    {}
    void RestartSignal(const Sexy::AvString&, int) override {}
    void ShowPopupMenu(const yasper::ptr<Sexy::CoreItem>&, Sexy::TPoint<float>) override {}
    void HidePopupMenu() override {}
    bool IsPopupMenuVisible() override { return false; }
    bool AreTipsSuppressed() override { return false; }
    bool IsOver() override { return false; }

private:
    yasper::ptr<Sexy::NVmItem> mHolder{new Sexy::NVmItem()};
    Sexy::NVm* mVm = nullptr;
};

class FolderProgress : public worldtest::StubProgress {
public:
    Sexy::AvString GetGameModeFolder() override { return folder; }
    Sexy::AvString folder;
};

// Loading is done and the fades exist; controls are built without the game's fonts and pictures.
class LevelApp : public Sexy::GameApp {
public:
    LevelApp()
    {
        mScriptPrecompiler = new Sexy::NPrecompileTP();
        mWidgetManager = new Sexy::WidgetManager(this);
        mLoadingDone = true;
        CreateFades();
    }
    Sexy::SharedItemRef<Sexy::SexyFont> GetFontThrow(const std::u16string&) override { return {}; }
    Sexy::SharedItemRef<Sexy::SexyImage> GetImageThrow(const std::u16string&) override { return {}; }
    void SetDialogsMgr(Sexy::DialogsMgr* manager) { mDialogsMgr = yasper::ptr<Sexy::DialogsMgr>(manager); }
    Sexy::WidgetManager& Widgets() { return *mWidgetManager; }
};

}  // namespace apptest
