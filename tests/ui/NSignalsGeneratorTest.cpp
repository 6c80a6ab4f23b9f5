// The dialog layer's timed generator: signals come due in time order (queueing order for equal times),
// each once, also those a listener queues while being told; a dialog advances its own by 10 ms per update.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/widgets/WidgetsTestSupport.h"
#include "ui/DialogTestFiles.h"
#include "ui/ISignalsGeneratorListener.h"
#include "ui/NDialog.h"
#include "ui/NSignalsGenerator.h"

namespace {

// Keeps each signal as "generator:signal" in the order heard. It can also queue into a generator
// while that generator is telling it; the pointer is borrowed and stays null until a test sets it.
class Recorder : public Sexy::ISignalsGeneratorListener {
public:
    void OnGeneratorSignal(const std::string& generator, const std::string& signal) override
    {
        heard.push_back(generator + ":" + signal);
        // With delay 0 the answer is due at the present time, so the same Advance(0) that delivers
        // "echo" has to deliver it too.
        if (signal == "echo" && generatorToFeed) generatorToFeed->AddSignal("answer", 0);
    }
    std::vector<std::string> heard;
    Sexy::NSignalsGenerator* generatorToFeed = nullptr;
};

}  // namespace

TEST(NSignalsGenerator, SignalsComeDueInTimeOrderOnce)
{
    Recorder recorder;
    Sexy::NSignalsGenerator generator("g", &recorder);
    generator.AddSignal("late", 30);
    generator.AddSignal("first", 10);
    generator.AddSignal("second", 10);
    // A delay below zero counts as already due: the Advance(0) below delivers it, although it was
    // queued last.
    generator.AddSignal("now", -5);
    generator.Advance(0);
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"g:now"}));
    generator.Advance(10);
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"g:now", "g:first", "g:second"}));
    generator.Advance(-100);  // the clock never runs back
    // The clock still stands at 10 after the negative step, so 19 brings it to 29, one short of
    // "late"; the next 1 reaches 30.
    generator.Advance(19);
    EXPECT_EQ(recorder.heard.size(), 3u);
    generator.Advance(1);
    EXPECT_EQ(recorder.heard.back(), "g:late");
    EXPECT_EQ(generator.GetPendingCount(), 0u);
    EXPECT_EQ(generator.GetTime(), 30);

    recorder.generatorToFeed = &generator;
    generator.AddSignal("echo", 0);
    generator.Advance(0);
    EXPECT_EQ(recorder.heard,
              (std::vector<std::string>{"g:now", "g:first", "g:second", "g:late", "g:echo", "g:answer"}));
}

class NDialogSignalsTest : public widgets_test::FakeRenderTest {};

TEST_F(NDialogSignalsTest, ADialogAdvancesItsGeneratorByTenMillisecondsPerUpdate)
{
    auto manager =
        ui_test::LoadManager("<root><dialogs><dialog id=\"D\"><rect w=\"10\" h=\"10\"/></dialog></dialogs></root>");
    Sexy::NDialog dialog("D");
    ASSERT_TRUE(dialog.LoadFromXml());
    EXPECT_EQ(dialog.signals.GetName(), "dialog_signals");
    EXPECT_FALSE(dialog.hiddenAtStart);
    dialog.Update();
    dialog.SetVisible(false);
    // The second update runs on a hidden dialog and still counts: 2 x 10 ms give the 20 below.
    dialog.Update();
    EXPECT_EQ(dialog.signals.GetTime(), 20);
}
