#include "platform/pathsearch/MicroPather.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <vector>

using micropather::Graph;
using micropather::kImpassable;
using micropather::MicroPather;
using micropather::StateCost;

namespace {

// A grid drawn as text, one character per cell: '#' a wall, '1'..'9' a cell of that cost, '.', '*', 'S'
// and 'E' cells of cost 1 ('S' and 'E' mark start and end, '*' the expected path). A straight step costs
// 2 x the cost of the cell entered, a diagonal step 3 x; a diagonal step needs both cells beside it open.
// AdjacentCost always gives the eight entries N, NE, E, SE, S, SW, W, NW: a wall or a cut corner as the
// cell at kImpassable, a neighbour outside the grid as an entry without a state (at a finite cost).
class TextGrid : public Graph {
public:
    explicit TextGrid(std::vector<std::string> rows) : mRows(std::move(rows)), mCells(Rows() * Cols())
    {
        for (int32_t row = 0; row < Rows(); ++row) {
            for (int32_t col = 0; col < Cols(); ++col) {
                Square& cell = mCells[row * Cols() + col];
                cell.row = row;
                cell.col = col;
                const char c = mRows[row][col];
                cell.cost = c == '#' ? 0 : (c >= '1' && c <= '9') ? c - '0' : 1;
            }
        }
    }

    int32_t Rows() const { return static_cast<int32_t>(mRows.size()); }
    int32_t Cols() const { return static_cast<int32_t>(mRows[0].size()); }
    void* At(int32_t row, int32_t col) { return &mCells[row * Cols() + col]; }
    void* Find(char mark)
    {
        for (int32_t row = 0; row < Rows(); ++row) {
            const size_t col = mRows[row].find(mark);
            if (col != std::string::npos) return At(row, static_cast<int32_t>(col));
        }
        return nullptr;
    }
    void SetWall(int32_t row, int32_t col, bool wall) { Of(At(row, col)).cost = wall ? 0 : 1; }

    // The grid with every state of `path` strictly between its ends drawn as '*' (walls and costs as
    // given, 'S' and 'E' kept, earlier '*' cleared).
    std::vector<std::string> Draw(const std::vector<void*>& path) const
    {
        std::vector<std::string> picture = mRows;
        for (std::string& row : picture) std::replace(row.begin(), row.end(), '*', '.');
        for (size_t i = 1; i + 1 < path.size(); ++i) {
            const auto* cell = static_cast<const Square*>(path[i]);
            picture[cell->row][cell->col] = '*';
        }
        return picture;
    }

    float LeastCostEstimate(void* a, void* b) override
    {
        ++estimates;
        const int32_t dx = std::abs(Of(a).col - Of(b).col);
        const int32_t dy = std::abs(Of(a).row - Of(b).row);
        return static_cast<float>(3 * std::min(dx, dy) + 2 * (std::max(dx, dy) - std::min(dx, dy)));
    }

    void AdjacentCost(void* state, std::vector<StateCost>* adjacent) override
    {
        ++expansions;
        mostOfOneState = std::max(mostOfOneState, ++Of(state).expansions);
        static const int32_t kDr[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        static const int32_t kDc[8] = {0, 1, 1, 1, 0, -1, -1, -1};
        const Square& from = Of(state);
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t row = from.row + kDr[i];
            const int32_t col = from.col + kDc[i];
            if (!Open(row, col) && !Inside(row, col)) {
                adjacent->push_back({nullptr, 1.0f});
                continue;
            }
            void* next = At(row, col);
            const bool diagonal = kDr[i] != 0 && kDc[i] != 0;
            const bool open = Open(row, col) && (!diagonal || (Open(from.row, col) && Open(row, from.col)));
            adjacent->push_back({next, open ? static_cast<float>((diagonal ? 3 : 2) * Of(next).cost) : kImpassable});
        }
    }

    void PrintStateInfo(void*) override {}

    void ClearCounts()
    {
        expansions = estimates = mostOfOneState = 0;
        for (Square& cell : mCells) cell.expansions = 0;
    }

    int32_t expansions = 0;
    int32_t estimates = 0;
    int32_t mostOfOneState = 0;  // the most expansions of any one state

private:
    struct Square {
        int32_t row;
        int32_t col;
        int32_t cost;  // 0: a wall
        int32_t expansions = 0;
    };

    static Square& Of(void* state) { return *static_cast<Square*>(state); }
    bool Inside(int32_t row, int32_t col) const { return row >= 0 && row < Rows() && col >= 0 && col < Cols(); }
    bool Open(int32_t row, int32_t col) const { return Inside(row, col) && mCells[row * Cols() + col].cost > 0; }

    std::vector<std::string> mRows;
    std::vector<Square> mCells;
};

// The cost of the cheapest path by a plain Dijkstra search over the same graph; -1 when none exists.
float ReferenceCost(Graph& graph, void* start, void* end)
{
    std::vector<void*> states{start};
    std::vector<float> best{0.0f};
    auto indexOf = [&](void* state) {
        const auto it = std::find(states.begin(), states.end(), state);
        if (it != states.end()) return static_cast<size_t>(it - states.begin());
        states.push_back(state);
        best.push_back(std::numeric_limits<float>::infinity());
        return states.size() - 1;
    };
    using Entry = std::pair<float, size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    open.push({0.0f, 0});
    std::vector<StateCost> adjacent;
    while (!open.empty()) {
        const auto [cost, index] = open.top();
        open.pop();
        if (cost > best[index]) continue;
        if (states[index] == end) return cost;
        adjacent.clear();
        graph.AdjacentCost(states[index], &adjacent);
        for (const StateCost& step : adjacent) {
            if (!step.state || step.cost >= kImpassable) continue;
            const size_t next = indexOf(step.state);
            if (cost + step.cost < best[next]) {
                best[next] = cost + step.cost;
                open.push({best[next], next});
            }
        }
    }
    return -1.0f;
}

// Sums the steps of `path` as the graph prices them; -1 when two neighbours of the path are no step.
float PathCost(Graph& graph, const std::vector<void*>& path)
{
    float total = 0.0f;
    std::vector<StateCost> adjacent;
    for (size_t i = 1; i < path.size(); ++i) {
        adjacent.clear();
        graph.AdjacentCost(path[i - 1], &adjacent);
        const auto it = std::find_if(adjacent.begin(), adjacent.end(),
                                     [&](const StateCost& step) { return step.state == path[i]; });
        if (it == adjacent.end() || it->cost >= kImpassable) return -1.0f;
        total += it->cost;
    }
    return total;
}

// A graph given as lists: the entries of each state in the order AdjacentCost gives them (a target of -1
// is an entry without a state) and, optionally, each state's estimate of its way to the end.
class ListGraph : public Graph {
public:
    struct Entry {
        int32_t to;
        float cost;
    };

    explicit ListGraph(std::vector<std::vector<Entry>> entries, std::vector<float> estimates = {})
        : mEntries(std::move(entries)), mEstimates(std::move(estimates)), mIds(mEntries.size())
    {
        for (size_t i = 0; i < mIds.size(); ++i) mIds[i] = static_cast<int32_t>(i);
    }

    void* State(int32_t id) { return &mIds[id]; }
    static std::vector<int32_t> Ids(const std::vector<void*>& path)
    {
        std::vector<int32_t> ids;
        for (void* state : path) ids.push_back(*static_cast<int32_t*>(state));
        return ids;
    }

    float LeastCostEstimate(void* a, void*) override
    {
        return mEstimates.empty() ? 0.0f : mEstimates[*static_cast<int32_t*>(a)];
    }
    void AdjacentCost(void* state, std::vector<StateCost>* adjacent) override
    {
        for (const Entry& entry : mEntries[*static_cast<int32_t*>(state)]) {
            adjacent->push_back({entry.to < 0 ? nullptr : State(entry.to), entry.cost});
        }
    }
    void PrintStateInfo(void*) override {}

private:
    std::vector<std::vector<Entry>> mEntries;
    std::vector<float> mEstimates;
    std::vector<int32_t> mIds;
};

struct DrawnCase {
    const char* name;
    std::vector<std::string> map;
    std::vector<std::string> expected;  // the map with the path drawn
    float cost;
};

}  // namespace

TEST(MicroPather, FindsTheCheapestPathAsDrawn)
{
    // clang-format off
    const DrawnCase cases[] = {
        {"straight", {"S....E"}, {"S****E"}, 10.0f},
        {"one diagonal beats two straight steps",
         {"S..",
          "...",
          "..E"},
         {"S..",
          ".*.",
          "..E"},
         6.0f},
        {"around walls",
         {"S#...",
          ".#.#.",
          "...#E"},
         {"S#***",
          "*#*#*",
          "***#E"},
         20.0f},
        {"no corner is cut",
         {"S#",
          ".E"},
         {"S#",
          "*E"},
         4.0f},
        {"slow cells are walked around",
         {"S999E",
          "....."},
         {"S999E",
          ".***."},
         10.0f},
        {"slow cells beat a longer way round",
         {"#...#",
          "S222E",
          "#####"},
         {"#...#",
          "S***E",
          "#####"},
         14.0f},
        {"through the only gap",
         {"S.#...",
          "..#.#.",
          "#...#E"},
         {"S.#***",
          ".*#*#*",
          "#***#E"},
         21.0f},
    };
    // clang-format on
    for (const DrawnCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextGrid grid(c.map);
        MicroPather pather(&grid, 10000, 8);
        std::vector<void*> path{grid.At(0, 0)};  // a stale entry the search must replace
        float cost = -1.0f;
        ASSERT_EQ(pather.Solve(grid.Find('S'), grid.Find('E'), &path, &cost), MicroPather::SOLVED);
        EXPECT_EQ(path.front(), grid.Find('S'));
        EXPECT_EQ(path.back(), grid.Find('E'));
        EXPECT_EQ(grid.Draw(path), c.expected);
        EXPECT_EQ(cost, c.cost);
        EXPECT_EQ(PathCost(grid, path), cost);
    }
}

TEST(MicroPather, AnswersNoSolutionWithAnEmptyPath)
{
    struct Case {
        const char* name;
        std::vector<std::string> map;
    };
    // clang-format off
    const Case cases[] = {
        {"end walled in",
         {"S....",
          "...##",
          "...#E"}},
        {"start walled in",
         {"S#...",
          "##...",
          "....E"}},
        {"only cut corners lead on",
         {"S#..",
          "#...",
          "...E"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextGrid grid(c.map);
        MicroPather pather(&grid, 10000, 8);
        std::vector<void*> path{grid.At(0, 0)};
        float cost = -1.0f;
        EXPECT_EQ(pather.Solve(grid.Find('S'), grid.Find('E'), &path, &cost), MicroPather::NO_SOLUTION);
        EXPECT_TRUE(path.empty());
        EXPECT_EQ(cost, 0.0f);
    }

    // An end that is no state of the graph: everything reachable is searched, then nothing is found.
    TextGrid grid({"S..", "...", "..."});
    TextGrid elsewhere({"E"});
    MicroPather pather(&grid, 10000, 8);
    std::vector<void*> path;
    float cost = -1.0f;
    EXPECT_EQ(pather.Solve(grid.Find('S'), elsewhere.Find('E'), &path, &cost), MicroPather::NO_SOLUTION);
    EXPECT_EQ(grid.expansions, 9);
    EXPECT_TRUE(path.empty());
}

TEST(MicroPather, StartEqualToEndAsksTheGraphNothing)
{
    TextGrid grid({"#S#", "###"});
    MicroPather pather(&grid, 10000, 8);
    std::vector<void*> path{grid.At(0, 0), grid.At(0, 2)};
    float cost = -1.0f;
    EXPECT_EQ(pather.Solve(grid.Find('S'), grid.Find('S'), &path, &cost), MicroPather::START_END_SAME);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(cost, 0.0f);
    EXPECT_EQ(grid.expansions + grid.estimates, 0);

    EXPECT_EQ(MicroPather::SOLVED, 0);
    EXPECT_EQ(MicroPather::NO_SOLUTION, 1);
    EXPECT_EQ(MicroPather::START_END_SAME, 2);
}

TEST(MicroPather, TakesOnlyEntriesWithAStateAndAUsableCost)
{
    struct Case {
        const char* name;
        ListGraph::Entry entry;  // the one way from state 0 to state 1
        int result;
        float cost;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"no state", {-1, 1.0f}, MicroPather::NO_SOLUTION, 0.0f},
        {"impassable", {1, 3.4028235e38f}, MicroPather::NO_SOLUTION, 0.0f},
        {"infinite", {1, infinity}, MicroPather::NO_SOLUTION, 0.0f},
        {"negative", {1, -1.0f}, MicroPather::NO_SOLUTION, 0.0f},
        {"not a number", {1, nan}, MicroPather::NO_SOLUTION, 0.0f},
        {"free", {1, 0.0f}, MicroPather::SOLVED, 0.0f},
        {"just below impassable", {1, 3.4028233e38f}, MicroPather::SOLVED, 3.4028233e38f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // State 0 also lists itself and a dead end (2) around the entry under test.
        ListGraph graph({{{0, 1.0f}, {2, 1.0f}, c.entry}, {}, {}});
        MicroPather pather(&graph, 10000, 8);
        std::vector<void*> path;
        float cost = -1.0f;
        EXPECT_EQ(pather.Solve(graph.State(0), graph.State(1), &path, &cost), c.result);
        EXPECT_EQ(cost, c.cost);
        EXPECT_EQ(ListGraph::Ids(path),
                  c.result == MicroPather::SOLVED ? std::vector<int32_t>({0, 1}) : std::vector<int32_t>());
    }
}

TEST(MicroPather, AmongEqualCostsTheWayFoundFirstWins)
{
    // A diamond 0 -> {1, 2} -> 3 of equal costs: the middle state listed first carries the path.
    struct Case {
        std::vector<ListGraph::Entry> fromStart;
        std::vector<int32_t> path;
    };
    const Case cases[] = {
        {{{1, 1.0f}, {2, 1.0f}}, {0, 1, 3}},
        {{{2, 1.0f}, {1, 1.0f}}, {0, 2, 3}},
        {{{2, 2.0f}, {1, 1.0f}}, {0, 1, 3}},  // not a tie: the cheaper way
    };
    for (const Case& c : cases) {
        ListGraph graph({c.fromStart, {{3, 2.0f}}, {{3, 2.0f}}, {}});
        MicroPather pather(&graph, 10000, 8);
        std::vector<void*> path;
        ASSERT_EQ(pather.Solve(graph.State(0), graph.State(3), &path, nullptr), MicroPather::SOLVED);
        EXPECT_EQ(ListGraph::Ids(path), c.path);
    }

    // On an open grid nearly every path has equally cheap twins. The one chosen does not depend on
    // where the states lie in memory, on earlier searches, on Reset or on the preallocation.
    const std::vector<std::string> map = {"S.........", "..........", "..........", "..........", ".........E"};
    TextGrid first(map);
    MicroPather pather(&first, 10000, 8);
    std::vector<void*> expected;
    ASSERT_EQ(pather.Solve(first.Find('S'), first.Find('E'), &expected, nullptr), MicroPather::SOLVED);
    const std::vector<std::string> picture = first.Draw(expected);
    for (int32_t round = 0; round < 3; ++round) {
        std::vector<void*> path;
        pather.Solve(first.At(4, 0), first.At(0, 9), &path, nullptr);
        if (round == 1) pather.Reset();
        ASSERT_EQ(pather.Solve(first.Find('S'), first.Find('E'), &path, nullptr), MicroPather::SOLVED);
        EXPECT_EQ(path, expected) << round;
    }
    TextGrid second(map);  // the same grid again, its cells elsewhere in memory
    MicroPather small(&second, 2, 8);
    std::vector<void*> path;
    ASSERT_EQ(small.Solve(second.Find('S'), second.Find('E'), &path, nullptr), MicroPather::SOLVED);
    EXPECT_EQ(second.Draw(path), picture);
}

TEST(MicroPather, ReopensAStateReachedMoreCheaplyAfterItsExpansion)
{
    // 0 -> 1 -> 3 looks best at first (1 estimates 0), so 3 is expanded by way of 1 before the cheaper
    // way through 2 (which estimates 4.5, never more than its true 6) reaches it.
    ListGraph graph({{{1, 1.0f}, {2, 1.0f}}, {{3, 4.0f}}, {{3, 1.0f}}, {{4, 5.0f}}, {}},
                    {0.0f, 0.0f, 4.5f, 0.0f, 0.0f});
    MicroPather pather(&graph, 10000, 8);
    std::vector<void*> path;
    float cost = 0.0f;
    ASSERT_EQ(pather.Solve(graph.State(0), graph.State(4), &path, &cost), MicroPather::SOLVED);
    EXPECT_EQ(ListGraph::Ids(path), std::vector<int32_t>({0, 2, 3, 4}));
    EXPECT_EQ(cost, 7.0f);
}

TEST(MicroPather, SeesTheGraphAsItIsAtEachSolve)
{
    // clang-format off
    TextGrid grid({"S.#.E",
                   "#.#.#",
                   "#...#"});
    // clang-format on
    MicroPather pather(&grid, 10000, 8);
    std::vector<void*> path;
    float cost = 0.0f;
    ASSERT_EQ(pather.Solve(grid.Find('S'), grid.Find('E'), &path, &cost), MicroPather::SOLVED);
    EXPECT_EQ(grid.Draw(path), std::vector<std::string>({"S*#*E", "#*#*#", "#***#"}));
    EXPECT_EQ(cost, 16.0f);

    grid.SetWall(2, 2, true);
    EXPECT_EQ(pather.Solve(grid.Find('S'), grid.Find('E'), &path, &cost), MicroPather::NO_SOLUTION);

    grid.SetWall(0, 2, false);
    ASSERT_EQ(pather.Solve(grid.Find('S'), grid.Find('E'), &path, &cost), MicroPather::SOLVED);
    EXPECT_EQ(grid.Draw(path), std::vector<std::string>({"S***E", "#.#.#", "#...#"}));
    EXPECT_EQ(cost, 8.0f);
}

// Random grids of walls and slow cells, compared with the reference search on random pairs of cells.
// Half of the runs use a search preallocated for only 16 states, which must grow on nearly every solve
// and give the same answers. The grid's estimate is consistent, so no state needs a second expansion.
TEST(MicroPather, MatchesAPlainDijkstraOnRandomGrids)
{
    const uint32_t seeds[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233};
    for (const uint32_t seed : seeds) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const int32_t rows = 6 + static_cast<int32_t>(random() % 20);
        const int32_t cols = 6 + static_cast<int32_t>(random() % 20);
        std::vector<std::string> map(rows, std::string(cols, '.'));
        for (std::string& row : map) {
            for (char& cell : row) {
                const uint32_t roll = random() % 10;
                cell = roll < 3 ? '#' : roll < 5 ? static_cast<char>('2' + random() % 3) : '.';
            }
        }
        TextGrid grid(map);
        MicroPather pather(&grid, seed % 2 ? 16 : 10000, 8);
        int32_t solved = 0;
        for (int32_t pair = 0; pair < 30; ++pair) {
            void* start = grid.At(random() % rows, random() % cols);
            void* end = grid.At(random() % rows, random() % cols);
            std::vector<void*> path;
            float cost = -1.0f;
            grid.ClearCounts();
            const int result = pather.Solve(start, end, &path, &cost);
            EXPECT_LE(grid.mostOfOneState, 1);
            const float reference = ReferenceCost(grid, start, end);
            if (start == end) {
                EXPECT_EQ(result, MicroPather::START_END_SAME);
            } else if (reference < 0.0f) {
                EXPECT_EQ(result, MicroPather::NO_SOLUTION);
            } else {
                ASSERT_EQ(result, MicroPather::SOLVED);
                EXPECT_EQ(cost, reference);
                ASSERT_FALSE(path.empty());
                EXPECT_EQ(path.front(), start);
                EXPECT_EQ(path.back(), end);
                EXPECT_EQ(PathCost(grid, path), cost);
                ++solved;
            }
        }
        EXPECT_GT(solved, 0);
    }
}

TEST(MicroPather, GrowsPastItsPreallocationAndSolvesAlikeAfterReset)
{
    std::vector<std::string> map(40, std::string(40, '.'));
    for (int32_t row = 0; row < 36; ++row) map[row][20] = '#';  // a long wall to walk around
    TextGrid grid(map);
    MicroPather roomy(&grid, 10000, 8);
    MicroPather tight(&grid, 4, 8);
    std::vector<void*> expected;
    float expectedCost = 0.0f;
    ASSERT_EQ(roomy.Solve(grid.At(0, 0), grid.At(0, 39), &expected, &expectedCost), MicroPather::SOLVED);
    EXPECT_GT(grid.expansions, 100);
    for (int32_t round = 0; round < 3; ++round) {
        std::vector<void*> path;
        float cost = 0.0f;
        ASSERT_EQ(tight.Solve(grid.At(0, 0), grid.At(0, 39), &path, &cost), MicroPather::SOLVED);
        EXPECT_EQ(path, expected);
        EXPECT_EQ(cost, expectedCost);
        tight.Reset();
    }
}

namespace {

// The text grid with its states numbered row * columns + column, or, with `shared`, all given the
// number 0, so that every state but the first to claim it must be told apart by its pointer.
class NumberedGrid : public TextGrid {
public:
    NumberedGrid(std::vector<std::string> rows, bool shared) : TextGrid(std::move(rows)), mShared(shared) {}

    int32_t StateCount() override { return Rows() * Cols(); }
    int32_t StateIndex(void* state) override
    {
        if (mShared) return 0;
        for (int32_t row = 0; row < Rows(); ++row)
            for (int32_t col = 0; col < Cols(); ++col)
                if (At(row, col) == state) return row * Cols() + col;
        return -1;
    }
    void AdjacentCost(void* state, std::vector<StateCost>* adjacent) override
    {
        const size_t first = adjacent->size();
        TextGrid::AdjacentCost(state, adjacent);
        for (size_t i = first; i < adjacent->size(); ++i)
            if ((*adjacent)[i].state) (*adjacent)[i].index = StateIndex((*adjacent)[i].state);
    }

private:
    bool mShared;
};

// One graph whose grid is swapped between searches, as a map's grid is when it is built afresh.
class SwappedGraph : public Graph {
public:
    Graph* current = nullptr;
    float LeastCostEstimate(void* a, void* b) override { return current->LeastCostEstimate(a, b); }
    void AdjacentCost(void* state, std::vector<StateCost>* adjacent) override
    {
        current->AdjacentCost(state, adjacent);
    }
    void PrintStateInfo(void*) override {}
    int32_t StateCount() override { return current->StateCount(); }
    int32_t StateIndex(void* state) override { return current->StateIndex(state); }
};

struct Answer {
    int result;
    std::vector<std::string> picture;  // the grid with the path drawn
    float cost;
    int32_t expansions;
};

Answer SolveOn(MicroPather& pather, TextGrid& grid, int32_t r0, int32_t c0, int32_t r1, int32_t c1)
{
    Answer answer;
    std::vector<void*> path;
    grid.ClearCounts();
    answer.result = pather.Solve(grid.At(r0, c0), grid.At(r1, c1), &path, &answer.cost);
    answer.picture = grid.Draw(path);
    answer.expansions = grid.expansions;
    return answer;
}

}  // namespace

// A graph that numbers its states gets the same paths, costs and expansions as one that does not, also
// when its numbers collide; and one search object keeps serving a graph whose size changes between
// searches (larger, smaller, larger again), without mistaking entries of an earlier search for its own.
TEST(MicroPather, NumberedStatesSearchAlikeAsTheGraphChangesSize)
{
    std::mt19937 random(7);
    const int32_t sizes[][2] = {{20, 30}, {6, 5}, {12, 50}, {3, 3}, {20, 30}};
    SwappedGraph swappedNumbered;
    SwappedGraph swappedShared;
    MicroPather numberedPather(&swappedNumbered, 16, 8);
    MicroPather sharedPather(&swappedShared, 10000, 8);
    for (const auto& size : sizes) {
        std::vector<std::string> map(size[0], std::string(size[1], '.'));
        for (std::string& row : map)
            for (char& cell : row) {
                const uint32_t roll = random() % 10;
                cell = roll < 3 ? '#' : roll < 5 ? static_cast<char>('2' + random() % 3) : '.';
            }
        SCOPED_TRACE(testing::PrintToString(map));
        TextGrid plain(map);
        NumberedGrid numbered(map, false);
        NumberedGrid shared(map, true);
        swappedNumbered.current = &numbered;
        swappedShared.current = &shared;
        MicroPather plainPather(&plain, 10000, 8);
        int32_t solved = 0;
        for (int32_t pair = 0; pair < 20; ++pair) {
            const int32_t r0 = random() % size[0], c0 = random() % size[1];
            const int32_t r1 = random() % size[0], c1 = random() % size[1];
            const Answer expected = SolveOn(plainPather, plain, r0, c0, r1, c1);
            solved += expected.result == MicroPather::SOLVED;
            for (const Answer& answer :
                 {SolveOn(numberedPather, numbered, r0, c0, r1, c1), SolveOn(sharedPather, shared, r0, c0, r1, c1)}) {
                EXPECT_EQ(answer.result, expected.result);
                EXPECT_EQ(answer.picture, expected.picture);
                EXPECT_EQ(answer.cost, expected.cost);
                EXPECT_EQ(answer.expansions, expected.expansions);
            }
        }
        if (size[0] > 3) {
            EXPECT_GT(solved, 0);
        }
        // Once, in the middle: the table goes back and the next search makes it again.
        if (size[1] == 50) numberedPather.Reset();
    }
}
