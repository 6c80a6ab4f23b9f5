/*
 * Checks how attribute text becomes numbers, booleans, colours and image ids with a cel number.
 * Most cases put the text into a small in-memory document and read it back through XmlAttribute;
 * the cel and image splitting functions are called directly. The tables concentrate on malformed
 * and out-of-range text, where the readers differ from one another.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdint>
#include <string>

#include "ui/XmlAttribute.h"
#include "ui/XmlValues.h"

using Sexy::Color;
using Sexy::XmlAttribute;

namespace {

// The attribute `v` of a one-element document holding the text.
class AttributeReader {
public:
    explicit AttributeReader(const std::string& text)
    {
        pugi::xml_node node = mDoc.append_child("e");
        // Set through the document tree instead of parsed from XML, so leading spaces and odd
        // characters reach the reader unchanged.
        node.append_attribute("v") = text.c_str();
    }
    // The pugixml handle passed on points into mDoc, so the reader has to outlive its use. A
    // temporary reader lasts to the end of the full expression, which is enough for the one-line
    // checks below.
    XmlAttribute Get() const { return XmlAttribute(mDoc.child("e").attribute("v")); }

private:
    pugi::xml_document mDoc;
};

}  // namespace

// A leading 0x means hexadecimal and a leading 0 octal, so "010" is 8. Reading stops at the first
// character that does not fit, which makes "12px" 12, and text without a number gives 0.
TEST(XmlValuesTest, IntegerReadsBaseZeroAndHoldsAtTheLimits)
{
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"0x20", 32},
        {"010", 8},
        {"  -5", -5},
        {"+7", 7},
        {"12px", 12},
        {"", 0},
        {"abc", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483649", INT32_MIN},
        {"99999999999999999999", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(AttributeReader(c.text).Get().GetInt(), c.expected) << c.text;
}

// A minus sign negates modulo 2^32, so "-2" becomes 4294967296 - 2 = 0xFFFFFFFE. The sign must
// stand directly before the digits: "- 5" and "+-5" give 0.
TEST(XmlValuesTest, UnsignedHoldsAtThirtyTwoBitsAndNegatesModuloTwoToThe32)
{
    const struct {
        const char* text;
        uint32_t expected;
    } cases[] = {
        {"4294967295", 0xFFFFFFFFu},
        {"4294967296", 0xFFFFFFFFu},  // beyond 32 bits, though the 64-bit reader would take it
        {"99999999999999999999999", 0xFFFFFFFFu},
        {"-1", 0xFFFFFFFFu},
        {"-2", 0xFFFFFFFEu},
        {"-4294967296", 0xFFFFFFFFu},  // the magnitude overflows before the sign counts
        {"0x80FF8000", 0x80FF8000u},
        {"017", 15u},
        {" 7", 7u},
        {"- 5", 0u},
        {"+-5", 0u},
        {"x", 0u},
        {"", 0u},
    };
    for (const auto& c : cases) EXPECT_EQ(AttributeReader(c.text).Get().GetUnsigned(), c.expected) << c.text;
    EXPECT_EQ(Sexy::ParseXmlUnsigned(nullptr), 0u);
}

// Leading spaces are not skipped, so " 1" is false, and "on" is false because it starts with
// neither 1, t nor y.
TEST(XmlValuesTest, BooleanLooksAtTheFirstCharacterOnly)
{
    for (const char* text : {"1", "true", "True", "yes", "Y", "10"})
        EXPECT_TRUE(AttributeReader(text).Get().GetBool()) << text;
    for (const char* text : {"on", "0", "false", "no", "", " 1"})
        EXPECT_FALSE(AttributeReader(text).Get().GetBool()) << text;
}

// The top byte is alpha: 0x80FF8000 splits into alpha 128, red 255, green 128, blue 0. GetColor
// turns an alpha of zero into 255, so it cannot express a fully transparent colour;
// GetColorWithAlpha keeps the zero.
TEST(XmlValuesTest, ColoursAreOpaqueWithoutAlphaUnlessTakenAsWritten)
{
    const struct {
        const char* text;
        Color opaqueRule;
        Color asWritten;
    } cases[] = {
        {"0x000000", Color(0, 0, 0, 255), Color(0, 0, 0, 0)},
        {"0xFF8000", Color(255, 128, 0, 255), Color(255, 128, 0, 0)},
        {"0x80FF8000", Color(255, 128, 0, 128), Color(255, 128, 0, 128)},
        {"16711680", Color(255, 0, 0, 255), Color(255, 0, 0, 0)},
        {"-1", Color(255, 255, 255, 255), Color(255, 255, 255, 255)},
    };
    for (const auto& c : cases) {
        const AttributeReader reader(c.text);
        EXPECT_EQ(reader.Get().GetColor(), c.opaqueRule) << c.text;
        EXPECT_EQ(reader.Get().GetColorWithAlpha(), c.asWritten) << c.text;
    }
}

// The 0x prefix is optional here, and values from 80000000 upwards are held at 0x7FFFFFFF instead
// of turning negative.
TEST(XmlValuesTest, HexadecimalHoldsAtTheSignedLimit)
{
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"ff", 255}, {"0x1A", 26}, {"7FFFFFFF", 0x7FFFFFFF}, {"80000000", 0x7FFFFFFF}, {"FFFFFFFF", 0x7FFFFFFF},
        {"", 0},     {"zz", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(AttributeReader(c.text).Get().GetHexInt(), c.expected) << c.text;
}

// The whole text must match, either decimal digits with an optional minus or 0x with hexadecimal
// digits and no sign. Anything else gives 0, so "3a" is 0 here although GetInt would stop after
// the 3. Values out of range are held at the limits.
TEST(XmlValuesTest, CelNumberAcceptsNothingButItsTwoForms)
{
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"3", 3},
        {"-3", -3},
        {"0x10", 16},
        {"0X1f", 31},
        {"-0x10", 0},
        {"3a", 0},
        {" 3", 0},
        {"+3", 0},
        {"", 0},
        {"-", 0},
        {"0x", 0},
        {"0xg", 0},
        {"2147483648", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"0xFFFFFFFFFF", INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(Sexy::ParseXmlCelNumber(c.text), c.expected) << c.text;
    EXPECT_EQ(Sexy::ParseXmlCelNumber(nullptr), 0);
}

// The search for a comma starts at the second character, so ",2" is all id while ",2,4" splits
// into ",2" and 4. A further comma ends the number: "IMG_BTN,2,5" gives cel 2.
TEST(XmlValuesTest, ImageWithCelSplitsAtTheFirstCommaAfterTheFirstCharacter)
{
    const struct {
        const char* text;
        const char* id;
        int32_t cel;
    } cases[] = {
        {"IMG_BTN,3", "IMG_BTN", 3},
        {"IMG_BTN", "IMG_BTN", 0},
        {"IMG_BTN,2,5", "IMG_BTN", 2},
        {"IMG,0x1F", "IMG", 31},
        {"IMG,x", "IMG", 0},
        {"IMG,", "IMG", 0},
        {",2", ",2", 0},
        {",2,4", ",2", 4},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        // Both outputs start with values no case expects, so a path that leaves either one
        // unwritten fails.
        std::string id = "stale";
        int32_t cel = -99;
        Sexy::SplitImageWithCel(c.text, id, cel);
        EXPECT_EQ(id, c.id) << c.text;
        EXPECT_EQ(cel, c.cel) << c.text;
    }
}
