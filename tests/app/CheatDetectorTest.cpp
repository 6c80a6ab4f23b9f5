// The cheat-key detector: which typed sequences switch cheat mode on, and the setting's rules.

#include "app/CheatDetector.h"

#include <gtest/gtest.h>

#include <string>

using Sexy::CheatDetector;

namespace {

// Feeds the text; true when any character completed a match (as the dialog's key handler asks).
bool Type(CheatDetector& detector, const std::u16string& text)
{
    bool matched = false;
    for (char16_t c : text) {
        detector.Feed(c);
        // Asked after each character, so a match in mid-text still counts when later characters
        // follow it.
        if (detector.GetCount() >= CheatDetector::kSequenceLength && detector.Check()) matched = true;
    }
    return matched;
}

}  // namespace

TEST(CheatDetectorTest, MatchesTheLastFiveTypedCharacters)
{
    const std::u16string sequence = CheatDetector::Sequence();
    // Stops the test here on another length, because the cases below cut the sequence at four
    // characters and count on one being missing.
    ASSERT_EQ(sequence.size(), 5u);
    struct Case {
        std::u16string typed;
        bool matches;
    };
    // The case of four characters plus a question mark is as long as the sequence, so its length
    // alone cannot rule it out.
    const Case cases[] = {
        {sequence, true},
        {u"hello world" + sequence, true},
        {std::u16string(40, u'x') + sequence, true},  // the buffer keeps the last 19
        {sequence.substr(0, 4) + u"?" + sequence, true},
        {sequence.substr(0, 4), false},
        {sequence.substr(0, 4) + u"?", false},
        {sequence.substr(1), false},
    };
    for (const Case& c : cases) {
        // A new detector for each case, so characters left by one cannot complete a match in the
        // next.
        CheatDetector detector;
        EXPECT_EQ(Type(detector, c.typed), c.matches) << std::string(c.typed.begin(), c.typed.end());
    }
}

TEST(CheatDetectorTest, AMatchClearsTheBuffer)
{
    CheatDetector detector;
    // Without a match first, the empty buffer checked next would prove nothing.
    ASSERT_TRUE(Type(detector, CheatDetector::Sequence()));
    EXPECT_EQ(detector.GetCount(), 0);
    EXPECT_FALSE(Type(detector, CheatDetector::Sequence().substr(2))) << "the old characters are gone";
}

TEST(CheatDetectorTest, TheSettingKeepsTheDefaultUnlessFiveCharactersLong)
{
    // The null setting supplies the default to compare with, so the test need not spell it out.
    // Lengths 0, 4 and 6 fall back to it.
    const std::u16string builtIn = CheatDetector::SequenceFrom(nullptr);
    EXPECT_EQ(builtIn.size(), 5u);
    EXPECT_EQ(CheatDetector::SequenceFrom(""), builtIn);
    EXPECT_EQ(CheatDetector::SequenceFrom("abcd"), builtIn);
    EXPECT_EQ(CheatDetector::SequenceFrom("abcdef"), builtIn);
    EXPECT_EQ(CheatDetector::SequenceFrom("abcde"), u"abcde");
}
