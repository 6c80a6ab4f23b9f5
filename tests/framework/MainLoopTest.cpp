// The main loop on an injected clock and a fake window: the application clock, vertical-sync pacing at
// 60 Hz, the stall clamp and the update cap, the delete-later list, closing the window and exceptions
// escaping a turn.

#include "LoopTestApp.h"
#include "engine/TestFiles.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/SharedItemRef.h"
#include "framework/widgets/Widget.h"
#include "platform/yasper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace Sexy;
using namespace looptest;

namespace {

class MainLoopTest : public testing::Test {
protected:
    void SetUp() override { app.UsePacedWindow(window); }

    // Runs the loop until `turns` pumps have happened, then closes it.
    void RunTurns(int32_t turns)
    {
        int32_t seen = 0;
        window.onTurn = [this, turns, &seen] {
            if (++seen >= turns) app.Shutdown();
        };
        app.RunMainLoop();
    }

    enginetest::LogCapture log;
    PacedWindow window;
    LoopApp app;
};

// A widget that counts its deletions and may queue another widget from its destructor.
struct CountedWidget : Widget {
    int32_t* deleted = nullptr;
    Widget* queueOnDelete = nullptr;
    ~CountedWidget() override
    {
        ++*deleted;
        if (queueOnDelete) SexyAppBase::Current()->SafeDelete(queueOnDelete);
    }
};

}  // namespace

TEST(AppClock, FollowsTheEngineClockInSteadyBoundedSteps)
{
    LoopApp app;
    struct Step {
        int32_t engineTime;
        int32_t appTime;
        const char* what;
    };
    const Step steps[] = {
        {5000, 0, "the first read only takes the engine time"},
        {5010, 10, "a normal step"},
        {5030, 30, "another"},
        {5030, 30, "no time passed"},
        {9000, 280, "a jump of more than 250 ms counts 250"},
        {9100, 380, "a step of 100 ms"},
        {8000, 380 + 43, "time going back counts the running average step ((15 * 2 + 100) / 3)"},
        {8010, 433, "and goes on from the new engine time"},
        {8010 + 251, 683, "251 ms counts 250"},
        {8010 + 251 + 250, 933, "250 ms counts in full"},
    };
    for (const Step& step : steps) {
        app.engineTime = step.engineTime;
        EXPECT_EQ(app.GetAppTime(), step.appTime) << step.what;
    }
}

TEST(AppClock, BackwardsStepIsAtMost250)
{
    LoopApp app;
    app.engineTime = 1;
    app.GetAppTime();
    app.engineTime = 201;  // average 200
    app.GetAppTime();
    app.engineTime = 451;  // 250: average (200 + 250) / 2 = 225
    EXPECT_EQ(app.GetAppTime(), 450);
    app.engineTime = 100;
    EXPECT_EQ(app.GetAppTime(), 675);
}

TEST_F(MainLoopTest, At60HzOneFrameInThreeHasOneUpdateAndTwoHaveTwo)
{
    // Updates counted per presented frame.
    std::vector<int32_t> perFrame;
    int32_t lastFlips = 0;
    app.onUpdate = [&] {
        if (window.flips != lastFlips) {
            perFrame.push_back(0);
            lastFlips = window.flips;
        }
        if (!perFrame.empty()) ++perFrame.back();
    };
    window.onTurn = [&] {
        if (window.flips >= 301) app.Shutdown();
    };
    app.RunMainLoop();
    ASSERT_GE(perFrame.size(), 300u);
    perFrame.resize(300);
    int32_t extra = 0;
    for (int32_t n : perFrame) {
        EXPECT_TRUE(n == 1 || n == 2) << n;
        extra += n - 1;
    }
    // 100/60 steps per frame in single precision, the fraction carried: two frames in three.
    EXPECT_GE(extra, 199);
    EXPECT_LE(extra, 200);
    EXPECT_TRUE(app.IsVSyncActive());
}

TEST_F(MainLoopTest, TheRefreshRateIsAskedOnceInTwentyTurnsAndZeroMeansSixty)
{
    window.displayFrequency = 0;
    RunTurns(100);
    EXPECT_EQ(window.log.count("getDisplayFrequency"), 5);  // turns 0, 20, 40, 60, 80
    EXPECT_TRUE(log.contains("FREQ: 0"));
    EXPECT_GT(app.updates, 0);  // 0 Hz paced like 60 Hz, not a division by zero
}

TEST_F(MainLoopTest, PacingSwitchesOffWhenFramesTakeNoTime)
{
    window.flipWaits = false;  // a display without vertical sync: 100 updates take no time at all
    RunTurns(2000);
    EXPECT_TRUE(app.VSyncSwitchedOff());
    EXPECT_FALSE(app.IsVSyncActive());
}

TEST_F(MainLoopTest, AfterAStallTheGameCatchesUpAtMost200msAndAfterLoadingNineStepsPerDraw)
{
    for (bool loaded : {false, true}) {
        LoopApp app;
        PacedWindow window;
        window.engineTime = &app.engineTime;
        window.flipWaits = false;
        app.UseWindow(&window);
        app.SetAutoStart(false);
        app.SetWaitForVSyncField(false);
        if (loaded) app.SetCompletionHandled();
        int32_t turns = 0;
        window.onTurn = [&] {
            if (++turns == 50) {
                app.engineTime += 5000;
                app.calls.push_back("stall");
            }
            if (turns >= 400) app.Shutdown();
        };
        app.RunMainLoop();
        // 250 ms of application time, of which the accumulator keeps 200: twenty 10 ms steps; once
        // loading is done, a draw after every nine.
        EXPECT_EQ(app.LongestUpdateRunAfter("stall"), loaded ? 9 : 20) << loaded;
    }
}

TEST_F(MainLoopTest, IdleTurnsSleepInsteadOfSpinning)
{
    app.SetWaitForVSyncField(false);
    window.flipWaits = false;
    RunTurns(200);
    ASSERT_FALSE(app.sleeps.empty());
    for (int32_t ms : app.sleeps) {
        EXPECT_GT(ms, 0);
        EXPECT_LE(ms, 10);
    }
    // The game still advances at 100 steps per second of application time.
    const double seconds = double(app.GetAppTime()) / 1000.0;
    EXPECT_NEAR(double(app.updates) / seconds, 100.0, 10.0);
}

TEST_F(MainLoopTest, ALevelLoaderFinishingDuringAnIdleWaitEndsItAndTheNextTurnUpdates)
{
    // An unpaced loop waits out the rest of its 10 ms step between turns. The loader finishes 1 ms into
    // the tenth wait, which then ends: the next turn updates (the hand-back), though the step is not due.
    app.SetWaitForVSyncField(false);
    window.flipWaits = false;
    int32_t waits = 0;
    size_t wokenAt = 0;
    app.SetClock([this] { return app.engineTime; },
                 [&](int32_t milliseconds) {
                     app.calls.push_back("wait");
                     if (++waits == 10) {
                         app.SetLevelLoaderRunning(false);
                         app.engineTime += 1;
                         wokenAt = app.calls.size();
                         return;
                     }
                     app.engineTime += milliseconds;
                 });
    window.onTurn = [&] {
        if (waits >= 20) app.Shutdown();
    };
    app.RunMainLoop();
    ASSERT_GT(wokenAt, 0u);
    ASSERT_LT(wokenAt, app.calls.size());
    EXPECT_EQ(app.calls[wokenAt], "update");
}

TEST_F(MainLoopTest, FramesNotWantedAreNeitherDrawnNorPresentedAndTheGameKeepsItsRate)
{
    // The loop's state when frames stop being wanted (turn 100) and when they are wanted again (turn 400).
    struct Mark {
        int32_t flips = 0;
        int32_t updates = 0;
        int32_t time = 0;
        size_t calls = 0;
    };
    for (bool paced : {true, false}) {
        LoopApp app;
        PacedWindow window;
        app.UsePacedWindow(window);
        if (!paced) {
            app.SetWaitForVSyncField(false);
            window.flipWaits = false;
        }
        bool wanted = true;
        app.frameWanted = [&] { return wanted; };
        int32_t turns = 0;
        Mark stop;
        Mark again;
        const auto mark = [&](Mark& m) { m = {window.flips, app.updates, app.engineTime, app.calls.size()}; };
        window.onTurn = [&] {
            ++turns;
            if (turns == 100) {
                wanted = false;
                mark(stop);
            }
            if (turns == 400) {
                wanted = true;
                mark(again);
            }
            if (turns >= 420) app.Shutdown();
        };
        app.RunMainLoop();
        ASSERT_GT(stop.flips, 0) << paced;
        EXPECT_EQ(again.flips, stop.flips) << paced << ": nothing presented";
        EXPECT_EQ(std::count(app.calls.begin() + long(stop.calls), app.calls.begin() + long(again.calls), "draw"), 0)
            << paced << ": nothing drawn";
        EXPECT_GT(window.flips, again.flips) << paced << ": frames come back once wanted";
        // The game's 100 steps a second of application time go on meanwhile, and the loop sleeps rather
        // than spins.
        ASSERT_GT(again.time, stop.time) << paced;
        const double seconds = double(again.time - stop.time) / 1000.0;
        EXPECT_NEAR(double(again.updates - stop.updates) / seconds, 100.0, 12.0) << paced;
    }
}

TEST_F(MainLoopTest, PresentingChangesOnlyDrawsWhatChangedAndKeepsTheGamesPace)
{
    // A widget that is marked dirty every `every` updates (0: never).
    struct Ticker : Widget {
        int32_t every = 0;
        int32_t count = 0;
        void Update() override
        {
            Widget::Update();
            if (every > 0 && ++count % every == 0) MarkDirty();
        }
    };
    struct Case {
        bool paced;
        int32_t every;
        int32_t minPresents;
        int32_t maxPresents;
    };
    // Two seconds of application time each: a still screen is shown again every 250 ms; a screen that
    // changes every 100 ms is shown once per change.
    for (const Case& c :
         {Case{true, 0, 7, 10}, Case{false, 0, 7, 10}, Case{true, 10, 19, 23}, Case{false, 10, 19, 23}}) {
        LoopApp app;
        PacedWindow window;
        app.UsePacedWindow(window);
        app.SetWaitForVSyncField(c.paced);
        app.MakeWidgetManager();
        Ticker ticker;
        ticker.every = c.every;
        app.GetWidgetManager()->AddWidget(&ticker);
        app.SetPresentChangesOnly(true);
        const int32_t start = app.engineTime;
        window.onTurn = [&] {
            if (app.engineTime - start >= 2000) app.Shutdown();
        };
        app.RunMainLoop();
        const std::string name = std::string(c.paced ? "paced" : "unpaced") + " every " + std::to_string(c.every);
        EXPECT_GE(window.flips, c.minPresents) << name;
        EXPECT_LE(window.flips, c.maxPresents) << name;
        // The game still takes 100 steps a second, and the turns that present nothing wait.
        EXPECT_NEAR(double(app.updates) / 2.0, 100.0, 10.0) << name;
        EXPECT_FALSE(app.sleeps.empty()) << name;
        app.GetWidgetManager()->RemoveWidget(&ticker);
    }
}

TEST_F(MainLoopTest, SafeDeleteWaitsForTheEndOfTheTurnAndDeletesOnce)
{
    int32_t deleted = 0;
    auto* first = new CountedWidget();
    auto* second = new CountedWidget();
    first->deleted = &deleted;
    second->deleted = &deleted;
    first->queueOnDelete = second;  // queued during the pass: deleted in the same pass
    int32_t deletedInUpdate = -1;
    app.onUpdate = [&] {
        if (deletedInUpdate != -1) return;
        app.SafeDelete(first);
        app.SafeDelete(first);
        app.ProcessSafeDeleteList();  // inside a turn: nothing happens
        deletedInUpdate = deleted;
    };
    int32_t turnsSeen = 0;
    int32_t deletedAfterTurn = -1;
    window.onTurn = [&] {
        ++turnsSeen;
        if (deletedInUpdate != -1 && deletedAfterTurn == -1) deletedAfterTurn = deleted;
        if (turnsSeen > 50) app.Shutdown();
    };
    app.RunMainLoop();
    EXPECT_EQ(deletedInUpdate, 0);
    EXPECT_EQ(deletedAfterTurn, 2);
    EXPECT_EQ(deleted, 2);
}

TEST_F(MainLoopTest, PicturesLetGoOfStayWhileALevelLoadsAndGoAtTheFirstTurnAfter)
{
    ImageManager* images = app.GetImageManager();
    {
        SharedItemRef<SexyImage> handle;
        images->GetSharedImage(handle, u"HELD", u"!program", u"", false, nullptr, false, false);
        ASSERT_NE(handle.Get(), nullptr);
    }
    ASSERT_EQ(images->GetLoadedCount(), 1u);
    app.SetLevelLoaderRunning(true);
    int32_t turns = 0;
    size_t keptWhileLoading = 0;
    size_t afterLoading = 99;
    window.onTurn = [&] {
        ++turns;
        if (turns == 20) {
            keptWhileLoading = images->GetLoadedCount();
            // The record is loaded again meanwhile: the same picture is taken up.
            SharedItemRef<SexyImage> again;
            bool isNew = true;
            images->GetSharedImage(again, u"HELD", u"!program", u"", false, &isNew, false, false);
            EXPECT_FALSE(isNew);
            app.SetLevelLoaderRunning(false);
        }
        if (turns == 22) afterLoading = images->GetLoadedCount();
        if (turns >= 22) app.Shutdown();
    };
    app.RunMainLoop();
    EXPECT_EQ(keptWhileLoading, 1u);
    EXPECT_EQ(afterLoading, 0u);
}

TEST_F(MainLoopTest, TheBaseCloseRequestKeepsRunningAndAnOverrideThatShutsDownEndsIt)
{
    int32_t turns = 0;
    window.onTurn = [&] {
        ++turns;
        if (turns == 5 || turns == 10) window.quitRequested = true;
        if (turns == 8) app.closeShutsDown = true;
        if (turns > 100) app.Shutdown();  // a safety stop
    };
    app.RunMainLoop();
    EXPECT_EQ(std::count(app.calls.begin(), app.calls.end(), "OnCloseRequest"), 2);
    EXPECT_EQ(turns, 10);
    EXPECT_TRUE(app.IsShuttingDown());
    EXPECT_TRUE(log.contains("Seconds       = "));
}

TEST_F(MainLoopTest, ANullCountedPointerEscapingAnUpdateShutsDownCleanly)
{
    int32_t deleted = 0;
    auto* widget = new CountedWidget();
    widget->deleted = &deleted;
    app.onUpdate = [&] {
        app.SafeDelete(widget);
        yasper::ptr<int> empty;
        *empty = 1;
    };
    app.RunMainLoop();
    EXPECT_TRUE(log.contains(">>> Unknown exception! <<<"));
    EXPECT_TRUE(log.contains("Seconds       = "));
    EXPECT_EQ(std::count(app.calls.begin(), app.calls.end(), "ShutdownHook"), 1);
    EXPECT_EQ(deleted, 1);  // the turn the exception left is closed: the list is processed
    EXPECT_EQ(app.UpdateDepth(), 0);
}

TEST_F(MainLoopTest, AStandardExceptionIsLoggedWithItsMessageAsText)
{
    app.onUpdate = [] { throw std::runtime_error("bad %s %n value"); };
    app.RunMainLoop();
    EXPECT_TRUE(log.contains(">>> Unhandled exception: bad %s %n value <<<"));
    EXPECT_EQ(std::count(app.calls.begin(), app.calls.end(), "ShutdownHook"), 1);
}

TEST_F(MainLoopTest, AShutdownBeforeTheLoopSkipsEverything)
{
    app.Shutdown();
    app.RunMainLoop();
    EXPECT_TRUE(app.calls.empty());
    EXPECT_FALSE(log.contains("Seconds"));
}

TEST_F(MainLoopTest, LoadingFailureShutsDownAtTheNextTurnWithoutStepping)
{
    app.SetLoadingFailed();
    app.RunMainLoop();
    EXPECT_EQ(app.updates, 0);
    EXPECT_TRUE(app.IsShuttingDown());
}
