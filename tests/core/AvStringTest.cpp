/*
 * Checks what the string type offers beyond std::string, namely splitting, searching and trimming,
 * and that it still copies, compares and converts like one. Split and Trim are driven by tables of
 * inputs and expected results.
 */
#include "core/AvString.h"
#include "core/AvArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Sexy::AvArray;
using Sexy::AvString;

namespace {

std::vector<std::string> Items(const AvArray<AvString>& array)
{
    return std::vector<std::string>(array.begin(), array.end());
}

}  // namespace

TEST(AvString, SplitKeepsEmptyPiecesAndAppends)
{
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // Each separator ends one piece and starts another, so ";" gives two empty pieces. Empty text
    // is the exception and gives none, not one empty piece.
    const Case cases[] = {
        {"a;b", {"a", "b"}},
        {"a;b;", {"a", "b", ""}},
        {"a;;b", {"a", "", "b"}},
        {";", {"", ""}},
        {";a", {"", "a"}},
        {"abc", {"abc"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        AvArray<AvString> out;
        AvString(c.text).Split(';', out);
        EXPECT_EQ(Items(out), c.pieces) << "text '" << c.text << "'";
    }

    AvArray<AvString> out;
    out.Add(AvString("kept"));
    // Split adds to the output array without clearing it, so a caller reusing one must empty it
    // first.
    AvString("x;y").Split(';', out);
    EXPECT_EQ(Items(out), (std::vector<std::string>{"kept", "x", "y"}));
}

TEST(AvString, FindAndContains)
{
    const AvString text("hello world");
    EXPECT_EQ(text.Find(AvString("world")), 6);
    // The first match counts: "o" is at 4 and again at 7.
    EXPECT_EQ(text.Find(AvString("o")), 4);
    EXPECT_EQ(text.Find(AvString("World")), -1);
    // Empty text is found at 0, even in an empty string, while a miss gives -1.
    EXPECT_EQ(text.Find(AvString("")), 0);
    EXPECT_EQ(AvString("").Find(AvString("")), 0);
    EXPECT_EQ(AvString("ab").Find(AvString("abc")), -1);
    EXPECT_TRUE(text.Contains(AvString("lo w")));
    EXPECT_FALSE(text.Contains(AvString("xyz")));
}

TEST(AvString, TrimRemovesOnlySpacesAndTabs)
{
    struct Case {
        const char* text;
        const char* trimmed;
    };
    // A newline is not trimmed, so "\nx " loses just its last space; inner spaces stay as well.
    const Case cases[] = {
        {" \tx y \t", "x y"}, {"\nx ", "\nx"}, {"   ", ""}, {"", ""}, {"abc", "abc"}, {"\t\tz", "z"},
    };
    for (const Case& c : cases) {
        AvString s(c.text);
        // Trim changes the string in place and returns that same object, so calls can be chained.
        EXPECT_EQ(&s.Trim(), &s);
        EXPECT_EQ(s, c.trimmed) << "text '" << c.text << "'";
    }
}

TEST(AvString, CopiesAreIndependentAndUsableAsStdString)
{
    AvString a("one");
    AvString b(a);
    b += "two";
    EXPECT_EQ(a, "one");
    EXPECT_EQ(b, "onetwo");
    const AvString& same = a;
    a = same;  // self-assignment keeps the text
    EXPECT_EQ(a, "one");
    const std::string& base = b;
    EXPECT_EQ(base.size(), 6u);
    EXPECT_TRUE(AvString("ab") < AvString("b"));
}
