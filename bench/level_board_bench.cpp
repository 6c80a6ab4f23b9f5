// The level board's per-tick update on a generated level: 3,000 items with drawers (the generator's
// templates with one picture each), 200 of them workers walking to random cells, five managers whose
// scripts do nothing, and the board's own work for 10,000 ticks of 10 ms, the managers' 2nd and 50th,
// the tips' 25th and the highlights' 100th tick cadences included. Prints the mean, median, 99th
// percentile and worst milliseconds of one LevelBoard::Update(10) against the 10 ms tick.
//
// Then the board's draw with the camera in the middle of the map: the milliseconds of one frame's
// visibility and depth sorting, and of the whole frame (background, the twelve item layers, the board's
// own pictures), through the OpenGL back end on a 1024 x 768 window (headless with
// SDL_VIDEODRIVER=offscreen; without a window the frame is drawn into no target and only the board's own
// work is timed); and the microseconds of one FindHoverItemAt over 500 click candidates.
//
// Last it saves the level as the level game does (native block, script parts through a serializer script
// that writes each object's handle and id, core record) and loads it back into a new board, and prints the
// milliseconds of each.

#include "BenchLevelBoard.h"
#include "BenchLevelGenerator.h"
#include "BenchTiming.h"
#include "engine/EngineLog.h"
#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyImage.h"
#include "game/draw/DrawTestSupport.h"
#include "game/items/TemplatesReader.h"
#include "game/items/Unit.h"
#include "game/level/ILevelApp.h"
#include "game/level/ILevelGame.h"
#include "game/level/ILevelHud.h"
#include "game/level/ItemAnswersScript.h"
#include "game/level/LBoardSaveFunctions.h"
#include "game/level/LevelBoard.h"
#include "game/level/NCamera.h"
#include "game/map/LevelsReader.h"
#include "game/map/MapCell.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/lib/NPrecompileTP.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/ToolsFakeHost.h"
#include "script/lib/TpImport.h"
#include "script/services/EventsManager.h"
#include "script/services/NGlobals.h"
#include "serialize/SavedGameStream.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeRegistries.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Sexy;

namespace {

constexpr double kTickMs = 10.0;
constexpr int32_t kTicks = 10000;

// 1 headquarters + 1 no-fog item + 499 houses + 200 workers + 1894 trees + 100 no-fog trees + 300 stones
// + 5 bridges = 3,000 items.
const bench::LocationPlan kLevel = {300, 120, 499, 200, 1894, 100, 300, 5, true};

// Every variant draws one picture.
const char* const kDrawer =
    "<images><i uid=\"01\" name=\"default\" image=\"IMG_BENCH_ITEM\" layer=\"normal\"/></images>";

// Managers, interface and items whose scripts do nothing. The bench's item classes derive from the
// native ones, which have no message handlers or extra start of their own.
std::string ItemClass(const char* name, const char* base)
{
    return leveltest::ItemAnswersClass(name, base,
                                       {"on_msg(self, name, p1='', p2='', params=None)",
                                        "on_msg_now(self, name, p1='', p2='', params=None)", "extra_init(self)"});
}

// A manager class whose per-tick, reset and message methods do nothing.
std::string ManagerClass(const char* name, const char* base)
{
    std::string text = std::string("class ") + name + "(" + base + "):\n";
    for (const char* method : {"on_update(self, dt)", "on_rare_update(self, dt)", "Reset_cache(self)",
                               "on_msg(self, name, p1='', p2='', params=None)"})
        text += std::string("    def ") + method + ":\n        pass\n";
    return text;
}

const std::string kLevelScript =
    ManagerClass("UnitsManager", "UnitsMgr_class") + ManagerClass("BuildingsManager", "BuildingsMgr_class") +
    ManagerClass("TasksManager", "TasksMgr_class") + ManagerClass("EventsManager", "EventsMgr_class") +
    ManagerClass("QuestsManager", "QuestsMgr_class") +
    R"(MANAGERS = {'units_mgr': UnitsManager, 'buildings_mgr': BuildingsManager, 'tasks_mgr': TasksManager,
            'events_mgr': EventsManager, 'quests_mgr': QuestsManager}
class Ui:
    def __init__(self, data):
        self.cdata = data
)" + ItemClass("House", "Building") +
    ItemClass("Thing", "DifferentItem") + ItemClass("Walker", "Unit") +
    R"(def create_mgr(name, data):
    return MANAGERS[name](data)
def create_ui(data):
    return Ui(data)
def Set_level_board(board):
    pass
def reset():
    pass
def create_building(t, s, data):
    return House(data)
def create_item(t, s, data):
    return Thing(data)
def create_unit(t, s, data):
    return Walker(data)
)";

const char* const kGlobals = R"(<globals>
  <String id="SCRIPTS" value="level_board"/>
  <Float id="UNIT_SPEED" value="8"/>
  <Float id="GENERAL_SPEED" value="10"/>
  <Float id="BARB_SPEED" value="6"/>
  <Float id="BARB_RUN_SPEED" value="12"/>
  <Float id="RAPTOR_SPEED" value="9"/>
  <Float id="RAPTOR_RUN_SPEED" value="16"/>
  <Float id="CHEAT_BOOST_VALUE" value="3"/>
</globals>)";

// The two field templates the bootstrap looks up, after the generated ones.
std::string Templates()
{
    std::string text = bench::TemplatesFile(kDrawer);
    const std::string fields =
        "<different><template type=\"different\" subtype=\"field\" name=\"farm_field1\"><variant index=\"0\" "
        "name=\"v\"/></template><template type=\"different\" subtype=\"field\" name=\"forester_field1\"><variant "
        "index=\"0\" name=\"v\"/></template>";
    text.replace(text.find("<different>"), 11, fields);
    return text;
}

// The board with build-priority clusters that only count the settings' rules.
class BenchBoard : public LevelBoard {
public:
    IPriorityCluster* GetPriorityCluster(int32_t locationIndex) override { return &priorities[locationIndex]; }
    std::map<int32_t, bench::CountingCluster> priorities;
};

// The benchmark times the board alone: its interface and application answer every call with nothing, as
// a level with no one watching it would.
class BenchHud : public ILevelHud {
public:
    yasper::ptr<NVmItem> GetVmItem() override { return holder; }
    tinypy::tp_obj GetScriptHandle(NVm*) override { return tinypy::tp_None; }
    void PostMessage(const AvString&, const AvString&, const AvString&,
                     const AvHashDict<std::string, std::string>&) override
    {}
    void RestartSignal(const AvString&, int) override {}
    void ShowPopupMenu(const yasper::ptr<CoreItem>&, TPoint<float>) override {}
    void HidePopupMenu() override {}
    bool IsPopupMenuVisible() override { return false; }
    // The benchmark's interface never shows the level's hint, so there is none to hide.
    bool IsHelpBubbleShown() override { return false; }
    void HideHelpBubble() override {}
    bool AreTipsSuppressed() override { return false; }
    bool IsOver() override { return true; }
    std::vector<Sexy::TRect<int32_t>> GetPanelsInView() override { return {}; }
    // The benchmark measures the board: an interface without panels or effects shows nothing.
    void ShowBuildButton(bool, bool) override {}
    void BlinkBuildButton(int) override {}
    void HideBuildButton() override {}
    void PrepareToSerialize() override {}
    void StartComet(const yasper::ptr<CoreItem>&, const AvString&, const AvString&, bool, TPoint<float>,
                    TPoint<float>) override
    {}
    int AddOverEffect(const AvString&, TPoint<float>) override { return -1; }
    int AddXmlOverEffect(const AvString&, TPoint<float>) override { return -1; }
    void SuppressTipsBox() override {}
    yasper::ptr<NVmItem> holder;
};

class BenchGame : public ILevelGame {
public:
    bool IsPaused() override { return false; }
    bool PreStart(int32_t, int32_t, int32_t, bool) override { return true; }
    void Start(bool) override {}
};

class BenchApp : public ILevelApp {
public:
    BenchApp() { ILevelApp::Set(this); }
    ~BenchApp() override { ILevelApp::Set(nullptr); }
    ILevelGame* GetLevelGame() override { return &game; }
    ILevelHud* GetHud() override { return &hud; }
    LevelBoard* GetLevelBoard() override { return board; }
    void ApplyCursorImage() override {}
    void ApplyMoveCursorImage() override {}
    void RestartScreenFade() override {}
    void AllowSingleDialogs(bool) override {}
    void CallDialogsMethod(const char*) override {}
    // The benchmark has no dialog manager: nothing asks, opens or lists a dialog, and nothing closes.
    void TryToClose() override {}
    void OpenDialog(const AvString&, const AvString&, const VariantDict&) override {}
    bool GetDialogsDebugInfo(std::u16string*) override { return false; }
    bool IsCheatMode() const override { return false; }
    bool IsShuttingDown() override { return false; }
    void SetGameRunning(bool) override {}
    bool IsLevelOpen() override { return true; }
    bool IsSwitchingLevels() override { return false; }
    void StartSublevelFade(int32_t) override {}
    bool AreEffectsEnabled() override { return true; }
    void LoadResourceGroup(const AvString&) override {}
    void DeleteResourceGroup(const AvString&) override {}
    BenchGame game;
    BenchHud hud;
    LevelBoard* board = nullptr;
};

// The image host with the window the pictures are made for.
class WindowImageHost : public drawtest::FakeImageHost {
public:
    KWindow* GetWindow() override { return window; }
    KWindow* window = nullptr;
};

constexpr int32_t kFrames = 300;
constexpr int32_t kHoverTests = 20000;

void MeasureDrawing(LevelBoard& board, const PassMap& map, KWindow* window)
{
    const float middleX = std::max(0.0f, static_cast<float>(map.columns) * 11.0f - NCamera::kHalfWidth);
    const float middleY = std::max(0.0f, static_cast<float>(map.rows) * 3.5f - NCamera::kHalfHeight);
    board.camera->position = TPoint<float>(middleX, middleY);
    Graphics g;
    std::vector<double> visibility;
    std::vector<double> frames;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        auto begin = std::chrono::steady_clock::now();
        board.CollectVisibleItems();
        visibility.push_back(bench::MillisSince(begin));
        if (window) window->setWorldView(0, 0, 0, 1, true);
        begin = std::chrono::steady_clock::now();
        board.Draw(&g);
        Graphics::FlushBatching();
        if (window) window->flipBackBuffer(true);
        frames.push_back(bench::MillisSince(begin));
    }
    const bench::Stats v = bench::Summarise(visibility);
    const bench::Stats f = bench::Summarise(frames);
    std::printf("LevelBoard::Draw with the camera at (%.0f, %.0f), %zu items on screen, %s, %d frames\n", middleX,
                middleY, board.drawList.size(), window ? "OpenGL back end, 1024 x 768" : "no window", kFrames);
    std::printf("  visibility and sorting  mean %.3f ms  median %.3f ms  p99 %.3f ms  worst %.3f ms\n", v.mean,
                v.median, v.p99, v.max);
    std::printf("  whole frame             mean %.3f ms  median %.3f ms  p99 %.3f ms  worst %.3f ms  (goal: under "
                "8 ms)\n",
                f.mean, f.median, f.p99, f.max);

    // 500 candidates: the on-screen items first, then others of the level.
    board.clickCandidates.clear();
    for (const yasper::ptr<CoreItem>& item : board.drawList)
        if (board.clickCandidates.size() < 500) board.clickCandidates.push_back(item);
    for (const yasper::ptr<CoreItem>& item : board.allItems->items)
        if (board.clickCandidates.size() < 500) board.clickCandidates.push_back(item);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32_t> px(0, 1023);
    std::uniform_int_distribution<int32_t> py(0, 767);
    int32_t hits = 0;
    AvString part;
    const auto begin = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < kHoverTests; ++i) {
        const int32_t x = px(rng) + static_cast<int32_t>(middleX);
        const int32_t y = py(rng) + static_cast<int32_t>(middleY);
        if (board.FindHoverItemAt(x, y, &part).IsValid()) ++hits;
    }
    const double micros = bench::MillisSince(begin) * 1000.0 / kHoverTests;
    std::printf("LevelBoard::FindHoverItemAt over %zu candidates: %.2f us per test (%d of %d points hit an item; "
                "goal: under 500 us)\n",
                board.clickCandidates.size(), micros, hits, kHoverTests);
}

// A serializer script that keeps, per object, its handle and object id in the script stream.
const char* const kSerializerScript = R"(COUNT = [0]
def initialize(loading):
    COUNT[0] = 0
def save(obj, index):
    COUNT[0] = COUNT[0] + 1
    LBoard.AppendInt(COUNT[0])
    LBoard.AppendInt(index)
    return COUNT[0]
def load(handle):
    LBoard.ReadInt()
    return LBoard.GetCDataByUIID(LBoard.ReadInt())
def save_lboard():
    return 0
def load_lboard(handle):
    pass
def save_objects():
    pass
def dispose():
    pass
)";

LevelBoard* gSavingBoard = nullptr;

SerializeContainer* SavingStream(tinypy::tp_machine*)
{
    return gSavingBoard ? gSavingBoard->scriptStream : nullptr;
}

bool SavingHasTable(tinypy::tp_machine*)
{
    return gSavingBoard && gSavingBoard->objectTable;
}

// The save functions and the serializer module in every new board's machine.
void InstallSaveModules(LevelBoard*, NVm* vm)
{
    static const std::string code = tinypy::ScriptCompiler::Compile(kSerializerScript, "serializer.py", false);
    tinypy::tp_machine* tp = vm->GetMachine();
    const tinypy::tp_obj module = tinypy::tp_make_dict(tp);
    tinypy::tp_set(tp, tinypy::tp_get_builtins(tp), tinypy::tp_make_string("LBoard"), module);
    LBoardSaveFunctions::Register<&SavingStream, &SavingHasTable>(tp, module);
    tinypy::tp_import_cstr(tp, nullptr, "serializer", code.data(), static_cast<int32_t>(code.size()));
}

AvArray<unsigned char> SaveLevel(const yasper::ptr<LevelBoard>& board)
{
    gSavingBoard = board.get();
    SerializeContainer main;
    SerializeContainer script;
    LevelBoard::ScriptStreamScope streams(*board, &script, nullptr);
    board->GetVm()->Call("serializer", "initialize", "b>", false);
    yasper::ptr<LevelBoard> self = board;
    LevelBoard::SerializeBoardRecord(&main, &self);
    std::unique_ptr<SerializeContainer> table(main.BuildObjectTable());
    LevelBoard::ScriptStreamScope withTable(*board, &script, table.get());
    board->DoPythonPart(&main);
    board->SerializeCore(&main);
    board->GetVm()->Call("serializer", "save_objects", ">");
    AvArray<unsigned char> out;
    AssembleSavedGame(*table, script, main, &out);
    board->GetVm()->Call("serializer", "dispose", ">");
    return out;
}

yasper::ptr<LevelBoard> LoadLevel(const AvArray<unsigned char>& bytes)
{
    SerializeContainer table;
    SerializeContainer script;
    SerializeContainer main;
    SplitSavedGame(bytes.data(), bytes.size(), &table, &script, &main);
    main.LinkObjectTable(&table);
    yasper::ptr<LevelBoard> read;
    LevelBoard::SerializeBoardRecord(&main, &read);
    read->SetLocationActive(read->currentLocation, false);
    ILevelBoard::SetCurrentGameBoard(read.get());
    gSavingBoard = read.get();
    read->RelinkAfterLoad();
    {
        LevelBoard::ScriptStreamScope streams(*read, &script, &main);
        read->GetVm()->Call("serializer", "initialize", "b>", true);
        read->DoPythonPart(&main);
        read->SerializeCore(&main);
        read->InitScriptPartLoaded();
        read->GetVm()->Call("serializer", "dispose", ">");
    }
    main.CheckRawReferences();
    ClearSerializeRegistries();
    read->SetLocationActive(read->currentLocation, true);
    return read;
}

}  // namespace

// The processor time this thread has used, in milliseconds.
static double ThreadCpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

int main()
{
    bench::UseSampleCosts();
    char dirTemplate[] = "/tmp/level_board_bench-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir || chdir(dir) != 0) return 1;
    for (const char* folder : {"res", "res/scripts", "res/xml", "res/xml/bench"}) mkdir(folder, 0755);
    std::mt19937 rng(2026);
    bench::WriteFile("res/scripts/level_board.py", kLevelScript);
    bench::WriteFile("res/xml/globals.xml", kGlobals);
    bench::WriteFile("res/xml/bench/templates.xml", Templates());
    bench::WriteFile("res/xml/bench/level_settings1_1.xml", bench::SettingsFile("LEVEL_1_1"));
    bench::WriteFile("res/xml/bench/level1_1.xml", bench::MapFile(kLevel, rng));
    EngineLogOpen("log.txt", "level_board_bench", "1", false);

    bench::BenchProfile profile("bench");
    installRenderBackends();
    std::unique_ptr<KWindow> window(createWindow(K_RENDERER_GL, 0));
    if (window && !window->createGameWindow(1024, 768, 32, true, "Harrowind level board benchmark", 0)) window.reset();
    if (window) window->setMaxFrameRate(-1);
    WindowImageHost images;
    images.window = window.get();
    // Items are half-transparent squares with a darker border.
    SexyImage* item = images.AddImage("IMG_BENCH_ITEM", 64, 64);
    std::vector<uint32_t> pixels(64 * 64);
    for (int32_t i = 0; i < 64 * 64; ++i) {
        const bool border = i % 64 < 2 || i % 64 > 61 || i / 64 < 2 || i / 64 > 61;
        pixels[static_cast<size_t>(i)] = border ? 0xFF204010u : 0x9060B040u;
    }
    item->SetPixels(pixels.data(), 64, 64);
    // The cel frames the resource loader gives every picture: without them the board draws no item.
    item->EnsureFrames();
    images.AddImage("IMG_I_BUILDING_REMOVE_RBAR", 32, 32);  // every building's round bar
    tptest::FakeScriptHost host;
    NPrecompileTP precompiler;
    NGlobals globals;
    globals.Load("res/xml/globals.xml");
    NGlobals::SetApplicationGlobals(&globals);
    precompiler.AddScripts("level_board");
    precompiler.Run();
    host.precompiler = &precompiler;
    yasper::ptr<TemplatesReader> templates = TemplatesReader::CreateInstance();
    templates->LoadFolder("bench");
    yasper::ptr<UserLevelInfo> levelInfo = UserLevelInfo::Create();
    UserStat::Create();
    new EventsManager();
    BenchApp app;
    const std::function<void(LevelBoard*, NVm*)> previousHook = LevelBoard::ScriptFunctionsHook();
    LevelBoard::ScriptFunctionsHook() = &InstallSaveModules;

    yasper::ptr<BenchBoard> board(new BenchBoard());
    app.board = board.get();
    ILevelBoard::SetCurrentGameBoard(board.get());
    board->InitScriptPart(yasper::static_pointer_cast<LevelBoard>(board));
    LevelsReader reader;
    if (!reader.Read(board.get(), 1, 1, 0, "res/xml/bench/level1_1.xml")) {
        std::fprintf(stderr, "the generated level could not be read (see %s/log.txt)\n", dir);
        return 1;
    }
    board->SetLocationActive(0, true);

    // The whole map and every item are open, as the scripts leave them late in a level.
    PassMap& map = *board->GetPassMap(0);
    const std::vector<MapCell*> free = bench::OpenWholeMap(map);
    std::uniform_int_distribution<size_t> pick(0, free.size() - 1);
    std::vector<yasper::ptr<Unit>> units;
    int32_t items = 0;
    int32_t withDrawers = 0;
    for (const yasper::ptr<CoreItem>& item : board->allItems->items) {
        // Out of the fog, so they are drawn and take the pointer.
        item->inFog = false;
        item->partlyInFog = false;
        item->revealed = true;
        ++items;
        if (item->drawer.GetMembers().Count() > 0) ++withDrawers;
        const yasper::ptr<Unit> unit = yasper::dynamic_pointer_cast<Unit>(item);
        if (unit.IsValid()) units.push_back(unit);
    }
    int64_t walks = 0;
    const auto sendOff = [&](const yasper::ptr<Unit>& unit) {
        for (int32_t attempt = 0; attempt < 5; ++attempt) {
            const MapCell* target = free[pick(rng)];
            if (unit->TryRunToCell(1, target->row, target->col)) {
                ++walks;
                return;
            }
        }
    };
    for (const yasper::ptr<Unit>& unit : units) {
        unit->kindFlags = Unit::kWorker;
        unit->fsm.Init("run");
        sendOff(unit);
    }

    std::vector<double> times;
    times.reserve(kTicks);
    for (int32_t tick = 1; tick <= kTicks; ++tick) {
        const auto begin = std::chrono::steady_clock::now();
        board->Update(10);
        times.push_back(bench::MillisSince(begin));
        for (const yasper::ptr<Unit>& unit : units)
            if (!unit->moving) sendOff(unit);
    }
    const bench::Stats s = bench::Summarise(times);
    // The ticks by the slowest cadence that runs on them.
    struct Cadence {
        const char* what;
        int32_t every;
        std::vector<double> samples;
    };
    Cadence cadences[] = {{"every 100th (highlights)", 100, {}},
                          {"every 50th (rare manager update)", 50, {}},
                          {"every 25th (tips)", 25, {}},
                          {"other even (manager update)", 2, {}},
                          {"odd", 1, {}}};
    for (int32_t tick = 1; tick <= kTicks; ++tick) {
        for (Cadence& cadence : cadences) {
            if (tick % cadence.every == 0) {
                cadence.samples.push_back(times[static_cast<size_t>(tick - 1)]);
                break;
            }
        }
    }
    std::printf("LevelBoard::Update(10) on a generated level of %d x %d: %d items (%d with drawers), %zu walking "
                "units (%lld walks), five managers with empty scripts, %d ticks\n",
                map.rows, map.columns, items, withDrawers, units.size(), static_cast<long long>(walks), kTicks);
    std::printf("  mean %.3f ms  median %.3f ms  p99 %.3f ms  worst %.3f ms  (mean %.1f%% of the %.0f ms tick; "
                "goal: mean under 2 ms)\n",
                s.mean, s.median, s.p99, s.max, 100.0 * s.mean / kTickMs, kTickMs);
    for (const Cadence& cadence : cadences) {
        const bench::Stats c = bench::Summarise(cadence.samples);
        std::printf("    %-34s %5zu ticks  mean %8.3f ms  median %8.3f ms  worst %8.3f ms\n", cadence.what,
                    cadence.samples.size(), c.mean, c.median, c.max);
    }

    MeasureDrawing(*board, map, window.get());
    // Saving and loading the level as it stands after the ticks.
    constexpr int32_t kRounds = 5;
    std::vector<double> saves;
    std::vector<double> saveCpu;
    std::vector<double> loads;
    std::vector<double> constructions;
    size_t savedBytes = 0;
    for (int32_t round = 0; round < kRounds; ++round) {
        const double cpuBegin = ThreadCpuMillis();
        auto begin = std::chrono::steady_clock::now();
        const AvArray<unsigned char> bytes = SaveLevel(yasper::static_pointer_cast<LevelBoard>(board));
        saves.push_back(bench::MillisSince(begin));
        saveCpu.push_back(ThreadCpuMillis() - cpuBegin);
        savedBytes = bytes.size();
        begin = std::chrono::steady_clock::now();
        yasper::ptr<LevelBoard> loaded = LoadLevel(bytes);
        loads.push_back(bench::MillisSince(begin));
        begin = std::chrono::steady_clock::now();
        {
            yasper::ptr<LevelBoard> blank(new LevelBoard());
        }
        constructions.push_back(bench::MillisSince(begin));
        ILevelBoard::SetCurrentGameBoard(board.get());
    }
    const bench::Stats save = bench::Summarise(saves);
    const bench::Stats load = bench::Summarise(loads);
    const bench::Stats construction = bench::Summarise(constructions);
    std::printf("Saving and loading that level (%zu bytes, %d rounds; goal: a save under 200 ms)\n", savedBytes,
                kRounds);
    // The processor time tells the save's own work apart from the waits of a busy machine.
    std::printf("  save  median %8.3f ms  worst %8.3f ms  (processor time median %.3f ms)\n", save.median, save.max,
                bench::Summarise(saveCpu).median);
    std::printf("  load  median %8.3f ms  worst %8.3f ms  (of which a new board's construction, with its three "
                "60 ms pauses: median %.3f ms)\n",
                load.median, load.max, construction.median);

    ILevelBoard::SetCurrentGameBoard(nullptr);
    LevelBoard::ScriptFunctionsHook() = previousHook;
    board.release();
    UserStat::ReleaseInstance();
    UserLevelInfo::ReleaseInstance();
    TemplatesReader::ReleaseInstance();
    NGlobals::SetApplicationGlobals(nullptr);
    EventsManager::Release();
    EngineLogClose();
    std::system((std::string("rm -rf '") + dir + "'").c_str());
    return 0;
}
