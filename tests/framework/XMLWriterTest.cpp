/*
 * Checks the XML writer against the exact bytes it leaves on disk, and the entity encoder and
 * decoder against each other. The writer tests open a file in a scratch folder, make their start,
 * attribute, text and stop calls, and read the result only once the writer is closed or destroyed.
 * Whole documents are compared, so the byte order mark, tabs and newlines count as much as the
 * tags. The entity test compares strings alone and needs no folder.
 */
#include "framework/XMLWriter.h"
#include "FrameworkTestFiles.h"
#include "framework/XmlEntityText.h"

#include <gtest/gtest.h>

using namespace Sexy;
using namespace frameworktest;

namespace {

const std::string kBom = "\xEF\xBB\xBF";

}  // namespace

TEST(XMLWriter, WritesTheSampleDocument)
{
    enginetest::ScratchFolder folder("xml-sample");
    const std::string path = folder / "doc.xml";
    XMLWriter writer;
    ASSERT_TRUE(writer.OpenFile(Wide(path)));
    EXPECT_TRUE(writer.StartElement(u"a"));
    EXPECT_TRUE(writer.WriteAttribute(u"x", u"1<2"));
    EXPECT_TRUE(writer.StartElement(u"b"));
    EXPECT_TRUE(writer.WriteElementText(u"t"));
    // Ends b only. The root a is still open here, and CloseFile writes its end tag.
    EXPECT_TRUE(writer.StopElement());
    EXPECT_TRUE(writer.CloseFile());
    // An element that holds only text stays on one line, while a child element starts a new line
    // with one tab for its level.
    EXPECT_EQ(enginetest::readText(path), kBom + "<a x=\"1&lt;2\">\n\t<b>t</b>\n</a>\n");
}

TEST(XMLWriter, EmptyElementsWarningsAndUnclosedElements)
{
    enginetest::ScratchFolder folder("xml-shapes");
    {
        XMLWriter writer;
        writer.OpenFile(Wide(folder / "empty.xml"));
        writer.StartElement(u"a");
        writer.StopElement();
    }  // the destructor closes and writes
    EXPECT_EQ(enginetest::readText(folder / "empty.xml"), kBom + "<a/>\n");

    XMLWriter writer;
    writer.OpenFile(Wide(folder / "warn.xml"));
    writer.StartElement(u"root");
    // The hyphen earns a warning but is no failure: the element is still written under this name
    // and CloseFile returns true.
    writer.StartElement(u"bad-name");
    writer.WriteAttribute(u"my attr", u"v");
    writer.StartElement(u"c");        // closes the start tag, then the queued attribute warning goes out
    EXPECT_TRUE(writer.CloseFile());  // ends c, bad-name and root
    // The element's warning stands before its start tag and the attribute's after it, because a
    // comment cannot stand inside a tag. Neither warning is indented.
    EXPECT_EQ(enginetest::readText(folder / "warn.xml"),
              kBom + "<root>\n<!--  WARNING: bad-name is an Invalid Node Name. -->\n\t<bad-name my attr=\"v\">\n"
                     "<!--  WARNING: my attr is an invalid Attribute Name. -->\n\t\t<c/>\n\t</bad-name>\n</root>\n");
}

TEST(XMLWriter, FailuresAreStickyAndAFailedWriterWritesNothing)
{
    enginetest::ScratchFolder folder("xml-fail");
    struct Case {
        const char* name;
        void (*steps)(XMLWriter&);
        std::u16string error;
    };
    const Case cases[] = {
        {"attribute after text",
         [](XMLWriter& w) {
             w.StartElement(u"a");
             w.StartElement(u"b");
             w.WriteElementText(u"t");
             w.WriteAttribute(u"x", u"y");
         },
         u"Attributes Section already closed for a"},
        {"attribute without element", [](XMLWriter& w) { w.WriteAttribute(u"x", u"y"); },
         u"No Element Nodes Open for Writing Attributes."},
        {"stop without element", [](XMLWriter& w) { w.StopElement(); },
         u"Stop Element Calls do not match StartElement Calls."},
        {"text without element", [](XMLWriter& w) { w.WriteElementText(u"t"); },
         u"No Element Nodes Open for Writing Element Text."},
    };
    for (const Case& c : cases) {
        const std::string path = folder / (std::string(c.name) + ".xml");
        XMLWriter writer;
        writer.OpenFile(Wide(path));
        // The last step of each case is the one that fails, so the error text belongs to that
        // step.
        c.steps(writer);
        EXPECT_TRUE(writer.HasFailed()) << c.name;
        EXPECT_EQ(writer.GetErrorText(), c.error) << c.name;
        // Starting an element would be fine on a healthy writer, so a false result here comes from
        // the earlier failure.
        EXPECT_FALSE(writer.StartElement(u"later")) << c.name;
        EXPECT_FALSE(writer.StopElement()) << c.name;
        writer.CloseFile();  // must return even with elements open
    }
    // A failed writer with open elements leaves no half document behind.
    EXPECT_FALSE(enginetest::run("test -e '" + (folder / "attribute after text.xml") + "'"));

    XMLWriter unopened;
    EXPECT_FALSE(unopened.CloseFile());
    EXPECT_EQ(unopened.GetErrorText(), u"File not Open");
}

TEST(XMLWriter, LongDocumentsAndCharactersBeyondTheBasicPlane)
{
    enginetest::ScratchFolder folder("xml-long");
    const std::string path = folder / "long.xml";
    std::u16string text;
    // Each round adds three UTF-16 units, the second character being a surrogate pair, so pairs
    // begin at odd and even offsets alike. The pair must come out as one four-byte UTF-8 sequence:
    // 900 units in, 1800 bytes out.
    for (int i = 0; i < 300; ++i) text += u"\u00E9\U0001F600";
    XMLWriter writer;
    writer.OpenFile(Wide(path));
    writer.StartElement(u"a");
    writer.WriteElementText(text);
    ASSERT_TRUE(writer.CloseFile());
    std::string expected = kBom + "<a>";
    for (int i = 0; i < 300; ++i) expected += "\xC3\xA9\xF0\x9F\x98\x80";
    EXPECT_EQ(enginetest::readText(path), expected + "</a>\n");
}

TEST(XmlEntityText, EncodesAndDecodesEveryEntity)
{
    struct Case {
        std::u16string plain, encoded;
    };
    // Only the first space of a run stays a space: three become one space and two "&nbsp;". A
    // literal "&cr;" has its ampersand encoded, so decoding gives back those four characters and
    // not a newline.
    const Case cases[] = {
        {u"a\nb", u"a&cr;b"},    {u"<\"&'>", u"&lt;&quot;&amp;&apos;&gt;"},
        {u"a  b", u"a &nbsp;b"}, {u"   ", u" &nbsp;&nbsp;"},
        {u"&cr;", u"&amp;cr;"},  {u"plain", u"plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XMLEncodeString(c.plain), c.encoded);
        EXPECT_EQ(XMLDecodeString(c.encoded), c.plain);
    }
    // An unknown or empty name decodes to a bare '&', and its letters and ';' are dropped.
    EXPECT_EQ(XMLDecodeString(u"x&foo;y&;z"), u"x&y&z");
    // With no ';' after it, an '&' is ordinary text.
    EXPECT_EQ(XMLDecodeString(u"a & b"), u"a & b");
    // A megabyte of '&' decodes in one pass, as a short run does.
    const std::u16string run(1 << 20, u'&');
    // No ';' follows, so a decoder that searched to the end again from each '&' would take about
    // 2^39 steps here.
    EXPECT_EQ(XMLDecodeString(run), run);
    // The first '&' pairs with the only ';', at the very end. Everything between is one unknown
    // name, so the "&lt;" is swallowed too.
    EXPECT_EQ(XMLDecodeString(run + u"b&lt;"), u"&");  // an unknown name runs to its ';'
}
