// The drawing order on a generated map of level size (220 rows by 93 columns): 1500 static items of
// mixed footprints (buildings of 3x3 and 2x2 tiles, rows of three, single busy tiles, fields without
// busy tiles, trees on single cells) entered into the location's depth sorter, timed per insertion;
// then, per frame of a camera panning over the map, the extraction of the items meeting a 1024 x 768
// view into the frame's sorter, the entry of 100 visible units into it, and the hover search (button
// and part tests over every item from the last to the first). Times are printed next to the 10 ms
// board update and the 16.7 ms frame.

#include "BenchLevelBoard.h"
#include "BenchTiming.h"

#include "game/items/DifferentItem.h"
#include "game/items/ILevelBoard.h"
#include "game/items/NVariant.h"
#include "game/items/Unit.h"
#include "game/map/IsoSorter2.h"
#include "game/map/MapCell.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace Sexy;

namespace {

constexpr double kUpdateMs = 10.0;
constexpr double kFrameMs = 16.7;
constexpr int32_t kRows = 220;
constexpr int32_t kColumns = 93;
constexpr int32_t kStaticItems = 1500;
constexpr int32_t kUnits = 100;
constexpr int32_t kViewWidth = 1024;
constexpr int32_t kViewHeight = 768;
constexpr int32_t kFrames = 3000;

using BenchBoard = bench::BenchLevelBoard<PassMap>;

// A kind of static item: its footprint, the box of its pictures, its share of the items.
struct Kind {
    const char* what;
    const char* passMap;
    TRect<int> images;
    int32_t share;
    bool tree;
};

const Kind kKinds[] = {
    {"building 3x3", "-1;-1;3;3;72;72;72", TRect<int>(-66, -110, 132, 140), 25, false},
    {"building 2x2", "-1;-1;2;2;71;71", TRect<int>(-44, -80, 88, 100), 20, false},
    {"row of three", "-1;0;3;1;72", TRect<int>(-40, -30, 80, 45), 10, false},
    {"busy tile", "0;0;1;1;70", TRect<int>(-15, -30, 30, 40), 10, false},
    {"field", "-1;0;3;1;32", TRect<int>(-40, -14, 80, 28), 10, false},
    {"tree", "0;0;0;0", TRect<int>(-20, -60, 40, 70), 25, true},
};

using bench::MillisSince;
using bench::Stats;
using bench::Summarise;

void PrintRow(const char* what, const Stats& s)
{
    std::printf("  %-34s mean %7.4f  median %7.4f  p99 %7.4f  max %7.4f ms   %5.2f%% of %.0f ms, %5.2f%% of %.1f ms\n",
                what, s.mean, s.median, s.p99, s.max, 100.0 * s.mean / kUpdateMs, kUpdateMs, 100.0 * s.mean / kFrameMs,
                kFrameMs);
}

// Earth everywhere, then the static items where their footprints fit; trees and fields go on cells
// no footprint covers.
std::vector<yasper::ptr<CoreItem>> Generate(BenchBoard& board, std::mt19937& rng)
{
    PassMap& map = *board.map;
    map.CreateGrid(&board, kRows, kColumns);
    for (int32_t r = 0; r < kRows; ++r)
        for (int32_t c = 0; c < kColumns; ++c) map.SetCellType(CELL_FREE_EARTH, r, c);
    for (MapCell* cell : map.cells) {
        cell->fog = 0;
        cell->accessible = true;
    }
    std::vector<yasper::ptr<ItemTiles>> tiles;
    std::vector<yasper::ptr<NVariant>> variants;
    std::vector<int32_t> kindOfShare;
    for (size_t k = 0; k < sizeof kKinds / sizeof kKinds[0]; ++k) {
        tiles.emplace_back(new ItemTiles());
        tiles.back()->Parse(kKinds[k].passMap);
        variants.emplace_back(new NVariant());
        variants.back()->tiles = tiles.back();
        variants.back()->imagesRect = kKinds[k].images;
        variants.back()->clickRect = TRect<int>(kKinds[k].images.x / 2, kKinds[k].images.y / 2,
                                                kKinds[k].images.width / 2, kKinds[k].images.height / 2);
        for (int32_t n = 0; n < kKinds[k].share; ++n) kindOfShare.push_back(static_cast<int32_t>(k));
    }
    std::uniform_int_distribution<int32_t> rowOf(1, kRows - 3);
    std::uniform_int_distribution<int32_t> colOf(1, kColumns - 3);
    std::uniform_int_distribution<size_t> shareOf(0, kindOfShare.size() - 1);
    std::vector<yasper::ptr<CoreItem>> items;
    while (static_cast<int32_t>(items.size()) < kStaticItems) {
        const size_t k = static_cast<size_t>(kindOfShare[shareOf(rng)]);
        const int32_t row = rowOf(rng);
        const int32_t col = colOf(rng);
        const bool blocks = tiles[k]->codes.end() != std::find(tiles[k]->codes.begin(), tiles[k]->codes.end(), 7);
        if (blocks ? !map.TilesFit(*tiles[k], row, col, false) : map.GetCell(row, col)->type == CELL_BUSY) continue;
        yasper::ptr<CoreItem> item(new DifferentItem());
        item->SetBoard(&board);
        item->locationIndex = 0;
        item->subtype = kKinds[k].tree ? "tree" : "house";
        item->kindFlags = kKinds[k].tree ? 2 : 0;
        item->uid = std::to_string(board.NextUid()).c_str();
        item->SetCell(col, row);
        item->variant = variants[k];
        item->revealed = true;
        item->inFog = false;
        item->partlyInFog = false;
        if (blocks) map.AddItem(item, false);
        item->BuildSortOutline();
        board.cluster->AddItem(item);
        items.push_back(item);
    }
    return items;
}

}  // namespace

int main()
{
    std::mt19937 rng(20261213);
    BenchBoard board;
    const std::vector<yasper::ptr<CoreItem>> items = Generate(board, rng);
    std::printf("map %d x %d: %zu static items, %d units, view %d x %d, %d frames\n", kRows, kColumns, items.size(),
                kUnits, kViewWidth, kViewHeight, kFrames);

    // Filling the location's sorter, as the level reader and a loaded game's board do: five fresh sorters.
    std::vector<double> perInsertion;
    std::vector<double> perFill;
    for (int32_t run = 0; run < 5; ++run) {
        IsoSorter2 sorter;
        const auto fillStart = std::chrono::steady_clock::now();
        for (const yasper::ptr<CoreItem>& item : items) {
            const auto start = std::chrono::steady_clock::now();
            sorter.AddItem(item);
            perInsertion.push_back(MillisSince(start));
        }
        perFill.push_back(MillisSince(fillStart));
    }
    IsoSorter2& sorter = board.cluster->sorter;
    for (const yasper::ptr<CoreItem>& item : items) sorter.AddItem(item);

    // The units walk wherever the camera looks.
    yasper::ptr<NVariant> unitVariant(new NVariant());
    unitVariant->imagesRect = TRect<int>(-12, -40, 24, 46);
    std::vector<yasper::ptr<CoreItem>> units;
    for (int32_t n = 0; n < kUnits; ++n) {
        yasper::ptr<CoreItem> unit(new Unit());
        unit->SetBoard(&board);
        unit->locationIndex = 0;
        unit->subtype = "worker";
        unit->uid = std::to_string(board.NextUid()).c_str();
        unit->variant = unitVariant;
        unit->revealed = true;
        unit->inFog = false;
        unit->partlyInFog = false;
        board.cluster->AddItem(unit);
        units.push_back(unit);
    }
    const std::vector<yasper::ptr<CoreItem>>& all = board.cluster->items;

    // The camera pans right and left across the map, one row of views after another.
    const int32_t mapWidth = 22 * kColumns;
    const int32_t mapHeight = 7 * kRows;
    std::vector<double> extract, unitEntry, hover, total;
    std::vector<double> visibleCounts;
    int64_t hits = 0;
    int32_t camX = 0;
    int32_t camY = 0;
    int32_t step = 6;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        camX += step;
        if (camX < 0 || camX + kViewWidth > mapWidth) {
            step = -step;
            camX += 2 * step;
            camY = (camY + 97) % (mapHeight - kViewHeight);
        }
        // Units move each frame: each goes to a cell under the view.
        const int32_t firstRow = std::max(0, camY / 7);
        const int32_t lastRow = std::min(kRows - 1, (camY + kViewHeight) / 7 - 1);
        const int32_t firstCol = std::max(0, camX / 22);
        const int32_t lastCol = std::min(kColumns - 1, (camX + kViewWidth) / 22 - 1);
        for (const yasper::ptr<CoreItem>& unit : units)
            unit->SetCell(std::uniform_int_distribution<int32_t>(firstCol, lastCol)(rng),
                          std::uniform_int_distribution<int32_t>(firstRow, lastRow)(rng));
        const TRect<int> view(camX, camY, kViewWidth, kViewHeight);

        const auto frameStart = std::chrono::steady_clock::now();
        IsoSorter2 target;
        sorter.ExtractVisible(&target, camX, camY, kViewWidth, kViewHeight);
        const double extracted = MillisSince(frameStart);
        visibleCounts.push_back(static_cast<double>(target.order.count));

        const auto unitsStart = std::chrono::steady_clock::now();
        for (const yasper::ptr<CoreItem>& unit : units) {
            if (!unit->GetBoundsRect().Intersects(view)) {
                unit->SetOnScreen(false, false);
                continue;
            }
            unit->BuildSortOutline();  // a unit's outline follows it on every pass
            target.AddItem(unit);
            unit->SetOnScreen(!unit->inFog, false);
        }
        const double entered = MillisSince(unitsStart);

        const auto hoverStart = std::chrono::steady_clock::now();
        const float mouseX = static_cast<float>(camX + static_cast<int32_t>(rng() % kViewWidth));
        const float mouseY = static_cast<float>(camY + static_cast<int32_t>(rng() % kViewHeight));
        for (size_t i = all.size(); i-- > 0;) {
            hits += all[i]->IsButtonAt(mouseX, mouseY) ? 1 : 0;
            hits += all[i]->PartAt(mouseX, mouseY).empty() ? 0 : 1;
        }
        const double hovered = MillisSince(hoverStart);

        extract.push_back(extracted);
        unitEntry.push_back(entered);
        hover.push_back(hovered);
        total.push_back(extracted + entered + hovered);
    }

    std::printf("\nfilling the location's sorter (%d items, 5 runs)\n", kStaticItems);
    const Stats insertion = Summarise(perInsertion);
    std::printf("  %-34s mean %7.4f  median %7.4f  p99 %7.4f  max %7.4f ms\n", "one insertion", insertion.mean,
                insertion.median, insertion.p99, insertion.max);
    const Stats fill = Summarise(perFill);
    std::printf("  %-34s mean %7.3f ms (%.1f%% of one %.0f ms update)\n", "whole sorter", fill.mean,
                100.0 * fill.mean / kUpdateMs, kUpdateMs);

    const Stats visible = Summarise(visibleCounts);
    std::printf("\nper frame (%.0f static items visible on average, %d units)\n", visible.mean, kUnits);
    PrintRow("ExtractVisible", Summarise(extract));
    PrintRow("units into the frame's sorter", Summarise(unitEntry));
    PrintRow("sorting (the two above)", [&] {
        std::vector<double> sorting;
        for (size_t i = 0; i < extract.size(); ++i) sorting.push_back(extract[i] + unitEntry[i]);
        return Summarise(sorting);
    }());
    PrintRow("hover search", Summarise(hover));
    PrintRow("frame total", Summarise(total));
    std::printf("(hover hits: %lld)\n", static_cast<long long>(hits));
    return 0;
}
