/*
 * Checks a typed property set together with the parser and writer that move it between memory and
 * disk. A test fills a set through its setters or by parsing a file from a scratch folder, then
 * compares the stored values, the error text and the log. Parser and writer both work on a set
 * passed by address, so the set is declared first and outlives them. The writer chooses text or
 * binary form from the file name, while ParsePropertiesFile reads back either. Log checks need the
 * LogCapture to exist before the call they observe, and since it accumulates, checks that a text
 * is absent must come before the step that logs it.
 */
#include "framework/SexyProperties.h"
#include "FrameworkTestFiles.h"
#include "framework/SexyPropertiesParser.h"
#include "framework/SexyPropertiesWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Sexy;
using namespace frameworktest;

namespace {

// Supplies the root element the parser requires. The body goes in unescaped, so callers write
// entities such as &amp; themselves.
std::string PropertiesXml(const std::string& body)
{
    return "<Properties>\n" + body + "</Properties>\n";
}

}  // namespace

TEST(SexyProperties, KindsAreSeparateAndMissingKeysLogOnlyWithoutADefault)
{
    enginetest::LogCapture log;
    SexyProperties set;
    set.SetInteger(u"k", 5);
    // The key k exists as an integer here, yet the boolean lookups below miss it: a key is looked
    // up within its own kind.
    EXPECT_TRUE(set.HasInteger(u"k"));
    EXPECT_FALSE(set.HasBoolean(u"k"));
    EXPECT_FALSE(set.GetBoolean(u"k"));
    EXPECT_TRUE(log.contains("Sexy::SexyProperties::GetBoolean :Warning: k Boolean Variable not found. "
                             "{Default = false;}"));
    // An explicit default makes a miss silent. The check for "gone" has to run before the next
    // lookup, which has no default and logs that very key.
    EXPECT_EQ(set.GetString(u"gone", u"dflt"), u"dflt");
    EXPECT_FALSE(log.contains("gone"));
    EXPECT_EQ(set.GetString(u"gone"), u"");
    EXPECT_TRUE(
        log.contains("Sexy::SexyProperties::GetString :Warning: gone String Variable not found. {Default = ;}"));
    EXPECT_TRUE(set.GetStringVector(u"v").empty());
    EXPECT_TRUE(
        log.contains("Sexy::SexyProperties::GetStringVector :Warning: v String Vector not found. Default = {}"));
    set.Clear();
    EXPECT_FALSE(set.HasInteger(u"k"));
}

TEST(SexyPropertiesParser, AcceptedTextValues)
{
    enginetest::ScratchFolder folder("props-accept");
    // Edge cases sit among the ordinary values: a lone "-" and a lone "." are accepted as zero,
    // boolean words are matched whatever their case, and an unknown element or a comment is passed
    // over without ending the parse.
    folder.write("ok.xml", PropertiesXml("<Boolean id=\"b1\">yes</Boolean><Boolean id=\"b2\">Off</Boolean>"
                                         "<Integer id=\"i1\">0x1F</Integer><Integer id=\"i2\">-12</Integer>"
                                         "<Integer id=\"i3\">-</Integer><Double id=\"d1\">-0.25</Double>"
                                         "<Double id=\"d2\">.</Double><String id=\"s\">a &amp; b</String>"
                                         "<Other id=\"o\">x</Other><!-- note -->"));
    SexyProperties set;
    SexyPropertiesParser parser(&set);
    ASSERT_TRUE(parser.ParsePropertiesFile(Wide(folder / "ok.xml")));
    EXPECT_TRUE(set.GetBoolean(u"b1"));
    // The default is the opposite of the expected value, so a missing key could not pass for a
    // parsed "Off". The defaults 9 and 9.0 below do the same for the two zeros.
    EXPECT_FALSE(set.GetBoolean(u"b2", true));
    // Hexadecimal text is accepted: 0x1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(set.GetInteger(u"i1"), 31);
    EXPECT_EQ(set.GetInteger(u"i2"), -12);
    EXPECT_EQ(set.GetInteger(u"i3", 9), 0);
    EXPECT_DOUBLE_EQ(set.GetDouble(u"d1"), -0.25);
    EXPECT_DOUBLE_EQ(set.GetDouble(u"d2", 9.0), 0.0);
    EXPECT_EQ(set.GetString(u"s"), u"a & b");
    EXPECT_FALSE(set.HasString(u"o"));
}

TEST(SexyPropertiesParser, RejectedTextValuesStopTheParseAndKeepEarlierValues)
{
    enginetest::ScratchFolder folder("props-reject");
    struct Case {
        std::string element;
        std::u16string error;
    };
    // The limits of the number format: no plus sign, no exponent, no leading space, no empty text,
    // and no minus sign before a hexadecimal value. Errors quote the offending text as written,
    // except for booleans, which are quoted in upper case, so "maybe" is reported as 'MAYBE'.
    const Case cases[] = {
        {"<Integer id=\"x\">+5</Integer>", u"Invalid Integer Value: '+5'"},
        {"<Integer id=\"x\">1e3</Integer>", u"Invalid Integer Value: '1e3'"},
        {"<Integer id=\"x\"> 1</Integer>", u"Invalid Integer Value: ' 1'"},
        {"<Integer id=\"x\"></Integer>", u"Invalid Integer Value: ''"},
        {"<Integer id=\"x\">-0x10</Integer>", u"Invalid Integer Value: '-0x10'"},
        {"<Double id=\"x\">1e5</Double>", u"Invalid Double Value: '1e5'"},
        {"<Double id=\"x\">5.x</Double>", u"Invalid Double Value: '5.x'"},
        {"<Boolean id=\"x\">maybe</Boolean>", u"Invalid Boolean Value: 'MAYBE'"},
        {"<Boolean id=\"x\"/>", u"Invalid Boolean Value: ''"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "bad" + std::to_string(n++) + ".xml";
        // The bad element stands between two good ones, which shows where the parse stops. Nothing
        // is rolled back: after a false result a caller's set may hold the values read before the
        // error.
        folder.write(name, PropertiesXml("<Integer id=\"before\">1</Integer>" + c.element +
                                         "<Integer id=\"after\">2</Integer>"));
        SexyProperties set;
        SexyPropertiesParser parser(&set);
        EXPECT_FALSE(parser.ParsePropertiesFile(Wide(folder / name))) << c.element;
        EXPECT_EQ(parser.GetErrorText(), c.error) << c.element;
        EXPECT_TRUE(set.HasInteger(u"before")) << c.element;
        EXPECT_FALSE(set.HasInteger(u"after")) << c.element;
        // The rejected element leaves no entry under any of the three kinds tried, not even a zero
        // or false.
        EXPECT_FALSE(set.HasInteger(u"x") || set.HasDouble(u"x") || set.HasBoolean(u"x")) << c.element;
    }
}

TEST(SexyPropertiesParser, MissingBrokenAndRootlessTextFiles)
{
    enginetest::ScratchFolder folder("props-broken");
    enginetest::LogCapture log;
    folder.write("rootless.xml", "<Settings><Integer id=\"a\">1</Integer></Settings>");
    // Integer is never closed, so this is not well-formed XML, unlike the rootless file, which is
    // valid but has the wrong root.
    folder.write("broken.xml", "<Properties><Integer id=\"a\">1</Properties>");
    SexyProperties set;
    {
        SexyPropertiesParser parser(&set);
        EXPECT_FALSE(parser.ParsePropertiesFile(Wide(folder / "rootless.xml")));
        EXPECT_TRUE(parser.HadError());
        EXPECT_FALSE(log.contains("rootless"));
    }
    // A fresh parser keeps the error state of the rootless file out of this check. The two
    // failures are reported differently: a wrong root sets HadError, while a file that cannot be
    // loaded as XML returns false with a log line and leaves HadError false.
    SexyPropertiesParser parser(&set);
    EXPECT_FALSE(parser.ParsePropertiesFile(Wide(folder / "broken.xml")));
    EXPECT_FALSE(parser.HadError());
    EXPECT_TRUE(log.contains("Sexy::SexyPropertiesParser::ParsePropertiesFile :Warning: Properties File cannot be "
                             "parsed: \"unicode_string\", because of \"Start-end tags mismatch\"."));
    EXPECT_FALSE(parser.ParsePropertiesFile(u"res/xml/no-such-file.xml"));
    EXPECT_TRUE(log.contains("Properties File cannot be parsed: \"res/xml/no-such-file.xml\", because of \"File was "
                             "not found\"."));
    // All three attempts share this set. The rootless file does hold a complete Integer, but it is
    // not taken because its parent is not Properties.
    EXPECT_TRUE(set.Integers().empty());
}

TEST(SexyPropertiesParser, ASettingsPathThatIsNoRegularFileIsNotRead)
{
    // A folder's end lies at the largest offset (a file reader taking it for the size asks for 2^63
    // bytes); a named pipe would hold the reader until something wrote to it.
    enginetest::ScratchFolder folder("props-kinds");
    ASSERT_EQ(mkdir((folder / "folder.xml").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((folder / "pipe.xml").c_str(), 0600), 0);
    for (const char* name : {"folder.xml", "pipe.xml"}) {
        SCOPED_TRACE(name);
        // Made anew for each name, so the messages about the folder cannot satisfy the checks for
        // the pipe.
        enginetest::LogCapture log;
        SexyProperties set;
        SexyPropertiesParser parser(&set);
        EXPECT_FALSE(parser.ParsePropertiesFile(Wide(folder / name)));
        EXPECT_TRUE(log.contains("is not a regular file; it is not read")) << log.text();
        EXPECT_TRUE(log.contains("because of \"File was not found\"")) << log.text();
    }
}

TEST(SexyPropertiesWriter, FormFollowsTheExtension)
{
    enginetest::ScratchFolder folder("props-form");
    SexyProperties set;
    set.SetInteger(u"n", 7);
    struct Case {
        std::string name;
        bool text;
    };
    // The extension is matched without regard to case and belongs to the last path component: in
    // "x.xml.d/e" the ".xml" is part of a folder name, so the file is binary.
    const Case cases[] = {{"a.xml", true},  {"b.XML", true},  {"c.Xml", true},
                          {"d.dat", false}, {"noext", false}, {"x.xml.d/e", false}};
    for (const Case& c : cases) {
        SexyPropertiesWriter writer(&set);
        ASSERT_TRUE(writer.WritePropertiesFile(Wide(folder / c.name))) << c.name;
        const std::string bytes = enginetest::readText(folder / c.name);
        // True when the file does not start with the binary signature, which is how the test
        // recognises the text form.
        EXPECT_EQ(bytes.compare(0, 4, "skbp") != 0, c.text) << c.name;
        SexyProperties back;
        SexyPropertiesParser parser(&back);
        EXPECT_TRUE(parser.ParsePropertiesFile(Wide(folder / c.name))) << c.name;
        EXPECT_EQ(back.GetInteger(u"n"), 7) << c.name;
    }
}

TEST(SexyPropertiesWriter, EmptySetsAndTheTextLayout)
{
    enginetest::ScratchFolder folder("props-layout");
    SexyProperties empty;
    SexyPropertiesWriter emptyWriter(&empty);
    ASSERT_TRUE(emptyWriter.WritePropertiesFile(Wide(folder / "empty.dat")));
    std::string expected = "skbp";
    // Each empty section is still written and takes eight bytes: the type as a little-endian word,
    // then a zero count. The seven zero bytes finish the type word and form the count, so the file
    // has 4 + 5 * 8 = 44 bytes.
    for (char type : {2, 1, 3, 0, 4}) expected += std::string(1, type) + std::string(7, '\0');
    EXPECT_EQ(enginetest::readText(folder / "empty.dat"), expected);
    EXPECT_EQ(expected.size(), 44u);
    ASSERT_TRUE(emptyWriter.WritePropertiesFile(Wide(folder / "empty.xml")));
    EXPECT_EQ(enginetest::readText(folder / "empty.xml"), "\xEF\xBB\xBF<Properties/>\n");

    // The setters run in another order than the output below: the writer groups by kind, with
    // integers first and string vectors last.
    SexyProperties set;
    set.SetString(u"s", u"x");
    set.SetInteger(u"i", -3);
    set.SetBoolean(u"b", true);
    set.SetDouble(u"d", 0.5);
    set.SetStringVector(u"v", {u"p", u"q"});
    set.SetStringVector(u"w", {});
    SexyPropertiesWriter writer(&set);
    ASSERT_TRUE(writer.WritePropertiesFile(Wide(folder / "all.xml")));
    // The text starts with the UTF-8 byte order mark. Doubles are written with six decimals, and
    // an empty vector becomes a self-closing element, so its key is not lost.
    EXPECT_EQ(enginetest::readText(folder / "all.xml"), "\xEF\xBB\xBF<Properties>\n"
                                                        "\t<Integer id=\"i\">-3</Integer>\n"
                                                        "\t<Boolean id=\"b\">true</Boolean>\n"
                                                        "\t<Double id=\"d\">0.500000</Double>\n"
                                                        "\t<String id=\"s\">x</String>\n"
                                                        "\t<StringVector id=\"v\">\n"
                                                        "\t\t<String>p</String>\n"
                                                        "\t\t<String>q</String>\n"
                                                        "\t</StringVector>\n"
                                                        "\t<StringVector id=\"w\"/>\n"
                                                        "</Properties>\n");

    // A null set is accepted at construction and refused at the write, which returns false. The
    // doubled "Error: Error:" in the log is the log prefix followed by an error text that itself
    // begins with "Error:".
    SexyPropertiesWriter none(nullptr);
    enginetest::LogCapture log;
    EXPECT_FALSE(none.WritePropertiesFile(Wide(folder / "none.xml")));
    EXPECT_EQ(none.GetErrorText(), u"Error: Cannot write NULL Properties Pointer.");
    EXPECT_TRUE(log.contains("Sexy::SexyPropertiesWriter::Fail :Error: Error: Cannot write NULL Properties Pointer."));
}

TEST(SexyProperties, TextAndBinaryRoundTrips)
{
    enginetest::ScratchFolder folder("props-round");
    SexyProperties set;
    // Holds a real line break as well as the literal characters "&cr;", which the text form reads
    // as a line break. The writer must escape the two differently or they come back as the same
    // thing.
    const std::u16string tricky = u"a & b\nline  two   spaces &cr; <x> \"q\" 'a' \u00E9 \U0001F600";
    set.SetString(u"tricky", tricky);
    // A string of one space would come back empty if the reader trimmed or dropped blank text.
    set.SetString(u"space", u" ");
    set.SetString(u"name \U0001F600 & key", u"v");
    // The empty second entry must keep its place; dropping it would shift the later ones and
    // shorten the list to three.
    set.SetStringVector(u"list", {u"a&b", u"", u"two\nlines", u"\U0001F600"});
    set.SetStringVector(u"none", {});
    // The magnitude of INT32_MIN is 2147483648, one more than INT32_MAX, so reading the digits as
    // a positive int32_t and negating afterwards would overflow.
    set.SetInteger(u"min", INT32_MIN);
    set.SetBoolean(u"flag", false);
    set.SetDouble(u"half", -0.5);
    for (const char* name : {"round.xml", "round.dat"}) {
        SexyPropertiesWriter writer(&set);
        ASSERT_TRUE(writer.WritePropertiesFile(Wide(folder / name))) << name;
        SexyProperties back;
        SexyPropertiesParser parser(&back);
        ASSERT_TRUE(parser.ParsePropertiesFile(Wide(folder / name))) << name;
        // Comparing whole containers also catches extra keys in the set read back, which lookups
        // by key would miss.
        EXPECT_EQ(back.Strings(), set.Strings()) << name;
        EXPECT_EQ(back.StringVectors(), set.StringVectors()) << name;
        EXPECT_EQ(back.Integers(), set.Integers()) << name;
        EXPECT_EQ(back.Booleans(), set.Booleans()) << name;
        EXPECT_EQ(back.Doubles(), set.Doubles()) << name;
    }
}

TEST(SexyPropertiesParser, BinaryFilesAreBoundedByTheirBytes)
{
    enginetest::ScratchFolder folder("props-binary");
    enginetest::LogCapture log;
    // Builds a 32-bit word with the low byte first: le(42) gives the bytes 2A 00 00 00.
    auto le = [](uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
        return s;
    };
    // A string record is a two-byte length, low byte first, then the text. The high byte is fixed
    // at zero, so this helper suits texts under 256 bytes: str("one") gives 03 00 and the three
    // letters.
    auto str = [](const std::string& ascii) { return std::string(1, char(ascii.size())) + '\0' + ascii; };

    // An unknown type word is skipped: the next four bytes are read as a type.
    folder.write("unknown.dat",
                 "skbp" + le(7) + le(2) + le(1) + str("i") + le(42) + le(0) + le(1) + str("s") + str("a&amp;b"));
    SexyProperties set;
    SexyPropertiesParser parser(&set);
    ASSERT_TRUE(parser.ParsePropertiesFileBinary(Wide(folder / "unknown.dat")));
    EXPECT_EQ(set.GetInteger(u"i"), 42);
    // Entities are decoded in binary files too. The stored length counts the encoded text, seven
    // bytes for "a&amp;b", not the three characters that result.
    EXPECT_EQ(set.GetString(u"s"), u"a&b");
    EXPECT_FALSE(log.contains("ends inside"));

    // A count far beyond the bytes present: what is there is read, the rest is not invented.
    folder.write("huge.dat", "skbp" + le(4) + le(1) + str("v") + le(0x7FFFFFFF) + str("one"));
    SexyProperties vectors;
    SexyPropertiesParser vectorParser(&vectors);
    // Running out of bytes is a warning and not a failure, so the result stays true and the log is
    // the sign of a cut file.
    EXPECT_TRUE(vectorParser.ParsePropertiesFileBinary(Wide(folder / "huge.dat")));
    EXPECT_EQ(vectors.GetStringVector(u"v"), SexyProperties::StringVector{u"one"});
    EXPECT_TRUE(log.contains("Binary Properties File \"" + (folder / "huge.dat") + "\" ends inside a record"));

    // Truncated inside an integer: stored with the bytes present, reported as read, with a warning.
    folder.write("cut.dat", "skbp" + le(2) + le(2) + str("a") + le(5) + str("b") + "\x01");
    SexyProperties cut;
    SexyPropertiesParser cutParser(&cut);
    EXPECT_TRUE(cutParser.ParsePropertiesFile(Wide(folder / "cut.dat")));
    EXPECT_EQ(cut.GetInteger(u"a"), 5);
    EXPECT_TRUE(log.contains("\"" + (folder / "cut.dat") + "\" ends inside a record"));

    // A wrong fourth letter, a file shorter than the signature and an empty file: unlike a cut
    // record, a bad header fails the parse.
    for (const std::string& bad : {std::string("skbq"), std::string("sk"), std::string()}) {
        folder.write("bad.dat", bad);
        SexyProperties untouched;
        SexyPropertiesParser badParser(&untouched);
        EXPECT_FALSE(badParser.ParsePropertiesFile(Wide(folder / "bad.dat")));
    }
    EXPECT_TRUE(log.contains("Sexy::SexyPropertiesParser::ParsePropertiesFileBinary :Error: Failed to Parse Binary "
                             "Properties File \"" +
                             (folder / "bad.dat") + "\" with Bad Header."));
    EXPECT_FALSE(parser.ParsePropertiesFileBinary(Wide(folder / "missing.dat")));
}

TEST(SexyPropertiesParser, StringVectorsAndProgramEntitiesInTextFiles)
{
    enginetest::ScratchFolder folder("props-vectors");
    // Besides the XML entities, the parser knows &cr; as a line break and &nbsp; as a space.
    // Decoding happens once: "&amp;cr;" becomes the characters "&cr;" and is not turned into a
    // line break. Unknown entities stay as written, and ids are decoded like values.
    folder.write("v.xml", PropertiesXml("<StringVector id=\"v\"><String>a&cr;b</String><String>x &nbsp;y</String>"
                                        "<String>&amp;cr;</String><String>&#65;&#x42;</String></StringVector>"
                                        "<String id=\"k&amp;\">&unknown;</String>"));
    SexyProperties set;
    SexyPropertiesParser parser(&set);
    ASSERT_TRUE(parser.ParsePropertiesFile(Wide(folder / "v.xml")));
    // The parentheses around the vector are needed: the preprocessor would otherwise split the
    // macro's arguments at the commas inside the braces.
    EXPECT_EQ(set.GetStringVector(u"v"), (SexyProperties::StringVector{u"a\nb", u"x  y", u"&cr;", u"AB"}));
    EXPECT_EQ(set.GetString(u"k&"), u"&unknown;");
}

TEST(SexyPropertiesParser, LongRunsOfAmpersandsDecodeInOnePass)
{
    // Each '&' used to search the rest of the text for its ';' and copy what lay between: a megabyte of
    // them took minutes. The texts decode as a short run does.
    const std::string run(1 << 20, '&');
    enginetest::ScratchFolder folder("props-ampersands");
    // Three shapes of long input: ampersands with no semicolon after them, ampersands followed by
    // real entities, and single entities with a very long body.
    folder.write("a.xml", PropertiesXml("<String id=\"open\">" + run + "</String><String id=\"closed\">" + run +
                                        "&amp;&#65;</String><String id=\"digits\">&#" + std::string(1 << 16, '0') +
                                        "66;&" + std::string(1 << 16, 'x') + ";</String>"));
    SexyProperties set;
    SexyPropertiesParser parser(&set);
    ASSERT_TRUE(parser.ParsePropertiesFile(Wide(folder / "a.xml")));
    EXPECT_EQ(set.GetString(u"open"), std::u16string(run.size(), u'&'));
    // The run stays literal, &amp; adds one more ampersand and &#65; gives the A.
    EXPECT_EQ(set.GetString(u"closed"), std::u16string(run.size() + 1, u'&') + u"A");
    // The 65536 leading zeros leave the character number at 66, which is B. The long unknown name
    // is kept whole, with its ampersand and semicolon.
    EXPECT_EQ(set.GetString(u"digits"), u"B&" + std::u16string(1 << 16, u'x') + u";");
}
