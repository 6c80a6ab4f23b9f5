// Saved games through the level game and the application: the tests' fixture level saved by the binding
// "SaveGame", stopped and loaded again on the dialog manager's loading thread with its state and every
// script holder back; two saves independent; damaged saved games and serializer script errors failing
// the load or save cleanly with the player's files untouched; a write that cannot succeed.

#include "LevelAppSupport.h"
#include "app/DialogsMgr.h"
#include "app/GameApp.h"
#include "engine/TestFiles.h"
#include "framework/widgets/WidgetManager.h"
#include "game/items/Building.h"
#include "game/items/NRes.h"
#include "game/items/TemplatesReader.h"
#include "game/items/Unit.h"
#include "game/level/BaseManager.h"
#include "game/level/Game.h"
#include "game/level/IGameHud.h"
#include "game/level/LevelBoard.h"
#include "game/map/MapCluster.h"
#include "game/profile/ProfileManager.h"
#include "game/profile/TaskSlot.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/lib/NPlayer.h"
#include "script/lib/NPrecompileTP.h"
#include "script/services/NGlobals.h"
#include "serialize/ISerializeItem.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

using namespace Sexy;

namespace {

using Bytes = std::vector<unsigned char>;

// The user-interface script: starts a loaded level, records a failed hand-back, and answers the waiting
// dialogs around saving and loading.
const char* const kUiScript = R"(
LOG = []
WAITING = [{'name': 'LetterDlg', 'param': 'letter_2'}]
RESTORED = []

class DlgMgr(DialogsMgr_class):
    def on_create(self):
        pass
    def on_update(self, dt):
        pass
    def on_msg(self, name, p1='', p2='', params=None):
        if name == 'level_loading_complete':
            if p1 == '':
                LOG.append('loaded')
                self.StartLoadedGame()
            else:
                LOG.append('menu')
    def Create_dlg_wrapper(self, name, dlg, params):
        return None
    def Allow_single_dialogs(self, flag):
        pass
    def prepare_serialization(self):
        return WAITING
    def deserialization(self, info):
        for dialog in info:
            RESTORED.append(dialog['param'])

def create_dlg_mgr(mgr, profiles):
    return DlgMgr(mgr)

def save():
    return DLG.SaveGame()

def remove_save():
    DLG.RemoveSaveIfLoaded()

def log_text():
    text = ''
    for line in LOG + RESTORED:
        text = text + line + ','
    return text
)";

// The fixture serializer: one record per script object (handle, object id, class key), rebuilt through
// its class; items with the native data value that "GetCDataByUIID" finds, so that "__init__" binds
// their holders; managers and the interface object as plain objects of their class, which the board
// binds. FAIL names a function that raises (written at the stream's start, so a load fails too).
const char* const kSerializer = R"(COUNT = [0]
FAIL = ['']
class Plain:
    pass
def classes():
    m = MODULES['level_board']
    return [['FixBuilding', m['FixBuilding']], ['FixDifferent', m['FixDifferent']], ['FixUnit', m['FixUnit']],
            ['units_mgr', m['FixUnitsMgr']], ['buildings_mgr', m['FixBuildingsMgr']],
            ['tasks_mgr', m['FixTasksMgr']], ['events_mgr', m['FixEventsMgr']], ['quests_mgr', m['FixQuestsMgr']],
            ['FixUi', m['FixUi']]]
ITEMS = {'FixBuilding': 1, 'FixDifferent': 1, 'FixUnit': 1}
def key_of(obj):
    meta = getmeta(obj)
    for pair in classes():
        if meta == pair[1]:
            return pair[0]
    raise 'serializer: an object of an unknown class'
def class_of(key):
    for pair in classes():
        if pair[0] == key:
            return pair[1]
    raise 'serializer: unknown class key'
def check(name):
    if FAIL[0] == name:
        raise 'serializer: failing in ' + name
def initialize(loading):
    COUNT[0] = 0
    if loading:
        FAIL[0] = LBoard.ReadStr()
        check('initialize_load')
    else:
        LBoard.WriteStr(FAIL[0])
        check('initialize')
def save(obj, index):
    check('save')
    COUNT[0] = COUNT[0] + 1
    LBoard.AppendInt(COUNT[0])
    LBoard.AppendInt(index)
    LBoard.WriteStr(key_of(obj))
    return COUNT[0]
def load(handle):
    check('load')
    if LBoard.ReadInt() != handle:
        raise 'serializer: records out of order'
    index = LBoard.ReadInt()
    key = LBoard.ReadStr()
    cls = class_of(key)
    if key in ITEMS:
        obj = cls(LBoard.GetCDataByUIID(index))
        MODULES['level_board']['setup_fields'](obj)
        return obj
    if key == 'FixUi':
        return cls(None)
    obj = Plain()
    setmeta(obj, cls)
    return obj
def save_lboard():
    check('save_lboard')
    COUNT[0] = COUNT[0] + 1
    LBoard.AppendInt(COUNT[0])
    LBoard.AppendInt(4242)
    waiting = MODULES['level_board']['AWAITING']
    LBoard.AppendInt(len(waiting))
    for dialog in waiting:
        LBoard.SaveSimple(dialog)
    return COUNT[0]
def load_lboard(handle):
    check('load_lboard')
    if LBoard.ReadInt() != handle or LBoard.ReadInt() != 4242:
        raise 'serializer: core record out of place'
    waiting = []
    for i in range(LBoard.ReadInt()):
        waiting.append(LBoard.LoadSimple())
    MODULES['level_board']['AWAITING'] = waiting
def save_objects():
    check('save_objects')
def dispose():
    pass
)";

const char* const kGlobals = R"(<globals>
  <String id="SCRIPTS" value="level_board;serializer"/>
  <Float id="CHEAT_BOOST_VALUE" value="3"/>
</globals>)";

constexpr unsigned char kHudTag = 0x2A;

// The in-level interface of these tests: the shared interface whose script holder is the level script's
// interface object ("UI"), a serializable object with one value of its own in its saved record.
class SavingHud : public apptest::ScriptHud {
public:
    void LoadEffects(bool fromSave, const yasper::ptr<LevelBoard>&) override { loadedFromSave = fromSave; }
    void PostMessage(const AvString& name, const AvString&, const AvString&,
                     const AvHashDict<std::string, std::string>&) override
    {
        posted.push_back(name);
    }
    void PrepareToSerialize() override { ++prepared; }

    void Serialize(SerializeContainer*) override {}
    void DoPythonPart(SerializeContainer* container) override
    {
        if (LevelBoard* board = dynamic_cast<LevelBoard*>(ILevelBoard::GetCurrentGameBoard()))
            board->SerializeScriptObject(GetVmItem(), this, container, true);
    }

    // The record: a tag and the interface's value.
    static void Record(SerializeContainer* container, IGameHud** hud)
    {
        if (container->IsWriting()) {
            container->WriteByte(kHudTag);
            int32_t value = static_cast<SavingHud*>(*hud)->value;
            container->SerializeInt(&value);
            return;
        }
        if (container->ReadByte() != kHudTag) ThrowSerializeError("not the interface's record");
        auto* made = new SavingHud();
        *hud = made;
        container->SerializeInt(&made->value);
    }

    int32_t value = 0;
    int prepared = 0;
    bool loadedFromSave = false;
    std::vector<std::string> posted;
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a level's state looks like from outside: the stock, the level time, the task slots, every
// location's items with their classes and cells, and whether each script holder is bound.
std::string Dump(Game& game)
{
    LevelBoard& board = *game.GetBoard();
    std::string out = "level " + std::to_string(board.episode) + "_" + std::to_string(board.level) + " at " +
                      std::to_string(board.currentLocation) + "\n";
    const yasper::ptr<UserStat> stat = UserStat::Instance();
    for (const char* name : {"food", "boards", "bricks", "coins", "gold"})
        out += std::string(name) + "=" + std::to_string(stat->stock->GetValue(name)) + " ";
    out += "time " + std::to_string(stat->levelTime) + "/" + std::to_string(stat->timeLeft) + "\n";
    for (const yasper::ptr<TaskSlot>& slot : UserLevelInfo::Instance()->taskSlots)
        out += "slot " + std::to_string(slot->index) + ":" + slot->text_id.c_str() + ":" + std::to_string(slot->count) +
               (slot->is_empty ? ":empty" : "") + "\n";
    AvArray<int32_t> locations;
    board.GetLocationIndices(&locations);
    std::sort(locations.begin(), locations.end());
    for (int32_t location : locations) {
        for (const yasper::ptr<CoreItem>& item : board.FindCluster(location)->items) {
            const CoreItem& raw = *item;
            out += std::to_string(location) + " " + item->uid.c_str() + " " + typeid(raw).name() + " " +
                   std::to_string(item->row) + "," + std::to_string(item->col) +
                   (item->GetVmItem().IsValid() && item->GetVmItem()->IsInitialized() ? " bound" : " UNBOUND");
            if (const Unit* unit = dynamic_cast<const Unit*>(&raw); unit && unit->path.IsValid())
                out += std::string(" walking ") + (unit->moving ? "on" : "off") + " to " +
                       (unit->targetItem.IsValid() ? unit->targetItem->uid.c_str() : "-") + " by " +
                       std::to_string(unit->path->nodes.size()) + " nodes towards " +
                       (unit->path->target.IsValid() ? unit->path->target->uid.c_str() : "-") + " at node " +
                       std::to_string(unit->nodeIndex);
            out += "\n";
        }
    }
    for (const yasper::ptr<BaseManager>& manager : board.managers)
        out += std::string("manager ") +
               (manager->GetVmItem().IsValid() && manager->GetVmItem()->IsInitialized() ? "bound" : "UNBOUND") + "\n";
    const yasper::ptr<NVmItem> hud = game.GetHud()->GetVmItem();
    out += std::string("interface ") + (hud.IsValid() && hud->IsInitialized() ? "bound" : "UNBOUND") + "\n";
    return out;
}

// The three blocks of a saved stream, their starts and lengths.
struct Blocks {
    explicit Blocks(const AvArray<unsigned char>& stream) : bytes(stream.begin(), stream.end())
    {
        size_t at = 0;
        for (int i = 0; i < 3; ++i) {
            start[i] = at + 4;
            length[i] = size_t(bytes[at]) | size_t(bytes[at + 1]) << 8 | size_t(bytes[at + 2]) << 16 |
                        size_t(bytes[at + 3]) << 24;
            at = start[i] + length[i];
        }
    }
    Bytes bytes;
    size_t start[3] = {};
    size_t length[3] = {};
};

class SavedGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each process works in a folder of its own: the cases write relative scripts and player files.
        mHome = std::filesystem::current_path();
        mFolder = mHome / ("saved_game." + std::to_string(getpid()));
        std::filesystem::create_directories(mFolder / "res/scripts");
        std::filesystem::create_directories(mFolder / "res/xml");
        std::filesystem::current_path(mFolder);
        // The player and saved-game files go to a per-user folder of this process too: the other cases
        // of the binary run at the same time and would write the same save.
        const char* xdg = std::getenv("XDG_DATA_HOME");
        mOldXdg = xdg ? xdg : "";
        std::filesystem::create_directories(mFolder / "xdg");
        setenv("XDG_DATA_HOME", (mFolder / "xdg").c_str(), 1);
        std::ofstream("res/scripts/dlg_mgr.py") << kUiScript;
        std::ofstream("res/scripts/serializer.py") << kSerializer;
        enginetest::writeText("res/scripts/level_board.py",
                              enginetest::readText(leveltest::FixturePath("level_board.py")));
        std::ofstream("res/xml/globals.xml") << kGlobals;
        fixture = std::make_unique<leveltest::FixtureLevel>();
        progress.folder = fixture->Mode();
        app = std::make_unique<apptest::LevelApp>();
        globals.Load("res/xml/globals.xml");
        NGlobals::SetApplicationGlobals(&globals);
        app->GetPrecompiler()->AddScripts("dlg_mgr;level_board;serializer");
        app->GetPrecompiler()->Run();
        NPlayer::Instance()->Init(6, 1, 4, 0, 5);
        manager = new DialogsMgr(app.get(), "dlg_mgr");
        app->SetDialogsMgr(manager);
        ProfileManager::SetInstance(&profiles);
        app->ReadSettings();
        ASSERT_TRUE(profiles.StoreCurrentUserName(u"Tester"));
        const std::u16string path = profiles.GetSaveFileName();
        ASSERT_FALSE(path.empty());
        savePath = std::string(path.begin(), path.end());
        std::ofstream("profile_Tester.dat") << "stats of the player";
        Game::HudFactory() = [] { return static_cast<IGameHud*>(new SavingHud()); };
        Game::HudRecordSerializer() = &SavingHud::Record;
    }
    void TearDown() override
    {
        app->StopGame();
        app.reset();
        Game::HudFactory() = nullptr;
        Game::HudRecordSerializer() = nullptr;
        ProfileManager::SetInstance(nullptr);
        fixture.reset();
        NGlobals::SetApplicationGlobals(nullptr);
        if (mOldXdg.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", mOldXdg.c_str(), 1);
        NPlayer::ReleaseInstance();
        std::filesystem::current_path(mHome);
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    std::string UiLog()
    {
        std::string text;
        manager->GetVm()->Call("dlg_mgr", "log_text", ">s", &text);
        return text;
    }
    // Runs the loading thread (a saved game when fromSave) and delivers its hand-back.
    void LoadOnThread(bool fromSave)
    {
        ASSERT_TRUE(manager->OnThreadStart(1, 1, fromSave));
        ASSERT_TRUE(apptest::WaitForHandBack(*manager));
        app->UpdateFrames();
    }
    Game& LevelGame() { return *app->GetLevelGameObject(); }
    LevelBoard& Board() { return *LevelGame().GetBoard(); }
    // "SaveGame" through the user-interface script: 1 or 0.
    int SaveByScript()
    {
        int32_t answer = -1;
        manager->GetVm()->Call("dlg_mgr", "save", ">i", &answer);
        return answer;
    }
    void SetSerializerFailure(const char* function)
    {
        tinypy::tp_machine* tp = Board().GetVm()->GetMachine();
        const tinypy::tp_obj module =
            tinypy::tp_get(tp, tinypy::tp_get_modules(tp), tinypy::tp_make_string("serializer"));
        const tinypy::tp_obj fail = tinypy::tp_get(tp, module, tinypy::tp_make_string("FAIL"));
        tinypy::tp_list_set(tp, fail, 0, tinypy::tp_make_string(function));
    }
    // A level to save: its stock, time and a task slot changed, an item moved, one unit walking.
    void OpenAndChange()
    {
        LoadOnThread(false);
        ASSERT_NE(app->GetLevelGameObject(), nullptr);
        const yasper::ptr<UserStat> stat = UserStat::Instance();
        stat->stock->SetValue("food", 17);
        stat->stock->SetValue("gold", 3);
        stat->timeLeft = 1234;
        UserLevelInfo::Instance()->taskSlots[1]->SetText("task_bridge");
        UserLevelInfo::Instance()->taskSlots[1]->SetCount(2);
        static_cast<SavingHud*>(LevelGame().GetGameHud())->value = 99;
        // A worker walks to a building.
        yasper::ptr<Unit> worker;
        yasper::ptr<CoreItem> building;
        for (const yasper::ptr<CoreItem>& item : Board().FindCluster(0)->items) {
            if (!worker.IsValid() && dynamic_cast<Unit*>(item.get())) worker = yasper::dynamic_pointer_cast<Unit>(item);
            if (!building.IsValid() && dynamic_cast<Building*>(item.get())) building = item;
        }
        ASSERT_TRUE(worker.IsValid() && building.IsValid());
        ASSERT_TRUE(worker->TryRunToElement(0, building, 1, 0));
        for (int i = 0; i < 20; ++i) app->UpdateFrames();
    }

    // A changed level saved by the script, its stream read back, and the game stopped.
    Blocks SaveAndStop()
    {
        OpenAndChange();
        EXPECT_EQ(SaveByScript(), 1);
        AvArray<unsigned char> stream;
        EXPECT_TRUE(profiles.ReadSave(stream));
        app->StopGame();
        return Blocks(stream);
    }

    std::filesystem::path mHome;
    std::filesystem::path mFolder;
    std::string mOldXdg;
    // The log, in the folder the test started in.
    enginetest::LogCapture mLog;
    NGlobals globals;
    apptest::FolderProgress progress;
    ProfileManager profiles;
    std::string savePath;
    std::unique_ptr<leveltest::FixtureLevel> fixture;
    std::unique_ptr<apptest::LevelApp> app;
    DialogsMgr* manager = nullptr;  // owned by the application
};

TEST_F(SavedGameTest, ALevelSavedStoppedAndLoadedOnTheThreadComesBackWithEveryHolderBound)
{
    OpenAndChange();
    const std::string before = Dump(LevelGame());
    ASSERT_EQ(before.find("UNBOUND"), std::string::npos) << before;
    ASSERT_NE(before.find(" walking on to "), std::string::npos) << before;
    EXPECT_EQ(SaveByScript(), 1);
    EXPECT_EQ(static_cast<SavingHud*>(LevelGame().GetGameHud())->prepared, 1);
    EXPECT_TRUE(mLog.contains("=== Save started (1, 1) ==="));
    EXPECT_TRUE(mLog.contains("=== Save completed (1, 1) ==="));
    const Bytes saved = ReadFile(savePath);
    ASSERT_GT(saved.size(), 16u);

    app->StopGame();
    LoadOnThread(true);
    ASSERT_NE(app->GetLevelGameObject(), nullptr);
    EXPECT_EQ(UiLog(), "loaded,loaded,letter_2,");
    EXPECT_TRUE(mLog.contains("=== Load completed ==="));
    EXPECT_TRUE(mLog.contains("<< PRELOAD"));
    EXPECT_EQ(Dump(LevelGame()), before);
    auto* hud = static_cast<SavingHud*>(LevelGame().GetGameHud());
    EXPECT_EQ(hud->value, 99);
    EXPECT_TRUE(hud->loadedFromSave);
    EXPECT_TRUE(Board().loadedFromSave);
    EXPECT_EQ(Board().scriptStream, nullptr);
    EXPECT_EQ(Board().objectTable, nullptr);
    EXPECT_TRUE(app->IsGameRunning());
    // A loaded game starts as a first start, as a new level does; its scripts tell the two apart by the
    // board's loaded-from-save flag.
    EXPECT_EQ(leveltest::CallsStartingWith(Board().GetVm()->GetMachine(), "show_start_dlg"),
              std::vector<std::string>{"show_start_dlg:1"});
    // The loaded level plays on, and its save reads back as the same level again.
    for (int i = 0; i < 20; ++i) app->UpdateFrames();
    EXPECT_EQ(SaveByScript(), 1);
    EXPECT_GT(ReadFile(savePath).size(), 16u);
    EXPECT_EQ(ReadFile("profile_Tester.dat").size(), 19u);
}

TEST_F(SavedGameTest, TwoSavesAreIndependent)
{
    OpenAndChange();
    ASSERT_EQ(SaveByScript(), 1);
    AvArray<unsigned char> first;
    ASSERT_TRUE(profiles.ReadSave(first));
    ASSERT_EQ(SaveByScript(), 1);
    AvArray<unsigned char> second;
    ASSERT_TRUE(profiles.ReadSave(second));
    EXPECT_TRUE(first == second) << "a save leaves nothing behind that changes the next one";
    EXPECT_EQ(Board().scriptStream, nullptr);
}

TEST_F(SavedGameTest, DamagedSavedGamesFailTheLoadAndLeaveThePlayersFilesAlone)
{
    const Blocks good = SaveAndStop();
    ASSERT_FALSE(HasFailure());

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    const size_t m = good.start[2];
    const size_t s = good.start[1];
    const Case cases[] = {
        {"one byte", [](Bytes& b) { b.resize(1); }},
        {"cut in the first length", [](Bytes& b) { b.resize(3); }},
        {"cut in the object table", [&](Bytes& b) { b.resize(good.start[0] + good.length[0] / 2); }},
        {"cut in the main stream", [&](Bytes& b) { b.resize(m + good.length[2] / 2); }},
        {"last byte missing", [](Bytes& b) { b.pop_back(); }},
        {"a byte after the last block", [](Bytes& b) { b.push_back(0); }},
        {"object table length past the end", [](Bytes& b) { b[3] = 0x7F; }},
        {"main stream length past the end", [&](Bytes& b) { b[m - 4] = static_cast<unsigned char>(b[m - 4] + 1); }},
        {"wrong tag in the object table", [&](Bytes& b) { b[good.start[0] + 4] ^= 0x55; }},
        {"wrong tag in the script stream", [&](Bytes& b) { b[s] ^= 0x55; }},
        {"wrong tag of the board record", [&](Bytes& b) { b[m] = 0x0D; }},
        {"wrong tag of the interface record", [&](Bytes& b) { b[m + 6] ^= 0x55; }},
        {"garbage in the script stream",
         [&](Bytes& b) {
             for (size_t i = s; i < s + good.length[1]; ++i) b[i] = static_cast<unsigned char>(0xA7 ^ i);
         }},
        {"board record naming an object of another class", [&](Bytes& b) { b[m + 2] = 2; }},
        {"core record tag", [&](Bytes& b) { b[b.size() - 6] = 3; }},
    };
    const Bytes saveFile = ReadFile(savePath);
    const Bytes profileFile = ReadFile("profile_Tester.dat");
    for (const Case& c : cases) {
        Bytes damaged = good.bytes;
        c.damage(damaged);
        ASSERT_TRUE(profiles.WriteSave(AvArray<unsigned char>(damaged), 1, 1)) << c.name;
        const Bytes damagedFile = ReadFile(savePath);
        EXPECT_FALSE(app->LoadSavedGame()) << c.name;
        EXPECT_EQ(app->GetLevelGameObject(), nullptr) << c.name;
        EXPECT_EQ(app->GetLevelBoard(), nullptr) << c.name;
        EXPECT_TRUE(mLog.contains("=== Load failed")) << c.name;
        EXPECT_EQ(app->TakeLevelLoadFailure(), "UI_SAVE_REFUSED_DAMAGED") << c.name << ": the player's words";
        EXPECT_EQ(ReadFile(savePath), damagedFile) << c.name;
        EXPECT_EQ(ReadFile("profile_Tester.dat"), profileFile) << c.name;
    }
    // A file that is not a saved game at all, and none, fail the same way, as a file that cannot be read.
    std::ofstream(savePath, std::ios::trunc) << "not a saved game";
    EXPECT_FALSE(app->LoadSavedGame());
    EXPECT_EQ(app->TakeLevelLoadFailure(), "UI_SAVE_REFUSED_UNREADABLE");
    std::filesystem::remove(savePath);
    EXPECT_FALSE(app->LoadSavedGame());
    EXPECT_EQ(app->TakeLevelLoadFailure(), "UI_SAVE_REFUSED_UNREADABLE");

    // On the thread the hand-back reports the failure; the undamaged stream still loads.
    ASSERT_TRUE(profiles.WriteSave(AvArray<unsigned char>(good.bytes), 1, 1));
    const Bytes goodFile = ReadFile(savePath);
    ASSERT_TRUE(profiles.WriteSave(AvArray<unsigned char>(Bytes(good.bytes.begin(), good.bytes.begin() + 40)), 1, 1));
    LoadOnThread(true);
    EXPECT_EQ(app->GetLevelGameObject(), nullptr);
    EXPECT_NE(UiLog().find("menu"), std::string::npos);
    ASSERT_TRUE(profiles.WriteSave(AvArray<unsigned char>(good.bytes), 1, 1));
    LoadOnThread(true);
    ASSERT_NE(app->GetLevelGameObject(), nullptr);
    EXPECT_EQ(Dump(LevelGame()).find("UNBOUND"), std::string::npos);
    EXPECT_EQ(ReadFile(savePath), goodFile);
}

TEST_F(SavedGameTest, AHeaderNamingAnotherLevelThanItsBoardIsADamagedSave)
{
    const Blocks good = SaveAndStop();
    ASSERT_FALSE(HasFailure());
    // The board is level 1_1's.
    const struct {
        int episode;
        int level;
    } headers[] = {{1, 2}, {2, 1}, {0, 1}, {1, 0}, {-1, 1}, {16777217, 1}, {1, INT32_MIN}};
    for (const auto& header : headers) {
        SCOPED_TRACE(std::to_string(header.episode) + "_" + std::to_string(header.level));
        ASSERT_TRUE(profiles.WriteSave(AvArray<unsigned char>(good.bytes), header.episode, header.level));
        EXPECT_FALSE(app->LoadSavedGame());
        EXPECT_EQ(app->GetLevelGameObject(), nullptr);
        EXPECT_TRUE(mLog.contains("=== Load failed: the saved game's header names level " +
                                  std::to_string(header.episode) + "_" + std::to_string(header.level) +
                                  ", its board level 1_1"));
        EXPECT_EQ(app->TakeLevelLoadFailure(), "UI_SAVE_REFUSED_DAMAGED");
    }
    ASSERT_TRUE(profiles.WriteSave(AvArray<unsigned char>(good.bytes), 1, 1));
    EXPECT_TRUE(app->LoadSavedGame());
}

// Bytes inserted at the end of block i (0 table, 1 script stream, 2 main stream), its length grown to
// hold them.
Bytes WithTrailingBytes(const Blocks& blocks, int i, size_t count)
{
    Bytes out = blocks.bytes;
    const size_t end = blocks.start[i] + blocks.length[i];
    out.insert(out.begin() + long(end), count, 0);
    const size_t length = blocks.length[i] + count;
    for (size_t k = 0; k < 4; ++k) out[blocks.start[i] - 4 + k] = static_cast<unsigned char>(length >> (8 * k));
    return out;
}

// The stream with the int at that record (a tag and four bytes) set to the value.
Bytes WithInt(const Bytes& bytes, size_t record, uint32_t value)
{
    Bytes out = bytes;
    for (size_t k = 0; k < 4; ++k) out[record + 1 + k] = static_cast<unsigned char>(value >> (8 * k));
    return out;
}

TEST_F(SavedGameTest, TrailingBytesAndFogValuesOutOfRangeFailTheLoad)
{
    const Blocks good = SaveAndStop();
    ASSERT_FALSE(HasFailure());
    // A fogged cell's record: fog 255, shade 255, not stamped.
    const Bytes fogged = {3, 0xFF, 0, 0, 0, 3, 0xFF, 0, 0, 0, 2};
    const auto found = std::search(good.bytes.begin(), good.bytes.end(), fogged.begin(), fogged.end());
    ASSERT_NE(found, good.bytes.end());
    const size_t fog = size_t(found - good.bytes.begin());
    const struct {
        const char* name;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"a byte after the main stream's last record", WithTrailingBytes(good, 2, 1),
         "Serialized main stream has 1 bytes after its last record"},
        {"zeros after the main stream's last record", WithTrailingBytes(good, 2, 4096),
         "Serialized main stream has 4096 bytes after its last record"},
        {"zeros after the script stream's last record", WithTrailingBytes(good, 1, 64),
         "Serialized script stream has 64 bytes after its last record"},
        {"fog at the integer limit", WithInt(good.bytes, fog, 0x80000000u),
         "Serialized map cell's fog -2147483648 or shade 255 is outside 0 to 255"},
        {"a shade above 255", WithInt(good.bytes, fog + 5, 256), "Serialized map cell's fog 255 or shade 256"},
        {"a negative fog", WithInt(good.bytes, fog, 0xFFFFFFFFu), "Serialized map cell's fog -1 or shade 255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(profiles.WriteSave(AvArray<unsigned char>(c.bytes), 1, 1));
        EXPECT_FALSE(app->LoadSavedGame());
        EXPECT_EQ(app->GetLevelGameObject(), nullptr);
        EXPECT_TRUE(mLog.contains(std::string("=== Load failed: ") + c.message));
    }
    // The stream as saved loads.
    ASSERT_TRUE(profiles.WriteSave(AvArray<unsigned char>(good.bytes), 1, 1));
    EXPECT_TRUE(app->LoadSavedGame());
}

TEST_F(SavedGameTest, ALoadFailingAfterTheTemplatesGivesTheGameItsOwnTemplatesBack)
{
    OpenAndChange();
    ASSERT_EQ(SaveByScript(), 1);
    AvArray<unsigned char> stream;
    ASSERT_TRUE(profiles.ReadSave(stream));
    app->StopGame();
    // The game's templates after the save: one template the saved game does not hold.
    std::filesystem::create_directories("res/xml/other");
    std::ofstream("res/xml/other/templates.xml")
        << R"(<root><templates><different><template type="different" subtype="rock" name="only_here">)"
           R"(<variant index="0" name="v"/></template></different></templates></root>)";
    const yasper::ptr<TemplatesReader> templates = TemplatesReader::GetInstance();
    ASSERT_TRUE(templates.IsValid());
    ASSERT_TRUE(templates->LoadFolder("other"));
    // Damaged in its last record: the load fails long after the templates were read.
    Bytes damaged(stream.begin(), stream.end());
    damaged[damaged.size() - 6] = 3;

    ASSERT_TRUE(profiles.WriteSave(AvArray<unsigned char>(damaged), 1, 1));
    EXPECT_FALSE(app->LoadSavedGame());
    ASSERT_EQ(TemplatesReader::GetInstance().GetRawPointer(), templates.GetRawPointer());
    EXPECT_EQ(templates->GetTemplateCount(), 1u);
    EXPECT_TRUE(templates->GetTemplate("only_here").IsValid());

    // A load that succeeds keeps the saved templates, and a later failing one leaves them in place.
    ASSERT_TRUE(profiles.WriteSave(stream, 1, 1));
    ASSERT_TRUE(app->LoadSavedGame());
    const size_t saved = templates->GetTemplateCount();
    EXPECT_FALSE(templates->GetTemplate("only_here").IsValid());
    EXPECT_GT(saved, 0u);
    app->StopGame();
    ASSERT_TRUE(profiles.WriteSave(AvArray<unsigned char>(damaged), 1, 1));
    EXPECT_FALSE(app->LoadSavedGame());
    EXPECT_FALSE(templates->GetTemplate("only_here").IsValid());
    EXPECT_EQ(templates->GetTemplateCount(), saved);
}

TEST_F(SavedGameTest, SerializerScriptErrorsFailTheSaveOrTheLoadCleanly)
{
    OpenAndChange();
    ASSERT_EQ(SaveByScript(), 1);
    const Bytes goodFile = ReadFile(savePath);
    // Saving: the binding answers 0 and the previous saved game stays.
    for (const char* function : {"initialize", "save", "save_lboard", "save_objects"}) {
        SetSerializerFailure(function);
        EXPECT_EQ(SaveByScript(), 0) << function;
        EXPECT_EQ(ReadFile(savePath), goodFile) << function;
        EXPECT_EQ(Board().scriptStream, nullptr) << function;
        EXPECT_EQ(Board().objectTable, nullptr) << function;
    }
    EXPECT_TRUE(mLog.contains("serializer.save_objects raised an error:"));
    // Loading: a saved game whose serializer fails in one of its load functions does not load.
    const struct {
        const char* failing;
        const char* called;
    } loads[] = {{"initialize_load", "initialize"}, {"load", "load"}, {"load_lboard", "load_lboard"}};
    for (const auto& c : loads) {
        SetSerializerFailure(c.failing);
        // The save itself passes: only the load raises.
        ASSERT_EQ(SaveByScript(), 1) << c.failing;
        app->StopGame();
        EXPECT_FALSE(app->LoadSavedGame()) << c.failing;
        EXPECT_EQ(app->GetLevelGameObject(), nullptr) << c.failing;
        EXPECT_EQ(app->GetLevelBoard(), nullptr) << c.failing;
        EXPECT_TRUE(mLog.contains(std::string("serializer.") + c.called + " raised an error:")) << c.failing;
        LoadOnThread(false);
        ASSERT_NE(app->GetLevelGameObject(), nullptr);
    }
}

TEST_F(SavedGameTest, AWriteThatCannotSucceedAnswersZeroAndThePreviousSaveStillLoads)
{
    OpenAndChange();
    ASSERT_EQ(SaveByScript(), 1);
    const Bytes goodFile = ReadFile(savePath);
    const std::string before = Dump(LevelGame());
    UserStat::Instance()->stock->SetValue("food", 1);
    // The write goes through a temporary file beside the saved game: a folder in its place stops it.
    std::filesystem::create_directory(savePath + ".tmp");
    EXPECT_EQ(SaveByScript(), 0);
    EXPECT_TRUE(mLog.contains("SaveGame: the game could not be saved"));
    EXPECT_FALSE(Count(mLog.text(), "=== Save completed (1, 1) ===") > 1);
    EXPECT_EQ(ReadFile(savePath), goodFile);
    std::filesystem::remove(savePath + ".tmp");

    app->StopGame();
    EXPECT_EQ(SaveByScript(), 0) << "no level game";
    LoadOnThread(true);
    ASSERT_NE(app->GetLevelGameObject(), nullptr);
    EXPECT_EQ(Dump(LevelGame()), before);
}

TEST_F(SavedGameTest, RemoveSaveIfLoadedDeletesOnlyTheOpenLevelsSave)
{
    OpenAndChange();
    ASSERT_EQ(SaveByScript(), 1);
    // A saved game of another level stays.
    AvArray<unsigned char> stream;
    ASSERT_TRUE(profiles.ReadSave(stream));
    ASSERT_TRUE(profiles.WriteSave(stream, 1, 2));
    manager->GetVm()->Call("dlg_mgr", "remove_save", ">");
    EXPECT_TRUE(std::filesystem::exists(savePath));
    ASSERT_TRUE(profiles.WriteSave(stream, 1, 1));
    manager->GetVm()->Call("dlg_mgr", "remove_save", ">");
    EXPECT_FALSE(std::filesystem::exists(savePath));
}

}  // namespace
