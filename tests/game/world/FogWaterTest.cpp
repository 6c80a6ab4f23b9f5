// Fog and water values: the circle raster's cells, clearing fog around an item, the fog shade table, the
// water counter's floor and the global events posted; the images and sizes the fog is drawn with.

#include "MapFixtures.h"

#include "../draw/DrawTestSupport.h"

#include "script/services/EventsManager.h"
#include "script/services/NMsgSystem.h"

#include <map>
#include <set>

using namespace Sexy;
using namespace worldtest;

namespace {

std::set<NCell> CircleCells(const PassMap& map, int32_t row, int32_t col, int32_t radius)
{
    std::set<NCell> out;
    map.ForEachCircleCell(row, col, radius, [&out](MapCell* cell) { out.insert(NCell(cell->row, cell->col)); });
    return out;
}

// Collects the names of the global events the events manager posts.
class EventLog : public IMsgListener {
public:
    EventLog() : events(new EventsManager())
    {
        queue.AddListener(this);
        events->AddMsgSystem(&queue);
    }
    ~EventLog() override
    {
        events->RemoveMsgSystem(&queue);
        EventsManager::Release();
    }
    void OnMsg(const AvString& name, const AvString& param1, const AvString&,
               const AvHashDict<std::string, std::string>&) override
    {
        if (name == "global_event") names.push_back(param1);
    }
    std::vector<std::string> Take()
    {
        events->Update(0);
        queue.Update(0);
        std::vector<std::string> out;
        out.swap(names);
        return out;
    }
    EventsManager* events;
    NMsgSystem queue;
    std::vector<std::string> names;
};

TEST(FogAndWater, CircleRasterCells)
{
    FakeBoard board;
    board.Build(Rows(10, "2222222222"));
    const PassMap& map = *board.map;
    EXPECT_EQ(CircleCells(map, 4, 4, 2),
              (std::set<NCell>{{6, 4}, {2, 4}, {5, 3}, {5, 4}, {3, 3}, {3, 4}, {4, 3}, {4, 4}, {4, 5}}));
    EXPECT_EQ(CircleCells(map, 4, 4, 1), (std::set<NCell>{{4, 4}}));
    EXPECT_TRUE(CircleCells(map, 4, 4, 0).empty());
    // The grid's first cell is visited like any other; cells off the grid are not.
    EXPECT_EQ(CircleCells(map, 0, 0, 2), (std::set<NCell>{{2, 0}, {1, 0}, {0, 0}, {0, 1}}));
}

TEST(FogAndWater, ShadesAverageTheNeighboursOnly)
{
    struct Case {
        int32_t fogged;  // neighbours of (2, 2) under fog, in link order
        int32_t shade;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 63}, {3, 95}, {4, 127}, {8, 255}};
    for (const Case& c : cases) {
        FakeBoard board;
        board.Build(Rows(6, "22222"));
        MapCell* centre = board.Cell(2, 2);
        centre->fog = 255;  // its own fog does not count
        for (int32_t k = 0; k < c.fogged; ++k) centre->neighbours[k]->fog = 255;
        board.map->UpdateFogShades();
        EXPECT_EQ(centre->fogShade, c.shade) << c.fogged;
    }
    FakeBoard board;
    board.Build(Rows(6, "22222"));
    board.map->UpdateFogShades();
    EXPECT_EQ(board.Cell(0, 0)->fogShade, 0);
}

TEST(FogAndWater, WaterNeverGoesBelowZero)
{
    EventLog log;
    FakeBoard board;
    board.Build(Rows(10, "2222222222"));
    yasper::ptr<CoreItem> well(MakeItem<DifferentItem>(board, 4, 4, yasper::ptr<ItemTiles>(), "well"));
    board.map->AddWaterCircle(1, well);  // no "action_r": nothing
    EXPECT_EQ(board.Cell(4, 4)->water, 0);
    EXPECT_TRUE(log.Take().empty());
    well->variant->SetAttrInt("action_r", 2);
    well->variant->cellCache.Insert("action_cell", NCell(-2, 0));
    // A cell gets the delta once for every visit of the raster (the centre row is walked twice).
    std::map<NCell, int32_t> visits;
    board.map->ForEachCircleCell(2, 4, 2, [&visits](MapCell* cell) { ++visits[NCell(cell->row, cell->col)]; });
    board.map->AddWaterCircle(2, well);
    EXPECT_EQ(board.Cell(2, 4)->water, 2 * visits[NCell(2, 4)]);  // centred two rows up
    EXPECT_EQ(board.Cell(4, 4)->water, 2 * visits[NCell(4, 4)]);
    EXPECT_GT(board.Cell(4, 4)->water, 0);
    EXPECT_EQ(board.Cell(5, 4)->water, 0);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"water_expanded", "water_changed"}));
    board.map->AddWaterCircle(-5, well);
    EXPECT_EQ(board.Cell(2, 4)->water, 0);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"water_changed"}));
    board.map->AddWaterCircle(1, well);
    EXPECT_EQ(board.Cell(2, 4)->water, visits[NCell(2, 4)]);  // no debt left from the removal
}

TEST(FogAndWater, FogCircleClearsRevealsAndOpensTheTerritory)
{
    EventLog log;
    FakeBoard board;
    board.Build(Rows(10, "2222222222"), false, false);
    yasper::ptr<CoreItem> tower(MakeItem<Building>(board, 4, 4, yasper::ptr<ItemTiles>(), "tower"));
    board.map->AddFogCircle(true, tower);  // no "fog_r"
    EXPECT_EQ(board.Cell(4, 4)->fog, 255);
    EXPECT_TRUE(log.Take().empty());

    yasper::ptr<Unit> scout = MakeItem<Unit>(board, 5, 4, yasper::ptr<ItemTiles>(), "worker");
    board.cluster->units.push_back(scout);
    yasper::ptr<Unit> far = MakeItem<Unit>(board, 9, 9, yasper::ptr<ItemTiles>(), "worker");
    board.cluster->units.push_back(far);
    tower->variant->SetAttrInt("fog_r", 2);
    board.map->AddFogCircle(true, tower);
    for (const NCell& cell : CircleCells(*board.map, 4, 4, 2)) {
        EXPECT_EQ(board.Cell(cell.row, cell.col)->fog, 0);
        EXPECT_TRUE(board.Cell(cell.row, cell.col)->accessible);  // the item's flood marks its region
    }
    EXPECT_EQ(board.Cell(8, 4)->fog, 255);
    EXPECT_TRUE(tower->accessible);
    EXPECT_FALSE(scout->inFog);
    EXPECT_TRUE(scout->revealed);
    EXPECT_TRUE(far->inFog);
    EXPECT_FALSE(far->revealed);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"territory_expanded"}));
}

// An item whose circle grows while it stands in the territory (a headquarters' small circle, then the
// land's wide one around the same spot): the newly cleared ring joins the territory through it, while
// cleared land that only water touches stays outside; land cleared far off by an item of its own is the
// item's territory.
TEST(FogAndWater, FogCircleAroundTheTerritoryJoinsItsNewRing)
{
    FakeBoard board;
    // Column 5 is a river from top to bottom.
    board.Build(Rows(18, "2222262222"), false, false);
    yasper::ptr<CoreItem> tower(MakeItem<Building>(board, 8, 2, yasper::ptr<ItemTiles>(), "tower"));
    tower->variant->SetAttrInt("fog_r", 2);
    board.map->AddFogCircle(true, tower);
    ASSERT_TRUE(board.Cell(8, 2)->accessible);
    EXPECT_FALSE(board.Cell(12, 2)->accessible);

    tower->variant->SetAttrInt("fog_r", 8);
    board.map->AddFogCircle(true, tower);
    int32_t nearBank = 0;
    int32_t farBank = 0;
    for (const NCell& at : CircleCells(*board.map, 8, 2, 8)) {
        const MapCell* cell = board.Cell(at.row, at.col);
        EXPECT_EQ(cell->fog, 0);
        if (at.col < 5) {
            ++nearBank;
            EXPECT_TRUE(cell->accessible) << at.row << ";" << at.col;
        } else if (at.col > 5) {
            ++farBank;
            EXPECT_FALSE(cell->accessible) << at.row << ";" << at.col;
        }
    }
    EXPECT_GT(nearBank, 20);
    EXPECT_GT(farBank, 0);

    yasper::ptr<CoreItem> camp(MakeItem<Building>(board, 8, 8, yasper::ptr<ItemTiles>(), "camp"));
    camp->variant->SetAttrInt("fog_r", 2);
    board.map->AddFogCircle(true, camp);
    EXPECT_TRUE(board.Cell(8, 8)->accessible);
    EXPECT_TRUE(camp->accessible);
}

// A fog circle shades only the cells around what it cleared; every shade must still be what a shading of
// the whole grid gives, at the grid's edges and corners too. The first circle on a new grid shades it all.
TEST(FogAndWater, FogCircleShadesAsTheWholeGridWould)
{
    FakeBoard board;
    board.Build(Rows(14, "2222222222"), false, false);
    board.Cell(12, 8)->fogShade = 95;  // not what its fog gives: the first circle shades it again
    yasper::ptr<CoreItem> tower(MakeItem<Building>(board, 0, 0, yasper::ptr<ItemTiles>(), "tower"));
    struct Circle {
        int32_t row, col, radius;
    };
    const Circle circles[] = {{0, 0, 2}, {13, 9, 3}, {6, 4, 2}, {6, 4, 2}, {7, 9, 1}, {1, 9, 4}, {13, 0, 2}, {9, 5, 6}};
    for (const Circle& c : circles) {
        tower->row = c.row;
        tower->col = c.col;
        tower->variant->SetAttrInt("fog_r", c.radius);
        board.map->AddFogCircle(false, tower);
        std::vector<int32_t> shades;
        for (const MapCell* cell : board.map->cells) shades.push_back(cell->fogShade);
        board.map->UpdateFogShades();
        for (size_t i = 0; i < shades.size(); ++i)
            ASSERT_EQ(shades[i], board.map->cells[i]->fogShade)
                << "cell " << board.map->cells[i]->row << ";" << board.map->cells[i]->col << " after the circle at "
                << c.row << ";" << c.col;
    }
}

TEST(FogImages, SizesComeFromTheBackgroundAndTheFogPicture)
{
    drawtest::FakeImageHost host;
    SexyImage* shadow = host.AddImage("IMG_SH_FOG_OF_WAR", 8, 8);
    SexyImage* debugCell = host.AddImage("IMG_DBG_CELL", 22, 14);
    host.AddImage("IMG_BG_ISLAND", 2048, 1536);
    SexyImage* fog = host.AddImage("IMG_I_GLOBAL_FOG", 512, 384);
    SexyImage* unfog = host.AddImage("IMG_I_UNFOG", 32, 32);
    SexyImage* darkFog = host.AddImage("IMG_FOG_DARK", 1024, 768);

    FakeBoard board;
    PassMap& map = *board.map;
    EXPECT_EQ(map.debugCellImage, debugCell);
    map.settings.Insert("bgimage_id", "IMG_BG_ISLAND");
    board.Build(Rows(4, "222"));
    EXPECT_EQ(map.fogShadowImage, shadow);
    EXPECT_EQ(map.globalFogImage, fog);
    EXPECT_EQ(map.unfogImage, unfog);
    EXPECT_EQ(map.backgroundWidth, 2048);
    EXPECT_EQ(map.backgroundHeight, 1536);
    EXPECT_EQ(map.fogScaleX, 0.25f);
    EXPECT_EQ(map.fogScaleY, 0.25f);
    ASSERT_EQ(board.cameras.size(), 1u);
    EXPECT_EQ(board.cameras[0]->worldSize.x, 2048.0f);
    EXPECT_EQ(board.cameras[0]->worldSize.y, 1536.0f);
    EXPECT_EQ(map.sunRaysName, "");

    // The location's own fog picture and sun rays.
    map.settings.Insert("fog_image_id", "IMG_FOG_DARK");
    map.settings.Insert("sun_rays_name", "rays_");
    map.LoadFogImages();
    EXPECT_EQ(map.globalFogImage, darkFog);
    EXPECT_EQ(map.fogScaleX, 0.5f);
    EXPECT_EQ(map.sunRaysName, "rays_");

    // Without a background the sizes are 0 and the scale stays 1; a missing image is null.
    map.settings["bgimage_id"] = "IMG_MISSING";
    map.LoadFogImages();
    EXPECT_EQ(map.backgroundWidth, 0);
    EXPECT_EQ(map.fogScaleX, 1.0f);
    EXPECT_EQ(board.cameras[0]->worldSize.x, 0.0f);

    // Clearing the map resets its camera to the first view.
    board.cameras[0]->zoom = 2.0f;
    map.Clear();
    EXPECT_EQ(board.cameras[0]->zoom, 1.0f);
}

}  // namespace
