// The drawer's selectors and the members' play control: the play modes with their script messages, the
// special names the selectors leave alone, each modifier's timeline on the tweener, and saved drawers
// with tree-shear modifiers, including damaged streams that must fail cleanly.

#include "game/draw/LayeredDrawer.h"

#include "../world/WorldSaveSupport.h"
#include "DrawTestSupport.h"
#include "game/draw/EffectMember.h"
#include "game/draw/ImageMember.h"
#include "game/draw/TreeShearModifier.h"
#include "game/draw/TweenedModifiers.h"
#include "script/services/NMsgSystem.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializePointers.h"
#include "serialize/SerializeRegistries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Sexy;

namespace {

using drawtest::ReadVariant;
using drawtest::Variant;

// Every message the queue delivers, as "name:param1".
class PlayOwner : public IDrawerOwner {
public:
    PlayOwner() { queue.AddListener(&recorder); }
    TPoint<float> GetDrawerPosition() const override { return TPoint<float>(11.0f, 7.0f); }
    bool IsFullyInFog() const override { return false; }
    bool IsPartiallyInFog() const override { return false; }
    NMsgSystem* GetDrawerMessageQueue() override { return &queue; }
    // The messages delivered since the last call.
    std::vector<std::string> Take()
    {
        queue.Update(0);
        std::vector<std::string> got;
        got.swap(recorder.got);
        return got;
    }
    NMsgSystem queue;
    drawtest::MessageRecorder recorder;
};

const char* const kItem = R"(<v>
  <img uid='a' name='loop' image='ANIM' animated='1'/>
  <img uid='b' name='once' image='ANIM' animated='1'/>
  <img uid='c' name='rnd' image='ANIM' animated='1' is_random='1' min_time='100' max_time='100'/>
  <img uid='d' name='rndfirst' image='ANIM' animated='1' is_rnd_first='1' min_time='50' max_time='50'/>
  <img uid='e' name='prog' image='CELS' animated='1'/>
  <img uid='f' name='body' image='STILL' subtype='no_bump'/>
  <img uid='g' name='roof' image='STILL'/>
  <img uid='h' name='click_only' image='STILL'/>
  <img uid='i' name='shadow' image='STILL' layer='earth'/>
  <img uid='j' name='tree' image='STILL'/>
  <img uid='k' name='tree' image='STILL' pos='4;0'/>
  <eff uid='a' name='smoke' eff_name='chimney'/>
</v>)";

class DrawerPlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.AddAnimAndStill();
        SexyImage* cels = host.AddImage("CELS", 100, 10, 1000);
        Sexy::ImageAnimInfo info = cels->GetAnimInfo();
        info.mCelCount = 10;
        cels->SetAnimInfo(info);
        cels->SetColumns(10);
        cels->SetTotalCels(10);
        variant = ReadVariant(kItem);
        drawer.Build(&variant.images, &variant.effects);
        drawer.SetOwner(&owner);
    }
    ImageMember* Image(const char* name, int index = 0)
    {
        return static_cast<ImageMember*>((*drawer.FindByName(name))[index].GetRawPointer());
    }
    LayerMember* Member(const char* name, int index = 0) { return (*drawer.FindByName(name))[index].GetRawPointer(); }
    // The members of the names post nothing.
    void Quiet(std::initializer_list<const char*> names)
    {
        for (const char* name : names) Member(name)->SetMessageQueue(nullptr);
    }
    // n updates of 10 ms; the messages they posted.
    std::vector<std::string> Run(int n)
    {
        for (int i = 0; i < n; ++i) drawer.Update(10);
        return owner.Take();
    }

    drawtest::FakeImageHost host;
    drawtest::FakeEffects effects;
    Variant variant;
    PlayOwner owner;
    LayeredDrawer drawer;
};

std::vector<std::string> Times(int n, const std::string& message)
{
    return std::vector<std::string>(size_t(n), message);
}

TEST_F(DrawerPlayTest, PlayModesPostTheirMessagesOnceAtTheirUpdates)
{
    // Looping: an event at 50 % once per cycle, in the update where the time passes 500.
    drawer.SetAnimationEvent("loop", 50, "half");
    drawer.ResetAnimTime("loop");
    drawer.HideImages("once");
    Quiet({"rnd", "rndfirst"});
    EXPECT_EQ(Run(49), std::vector<std::string>{});
    EXPECT_EQ(Run(1), Times(1, "half:"));
    EXPECT_EQ(Run(99), std::vector<std::string>{});
    EXPECT_EQ(Run(1), Times(1, "half:"));
    EXPECT_EQ(Image("loop")->GetTime(), 500);
    // A negative point removes the events.
    drawer.SetAnimationEvent("loop", -1, "half");
    EXPECT_EQ(Run(100), std::vector<std::string>{});

    // Play once: shown, the event at its point, the end message with its parameter once, then the last
    // frame held.
    drawer.PlayAnimationOnce("once", "done", "p", 50, "mid", 0);
    ImageMember* once = Image("once");
    EXPECT_TRUE(once->IsVisible());
    EXPECT_EQ(once->GetTime(), 0);
    EXPECT_EQ(once->GetTotal(), 1000);
    EXPECT_EQ(Run(50), Times(1, "mid:"));
    EXPECT_EQ(Run(50), Times(1, "done:p"));
    EXPECT_EQ(once->GetTime(), 999);
    EXPECT_TRUE(once->IsWaiting());
    EXPECT_EQ(Run(30), std::vector<std::string>{});
    EXPECT_EQ(once->GetTime(), 999);
    // Played again over its own total, without an end message; its event stays.
    drawer.PlayAnimationOnce("once", "", "", -1, "", 200);
    EXPECT_EQ(once->GetTotal(), 200);
    EXPECT_EQ(Run(20), Times(1, "mid:"));
    EXPECT_EQ(once->GetTime(), 199);

    // Stop at a percentage: the time is put there and stays until the next run.
    drawer.StopAnimation("loop", 50);
    EXPECT_EQ(Image("loop")->GetTime(), 500);
    Run(10);
    EXPECT_EQ(Image("loop")->GetTime(), 500);
    EXPECT_TRUE(Image("loop")->IsStopped());
}

TEST_F(DrawerPlayTest, RandomReplayStartsAfterEachWaitWithAndWithoutTheFirstFrame)
{
    for (const char* name : {"loop", "once", "prog"}) drawer.HideImages(name);
    ImageMember* rnd = Image("rnd");
    ImageMember* first = Image("rndfirst");
    EXPECT_TRUE(rnd->IsWaiting());
    EXPECT_TRUE(rnd->IsPlayOnce());
    // The member with the first frame waits 50 ms, the other 100 ms; each run lasts 1000 ms, then each
    // waits again.
    EXPECT_EQ(Run(5), Times(1, "on_random_anim_start:rndfirst"));
    EXPECT_FALSE(first->IsWaiting());
    EXPECT_EQ(Run(5), Times(1, "on_random_anim_start:rnd"));
    EXPECT_EQ(rnd->GetTime(), 10);  // started at 0 and advanced in the same update
    // rndfirst's run ends in update 104 and rnd's in update 109; each then waits its time again.
    EXPECT_EQ(Run(98), std::vector<std::string>{});
    EXPECT_TRUE(first->IsWaiting());
    EXPECT_EQ(first->GetTime(), 999);
    EXPECT_FALSE(rnd->IsWaiting());
    EXPECT_EQ(Run(1), Times(1, "on_random_anim_start:rndfirst"));
    EXPECT_TRUE(rnd->IsWaiting());
    EXPECT_EQ(Run(10), Times(1, "on_random_anim_start:rnd"));

    // A member without a queue posts nothing.
    for (LayerMember* member : drawer.GetMembers()) member->SetMessageQueue(nullptr);
    EXPECT_EQ(Run(300), std::vector<std::string>{});
}

TEST_F(DrawerPlayTest, ProgressFramesStayInsideThePicture)
{
    drawer.SetProgressedAnimation("prog");
    ImageMember* prog = Image("prog");
    EXPECT_TRUE(prog->IsProgressMode());
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float progress;
        int start, endOffset, frame;
    } cases[] = {
        {0.99f, 0, 0, 9}, {1.0f, 0, 0, 9},  {0.0f, 0, 0, 0},  {0.5f, 2, 2, 5}, {std::nanf(""), 0, 0, 0},
        {inf, 0, 0, 9},   {-inf, 3, 0, 3},  {-0.5f, 0, 0, 0}, {0.5f, 8, 5, 8}, {0.5f, 20, 0, 9},
        {0.5f, -4, 0, 3}, {2.0f, 0, 30, 0}, {1e30f, 1, 1, 8},
    };
    for (const auto& c : cases) {
        drawer.SetFramesProgress("prog", c.progress, c.start, c.endOffset);
        EXPECT_EQ(prog->GetProgressFrame(), c.frame) << c.progress << " " << c.start << " " << c.endOffset;
    }
    // Progress mode stops the clock; a member not in progress mode keeps its frame.
    const int32_t time = prog->GetTime();
    Run(10);
    EXPECT_EQ(prog->GetTime(), time);
    drawer.SetFramesProgress("loop", 0.5f, 0, 0);
    EXPECT_EQ(Image("loop")->GetProgressFrame(), 0);

    // SetFrame takes only cels the picture has.
    drawer.SetFrame("prog", 7);
    EXPECT_EQ(prog->GetFrame(), 7);
    drawer.SetFrame("prog", 10);
    drawer.SetFrame("prog", -1);
    EXPECT_EQ(prog->GetFrame(), 7);
}

TEST_F(DrawerPlayTest, SelectorsLeaveTheSpecialNamesAlone)
{
    drawer.HideImages("");
    EXPECT_FALSE(Member("body")->IsVisible());
    EXPECT_TRUE(Member("click_only")->IsVisible());
    drawer.ShowImages("tree");
    EXPECT_TRUE(Member("tree", 0)->IsVisible());
    EXPECT_TRUE(Member("tree", 1)->IsVisible());
    EXPECT_FALSE(Member("roof")->IsVisible());

    drawer.HighlightImages("", true);
    EXPECT_FLOAT_EQ(Member("roof")->GetHighlight(), 0.2f);
    EXPECT_EQ(Member("click_only")->GetHighlight(), 0.0f);
    drawer.ColorizeImages("", 0xFFFF0000u, false);
    EXPECT_EQ(Member("roof")->GetColour(), 0xFFFF0000u);
    EXPECT_EQ(Member("roof")->GetHighlight(), 0.0f);
    EXPECT_EQ(Member("click_only")->GetColour(), 0xFFFFFFFFu);

    drawer.SetShaded("", true);
    EXPECT_TRUE(Member("roof")->IsShaded());
    EXPECT_FALSE(Member("shadow")->IsShaded());
    EXPECT_TRUE(Member("click_only")->IsShaded() == false);

    drawer.SetImagesAlpha("roof", 0.5f);
    drawer.SetImagesScale("roof", 2.0f);
    drawer.SetAnimBoost("", 2.0f);
    EXPECT_EQ(Member("roof")->GetAlpha(), 0.5f);
    EXPECT_EQ(Member("roof")->GetScale(), 2.0f);
    for (LayerMember* member : drawer.GetMembers()) EXPECT_EQ(member->GetSpeed(), 2.0f);

    // Effect forwards reach effect members only.
    effects.log.calls.clear();
    drawer.RestartEffect("");
    drawer.StopEffect("smoke");
    drawer.StartEffectOnce("smoke");
    EXPECT_EQ(effects.log.calls, (std::vector<std::string>{"stop", "start", "stop", "stop", "start"}));
    EXPECT_TRUE(static_cast<EffectMember*>(Member("smoke"))->IsPlayingOnce());

    // Tree mode: click_only never, a member already in tree mode not again; the shear modifier goes to
    // the whole selection once any member switched.
    auto* shear = new TreeShearModifier();
    EXPECT_TRUE(drawer.SetTreeMode("tree", 60.0f, shear));
    drawer.AddModifier(shear);
    EXPECT_TRUE(Member("tree", 0)->IsTreeMode());
    EXPECT_EQ(shear->GetMembers().Count(), 2);
    EXPECT_EQ(Member("tree", 1)->GetModifiers().Count(), 1);
    TreeShearModifier again;
    EXPECT_FALSE(drawer.SetTreeMode("tree", 60.0f, &again));
    EXPECT_TRUE(again.GetMembers().empty());
    TreeShearModifier clickOnly;
    EXPECT_FALSE(drawer.SetTreeMode("click_only", 60.0f, &clickOnly));
    EXPECT_FALSE(Member("click_only")->IsTreeMode());

    // An excluded subtype is skipped; everything else of the selection is taken.
    LayerModifier bump;
    EXPECT_TRUE(drawer.AttachModifier("b", "", &bump, "no_bump"));
    EXPECT_EQ(bump.GetName(), "b");
    EXPECT_EQ(bump.GetMembers().Count(), drawer.GetMembers().Count() - 1);
    EXPECT_TRUE(Member("body")->GetModifiers().empty());
    LayerModifier none;
    EXPECT_FALSE(drawer.AttachModifier("", "body", &none, "no_bump"));
    // The members forget the stack modifiers before they go.
    for (LayerMember* member : drawer.GetMembers()) {
        auto& list = member->GetModifiers();
        list.erase(std::remove_if(list.begin(), list.end(), [&](LayerModifier* m) { return m == &bump; }), list.end());
    }
}

TEST_F(DrawerPlayTest, ModifierTimelines)
{
    // A bump of 501 ms: two phases of 250 ms, up to 102.5 % and back.
    ScaleBumpModifier bump(501, 1.025f, "linear", 0, 0);
    bump.Update(125);
    EXPECT_NEAR(bump.GetBumpScale(), 1.0125f, 1e-4f);
    bump.Update(125);
    EXPECT_NEAR(bump.GetBumpScale(), 1.025f, 1e-5f);
    EXPECT_FALSE(bump.IsFinished());
    bump.Update(249);
    EXPECT_FALSE(bump.IsFinished());
    bump.Update(1);
    EXPECT_TRUE(bump.IsFinished());
    EXPECT_EQ(bump.GetBumpScale(), 1.0f);
    EXPECT_EQ(bump.ModifyScale(1.5f), 1.5f);

    // A blink of count 0 is finished at once; count 2 of 250 ms halves ends after 1000 ms, the member's
    // own highlight a floor.
    BlinkModifier never(0, -1, 0.5f, 250.0f);
    EXPECT_TRUE(never.IsFinished());
    EXPECT_EQ(never.ModifyHighlight(0.0f), 0.0f);
    BlinkModifier blink(2, 0xFF0000, 0.5f, 250.0f);
    std::vector<float> highlights;
    for (int t = 0; t < 1000; t += 125) {
        highlights.push_back(blink.ModifyHighlight(0.2f));
        EXPECT_FALSE(blink.IsFinished()) << t;
        blink.Update(125);
    }
    EXPECT_TRUE(blink.IsFinished());
    const std::vector<float> expected{0.2f, 0.25f, 0.5f, 0.25f, 0.2f, 0.25f, 0.5f, 0.25f};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(highlights[i], expected[i], 1e-4f) << i;
    EXPECT_TRUE(blink.ModifyColorize(false));
    EXPECT_EQ(blink.ModifyColor(0xFFFFFFFFu), 0xFF0000u);
    EXPECT_FALSE(never.ModifyColorize(false));

    // Fades: in from 0 once started, out from creation; the end value stays in the members.
    Quiet({"rnd", "rndfirst"});
    auto* showOut = new ShowOutModifier(&owner.queue, 200);
    drawer.AttachModifier("", "roof", showOut, "");
    drawer.AddModifier(showOut);
    auto* quiet = new ShowOutModifier(nullptr, 200);
    drawer.AttachModifier("", "body", quiet, "");
    drawer.AddModifier(quiet);
    auto* showIn = new ShowInModifier(300);
    drawer.AttachModifier("", "tree", showIn, "");
    drawer.AddModifier(showIn);
    showIn->Start();
    auto* scaleIn = new ScaleInModifier(1000, "linear", 3, 4);
    drawer.AttachModifier("", "shadow", scaleIn, "");
    drawer.AddModifier(scaleIn);
    scaleIn->Start();
    EXPECT_EQ(Member("tree")->GetAlpha(), 0.0f);
    EXPECT_EQ(Member("shadow")->GetScale(), 0.0f);
    EXPECT_EQ(Run(10), std::vector<std::string>{});  // modifiers stepped 5 times with 20 ms
    EXPECT_NEAR(showOut->GetValue(), 0.5f, 1e-4f);
    EXPECT_NEAR(showOut->ModifyAlpha(1.0f), 0.5f, 1e-4f);
    EXPECT_NEAR(showIn->GetValue(), 100.0f / 300.0f, 1e-4f);
    EXPECT_NEAR(scaleIn->GetValue(), 0.1f, 1e-4f);
    EXPECT_NEAR(scaleIn->ModifyScale(Member("shadow")->GetScale()), 0.1f, 1e-4f);
    EXPECT_EQ(Run(10), Times(1, "item_is_hidden:"));  // both fade-outs end; only one has a queue
    EXPECT_EQ(Member("roof")->GetAlpha(), 0.0f);
    EXPECT_EQ(Member("body")->GetAlpha(), 0.0f);
    EXPECT_EQ(drawer.GetModifiers().Count(), 2);
    EXPECT_TRUE(Member("roof")->GetModifiers().empty());
    Run(100);
    EXPECT_TRUE(drawer.GetModifiers().empty());
    EXPECT_EQ(Member("tree")->GetAlpha(), 1.0f);
    EXPECT_EQ(Member("shadow")->GetScale(), 1.0f);
    EXPECT_TRUE(Member("tree")->GetModifiers().empty());

    // A tree leans to its limit in about 0.8 s at full speed and comes back in about twice that.
    TreeShearModifier tree;
    tree.SetShear(0.0f);
    int reached = 0;
    for (; tree.GetShear() < 5.0f && reached < 5000; reached += 10) tree.Update(10);
    EXPECT_GE(reached, 680);  // 5 / (2 pi + 1) s
    EXPECT_LE(reached, 960);  // 5 / (2 pi - 1) s
    EXPECT_LT(tree.GetCurrentSpeed(), 0.0f);
    int back = 0;
    for (; tree.GetShear() > 0.0f && back < 5000; back += 10) tree.Update(10);
    EXPECT_GE(back, 2 * reached - 30);
    EXPECT_LE(back, 2 * reached + 30);
    EXPECT_GT(tree.GetCurrentSpeed(), 0.0f);
    EXPECT_EQ(tree.ModifyShear(0.0f), 0.0f);
    EXPECT_FALSE(tree.IsFinished());
}

// A phase that ends inside a step hands the rest of the step to the next phase, so chained phases last
// their full length at any step (the drawer steps its modifiers by 20 ms); phases shorter than a step end
// several in one step.
TEST(ModifierPhases, APhaseEndingInsideAStepHandsTheRestToTheNext)
{
    struct Case {
        const char* what;
        int count;     // blinks; 0 for the bump
        float halfMs;  // half a blink, or half the bump
        int stepMs;
        int finishedMs;  // the first multiple of the step at or after the chain's length
    };
    for (const Case& c :
         {Case{"blink 1 x 250 ms at 20 ms", 1, 250.0f, 20, 500}, Case{"blink 2 x 250 ms at 30 ms", 2, 250.0f, 30, 1020},
          Case{"blink 3 x 5 ms at 20 ms", 3, 5.0f, 20, 40}, Case{"bump of 501 ms at 20 ms", 0, 250.0f, 20, 500}}) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TweenedModifier> modifier;
        if (c.count > 0)
            modifier = std::make_unique<BlinkModifier>(c.count, -1, 1.0f, c.halfMs);
        else
            modifier = std::make_unique<ScaleBumpModifier>(int(2 * c.halfMs + 1), 1.0f, "linear", 0, 0);
        int time = 0;
        while (!modifier->IsFinished() && time < 5000) {
            modifier->Update(c.stepMs);
            time += c.stepMs;
        }
        EXPECT_EQ(time, c.finishedMs);
    }

    // Right after the step in which the rise ended, the fall has run for the rest of that step.
    BlinkModifier blink(1, -1, 1.0f, 250.0f);
    for (int time = 0; time < 260; time += 20) blink.Update(20);
    EXPECT_NEAR(blink.GetValue(), 1.0f - 10.0f / 250.0f, 1e-4f);

    // Phases of no length end by the thousand without holding one update for them all.
    BlinkModifier instant(1000, -1, 1.0f, 0.0f);
    int updates = 0;
    for (; !instant.IsFinished() && updates < 2000; ++updates) instant.Update(20);
    EXPECT_TRUE(instant.IsFinished());
    EXPECT_LT(updates, 100);
}

// The end of a failed load: the registries are emptied, and the tree-shear modifiers it made that no
// drawer took are deleted with them.
void ForgetFailedLoad()
{
    ClearSerializeRegistries();
}

class SavedDrawerTest : public DrawerPlayTest {
protected:
    // A drawer of the item with its two trees swaying under one modifier.
    yasper::ptr<LayeredDrawer> TreeDrawer(TreeShearModifier** shear)
    {
        yasper::ptr<LayeredDrawer> tree(new LayeredDrawer());
        tree->Build(&variant.images, nullptr);
        *shear = new TreeShearModifier();
        (*shear)->SetLimit(3.0f);
        (*shear)->SetFactor(0.5f);
        EXPECT_TRUE(tree->SetTreeMode("tree", 70.0f, *shear));
        tree->AddModifier(*shear);
        return tree;
    }
    AvArray<unsigned char> Save(yasper::ptr<LayeredDrawer>& a, yasper::ptr<LayeredDrawer>& b)
    {
        return worldtest::SaveGame([&](SerializeContainer& main) {
            SerializeSharedPtr(&main, &a);
            SerializeSharedPtr(&main, &b);
        });
    }
    // A saved modifier's record read outside any drawer by a load that then fails before a drawer could
    // take it: the modifier stays in the load tables, unclaimed.
    TreeShearModifier* LoadUnclaimedModifier()
    {
        TreeShearModifier* saved = new TreeShearModifier();
        const AvArray<unsigned char> bytes =
            worldtest::SaveGame([&](SerializeContainer& main) { SerializeStaticPtr(&main, &saved); });
        delete saved;
        TreeShearModifier* read = nullptr;
        EXPECT_THROW(worldtest::LoadGame(bytes,
                                         [&](SerializeContainer& main) {
                                             SerializeStaticPtr(&main, &read);
                                             ThrowSerializeError("the load fails after the modifier");
                                         }),
                     SerializeError);
        return read;
    }
    // Loads two drawers; true when the load failed with SerializeError, the drawer being read then empty.
    bool LoadFails(const AvArray<unsigned char>& bytes)
    {
        yasper::ptr<LayeredDrawer> a, b;
        int stage = 0;
        try {
            worldtest::LoadGame(bytes, [&](SerializeContainer& main) {
                SerializeSharedPtr(&main, &a);
                stage = 1;
                SerializeSharedPtr(&main, &b);
                stage = 2;
            });
        } catch (const SerializeError&) {
            const yasper::ptr<LayeredDrawer>& failed = stage == 0 ? a : b;
            if (stage < 2 && failed.IsValid()) {
                EXPECT_TRUE(failed->GetMembers().empty());
                EXPECT_TRUE(failed->GetModifiers().empty());
                EXPECT_EQ(failed->FindByName("tree"), nullptr);
                for (int32_t layer = 0; layer < kLayerCount; ++layer) EXPECT_TRUE(failed->GetLayer(layer).empty());
            }
            // The drawer that failed has freed the modifiers its members had read.
            int32_t unclaimed = 0;
            for (auto& entry : GetTreeShearModifierRegistry())
                if (!entry.second->GetLoadedBy()) ++unclaimed;
            EXPECT_EQ(unclaimed, 0);
            ForgetFailedLoad();
            return true;
        }
        return false;
    }
};

TEST_F(SavedDrawerTest, DrawersWithTreeShearModifiersRoundTrip)
{
    TreeShearModifier* shearA = nullptr;
    TreeShearModifier* shearB = nullptr;
    yasper::ptr<LayeredDrawer> a = TreeDrawer(&shearA);
    yasper::ptr<LayeredDrawer> b = TreeDrawer(&shearB);
    a->Update(10);
    a->Update(10);
    auto* blink = new BlinkModifier(3, -1, 0.5f, 250.0f);  // not saved
    a->AttachModifier("", "roof", blink, "");
    a->AddModifier(blink);
    const auto bytes = Save(a, b);

    yasper::ptr<LayeredDrawer> ra, rb;
    worldtest::LoadGame(bytes, [&](SerializeContainer& main) {
        SerializeSharedPtr(&main, &ra);
        SerializeSharedPtr(&main, &rb);
    });
    ASSERT_TRUE(ra.IsValid() && rb.IsValid());
    for (auto pair : {std::make_pair(ra, shearA), std::make_pair(rb, shearB)}) {
        const yasper::ptr<LayeredDrawer>& read = pair.first;
        ASSERT_EQ(read->GetModifiers().Count(), 1);
        auto* shear = static_cast<TreeShearModifier*>(read->GetModifiers()[0]);
        EXPECT_NE(shear, pair.second);
        EXPECT_EQ(shear->GetShear(), pair.second->GetShear());
        EXPECT_EQ(shear->GetLimit(), 3.0f);
        EXPECT_EQ(shear->GetFactor(), 0.5f);
        EXPECT_EQ(shear->GetForwardSpeed(), pair.second->GetForwardSpeed());
        EXPECT_EQ(shear->GetReturnSpeed(), pair.second->GetReturnSpeed());
        EXPECT_EQ(shear->GetCurrentSpeed(), pair.second->GetCurrentSpeed());
        EXPECT_TRUE(shear->IsSerializable());
        // The modifier and both trees point at each other, within this drawer.
        ASSERT_EQ(shear->GetMembers().Count(), 2);
        for (int i = 0; i < 2; ++i) {
            LayerMember* tree = (*read->FindByName("tree"))[i].GetRawPointer();
            EXPECT_EQ(shear->GetMembers()[i], tree);
            EXPECT_EQ(tree->GetModifiers().Count(), 1);
            EXPECT_EQ(tree->GetModifiers()[0], shear);
            EXPECT_TRUE(tree->IsTreeMode());
        }
        EXPECT_TRUE((*read->FindByName("roof"))[0]->GetModifiers().empty());
    }
    EXPECT_TRUE(GetTreeShearModifierRegistry().empty());
    // The loaded modifiers go on swaying and are freed with their drawers.
    ra->Update(10);
    ra->Update(10);
}

TEST_F(SavedDrawerTest, AModifierNoDrawerTookIsDeletedWhenAFailedLoadEnds)
{
    TreeShearModifier* read = LoadUnclaimedModifier();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetLoadedBy(), nullptr);
    EXPECT_EQ(GetTreeShearModifierRegistry().size(), 1u);
    const uint16_t freeWhileLoaded = TreeShearModifier::GetPool().FreeCount();

    // The level game's load ends (failed or not) by emptying the registries.
    ClearSerializeRegistries();
    EXPECT_TRUE(GetTreeShearModifierRegistry().empty());
    EXPECT_EQ(TreeShearModifier::GetPool().FreeCount(), freeWhileLoaded + 1) << "the modifier was not deleted";
}

// While a load is under way, scripts make and drop fresh modifiers by the thousand; each leaves the load
// tables as they are, and a modifier the load made leaves them when it goes.
TEST_F(SavedDrawerTest, OnlyAModifierTheLoadMadeLeavesTheLoadTables)
{
    TreeShearModifier* read = LoadUnclaimedModifier();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(GetTreeShearModifierRegistry().size(), 1u);
    const int id = GetTreeShearModifierRegistry().begin()->first;
    ASSERT_EQ(GetSerializeItemRawRegistry().count(id), 1u);

    for (int i = 0; i < 3; ++i) delete new TreeShearModifier();
    {
        TreeShearModifier onTheStack;
    }
    EXPECT_EQ(GetTreeShearModifierRegistry().size(), 1u);
    EXPECT_EQ(GetSerializeItemRawRegistry().count(id), 1u);

    delete read;
    EXPECT_TRUE(GetTreeShearModifierRegistry().empty());
    EXPECT_EQ(GetSerializeItemRawRegistry().count(id), 0u);
    ClearSerializeRegistries();
}

TEST_F(SavedDrawerTest, DamagedStreamsFailCleanlyAndLeaveTheDrawersEmpty)
{
    TreeShearModifier* shearA = nullptr;
    TreeShearModifier* shearB = nullptr;
    yasper::ptr<LayeredDrawer> a = TreeDrawer(&shearA);
    yasper::ptr<LayeredDrawer> b = TreeDrawer(&shearB);

    // One modifier in two drawers' lists would be freed twice.
    b->AddModifier(shearA);
    const auto shared = Save(a, b);
    const_cast<AvArray<LayerModifier*>&>(b->GetModifiers()).pop_back();
    EXPECT_TRUE(LoadFails(shared));

    // A modifier naming another drawer's members, and a member naming another drawer's modifier.
    b->AttachModifier("", "roof", shearA, "");
    const auto crossed = Save(a, b);
    EXPECT_TRUE(LoadFails(crossed));
    (*b->FindByName("roof"))[0]->GetModifiers().clear();
    shearA->GetMembers().pop_back();

    // Damage anywhere in a good stream fails with SerializeError or reads something whole, never a crash
    // or a half-read drawer.
    const auto good = Save(a, b);
    EXPECT_FALSE(LoadFails(good));
    for (size_t at = 0; at < good.size(); at += 3) {
        AvArray<unsigned char> damaged = good;
        damaged[at] ^= 0x5A;
        LoadFails(damaged);
    }
}

}  // namespace
