// The core item's sort outline (the lower edge of its busy footprint per half-column, widened by one
// half-column each side) and the bounds rectangle the depth sorter culls with.

#include "MapFixtures.h"

#include "game/items/NVariant.h"

using namespace Sexy;
using namespace worldtest;

namespace {

// The pass map's first four fields are the footprint's offset from the anchor (x, then y), its
// width and its height. One field per footprint row follows, so "-1;0;3;1;72" starts one tile left
// of the anchor and is three wide and one high.
yasper::ptr<ItemTiles> Parsed(const char* passMap)
{
    yasper::ptr<ItemTiles> tiles(new ItemTiles());
    tiles->Parse(passMap);
    return tiles;
}

// An item without an outline and one whose outline is empty both come back as an empty vector.
// Tests that need to tell them apart check the pointer itself.
std::vector<NCell> OutlineOf(const CoreItem& item)
{
    if (!item.sortOutline.IsValid()) return {};
    return std::vector<NCell>(item.sortOutline->begin(), item.sortOutline->end());
}

// Points are compared as text, row first, so a failed check prints both outlines in a readable
// form.
std::string Text(const std::vector<NCell>& points)
{
    std::string text;
    for (const NCell& point : points) text += "(" + std::to_string(point.row) + "," + std::to_string(point.col) + ")";
    return text;
}

// Columns are counted in halves: column 4 centres on half-column 2 * 4 = 8, and widening gives 7
// to 9. Rows 3 and 4 must agree, although a footprint tile on an odd row would sit one half-column
// further right.
TEST(SortOutline, SingleCellItemsTakeTheirHalfColumnsWithoutTheRowsStagger)
{
    FakeBoard board;
    board.Build(Rows(8, "22222222"));
    for (const int32_t row : {3, 4}) {
        yasper::ptr<CoreItem> flag(MakeItem<DifferentItem>(board, row, 4, Parsed("0;0;0;0"), "flag"));
        flag->BuildSortOutline();
        EXPECT_EQ(Text(OutlineOf(*flag)), Text({{row, 7}, {row, 8}, {row, 9}})) << row;
        EXPECT_EQ(flag->sortLeft, 7);
        EXPECT_EQ(flag->sortRight, 9);
    }
}

TEST(SortOutline, FootprintsGiveTheirLowestBusyRowPerHalfColumn)
{
    struct Case {
        const char* what;
        const char* passMap;
        int32_t row;
        int32_t col;
        std::vector<NCell> outline;
        int32_t left;
        int32_t right;
    };
    // In the first case the busy tiles of rows 2 and 4 centre on half-columns 8, 10 and 12, those
    // of row 3 on 7, 9 and 11. The larger row wins, so 8 takes row 4 and 7 takes row 3. The ends
    // then repeat their neighbour's row: 6 copies 7 and 13 copies 12.
    const Case cases[] = {
        {"3x3 on an odd row",
         "-1;-1;3;3;72;72;72",
         3,
         4,
         {{3, 6}, {3, 7}, {4, 8}, {3, 9}, {4, 10}, {3, 11}, {4, 12}, {4, 13}},
         6,
         13},
        {"3x3 on an even row",
         "-1;-1;3;3;72;72;72",
         4,
         4,
         {{4, 5}, {4, 6}, {5, 7}, {4, 8}, {5, 9}, {4, 10}, {5, 11}, {5, 12}},
         5,
         12},
        // One point per busy half-column: a single row of three leaves gaps in its span.
        {"a row of three busy tiles", "-1;0;3;1;72", 4, 4, {{4, 5}, {4, 6}, {4, 8}, {4, 10}, {4, 11}}, 5, 11},
        {"only busy codes count", "0;0;2;2;2070;7020", 2, 2, {{3, 4}, {3, 5}, {2, 6}, {2, 7}}, 4, 7},
        {"no busy tile", "-1;0;3;1;32", 4, 4, {{0, -1}, {0, 1}}, -1, 1},
    };
    for (const Case& c : cases) {
        FakeBoard board;
        board.Build(Rows(10, "2222222222"));
        yasper::ptr<CoreItem> house(MakeItem<Building>(board, c.row, c.col, Parsed(c.passMap)));
        house->BuildSortOutline();
        EXPECT_EQ(Text(OutlineOf(*house)), Text(c.outline)) << c.what;
        EXPECT_EQ(house->sortLeft, c.left) << c.what;
        EXPECT_EQ(house->sortRight, c.right) << c.what;
    }
}

TEST(SortOutline, AFootprintOffTheMapOrOnItsLastColumnOrRowKeepsTheOutline)
{
    struct Case {
        const char* what;
        const char* passMap;
        NCell from;
        NCell to;
    };
    // The board has rows 0 to 5 and columns 0 to 7. The first two cases move onto the last column
    // or row, the other two reach column -1 or row -1 through the footprint's offset.
    const Case cases[] = {
        {"last column", "0;0;1;1;70", {2, 2}, {2, 7}},
        {"last row", "0;0;1;1;70", {2, 2}, {5, 2}},
        {"left of the map", "-1;0;1;1;70", {2, 2}, {2, 0}},
        {"above the map", "0;-1;1;1;70", {2, 2}, {0, 2}},
    };
    for (const Case& c : cases) {
        FakeBoard board;
        board.Build(Rows(6, "22222222"));
        yasper::ptr<CoreItem> house(MakeItem<Building>(board, c.from.row, c.from.col, Parsed(c.passMap)));
        house->BuildSortOutline();
        // Holding this reference keeps the first outline alive, so a rebuilt one could not reuse
        // its address and pass the pointer comparison below.
        const yasper::ptr<AvArray<NCell>> built = house->sortOutline;
        const int32_t left = house->sortLeft;
        ASSERT_TRUE(built.IsValid()) << c.what;
        // SetCell takes the column first, while MakeItem and NCell take the row first.
        house->SetCell(c.to.col, c.to.row);
        house->BuildSortOutline();
        EXPECT_EQ(house->sortOutline.GetRawPointer(), built.GetRawPointer()) << c.what;
        EXPECT_EQ(house->sortLeft, left) << c.what;
        // One busy tile spans three half-columns, its centre and one each side, hence the
        // difference of 2.
        EXPECT_EQ(house->sortRight, left + 2) << c.what;
    }

    FakeBoard board;
    board.Build(Rows(6, "22222222"));
    // One column and one row short of the edges still fit.
    yasper::ptr<CoreItem> house(MakeItem<Building>(board, 4, 6, Parsed("0;0;1;1;70")));
    house->BuildSortOutline();
    // Column 6 on the even row 4 centres on half-column 12.
    EXPECT_EQ(Text(OutlineOf(*house)), Text({{4, 11}, {4, 12}, {4, 13}}));
    // An item never built keeps its initial bounds and its empty outline.
    yasper::ptr<CoreItem> edge(MakeItem<Building>(board, 5, 7, Parsed("0;0;1;1;70")));
    const AvArray<NCell>* before = edge->sortOutline.GetRawPointer();
    edge->BuildSortOutline();
    EXPECT_EQ(edge->sortOutline.GetRawPointer(), before);
    ASSERT_TRUE(edge->sortOutline.IsValid());
    EXPECT_TRUE(edge->sortOutline->empty());
    EXPECT_EQ(edge->sortLeft, -1000);
    EXPECT_EQ(edge->sortRight, -1000);
}

TEST(SortOutline, BoundsAreTheTruncatedPositionOffsetByTheImagesRectangle)
{
    FakeBoard board;
    board.Build(Rows(4, "2222"));
    yasper::ptr<CoreItem> house(MakeItem<Building>(board, 1, 1, Parsed("0;0;0;0")));
    // Truncation goes toward zero: 10.7 becomes 10 and -3.5 becomes -3, where rounding down would
    // give -4. With the rectangle's offset, x is 10 - 20 = -10 and y is -3 - 30 = -33.
    house->x = 10.7f;
    house->y = -3.5f;
    if (!house->variant.IsValid()) house->variant = yasper::ptr<NVariant>(new NVariant());
    house->variant->imagesRect = TRect<int>(-20, -30, 40, 50);
    EXPECT_EQ(house->GetBoundsRect(), TRect<int>(-10, -33, 40, 50));
}

}  // namespace
