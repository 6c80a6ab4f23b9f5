/*
 * Tests the loader that turns XML into named groups of typed values. Load writes a small file for
 * the running test and reads it into the fixture's loader, and Value then looks up one entry by
 * group and id. Loads add up in the same loader, so a test can check how a second file meets the
 * groups of the first.
 */
#include "DataFiles.h"

#include "script/services/InfoLoader.h"

#include <gtest/gtest.h>

using namespace Sexy;
using namespace services_test;

namespace {

class InfoLoaderTest : public ::testing::Test {
protected:
    // A test that loads twice passes another suffix, so that the two loads read separate files.
    void Load(const std::string& body, const char* suffix = "effects.xml")
    {
        const std::string path = TestDataPath(suffix);
        WriteDataFile(path, "<effects>\n" + body + "</effects>\n");
        loader.Load(path, "effects");
    }

    const VariantType& Value(const char* group, const char* id)
    {
        InfoLoader::Group* found = loader.GetGroup(group);
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // a static empty value keeps the returned reference valid.
        if (!found) {
            ADD_FAILURE() << "no group " << group;
            static VariantType none;
            return none;
        }
        return found->at(id);
    }

    InfoLoader loader;
};

TEST_F(InfoLoaderTest, TypedValues)
{
    // The id "f" appears twice to show that within one group the later value replaces the earlier.
    // The Unknown element has a type the loader does not know and must leave no entry.
    Load("<effect name=\"comet\">\n"
         "  <Boolean id=\"b\" value=\"Yes\"/>\n"
         "  <Integer id=\"i\" value=\"0x1F\"/>\n"
         "  <Float id=\"f\" value=\"1.5\"/>\n"
         "  <Float id=\"f\" value=\"-0.5\"/>\n"
         "  <String id=\"s\" value=\"IMG_FLY_COIN,0\"/>\n"
         "  <Point id=\"p\" value=\"2.5;-1\"/>\n"
         "  <Point id=\"q\" value=\"7\"/>\n"
         "  <Point id=\"r\" value=\"x;3\"/>\n"
         "  <Cell id=\"c\" value=\"12;7\"/>\n"
         "  <Unknown id=\"u\" value=\"1\"/>\n"
         "</effect>\n");
    EXPECT_EQ(Value("comet", "b").type, VariantType::Bool);
    EXPECT_TRUE(Value("comet", "b").scalar.boolValue);
    EXPECT_EQ(Value("comet", "i").type, VariantType::Int);
    EXPECT_EQ(Value("comet", "i").scalar.intValue, 31);
    EXPECT_EQ(Value("comet", "f").type, VariantType::Float);
    EXPECT_FLOAT_EQ(Value("comet", "f").scalar.floatValue, -0.5f) << "the later value wins";
    EXPECT_EQ(Value("comet", "s").str, "IMG_FLY_COIN,0");
    EXPECT_EQ(Value("comet", "p").type, VariantType::Point);
    EXPECT_EQ(Value("comet", "p").point, TPoint<float>(2.5f, -1.0f));
    // "7" has no separator, so the whole point falls back to zero. In "x;3" only the part that is
    // not a number becomes 0.
    EXPECT_EQ(Value("comet", "q").point, TPoint<float>(0.0f, 0.0f));
    EXPECT_EQ(Value("comet", "r").point, TPoint<float>(0.0f, 3.0f));
    EXPECT_EQ(Value("comet", "c").type, VariantType::Cell);
    // The two numbers change places: the text is 12;7, while NCell takes 7 first.
    EXPECT_EQ(Value("comet", "c").cell, NCell(7, 12));
    EXPECT_EQ(loader.GetGroup("comet")->count("u"), 0u);
}

TEST_F(InfoLoaderTest, FirstGroupOfANameWinsAlsoAcrossLoads)
{
    // The second group of the same name is ignored as a whole and not merged: "v" stays 1 and "w"
    // never appears. This is the reverse of the rule for values within a group.
    Load("<e name=\"g\"><Integer id=\"v\" value=\"1\"/></e>\n"
         "<e name=\"g\"><Integer id=\"v\" value=\"2\"/><Integer id=\"w\" value=\"3\"/></e>\n");
    EXPECT_EQ(loader.GetGroupCount(), 1);
    EXPECT_EQ(Value("g", "v").scalar.intValue, 1);
    EXPECT_EQ(loader.GetGroup("g")->count("w"), 0u);

    // The group "g" from the first file still wins, and "h" shows that an element without children
    // makes a group all the same.
    Load("<e name=\"g\"><Integer id=\"v\" value=\"9\"/></e><e name=\"h\"/>\n", "second.xml");
    EXPECT_EQ(loader.GetGroupCount(), 2);
    EXPECT_EQ(Value("g", "v").scalar.intValue, 1);
    EXPECT_NE(loader.GetGroup("h"), nullptr);
}

TEST_F(InfoLoaderTest, UnknownGroupAndMissingFile)
{
    // A missing file adds no groups and leaves the loader usable, as the next load shows.
    loader.Load("res/test/no_such_file.xml", "effects");
    EXPECT_EQ(loader.GetGroup("anything"), nullptr);
    EXPECT_EQ(loader.GetGroupCount(), 0);
    Load("<e name=\"g\"/>");
    EXPECT_EQ(loader.GetGroup("other"), nullptr);
    EXPECT_EQ(loader.GetGroupCount(), 1) << "a failed lookup adds nothing";
}

TEST_F(InfoLoaderTest, OtherRootNameFindsNothing)
{
    const std::string path = TestDataPath("x.xml");
    // Written by hand because the Load helper always asks for the root name the file really has.
    WriteDataFile(path, "<effects><e name=\"g\"/></effects>");
    loader.Load(path, "root");
    EXPECT_EQ(loader.GetGroupCount(), 0);
}

}  // namespace
