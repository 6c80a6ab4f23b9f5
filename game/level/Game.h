#pragma once
// The level game: the widget that holds one open level, with the level board and the in-level interface
// (the HUD) as its two children. It reads a new level from its level file (PreStart), starts it (Start),
// pauses it, steps it every 10 ms game update (Update) and tears it down (Teardown).
//
// Threads: the application builds it on the level-loading thread (LoadStaticData, PreStart with a first
// start); nothing there touches the widget tree or GL, and the main thread does not reach the game until
// the loading thread's hand-back has been delivered. Everything else runs on the main thread; a location
// switch re-runs PreStart (no first start) and Start(false) there, through ILevelGame.

#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "framework/widgets/Widget.h"
#include "game/level/ILevelGame.h"
#include "game/level/ILevelUi.h"
#include "game/level/LevelBoard.h"
#include "platform/yasper.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Sexy {

class IGameHud;
class ILevelHud;
class NVm;
class SerializeContainer;
class UserLevelInfo;
class UserStat;

// What the level game asks of the application that owns it.
class ILevelGameOwner {
public:
    virtual ~ILevelGameOwner() = default;
    virtual bool IsShuttingDown() = 0;
    // Makes the board the application's current level board (an empty pointer: none).
    virtual void SetLevelBoard(const yasper::ptr<LevelBoard>& board) = 0;
    // The dialogs that wait to be shown: copied into the level script before a save, and back into the
    // user-interface script after a load.
    virtual void PrepareDialogsForSave(NVm* levelVm) = 0;
    virtual void RestoreDialogsAfterLoad(NVm* levelVm) = 0;
};

class Game : public Widget, public ILevelGame, public ILevelUi {
public:
    // Makes the interface of a new level; installed by the interface library. Without one a level has
    // no interface.
    using HudMaker = std::function<IGameHud*()>;
    static HudMaker& HudFactory();
    // Writes the interface's record into a saved game's main stream, or reads it, making the interface
    // (*hud, null before) of a loaded level; installed by the interface library beside HudFactory.
    // Raises SerializeError on a record that does not fit.
    using HudRecord = std::function<void(SerializeContainer* container, IGameHud** hud)>;
    static HudRecord& HudRecordSerializer();

    explicit Game(ILevelGameOwner* owner);
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Empties the events manager, makes a fresh player stock and per-level data (each becomes the
    // instance) and reads the item templates once per run.
    void LoadStaticData();
    // Prepares a level (first start: new interface and board, bootstrap, start resources) or another
    // location of the open level (no first start) from its level file. False when the application is
    // shutting down or a level file could not be read (the level's settings, its map or the templates:
    // GetLoadFailureTextId then names it); a failed first start leaves the half-built game for the
    // caller to tear down, a failed location read leaves the board where it is.
    bool PreStart(int32_t episode, int32_t level, int32_t sublevel, bool firstStart) override;
    // Prepares a level from the current player's saved game (on the loading thread): tears down what the
    // game holds, loads the saved game and starts the board's clouds, ambience and interface. False
    // (nothing built left behind) when the application shuts down or the saved game does not load.
    bool PreLoad();
    // Saves the running level into the current player's saved game: the object table, the script stream
    // and the main stream, assembled and handed to the profile manager. False (logged) when a part
    // cannot be written, the serializer script fails or the file write fails; the previous saved game
    // then stays as it was.
    bool Save(int32_t episode, int32_t level);
    // Reads the current player's saved game into a new board and interface. A saved game is outside
    // input: a file that cannot be read, a block that does not fit or a serializer script error fails
    // the load (logged); everything read so far is let go and the game holds no board or interface.
    bool Load();
    // Why the last Load or PreStart failed, in the player's words: the id of its language string (empty
    // after a load that succeeded), followed by a space and the file when a file of the level could not
    // be read. The log line gives the details.
    const std::string& GetLoadFailureTextId() const { return mLoadFailureTextId; }
    // The language string id of a refused saved game, from the reason its log line gives.
    static const char* RefusalTextId(const std::string& reason);
    // Puts board and interface into the widget tree, leaves pause and starts the board's level.
    void Start(bool firstStart) override;
    void SetPause(bool paused);
    // Focus loss pauses the game without telling the board (the in-game menu's script does).
    void SetPausedFlag(bool paused) { mPaused = paused; }
    bool IsPaused() override { return mPaused; }
    bool GetPaused() const { return mPaused; }
    // One game step of the board (the interface is stepped by the widget tree).
    virtual void Update(int32_t dt);
    using Widget::Update;
    // Detaches and deletes the interface, lets the board go and clears the application's board.
    void Teardown();
    void DumpCrashInfo();

    yasper::ptr<LevelBoard> GetBoard() const { return mBoard; }
    IGameHud* GetGameHud() const { return mHud; }
    ILevelHud* GetHud() const;
    int32_t GetEpisode() const { return mEpisode; }
    int32_t GetLevel() const { return mLevel; }
    bool IsLocationActive() const { return mLocationActive; }
    void SetLocationActiveFlag(bool active) { mLocationActive = active; }

    // The level file of a location in the game-mode folder: "res/xml/<folder>/level<e>_<l>.xml", with
    // "_<sublevel>" before ".xml" for a location other than the main one.
    static std::string FormatLevelPath(const AvString& folder, int32_t episode, int32_t level, int32_t sublevel);

    // Widget. The level moves in whole 10 ms steps (Update), so the fractional update has nothing to do.
    void UpdateF(float) override;
    void GotFocus() override;

    // ILevelUi: what the dialogs ask of the open level. A board message goes into the board's queue
    // (LevelBoard::PostBoardMessage).
    void OnBoardMessage(const AvString& name, const AvString& param1,
                        const AvHashDict<std::string, std::string>& params) override;
    // A dialog now covers the level: the board forgets the item under the mouse and the interface's tip
    // goes.
    void ResetHoverItem() override;
    bool PostInterfaceMessage(const AvString& name, const AvString& param1) override;

private:
    bool ShuttingDown() const;
    void DetachChildren();
    bool WriteSavedGame(int32_t episode, int32_t level);
    void ReadSavedGame();
    void DropLoaded();

    int32_t mEpisode = 0;
    int32_t mLevel = 0;
    std::string mLoadFailureTextId;
    yasper::ptr<UserStat> mUserStat;
    yasper::ptr<UserLevelInfo> mUserLevelInfo;
    bool mPaused = false;
    bool mLocationActive = true;
    ILevelGameOwner* mOwner;
    IGameHud* mHud = nullptr;
    yasper::ptr<LevelBoard> mBoard;
};

}  // namespace Sexy
