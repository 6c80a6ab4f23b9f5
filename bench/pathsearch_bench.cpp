// Path search on map-shaped graphs: a staggered isometric grid of 220 rows by 93 columns (the grid under
// a 2048 x 1536 background) and one twice as large each way, seeded, with about a quarter of the cells
// under busy footprints plus roads, water, stones and slow ground. Steps cost as on the game's map (64 x
// the cell cost, 1.41 x that for a corner step; corner steps need both cells beside them walkable) and
// the estimate is the map's (one per horizontal cell, far below the step costs).
//
// Prints for 1000 random pairs of walkable cells the time per solve (median, 99th percentile, maximum),
// solves per second and states expanded, with the map's estimate and with one scaled up to the cheapest
// step (still never too high, so the same costs); the same pairs through a plain Dijkstra written here;
// the worst case (an end walled in, so everything reachable is searched) and the allocations the search
// makes once warm. Build it in a release configuration:
//   cmake -S . -B build-bench-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DHARROWIND_TESTS=OFF
//   cmake --build build-bench-release --target pathsearch_bench && build-bench-release/bench/pathsearch_bench

#include "platform/pathsearch/MicroPather.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <queue>
#include <random>
#include <utility>
#include <vector>

namespace {

std::atomic<uint64_t> gAllocations{0};

}  // namespace

// Counts every allocation of the program, so the search's own can be seen.
void* operator new(std::size_t size)
{
    ++gAllocations;
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

// Kept out of line: inlined next to the allocator's call of operator new, gcc takes the free for a
// mismatched release.
[[gnu::noinline]] void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

namespace {

using micropather::MicroPather;
using micropather::StateCost;

enum CellType : uint8_t { kNone, kStones, kEarth, kSlow, kRoad, kRoadStones, kWater, kBusy, kBuildingRoad };
constexpr float kTypeCost[9] = {-1.0f, 1.5f, 1.0f, 0.4f, 0.7f, 0.6f, 2.0f, -1.0f, 0.7f};

struct Cell {
    int32_t row = 0;
    int32_t col = 0;
    float x = 0.0f;
    float y = 0.0f;
    CellType type = kEarth;
    float cost = 1.0f;
    Cell* links[8] = {};  // N, NE, E, SE, S, SW, W, NW
};

class MapGraph : public micropather::Graph {
public:
    MapGraph(int32_t rows, int32_t cols, uint32_t seed) : mRows(rows), mCols(cols), mCells(rows * cols)
    {
        Generate(seed);
        Link();
    }

    int32_t Count() const { return mRows * mCols; }
    Cell* At(int32_t row, int32_t col) { return &mCells[row * mCols + col]; }
    int32_t IndexOf(const void* state) const
    {
        return static_cast<int32_t>(static_cast<const Cell*>(state) - &mCells[0]);
    }
    static bool Blocked(const Cell* cell) { return cell->type == kNone || cell->type == kWater || cell->type == kBusy; }

    float LeastCostEstimate(void* a, void* b) override
    {
        const Cell& from = *static_cast<Cell*>(a);
        const Cell& to = *static_cast<Cell*>(b);
        const float dx = from.x - to.x;
        const float dy = (from.y - to.y) * 1.5714285f;
        return std::sqrt(dx * dx + dy * dy) * 0.045454547f * estimateScale;
    }

    void AdjacentCost(void* state, std::vector<StateCost>* adjacent) override
    {
        ++expansions;
        const Cell& cell = *static_cast<Cell*>(state);
        for (int32_t i = 0; i < 8; ++i) {
            Cell* next = cell.links[i];
            if (CanStep(cell, i, next)) {
                adjacent->push_back({next, (i % 2 == 0 ? 1.41f : 1.0f) * next->cost * 64.0f});
            } else {
                adjacent->push_back({nullptr, micropather::kImpassable});
            }
        }
    }

    void PrintStateInfo(void*) override {}

    // A ring of busy cells around the block of cells [row0, row0 + height) x [col0, col0 + width), thick
    // enough that no link, straight or staggered, crosses it.
    void WallIn(int32_t row0, int32_t col0, int32_t height, int32_t width)
    {
        for (int32_t row = row0 - 3; row < row0 + height + 3; ++row) {
            for (int32_t col = col0 - 2; col < col0 + width + 2; ++col) {
                const bool inside = row >= row0 && row < row0 + height && col >= col0 && col < col0 + width;
                SetType(At(row, col), inside ? kEarth : kBusy);
            }
        }
    }

    uint64_t expansions = 0;
    // 1 is the map's own estimate. The cheapest step (0.4 x 64 for about 0.71 of the estimate's unit)
    // allows up to about 36 before the estimate overestimates.
    float estimateScale = 1.0f;

private:
    static bool Walkable(const Cell* cell) { return cell && cell->type != kNone && cell->type != kBusy; }

    static bool CanStep(const Cell& cell, int32_t link, const Cell* next)
    {
        if (!next || Blocked(next)) return false;
        if (link % 2 == 1) return true;
        return Walkable(cell.links[(link + 7) % 8]) && Walkable(cell.links[(link + 1) % 8]);
    }

    static void SetType(Cell* cell, CellType type)
    {
        cell->type = type;
        cell->cost = kTypeCost[type] < 0.0f ? micropather::kImpassable : kTypeCost[type];
    }

    void Fill(int32_t row0, int32_t col0, int32_t height, int32_t width, CellType type)
    {
        for (int32_t row = std::max(row0, 0); row < std::min(row0 + height, mRows); ++row) {
            for (int32_t col = std::max(col0, 0); col < std::min(col0 + width, mCols); ++col)
                SetType(At(row, col), type);
        }
    }

    void Generate(uint32_t seed)
    {
        std::mt19937 random(seed);
        auto below = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
        for (Cell& cell : mCells) SetType(&cell, kEarth);
        for (int32_t i = 0; i < mRows * mCols / 150; ++i) {  // patches of stones and slow ground
            Fill(below(mRows), below(mCols), 4 + below(8), 2 + below(4), i % 2 ? kStones : kSlow);
        }
        for (int32_t i = 0; i < mRows * mCols / 5000 + 1; ++i) {  // lakes
            Fill(below(mRows), below(mCols), 10 + below(16), 4 + below(6), kWater);
        }
        int32_t busy = 0;
        while (busy * 4 < mRows * mCols) {  // item footprints over a quarter of the map
            const int32_t row0 = below(mRows);
            const int32_t col0 = below(mCols);
            const int32_t height = 3 + below(6);
            const int32_t width = 1 + below(3);
            for (int32_t row = row0; row < std::min(row0 + height, mRows); ++row) {
                for (int32_t col = col0; col < std::min(col0 + width, mCols); ++col) {
                    if (At(row, col)->type != kBusy) ++busy;
                    SetType(At(row, col), kBusy);
                }
            }
        }
        for (int32_t i = 0; i < 4; ++i) {  // roads across the map, drawn over everything
            Fill(below(mRows), 0, 2, mCols, i % 2 ? kRoad : kRoadStones);
            Fill(0, below(mCols), mRows, 1, kRoad);
        }
    }

    void Link()
    {
        for (int32_t row = 0; row < mRows; ++row) {
            for (int32_t col = 0; col < mCols; ++col) {
                Cell& cell = *At(row, col);
                const int32_t p = row & 1;
                cell.row = row;
                cell.col = col;
                cell.x = static_cast<float>(11 * (2 * col + 1 + p));
                cell.y = static_cast<float>(7 * (row + 1));
                const bool up = row >= 2;
                const bool down = row <= mRows - 3;
                const bool left = col >= 1;
                const bool right = col <= mCols - 2;
                cell.links[0] = up ? At(row - 2, col) : nullptr;
                cell.links[1] = up && right ? At(row - 1, col + p) : nullptr;
                cell.links[2] = right ? At(row, col + 1) : nullptr;
                cell.links[3] = down && right ? At(row + 1, col + p) : nullptr;
                cell.links[4] = down ? At(row + 2, col) : nullptr;
                cell.links[5] = down && left ? At(row + 1, col - 1 + p) : nullptr;
                cell.links[6] = left ? At(row, col - 1) : nullptr;
                cell.links[7] = up && left ? At(row - 1, col - 1 + p) : nullptr;
            }
        }
    }

    int32_t mRows;
    int32_t mCols;
    std::vector<Cell> mCells;
};

// The reference: Dijkstra over the same graph with a plain priority queue and a cost array.
class Dijkstra {
public:
    explicit Dijkstra(MapGraph& graph) : mGraph(graph), mBest(graph.Count()) {}

    float Solve(void* start, void* end)
    {
        std::fill(mBest.begin(), mBest.end(), std::numeric_limits<float>::infinity());
        Queue open;
        mBest[mGraph.IndexOf(start)] = 0.0f;
        open.push({0.0f, start});
        while (!open.empty()) {
            const auto [cost, state] = open.top();
            open.pop();
            if (cost > mBest[mGraph.IndexOf(state)]) continue;
            if (state == end) return cost;
            mAdjacent.clear();
            mGraph.AdjacentCost(state, &mAdjacent);
            for (const StateCost& step : mAdjacent) {
                if (!step.state || step.cost >= micropather::kImpassable) continue;
                float& best = mBest[mGraph.IndexOf(step.state)];
                if (cost + step.cost < best) {
                    best = cost + step.cost;
                    open.push({best, step.state});
                }
            }
        }
        return -1.0f;
    }

private:
    using Entry = std::pair<float, void*>;
    using Queue = std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>>;

    MapGraph& mGraph;
    std::vector<float> mBest;
    std::vector<StateCost> mAdjacent;
};

struct Stats {
    double median = 0.0;
    double p99 = 0.0;
    double max = 0.0;
    double total = 0.0;
};

Stats Summarize(std::vector<double> micros)
{
    std::sort(micros.begin(), micros.end());
    Stats stats;
    stats.median = micros[micros.size() / 2];
    stats.p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    stats.max = micros.back();
    for (double value : micros) stats.total += value;
    return stats;
}

double MicrosSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void RunMap(int32_t rows, int32_t cols, uint32_t seed)
{
    MapGraph graph(rows, cols, seed);
    const int32_t wallRow = rows / 2;
    const int32_t wallCol = cols / 2;
    graph.WallIn(wallRow, wallCol, 4, 3);

    std::mt19937 random(seed + 1);
    auto walkableCell = [&]() {
        for (;;) {
            Cell* cell = graph.At(random() % rows, random() % cols);
            const bool walledIn = cell->row >= wallRow - 3 && cell->row < wallRow + 7 && cell->col >= wallCol - 2 &&
                                  cell->col < wallCol + 5;
            if (!MapGraph::Blocked(cell) && !walledIn) return cell;
        }
    };
    std::vector<std::pair<Cell*, Cell*>> pairs(1000);
    for (auto& pair : pairs) pair = {walkableCell(), walkableCell()};

    MicroPather pather(&graph, 10000, 8);
    Dijkstra dijkstra(graph);
    std::vector<void*> path;
    float cost = 0.0f;
    // One untimed pass lets the search grow its storage to the largest search of the set.
    const uint64_t allocationsAtStart = gAllocations;
    for (const auto& [start, end] : pairs) pather.Solve(start, end, &path, &cost);
    const uint64_t growth = gAllocations - allocationsAtStart;

    std::vector<std::vector<float>> costsByScale;
    int32_t solved = 0;
    uint64_t allocations = 0;
    for (const float scale : {1.0f, 25.6f}) {
        graph.estimateScale = scale;
        std::vector<double> times;
        std::vector<double> expanded;
        times.reserve(pairs.size());
        expanded.reserve(pairs.size());
        std::vector<float> costs;
        costs.reserve(pairs.size());
        solved = 0;
        const uint64_t allocationsBefore = gAllocations;
        for (const auto& [start, end] : pairs) {
            graph.expansions = 0;
            const auto begin = std::chrono::steady_clock::now();
            const int result = pather.Solve(start, end, &path, &cost);
            times.push_back(MicrosSince(begin));
            expanded.push_back(static_cast<double>(graph.expansions));
            solved += result == MicroPather::SOLVED;
            costs.push_back(result == MicroPather::SOLVED ? cost : -1.0f);
        }
        allocations += gAllocations - allocationsBefore;
        costsByScale.push_back(std::move(costs));
        const Stats search = Summarize(times);
        const Stats nodes = Summarize(expanded);
        if (scale == 1.0f)
            std::printf("map %d x %d (seed %u), 1000 random pairs, %d solved\n", rows, cols, seed, solved);
        std::printf("  A* (estimate x %4.1f) median %8.1f us   p99 %8.1f us   max %8.1f us   %8.0f solves/s\n", scale,
                    search.median, search.p99, search.max, 1e6 * pairs.size() / search.total);
        std::printf("    states expanded    median %8.0f      p99 %8.0f      max %8.0f\n", nodes.median, nodes.p99,
                    nodes.max);
    }
    graph.estimateScale = 1.0f;

    int32_t mismatches = 0;
    std::vector<double> referenceTimes;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto begin = std::chrono::steady_clock::now();
        const float reference = dijkstra.Solve(pairs[i].first, pairs[i].second);
        referenceTimes.push_back(MicrosSince(begin));
        for (const std::vector<float>& costs : costsByScale) {
            if (std::fabs(reference - costs[i]) > 1e-3f * std::max(1.0f, reference)) ++mismatches;
        }
    }

    const Stats reference = Summarize(referenceTimes);
    std::printf("  plain Dijkstra       median %8.1f us   p99 %8.1f us   max %8.1f us   %8.0f solves/s\n",
                reference.median, reference.p99, reference.max, 1e6 * pairs.size() / reference.total);
    std::printf("  costs differing from Dijkstra's: %d\n", mismatches);
    std::printf("  allocations: %llu while growing (first pass), %llu in the 2000 timed solves\n",
                static_cast<unsigned long long>(growth), static_cast<unsigned long long>(allocations));

    // Worst cases: an end walled in searches everything reachable from the start; a start walled in
    // gives up at once.
    Cell* inside = graph.At(wallRow + 1, wallCol + 1);
    std::vector<double> worst;
    std::vector<double> trapped;
    uint64_t worstExpanded = 0;
    for (int32_t i = 0; i < 20; ++i) {
        graph.expansions = 0;
        auto begin = std::chrono::steady_clock::now();
        const int result = pather.Solve(pairs[i].first, inside, &path, &cost);
        worst.push_back(MicrosSince(begin));
        worstExpanded = std::max(worstExpanded, graph.expansions);
        if (result != MicroPather::NO_SOLUTION) std::printf("  walled-in end reached: the wall leaks\n");
        begin = std::chrono::steady_clock::now();
        pather.Solve(inside, pairs[i].second, &path, &cost);
        trapped.push_back(MicrosSince(begin));
    }
    const Stats worstStats = Summarize(worst);
    std::printf("  no path (walled-in end)   median %8.1f us   max %8.1f us   (up to %llu states expanded)\n",
                worstStats.median, worstStats.max, static_cast<unsigned long long>(worstExpanded));
    const Stats trappedStats = Summarize(trapped);
    std::printf("  no path (walled-in start) median %8.1f us   max %8.1f us\n", trappedStats.median, trappedStats.max);
    std::printf("  budget of one board update: 10000 us\n\n");
}

}  // namespace

int main()
{
    RunMap(220, 93, 7);
    RunMap(440, 186, 7);
    return 0;
}
