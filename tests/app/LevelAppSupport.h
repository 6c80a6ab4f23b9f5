#pragma once
// What the application tests that open the tests' fixture level share: an in-level interface whose script
// holder is the level script's interface object, the player's progress answering the fixture's game-mode
// folder, a game application without window, fonts or pictures, and the world they run in (a folder of
// the process with the scripts, the fixture level, the application with its dialog manager).

#include "../game/level/LevelFixture.h"
#include "../game/world/StubProgress.h"
#include "HandBackWait.h"
#include "app/DialogsMgr.h"
#include "app/GameApp.h"
#include "framework/widgets/FontPaintAhead.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/level/Game.h"
#include "game/level/IGameHud.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/lib/NPlayer.h"
#include "script/lib/NPrecompileTP.h"
#include "script/services/NGlobals.h"
#include "ui/XmlDialogManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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
    bool IsHelpBubbleShown() override { return false; }
    void HideHelpBubble() override {}
    bool AreTipsSuppressed() override { return false; }
    bool IsOver() override { return false; }
    std::vector<Sexy::TRect<int32_t>> GetPanelsInView() override { return {}; }
    // These tests watch the script holder, not the interface's panels and effects: the interface has
    // neither, so it shows nothing and answers "none" (-1 for an effect's id).
    void ShowBuildButton(bool, bool) override {}
    void BlinkBuildButton(int) override {}
    void HideBuildButton() override {}
    void PrepareToSerialize() override {}
    void StartComet(const yasper::ptr<Sexy::CoreItem>&, const Sexy::AvString&, const Sexy::AvString&, bool,
                    Sexy::TPoint<float>, Sexy::TPoint<float>) override
    {}
    int AddOverEffect(const Sexy::AvString&, Sexy::TPoint<float>) override { return -1; }
    int AddXmlOverEffect(const Sexy::AvString&, Sexy::TPoint<float>) override { return -1; }
    void SuppressTipsBox() override {}
    void ShowFakeBG(bool, const Sexy::AvString&) override {}
    bool IsGeneralCloudShown() override { return false; }
    void DisableTipsBox(bool) override {}
    void HideTipsBox() override {}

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
    ~LevelApp() override { mWindow = nullptr; }  // a test's window
    // No font: the names asked for are recorded (the loading thread asks too).
    Sexy::SharedItemRef<Sexy::SexyFont> GetFontThrow(const std::u16string& id) override
    {
        std::lock_guard<std::mutex> hold(mFontsAskedLock);
        mFontsAsked.push_back(id);
        return {};
    }
    // The font names asked for since the last call.
    std::vector<std::u16string> TakeFontsAsked()
    {
        std::lock_guard<std::mutex> hold(mFontsAskedLock);
        return std::exchange(mFontsAsked, {});
    }
    Sexy::SharedItemRef<Sexy::SexyImage> GetImageThrow(const std::u16string&) override { return {}; }
    void SetDialogsMgr(Sexy::DialogsMgr* manager) { mDialogsMgr = yasper::ptr<Sexy::DialogsMgr>(manager); }
    Sexy::WidgetManager& Widgets() { return *mWidgetManager; }
    void UseWindow(KWindow* window) { mWindow = window; }
    void UseSystemFontsFolder(const std::u16string& folder) { mSystemFontsFolder = folder; }
    // The shutdown's wait for the level-loading thread, and whether that thread runs.
    void StopLevelLoaderNow() { StopLevelLoader(); }
    bool IsLevelLoaderRunning() const { return mLevelLoaderRunning; }
    // Waits until the thread that makes the first frame's fonts ready is done with them all.
    void WaitForFirstFrameFonts()
    {
        if (mFirstFrameFonts) mFirstFrameFonts->Wait();
    }

private:
    std::mutex mFontsAskedLock;
    std::vector<std::u16string> mFontsAsked;
};

// Each process works in a folder of its own (the tests write and precompile relative scripts): the
// user-interface script "dlg_mgr", the fixture level's script, the globals and, when given, the dialog
// descriptions; the fixture level; the application with its dialog manager; the interface factory. All
// of it is undone, in reverse, at the end.
class LevelAppWorld {
public:
    LevelAppWorld(const std::string& folderName, const char* uiScript, const char* globalsXml,
                  std::function<Sexy::IGameHud*()> hudMaker, const char* dialogsXml = nullptr)
        : home(std::filesystem::current_path()), folder(home / (folderName + "." + std::to_string(getpid())))
    {
        std::filesystem::create_directories(folder / "res/scripts");
        std::filesystem::create_directories(folder / "res/xml");
        std::filesystem::current_path(folder);
        std::ofstream("res/scripts/dlg_mgr.py") << uiScript;
        enginetest::writeText("res/scripts/level_board.py",
                              enginetest::readText(leveltest::FixturePath("level_board.py")));
        std::ofstream("res/xml/globals.xml") << globalsXml;
        fixture = std::make_unique<leveltest::FixtureLevel>();
        progress.folder = fixture->Mode();
        app = std::make_unique<LevelApp>();
        if (dialogsXml) {
            std::ofstream("res/xml/dialogs.xml") << dialogsXml;
            dialogs = std::make_unique<Sexy::XmlDialogManager>(app.get(), "res/xml/dialogs.xml");
        }
        // The application's own globals stand aside for the tests' (the level script's module list).
        globals.Load("res/xml/globals.xml");
        Sexy::NGlobals::SetApplicationGlobals(&globals);
        app->GetPrecompiler()->AddScripts("dlg_mgr;level_board");
        app->GetPrecompiler()->Run();
        Sexy::NPlayer::Instance()->Init(6, 1, 4, 0, 5);
        manager = new Sexy::DialogsMgr(app.get(), "dlg_mgr");
        app->SetDialogsMgr(manager);
        Sexy::Game::HudFactory() = std::move(hudMaker);
    }
    ~LevelAppWorld()
    {
        app->StopGame();
        app->ProcessSafeDeleteList();
        app.reset();
        dialogs.reset();
        Sexy::Game::HudFactory() = nullptr;
        fixture.reset();
        Sexy::NGlobals::SetApplicationGlobals(nullptr);
        Sexy::NPlayer::ReleaseInstance();
        std::filesystem::current_path(home);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    LevelAppWorld(const LevelAppWorld&) = delete;
    LevelAppWorld& operator=(const LevelAppWorld&) = delete;

    // Starts the loading thread for level 1_1 and waits (bounded) until its hand-back is queued.
    void LoadLevel()
    {
        ASSERT_TRUE(manager->OnThreadStart(1, 1, false));
        ASSERT_TRUE(apptest::WaitForHandBack(*manager));
    }
    // Loads, delivers the hand-back (the user-interface script starts the level) and checks that it runs.
    void OpenAndStart()
    {
        ASSERT_NO_FATAL_FAILURE(LoadLevel());
        app->UpdateFrames();
        ASSERT_NE(app->GetLevelGameObject(), nullptr);
        ASSERT_TRUE(app->IsGameRunning());
    }

    std::filesystem::path home;
    std::filesystem::path folder;
    Sexy::NGlobals globals;
    FolderProgress progress;
    std::unique_ptr<leveltest::FixtureLevel> fixture;
    std::unique_ptr<LevelApp> app;
    std::unique_ptr<Sexy::XmlDialogManager> dialogs;
    Sexy::DialogsMgr* manager = nullptr;  // owned by the application
};

}  // namespace apptest
