// Item footprints on the map: the cells a footprint covers on staggered rows and at the grid's edges,
// laying and clearing, the fit rules, water and bridge spots, teleport links, and units sent aside.

#include "MapFixtures.h"
#include "StubProgress.h"

#include "game/items/ItemTemplate.h"
#include "game/items/NRes.h"
#include "game/map/ItemTilesIterator.h"
#include "game/map/MapPath.h"

#include <pugixml.hpp>

using namespace Sexy;
using namespace worldtest;

namespace {

std::vector<NCell> Covered(const PassMap& map, const ItemTiles& tiles, int32_t row, int32_t col)
{
    std::vector<NCell> out;
    ItemTilesIterator it(&map, &tiles, row, col);
    int code = 0;
    MapCell* cell = nullptr;
    while (it.Next(&code, &cell)) out.emplace_back(cell->row, cell->col);
    return out;
}

// The player's progress as far as the map asks it: the level value "FREE_WATER".
class FakeLevelValues : public StubProgress {
public:
    explicit FakeLevelValues(int32_t water) : freeWater(water) {}
    int GetLevelValue(const AvString& name) override { return name == AvString("FREE_WATER") ? freeWater : 0; }
    int32_t freeWater;
};

TEST(Footprints, CoveredCellsOnStaggeredRowsAndAtTheEdges)
{
    FakeBoard board;
    board.Build(Rows(8, "22222"));
    const PassMap& map = *board.map;
    const yasper::ptr<ItemTiles> square = Footprint(0, 0, {"77", "77"});
    struct Case {
        int32_t row, col;
        std::vector<NCell> cells;
    };
    const Case cases[] = {
        {2, 2, {{2, 2}, {2, 3}, {3, 2}, {3, 3}}},  // even anchor: no shift
        {3, 2, {{3, 2}, {3, 3}, {4, 3}, {4, 4}}},  // odd anchor: odd tile rows one column right
        {3, 3, {{3, 3}, {3, 4}, {4, 4}}},          // the tile past the row's end is skipped, not wrapped
        {7, 0, {{7, 0}, {7, 1}}},                  // tiles below the last row are skipped
    };
    for (const Case& c : cases) EXPECT_EQ(Covered(map, *square, c.row, c.col), c.cells) << c.row << "," << c.col;
    EXPECT_EQ(Covered(map, *Footprint(-1, -1, {"70", "07"}), 0, 0), (std::vector<NCell>{{0, 0}}));
}

TEST(Footprints, LayingAndClearingCells)
{
    FakeBoard board;
    board.Build(Rows(6, "22222"));
    yasper::ptr<CoreItem> house(MakeItem<Building>(board, 2, 1, Footprint(0, 0, {"77"})));
    board.map->AddItem(house, false);
    EXPECT_EQ(board.Cell(2, 1)->type, CELL_BUSY);
    EXPECT_EQ(board.Cell(2, 1)->owner, house);
    EXPECT_EQ(board.removedAt, (std::vector<NCell>{{2, 1}, {2, 2}}));  // plain items under a building go
    EXPECT_TRUE(house->accessible);                                    // laid on the territory

    // A road laid over the busy cell keeps it busy but takes its cost and ownership.
    yasper::ptr<CoreItem> road(MakeItem<DifferentItem>(board, 2, 2, Footprint(0, 0, {"44"})));
    board.map->AddItem(road, false);
    EXPECT_EQ(board.Cell(2, 2)->type, CELL_BUSY);
    EXPECT_EQ(board.Cell(2, 2)->owner, road);
    EXPECT_FLOAT_EQ(board.Cell(2, 2)->cost, 0.7f);
    EXPECT_EQ(board.Cell(2, 3)->type, CELL_FREE_ROAD);

    // Removal restores the base type and drops the owner; the cost stays until the cell is retyped.
    board.map->RemoveItem(road);
    EXPECT_EQ(board.Cell(2, 2)->type, CELL_FREE_EARTH);
    EXPECT_EQ(board.Cell(2, 2)->owner.get(), nullptr);
    EXPECT_FLOAT_EQ(board.Cell(2, 3)->cost, 0.7f);
}

TEST(Footprints, FitRules)
{
    FakeBoard board;
    board.Build({"22222", "22222", "28312", "22222", "22222"});
    board.Fog({".....", ".....", ".....", "....#", "....."});
    const PassMap& map = *board.map;
    struct Case {
        const char* what;
        Rows tiles;
        int32_t row, col;
        bool ignoreFog;
        bool fits;
    };
    const Case cases[] = {
        {"earth", {"77"}, 1, 0, false, true},
        {"building road over a building road", {"8"}, 2, 1, false, true},
        {"solid over a building road", {"7"}, 2, 1, false, false},
        {"slow ground", {"7"}, 2, 2, false, true},
        {"stones", {"7"}, 2, 3, false, false},
        {"fog", {"7"}, 3, 4, false, false},
        {"fog ignored", {"7"}, 3, 4, true, true},
        {"partly off the map", {"777"}, 4, 3, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.TilesFit(*Footprint(0, 0, c.tiles), c.row, c.col, c.ignoreFog), c.fits) << c.what;
}

TEST(Footprints, WaterAndBridgeSpots)
{
    FakeBoard board;
    board.Build(Rows(6, "22222"));
    const yasper::ptr<ItemTiles> mill = Footprint(0, 0, {"77"});
    EXPECT_FALSE(board.map->HasWaterFor(*mill, 2, 1));
    {
        FakeLevelValues values(1);
        EXPECT_TRUE(board.map->HasWaterFor(*mill, 2, 1));
    }
    board.Cell(2, 2)->water = 1;
    EXPECT_TRUE(board.map->HasWaterFor(*mill, 2, 1));

    yasper::ptr<DifferentItem> bridge = MakeItem<DifferentItem>(board, 3, 3, Footprint(0, 0, {"4"}), "bridge");
    bridge->kindFlags = 1;
    bridge->name = "bridge_wood";
    bridge->variant->name = "map_place_1";
    board.map->AddItem(bridge, false);
    EXPECT_TRUE(board.map->IsBridgePlaceFree("bridge", 3, 3));
    EXPECT_TRUE(board.map->IsBridgePlaceFree("bridge_wood", 3, 3));
    EXPECT_FALSE(board.map->IsBridgePlaceFree("tower", 3, 3));
    EXPECT_FALSE(board.map->IsBridgePlaceFree("bridge", 3, 2));  // no owner
    bridge->variant->name = "built";
    EXPECT_FALSE(board.map->IsBridgePlaceFree("bridge", 3, 3));
}

yasper::ptr<ItemTemplate> Template(const char* xml)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml)) << xml;
    yasper::ptr<ItemTemplate> result(new ItemTemplate());
    result->ReadXml(doc.first_child());
    return result;
}

// A well of two busy tiles with a road tile below; its variant "river" needs water.
const char* const kWell = R"(
<template type='building' subtype='production' name='well' variants_count='2'>
  <variant index='0' name='site'><attributes><a pass_map='0;0;2;2;71;40'/></attributes></variant>
  <variant index='1' name='river'>
    <attributes><a need_water='1' t='bool'/><a pass_map='0;0;1;1;70'/></attributes>
  </variant>
</template>)";

TEST(Footprints, PlaceForATemplateVariant)
{
    FakeBoard board;
    board.Build(Rows(6, "22222"));
    const yasper::ptr<ItemTemplate> well = Template(kWell);
    PassMap& map = *board.map;
    // The default variant for an empty name; an unknown variant name is never free.
    EXPECT_TRUE(map.IsPlaceFreeFor("", false, false, 2, 1, well));
    EXPECT_FALSE(map.IsPlaceFreeFor("tower", false, false, 2, 1, well));
    EXPECT_FALSE(map.IsPlaceFreeFor("", false, false, 2, 1, yasper::ptr<ItemTemplate>()));
    board.Cell(3, 1)->type = CELL_FREE_ROAD;  // under the road tile (odd row: shifted right)
    EXPECT_TRUE(map.IsPlaceFreeFor("", false, false, 2, 0, well));
    EXPECT_FALSE(map.IsPlaceFreeFor("", false, false, 2, 1, well));
    board.Cell(2, 3)->fog = 255;
    EXPECT_FALSE(map.IsPlaceFreeFor("", false, false, 2, 3, well));
    EXPECT_TRUE(map.IsPlaceFreeFor("", false, true, 2, 3, well));
    // Water: dry ground refuses the variant until a covered cell has water.
    EXPECT_FALSE(map.IsPlaceFreeFor("river", false, false, 0, 0, well));
    board.Cell(0, 0)->water = 2;
    EXPECT_TRUE(map.IsPlaceFreeFor("river", false, false, 0, 0, well));

    // Reserving marks only the cells under busy tiles, the default variant when no name is given.
    map.ReservePlaceFor("", 4, 2, well);
    EXPECT_EQ(board.Cell(4, 2)->subtype, 2);
    EXPECT_EQ(board.Cell(4, 3)->subtype, 2);
    EXPECT_EQ(board.Cell(5, 2)->subtype, 0);  // the road tile
    map.ReservePlaceFor("tower", 0, 2, well);
    EXPECT_EQ(board.Cell(0, 2)->subtype, 0);
}

// Build mode tells the player why a place is refused: the fog first (it hides the ground), then the want
// of water, then the first tile's ground.
TEST(Footprints, WhyAPlaceIsRefused)
{
    const yasper::ptr<ItemTemplate> hut = Template(R"(
<template type='building' subtype='house' name='hut' variants_count='2'>
  <variant index='0' name='dry'><attributes><a pass_map='0;0;2;1;77'/></attributes></variant>
  <variant index='1' name='wet'>
    <attributes><a need_water='1' t='bool'/><a pass_map='0;0;2;1;77'/></attributes>
  </variant>
</template>)");
    using Refusal = PassMap::PlaceRefusal;
    struct Case {
        const char* variant;
        int32_t secondType;  // the ground under the hut's second tile
        bool fogged;         // the fog over its second tile
        bool watered;        // water on its first tile
        Refusal expected;
    };
    const Case cases[] = {
        {"dry", CELL_FREE_SLOW, false, false, Refusal::kFree},
        {"dry", CELL_WATER, false, false, Refusal::kOnWater},
        {"dry", CELL_BUSY, false, false, Refusal::kOccupied},
        {"dry", CELL_FREE_STONES, false, false, Refusal::kRoughGround},
        // A road looks like bare earth: it is refused as a road, not as rough ground.
        {"dry", CELL_FREE_ROAD, false, false, Refusal::kOnRoad},
        {"dry", CELL_FREE_ROAD_STONES, false, false, Refusal::kOnRoad},
        {"dry", CELL_WATER, true, false, Refusal::kFog},
        {"wet", CELL_FREE_EARTH, false, false, Refusal::kNoWater},
        {"wet", CELL_FREE_EARTH, true, false, Refusal::kFog},
        {"wet", CELL_BUSY, false, false, Refusal::kNoWater},
        {"wet", CELL_BUSY, false, true, Refusal::kOccupied},
        {"wet", CELL_FREE_EARTH, false, true, Refusal::kFree},
    };
    for (const Case& c : cases) {
        FakeBoard board;
        board.Build(Rows(4, "2222"));
        board.Cell(2, 2)->type = c.secondType;
        board.Cell(2, 2)->fog = c.fogged ? 255 : 0;
        board.Cell(2, 1)->water = c.watered ? 1 : 0;
        const Refusal why = board.map->WhyPlaceRefused(c.variant, false, false, 2, 1, hut);
        EXPECT_EQ(why, c.expected) << c.variant << " on ground " << c.secondType << (c.fogged ? " in fog" : "")
                                   << (c.watered ? " watered" : "");
        EXPECT_EQ(board.map->IsPlaceFreeFor(c.variant, false, false, 2, 1, hut), c.expected == Refusal::kFree);
    }
    // Stony ground that an item's footprint holds is occupied by the item, not merely rough; a tree or a
    // field is named, as the player sees a building's picture reach into them.
    const struct {
        const char* subtype;
        Refusal expected;
    } holders[] = {{"stone", Refusal::kOccupied}, {"tree", Refusal::kOnTree}, {"field", Refusal::kOnField}};
    for (const auto& h : holders) {
        FakeBoard board;
        board.Build(Rows(4, "2222"));
        yasper::ptr<DifferentItem> holder = MakeItem<DifferentItem>(board, 2, 2, Footprint(0, 0, {"1"}), h.subtype);
        board.map->AddItem(holder, false);
        EXPECT_EQ(board.map->WhyPlaceRefused("dry", false, false, 2, 1, hut), h.expected) << h.subtype;
    }
    FakeBoard board;
    board.Build(Rows(4, "2222"));
    // Off its own spot a repair is refused as such; no template says nothing the player could mend.
    EXPECT_EQ(board.map->WhyPlaceRefused("dry", true, false, 1, 1, hut), Refusal::kNotItsPlace);
    EXPECT_EQ(board.map->WhyPlaceRefused("", false, false, 1, 1, yasper::ptr<ItemTemplate>()), Refusal::kNoTemplate);
}

TEST(Footprints, BridgeModeAsksTheSpotUnderTheCell)
{
    FakeBoard board;
    board.Build(Rows(6, "22222"));
    yasper::ptr<DifferentItem> spot = MakeItem<DifferentItem>(board, 3, 3, Footprint(0, 0, {"4"}), "bridge");
    spot->kindFlags = 1;
    spot->name = "pier";
    spot->variant->name = "map_place";
    board.map->AddItem(spot, false);
    const yasper::ptr<ItemTemplate> bridge = Template(R"(
<template type='different' subtype='bridge' name='bridge_stone'><variant index='0' name='v'/></template>)");
    const yasper::ptr<ItemTemplate> pier = Template(R"(
<template type='different' subtype='dock' name='pier'><variant index='0' name='v'/></template>)");
    const yasper::ptr<ItemTemplate> tower = Template(R"(
<template type='building' subtype='dock' name='tower'><variant index='0' name='v'/></template>)");
    // A bridge template asks for any bridge spot, other templates for a spot of their own name.
    EXPECT_TRUE(board.map->IsPlaceFreeFor("", true, false, 3, 3, bridge));
    EXPECT_TRUE(board.map->IsPlaceFreeFor("", true, false, 3, 3, pier));
    EXPECT_FALSE(board.map->IsPlaceFreeFor("", true, false, 3, 3, tower));
    // Bridge mode does not look at the ground: an open cell without a spot is refused.
    EXPECT_FALSE(board.map->IsPlaceFreeFor("", true, false, 1, 1, bridge));
}

TEST(Footprints, TeleportLinks)
{
    FakeBoard board;
    board.Build(Rows(4, "2222"));
    PassMap& map = *board.map;
    EXPECT_TRUE(map.LinkCells(false, 0, 0, 3, 3));
    EXPECT_EQ(board.Cell(0, 0)->link, board.Cell(3, 3));
    EXPECT_EQ(board.Cell(3, 3)->link, board.Cell(0, 0));
    EXPECT_TRUE(map.LinkCells(false, 1, 1, 3, 3));
    EXPECT_TRUE(map.LinkCells(true, 1, 1, 0, 0));  // clears both, whatever they pointed at
    EXPECT_EQ(board.Cell(1, 1)->link, nullptr);
    EXPECT_EQ(board.Cell(0, 0)->link, nullptr);
    EXPECT_FALSE(map.LinkCells(false, 0, 0, 4, 0));  // outside the grid: nothing changes
    EXPECT_EQ(board.Cell(0, 0)->link, nullptr);
}

TEST(Footprints, UnitsUnderANewBuildingAreSentAside)
{
    FakeBoard board;
    board.Build(Rows(8, "222222"));
    yasper::ptr<Unit> warrior = MakeItem<Unit>(board, 3, 2, yasper::ptr<ItemTiles>(), "indianwarr");
    yasper::ptr<Unit> worker = MakeItem<Unit>(board, 3, 3, yasper::ptr<ItemTiles>(), "worker");
    yasper::ptr<Unit> general = MakeItem<Unit>(board, 4, 2, yasper::ptr<ItemTiles>(), "general");
    for (const yasper::ptr<Unit>& unit : {warrior, worker, general}) board.cluster->units.push_back(unit);
    yasper::ptr<CoreItem> house(MakeItem<Building>(board, 3, 2, Footprint(0, 0, {"77", "77"})));
    board.map->AddItem(house, false);

    EXPECT_TRUE(warrior->moving);
    const std::vector<NCell> escape = CellsOf(warrior->path->nodes);
    ASSERT_EQ(escape.size(), 2u);
    EXPECT_EQ(escape.front(), NCell(3, 2));
    const MapCell* end = board.Cell(escape.back().row, escape.back().col);
    EXPECT_NE(end->type, CELL_BUSY);
    EXPECT_EQ(end->neighbours[kLinkNW] == board.Cell(3, 2) || end->neighbours[kLinkNE] == board.Cell(3, 2) ||
                  end->neighbours[kLinkSW] == board.Cell(3, 2) || end->neighbours[kLinkSE] == board.Cell(3, 2),
              true);                            // an edge-linked free cell beats a corner-linked one
    EXPECT_TRUE(worker->path->nodes.empty());   // not an evictable kind
    EXPECT_TRUE(general->path->nodes.empty());  // (4, 2) is not covered: the odd tile row shifts right
    EXPECT_EQ(board.cancelledWalks, 0);

    // The general under a footprint is sent aside and his walking tasks are cancelled.
    general->SetCell(2, 5);
    yasper::ptr<CoreItem> shed(MakeItem<Building>(board, 5, 2, Footprint(0, 0, {"7"})));
    board.map->AddItem(shed, false);
    EXPECT_FALSE(general->path->nodes.empty());
    EXPECT_EQ(board.cancelledWalks, 1);
}

}  // namespace
