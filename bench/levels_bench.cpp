// The level reader on a generated large level, and units walking on the map it reads. The level: a
// templates file of 200 templates with three variants each, a main location of 220 rows by 93 columns
// (the grid under a 2048 x 1536 background) with 1500 items, and one sublevel of 60 by 40 with 150 items;
// all seeded. The first table times each phase of the read (templates, settings, passabilities, items)
// and whole reads of both locations, next to the 10 ms budget of one board update and the one-second goal
// for a level read without scripts. The second has 300 of the level's units walk to random cells while
// footprints land on their paths every second, with the cost of one board update's unit updates.

#include "BenchLevelBoard.h"
#include "BenchLevelGenerator.h"
#include "BenchTerrain.h"
#include "BenchTiming.h"
#include "engine/EngineLog.h"
#include "game/draw/DrawTestSupport.h"
#include "game/items/CoreItem.h"
#include "game/items/DifferentItem.h"
#include "game/items/TemplatesReader.h"
#include "game/items/Unit.h"
#include "game/map/IPriorityCluster.h"
#include "game/map/LevelsReader.h"
#include "game/map/MapCell.h"
#include "game/map/MapPath.h"
#include "game/map/PassMap.h"
#include "game/world/IPlayerProgress.h"
#include "script/services/XmlResource.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

using bench::BenchProfile;
using bench::CountingCluster;
using bench::LocationPlan;
using bench::MapFile;
using bench::SettingsFile;
using bench::TemplatesFile;
using bench::WriteFile;

constexpr double kBudgetMs = 10.0;
constexpr double kGoalMs = 1000.0;

void PrintRow(const char* what, const bench::Stats& s, const char* extra = "")
{
    bench::PrintBudgetRow(38, what, s, kBudgetMs, extra);
}

const LocationPlan kMain = {220, 93, 250, 300, 800, 50, 92, 6, true};  // 1 + 1 + 250 + ... = 1500 items
const LocationPlan kSublevel = {60, 40, 20, 20, 90, 5, 15, 0, false};  // 150 items

// ---- the board and the player ----

// The benchmark board with a map, cluster and priority cluster per location; it places the footprints
// of the items handed to it on their location's map, as the level board does.
class LevelBenchBoard : public bench::BenchLevelBoard<PassMap> {
public:
    yasper::ptr<PassMap> GetPassMap(int32_t index) override
    {
        const int32_t at = index < 0 ? current : index;
        if (at == 0) return map;
        yasper::ptr<PassMap>& slot = maps[at];
        if (!slot.IsValid()) slot = yasper::ptr<PassMap>(new PassMap(this));
        return slot;
    }
    yasper::ptr<MapCluster> GetCluster(int32_t index) override
    {
        const int32_t at = index < 0 ? current : index;
        if (at == 0) return cluster;
        yasper::ptr<MapCluster>& slot = clusters[at];
        if (!slot.IsValid()) slot = yasper::ptr<MapCluster>(new MapCluster(false));
        return slot;
    }
    int32_t GetCurrentLocation() const override { return current; }
    void SetCurrentLocation(int32_t index) override
    {
        current = index;
        GetPassMap(index);
        GetCluster(index);
    }
    IPriorityCluster* GetPriorityCluster(int32_t index) override { return &priorities[index]; }
    void CreateUnit(const yasper::ptr<Unit>& unit) override
    {
        unit->SetBoard(this);
        BenchLevelBoard::CreateUnit(unit);
    }
    void CreateBuilding(const yasper::ptr<CoreItem>& item, bool placeOnMap) override
    {
        item->SetBoard(this);
        const yasper::ptr<PassMap> location = GetPassMap(item->locationIndex);
        if (placeOnMap && location->TilesFit(item->GetTiles(), item->row, item->col, true))
            location->AddItem(item, false);
        else
            ++unplaced;
        BenchLevelBoard::CreateBuilding(item, placeOnMap);
    }

    int32_t current = 0;
    int32_t unplaced = 0;
    std::map<int32_t, yasper::ptr<PassMap>> maps;
    std::map<int32_t, yasper::ptr<MapCluster>> clusters;
    std::map<int32_t, CountingCluster> priorities;
};

// ---- level reading ----

struct LevelFiles {
    std::string folder;  // the game-mode folder's name
    std::string dir;     // its path, below res/xml
    std::string Path(const std::string& name) const { return dir + "/" + name; }
};

// One read of the level, phase by phase with the reader's own steps, into a fresh board; then both
// locations again with whole reads. Returns the board of the whole reads.
std::unique_ptr<LevelBenchBoard> ReadLevel(const LevelFiles& files, std::map<std::string, std::vector<double>>& times)
{
    auto timed = [&](const char* phase, const std::function<void()>& work) {
        const auto begin = std::chrono::steady_clock::now();
        work();
        times[phase].push_back(bench::MillisSince(begin));
    };
    TemplatesReader::ReleaseInstance();
    timed("templates (file of 200 x 3)", [&] { TemplatesReader::CreateInstance()->LoadFolder(files.folder); });
    {
        LevelBenchBoard board;
        LevelsReader reader;
        pugi::xml_document settings;
        pugi::xml_document map;
        timed("settings (main location)", [&] {
            LoadXmlResource(files.Path("level_settings1_1.xml").c_str(), settings);
            board.SetCurrentLocation(0);
            const pugi::xml_node level = settings.child("root").child("level");
            reader.ParseSettings(level, &board);
            reader.ParseBuildingsSettings(&board, level, 0);
            reader.ParseQuests(level, &board, 0);
        });
        timed("passabilities (220 x 93)", [&] {
            LoadXmlResource(files.Path("level1_1.xml").c_str(), map);
            reader.ParsePassabilities(map.child("root").child("passabilities"), &board);
        });
        timed("items (1500, footprints placed)", [&] {
            reader.ParseItems(map.child("root").child("items"), TemplatesReader::GetInstance().get(), &board);
        });
    }
    // The whole reads get templates fresh from the file too, as a level read after the templates file
    // meets them.
    TemplatesReader::CreateInstance()->LoadFolder(files.folder);
    std::unique_ptr<LevelBenchBoard> board(new LevelBenchBoard());
    bool read = true;
    timed("Read, main location", [&] {
        LevelsReader reader;
        read = reader.Read(board.get(), 1, 1, 0, files.Path("level1_1.xml")) && read;
    });
    timed("Read, sublevel (60 x 40, 150 items)", [&] {
        LevelsReader reader;
        read = reader.Read(board.get(), 1, 1, 1, files.Path("level1_1_1.xml")) && read;
    });
    if (!read) std::printf("  the level was not read: see the log\n");
    return board;
}

void PrintReadTable(const std::map<std::string, std::vector<double>>& times, LevelBenchBoard& board, int runs)
{
    std::printf("level reading: %d runs, %zu units and %zu other items handed over, %d not placed, %d rules\n", runs,
                board.units.size(), board.items.size(), board.unplaced, board.priorities[0].rules);
    const char* const order[] = {"templates (file of 200 x 3)", "settings (main location)",
                                 "passabilities (220 x 93)",    "items (1500, footprints placed)",
                                 "Read, main location",         "Read, sublevel (60 x 40, 150 items)"};
    std::vector<double> total(static_cast<size_t>(runs), 0.0);
    for (const char* phase : order) {
        const std::vector<double>& samples = times.at(phase);
        PrintRow(phase, bench::Summarise(samples));
    }
    for (int i = 0; i < runs; ++i)
        for (const char* phase : {order[0], order[4], order[5]}) total[static_cast<size_t>(i)] += times.at(phase)[i];
    const bench::Stats whole = bench::Summarise(total);
    char extra[96];
    std::snprintf(extra, sizeof(extra), "goal < %.0f ms: %s", kGoalMs, whole.max < kGoalMs ? "met" : "MISSED");
    PrintRow("templates + both reads", whole, extra);
}

// ---- walking ----

// 300 of the level's units walk to random free cells, driven in 10 ms board updates for 30 s of game
// time; a unit that arrives is sent to a new cell. Every second 10 footprints of 3 x 2 busy cells land
// two nodes ahead on walking units' paths, so those units search again when they reach them. The cost is
// that of one board update's unit updates.
void RunWalking(LevelBenchBoard& board, uint32_t seed)
{
    std::mt19937 rng(seed);
    board.speeds.unitSpeed = 8.0f;  // the sample's "UNIT_SPEED"
    board.SetCurrentLocation(0);
    PassMap& map = *board.map;
    // The level's scripts open the fog and the territory as the game goes; here all of it is open.
    const std::vector<MapCell*> free = bench::OpenWholeMap(map);
    std::uniform_int_distribution<size_t> pick(0, free.size() - 1);

    std::vector<yasper::ptr<Unit>> units;
    for (const yasper::ptr<Unit>& unit : board.units)
        if (unit->locationIndex == 0 && units.size() < 300) units.push_back(unit);
    int64_t started = 0;
    // A unit that finds no way to five random cells stands in a pocket; it is left standing.
    std::vector<bool> stuck(units.size(), false);
    const auto sendOff = [&](size_t index) {
        for (int32_t attempt = 0; attempt < 5; ++attempt) {
            const MapCell* target = free[pick(rng)];
            if (units[index]->TryRunToCell(1, target->row, target->col)) {
                ++started;
                return;
            }
        }
        stuck[index] = true;
    };
    for (size_t i = 0; i < units.size(); ++i) {
        units[i]->kindFlags = Unit::kWorker;
        units[i]->fsm.Init("run");
        sendOff(i);
    }

    yasper::ptr<ItemTiles> tiles(new ItemTiles());
    tiles->rect.width = 3;
    tiles->rect.height = 2;
    for (int32_t i = 0; i < 6; ++i) tiles->codes.push_back(CELL_BUSY);
    yasper::ptr<NVariant> house(new NVariant());
    house->tiles = tiles;
    std::uniform_int_distribution<size_t> pickUnit(0, units.size() - 1);
    std::vector<yasper::ptr<CoreItem>> placedItems;
    std::vector<double> times;
    for (int32_t tick = 1; tick <= 3000; ++tick) {
        if (tick % 100 == 0) {
            for (int32_t n = 0; n < 10; ++n) {
                const yasper::ptr<Unit>& unit = units[pickUnit(rng)];
                const size_t ahead = static_cast<size_t>(unit->nodeIndex) + 2;
                if (!unit->moving || ahead >= unit->path->nodes.size()) continue;
                const MapCell* cell = static_cast<const MapCell*>(unit->path->nodes[ahead]);
                if (!map.TilesFit(*tiles, cell->row, cell->col, false)) continue;
                yasper::ptr<CoreItem> item(new DifferentItem());
                item->SetBoard(&board);
                item->locationIndex = 0;
                item->subtype = "house";
                item->SetCell(cell->col, cell->row);
                item->variant = house;
                map.AddItem(item, false);
                placedItems.push_back(item);
            }
        }
        const auto begin = std::chrono::steady_clock::now();
        for (const yasper::ptr<Unit>& unit : units) unit->Update(10);
        times.push_back(bench::MillisSince(begin));
        for (size_t i = 0; i < units.size(); ++i)
            if (!units[i]->moving && !stuck[i]) sendOff(i);
    }
    const long long stuckCount = std::count(stuck.begin(), stuck.end(), true);
    char extra[160];
    std::snprintf(extra, sizeof(extra), "%lld walks started, %lld units in pockets, %zu footprints placed",
                  static_cast<long long>(started), stuckCount, placedItems.size());
    std::printf("walking on the level's map %d x %d (seed %u): %zu of its units, 3000 updates\n", map.rows, map.columns,
                seed, units.size());
    PrintRow("unit updates of one board update", bench::Summarise(times), extra);
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bench::UseSampleCosts();
    LevelFiles files;
    files.folder = "levels_bench-" + std::to_string(getpid());
    files.dir = "res/xml/" + files.folder;
    mkdir("res", 0755);
    mkdir("res/xml", 0755);
    mkdir(files.dir.c_str(), 0755);
    std::mt19937 rng(2026);
    WriteFile(files.Path("templates.xml"), TemplatesFile());
    WriteFile(files.Path("level_settings1_1.xml"), SettingsFile("LEVEL_1_1"));
    WriteFile(files.Path("level1_1.xml"), MapFile(kMain, rng));
    WriteFile(files.Path("level_settings1_1_1.xml"), SettingsFile("CAVE"));
    WriteFile(files.Path("level1_1_1.xml"), MapFile(kSublevel, rng));
    const std::string logPath = files.dir + "/log.txt";
    EngineLogOpen(logPath.c_str(), "levels_bench", "1", false);
    BenchProfile profile(files.folder);
    drawtest::FakeImageHost images;
    images.AddImage("IMG_I_BUILDING_REMOVE_RBAR", 32, 32);  // every building's round bar

    std::map<std::string, std::vector<double>> times;
    std::unique_ptr<LevelBenchBoard> board;
    // Each run starts with the items of the one before released, so the pools have their slabs.
    for (int i = 0; i < runs; ++i) {
        board.reset();
        board = ReadLevel(files, times);
    }
    PrintReadTable(times, *board, runs);
    RunWalking(*board, 2026);

    EngineLogClose();
    std::ifstream log(logPath);
    int errors = 0;
    for (std::string line; std::getline(log, line);)
        if (line.find("ERROR") != std::string::npos && ++errors <= 3) std::printf("  log: %s\n", line.c_str());
    if (errors) std::printf("  %d error lines in the log\n", errors);
    for (const char* name : {"templates.xml", "level_settings1_1.xml", "level1_1.xml", "level_settings1_1_1.xml",
                             "level1_1_1.xml", "log.txt"})
        std::remove(files.Path(name).c_str());
    rmdir(files.dir.c_str());
    return 0;
}
