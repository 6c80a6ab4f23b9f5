/*
 * Plays animations written as XML in fixed time steps and checks what they move, which images they
 * show and which completions they report. Play writes the file, loads it, sets position and
 * listener and then calls Restart, which runs the block "start"; each Update moves the time on,
 * and a command that completes reports to the listener and may start a further block. SetPos has
 * to come before Restart, because a running effect keeps its old position. Failures are checked
 * through the captured log and through IsAlive and IsVisible.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "framework/widgets/SexyImage.h"
#include "ui/UiTestSupport.h"
#include "ui/XmlEffect.h"

using Sexy::XmlEffect;
using Sexy::XmlEffectAction;
using ui_test::RecordingListener;
using ui_test::WriteAnimation;
using Call = std::tuple<std::string, std::string, std::string>;

namespace {

// The listener is a member of the fixture and the effects are locals of the test bodies, so the
// plain pointer that each effect gets stays valid for as long as the effect lives.
class XmlEffectTest : public ui_test::EffectTest {
protected:
    // Loads and starts the animation; the effect reports to mListener.
    std::unique_ptr<XmlEffect> Play(const std::string& name, const std::string& xml, float x = 0, float y = 0)
    {
        WriteAnimation(name, xml);
        auto effect = std::make_unique<XmlEffect>();
        // An EXPECT and not an ASSERT, since ASSERT returns without a value and cannot be used in
        // a function that returns one. After a failed load the remaining calls still run.
        EXPECT_TRUE(effect->Load(name));
        effect->SetPos(x, y);
        effect->SetListener(&mListener);
        effect->Restart();
        return effect;
    }
    // Gathers the completions of every effect a test plays, in the order they come, so a test with
    // several effects clears it in between.
    RecordingListener mListener;
};

// Three blocks that follow one another: the fade takes 100, the wait 50 and the slide 100, so the
// whole chain ends at time 250. The blanks around x and y in the params must be trimmed, and
// actions without a type are moves.
const char* const kChain = R"(<animation>
  <commands>
    <a id="appear" type="set" params="alpha,scalex,scaley" to="0,2,2"/>
    <a id="fade" params="alpha" from="0" to="200" time="100"/>
    <a id="pause" type="wait" time="50"/>
    <a id="slide" params=" x , y" to="40,-20" time="100"><easing type="linear" subtype="in"/></a>
  </commands>
  <program>
    <block id="start">
      <command action="appear"/>
      <command action="fade" on_complete="faded" block_on_complete="second"/>
    </block>
    <block id="second">
      <command action="pause" block_on_complete="third"/>
    </block>
    <block id="third">
      <command action="slide" on_complete="stop"/>
    </block>
  </program>
</animation>)";

}  // namespace

TEST_F(XmlEffectTest, BlocksChainThroughSetWaitMoveAndStop)
{
    auto effect = Play("chain", kChain, 100, 200);
    // "set" applies at once and reports nothing; "fade" starts from its from-value.
    EXPECT_EQ(effect->GetScaleX(), 2.0f);
    EXPECT_EQ(effect->GetAlphaValue(), 0.0f);
    EXPECT_TRUE(effect->IsVisible());
    EXPECT_EQ(effect->GetPos(), std::make_pair(100.0f, 200.0f));
    effect->Update(50);
    // Only the direction is checked, since the fade names no easing. The slide asks for a linear
    // one, so its halfway point below can be given exactly.
    EXPECT_GT(effect->GetAlphaValue(), 0.0f);
    EXPECT_TRUE(mListener.calls.empty());
    effect->Update(50);
    EXPECT_EQ(effect->GetAlphaValue(), 200.0f);
    ASSERT_EQ(mListener.calls, (std::vector<Call>{{"chain", "faded", "fade"}}));
    effect->Update(50);  // the wait completes on the step that reaches its time
    ASSERT_EQ(mListener.calls.size(), 2u);
    // A command without an on_complete word is reported all the same, with an empty word.
    EXPECT_EQ(mListener.calls[1], Call("chain", "", "pause"));
    effect->Update(50);
    // Half of the 100 has passed, so the offset is half of 40 and of -20. It is read apart from
    // the position, which started at 100, 200.
    EXPECT_FLOAT_EQ(effect->GetOffsetX(), 20.0f);
    EXPECT_FLOAT_EQ(effect->GetOffsetY(), -10.0f);
    EXPECT_TRUE(effect->IsAlive());
    effect->Update(50);
    EXPECT_EQ(effect->GetOffsetX(), 40.0f);
    // The word "stop" still reaches the listener and also ends the effect and hides it.
    EXPECT_EQ(mListener.calls.back(), Call("chain", "stop", "slide"));
    EXPECT_FALSE(effect->IsAlive());
    EXPECT_FALSE(effect->IsVisible());
}

TEST_F(XmlEffectTest, StopNoHideKeepsTheEffectAliveAndALoopingBlockReportsEveryPass)
{
    // The command asks both to stop and to start its block again. The stop word wins: the long
    // second step brings no further report, and no tween is left running.
    auto once = Play("nohide", R"(<animation><commands><a id="w" type="wait" time="20"/></commands>
        <program><b id="start"><command action="w" on_complete="stop_no_hide" block_on_complete="start"/></b>
        </program></animation>)");
    once->Update(20);
    once->Update(100);
    EXPECT_EQ(mListener.calls, (std::vector<Call>{{"nohide", "stop_no_hide", "w"}}));
    EXPECT_TRUE(once->IsAlive());
    EXPECT_TRUE(once->IsVisible());
    EXPECT_EQ(once->GetTweener().getTweenCount(), 0);

    mListener.calls.clear();
    auto loop = Play("loop", R"(<animation><commands><a id="w" type="wait" time="20"/></commands>
        <program><b id="start"><command action="w" on_complete="tick" block_on_complete="start"/></b>
        </program></animation>)");
    // Each step is exactly one wait long, so each completes one pass and starts the next: five
    // steps, five reports.
    for (int i = 0; i < 5; i++) loop->Update(20);
    EXPECT_EQ(mListener.calls.size(), 5u);
    EXPECT_TRUE(loop->IsAlive());
}

TEST_F(XmlEffectTest, ParallelCommandsWithRandomTimesAllComplete)
{
    auto effect = Play("parallel", R"(<animation><commands>
        <a id="grow" params="scalex" to="3" time="100"/>
        <a id="r1" type="wait" time="rand 20 60"/>
        <a id="r2" params="x" to="5" time="rand 30 90"/>
        </commands><program><b id="start">
        <command action="grow" on_complete="grown"/>
        <command action="r1" on_complete="one"/>
        <command action="r2" on_complete="two"/>
        </b></program></animation>)");
    // Ten steps of 10 reach time 100, the fixed length of "grow" and more than the upper bounds of
    // 60 and 90 for the other two.
    for (int i = 0; i < 10; i++) effect->Update(10);
    // The random times leave the order of the reports open, so the words are compared without
    // order. A multiset keeps duplicates, so a command that reported twice would fail the check.
    std::multiset<std::string> words;
    for (const Call& call : mListener.calls) words.insert(std::get<1>(call));
    EXPECT_EQ(words, (std::multiset<std::string>{"grown", "one", "two"}));
    EXPECT_EQ(effect->GetScaleX(), 3.0f);
    EXPECT_EQ(effect->GetOffsetX(), 5.0f);
}

// Draws straight from the action, without playing the effect. The lower bound may be reached, the
// upper may not.
TEST_F(XmlEffectTest, RandomTimesStayInsideTheirBoundsAndVary)
{
    WriteAnimation("random", R"(<animation><commands><a id="w" type="wait" time="rand 100 300"/></commands>
        <program><b id="start"><command action="w"/></b></program></animation>)");
    XmlEffect effect;
    ASSERT_TRUE(effect.Load("random"));
    std::set<float> seen;
    for (int i = 0; i < 50; i++) {
        const float duration = effect.GetAction("w")->DrawDuration();
        EXPECT_GE(duration, 100.0f);
        EXPECT_LT(duration, 300.0f);
        seen.insert(duration);
    }
    // Fifty draws from a range this wide should hardly repeat; the check fails only with ten
    // repeats or more, which leaves room for chance.
    EXPECT_GT(seen.size(), 40u);
}

// The tag of a command element does not matter, only its attributes do: "dup" is read from a wait
// element and again from one called other. The later one replaces the earlier whole, so its type,
// values and time are the ones found.
TEST_F(XmlEffectTest, ActionsAreReadExactlyAsWritten)
{
    WriteAnimation("actions", R"(<animation><commands>
        <a id="w1" type="Wait" time="10"><easing type="sine" subtype="INOUT"/></a>
        <a id="w2" type="wait"><easing type="bounce" subtype="inout"/></a>
        <a type="wait" time="99"/>
        <wait id="dup" time="1"/><other id="dup" type="cycle" params="alpha" from="0," to="7" time="2"/>
        <a id="img" type="setanim" to="IMAGE_STAR,0x2"/>
        </commands></animation>)");
    XmlEffect effect;
    ASSERT_TRUE(effect.Load("actions"));
    EXPECT_EQ(effect.GetActionCount(), 4u);  // the element without id is ignored, "dup" replaced
    auto w1 = effect.GetAction("w1");
    // Words are compared with their case: "Wait" is not the known type and becomes a move, and
    // "INOUT" falls back to equation 0, while the lower-case "inout" of the second action gives 2.
    EXPECT_EQ(w1->mKind, XmlEffectAction::kMove);
    EXPECT_EQ(w1->mTransition, 1);
    EXPECT_EQ(w1->mEquation, 0);
    auto w2 = effect.GetAction("w2");
    EXPECT_EQ(w2->mKind, XmlEffectAction::kWait);
    EXPECT_EQ(w2->mTransition, 9);
    EXPECT_EQ(w2->mEquation, 2);
    // No time is given, which counts as 0.
    EXPECT_EQ(w2->mTime, 0.0f);
    auto dup = effect.GetAction("dup");
    EXPECT_EQ(dup->mKind, XmlEffectAction::kCycle);
    // The text "0," has two pieces, and the empty one after the comma is read as 0.
    EXPECT_EQ(dup->mFrom, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(dup->mTime, 2.0f);
    // The action keeps the text as written, with image name and number still joined.
    EXPECT_EQ(effect.GetAction("img")->mImageText, "IMAGE_STAR,0x2");
    EXPECT_EQ(effect.GetBlockCount(), 0u);
}

TEST_F(XmlEffectTest, RestartUsesTheNewPositionAndReusesCommandKeys)
{
    auto effect = Play("chain", kChain, 1, 2);
    EXPECT_EQ(effect->GetCommandCount(), 4u);
    effect->SetPos(30, 40);
    // The new position waits for the next Restart; until then the running effect stays where it
    // was started.
    EXPECT_EQ(effect->GetPos(), std::make_pair(1.0f, 2.0f));
    effect->Restart();
    effect->Restart();
    EXPECT_EQ(effect->GetPos(), std::make_pair(30.0f, 40.0f));
    // The four commands of the chain are still four after two more starts, so Restart uses the
    // existing entries again and does not add to them.
    EXPECT_EQ(effect->GetCommandCount(), 4u);
    // The chain still runs to its end after the re-keying.
    for (int i = 0; i < 30; i++) effect->Update(10);
    EXPECT_FALSE(effect->IsAlive());
    EXPECT_EQ(mListener.calls.back(), Call("chain", "stop", "slide"));
}

TEST_F(XmlEffectTest, ChangedActionTakesEffectAtTheNextReset)
{
    auto effect = Play("chain", kChain);
    // GetAction gives a handle to the effect's own action, so the edit is there when Restart sets
    // the commands up again. One step of 10 then completes a fade that took 100 before.
    effect->GetAction("fade")->mTime = 10;
    effect->Restart();
    effect->Update(10);
    EXPECT_EQ(mListener.calls, (std::vector<Call>{{"chain", "faded", "fade"}}));
}

TEST_F(XmlEffectTest, ImageActionsSetImageCelAndAnimationRow)
{
    Sexy::SexyImage star;
    // Registered before Play, because Play already runs the block "start", whose action shows this
    // image.
    mHost.AddImage(u"IMAGE_STAR", &star);
    auto effect = Play("images", R"(<animation><commands>
        <a id="cel" type="setimage" to="IMAGE_STAR,3"/>
        <a id="anim" type="setanim" to="IMAGE_STAR,0x2"/>
        <a id="missing" type="setimage" to="IMAGE_NONE"/>
        <a id="w" type="wait" time="10"/>
        </commands><program>
        <b id="start"><command action="cel"/></b>
        <b id="anim"><command action="anim"/></b>
        <b id="missing"><command action="missing"/><command action="w"/></b>
        </program></animation>)");
    EXPECT_EQ(effect->GetImage(), &star);
    // The number after the image name is the cel for setimage and the animation row for setanim,
    // where "0x2" below is read as hexadecimal and gives 2.
    EXPECT_EQ(effect->GetCel(), 3);
    EXPECT_FALSE(effect->IsAnimated());
    effect->StartBlock("anim");
    EXPECT_EQ(effect->GetSequence(), 2);
    EXPECT_TRUE(effect->IsAnimated());
    effect->StartBlock("missing");  // an unknown image draws nothing; the program goes on
    EXPECT_EQ(effect->GetImage(), nullptr);
    EXPECT_TRUE(mLog.contains("IMAGE_NONE"));
    effect->Update(10);
    // Only the wait reports. The image actions apply at once without a completion, and the wait
    // beside the unknown image shows that its block ran on.
    EXPECT_EQ(mListener.calls.size(), 1u);
}

// The unknown parameter is taken out before the values are paired: x, y and alpha meet the targets
// 5 and 6, so x gets 5, y gets 6 and alpha, left without a target, keeps its 255.
TEST_F(XmlEffectTest, ListsOfUnequalLengthPairOnlyAsFarAsBothGo)
{
    auto effect = Play("uneven", R"(<animation><commands>
        <a id="m" params="x,bogus,y,alpha" from="1" to="5,6" time="10"/>
        <a id="s" type="set" params="scalex,scaley" to="4"/>
        </commands><program><b id="start"><command action="s"/><command action="m"/></b></program></animation>)");
    // The single from-value belongs to x, the first parameter, and applies as soon as the block
    // starts.
    EXPECT_EQ(effect->GetOffsetX(), 1.0f);
    effect->Update(10);
    EXPECT_EQ(effect->GetOffsetX(), 5.0f);
    EXPECT_EQ(effect->GetOffsetY(), 6.0f);  // "bogus" resolves to nothing, so y is the second target
    EXPECT_EQ(effect->GetAlphaValue(), 255.0f);
    EXPECT_EQ(effect->GetScaleX(), 4.0f);
    // The set action has one value for two parameters, so the second keeps its scale of 1.
    EXPECT_EQ(effect->GetScaleY(), 1.0f);
}

TEST_F(XmlEffectTest, MissingPiecesFailThisEffectOnlyWithALogLine)
{
    // Two kinds of failure. A missing or unreadable file, too many actions or a value out of range
    // make Load itself fail; a missing start block or action still loads and is found only when
    // Restart runs the program.
    const struct {
        const char* name;
        const char* xml;  // null: no file
        bool loads;
        const char* logged;
    } cases[] = {
        {"absent", nullptr, false, "animation 'absent' parse error: 'File was not found'"},
        {"broken", "<animation><commands>", false, "animation 'broken' parse error: '"},
        {"nostart", "<animation><program><b id='other'/></program></animation>", true,
         "XmlEffect: Block 'start' was not found"},
        {"noroot", "<animations/>", true, "XmlEffect: Block 'start' was not found"},
        {"noaction", "<animation><program><b id='start'><command action='ghost'/></b></program></animation>", true,
         "EffectCommand: Action 'ghost' was not found"},
        {"toomany", nullptr, false, "XmlEffect::Load( 'toomany' ) failed"},
        {"badtime", "<animation><commands><a id='a' time='-3'/></commands></animation>", false,
         "XmlEffect::Load( 'badtime' ) failed"},
        {"badvalue", "<animation><commands><a id='a' params='x' to='1e40'/></commands></animation>", false,
         "XmlEffect::Load( 'badvalue' ) failed"},
        {"badindex", "<animation><commands><a id='a' type='setimage' to='IMAGE_STAR,-2'/></commands></animation>",
         false, "XmlEffect::Load( 'badindex' ) failed"},
    };
    std::string many = "<animation><commands>";
    // The loop includes the limit itself and so writes one action too many. The ids must differ,
    // because an action with a repeated id replaces the earlier one and would not add to the
    // count.
    for (size_t i = 0; i <= XmlEffect::kMaxActions; i++) many += "<a id='a" + std::to_string(i) + "'/>";
    WriteAnimation("toomany", many + "</commands></animation>");
    for (const auto& c : cases) {
        // Null for "absent" leaves it without a file, while "toomany" is null because its long
        // text was written above.
        if (c.xml) WriteAnimation(c.name, c.xml);
        XmlEffect effect;
        effect.SetListener(&mListener);
        EXPECT_EQ(effect.Load(c.name), c.loads) << c.name;
        // Called after a failed Load as well: the effect then has to stay stopped and hidden and
        // report nothing.
        effect.Restart();
        effect.Update(10);
        EXPECT_FALSE(effect.IsAlive()) << c.name;
        EXPECT_FALSE(effect.IsVisible()) << c.name;
        EXPECT_TRUE(mLog.contains(c.logged)) << c.name << "\n" << mLog.text();
    }
    EXPECT_TRUE(mListener.calls.empty());
}

TEST_F(XmlEffectTest, MissingActionGivesAnEmptyHandleAndAMissingBlockStopsTheEffect)
{
    auto effect = Play("chain", kChain);
    EXPECT_FALSE(effect->GetAction("ghost"));
    EXPECT_TRUE(mLog.contains("XmlEffect: EffectAction 'ghost' was not found"));
    // Asking for an unknown action only logs a line and leaves the effect running; starting an
    // unknown block, as below, ends it.
    EXPECT_TRUE(effect->IsAlive());
    effect->StartBlock("ghost");
    EXPECT_TRUE(mLog.contains("XmlEffect: Block 'ghost' was not found"));
    EXPECT_FALSE(effect->IsAlive());
}

TEST_F(XmlEffectTest, ListenerMayDestroyTheEffectInsideACompletion)
{
    // Owns the effect it listens to, so the effect can be destroyed from within its own report
    // while Update is still on the call stack.
    class Dropper : public Sexy::IXmlEffectListener {
    public:
        void OnEffectComplete(std::string, std::string, std::string) override { effect.reset(); }
        std::unique_ptr<XmlEffect> effect;
    } dropper;
    // The command also names a block to start on completion, so there is a further step that the
    // effect must leave out once its listener has destroyed it.
    WriteAnimation("drop", R"(<animation><commands><a id="w" type="wait" time="5"/></commands>
        <program><b id="start"><command action="w" block_on_complete="start"/></b></program></animation>)");
    dropper.effect = std::make_unique<XmlEffect>();
    ASSERT_TRUE(dropper.effect->Load("drop"));
    dropper.effect->SetListener(&dropper);
    dropper.effect->Restart();
    // The owning pointer is emptied during the call, so Update goes through a plain one, which
    // must not be used again afterwards.
    XmlEffect* raw = dropper.effect.get();
    raw->Update(5);
    EXPECT_EQ(dropper.effect, nullptr);
}

TEST_F(XmlEffectTest, BlocksThatRestartThemselvesKeepOneTweenPerCommand)
{
    // A block whose completion restarts it from several commands, and two blocks that start each other:
    // each pass used to add every command's tween again beside the running ones.
    const struct {
        const char* name;
        const char* xml;
        int32_t tweens;  // tweens running at every step
    } cases[] = {
        {"selfloop", R"(<animation><commands><a id="w" type="wait" time="10"/></commands><program>
            <b id="start"><command action="w" block_on_complete="start"/><command action="w" block_on_complete="start"/>
            <command action="w" block_on_complete="start"/></b></program></animation>)",
         3},
        {"pingpong", R"(<animation><commands><a id="w" type="wait" time="10"/></commands><program>
            <b id="start"><command action="w" block_on_complete="other"/><command action="w" block_on_complete="other"/></b>
            <b id="other"><command action="w" block_on_complete="start"/><command action="w" block_on_complete="start"/></b>
            </program></animation>)",
         4},
    };
    for (const auto& c : cases) {
        auto effect = Play(c.name, c.xml);
        // Every step completes all running waits and starts blocks anew. If each completion added
        // its block's tweens again, the three commands of "selfloop" would give 3, 9, 27 and so
        // on, so the bound is checked at every step and the first excess ends the test.
        for (int step = 0; step < 40; step++) {
            effect->Update(10);
            ASSERT_LE(effect->GetTweener().getTweenCount(), c.tweens) << c.name << " step " << step;
        }
        // Shows that the bound was kept by a program still looping and not by one that had
        // stopped.
        EXPECT_TRUE(effect->IsAlive()) << c.name;
        EXPECT_GT(effect->GetTweener().getTweenCount(), 0) << c.name;
    }
}
