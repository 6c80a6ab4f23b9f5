// The cell grid: picking a cell from a pixel, the neighbour links of the staggered rows, cell types and
// their costs, the size limits on outside input, clamping, the sample game's cost globals and the
// developer overlay of cell types.

#include "MapFixtures.h"

#include "../draw/DrawTestSupport.h"
#include "framework/widgets/Graphics.h"
#include "script/services/NGlobals.h"

#include <cfloat>
#include <filesystem>

using namespace Sexy;
using namespace worldtest;

namespace {

TEST(MapGrid, ScreenToCellPicksTheDiamondUnderThePixel)
{
    struct Case {
        int32_t x, y, row, col;
    };
    const Case cases[] = {
        {11, 7, 0, 0},   // centre of the first cell
        {0, 0, -1, -1},  // corner of the first block: outside the grid
        {22, 0, -1, 0},  // top corner between two blocks
        {22, 13, 1, 0},  // lower corner triangle: the odd row's cell centred at (22, 14)
        {33, 21, 2, 1},  // centre of (2, 1)
        {44, 14, 1, 1},  // centre of (1, 1)
        {11, 1, 0, 0},   // top tip of (0, 0), straight above the centre
    };
    for (const Case& c : cases) {
        const NCell cell = PassMap::ScreenToCell(c.x, c.y);
        EXPECT_EQ(cell.row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(cell.col, c.col) << c.x << "," << c.y;
    }
}

TEST(MapGrid, CellCentresAndNeighbourLinks)
{
    FakeBoard board;
    board.Build(Rows(10, "22222"));
    const PassMap& map = *board.map;
    EXPECT_EQ(board.Cell(0, 0)->x, 11.0f);
    EXPECT_EQ(board.Cell(0, 0)->y, 7.0f);
    EXPECT_EQ(board.Cell(3, 2)->x, 66.0f);  // odd row: half a cell right
    EXPECT_EQ(board.Cell(3, 2)->y, 28.0f);

    struct Link {
        int32_t row, col, link, toRow, toCol;  // toRow -1: no link
    };
    const Link links[] = {
        {4, 2, kLinkN, 2, 2},   {4, 2, kLinkNE, 3, 2},  {4, 2, kLinkE, 4, 3},   {4, 2, kLinkSE, 5, 2},
        {4, 2, kLinkS, 6, 2},   {4, 2, kLinkSW, 5, 1},  {4, 2, kLinkW, 4, 1},   {4, 2, kLinkNW, 3, 1},
        {5, 2, kLinkNE, 4, 3},  {5, 2, kLinkSE, 6, 3},  {5, 2, kLinkSW, 6, 2},  {5, 2, kLinkNW, 4, 2},
        {1, 0, kLinkN, -1, 0},  {1, 0, kLinkNE, -1, 0}, {1, 0, kLinkNW, -1, 0}, {8, 3, kLinkS, -1, 0},
        {8, 3, kLinkSE, -1, 0}, {8, 3, kLinkSW, -1, 0}, {3, 0, kLinkNW, -1, 0}, {3, 0, kLinkSW, -1, 0},
        {2, 4, kLinkNE, -1, 0}, {2, 4, kLinkSE, -1, 0}, {2, 4, kLinkE, -1, 0},
    };
    for (const Link& l : links) {
        const MapCell* target = board.Cell(l.row, l.col)->neighbours[l.link];
        if (l.toRow < 0) {
            EXPECT_EQ(target, nullptr) << l.row << "," << l.col << " link " << l.link;
        } else {
            EXPECT_EQ(target, map.GetCell(l.toRow, l.toCol)) << l.row << "," << l.col << " link " << l.link;
        }
    }
}

TEST(MapGrid, CellTypesSetTheirCosts)
{
    FakeBoard board;
    MapCell::SetCostEntry(CELL_FREE_ROAD, -2.0f);
    board.Build({"3941"});
    EXPECT_EQ(board.Cell(0, 0)->type, CELL_FREE_SLOW);
    EXPECT_FLOAT_EQ(board.Cell(0, 0)->baseCost, 0.4f);
    EXPECT_FLOAT_EQ(board.Cell(0, 0)->cost, 4.0f);  // slow ground: ten times its factor
    EXPECT_EQ(board.Cell(0, 1)->type, CELL_FREE_EARTH);
    EXPECT_EQ(board.Cell(0, 1)->baseType, CELL_FREE_EARTH);
    EXPECT_EQ(board.Cell(0, 1)->subtype, 3);
    EXPECT_FLOAT_EQ(board.Cell(0, 1)->cost, 1.0f);
    EXPECT_EQ(board.Cell(0, 2)->cost, FLT_MAX);  // a negative entry
    EXPECT_FLOAT_EQ(board.Cell(0, 3)->cost, 1.5f);
    MapCell fresh;
    EXPECT_EQ(fresh.type, CELL_FREE_EARTH);
    EXPECT_EQ(fresh.fog, 255);
    EXPECT_EQ(fresh.row, -10000);
}

TEST(MapGrid, GridSizesFromFilesAreBounded)
{
    FakeBoard board;
    EXPECT_FALSE(board.map->CreateGrid(&board, -1, 5));
    EXPECT_FALSE(board.map->CreateGrid(&board, 5, -1));
    EXPECT_FALSE(board.map->CreateGrid(&board, 1025, 10));
    EXPECT_FALSE(board.map->CreateGrid(&board, 10, 1025));
    EXPECT_EQ(board.map->count, 0);
    EXPECT_TRUE(board.map->CreateGrid(&board, 4, 3));
    EXPECT_EQ(board.map->count, 12);
}

TEST(MapGrid, IndexLookupClampAndValidity)
{
    FakeBoard board;
    board.Build({"222", "222"});
    const PassMap& map = *board.map;
    EXPECT_EQ(map.GetCell(0, 3), map.GetCell(1, 0));  // only the index is tested
    EXPECT_EQ(map.GetCell(1, 3), nullptr);
    EXPECT_FALSE(map.IsValidCell(0, 3));
    EXPECT_FALSE(map.IsValidCell(-1, 0));
    EXPECT_TRUE(map.IsValidCell(1, 2));
    NCell cell(-4, 9);
    map.ClampCell(&cell);
    EXPECT_EQ(cell, NCell(0, 2));
    PassMap empty;
    NCell any(3, 3);
    empty.ClampCell(&any);
    EXPECT_EQ(any, NCell(-1, -1));
    EXPECT_FALSE(map.IsCellAccessible(5, 5));
    EXPECT_FALSE(map.IsCellGeneralAccessible(-1, 0));
}

TEST(MapGrid, SampleGlobalsDefineEveryCellCost)
{
    // The resource layer reads below the working folder: the sample file is copied there first.
    const std::string copy = "res/test/MapGrid_globals.xml";
    std::filesystem::create_directories("res/test");
    std::filesystem::copy_file(std::string(HARROWIND_SOURCE_DIR) + "/data/res/xml/globals.xml", copy,
                               std::filesystem::copy_options::overwrite_existing);
    NGlobals globals;
    globals.Load(copy);
    NGlobals::SetApplicationGlobals(&globals);
    PassMap map;  // fills the cost table from the application's globals
    NGlobals::SetApplicationGlobals(nullptr);
    const float expected[] = {-1.0f, 1.5f, 1.0f, 0.4f, 0.7f, 0.6f, 2.0f, 1.0f, 0.7f, 1.0f};
    for (int32_t i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(MapCell::GetCostEntry(i), expected[i]) << i;
    UseSampleCosts();
}

// Records the images drawn, where and in which colour.
class RecordingGraphics : public Graphics {
public:
    void DrawImageF(SexyImage*, float x, float y) override { drawn.push_back({x, y, GetColor().ToPacked()}); }
    struct Draw {
        float x, y;
        uint32_t color;
        bool operator==(const Draw& o) const { return x == o.x && y == o.y && color == o.color; }
    };
    std::vector<Draw> drawn;
};

TEST(MapGrid, DebugOverlayTintsTheVisibleClearCellsByType)
{
    drawtest::FakeImageHost host;
    host.AddImage("IMG_DBG_CELL", 22, 14);
    FakeBoard board;
    // Row 0: none, earth, earth subtype 3 (code 9), road; row 1: busy, water, building road, earth.
    board.Build({"0294", "7682", "2222"});
    board.Cell(1, 3)->accessible = false;                  // outside the territory
    board.Cell(0, 1)->fog = 255;                           // fogged: not drawn
    board.cameras[0]->visible = TRect<int>(-1, -1, 9, 3);  // clipped to rows 0-1, all columns
    board.cameras[0]->position = TPoint<float>(5.0f, 6.0f);
    RecordingGraphics graphics;
    const Color before = graphics.GetColor();
    board.map->DrawDebugCells(&graphics, 100.0f, 200.0f);
    using Draw = RecordingGraphics::Draw;
    // Each image is centred on its cell's centre, moved by the offset.
    const std::vector<Draw> expected = {
        {144.0f, 200.0f, 0xFFB200FFu},  // (0, 2): earth with a subtype
        {166.0f, 200.0f, 0xFFFF0000u},  // (0, 3): road
        {111.0f, 207.0f, 0xFF0000FFu},  // (1, 0): busy
        {133.0f, 207.0f, 0xFFFFFFFFu},  // (1, 1): water
        {155.0f, 207.0f, 0xFFFF0000u},  // (1, 2): building road
        {177.0f, 207.0f, 0x30FFFF00u},  // (1, 3): not in the territory
    };
    EXPECT_EQ(graphics.drawn, expected);
    EXPECT_EQ(board.map->viewPos.x, 5.0f);
    EXPECT_EQ(graphics.GetColor(), before);  // the drawing state is restored
    EXPECT_FALSE(graphics.GetColorizeImages());
}

}  // namespace
