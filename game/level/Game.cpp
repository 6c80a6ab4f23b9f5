#include "game/level/Game.h"

#include "engine/EngineLog.h"
#include "framework/widgets/WidgetManager.h"
#include "game/items/CoreItem.h"
#include "game/items/NRes.h"
#include "game/items/TemplatesReader.h"
#include "game/level/IGameHud.h"
#include "game/level/LevelBoard.h"
#include "game/level/SerializerScript.h"
#include "game/map/GameModeFolder.h"
#include "game/map/LevelsReader.h"
#include "game/map/PassMap.h"
#include "game/profile/ProfileManager.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "game/world/IPlayerProgress.h"
#include "script/bridge/NVm.h"
#include "script/bridge/TpDicts.h"
#include "script/services/EventsManager.h"
#include "script/vm/Tinypy.h"
#include "serialize/ISerializeItem.h"
#include "serialize/SavedGameStream.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializeRegistries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace Sexy {

namespace {

constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;
// The start resources, set in this order from the level settings of the same names.
const char* const kStartResources[] = {"food", "boards", "bricks", "coins", "gold"};

// What the player is told of a refused saved game, by a part of the reason its log line gives; any other
// reason is a damaged saved game.
struct Refusal {
    const char* reason;
    const char* textId;
};
constexpr Refusal kRefusals[] = {
    {"the saved game could not be read", "UI_SAVE_REFUSED_UNREADABLE"},
    {"from an older version of the game", "UI_SAVE_REFUSED_OLDER"},
    {"the settings of the saved level", "UI_SAVE_REFUSED_LEVEL"},
};
constexpr const char* kDamagedSave = "UI_SAVE_REFUSED_DAMAGED";
// The level refusal's text id, and what comes before the file its reason names.
constexpr const char* kLevelRefusal = "UI_SAVE_REFUSED_LEVEL";
constexpr const char* kLevelFileMark = " cannot be read from ";
// A level that could not be opened anew: the text id, then the file that could not be read.
constexpr const char* kLevelNotLoaded = "UI_LEVEL_NOT_LOADED";

}  // namespace

const char* Game::RefusalTextId(const std::string& reason)
{
    for (const Refusal& refusal : kRefusals)
        if (reason.find(refusal.reason) != std::string::npos) return refusal.textId;
    return kDamagedSave;
}

Game::HudMaker& Game::HudFactory()
{
    static HudMaker maker;
    return maker;
}

Game::HudRecord& Game::HudRecordSerializer()
{
    static HudRecord record;
    return record;
}

Game::Game(ILevelGameOwner* owner) : mOwner(owner) {}

Game::~Game()
{
    DetachChildren();
    if (mHud) mHud->ReleaseScriptObject();
    delete mHud;
    mHud = nullptr;
    mBoard = yasper::ptr<LevelBoard>();
    mUserLevelInfo = yasper::ptr<UserLevelInfo>();
    mUserStat = yasper::ptr<UserStat>();
}

bool Game::ShuttingDown() const
{
    return mOwner && mOwner->IsShuttingDown();
}

ILevelHud* Game::GetHud() const
{
    return mHud;
}

std::string Game::FormatLevelPath(const AvString& folder, int32_t episode, int32_t level, int32_t sublevel)
{
    char path[256];
    if (sublevel == 0)
        std::snprintf(path, sizeof path, "res/xml/%s/level%d_%d.xml", folder.c_str(), episode, level);
    else
        std::snprintf(path, sizeof path, "res/xml/%s/level%d_%d_%d.xml", folder.c_str(), episode, level, sublevel);
    return path;
}

void Game::LoadStaticData()
{
    if (ShuttingDown()) return;
    if (const yasper::ptr<EventsManager>& events = EventsManager::Instance(); events.IsValid()) events->Clear();
    UserStat::Create();
    UserLevelInfo::Create();
    mUserStat = UserStat::Instance();
    mUserLevelInfo = UserLevelInfo::Instance();
    if (!TemplatesReader::GetInstance().IsValid()) TemplatesReader::CreateInstance()->Load();
}

bool Game::PreStart(int32_t episode, int32_t level, int32_t sublevel, bool firstStart)
{
    if (ShuttingDown()) return false;
    EngineLog("PRESTART >>");
    mLoadFailureTextId.clear();
    mEpisode = episode;
    mLevel = level;
    EngineDebugLog("== 1 ==");
    if (firstStart) {
        if (mUserStat.IsValid()) mUserStat->ResetForLevel();
        if (mUserLevelInfo.IsValid()) mUserLevelInfo->Reset();
        EngineDebugLog("== 2 ==");
        EngineDebugLog("MainWidget >>");
        if (!mHud && HudFactory()) mHud = HudFactory()();
        if (mHud) mHud->GetHudWidget()->Resize(0, 0, kScreenWidth, kScreenHeight);
        EngineDebugLog("MainWidget <<");
        mBoard = yasper::ptr<LevelBoard>(new LevelBoard());
        // A close while the board was made stopped its script modules from loading: the level is not
        // built on a machine without them.
        if (ShuttingDown()) return false;
        mBoard->episode = episode;
        mBoard->level = level;
        mBoard->loadedFromSave = false;
        mBoard->Resize(0, 0, kScreenWidth, kScreenHeight);
        mBoard->InitScriptPart(mBoard);
        if (mOwner) mOwner->SetLevelBoard(mBoard);
    }
    if (!mBoard.IsValid()) return false;

    IPlayerProgress* progress = IPlayerProgress::Get();
    const AvString folder = progress ? progress->GetGameModeFolder() : AvString();
    // The folder comes from the player's profile: only one plain folder name reaches the path.
    const bool plain = IsPlainFolderName(folder);
    const std::string path = plain ? FormatLevelPath(folder, episode, level, sublevel) : std::string();
    // The level's items are made from the templates: without their file the level is not read, and that
    // file is the one named.
    const yasper::ptr<TemplatesReader> templates = TemplatesReader::GetInstance();
    std::string unread = templates.IsValid() ? templates->UnreadFile() : std::string();
    EngineLog("LevelsReader.Read >>>");
    LevelsReader reader;
    const bool read = plain && unread.empty() && reader.Read(mBoard.get(), episode, level, sublevel, AvString(path));
    EngineLog("LevelsReader.Read <<<");
    if (ShuttingDown()) return false;
    if (!read) {
        if (unread.empty()) unread = reader.UnreadFile().empty() ? path : reader.UnreadFile();
        EngineLog("Game::PreStart: the level file '%s' of location %d could not be read", unread.c_str(), sublevel);
        // The player is told which file, as the log says.
        mLoadFailureTextId = std::string(kLevelNotLoaded) + " " + unread;
        return false;
    }

    if (firstStart && mUserStat.IsValid()) {
        mUserStat->BeginLevelStat(episode, level);
        const yasper::ptr<NRes> stock = mUserStat->stock;
        for (const char* name : kStartResources)
            if (stock.IsValid()) stock->SetValue(name, mBoard->GetLevelSettingInt(name));
        mUserStat->StartLevelTime(1000 * mBoard->GetLevelSettingInt("time"));
        mUserStat->needGold = mBoard->GetLevelSettingInt("need_gold");
    }
    if (firstStart) mBoard->SetupDayNight(false);
    if (const yasper::ptr<PassMap> map = mBoard->GetCurrentPassMap(); map.IsValid()) map->LoadBackground();
    if (firstStart) mBoard->InitVisuals(false);
    mBoard->UpdateAmbience();
    if (firstStart && mHud) {
        mHud->LoadEffects(false, mBoard);
        mHud->PostMessage("on_create", AvString(), AvString(), AvHashDict<std::string, std::string>());
    }
    NVm* vm = mBoard->GetVm();
    if (vm) vm->Call("level_board", "On_init_complete", "i>", sublevel);
    if (firstStart) {
        if (vm && vm->GetMachine()) {
            const yasper::ptr<PassMap> map = mBoard->GetCurrentPassMap();
            const AvHashDict<std::string, std::string> empty;
            const tinypy::tp_obj settings = StrDictToTp(vm->GetMachine(), map.IsValid() ? &map->settings : &empty);
            vm->Call("level_board", "Hardcode_on_start", "iit>", episode, level, settings);
        }
        if (const yasper::ptr<EventsManager>& events = EventsManager::Instance(); events.IsValid())
            events->AddEvent("location_switched_after_load", "0", AvString(), nullptr);
    }
    EngineLog("<< PRESTART");
    return true;
}

bool Game::PreLoad()
{
    if (ShuttingDown()) return false;
    EngineLog("PRELOAD >>");
    Teardown();
    if (!Load()) {
        EngineLog("<< PRELOAD: the saved game could not be loaded");
        return false;
    }
    mBoard->loadedFromSave = true;
    mEpisode = mBoard->episode;
    mLevel = mBoard->level;
    EngineDebugLog("== 1 ==");
    EngineDebugLog("== 2 ==");
    if (mHud) mHud->GetHudWidget()->Resize(0, 0, kScreenWidth, kScreenHeight);
    EngineDebugLog("MainWidget complete");
    mBoard->Resize(0, 0, kScreenWidth, kScreenHeight);
    if (mOwner) mOwner->SetLevelBoard(mBoard);
    if (ShuttingDown()) return false;
    mBoard->InitVisuals(true);
    mBoard->UpdateAmbience();
    if (mHud) {
        mHud->LoadEffects(true, mBoard);
        mHud->PostMessage("on_create_widgets", AvString(), AvString(), AvHashDict<std::string, std::string>());
    }
    if (NVm* vm = mBoard->GetVm()) vm->Call("level_board", "On_init_complete", "i>", mBoard->currentLocation);
    if (const yasper::ptr<PassMap> first = mBoard->GetPassMap(0); first.IsValid()) first->underlevel = false;
    EngineLog("<< PRELOAD");
    return true;
}

bool Game::Save(int32_t episode, int32_t level)
{
    if (!mBoard.IsValid() || !mBoard->GetVm()) {
        EngineLog("Game::Save: no level to save");
        return false;
    }
    EngineLog("=== Save started (%d, %d) ===", episode, level);
    bool saved = false;
    try {
        saved = WriteSavedGame(episode, level);
    } catch (const std::exception& error) {
        EngineLog("=== Save failed: %s", error.what());
        // The serializer's tables of this save go; a failing dispose changes nothing more.
        try {
            SerializerScript::Call(mBoard->GetVm(), "dispose");
        } catch (const SerializeError&) {}
        return false;
    }
    if (saved) EngineLog("=== Save completed (%d, %d) ===", episode, level);
    return saved;
}

namespace {

// The byte arrays of the last save (its two streams and the assembled stream, into which the object
// table is written) with their room: the next save of a level writes about as much, into memory already
// reserved and touched rather than into fresh pages that fault in one by one; a load reads into them
// too. Saves run on the main thread and loads on the loading thread: the lock keeps two of them from
// sharing the arrays (the one that finds the room taken makes arrays of its own).
struct SaveRoom {
    AvArray<unsigned char> main, script, out;
};

std::mutex gSaveRoomLock;
SaveRoom gSaveRoom;

SaveRoom TakeSaveRoom()
{
    std::lock_guard<std::mutex> hold(gSaveRoomLock);
    return std::exchange(gSaveRoom, SaveRoom());
}

void KeepSaveRoom(SaveRoom room)
{
    for (AvArray<unsigned char>* bytes : {&room.main, &room.script, &room.out}) bytes->clear();
    std::lock_guard<std::mutex> hold(gSaveRoomLock);
    gSaveRoom = std::move(room);
}

// A load's arrays come from the room and go back to it: the body decompresses into the room's assembled
// stream, the split copies the two smaller blocks into its two streams' arrays, and at the end (a failure
// too) the largest arrays go back, the largest as the next assembled stream.
class LoadRoom {
public:
    LoadRoom(SerializeContainer* table, SerializeContainer* script, SerializeContainer* main)
        : mRoom(TakeSaveRoom()), mBlocks{table, script, main}
    {
        script->GetBuffer().swap(mRoom.script);
        main->GetBuffer().swap(mRoom.main);
    }
    LoadRoom(const LoadRoom&) = delete;
    LoadRoom& operator=(const LoadRoom&) = delete;
    ~LoadRoom()
    {
        AvArray<unsigned char>* arrays[4] = {&mRoom.out, &mBlocks[0]->GetBuffer(), &mBlocks[1]->GetBuffer(),
                                             &mBlocks[2]->GetBuffer()};
        std::sort(std::begin(arrays), std::end(arrays),
                  [](const auto* a, const auto* b) { return a->capacity() > b->capacity(); });
        SaveRoom room;
        room.out.swap(*arrays[0]);
        room.main.swap(*arrays[1]);
        room.script.swap(*arrays[2]);
        KeepSaveRoom(std::move(room));
    }
    AvArray<unsigned char>* Stream() { return &mRoom.out; }

private:
    SaveRoom mRoom;
    SerializeContainer* mBlocks[3];
};

}  // namespace

bool Game::WriteSavedGame(int32_t episode, int32_t level)
{
    NVm* vm = mBoard->GetVm();
    if (mOwner) mOwner->PrepareDialogsForSave(vm);
    EngineDebugLog("=== Save: 1");
    if (mHud) mHud->PrepareToSerialize();
    EngineDebugLog("=== Save: 2");
    vm->CollectGarbage();
    vm->CollectGarbage();
    EngineDebugLog("=== Save: 3");
    SaveRoom room = TakeSaveRoom();
    SerializeContainer main;
    SerializeContainer script;
    main.GetBuffer().swap(room.main);
    script.GetBuffer().swap(room.script);
    AvArray<unsigned char> out;
    out.swap(room.out);
    {
        LevelBoard::ScriptStreamScope streams(*mBoard, &script, nullptr);
        SerializerScript::Call(vm, "initialize", 1, tinypy::tp_number(0));
        EngineDebugLog("=== Save: 4");
        yasper::ptr<LevelBoard> board = mBoard;
        LevelBoard::SerializeBoardRecord(&main, &board);
        EngineDebugLog("=== Save: 5");
        if (!HudRecordSerializer()) ThrowSerializeError("the interface cannot be saved");
        IGameHud* hud = mHud;
        HudRecordSerializer()(&main, &hud);
        EngineDebugLog("=== Save: 6");
        // The table, the largest block, is written straight into the file's array behind room for its length.
        std::unique_ptr<SerializeContainer> table(main.BuildObjectTable(&out, kSavedGameBlockHeader));
        EngineDebugLog("=== Save: 7");
        LevelBoard::ScriptStreamScope withTable(*mBoard, &script, table.get());
        mBoard->DoPythonPart(&main);
        EngineDebugLog("=== Save: 8");
        if (auto* item = dynamic_cast<ISerializeItem*>(mHud)) item->DoPythonPart(&main);
        EngineDebugLog("=== Save: 9");
        mBoard->SerializeCore(&main);
        EngineDebugLog("=== Save: 10");
        SerializerScript::Call(vm, "save_objects");
        EngineDebugLog("=== Save: 11");
        AssembleSavedGameAroundTable(*table, script, main, &out);
        EngineDebugLog("=== Save: 12");
        EngineDebugLog("=== Save: 13");
        EngineDebugLog("=== Save: 14");
    }
    ProfileManager* profiles = ProfileManager::Instance();
    // The player's statistics name the saved level: written first, so that a save whose statistics
    // could not be written leaves the previous saved game as it was, and is no completed save.
    const bool statistics = profiles && profiles->WriteSavedLevel(episode, level);
    const bool written = statistics && profiles->WriteSave(out, episode, level);
    EngineDebugLog("=== Save: 15");
    main.SetWriting(false);
    SerializerScript::Call(vm, "dispose");
    room.main.swap(main.GetBuffer());
    room.script.swap(script.GetBuffer());
    room.out.swap(out);
    KeepSaveRoom(std::move(room));
    if (profiles && !statistics)
        EngineLog("=== Save failed: the player's statistics could not be written; the previous saved game stays");
    else if (!written)
        EngineLog("=== Save failed: the saved game could not be written; the previous one stays");
    return written;
}

bool Game::Load()
{
    EngineLog("=== Load started ===");
    mLoadFailureTextId.clear();
    try {
        ReadSavedGame();
    } catch (const std::exception& error) {
        // SerializeError from the readers, or an allocation that a damaged count asked for.
        EngineLog("=== Load failed: %s", error.what());
        mLoadFailureTextId = RefusalTextId(error.what());
        // The level's own file refused: the player is told which one, as the log says.
        const std::string reason = error.what();
        const size_t file = reason.find(kLevelFileMark);
        if (mLoadFailureTextId == std::string(kLevelRefusal) && file != std::string::npos)
            mLoadFailureTextId += " " + reason.substr(file + std::strlen(kLevelFileMark));
        DropLoaded();
        // The templates the saved game brought go again: the ones the game had come back.
        if (const yasper::ptr<TemplatesReader> templates = TemplatesReader::GetInstance(); templates.IsValid())
            templates->RestoreBeforeLoad();
        return false;
    }
    if (const yasper::ptr<TemplatesReader> templates = TemplatesReader::GetInstance(); templates.IsValid())
        templates->KeepLoaded();
    EngineLog("=== Load completed ===");
    return true;
}

void Game::ReadSavedGame()
{
    ProfileManager* profiles = ProfileManager::Instance();
    SerializeContainer table;
    SerializeContainer script;
    SerializeContainer main;
    LoadRoom room(&table, &script, &main);
    AvArray<unsigned char> bytes;
    ProfileManager::SavedLevel header;
    if (!profiles || !profiles->ReadSave(bytes, room.Stream(), &header))
        ThrowSerializeError("the saved game could not be read");
    if (!HudRecordSerializer()) ThrowSerializeError("the interface cannot be loaded");
    SplitSavedGame(std::move(bytes), &table, &script, &main);
    main.LinkObjectTable(&table);
    // The board and interface are the game's while they are read (the loading thread's application
    // answers them as the game's); the game is handed to the main thread only after a load that
    // succeeded, and a failed one lets both go again.
    LevelBoard::SerializeBoardRecord(&main, &mBoard);
    if (!mBoard.IsValid()) ThrowSerializeError("the saved game holds no level board");
    // The level choice shows the saved game, and Continue takes it up, by the level its header names.
    if (header.episode != mBoard->episode || header.level != mBoard->level)
        ThrowSerializeError("the saved game's header names level %d_%d, its board level %d_%d", header.episode,
                            header.level, mBoard->episode, mBoard->level);
    // A close while the board was read stopped its script modules from loading (see PreStart).
    if (ShuttingDown()) ThrowSerializeError("the program is closing");
    LevelBoard& board = *mBoard;
    board.SetLocationActive(board.currentLocation, false);
    if (mOwner) mOwner->SetLevelBoard(mBoard);
    board.RelinkAfterLoad();
    HudRecordSerializer()(&main, &mHud);
    NVm* vm = board.GetVm();
    {
        // Every script object rebuilt here stays reachable: collecting meanwhile would free nothing.
        std::optional<tinypy::TpCollectorPause> rebuilding;
        if (vm && vm->GetMachine()) rebuilding.emplace(vm->GetMachine());
        LevelBoard::ScriptStreamScope streams(board, &script, &main);
        SerializerScript::Call(vm, "initialize", 1, tinypy::tp_number(1));
        board.DoPythonPart(&main);
        if (auto* item = dynamic_cast<ISerializeItem*>(mHud)) item->DoPythonPart(&main);
        board.SerializeCore(&main);
        if (mOwner) mOwner->RestoreDialogsAfterLoad(vm);
        board.InitScriptPartLoaded();
        SerializerScript::Call(vm, "dispose");
    }
    // Bytes past the last record are no part of a save this game wrote.
    main.ExpectEnd("main stream");
    script.ExpectEnd("script stream");
    main.CheckRawReferences();
    ClearSerializeRegistries();
    board.SetLocationActive(board.currentLocation, true);
}

void Game::DropLoaded()
{
    ClearSerializeRegistries();
    if (mOwner) mOwner->SetLevelBoard(yasper::ptr<LevelBoard>());
    if (mHud) {
        mHud->ReleaseBoard();
        mHud->ReleaseScriptObject();
        delete mHud;
        mHud = nullptr;
    }
    if (mBoard.IsValid()) mBoard->UnloadLevelResources();
    mBoard = yasper::ptr<LevelBoard>();
}

void Game::Start(bool firstStart)
{
    if (mBoard.IsValid() && !HasWidget(mBoard.get())) AddWidget(mBoard.get());
    Widget* hud = mHud ? mHud->GetHudWidget() : nullptr;
    if (hud && !HasWidget(hud)) AddWidget(hud);
    if (hud && mManager) mManager->SetFocus(hud);
    EngineLog("PAUSE MODE: %s", "FALSE");
    mPaused = false;
    if (mBoard.IsValid()) mBoard->InformPauseState(false);
    mLocationActive = true;
    if (!mBoard.IsValid()) return;
    mBoard->SetLocationActive(0, mLocationActive);
    mBoard->StartLevel(firstStart);
}

void Game::SetPause(bool paused)
{
    EngineLog("PAUSE MODE: %s", paused ? "TRUE" : "FALSE");
    mPaused = paused;
    if (mBoard.IsValid()) mBoard->InformPauseState(paused);
}

void Game::Update(int32_t dt)
{
    if (mBoard.IsValid()) mBoard->Update(dt);
}

void Game::DetachChildren()
{
    if (mBoard.IsValid() && HasWidget(mBoard.get())) RemoveWidget(mBoard.get());
    Widget* hud = mHud ? mHud->GetHudWidget() : nullptr;
    if (hud && HasWidget(hud)) RemoveWidget(hud);
}

void Game::Teardown()
{
    DetachChildren();
    if (mBoard.IsValid()) mBoard->UnloadLevelResources();
    if (mHud) {
        mHud->ReleaseBoard();
        mHud->ReleaseScriptObject();
        delete mHud;
        mHud = nullptr;
    }
    if (mOwner) mOwner->SetLevelBoard(yasper::ptr<LevelBoard>());
    mBoard = yasper::ptr<LevelBoard>();
    if (mOwner) mOwner->SetLevelBoard(yasper::ptr<LevelBoard>());
}

void Game::DumpCrashInfo()
{
    if (!mBoard.IsValid()) return;
    EngineLog("+++++++ level=%d >>", mLevel);
    EngineLog("episode=%d location=%d", mEpisode, mBoard->currentLocation);
    if (NVm* vm = mBoard->GetVm()) vm->DumpTraceback(false);
    EngineLog("<< +++++++");
}

void Game::UpdateF(float)
{
    // The board and the interface are stepped in whole 10 ms updates; a fraction of a step moves nothing.
}

void Game::GotFocus()
{
    Widget::GotFocus();
    if (mBoard.IsValid() && mManager) mManager->SetFocus(mBoard.get());
}

void Game::OnBoardMessage(const AvString& name, const AvString& param1,
                          const AvHashDict<std::string, std::string>& params)
{
    // Into the board's queue: the board takes it on its next update, as every message of its own.
    if (mBoard.IsValid()) mBoard->PostBoardMessage(name, param1, AvString(), params);
}

void Game::ResetHoverItem()
{
    if (mBoard.IsValid()) mBoard->SetHoveredItem(AvString(), true, yasper::ptr<CoreItem>());
    if (mHud) mHud->HideTipsBox();
}

bool Game::PostInterfaceMessage(const AvString& name, const AvString& param1)
{
    if (!mHud) return false;
    mHud->PostMessage(name, param1, AvString(), AvHashDict<std::string, std::string>());
    return true;
}

}  // namespace Sexy
