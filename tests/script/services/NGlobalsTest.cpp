/*
 * Tests the table of global settings read from XML: how each type's text is parsed, which entry
 * wins when ids repeat, and what remains after a missing or damaged file. The parsing tests
 * generate one element per case with a numbered id, load them all at once through LoadGlobals, and
 * compare by the same number. The loading tests keep one NGlobals object and change the file
 * beneath it, since every load replaces the earlier values.
 */
#include "DataFiles.h"

#include "script/services/NGlobals.h"
#include "script/services/XmlResource.h"

#include <gtest/gtest.h>

using namespace Sexy;
using namespace services_test;

namespace {

// Every test has its own file name, so the tables returned hold nothing but this body.
NGlobals LoadGlobals(const std::string& body)
{
    const std::string path = TestDataPath("globals.xml");
    WriteDataFile(path, "<?xml version=\"1.0\"?>\n<globals>\n" + body + "</globals>\n");
    NGlobals globals;
    globals.Load(path);
    return globals;
}

// A text as written in the value attribute and the integer expected from it.
struct IntegerCase {
    const char* text;
    int32_t value;
};

TEST(GlobalsParsing, IntegerValues)
{
    // The prefix picks the base, so "010" is octal 8. Leading spaces are skipped, reading stops at
    // the first character that does not fit, and numbers too large or too small are held at the
    // 32-bit limits. The lowest value is written as a subtraction because 2147483648 does not fit
    // a 32-bit int literal.
    const IntegerCase cases[] = {
        {"0x10", 16},
        {"010", 8},
        {"12abc", 12},
        {"  -7", -7},
        {"+5", 5},
        {"", 0},
        {"abc", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    std::string body;
    for (size_t i = 0; i < std::size(cases); ++i)
        body += "<Integer id=\"i" + std::to_string(i) + "\" value=\"" + cases[i].text + "\"/>\n";
    // An element without a value attribute, which must read as 0 like an empty text.
    body += "<Integer id=\"absent\"/>\n";
    const NGlobals globals = LoadGlobals(body);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(globals.GetInt("i" + std::to_string(i)), cases[i].value) << cases[i].text;
    EXPECT_EQ(globals.GetInt("absent"), 0);
}

struct FloatCase {
    const char* text;
    float value;
};

TEST(GlobalsParsing, FloatValues)
{
    // Stricter than integers: the whole text must fit, so "1 " and "1.2.3" give 0 where "12abc"
    // gave 12. A minus sign is accepted, but not a plus sign, an exponent or a leading space.
    // Digits may be missing on one side of the point, as in "3." and ".5".
    const FloatCase cases[] = {
        {"1e3", 0.0f}, {"-2.5", -2.5f}, {"+2.5", 0.0f}, {"0.25", 0.25f}, {"3.", 3.0f},  {".5", 0.5f},
        {" 1", 0.0f},  {"1 ", 0.0f},    {"", 0.0f},     {"-", 0.0f},     {"nan", 0.0f}, {"1.2.3", 0.0f},
    };
    std::string body;
    for (size_t i = 0; i < std::size(cases); ++i)
        body += "<Float id=\"f" + std::to_string(i) + "\" value=\"" + cases[i].text + "\"/>\n";
    const NGlobals globals = LoadGlobals(body);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_FLOAT_EQ(globals.GetFloat("f" + std::to_string(i)), cases[i].value) << cases[i].text;
}

TEST(GlobalsParsing, BooleanValues)
{
    // A leading space is not skipped here, so " yes" is false, as are an empty text and an id that
    // does not exist.
    const std::pair<const char*, bool> cases[] = {
        {"yes", true}, {"Yes", true}, {"1", true}, {"true", true},   {"T", true},
        {"no", false}, {"0", false},  {"", false}, {"false", false}, {" yes", false},
    };
    std::string body;
    for (size_t i = 0; i < std::size(cases); ++i)
        body += "<Boolean id=\"b" + std::to_string(i) + "\" value=\"" + cases[i].first + "\"/>\n";
    const NGlobals globals = LoadGlobals(body);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(globals.GetBool("b" + std::to_string(i)), cases[i].second) << cases[i].first;
    EXPECT_FALSE(globals.GetBool("missing"));
}

TEST(GlobalsParsing, LaterWinsAndTypesAreIndependent)
{
    // The id "S" is used for several types to show that each type has its own table. Element names
    // must match in case, so the lower-case string element does not replace "second". The last
    // letter of the WString is spelled \x65 because a plain e after \x9F would be read as part of
    // that escape.
    const NGlobals globals = LoadGlobals("<String id=\"S\" value=\"first\"/>\n"
                                         "<String id=\"S\" value=\"second\"/>\n"
                                         "<Integer id=\"S\" value=\"42\"/>\n"
                                         "<string id=\"S\" value=\"wrong case\"/>\n"
                                         "<Other id=\"S\" value=\"x\"/>\n"
                                         "<!-- a comment -->\n"
                                         "<WString id=\"W\" value=\"Gr\xC3\xBC\xC3\x9F\x65\"/>\n"
                                         "<Boolean id=\"DISABLE_EFFECTS\" value=\"y\"/>\n");
    EXPECT_EQ(globals.GetString("S"), "second");
    EXPECT_EQ(globals.GetInt("S"), 42);
    EXPECT_EQ(globals.GetString("missing"), "");
    EXPECT_EQ(globals.GetWString("W"), u"Gr\u00FC\u00DF"
                                       u"e");
    // "S" exists as a string and an integer, but not in the table of wide strings.
    EXPECT_EQ(globals.GetWString("S"), u"");
    EXPECT_TRUE(globals.GetBoolByHash(0x0u) == false);
    EXPECT_TRUE(globals.GetBool("DISABLE_EFFECTS"));
}

TEST(GlobalsLoading, MissingFileLeavesEveryDefaultAndReloadReadsAgain)
{
    NGlobals globals;
    const std::string path = TestDataPath("globals.xml");
    // An earlier run may have left the file behind, and this part of the test needs it to be
    // absent.
    std::filesystem::remove(path);
    globals.Load(path);
    EXPECT_EQ(globals.GetString("SCRIPTS"), "");
    // The path is kept even though the load found nothing, and Reload below depends on that.
    EXPECT_EQ(globals.GetPath(), path);

    WriteDataFile(path, "<globals><String id=\"SCRIPTS\" value=\"a;b\"/></globals>");
    globals.Reload();
    EXPECT_EQ(globals.GetString("SCRIPTS"), "a;b");

    WriteDataFile(path, "<globals><String id=\"SCRIPTS\" value=\"broken\"/>");  // not well-formed
    globals.Reload();
    EXPECT_EQ(globals.GetString("SCRIPTS"), "") << "every load replaces the tables";
}

TEST(GlobalsLoading, AFileThatIsThereButCannotBeReadWholeAnswersFalseWithTheReason)
{
    NGlobals globals;
    const std::string path = TestDataPath("globals.xml");
    // The end of this test puts a folder at this path, so a run that stopped early may have left
    // one. remove_all deletes either kind.
    std::filesystem::remove_all(path);
    // A marker text, to show that a missing file does not write to the reason at all.
    std::string problem = "untouched";
    EXPECT_TRUE(globals.Load(path, &problem)) << "a missing file is no error: every global takes its default";
    EXPECT_EQ(problem, "untouched");
    const std::string whole = "<globals><String id=\"SCRIPTS\" value=\"a;b\"/></globals>";
    WriteDataFile(path, whole);
    EXPECT_TRUE(globals.Load(path, &problem));
    EXPECT_EQ(globals.GetString("SCRIPTS"), "a;b");
    // Cut anywhere inside, the file is refused with pugixml's reason, and nothing of it is kept.
    for (size_t cut : {size_t(1), size_t(9), whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        WriteDataFile(path, whole.substr(0, cut));
        // Emptied each time, so that a reason found afterwards comes from this load.
        problem.clear();
        EXPECT_FALSE(globals.Load(path, &problem));
        EXPECT_FALSE(problem.empty());
        EXPECT_EQ(globals.GetString("SCRIPTS"), "");
    }
    std::filesystem::remove(path);
    // A folder at the path does exist, so it must count as an error and not as a missing file.
    std::filesystem::create_directories(path);
    EXPECT_FALSE(globals.Load(path, &problem));
    EXPECT_EQ(problem, "it is a folder");
    // Removes the empty folder so that the path is free for the next run.
    std::filesystem::remove(path);
}

TEST(XmlValueText, Utf8ToUtf16ReplacesBadBytes)
{
    // 0xFF cannot occur in UTF-8, so it alone is replaced and the "b" after it is kept. The
    // literal is split because "b" would otherwise be read as a digit of the hex escape.
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    // 0xC3 starts a two-byte sequence that is cut off here, which gives one replacement character.
    EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD");
    EXPECT_EQ(Utf8ToUtf16(""), u"");
}

}  // namespace
