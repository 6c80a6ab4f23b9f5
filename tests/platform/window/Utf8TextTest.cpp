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
