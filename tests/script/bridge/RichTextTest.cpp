// Rich-text lists: the item table, the flat form written and read back, and its bounds.

#include "BridgeFixture.h"

#include "script/bridge/RichText.h"

using namespace Sexy;
using namespace tinypy;

namespace {

class RichTextTest : public bridgetest::BridgeTest {
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        host.strings["GENERAL_IDLE"] = u"Idle";
        host.strings["LINES"] = u"A\\nB";
        host.userName = u"Ann";
    }
    tp_obj Value(const std::string& expression)
    {
        const tp_obj module = Run("value = " + expression + "\n", "__rich__");
        return Attr(module, "value");
    }
    std::u16string TextOf(const std::string& expression) { return CreateStrFromTP(tp, Value(expression)); }
};
INSTANTIATE_TEST_SUITE_P(Collector, RichTextTest, ::testing::Bool(), bridgetest::CollectorName);

TEST_P(RichTextTest, ItemsOfAList)
{
    const struct {
        const char* value;
        std::u16string text;
    } rows[] = {
        {"[['text', 'GENERAL_IDLE'], 'space', ['digit', 7.9]]", u"Idle 7"},
        {"[['newline'], 'newline', 'comma', ['comma', 'ignored']]", u"\n\n,,"},
        {"['playername', ['playername']]", u"AnnAnn"},
        {"[['text', ''], ['text', '__unit_name__']]", u"Idle"},
        {"[['text', 'LINES']]", u"A\nB"},
        {"[['textline', 'LINES']]", u"AB"},
        {"[['image', 'IMG_I_CLOUD']]", u"|IMG_I_CLOUD|"},
        {"[['debug', 'raw\\\\ntext']]", u"raw\ntext"},
        {"[['digit', -2.5], ['unknown', 1], 'unknown', 5, None, {}]", u"-2"},
        {"[['text', 5], ['digit', 'x'], ['image', 3], [7]]", u""},  // values of the wrong type add nothing
        {"5", u"not_a_list"},
        {"None", u""},
        {"''", u""},
        {"'plain'", u"plain"},
    };
    for (const auto& row : rows) EXPECT_EQ(TextOf(row.value), row.text) << row.value;
    // Items without the elements they need raise the list's KeyError.
    EXPECT_NE(RaisedBy([&] { TextOf("[[]]"); }).find("KeyError"), std::string::npos);
    EXPECT_NE(RaisedBy([&] { TextOf("[['text']]"); }).find("KeyError"), std::string::npos);
}

// A language text that holds an amount's place takes the number after it, in the form the count takes in
// that language; amounts one after another are joined by commas, colour codes between them left where
// they were. A pattern no number follows stands as it is, and a number after any other text stays plain.
TEST_P(RichTextTest, AmountsAreWrittenAsTheirLanguageWritesThem)
{
    host.strings["BOARDS_EN"] = u" %d boards| %d board";
    host.strings["BOARDS_RU"] = u" %d досок| %d доска| %d доски";
    host.strings["SILVER"] = u" %d silver";
    host.strings["NEED"] = u"Needs:";
    host.strings["RED"] = u"^ff0000^";
    host.strings["EVERY"] = u" every ";
    const struct {
        const char* value;
        std::u16string text;
    } rows[] = {
        {"[['text', 'NEED'], ['text', 'BOARDS_EN'], ['digit', 20], ['text', 'SILVER'], ['digit', 5]]",
         u"Needs: 20 boards, 5 silver"},
        {"[['text', 'BOARDS_EN'], ['digit', 1]]", u" 1 board"},
        {"[['text', 'BOARDS_RU'], ['digit', 1], ['text', 'BOARDS_RU'], ['digit', 3], ['text', 'BOARDS_RU'], "
         "['digit', 11], ['text', 'BOARDS_RU'], ['digit', 22], ['text', 'BOARDS_RU'], ['digit', 25]]",
         u" 1 доска, 3 доски, 11 досок, 22 доски, 25 досок"},
        {"[['text', 'BOARDS_EN'], ['digit', 20], ['text', 'RED'], ['text', 'SILVER'], ['digit', 5]]",
         u" 20 boards,^ff0000^ 5 silver"},
        {"[['text', 'BOARDS_EN'], ['digit', 20], 'space', ['text', 'SILVER'], ['digit', 5]]", u" 20 boards  5 silver"},
        {"[['text', 'SILVER'], ['digit', 5], ['text', 'EVERY'], ['digit', 20]]", u" 5 silver every 20"},
        {"[['text', 'SILVER'], 'space']", u" %d silver "},
        {"'#text#BOARDS_EN#digit#20#text#SILVER#digit#5'", u" 20 boards, 5 silver"},
    };
    for (const auto& row : rows) EXPECT_EQ(TextOf(row.value), row.text) << row.value;
}

TEST_P(RichTextTest, TheFlatFormReadsBackAsTheList)
{
    const char* list = "[['text', 'GENERAL_IDLE'], 'space', ['digit', 5], ['image', 'I'], 'newline']";
    const tp_obj code = RichListToCode(tp, Value(list));
    vm->SetBuiltin("__code", code);
    EXPECT_EQ(bridgetest::Text(code), "#text#GENERAL_IDLE#space#digit#5#image#I#newline");
    EXPECT_EQ(CreateStrFromTP(tp, code), TextOf(list));

    // "textline" and "debug" values are not written, so the next piece becomes the value read back.
    const tp_obj lossy = RichListToCode(tp, Value("[['textline', 'LINES'], 'space']"));
    EXPECT_EQ(bridgetest::Text(lossy), "#textline#space");
    EXPECT_EQ(CreateStrFromTP(tp, lossy), u"space");

    EXPECT_EQ(bridgetest::Text(RichListToCode(tp, Value("None"))), "");
    EXPECT_EQ(bridgetest::Text(RichListToCode(tp, Value("'#space'"))), "#space");
    EXPECT_EQ(bridgetest::Text(RichListToCode(tp, Value("5"))), "not_a_list");
    EXPECT_EQ(bridgetest::Text(RichListToCode(tp, Value("[['text', 1], ['digit', 2.7], 3]"))), "#text##digit#2");
}

TEST_P(RichTextTest, TheFlatReaderStaysWithinItsPieces)
{
    const struct {
        const char* code;
        std::u16string text;
    } rows[] = {
        {"#text", u""},      {"#space#digit", u" "},    {"#image", u""}, {"#comma#textline#LINES", u",AB"},
        {"##space##", u" "}, {"#debug#a\\nb", u"a\nb"}, {"", u""},
    };
    for (const auto& row : rows) EXPECT_EQ(RichCodeToText(row.code), row.text) << row.code;
}

TEST_P(RichTextTest, ScriptsReachTheFlatFormThroughTools)
{
    const tp_obj module = Run("code = tools.ListToStr([['text', 'X'], 'comma'])\n", "__tools__");
    EXPECT_EQ(bridgetest::Text(Attr(module, "code")), "#text#X#comma");
}

}  // namespace
