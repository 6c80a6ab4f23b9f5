// The debug functions and the "tools" module: the debug dump and its switches, and each tools function
// against a fake application.

#include "ModuleFixture.h"
#include "ToolsFakeHost.h"
#include "script/lib/IRichListWriter.h"
#include "script/lib/NPlayer.h"
#include "script/lib/ScriptTools.h"

using namespace tinypy;
using namespace tptest;

namespace {

// Puts the debug functions and the tools module in front of scripts, with a FakeScriptHost behind
// them. The host is a member, so it is installed before SetUp runs and removed only after TearDown
// has finished.
class ToolsTest : public ScriptMachineTest {
protected:
    void SetUp() override
    {
        // The base part goes first because the registrations below need the machine in tp.
        ScriptMachineTest::SetUp();
        // Each name has its own id, so a recorded id shows which name was looked up. Names left
        // out, such as 'unknown' and 'y', get -1 from the host.
        host.soundIds = {{"x", 1}, {"a", 2}, {"b", 3}, {"c", 4}};
        tp_set(tp, tp_get_builtins(tp), tp_make_string("mbox"), tp_make_native_function(tp, tp_builtin_mbox));
        tp_set(tp, tp_get_builtins(tp), tp_make_string("trace"), tp_make_native_function(tp, tp_builtin_trace));
        tp_set(tp, tp_get_builtins(tp), tp_make_string("to_str"), tp_make_native_function(tp, tp_builtin_to_str));
        // As a builtin, the module can be used by the test scripts without an import.
        tp_set(tp, tp_get_builtins(tp), tp_make_string("tools"), tp_make_tools_module(tp));
    }
    void TearDown() override
    {
        // The player is shared by the whole process, so its track would otherwise carry over into
        // the next test. It is released here while the fake host is still installed.
        Sexy::NPlayer::ReleaseInstance();
        ScriptMachineTest::TearDown();
    }

    FakeScriptHost host;
};

// Its text depends only on the number of items, which is enough to show that the installed writer
// was the one called.
class UpperWriter : public Sexy::IRichListWriter {
public:
    std::string ListToCode(tp_machine* tp, const tp_obj& list) override
    {
        return "#items " + std::to_string(tp_len_raw(tp, list));
    }
};

// tpLog governs all three functions, so tpMbox alone has no effect. to_str then answers None, not
// an empty text.
TEST_F(ToolsTest, DebugFunctionsAreSilentWithoutTpLog)
{
    host.tpMbox = true;
    Run("trace(1)\nmbox('shown?')\n");
    EXPECT_EQ(Eval("to_str(1)").type, TP_NONE);
    // mbox does not even look at its argument then.
    Run("mbox(5)\n");
    EXPECT_EQ(Log().find("TP:"), std::string::npos);
    EXPECT_EQ(Log().find("shown?"), std::string::npos);
}

// The table covers single expressions: numbers are cut towards zero (2.9 gives 2, -2.9 gives -2),
// strings are quoted, and containers inside a container are shown empty, so [1, [2, [3]]] becomes
// [1, []].
TEST_F(ToolsTest, DebugDump)
{
    host.tpLog = true;
    const struct {
        const char* expression;
        const char* dump;
    } cases[] = {
        {"to_str(None, 2.9, 'a')", "__None__ 2 'a'"},
        {"to_str(-2.9)", "-2"},
        {"to_str([1, [2, [3]]])", "[1, []]"},
        {"to_str({'a': 1})", "{'a': 1}"},
        {"to_str({'k': {'x': 1}})", "{'k': {}}"},
        {"to_str([[1], 2])", "[[], 2]"},
        {"to_str(len)", "__Function__"},
        {"to_str({'__str__': to_str})", ""},
        {"to_str()", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EvalText(c.expression), c.dump) << c.expression;

    // Three kinds of __str__ on an object: a function returning text is used as it is, without
    // quotes; one returning a number gives "__ERROR__"; a value that is not a function gives an
    // empty text. The results are kept as module globals so that they can be read back below.
    Run("class Shown:\n"
        "    pass\n"
        "def text():\n"
        "    return 'custom'\n"
        "def number():\n"
        "    return 5\n"
        "s = Shown()\n"
        "s.__str__ = text\n"
        "n = Shown()\n"
        "n.__str__ = number\n"
        "one = to_str(s)\n"
        "two = to_str(n)\n"
        "i = Shown()\n"
        "i.__str__ = 3\n"
        "three = to_str(i)\n",
        "shown");
    const tp_obj m = tp_get(tp, tp_get_modules(tp), tp_make_string("shown"));
    EXPECT_EQ(TextOf(tp_get(tp, m, tp_make_string("one"))), "custom");
    EXPECT_EQ(TextOf(tp_get(tp, m, tp_make_string("two"))), "__ERROR__");
    EXPECT_EQ(TextOf(tp_get(tp, m, tp_make_string("three"))), "");

    Run("trace(5, 'x', [None])\n");
    EXPECT_NE(Log().find("TP: 5 'x' [__None__]"), std::string::npos);
    // The percent marks must come out unchanged, which shows that script text is not used as a
    // format string.
    Run("trace('%s %d')\n");
    EXPECT_NE(Log().find("TP: '%s %d'"), std::string::npos);
}

TEST_F(ToolsTest, MboxNeedsBothSwitches)
{
    host.tpLog = true;
    Run("mbox('first box')\n");
    EXPECT_EQ(Log().find("first box"), std::string::npos);
    host.tpMbox = true;
    Run("mbox('second box')\n");
    EXPECT_NE(Log().find("second box"), std::string::npos);
    // With both switches on the argument type is checked, and a number is a fatal error. With
    // tpLog off the same kind of call passes unnoticed.
    EXPECT_THROW(Run("mbox(1)\n"), tp_fatal_error);
    EXPECT_NE(Log().find("unexpected type: 1, 2"), std::string::npos);
}

TEST_F(ToolsTest, SoundsAndMusic)
{
    Run("tools.PlaySound('x')\n"
        "tools.PlaySound('unknown')\n"
        "tools.PlaySoundRandom([])\n"
        "tools.PlaySoundRandom(['a'])\n");
    // Four calls leave two records: the unknown name and the empty list play nothing, while 'x' is
    // id 1 and 'a' is id 2.
    EXPECT_EQ(host.samples, (std::vector<std::string>{"1 0", "2 0"}));
    // A list of one is played without drawing a random number.
    EXPECT_TRUE(host.randomCalls.empty());
    host.nextRandomInt = 2;
    Run("tools.PlaySoundRandom(['a', 'b', 'c'])\n");
    // The draw covers the indexes 0..2 inclusive; the preset 2 picks 'c', which has id 4.
    EXPECT_EQ(host.samples.back(), "4 0");
    EXPECT_EQ(host.randomCalls, (std::vector<std::string>{"0..2"}));

    Sexy::NPlayer::Instance()->Init(6, 1, 4, 0, 5);
    Run("tools.PlayMenuMusic()\ntools.PlayMenuMusicIfStopped()\ntools.PlayCaveMusic()\ntools.PlayNextMusic()\n");
    EXPECT_EQ(Sexy::NPlayer::Instance()->GetCurrentTrack(), 2);
    Run("tools.StopMusic()\n");
    EXPECT_EQ(Sexy::NPlayer::Instance()->GetCurrentTrack(), -1);
    Run("tools.PlaySoundCycled('x')\ntools.StopSoundCycled('x')\ntools.StopSoundCycledFast('y')\n");
    // 'y' has no id, so the failure is logged with -1 and no call reaches the sound manager. That
    // is why only two calls are expected next.
    EXPECT_NE(Log().find("StopSoundCycledFast FAILED: y, -1"), std::string::npos);
    EXPECT_EQ(host.sounds.calls, (std::vector<std::string>{"LoopSample 1 1.0", "FadeOutLoopingSample 1 1.0"}));
    Run("tools.StopFonSound()\n");
    EXPECT_THROW(Run("tools.PlaySound(3)\n"), tp_fatal_error);
}

TEST_F(ToolsTest, ApplicationSwitches)
{
    Run("tools.Mute(1)\n");
    EXPECT_EQ(EvalText("tools.IsMuted()"), "1");
    Run("tools.Mute(0)\n");
    EXPECT_EQ(EvalText("tools.IsMuted()"), "0");
    Run("tools.SetFullscreen(1)\n");
    // Fullscreen is the opposite of the host's windowed flag, which starts out true.
    EXPECT_FALSE(host.windowed);
    EXPECT_EQ(EvalText("tools.IsWindowed()"), "0");
    Run("tools.SetGraphicCursor('yes')\n");
    EXPECT_EQ(EvalText("tools.IsCustomCursor()"), "1");
    Run("tools.SetSoundVolume(55.9)\ntools.SetMusicVolume(12)\n");
    // Both volumes are checked in one number: 55 * 100 + 12 = 5512, so 55.9 was cut to 55, not
    // rounded to 56.
    EXPECT_EQ(EvalText("tools.GetSoundVolume() * 100 + tools.GetMusicVolume()"), "5512");
    // The host's answer reaches the script, a failed write's too (2: no room on the disk).
    EXPECT_EQ(EvalText("tools.SaveSettings()"), "1");
    host.settingsAnswer = 2;
    EXPECT_EQ(EvalText("tools.SaveSettings()"), "2");
    EXPECT_EQ(host.settingsWritten, 2);
    EXPECT_EQ(EvalText("tools.HasManyLanguages()"), "0");
    host.languages = 2;
    EXPECT_EQ(EvalText("tools.HasManyLanguages()"), "1");
    Run("tools.SwitchLanguage()\n");
    // The order matters: the language changes before the host is told that it was reloaded.
    EXPECT_EQ(host.events, (std::vector<std::string>{"NextLanguage", "LanguageReloaded"}));
    EXPECT_EQ(EvalText("tools.IsDebug() + tools.IsCheated()"), "0");
    Run("tools.Exit()\n");
    EXPECT_TRUE(host.shuttingDown);
    EXPECT_EQ(EvalText("tools.IsDebug() + tools.IsCheated()"), "0");
}

TEST_F(ToolsTest, RandomNumbers)
{
    host.nextRandomInt = 4;
    EXPECT_EQ(EvalText("tools.Rand(1.9, 5.7)"), "4");
    // Both bounds lose their fraction before the host is asked: 1.9 becomes 1 and 5.7 becomes 5.
    EXPECT_EQ(host.randomCalls.back(), "1..5");
    host.nextRandomFraction = 0.999;
    // The two numbers do not span a range here. At the fraction 0.999, going from 2 to 5 would
    // give 4.997 and from 5 to 2 would give 2.003, and both would fail this check.
    EXPECT_LT(Eval("tools.random(5, 2)").num, 2.0);
    EXPECT_GE(Eval("tools.random(5, 2)").num, 0.0);
    EXPECT_LT(Eval("tools.random()").num, 1.0);
    EXPECT_GT(Eval("tools.random(10)").num, 9.0);
    EXPECT_THROW(Eval("tools.random('a')"), tp_fatal_error);
}

TEST_F(ToolsTest, ListToStr)
{
    EXPECT_EQ(EvalText("tools.ListToStr(None)"), "");
    EXPECT_EQ(EvalText("tools.ListToStr('#text')"), "#text");
    EXPECT_EQ(EvalText("tools.ListToStr(5)"), "not_a_list");
    EXPECT_EQ(EvalText("tools.ListToStr(['space'])"), "");
    UpperWriter writer;
    // The writer is a local object, so the former one must be put back before the test ends, or
    // the library would keep a dangling pointer. EXPECT_EQ carries on after a mismatch, so the
    // line that restores it is still reached.
    Sexy::IRichListWriter* previous = Sexy::SetRichListWriter(&writer);
    EXPECT_EQ(EvalText("tools.ListToStr(['space', 'newline'])"), "#items 2");
    Sexy::SetRichListWriter(previous);
}

}  // namespace
