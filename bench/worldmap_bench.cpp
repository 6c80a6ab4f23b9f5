// The world map's searches on generated maps of level size (220 rows by 93 columns, the grid under a
// 2048 x 1536 background) and twice that in each direction: a quarter of the cells under busy
// footprints, plus roads, water and slow ground, all seeded. Each operation is printed next to the 10 ms
// budget of one board update; the path searches also next to a plain Dijkstra over the same graph. Last,
// 300 units walk on the level-sized map while footprints land on their paths.

#include "BenchLevelBoard.h"
#include "game/items/DifferentItem.h"
#include "game/items/ILevelBoard.h"
#include "game/items/Unit.h"
#include "game/items/UnitSpeeds.h"
#include "game/map/MapCell.h"
#include "game/map/MapCluster.h"
#include "game/map/MapPath.h"
#include "game/map/PassMap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

using namespace Sexy;

namespace {

constexpr double kBudgetMs = 10.0;

class CountingMap : public PassMap {
public:
    void AdjacentCost(void* state, std::vector<micropather::StateCost>* adjacent) override
    {
        ++expanded;
        PassMap::AdjacentCost(state, adjacent);
    }
    long expanded = 0;
};

using BenchBoard = bench::BenchLevelBoard<CountingMap>;

void UseSampleCosts()
{
    const float costs[] = {-1.0f, 1.5f, 1.0f, 0.4f, 0.7f, 0.6f, 2.0f, 1.0f, 0.7f, 1.0f};
    for (int32_t i = 0; i < 10; ++i) MapCell::SetCostEntry(i, costs[i]);
}

double MillisSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Stats {
    double median = 0, p99 = 0, max = 0;
};

Stats Summarise(std::vector<double> samples)
{
    Stats s;
    if (samples.empty()) return s;
    std::sort(samples.begin(), samples.end());
    s.median = samples[samples.size() / 2];
    s.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    s.max = samples.back();
    return s;
}

void PrintRow(const char* what, const Stats& s, const char* extra = "")
{
    std::printf("  %-34s median %8.3f ms  p99 %8.3f ms  max %8.3f ms  (%5.1f%% of %.0f ms at max) %s\n", what, s.median,
                s.p99, s.max, 100.0 * s.max / kBudgetMs, kBudgetMs, extra);
}

// Generates the map: earth with patches of stones, slow ground and water, roads, and 3x2 busy
// footprints until a quarter of the cells are busy.
std::vector<yasper::ptr<CoreItem>> Generate(BenchBoard& board, int32_t rows, int32_t columns, std::mt19937& rng)
{
    PassMap& map = *board.map;
    map.CreateGrid(&board, rows, columns);
    std::uniform_int_distribution<int32_t> rowOf(0, rows - 1);
    std::uniform_int_distribution<int32_t> colOf(0, columns - 1);
    auto patch = [&](int32_t code, int32_t count, int32_t size) {
        for (int32_t n = 0; n < count; ++n) {
            const int32_t r0 = rowOf(rng), c0 = colOf(rng);
            for (int32_t r = r0; r < std::min(rows, r0 + size * 2); ++r)
                for (int32_t c = c0; c < std::min(columns, c0 + size); ++c) map.SetCellType(code, r, c);
        }
    };
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) map.SetCellType(CELL_FREE_EARTH, r, c);
    patch(CELL_FREE_STONES, rows * columns / 400, 4);
    patch(CELL_FREE_SLOW, rows * columns / 600, 4);
    patch(CELL_WATER, rows * columns / 1500, 5);
    for (int32_t n = 0; n < rows / 10; ++n) {
        const int32_t r = rowOf(rng);
        for (int32_t c = 0; c < columns; ++c) map.SetCellType(CELL_FREE_ROAD, r, c);
    }
    for (MapCell* cell : map.cells) {
        cell->fog = 0;
        cell->accessible = true;
    }
    yasper::ptr<ItemTiles> tiles(new ItemTiles());
    tiles->rect.width = 3;
    tiles->rect.height = 2;
    for (int32_t i = 0; i < 6; ++i) tiles->codes.push_back(CELL_BUSY);
    yasper::ptr<NVariant> variant(new NVariant());
    variant->tiles = tiles;
    std::vector<yasper::ptr<CoreItem>> items;
    int64_t busy = 0;
    while (busy * 4 < static_cast<int64_t>(rows) * columns) {
        yasper::ptr<CoreItem> item(new DifferentItem());
        item->locationIndex = 0;
        item->subtype = (items.size() % 3 == 0) ? "tree" : "house";
        item->SetCell(colOf(rng), rowOf(rng));
        item->variant = variant;
        item->sortOutline = yasper::ptr<AvArray<NCell>>(new AvArray<NCell>());
        item->SetBoard(&board);
        if (!map.TilesFit(*tiles, item->row, item->col, false)) continue;
        map.AddItem(item, false);
        items.push_back(item);
        busy = 0;
        for (const MapCell* cell : map.cells) busy += cell->type == CELL_BUSY;
    }
    return items;
}

std::vector<MapCell*> FreeCells(const PassMap& map)
{
    std::vector<MapCell*> out;
    for (MapCell* cell : map.cells)
        if (cell->type != CELL_BUSY && cell->type != CELL_NONE && cell->type != CELL_WATER) out.push_back(cell);
    return out;
}

// The same graph searched by a plain Dijkstra with a binary heap.
double Dijkstra(PassMap& map, MapCell* start, MapCell* end, long* expanded)
{
    std::unordered_map<void*, float> best;
    using Entry = std::pair<float, void*>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    std::vector<micropather::StateCost> adjacent;
    best[start] = 0;
    open.push({0.0f, start});
    while (!open.empty()) {
        const Entry top = open.top();
        open.pop();
        if (top.first > best[top.second]) continue;
        if (top.second == end) return top.first;
        ++*expanded;
        adjacent.clear();
        map.PassMap::AdjacentCost(top.second, &adjacent);
        for (const micropather::StateCost& step : adjacent) {
            if (!step.state || !(step.cost < micropather::kImpassable)) continue;
            const float cost = top.first + step.cost;
            auto it = best.find(step.state);
            if (it != best.end() && it->second <= cost) continue;
            best[step.state] = cost;
            open.push({cost, step.state});
        }
    }
    return -1;
}

void RunOn(int32_t rows, int32_t columns, uint32_t seed)
{
    std::mt19937 rng(seed);
    BenchBoard board;
    UseSampleCosts();
    const std::vector<yasper::ptr<CoreItem>> items = Generate(board, rows, columns, rng);
    CountingMap& map = *board.map;
    const std::vector<MapCell*> free = FreeCells(map);
    std::uniform_int_distribution<size_t> pick(0, free.size() - 1);
    std::printf("map %d x %d (seed %u): %zu items, %zu free cells\n", rows, columns, seed, items.size(), free.size());

    const yasper::ptr<CoreItem> none;
    yasper::ptr<MapPath> path(new MapPath());
    std::vector<std::pair<MapCell*, MapCell*>> pairs;
    for (int32_t i = 0; i < 1000; ++i) pairs.emplace_back(free[pick(rng)], free[pick(rng)]);

    std::vector<double> times;
    std::vector<double> nodes;
    int32_t solved = 0;
    for (const auto& pair : pairs) {
        map.expanded = 0;
        const auto begin = std::chrono::steady_clock::now();
        solved += map.FindPath(pair.first, pair.second, 0, none, path, none) ? 1 : 0;
        times.push_back(MillisSince(begin));
        nodes.push_back(static_cast<double>(map.expanded));
    }
    const Stats nodeStats = Summarise(nodes);
    char extra[160];
    std::snprintf(extra, sizeof(extra), "nodes median %.0f p99 %.0f max %.0f, %d solved", nodeStats.median,
                  nodeStats.p99, nodeStats.max, solved);
    PrintRow("FindPath, 1000 random pairs", Summarise(times), extra);

    times.clear();
    nodes.clear();
    for (int32_t i = 0; i < 200; ++i) {
        long expanded = 0;
        const auto begin = std::chrono::steady_clock::now();
        Dijkstra(map, pairs[static_cast<size_t>(i)].first, pairs[static_cast<size_t>(i)].second, &expanded);
        times.push_back(MillisSince(begin));
        nodes.push_back(static_cast<double>(expanded));
    }
    std::snprintf(extra, sizeof(extra), "nodes median %.0f", Summarise(nodes).median);
    PrintRow("plain Dijkstra, first 200 pairs", Summarise(times), extra);

    // Worst case: the end walled in by CELL_NONE, so the search exhausts everything it can reach.
    {
        const int32_t r0 = rows / 2, c0 = columns / 2;
        std::vector<std::pair<MapCell*, int32_t>> saved;
        for (int32_t r = r0 - 6; r <= r0 + 6; ++r)
            for (int32_t c = c0 - 3; c <= c0 + 3; ++c) {
                MapCell* cell = map.GetCell(r, c);
                saved.emplace_back(cell, cell->type);
                const bool ring = r <= r0 - 5 || r >= r0 + 5 || c <= c0 - 3 || c >= c0 + 3;
                cell->type = ring ? CELL_NONE : CELL_FREE_EARTH;
            }
        MapCell* inside = map.GetCell(r0, c0);
        times.clear();
        for (int32_t i = 0; i < 5; ++i) {
            map.expanded = 0;
            const auto begin = std::chrono::steady_clock::now();
            map.FindPath(free[pick(rng)], inside, 0, none, path, none);
            times.push_back(MillisSince(begin));
        }
        std::snprintf(extra, sizeof(extra), "nodes %ld", map.expanded);
        PrintRow("FindPath, no path (walled end)", Summarise(times), extra);
        for (const auto& entry : saved) entry.first->type = entry.second;
    }

    // Nearest free path from busy cells.
    times.clear();
    for (int32_t i = 0; i < 200; ++i) {
        const yasper::ptr<CoreItem>& item = items[static_cast<size_t>(i) % items.size()];
        const auto begin = std::chrono::steady_clock::now();
        map.passHelper.FindNearestFreePath(item->row, item->col, path);
        times.push_back(MillisSince(begin));
    }
    PrintRow("FindNearestFreePath, 200 busy cells", Summarise(times));

    times.clear();
    for (int32_t i = 0; i < 200; ++i) {
        AvArray<NCell> candidates;
        for (int32_t k = 0; k < 10; ++k) {
            const MapCell* cell = free[pick(rng)];
            candidates.push_back(NCell(cell->row, cell->col));
        }
        const MapCell* from = free[pick(rng)];
        int32_t index = -1;
        const auto begin = std::chrono::steady_clock::now();
        map.FindNearestCell(candidates, &index, from->row, from->col, none);
        times.push_back(MillisSince(begin));
    }
    PrintRow("NearestOf, 10 candidates", Summarise(times));

    times.clear();
    for (int32_t i = 0; i < 200; ++i) {
        const MapCell* from = free[pick(rng)];
        AvArray<yasper::ptr<CoreItem>> found;
        const auto begin = std::chrono::steady_clock::now();
        map.GetItemsInRadius(10, "tree", false, &found, none, from->row, from->col);
        times.push_back(MillisSince(begin));
    }
    PrintRow("ItemsInRadius, radius 10", Summarise(times));

    // Territory flood over the whole map from one cell touching the territory.
    times.clear();
    for (int32_t i = 0; i < 5; ++i) {
        for (MapCell* cell : map.cells) cell->accessible = false;
        MapCell* seed = free[pick(rng)];
        MapCell* touching = nullptr;
        for (int32_t k = 1; k < kLinkCount && !touching; k += 2) touching = seed->neighbours[k];
        if (touching) touching->accessible = true;
        yasper::ptr<ItemTiles> one(new ItemTiles());
        one->rect.width = 1;
        one->rect.height = 1;
        one->codes.push_back(CELL_FREE_ROAD);
        const auto begin = std::chrono::steady_clock::now();
        map.passHelper.ReopenTiles(*one, seed->row, seed->col);
        times.push_back(MillisSince(begin));
    }
    PrintRow("territory flood, whole map", Summarise(times));

    // A fog circle of radius 8 with its shade update.
    yasper::ptr<CoreItem> tower(new DifferentItem());
    tower->variant = yasper::ptr<NVariant>(new NVariant());
    tower->variant->SetAttrInt("fog_r", 8);
    tower->sortOutline = yasper::ptr<AvArray<NCell>>(new AvArray<NCell>());
    tower->SetBoard(&board);
    times.clear();
    for (int32_t i = 0; i < 20; ++i) {
        for (MapCell* cell : map.cells) cell->fog = 255;
        const MapCell* at = free[pick(rng)];
        tower->SetCell(at->col, at->row);
        const auto begin = std::chrono::steady_clock::now();
        map.AddFogCircle(false, tower);
        times.push_back(MillisSince(begin));
    }
    PrintRow("fog circle r 8 + shades", Summarise(times));
}

// 300 units walk to random free cells on the level-sized map, driven in 10 ms board updates for 30 s of
// game time; a unit that arrives is sent to a new cell. Every second 10 footprints of 3 x 2 busy cells land
// two nodes ahead on walking units' paths, so those units search again when they reach them. The cost is
// that of one board update's unit updates.
void RunWalking(int32_t rows, int32_t columns, uint32_t seed)
{
    std::mt19937 rng(seed);
    BenchBoard board;
    UseSampleCosts();
    board.speeds.unitSpeed = 8.0f;  // the sample's "UNIT_SPEED"
    std::vector<yasper::ptr<CoreItem>> items = Generate(board, rows, columns, rng);
    PassMap& map = *board.map;
    const std::vector<MapCell*> free = FreeCells(map);
    std::uniform_int_distribution<size_t> pick(0, free.size() - 1);

    std::vector<yasper::ptr<Unit>> units;
    int64_t started = 0;
    // A unit that finds no way to five random cells stands in a pocket; it is left standing.
    std::vector<bool> stuck;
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
    for (int32_t i = 0; i < 300; ++i) {
        yasper::ptr<Unit> unit(new Unit());
        unit->SetBoard(&board);
        unit->locationIndex = 0;
        unit->kindFlags = Unit::kWorker;
        const MapCell* at = free[pick(rng)];
        unit->SetCell(at->col, at->row);
        unit->fsm.Init("run");
        units.push_back(unit);
        stuck.push_back(false);
        sendOff(units.size() - 1);
    }

    yasper::ptr<ItemTiles> tiles(new ItemTiles());
    tiles->rect.width = 3;
    tiles->rect.height = 2;
    for (int32_t i = 0; i < 6; ++i) tiles->codes.push_back(CELL_BUSY);
    yasper::ptr<NVariant> house(new NVariant());
    house->tiles = tiles;
    std::uniform_int_distribution<size_t> pickUnit(0, units.size() - 1);
    int64_t placed = 0;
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
                items.push_back(item);
                ++placed;
            }
        }
        const auto begin = std::chrono::steady_clock::now();
        for (const yasper::ptr<Unit>& unit : units) unit->Update(10);
        times.push_back(MillisSince(begin));
        for (size_t i = 0; i < units.size(); ++i)
            if (!units[i]->moving && !stuck[i]) sendOff(i);
    }
    const long long stuckCount = std::count(stuck.begin(), stuck.end(), true);
    char extra[160];
    std::snprintf(extra, sizeof(extra), "%lld walks started, %lld units in pockets, %lld footprints placed",
                  static_cast<long long>(started), stuckCount, static_cast<long long>(placed));
    std::printf("walking on map %d x %d (seed %u): 300 units, 3000 updates\n", rows, columns, seed);
    PrintRow("unit updates of one board update", Summarise(times), extra);
}

}  // namespace

int main()
{
    RunOn(220, 93, 2026);
    RunOn(440, 186, 2026);
    RunWalking(220, 93, 2026);
    return 0;
}
