// The world map's searches on generated maps of level size (220 rows by 93 columns, the grid under a
// 2048 x 1536 background) and twice that in each direction: a quarter of the cells under busy
// footprints, plus roads, water and slow ground, all seeded. Each operation is printed next to the 10 ms
// budget of one board update; the path searches also next to a plain Dijkstra over the same graph. Units
// walking on a level's map are measured by levels_bench.

#include "BenchLevelBoard.h"
#include "BenchTerrain.h"
#include "BenchTiming.h"
#include "game/items/DifferentItem.h"
#include "game/items/ILevelBoard.h"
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

// Counts node expansions by overriding the virtual AdjacentCost. A call qualified as
// PassMap::AdjacentCost bypasses the override and leaves the counter alone, which is how Dijkstra
// keeps its own count on the same map.
class CountingMap : public PassMap {
public:
    void AdjacentCost(void* state, std::vector<micropather::StateCost>* adjacent) override
    {
        ++expanded;
        PassMap::AdjacentCost(state, adjacent);
    }
    // Runs on from one search to the next; a measurement that reports it must zero it first.
    long expanded = 0;
};

using BenchBoard = bench::BenchLevelBoard<CountingMap>;

using bench::MillisSince;
using bench::Stats;
using bench::Summarise;
using bench::UseSampleCosts;

void PrintRow(const char* what, const Stats& s, const char* extra = "")
{
    bench::PrintBudgetRow(34, what, s, kBudgetMs, extra);
}

// Generates the map: earth with patches of stones, slow ground and water, roads, and 3x2 busy
// footprints until a quarter of the cells are busy.
std::vector<yasper::ptr<CoreItem>> Generate(BenchBoard& board, int32_t rows, int32_t columns, std::mt19937& rng)
{
    PassMap& map = *board.map;
    map.CreateGrid(&board, rows, columns);
    const std::vector<int32_t> codes = bench::GenerateTerrain(rows, columns, rng);
    // The codes are stored row by row: with 93 columns, row 2, column 5 is index 2 * 93 + 5 = 191.
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) map.SetCellType(codes[static_cast<size_t>(r * columns + c)], r, c);
    std::uniform_int_distribution<int32_t> rowOf(0, rows - 1);
    std::uniform_int_distribution<int32_t> colOf(0, columns - 1);
    for (MapCell* cell : map.cells) {
        cell->fog = 0;
        cell->accessible = true;
    }
    // One footprint and one variant are shared by every generated item, so a change to either
    // reaches all of them. The six codes fill the 3 x 2 rectangle.
    yasper::ptr<ItemTiles> tiles(new ItemTiles());
    tiles->rect.width = 3;
    tiles->rect.height = 2;
    for (int32_t i = 0; i < 6; ++i) tiles->codes.push_back(CELL_BUSY);
    yasper::ptr<NVariant> variant(new NVariant());
    variant->tiles = tiles;
    std::vector<yasper::ptr<CoreItem>> items;
    int64_t busy = 0;
    // For 220 x 93 = 20,460 cells the loop runs until at least 5,115 are busy. Since busy starts
    // at zero, a grid with cells gets at least one item, and RunOn relies on that when it takes an
    // index modulo items.size().
    while (busy * 4 < static_cast<int64_t>(rows) * columns) {
        yasper::ptr<CoreItem> item(new DifferentItem());
        item->locationIndex = 0;
        // Only placed items enter the count, so a rejected position does not disturb the pattern:
        // items 0, 3, 6 and so on are trees, the subtype that the radius query asks for.
        item->subtype = (items.size() % 3 == 0) ? "tree" : "house";
        // SetCell takes the column first, whereas TilesFit and GetCell take the row first.
        item->SetCell(colOf(rng), rowOf(rng));
        item->variant = variant;
        item->sortOutline = yasper::ptr<AvArray<NCell>>(new AvArray<NCell>());
        item->SetBoard(&board);
        if (!map.TilesFit(*tiles, item->row, item->col, false)) continue;
        map.AddItem(item, false);
        items.push_back(item);
        // Counted afresh from the grid after each placement, so the stopping test follows the cell
        // types themselves and not an assumed six cells per item.
        busy = 0;
        for (const MapCell* cell : map.cells) busy += cell->type == CELL_BUSY;
    }
    return items;
}

// The pointers still belong to the map, and the list is a snapshot: it does not follow later
// changes of cell type.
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
    // std::greater turns the queue into a min-heap, so the cheapest entry is on top.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    std::vector<micropather::StateCost> adjacent;
    best[start] = 0;
    open.push({0.0f, start});
    while (!open.empty()) {
        const Entry top = open.top();
        open.pop();
        // The heap cannot lower the cost of an entry, so an improved node is pushed again. If a
        // node was queued at 5 and then at 3, the 3 is popped first and the later 5 is dropped
        // here because 5 > 3.
        if (top.first > best[top.second]) continue;
        // Tested on removal, not on insertion: a queued cost may still be improved, while the
        // cheapest one removed is final as long as step costs are not negative.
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

// All measurements share one map and one random sequence, so an added or removed draw changes the
// inputs of everything after it. The last two overwrite the accessible flag or the fog of every
// cell, so they come after the searches.
void RunOn(int32_t rows, int32_t columns, uint32_t seed)
{
    std::mt19937 rng(seed);
    BenchBoard board;
    UseSampleCosts();
    const std::vector<yasper::ptr<CoreItem>> items = Generate(board, rows, columns, rng);
    CountingMap& map = *board.map;
    const std::vector<MapCell*> free = FreeCells(map);
    // Both bounds are inclusive, hence size() - 1; the list must not be empty, or the unsigned
    // subtraction wraps round.
    std::uniform_int_distribution<size_t> pick(0, free.size() - 1);
    std::printf("map %d x %d (seed %u): %zu items, %zu free cells\n", rows, columns, seed, items.size(), free.size());

    const yasper::ptr<CoreItem> none;
    yasper::ptr<MapPath> path(new MapPath());
    std::vector<std::pair<MapCell*, MapCell*>> pairs;
    // Drawn before any timing so that FindPath and Dijkstra get the same pairs, although
    // Dijkstra's median covers only the first 200.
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
        // On the 220 x 93 map the centre is (110, 46) and the block covers rows 104 to 116 and
        // columns 43 to 49. The wall is two rows thick above and below and one column thick at the
        // sides, leaving 9 x 5 open cells around the end. The grid must be large enough to hold
        // the whole block.
        const int32_t r0 = rows / 2, c0 = columns / 2;
        std::vector<std::pair<MapCell*, int32_t>> saved;
        for (int32_t r = r0 - 6; r <= r0 + 6; ++r)
            for (int32_t c = c0 - 3; c <= c0 + 3; ++c) {
                MapCell* cell = map.GetCell(r, c);
                // The old type has to be saved before it is overwritten below.
                saved.emplace_back(cell, cell->type);
                const bool ring = r <= r0 - 5 || r >= r0 + 5 || c <= c0 - 3 || c >= c0 + 3;
                cell->type = ring ? CELL_NONE : CELL_FREE_EARTH;
            }
        MapCell* inside = map.GetCell(r0, c0);
        times.clear();
        for (int32_t i = 0; i < 5; ++i) {
            // Zeroed on every run, so the node count printed afterwards is that of the last search
            // alone.
            map.expanded = 0;
            const auto begin = std::chrono::steady_clock::now();
            map.FindPath(free[pick(rng)], inside, 0, none, path, none);
            times.push_back(MillisSince(begin));
        }
        std::snprintf(extra, sizeof(extra), "nodes %ld", map.expanded);
        PrintRow("FindPath, no path (walled end)", Summarise(times), extra);
        // Puts the terrain back, so the later measurements run on the map from which the free
        // cells were picked.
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
        // The candidates are built before the clock starts, so only the search is timed; the same
        // cell may be drawn twice.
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
        // Closes the map again before each run, so that no run starts with cells opened by the one
        // before.
        for (MapCell* cell : map.cells) cell->accessible = false;
        MapCell* seed = free[pick(rng)];
        MapCell* touching = nullptr;
        // Takes the first neighbour that exists among the odd link indices; it becomes the only
        // accessible cell before the flood.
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
    // The tower gets a variant of its own, because the fog radius set on the shared one would
    // apply to every generated item.
    tower->variant = yasper::ptr<NVariant>(new NVariant());
    tower->variant->SetAttrInt("fog_r", 8);
    tower->sortOutline = yasper::ptr<AvArray<NCell>>(new AvArray<NCell>());
    tower->SetBoard(&board);
    times.clear();
    for (int32_t i = 0; i < 20; ++i) {
        // Resets the fog so that each circle starts from the same state and not from what earlier
        // circles changed.
        for (MapCell* cell : map.cells) cell->fog = 255;
        const MapCell* at = free[pick(rng)];
        tower->SetCell(at->col, at->row);
        const auto begin = std::chrono::steady_clock::now();
        map.AddFogCircle(false, tower);
        times.push_back(MillisSince(begin));
    }
    PrintRow("fog circle r 8 + shades", Summarise(times));
}

}  // namespace

int main()
{
    RunOn(220, 93, 2026);
    // Four times the cells of the first map, 81,840 against 20,460, which shows how each operation
    // grows with map size.
    RunOn(440, 186, 2026);
    return 0;
}
