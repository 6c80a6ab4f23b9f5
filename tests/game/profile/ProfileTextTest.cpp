// The player's statistics text checked before the scripts read it: every value the game cannot take is
// damage and is mended into what the game writes, a value the game reads as written is handed on in the
// game's form without being called damage; a profile from before the per-colour gem records has its
// totals carried over.

#include "game/profile/ProfileText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Sexy::ProfileText;

namespace {

// Passes the length along with the pointer, so zero bytes inside the text reach ProfileText
// instead of ending it. Callers often hand in a temporary string that is gone by the next
// statement, so the tests rely on the returned object not pointing into those bytes.
ProfileText ReadProfile(const std::string& bytes)
{
    return ProfileText(bytes.data(), bytes.size());
}

TEST(ProfileText, WhatTheGameWritesIsReadAsItStands)
{
    // The total of 2 for level 1_1 comes with its colours (0 + 1 + 1), so nothing is carried over.
    // The last line has no equals sign and is still expected back unchanged, without counting as
    // damage.
    const std::string written = "game_mode=relax\ndone_1_1=1\nstory_1_2=1\ngems_1_1=2\ngem_red_1_1=0\n"
                                "gem_green_1_1=1\ngem_blue_1_1=1\nsaved_level=2\nsaved_below=0\nno equals sign\n";
    const ProfileText profile = ReadProfile(written);
    EXPECT_FALSE(profile.IsDamaged());
    EXPECT_TRUE(profile.CarriedGemLevels().empty());
    EXPECT_EQ(profile.Text(), written);
    // A file without its last line's end, and an empty one.
    EXPECT_EQ(ReadProfile("done_1_1=1").Text(), "done_1_1=1");
    EXPECT_FALSE(ReadProfile("").IsDamaged());
}

TEST(ProfileText, EachDamagedValueIsBroughtIntoWhatTheGameWrites)
{
    // 39 zeros; the digit each case appends makes the fortieth.
    const std::string forty(39, '0');
    // The line is a std::string because two cases hold a zero byte. An empty read means the whole
    // line is dropped.
    struct Case {
        const char* what;
        std::string line;
        std::string read;
    };
    // Counts are cut to a whole number and held within 0 to 999, so 1.75 gives 1, -5 gives 0 and
    // inf gives 999; what is no number gives 0. Flags go the other way: only a value equal to zero
    // gives 0, while nan, -1 and even an empty value give 1, so a damaged record does not cost the
    // player a win. Length alone is damage too: a 2 followed by 31 spaces is mended, though its
    // number is fine.
    const std::vector<Case> cases = {
        {"a count of forty digits", "gems_1_1=" + forty + "3", "gems_1_1=3"},
        {"a count past its range", "gem_red_1_1=2147483647", "gem_red_1_1=999"},
        {"a count of more digits than any integer", "gems_1_2=" + std::string(60, '9'), "gems_1_2=999"},
        {"a negative count", "gem_red_1_1=-5", "gem_red_1_1=0"},
        {"the lowest integer", "gems_1_1=-2147483648", "gems_1_1=0"},
        {"an infinite count", "gems_1_1=inf", "gems_1_1=999"},
        {"a negative infinite count", "gems_1_1=-Infinity", "gems_1_1=0"},
        {"a count that is no number", "gems_1_1=nan", "gems_1_1=0"},
        {"a count of words", "saved_level=two", "saved_level=0"},
        {"a count with a fraction", "gem_blue_1_1=1.75", "gem_blue_1_1=1"},
        {"a win recorded as nan", "done_1_1=nan", "done_1_1=1"},
        {"a win recorded past its range", "done_1_1=" + forty + "1", "done_1_1=1"},
        {"a win recorded negative", "done_1_1=-1", "done_1_1=1"},
        {"a win recorded empty", "done_1_1=", "done_1_1=1"},
        {"a flag recorded as 0 in another form", "story_1_2=0.0", "story_1_2=0"},
        {"a flag past 1", "story_1_2=2", "story_1_2=1"},
        {"a count of more characters than the script reads", "gems_1_1=2" + std::string(31, ' '), "gems_1_1=2"},
        {"an unknown game mode", "game_mode=" + std::string(50, 'x'), ""},
        {"a value cut by a zero byte", std::string("gems_1_1=2\0trailing", 19), "gems_1_1=2"},
        {"a zero byte in a key", std::string("tuto\0rial_seen=1", 16), "tuto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The levels' colours are recorded: no total is carried over.
        const std::string before = "tutorial_seen=1\ngem_green_1_1=1\ngem_green_1_2=1\n";
        // The tested line stands between intact ones, which shows that mending leaves its
        // neighbours and their order alone. Its key must not repeat one of theirs, since a key
        // given twice is damage of its own and would raise the count above 1.
        const ProfileText profile = ReadProfile(before + c.line + "\ndone_1_2=0\n");
        EXPECT_TRUE(profile.IsDamaged());
        // An ASSERT, so the first case with another count ends the whole test and later cases do
        // not run.
        ASSERT_EQ(profile.Damage().size(), 1u);
        // A dropped line takes its line end with it; no blank line stays behind.
        const std::string expected = before + (c.read.empty() ? "" : c.read + "\n") + "done_1_2=0\n";
        EXPECT_EQ(profile.Text(), expected);
        // What was mended reads again as it is.
        EXPECT_FALSE(ReadProfile(profile.Text()).IsDamaged());
    }
}

TEST(ProfileText, WhatTheGameReadsAsWrittenIsNoDamageAndComesInTheGamesForm)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string read;
    };
    // Signs, leading zeros and surrounding white space, the carriage return included, go without a
    // damage entry. -0 passes here as 0, whereas 0.0 in the test above is damage.
    const std::vector<Case> cases = {
        {"leading zeros", "gems_1_1=007\ndone_1_1=01\n", "gems_1_1=7\ndone_1_1=1\n"},
        // The script machine would read a leading zero as octal (8).
        {"leading zeros before an 8", "gems_1_1=010\n", "gems_1_1=10\n"},
        {"a plus sign", "gems_1_1=+5\ndone_1_1=+1\n", "gems_1_1=5\ndone_1_1=1\n"},
        {"spaces around values", "gems_1_1= 5 \ndone_1_1=1\t\n", "gems_1_1=5\ndone_1_1=1\n"},
        {"a flag recorded as 0 with a sign", "story_1_2=-0\n", "story_1_2=0\n"},
        {"a carriage return at each line end", "game_mode=relax\r\ndone_1_1=1\r\ngems_1_1=2\r\n",
         "game_mode=relax\ndone_1_1=1\ngems_1_1=2\n"},
        {"a byte-order mark",
         "\xEF\xBB\xBF"
         "done_1_1=1\ngems_1_1=2\n",
         "done_1_1=1\ngems_1_1=2\n"},
        {"spaces around keys", "done_1_1 =1\n\tgems_1_1 = 2\n", "done_1_1=1\ngems_1_1=2\n"},
        {"a spaced mode", "game_mode = hard \n", "game_mode=hard\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The level's colours are recorded: no total is carried over.
        const std::string colours = "gem_green_1_1=1\n";
        // The colours go last because a byte-order mark counts only at the very start. Each case
        // must therefore end in a newline, or its last line would run into the colour key.
        const ProfileText profile = ReadProfile(c.bytes + colours);
        // The first damage entry explains a failure; the condition keeps front() off an empty
        // list.
        EXPECT_FALSE(profile.IsDamaged()) << (profile.IsDamaged() ? profile.Damage().front() : "");
        EXPECT_EQ(profile.Text(), c.read + colours);
    }
    // A last line without its end keeps that form behind a byte-order mark.
    EXPECT_EQ(ReadProfile("\xEF\xBB\xBF"
                          "done_1_1=1")
                  .Text(),
              "done_1_1=1");
}

// For flags a 1 wins whichever line comes first; for counts and the mode the last line wins. Keys
// are compared after trimming, so "done_1_1 " and "done_1_1" are the same key.
TEST(ProfileText, AKeyGivenTwiceIsKeptOnceAndASetFlagStaysSet)
{
    struct Case {
        const char* what;
        const char* bytes;
        const char* read;
    };
    // In the first case the win stays ahead of gems_1_1, at the place where its key first
    // appeared.
    const Case cases[] = {
        {"a win, then the same key unset", "done_1_1=1\ngems_1_1=2\ndone_1_1=0\n", "done_1_1=1\ngems_1_1=2\n"},
        {"a key unset, then the win", "done_1_1=0\ndone_1_1=1\n", "done_1_1=1\n"},
        {"a win written twice", "done_1_1=1\ndone_1_1=1\n", "done_1_1=1\n"},
        {"a flag unset twice", "story_1_2=0\nstory_1_2=0\n", "story_1_2=0\n"},
        {"a win spelt two ways", "done_1_1 =1\ndone_1_1=0\n", "done_1_1=1\n"},
        {"a count given twice: the last, as the script reads it", "saved_level=1\nsaved_level=2\n", "saved_level=2\n"},
        {"a mode given twice", "game_mode=relax\ngame_mode=hard\n", "game_mode=hard\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProfileText profile = ReadProfile(std::string(c.bytes) + "gem_green_1_1=1\n");
        EXPECT_TRUE(profile.IsDamaged());
        // One repeated key makes one entry, even where both lines agree.
        EXPECT_EQ(profile.Damage().size(), 1u);
        EXPECT_EQ(profile.Text(), std::string(c.read) + "gem_green_1_1=1\n");
        EXPECT_FALSE(ReadProfile(profile.Text()).IsDamaged());
    }
}

TEST(ProfileText, AZeroByteEndsItsLineOnlyAndTheKeysAfterItStay)
{
    const char bytes[] = "done_1_1=1\0\0\0\ngem_red_1_1=2\n\0\ntutorial_seen=1\n";
    // The explicit length keeps the inner zero bytes, at which a plain char pointer would stop;
    // the 1 taken off is the literal's own terminator.
    const ProfileText profile = ReadProfile(std::string(bytes, sizeof bytes - 1));
    EXPECT_TRUE(profile.IsDamaged());
    // Damage is counted by line, not by byte: three zeros after the win make one entry, and the
    // line holding only a zero makes the other and vanishes.
    EXPECT_EQ(profile.Damage().size(), 2u);
    EXPECT_EQ(profile.Text(), "done_1_1=1\ngem_red_1_1=2\ntutorial_seen=1\n");
}

// A total such as gems_x_1=3, with a letter where a carried key has a number, is expected to carry
// nothing.
TEST(ProfileText, AGemTotalWithoutItsColoursIsCarriedOver)
{
    struct Case {
        const char* total;
        const char* carried;
    };
    // The first gem goes to green, the second to blue and the rest to red: a total of 4 gives 1, 1
    // and 2. Colours that get none are still written as 0.
    const Case cases[] = {
        {"gems_1_1=1", "gem_green_1_1=1\ngem_blue_1_1=0\ngem_red_1_1=0\n"},
        {"gems_1_1=2", "gem_green_1_1=1\ngem_blue_1_1=1\ngem_red_1_1=0\n"},
        {"gems_1_1=4", "gem_green_1_1=1\ngem_blue_1_1=1\ngem_red_1_1=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        const ProfileText profile = ReadProfile(std::string("done_1_1=1\n") + c.total + "\n");
        EXPECT_FALSE(profile.IsDamaged());
        EXPECT_EQ(profile.CarriedGemLevels(), std::vector<std::string>{"1_1"});
        // The total's own line stays, and the three colour lines are added at the end of the text.
        EXPECT_EQ(profile.Text(), std::string("done_1_1=1\n") + c.total + "\n" + c.carried);
    }
    // A level with any colour recorded, or no gem, has nothing carried.
    for (const char* text : {"gems_1_1=2\ngem_red_1_1=0\n", "gems_1_1=0\n", "gems_x_1=3\n"})
        EXPECT_TRUE(ReadProfile(text).CarriedGemLevels().empty()) << text;
}

}  // namespace
