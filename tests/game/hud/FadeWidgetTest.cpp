/*
 * Drives a fade widget by hand, with no clock or widget manager: ShowFade starts a fade, and each
 * StepFade call passes it a number of milliseconds. Alpha runs between 0 and 255, and a fade that
 * completes reports through OnMsg, which the bubble overrides to keep the names in order. The
 * tests compare that list with the alpha to tell a completed fade from one still running.
 */
#include "game/hud/FadeWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A bubble recording the messages its fades post.
class Bubble : public Sexy::FadeWidget {
public:
    Bubble() : FadeWidget("bubble") {}
    int32_t GetContentWidth() override { return 50; }
    int32_t GetContentHeight() override { return 20; }
    void OnMsg(const Sexy::AvString& name, const Sexy::AvString&, const Sexy::AvString&,
               const Sexy::AvHashDict<std::string, std::string>&) override
    {
        messages.push_back(name.c_str());
    }
    std::vector<std::string> messages;
};

TEST(FadeWidgetTest, AFadeOfZeroMsCompletesOnTheNextStep)
{
    Bubble bubble;
    bubble.ShowFade(true, 0);
    EXPECT_EQ(bubble.GetAlpha(), 0.0f);
    EXPECT_TRUE(bubble.IsShown());
    EXPECT_TRUE(bubble.IsFadingIn());
    EXPECT_TRUE(bubble.messages.empty());
    bubble.StepFade(10);
    EXPECT_EQ(bubble.GetAlpha(), 255.0f);
    EXPECT_FALSE(bubble.IsFadingIn());
    EXPECT_EQ(bubble.messages, (std::vector<std::string>{"widget_shown"}));

    // Alpha and visibility change only in a step, so even a 0 ms fade out leaves both untouched
    // here.
    bubble.ShowFade(false, 0);
    EXPECT_EQ(bubble.GetAlpha(), 255.0f);
    EXPECT_TRUE(bubble.IsShown()) << "shown until the fade out completes";
    bubble.StepFade(10);
    EXPECT_EQ(bubble.GetAlpha(), 0.0f);
    EXPECT_FALSE(bubble.IsShown());
    EXPECT_EQ(bubble.messages, (std::vector<std::string>{"widget_shown", "widget_hidden"}));
}

TEST(FadeWidgetTest, AFadeRisesOverItsDurationAndANewFadeReplacesARunningOne)
{
    Bubble bubble;
    bubble.ShowFade(true, 100);
    float previous = bubble.GetAlpha();
    // Nine steps of 10 ms reach 90 of the 100 ms, so the fade must still be short of 255 and
    // unreported.
    for (int step = 0; step < 9; ++step) {
        bubble.StepFade(10);
        EXPECT_GE(bubble.GetAlpha(), previous);
        previous = bubble.GetAlpha();
    }
    EXPECT_LT(bubble.GetAlpha(), 255.0f);
    EXPECT_TRUE(bubble.messages.empty());

    // Hiding before the show completed: the show never reports.
    bubble.ShowFade(false, 50);
    bubble.StepFade(50);
    EXPECT_EQ(bubble.GetAlpha(), 0.0f);
    EXPECT_EQ(bubble.messages, (std::vector<std::string>{"widget_hidden"}));
    EXPECT_EQ(bubble.GetFadeDuration(), 50);
}

TEST(FadeWidgetTest, StopFadeClearsAlphaButTheRunningFadeStillReports)
{
    Bubble bubble;
    bubble.ShowFade(true, 40);
    bubble.StepFade(10);
    bubble.StopFade();
    EXPECT_EQ(bubble.GetAlpha(), 0.0f);
    // StopFade keeps the elapsed time: 10 + 30 completes the 40 ms, which brings alpha back to
    // 255.
    bubble.StepFade(30);
    EXPECT_EQ(bubble.GetAlpha(), 255.0f);
    EXPECT_EQ(bubble.messages, (std::vector<std::string>{"widget_shown"}));
}

}  // namespace
