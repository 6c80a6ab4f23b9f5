// The test-input driver's script: which lines it takes, where it stops, and how its waits end.

#include "platform/window/InputScript.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using plat::InputScript;

TEST(InputScriptTest, ParsesKnownLinesAndStopsAtAnUnknownOne)
{
    struct Case {
        std::string text;
        bool parses;
    };
    const Case cases[] = {
        {"wait 3\nmove 1 2\npress 3 4\nrelease 3 4\nclick 5 6\nkey F11\nkey ctrl+D\ntype ../x\nlog hello "
         "there\nkeydown Right\nkeyup Right\nwheel -3\nwheel 2\nclose\n",
         true},
        {"# a comment\n\n\r\nwait 0\r\n", true},
        {"jump 1 2\n", false},
        {"wait\n", false},
        {"wait -1\n", false},
        {"wait 100001\n", false},
        {"move 1\n", false},
        {"wheel\n", false},
        {"wheel 0\n", false},
        {"wheel 101\n", false},
        {"key NoSuchKey\n", false},
        {"keydown\n", false},
        {"keyup NoSuchKey\n", false},
        {"keydown ctrl+D\n", false},
        {"type\n", false},
        {"log\n", false},
        {"screen dialog Box seen\n", true},
        {"screen\n", false},
        {"type " + std::string(300, 'a') + "\n", false},
    };
    for (const Case& c : cases) {
        InputScript script;
        EXPECT_EQ(script.Parse(c.text), c.parses) << c.text;
        EXPECT_EQ(script.HasStopped(), !c.parses);
    }
}

// The key events on SDL's queue, in order, as "down:<key name>" or "up:<key name>", for that window only.
std::vector<std::string> TakeKeyEvents(uint32_t windowId)
{
    std::vector<std::string> keys;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if ((e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) || e.key.windowID != windowId) continue;
        keys.push_back(std::string(e.type == SDL_KEYDOWN ? "down:" : "up:") + SDL_GetKeyName(e.key.keysym.sym));
    }
    return keys;
}

TEST(InputScriptTest, AKeyHeldFromItsKeydownToItsKeyup)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    TakeKeyEvents(7);
    InputScript script;
    ASSERT_TRUE(script.Parse("keydown Right\nwait 3\nkeyup Right\nkey F11\n"));
    script.Update(7);
    EXPECT_EQ(TakeKeyEvents(7), std::vector<std::string>{"down:Right"}) << "pressed, not released";
    script.Update(7);
    script.Update(7);
    EXPECT_TRUE(TakeKeyEvents(7).empty()) << "held while the wait runs";
    script.Update(7);
    script.Update(7);
    EXPECT_EQ(TakeKeyEvents(7), (std::vector<std::string>{"up:Right", "down:F11", "up:F11"}));
    EXPECT_TRUE(script.IsFinished());
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST(InputScriptTest, TooManyLinesStopTheScript)
{
    std::string text;
    for (size_t i = 0; i <= InputScript::kMaxLines; ++i) text += "wait 0\n";
    InputScript script;
    EXPECT_FALSE(script.Parse(text));
    EXPECT_TRUE(script.IsFinished());
}

TEST(InputScriptTest, WaitsForUpdatesAndForALogLine)
{
    InputScript script;
    ASSERT_TRUE(script.Parse("wait 2\nlog ready now\nwait 1\n"));
    script.Update(0);
    script.Update(0);
    EXPECT_FALSE(script.IsFinished());
    for (int i = 0; i < 10; ++i) script.Update(0);
    EXPECT_FALSE(script.IsFinished()) << "the log line has not come";
    script.OnLogLine("something else");
    script.Update(0);
    EXPECT_FALSE(script.IsFinished());
    script.OnLogLine("12:00 we are ready now, go");
    script.Update(0);
    script.Update(0);
    script.Update(0);
    EXPECT_TRUE(script.IsFinished());
    EXPECT_FALSE(script.HasStopped());
}

// A screen wait asks the program's record of the screen on each update until a line holds its text; the
// log does not end it, whatever it says.
TEST(InputScriptTest, AScreenWaitEndsWhenTheScreenShowsItsText)
{
    InputScript script;
    std::vector<std::string> screen;
    std::vector<std::string> asked;
    script.SetScreen([&](const std::string& text) {
        asked.push_back(text);
        for (const std::string& line : screen)
            if (line.find(text) != std::string::npos) return true;
        return false;
    });
    ASSERT_TRUE(script.Parse("screen dialog Box text question seen\nwait 1\n"));
    script.OnLogLine("Box question: dialog Box text question seen");
    screen = {"dialog Box seen 0,0 10x10", "dialog Box text question clipped \"Sure?\""};
    for (int i = 0; i < 5; ++i) script.Update(0);
    EXPECT_FALSE(script.IsFinished()) << "a text the player does not see, or a log line, ended the wait";
    EXPECT_EQ(asked.size(), 5u);
    screen.back() = "dialog Box text question seen \"Sure?\"";
    script.Update(0);
    script.Update(0);
    script.Update(0);
    EXPECT_TRUE(script.IsFinished());
    EXPECT_FALSE(script.HasStopped());
    EXPECT_EQ(asked.size(), 6u) << "the screen was asked after its wait ended";
}

TEST(InputScriptTest, ALogWaitTakesLinesWrittenSinceThePreviousMatchInOrder)
{
    // A loaded game's last load line and its hand-back's line come in one update: the second wait must
    // see its line although it was written before the script reached it. A line written before the
    // previous wait's match does not count, and a text written twice ends two waits.
    InputScript script;
    ASSERT_TRUE(script.Parse("log load done\nlog hand-back\nlog hand-back\nlog early\nwait 1\n"));
    script.OnLogLine("early");  // before the first match: thrown away with it
    script.Update(0);
    script.OnLogLine("12:00 load done");
    script.OnLogLine("12:00 hand-back");
    script.OnLogLine("12:01 other");
    script.OnLogLine("12:02 hand-back");
    script.Update(0);
    // Both hand-back waits are over; "early" came before the first match.
    for (int i = 0; i < 5; ++i) script.Update(0);
    EXPECT_FALSE(script.IsFinished()) << "a line from before the previous match was taken";
    script.OnLogLine("12:03 early again");
    script.Update(0);
    script.Update(0);
    EXPECT_TRUE(script.IsFinished());
    EXPECT_FALSE(script.HasStopped());
}

// A run is bounded by its script: each step stops the script as soon as it cannot come any more, so
// that a run fails after its own work rather than at a wall-clock limit.
TEST(InputScriptTest, AScriptStopsWhereItsNextLineCannotCome)
{
    struct Case {
        const char* name;
        const char* text;
        int32_t updates;    // before the program ends
        bool stopped;       // by then
        bool stoppedAtEnd;  // once the program has ended
        const char* error;  // a part of it
    };
    const int32_t logWait = InputScript::kLogWaitUpdates;
    const int32_t end = InputScript::kEndUpdates;
    const Case cases[] = {
        {"a log wait at its limit", "# header\nlog never\nclose\n", logWait, false, true, "line 2 (\"log never\")"},
        {"a log wait past its limit", "# header\nlog never\nclose\n", logWait + 1, true, true, "\"never\" of line 2"},
        {"a wait before a log line gives a long step its time", "wait 9000\nlog never\n", 9000 + logWait, false, true,
         "line 2"},
        {"a screen wait at its limit", "screen never\nclose\n", logWait, false, true, "line 1 (\"screen never\")"},
        {"a screen wait past its limit", "screen never\nclose\n", logWait + 1, true, true,
         "the screen did not show \"never\" of line 1"},
        {"a screen wait where the program gives no record", "wait 1\nscreen never\n", 2, true, true,
         "line 2 waits for the screen"},
        {"the program runs on after the last line", "click 1 2\n", end + 2, true, true, "after the script's last line"},
        {"the program ends within the end's allowance", "click 1 2\n", end + 1, false, false, ""},
        {"the program ends with only waits to come", "wait 1\nwait 500\n\nwait 7\n", 3, false, false, ""},
        {"the program ends before an input line", "wait 10\nwait 1\nclick 5 6\n", 3, false, true, "line 3 (\"click\")"},
    };
    for (const Case& c : cases) {
        InputScript script;
        ASSERT_TRUE(script.Parse(c.text)) << c.name;
        // The program's record of the screen, which never shows the text; none in its own case.
        if (std::string(c.name).find("no record") == std::string::npos)
            script.SetScreen([](const std::string&) { return false; });
        for (int32_t i = 0; i < c.updates && !script.HasStopped(); ++i) script.Update(0);
        EXPECT_EQ(script.HasStopped(), c.stopped) << c.name;
        EXPECT_EQ(script.OnProgramEnd(), c.stoppedAtEnd) << c.name;
        EXPECT_EQ(script.HasStopped(), c.stoppedAtEnd) << c.name;
        EXPECT_NE(script.GetError().find(c.error), std::string::npos) << c.name << ": " << script.GetError();
    }
}

TEST(InputScriptTest, NothingWithoutTheEnvironmentVariable)
{
    unsetenv("HARROWIND_TEST_INPUT");
    EXPECT_EQ(InputScript::FromEnvironment("HARROWIND_TEST_INPUT"), nullptr);
    setenv("HARROWIND_TEST_INPUT", "", 1);
    EXPECT_EQ(InputScript::FromEnvironment("HARROWIND_TEST_INPUT"), nullptr);
    setenv("HARROWIND_TEST_INPUT", "no-such-file.input", 1);
    EXPECT_EQ(InputScript::FromEnvironment("HARROWIND_TEST_INPUT"), nullptr);
    std::ofstream("input-script-test.input") << "wait 1\n";
    setenv("HARROWIND_TEST_INPUT", "input-script-test.input", 1);
    EXPECT_NE(InputScript::FromEnvironment("HARROWIND_TEST_INPUT"), nullptr);
    unsetenv("HARROWIND_TEST_INPUT");
    std::remove("input-script-test.input");
}
