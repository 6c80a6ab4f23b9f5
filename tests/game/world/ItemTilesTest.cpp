// Footprints from their text form, their comparison and their saved body.

#include "game/items/ItemTiles.h"

#include "engine/TestFiles.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Sexy;

namespace {

ItemTiles Parsed(const char* text)
{
    ItemTiles tiles;
    tiles.Parse(text);
    return tiles;
}

std::vector<int> Codes(const ItemTiles& tiles)
{
    return std::vector<int>(tiles.codes.begin(), tiles.codes.end());
}

}  // namespace

TEST(ItemTiles, ParsesOffsetsSizeAndRunLengthRows)
{
    const struct {
        const char* text;
        TRect<int> rect;
        std::vector<int> codes;
    } cases[] = {
        {"0;0;0;0", {0, 0, 0, 0}, {}},
        {"", {0, 0, 0, 0}, {}},
        {"-1;-2;3;2;71;07", {-1, -2, 3, 2}, {7, 7, 0, 0, 0, 0}},  // "07" writes eight 0s, stopped at the end
        {"0;0;2;2;13", {0, 0, 2, 2}, {1, 1, 1, 1}},               // one row field runs on into the next row
        {"0;0;2;2;13;", {0, 0, 2, 2}, {1, 1, 1, 1}},              // a trailing ';' adds nothing
        {"0;0;3;2;72;10", {0, 0, 3, 2}, {7, 7, 7, 1, 0, 0}},      // a short row leaves the rest at 0
        {"0;0;2;1;10;70", {0, 0, 2, 1}, {1, 0}},                  // rows beyond h write nothing
        {"1;2;2;2;A1", {1, 2, 2, 2}, {10, 10, 0, 0}},             // digits above 9 are letters
        {"5;a1;2", {5, 0, 2, 0}, {}},                             // bad and missing fields read as 0
    };
    for (const auto& c : cases) {
        const ItemTiles tiles = Parsed(c.text);
        EXPECT_EQ(tiles.rect, c.rect) << c.text;
        EXPECT_EQ(Codes(tiles), c.codes) << c.text;
    }
}

TEST(ItemTiles, OutOfRangeSizesGiveAnEmptyFootprintAndALogLine)
{
    enginetest::LogCapture log;
    for (const char* text : {"0;0;-1;2;11", "0;0;2;-3", "0;0;65;1;11", "0;0;1;100000000"}) {
        ItemTiles tiles = Parsed("0;0;1;1;7");
        tiles.Parse(text);
        EXPECT_EQ(tiles.rect, TRect<int>()) << text;
        EXPECT_TRUE(tiles.codes.empty()) << text;
    }
    EXPECT_TRUE(log.contains("ItemTiles: footprint of 65 x 1 tiles refused"));
    const ItemTiles largest = Parsed("0;0;64;64");
    EXPECT_EQ(largest.codes.size(), 64u * 64u);
}

TEST(ItemTiles, EqualityComparesRectanglesAndCodes)
{
    EXPECT_EQ(Parsed("0;0;2;1;10"), Parsed("0;0;2;1;10"));
    EXPECT_NE(Parsed("0;0;2;1;10"), Parsed("0;0;2;1;70"));
    EXPECT_NE(Parsed("0;0;2;1;10"), Parsed("1;0;2;1;10"));
    EXPECT_NE(Parsed("0;0;2;1;11"), Parsed("0;0;1;2;11"));
}

TEST(ItemTiles, SavedBodyRoundTripsAndRefusesMismatchedCodes)
{
    ItemTiles original = Parsed("-1;-2;3;2;71;07");
    SerializeContainer writer;
    original.Serialize(&writer);

    ItemTiles copy = Parsed("0;0;1;1;5");  // reading replaces, never appends
    SerializeContainer reader;
    reader.SetWriting(false);
    reader.SetReading(true);
    reader.GetBuffer() = writer.GetBuffer();
    copy.Serialize(&reader);
    EXPECT_EQ(copy, original);
    EXPECT_EQ(reader.GetBytesLeft(), 0);

    // A body whose rectangle promises more codes than it holds.
    ItemTiles forged;
    forged.rect = TRect<int>(0, 0, 3, 3);
    forged.codes.Add(1);
    SerializeContainer forgedWriter;
    forged.Serialize(&forgedWriter);
    SerializeContainer forgedReader;
    forgedReader.SetWriting(false);
    forgedReader.SetReading(true);
    forgedReader.GetBuffer() = forgedWriter.GetBuffer();
    ItemTiles victim;
    EXPECT_THROW(victim.Serialize(&forgedReader), SerializeError);
    EXPECT_EQ(victim, ItemTiles());
}
