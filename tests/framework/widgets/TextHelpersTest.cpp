/*
 * Checks the small helpers that parse numbers, convert and format text, split paths, name the
 * profile folder and hold a lock for a scope. Most tests run a table of inputs through one helper;
 * the parsing ones preset the result to 99, which no row expects, so a refusal must be seen to
 * write 0. The locale and the profile folder name are shared by the whole process: the first is
 * put back, and the second keeps the last name accepted.
 */
#include "engine/KSysLock.h"
#include "framework/widgets/AutoCrit.h"
#include "framework/widgets/NumberText.h"
#include "framework/widgets/PathNames.h"
#include "framework/widgets/ProfileFolderName.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/TextFormat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <thread>

using namespace Sexy;

// Accepted are decimal digits with an optional minus, and hex digits after 0x without one; a lone
// minus or 0x counts as 0. Values wrap at 32 bits: 4294967297 is 2^32 + 1 and gives 1.
TEST(NumberText, IntegerRuleOverWideText)
{
    struct Case {
        std::u16string text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {u"0x1F", true, 31},       {u"0X1f", true, 31},      {u"-12", true, -12},  {u"7", true, 7},
        {u"-", true, 0},           {u"0x", true, 0},         {u"-0x10", false, 0}, {u"+5", false, 0},
        {u"12a", false, 0},        {u" 1", false, 0},        {u"1e3", false, 0},   {u"", false, 0},
        {u"A", false, 0},          {u"4294967297", true, 1},  // wraps at 32 bits
        {u"0xFFFFFFFF", true, -1},
    };
    for (const Case& c : cases) {
        int32_t value = 99;
        EXPECT_EQ(WStringToInt(c.text, value), c.ok) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(value, c.value) << std::string(c.text.begin(), c.text.end());
    }
}

// A count of 0 means up to the end of the text; a count of 3 from index 1 of 123456 gives 234. The
// shortcut turns A, code 65, into 65 - 48 = 17.
TEST(NumberText, ParseDecimalSlicesAndTheOneCharacterShortcut)
{
    struct Case {
        std::string text;
        int32_t count, start;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {"A", 0, 0, true, 17},                                 // one character: its code minus '0', unchecked
        {"0x10", 0, 0, true, 16}, {"5;0x20", 0, 2, false, 0},  // the 'x' of a later slice is not at index 1
        {"5;-7", 0, 2, true, -7}, {"123456", 3, 1, true, 234}, {"", 0, 0, false, 0}, {"12 ", 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        int32_t value = 99;
        EXPECT_EQ(ParseDecimal(c.text, value, c.count, c.start), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// One point is allowed, and digits may be missing on either side of it, even on both, which gives
// 0. Exponents, a plus sign and spaces are refused.
TEST(NumberText, DecimalRuleOverWideText)
{
    struct Case {
        std::u16string text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {u"-0.25", true, -0.25}, {u".5", true, 0.5},     {u"5.", true, 5.0}, {u"-", true, 0.0},
        {u".", true, 0.0},       {u"1.2.3", false, 0.0}, {u"1e5", false, 0}, {u"+1", false, 0.0},
        {u" 1", false, 0.0},     {u"5.x", false, 0.0},   {u"", false, 0.0},
    };
    for (const Case& c : cases) {
        double value = 99.0;
        EXPECT_EQ(WStringToDouble(c.text, value), c.ok) << std::string(c.text.begin(), c.text.end());
        EXPECT_DOUBLE_EQ(value, c.value) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(TextConversion, Utf8AndUtf16RoundTripAndRefuseBadText)
{
    const std::u16string wide = u"A\u00E9\u20AC\U0001F600z";
    const std::string narrow = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
    EXPECT_EQ(StringToWString(narrow), wide);
    EXPECT_EQ(WStringToString(wide), narrow);
    // Malformed, overlong, truncated and surrogate-coded UTF-8 give nothing rather than a guess.
    for (const char* bad : {"a\xFF", "\xC0\x80", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
        EXPECT_EQ(StringToWString(bad), u"") << bad;
    EXPECT_EQ(WStringToString(std::u16string(1, char16_t(0xD800))), "");
    // A surrogate without its partner drops the whole text, the valid x before it included, not
    // just the bad unit.
    EXPECT_EQ(WStringToString(u"x" + std::u16string(1, char16_t(0xDC00))), "");
}

TEST(TextConversion, CaseMappingFollowsTheCharacterTypeLocale)
{
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // The name is copied because a later setlocale call may overwrite the string returned here.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_CTYPE, "C.UTF-8");
    EXPECT_EQ(WStringToUpper(u"Off yes \u00E9"), u"OFF YES \u00C9");
    EXPECT_EQ(WStringToLower(u"XML \u00C9"), u"xml \u00E9");
    const std::u16string pair = u"\U0001F600";
    EXPECT_EQ(WStringToUpper(pair), pair);
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(TextFormat, NarrowAndWideFormattingOfAnyLength)
{
    EXPECT_EQ(FormatString("%d-%s", 42, "x"), "42-x");
    const std::string longText(1000, 'q');
    EXPECT_EQ(FormatString("<%s>", longText.c_str()), "<" + longText + ">");
    // Widths pad the 16-bit text: %5s puts three spaces before ab, and %-3s two after c.
    EXPECT_EQ(FormatWString(u"%d|%s|%f|%c|%%|%5s|%-3s|", -7, u"\u00E9t\u00E9", 0.25, int(u'Z'), u"ab", u"c"),
              u"-7|\u00E9t\u00E9|0.250000|Z|%|   ab|c  |");
    EXPECT_EQ(FormatWString(u"%x %lld %.2s", 255, 1234567890123LL, u"abc"), u"ff 1234567890123 ab");
    const std::u16string longWide(500, u'w');
    EXPECT_EQ(FormatWString(u"%s!", longWide.c_str()), longWide + u"!");
}

// Either slash divides, and the last one of either kind decides. A point starts an extension only
// after that slash, so readme in old.docs keeps its whole name.
TEST(PathNames, FileNameAndFolderPart)
{
    struct Case {
        std::string path;
        std::string nameNoExt, name, dir, dirWithSeparator;
    };
    const Case cases[] = {
        {"x/y\\z.txt", "z", "z.txt", "x/y", "x/y\\"},
        {"name.ext", "name", "name.ext", "", ""},
        {"a.b\\c", "c", "c", "a.b", "a.b\\"},
        {"old.docs\\readme", "readme", "readme", "old.docs", "old.docs\\"},
        {".png", "", ".png", "", ""},
        {"dir/", "", "", "dir", "dir/"},
        {"a/b\\c.png", "c", "c.png", "a/b", "a/b\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileName(c.path, true), c.nameNoExt) << c.path;
        EXPECT_EQ(GetFileName(c.path), c.name) << c.path;
        EXPECT_EQ(GetFileDir(c.path), c.dir) << c.path;
        EXPECT_EQ(GetFileDir(c.path, true), c.dirWithSeparator) << c.path;
        const std::u16string wide = StringToWString(c.path);
        EXPECT_EQ(GetFileName(wide, true), StringToWString(c.nameNoExt)) << c.path;
        EXPECT_EQ(GetFileDir(wide, true), StringToWString(c.dirWithSeparator)) << c.path;
    }
}

TEST(ProfileFolderName, TakesOnlyPlainNames)
{
    ASSERT_TRUE(SetProfileFolderName(u"Harrowind"));
    for (const std::u16string& bad : {std::u16string(u""), std::u16string(u"."), std::u16string(u".."),
                                      std::u16string(u"a/b"), std::u16string(u"a\\b"), std::u16string(u"a\nb"),
                                      std::u16string(u"a\0b", 3), std::u16string(1, char16_t(0xD800))}) {
        // A refused name must leave the earlier one in force, which is why a good name is set
        // first.
        EXPECT_FALSE(SetProfileFolderName(bad));
        EXPECT_EQ(GetProfileFolderName(), u"Harrowind");
    }
    EXPECT_TRUE(SetProfileFolderName(u"Other \u00E9"));
    EXPECT_EQ(GetProfilePathName(), u"Other \u00E9");
}

TEST(AutoCrit, HoldsTheLockForItsScopeAndNothingWithoutOne)
{
    KSysLock lock;
    std::atomic<bool> guarded{true};
    bool sawGuarded = true;
    // Declared outside the guarded block because the join must come after the guard's end; joining
    // inside would wait for a thread that itself waits for the lock.
    std::thread other;
    {
        AutoCrit hold(lock);
        other = std::thread([&] {
            lock.acquire();  // waits for the guard's end
            sawGuarded = guarded.load();
            lock.release();
        });
        // Gives the thread time to reach the lock. Without a working guard it would read true
        // during this pause; a thread that starts late reads false and passes as well.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        guarded = false;
    }
    other.join();
    EXPECT_FALSE(sawGuarded);
    {
        AutoCrit none(nullptr);
    }  // must neither crash nor release anything
}
