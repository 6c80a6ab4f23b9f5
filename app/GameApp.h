#pragma once
// The game's application object: the framework's application with the game's start-up, loading work,
// hand-over to the user-interface scripts and shutdown. It owns the logo sequence, the loading screen,
// the profile manager and the dialog manager, and the application's screen fades.
//
// Start-up: InitHook shows the logo dialog; at its end StartLoadingScreen starts the three loading
// threads (keys 0, 1, 2 of LoadingThreadProc); LoadingDone starts the loading screen's closing fade,
// after which TitleScreenIsFinished creates the profile and dialog managers and makes the application
// lock. The level side (opening, starting and stopping a level game) joins with the level game.

#include "app/HudViewAfterLoad.h"
#include "core/AvHashDict.h"
#include "framework/SexyAppBase.h"
#include "game/level/Game.h"
#include "game/level/ILevelApp.h"
#include "game/profile/IProgressHost.h"
#include "platform/Tweener.h"
#include "platform/TweenerListener.h"
#include "platform/yasper.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class InputScript;
}

namespace Sexy {

class DialogsMgr;
class FontPaintAhead;
class Game;
class ILevelBoard;
class ILevelUi;
class LoadingScreen;
class LogoDlg;
class ProfileManager;
class UserLevelInfo;
class UserStat;
class XmlDialogManager;

class GameApp : public SexyAppBase,
                public tween::TweenerListener,
                public IProgressHost,
                public ILevelApp,
                public ILevelGameOwner {
public:
    // The groups loaded by key 2 and deleted at shutdown, in this order.
    static const std::vector<std::u16string>& ResourceGroups();

    GameApp();
    ~GameApp() override;

    void InitHook() override;
    void ShutdownHook() override;
    // The test-input driver stopped (a line not understood, a log line that did not come, lines left at
    // the program's end): the program ends with a failure status.
    bool InputScriptStopped() const;
    // Whether a line of the record of what the player sees (DescribeScreen) that the player sees ("seen") holds
    // the text, "{ID}" in it standing for the language's text of the id: what a test input's screen wait
    // waits for.
    bool ScreenShows(const std::string& text);
    // The framework's end-of-loading hook.
    void LoadingThreadsCompleted() override { LoadingDone(); }
    void LoadingDone();
    void LoadingThreadProc(int32_t key) override;
    // The framework's update, the application's fades, music and dialog manager, then the running
    // level's timer, global events, stock messages and game step (not while the game is paused).
    void UpdateFrames() override;
    // The framework's waiting uploads, the level maps' render targets made ahead (MapTargetSpares), and
    // once a process the glyph pages of the fonts the level's first frame draws in: the interface's and
    // those the dialog file gives the start dialog.
    void PrepareWhileLevelLoads() override;
    // While the level-loading thread builds a level the screen shows the loading dialog only: a frame
    // every kLoadingFrameMs keeps it moving, and the processors go to the loading thread (it runs at the
    // lowest priority, behind the rasterizing of every frame drawn meanwhile). The first frame of a load
    // is drawn at once; after the hand-back every due frame is.
    bool IsFrameWanted() override;
    static constexpr int32_t kLoadingFrameMs = 100;
    // Suspends sound; in a level, opens the in-game menu (unless already paused) and pauses the game.
    void LostFocus() override;
    std::u16string GetCurrentUserName() override;
    // The framework's close request.
    void OnCloseRequest() override { OnClose(); }
    // In a level the board's close request (which ends in the dialog manager's TryToClose); at the menus
    // the dialog manager's question; before the menus are up a 100 ms wait and shutdown.
    void OnClose();
    // Mouse input waits while the sublevel fade runs.
    bool IsInputBlocked() override { return mSublevelFadeRunning; }
    // The framework's crash report: the level dump.
    void OnCrashDump() override { DumpCrashInfo(); }
    void DumpCrashInfo();

    // Called by the logo dialog at the end of its sequence.
    void StartLoadingScreen();
    // Called by the loading screen once its closing fade has ended.
    void TitleScreenIsFinished();

    // The player's stock and per-level data exist for callers only while a level game is open.
    yasper::ptr<UserStat> GetUserStat();
    yasper::ptr<UserLevelInfo> GetUserLevelInfo();
    yasper::ptr<DialogsMgr> GetDialogsMgr();
    // The board of the current level game; null while no level game is open. The level game fills the
    // slot when it has made its board and clears it before the board goes.
    ILevelBoard* GetCurrentGameBoard() const;
    void SetCurrentGameBoard(ILevelBoard* board);
    // The open level's board and interface as the dialogs reach them; null without a level.
    ILevelUi* GetLevelUi() { return mLevelGameOpen ? mLevelUi : nullptr; }
    void SetLevelUi(ILevelUi* ui) { mLevelUi = ui; }
    // Writes the level dump of the level game to the log (the level game's crash dump: its level, the
    // level script's call stack); nothing without a level game. The null guard's report and the crash
    // report call it; the loading thread dumps the game it is building.
    virtual void DumpLevel();
    // Debug mode's F9: the open level's state record and its interface's (LevelStateDump.h) into the log.
    void DebugF9() override;
    // Debug mode's F11: the screenshot, and with it the record of what the open level's interface and its
    // dialogs show and where the view stands on its map (LevelStateDump.h), so that a test reads the texts the
    // picture holds and where the view stood.
    void TakeScreenshot() override;
    // Reads the settings file of a level's location (sublevel 0: the main location) from the current
    // player's game-mode folder into out: "a" then "attr" elements of root/level/settings, a later one
    // overwriting an earlier one of the same name. A missing or unreadable file, or a game-mode folder
    // that is not one plain folder name, leaves out unchanged.
    void ReadLevelSettings(int32_t sublevel, int32_t episode, int32_t level, AvHashDict<std::string, std::string>& out);
    // The same for a given game-mode folder.
    static void ReadLevelSettingsOf(const AvString& folder, int32_t sublevel, int32_t episode, int32_t level,
                                    AvHashDict<std::string, std::string>& out);
    // Every block pool of the items, drawings, templates and controls, created in a fixed order so that
    // they are destroyed in the reverse order at exit.
    static void CreatePools();
    // The language text; a text enclosed in double quotes loses exactly those two characters.
    std::u16string GetLangText(const std::string& id);
    // The loaded image of that id, or null.
    SexyImage* GetImageByName(const std::u16string& id);
    ProfileManager* GetProfileManager() { return mProfileManager.get(); }
    LoadingScreen* GetLoadingScreen() { return mLoadingScreen; }
    LogoDlg* GetLogoDlg() { return mLogoDlg; }

    // A level game is open (set by the level flow).
    bool IsLevelGameOpen() const { return mLevelGameOpen; }
    bool IsGameStarted() const { return mGameStarted; }
    bool IsLoadingDone() const { return mLoadingDone; }
    bool IsCheatMode() const override { return mCheatMode; }
    void SetCheatMode() { mCheatMode = true; }

    // The level flow. OpenLevel runs on the level-loading thread: it builds a level game (refused, and
    // false, while one is open or waits for its hand-back; false when the level cannot be read, the
    // half-built game then torn down there). The built game stays unseen by the main thread until
    // OnLevelHandBack, which the dialog manager calls when it delivers the loading thread's hand-back.
    // StartLoadedGame adds it to the widget tree and starts it (without a game it only logs);
    // StopGame removes and deletes it.
    virtual bool OpenLevel(int32_t episode, int32_t level);
    virtual bool LoadSavedGame();
    // The loading thread's level game: made with fresh static data and prepared; handed back when the
    // preparation succeeds, else torn down and deleted.
    bool BuildLevelGame(const std::function<bool(Game&)>& prepare);
    // Why the loading thread's last LoadSavedGame failed, as the id of the language string the player is
    // shown (empty when it gave none), taken once: the dialog manager passes it on with the failed
    // hand-back. Set and taken on the loading thread.
    std::string TakeLevelLoadFailure();
    void OnLevelHandBack();
    virtual void StartLoadedGame();
    virtual void StopGame();
    // The level game as this thread sees it: the loading thread sees the game it is building, every
    // other thread the handed-back game; null when none.
    Game* GetLevelGameObject() const;
    // The sublevel fade's tween handler: the fade-out switches the board, the fade-in ends the fade.
    void OnTweenComplete(tween::TweenerParam& param) override;

    // The four screen fades on the widget manager's fade value, made at start-up.
    void CreateFades();
    // The application's screen fades: set the fade to 255 and fade to 0 in 500 ms.
    void StartUnfade();
    // The screen-fade value the widget manager draws (0 clear .. 255 black).
    float& ScreenFade();
    tween::Tweener& GetTweener() { return mTweener; }

    // IProgressHost. The board half answers "no board" until the level game forwards it to its board.
    bool HasLevelBoard() const override;
    // The level's events manager ("Send_event"), when the current board has one.
    void SendLevelEvent(const AvString& name) override;
    // The stock's changes and the level timer's end reach the current board.
    void ApplyRedGemBonus() override;
    void TimeIsUp() override;
    int GetBoardEpisode() const override;
    int GetBoardLevel() const override;
    bool IsLevelGameRegistered() const override { return GetLevelGameObject() != nullptr; }
    bool IsLevelGameRunning() const override;
    AvString GetUserInfo(const AvString& key) const override;

    // ILevelApp: what the level board asks of the application. The level game and its interface do
    // not exist yet: a board sees none.
    ILevelGame* GetLevelGame() override { return GetLevelGameObject(); }
    ILevelHud* GetHud() override;
    LevelBoard* GetLevelBoard() override;
    void ApplyCursorImage() override;
    void ApplyMoveCursorImage() override;
    // The level start's fade (the board's start and the level script's "StartUnfade"): 255, then to 0 in
    // 1000 ms.
    void RestartScreenFade() override;
    void AllowSingleDialogs(bool allow) override;
    void CallDialogsMethod(const char* method) override;
    // The dialog manager's TryToClose; without a dialog manager, the same 100 ms wait and shutdown as
    // without a level.
    void TryToClose() override;
    void OpenDialog(const AvString& name, const AvString& param, const VariantDict& params) override;
    bool GetDialogsDebugInfo(std::u16string* text) override;
    bool IsShuttingDown() override { return SexyAppBase::IsShuttingDown(); }
    void SetGameRunning(bool running) override { mGameRunning = running; }
    bool IsGameRunning() const { return mGameRunning; }
    bool IsLevelOpen() override { return mGameStarted; }
    bool IsSwitchingLevels() override { return mSublevelFadeRunning; }
    void StartSublevelFade(int32_t locationIndex) override;
    bool AreEffectsEnabled() override { return SexyAppBase::AreEffectsEnabled(); }
    // ILevelGameOwner: the dialog manager's waiting dialogs around a save and a load.
    void PrepareDialogsForSave(NVm* levelVm) override;
    void RestoreDialogsAfterLoad(NVm* levelVm) override;
    void LoadResourceGroup(const AvString& name) override;
    void DeleteResourceGroup(const AvString& name) override;

    // ILevelGameOwner: the current level board, which the level items read (ILevelBoard's slot).
    void SetLevelBoard(const yasper::ptr<LevelBoard>& board) override;

protected:
    // Loading failed on a worker thread: the main thread shows the resource error on its next update.
    void ReportLoadingError();
    // A close request that nobody is asked about: a 100 ms wait, then shutdown.
    void CloseWithoutAsking();

    LoadingScreen* mLoadingScreen = nullptr;
    LogoDlg* mLogoDlg = nullptr;
    std::unique_ptr<ProfileManager> mProfileManager;
    SexyImage* mCursorImage = nullptr;
    SexyImage* mCursorMoveImage = nullptr;
    // The handed-back level game (also the widget added to and removed from the widget tree), and the
    // one the loading thread has built and not yet handed back.
    Game* mLevelGame = nullptr;
    std::atomic<Game*> mLoadedGame{nullptr};
    bool mLevelGameOpen = false;
    std::string mLevelLoadFailure;
    yasper::ptr<LevelBoard> mLevelBoard;
    bool mGameRunning = false;
    bool mGameStarted = false;
    // Debug mode's record of a loaded level's interface, once its panels stand still.
    HudViewAfterLoad mHudViewAfterLoad;
    // The engine time of the last frame drawn while a level loads; whether one was drawn in this load.
    int32_t mLoadingFrameTime = 0;
    bool mLoadingFrameDrawn = false;
    bool mFirstFrameFontsPrepared = false;
    std::unique_ptr<FontPaintAhead> mFirstFrameFonts;  // while it works on them
    yasper::ptr<XmlDialogManager> mXmlDialogManager;
    yasper::ptr<DialogsMgr> mDialogsMgr;
    int32_t mSublevelTarget = -1;
    bool mSublevelFadeRunning = false;
    tween::Tweener mTweener;
    std::unique_ptr<tween::TweenerParam> mFadeLevelStart;  // 1000 ms to 0
    std::unique_ptr<tween::TweenerParam> mFadeUnfade;      // 500 ms to 0
    std::unique_ptr<tween::TweenerParam> mFadeIn;          // 250 ms to 0
    std::unique_ptr<tween::TweenerParam> mFadeOut;         // 250 ms to 255
    bool mLoadingDone = false;
    bool mCheatMode = false;
    ILevelUi* mLevelUi = nullptr;
    // The developer's test-input driver (environment variable HARROWIND_INPUT_SCRIPT), null without one.
    std::unique_ptr<plat::InputScript> mInputScript;
    // Set by a loading thread that met a resource error; the main thread shows it.
    std::atomic<bool> mResourceErrorPending{false};
};

// The running game application, or null.
GameApp* GetGameApp();

}  // namespace Sexy
