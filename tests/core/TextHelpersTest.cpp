/*
 * Fixes the results of small text helpers: a string hash, cell coordinates, run-length tile rows
 * and XML attributes. Mostly a table of inputs is run through one function, with malformed text
 * among the inputs. The outputs are prefilled with recognisable values, so a test can tell a
 * written result from an untouched one.
 */
#include "core/AvArray.h"
#include "core/CellText.h"
#include "core/SuperFastHash.h"
#include "core/TileCodes.h"
#include "core/XmlAttr.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstring>
#include <vector>

using namespace Sexy;

TEST(SuperFastHash, MatchesTheReferenceValues)
{
    struct Case {
        const char* text;
        uint32_t hash;
    };
    // Ids derived from these names are stored in tables and saved games: they must never change.
    const Case cases[] = {
        {"a", 0x115ea782u},    {"ab", 0x516b8b44u},      {"abc", 0xd2be198au},      {"abcd", 0xdad8b8dbu},
        {"tree", 0xe5d95431u}, {"soldier", 0x3563be80u}, {"locind", 0xb92dbf3fu},   {"DISABLE_EFFECTS", 0x91d84f5bu},
        {"\xE9", 0x69ea06c0u}, {"ab\xE9", 0xb4dfd4b5u},  {"abcd\xFF", 0xbc3c1b4du},  // signed tail bytes
    };
    for (const Case& c : cases) EXPECT_EQ(SuperFastHash(c.text, int32_t(std::strlen(c.text))), c.hash) << c.text;
    // A length of zero or less, or a null text, hashes to 0 without an error.
    EXPECT_EQ(SuperFastHash("abc", 0), 0u);
    EXPECT_EQ(SuperFastHash("abc", -3), 0u);
    EXPECT_EQ(SuperFastHash(nullptr, 4), 0u);
}

TEST(CellText, ParsesColumnThenRow)
{
    struct Case {
        const char* text;
        bool ok;
        int col;
        int row;
    };
    const Case cases[] = {
        {"12;7", true, 12, 7},   {"5;", true, 5, 0},  {"0;0", true, 0, 0}, {";", true, 0, 0},  {"-3;x", true, -3, 0},
        {"0x1A;2", true, 26, 2}, {"57", false, 0, 0}, {"", false, 0, 0},   {"3", false, 0, 0}, {"1;2;3", true, 1, 0},
    };
    for (const Case& c : cases) {
        // Starting from 99 shows that a failed parse still resets the cell to 0, 0.
        NCell cell(99, 99);
        EXPECT_EQ(ParseCellText(c.text, cell), c.ok) << c.text;
        EXPECT_EQ(cell.col, c.col) << c.text;
        EXPECT_EQ(cell.row, c.row) << c.text;
    }
    NCell cell;
    ASSERT_TRUE(ParseCellText("12;7", cell));
    EXPECT_EQ(FormatCellText(cell), "12;7");
    // NCell takes the row first while the text puts the column first, so NCell(-1, 4) reads
    // "4;-1".
    EXPECT_EQ(FormatCellText(NCell(-1, 4)), "4;-1");
}

TEST(TileCodes, DecodesRunsAndStopsAtTheEndOfTheRow)
{
    struct Case {
        const char* code;
        int start;
        int size;
        std::vector<int> tiles;
    };
    const Case cases[] = {
        {"1A", 0, 12, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
        {"2031", 0, 4, {2, 3, 3, 2}},
        {"Z0", 1, 3, {2, 35, 2}},
        {"1A", 0, 5, {1, 1, 1, 1, 1}},
        {"1A", 5, 5, {2, 2, 2, 2, 2}},
        {"a0", 0, 2, {42, 2}},
        {"31", -1, 3, {3, 2, 2}},  // positions before the row are skipped
        {"4", 0, 3, {4, 2, 2}},    // a value without its count character is written once
        {"5130", 0, 4, {5, 5, 3, 2}},
    };
    for (const Case& c : cases) {
        // Tiles start as 2, so positions the decoder leaves alone stay visible. A run is a value
        // character and a count character that stands for one less than the length: in "1A", A is
        // 10, which gives eleven 1s. In "2031" the runs are one 2 and two 3s.
        AvArray<int> tiles(c.size, 2);
        DecodeRleTiles(c.start, tiles, AvString(c.code));
        EXPECT_EQ(std::vector<int>(tiles), c.tiles) << c.code << " from " << c.start;
    }
}

TEST(XmlAttr, ReadsTheNamedAttributeOrNothing)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<item Name=\"upper\" name=\"lower\" empty=\"\"/>"));
    const pugi::xml_node item = doc.child("item");
    EXPECT_EQ(ReadXmlAttrString(item, "name"), "lower");
    EXPECT_EQ(ReadXmlAttrString(item, "Name"), "upper");
    EXPECT_EQ(ReadXmlAttrString(item, "empty"), "");
    // A missing attribute reads the same as an empty one, so callers cannot tell them apart by
    // this result.
    EXPECT_EQ(ReadXmlAttrString(item, "missing"), "");
}
