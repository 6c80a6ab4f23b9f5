// UTF-16 to UTF-8 for window titles and the clipboard: every encoded length, surrogate pairs joined,
// lone surrogates kept as they stand.
#include <gtest/gtest.h>

#include "platform/window/Utf8Text.h"

using plat::Utf8Text;

TEST(Utf8TextTest, EncodesEachLengthAndJoinsSurrogatePairs)
{
    struct Case {
        const char16_t* text;
        const char* expected;
    };
    const Case cases[] = {
        {u"", ""},
        {u"Harrowind", "Harrowind"},
        {u"\u00e9t\u00e9", "\xC3\xA9t\xC3\xA9"},  // two bytes
        {u"\u20ac", "\xE2\x82\xAC"},              // three bytes
        {u"\U0001F3F0", "\xF0\x9F\x8F\xB0"},      // a surrogate pair, four bytes
        {u"a\xD800z", "a\xED\xA0\x80z"},          // a lone high surrogate
        {u"\xDC00", "\xED\xB0\x80"},              // a lone low surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8Text::fromUtf16(c.text), c.expected);
}

TEST(Utf8TextTest, NullIsEmpty)
{
    EXPECT_EQ(Utf8Text::fromUtf16(nullptr), "");
}

TEST(Utf8TextTest, DecodesEachLengthAndReplacesMalformedSequences)
{
    struct Case {
        const char* text;
        std::u16string expected;
    };
    const Case cases[] = {
        {"", u""},
        {"Harrowind", u"Harrowind"},
        {"\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
        {"\xE2\x82\xAC", u"\u20ac"},
        {"\xF0\x9F\x8F\xB0", u"\U0001F3F0"},  // beyond the first plane: a surrogate pair
        {"a\x80z", u"a\uFFFDz"},              // a stray continuation byte
        {"a\xE2\x82", u"a\uFFFD"},            // truncated at the end
        {"\xC3z", u"\uFFFDz"},                // a lead byte without its continuation
        {"\xF4\x90\x80\x80", u"\uFFFD"},      // beyond U+10FFFF
        {"\xFF", u"\uFFFD"},                  // no lead byte at all
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8Text::toUtf16(c.text), c.expected) << c.text;
    EXPECT_EQ(Utf8Text::toUtf16(nullptr), u"");
}
