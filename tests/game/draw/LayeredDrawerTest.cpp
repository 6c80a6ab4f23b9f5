// The layered drawer: members built from a variant's entries into their layers, their clocks and the
// modifiers' steps, selection by name, and the drawer's saved body with shared members.

#include "game/draw/LayeredDrawer.h"

#include "../world/WorldSaveSupport.h"
#include "DrawTestSupport.h"
#include "engine/TestFiles.h"
#include "game/draw/EffectMember.h"
#include "game/draw/ImageMember.h"
#include "game/draw/LayerModifier.h"
#include "game/draw/NEff.h"
#include "game/draw/NImg.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializePointers.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

using namespace Sexy;

namespace {

using drawtest::ReadVariant;
using drawtest::Variant;

// Gathers the members' names, not their uids, in array order, so comparing the result with a
// literal list checks both which members are present and how they are sorted.
std::vector<std::string> Uids(const LayeredDrawer::MemberArray& members)
{
    std::vector<std::string> names;
    for (const auto& member : members) names.push_back(member->GetName());
    return names;
}

// Owner stub whose fog flag and queue a test may change after handing it over. The update test
// raises the flag only after SetOwner, so the drawer has to ask the owner again on each update.
class LayeredOwner : public IDrawerOwner {
public:
    TPoint<float> GetDrawerPosition() const override { return TPoint<float>(11.0f, 7.0f); }
    bool IsFullyInFog() const override { return fullyInFog; }
    bool IsPartiallyInFog() const override { return false; }
    NMsgSystem* GetDrawerMessageQueue() override { return queue; }
    bool fullyInFog = false;
    NMsgSystem* queue = nullptr;
};

// Records the time of each step; finishes after a given number of steps.
class CountingModifier : public LayerModifier {
public:
    // Both pointers are borrowed from the test. There the drawer is declared before the vector and
    // the counter and so outlives them, which means the modifier must have finished and been
    // deleted before the test ends.
    CountingModifier(std::vector<int>* steps, int finishAfter, int* deleted)
        : mSteps(steps), mFinishAfter(finishAfter), mDeleted(deleted)
    {}
    // Counting destructor runs shows that the drawer took ownership and deleted the modifier
    // exactly once.
    ~CountingModifier() override { ++*mDeleted; }
    void Update(int dt) override
    {
        // The step is recorded before the check, so a limit of 2 finishes the modifier within its
        // second step, not on a third.
        mSteps->push_back(dt);
        if (static_cast<int>(mSteps->size()) >= mFinishAfter) SetFinished(true);
    }

private:
    std::vector<int>* mSteps;
    int mFinishAfter;
    int* mDeleted;
};

class LayeredDrawerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.AddImage("IMAGE_HUT", 64, 32);
        // The last argument is the length of the animation in milliseconds. An animated member
        // using this image reports it as its total, and its clock wraps there.
        host.AddImage("IMAGE_SMOKE", 16, 16, 1000);
        host.AddImage("IMAGE_ARROW", 8, 8);
    }
    // As fixture members, the host and the effects outlive the drawers, which are locals of the
    // test bodies.
    drawtest::FakeImageHost host;
    drawtest::FakeEffects effects;
};

// Ten entries that give eight members. The uids are out of order, 'a' after 'b', so sorting by uid
// shows in the result. 'label' has no image and 'nofile' no effect name. Entries without a layer
// attribute land in the normal layer.
const char* const kHutVariant = R"(<v>
  <img uid='b' name='body' image='IMAGE_HUT' z='0'/>
  <img uid='a' name='roof' image='IMAGE_HUT' z='0' pos='5;-6'/>
  <img uid='c' name='shadow' image='IMAGE_HUT' layer='earth'/>
  <img uid='d' name='under' image='IMAGE_HUT' z='-1'/>
  <img uid='e' name='label'/>
  <img uid='f' name='arrow' image='IMAGE_SMOKE' animated='1' layer='items_ui' visible='0'/>
  <img uid='g' name='select' image='IMAGE_ARROW' layer='items_ui'/>
  <img uid='h' name='anim' image='IMAGE_SMOKE' animated='1' sequence='1'/>
  <eff uid='a' name='smoke' eff_name='chimney' z='0'/>
  <eff uid='b' name='nofile'/>
</v>)";

}  // namespace

// In the normal layer 'under' comes first for its depth of -1. Then follow the images with uids a,
// b and h (roof, body, anim), and last the effect, although its uid is also 'a'.
TEST_F(LayeredDrawerTest, BuildFilesMembersIntoLayersInDepthAndUidOrder)
{
    const Variant variant = ReadVariant(kHutVariant);
    LayeredDrawer drawer;
    drawer.Build(&variant.images, &variant.effects);

    // Equal depth keeps build order: images by uid, then effects; no member without a picture or file.
    EXPECT_EQ(Uids(drawer.GetLayer(kLayerNormal)),
              (std::vector<std::string>{"under", "roof", "body", "anim", "smoke"}));
    EXPECT_EQ(Uids(drawer.GetLayer(kLayerEarth)), (std::vector<std::string>{"shadow"}));
    EXPECT_EQ(Uids(drawer.GetLayer(kLayerItemsUi)), (std::vector<std::string>{"arrow", "select"}));
    EXPECT_EQ(drawer.GetMembers().Count(), 8);
    // An unknown name gives a null pointer, not an empty list, so a lookup must be checked before
    // it is indexed, as the next assertion does for 'smoke'.
    EXPECT_EQ(drawer.FindByName("label"), nullptr);
    ASSERT_NE(drawer.FindByName("smoke"), nullptr);
    // The lookup yields a list, since several members may share a name, and index 0 is its first.
    // Kind 2 marks a member built from an eff entry, kind 1 one built from an img entry.
    EXPECT_EQ((*drawer.FindByName("smoke"))[0]->GetKind(), 2);
    EXPECT_EQ((*drawer.FindByName("body"))[0]->GetKind(), 1);
    // One init and one start: the entry without an effect name never reaches the effects library.
    EXPECT_EQ(effects.log.calls, (std::vector<std::string>{"init:chimney", "start"}));

    // A second build replaces everything.
    const Variant small = ReadVariant("<v><img uid='1' name='ruin' image='IMAGE_HUT' layer='bottom'/></v>");
    // A null list counts as an empty one. The name index must be rebuilt along with the layers, or
    // 'body' would still be found and lead to a member of the previous build.
    drawer.Build(&small.images, nullptr);
    EXPECT_EQ(drawer.GetMembers().Count(), 1);
    EXPECT_TRUE(drawer.GetLayer(kLayerNormal).empty());
    EXPECT_EQ(Uids(drawer.GetLayer(kLayerBottom)), (std::vector<std::string>{"ruin"}));
    EXPECT_EQ(drawer.FindByName("body"), nullptr);
    drawer.Build(nullptr, nullptr);
    EXPECT_TRUE(drawer.GetMembers().empty());
}

TEST_F(LayeredDrawerTest, AnEntryWithAnUnknownLayerIsDroppedWithALogLine)
{
    // The capture has to exist before Build runs, since the lines it looks for are written there.
    enginetest::LogCapture log;
    const Variant variant = ReadVariant(
        "<v><img uid='1' name='cloud' image='IMAGE_HUT' layer='sky'/><img uid='2' name='body' image='IMAGE_HUT'/>"
        "<eff uid='3' name='fog' eff_name='mist' layer='haze'/></v>");
    LayeredDrawer drawer;
    drawer.Build(&variant.images, &variant.effects);
    // Only 'body' stays. It has no layer attribute at all, which is accepted, while a layer name
    // that is not known drops the entry.
    EXPECT_EQ(drawer.GetMembers().Count(), 1);
    EXPECT_EQ(drawer.FindByName("cloud"), nullptr);
    EXPECT_EQ(drawer.FindByName("fog"), nullptr);
    // The line identifies the entry by its uid and image id, not by its name. The -1 is what an
    // unknown layer name was read as.
    EXPECT_TRUE(log.contains("LayeredDrawer::Build : image '1' (IMAGE_HUT) has no valid layer (-1), dropped"));
    EXPECT_TRUE(log.contains("LayeredDrawer::Build : effect '3' (mist) has no valid layer (-1), dropped"));
}

TEST_F(LayeredDrawerTest, MembersTakeTheirStateFromTheEntries)
{
    const Variant variant = ReadVariant(kHutVariant);
    LayeredDrawer drawer;
    drawer.Build(&variant.images, &variant.effects);
    // The cast is unchecked and holds only because 'roof' comes from an img entry, which builds an
    // ImageMember.
    const auto* roof = static_cast<ImageMember*>((*drawer.FindByName("roof"))[0].GetRawPointer());
    EXPECT_EQ(roof->GetOffset(), TPoint<float>(5.0f, -6.0f));
    EXPECT_EQ(roof->GetImageId(), "IMAGE_HUT");
    ASSERT_NE(roof->GetImage(), nullptr);
    EXPECT_EQ(roof->GetImage()->GetWidth(), 64);
    EXPECT_EQ(roof->GetTotal(), 1);  // not animated
    const auto* anim = static_cast<ImageMember*>((*drawer.FindByName("anim"))[0].GetRawPointer());
    EXPECT_EQ(anim->GetTotal(), 1000);
    // The starting time of an animated member is not fixed, so only its range is checked here.
    // Other tests compare differences in time for the same reason.
    EXPECT_GE(anim->GetTime(), 0);
    EXPECT_LE(anim->GetTime(), 1000);
    EXPECT_EQ(anim->GetSequence(), 1);
}

TEST_F(LayeredDrawerTest, UpdateStepsMembersEveryCallAndModifiersEverySecondCall)
{
    const Variant variant = ReadVariant(kHutVariant);
    LayeredDrawer drawer;
    drawer.Build(&variant.images, &variant.effects);
    LayerMember* body = (*drawer.FindByName("body"))[0].GetRawPointer();
    LayerMember* arrow = (*drawer.FindByName("arrow"))[0].GetRawPointer();
    LayerMember* smoke = (*drawer.FindByName("smoke"))[0].GetRawPointer();
    std::vector<int> steps;
    int deleted = 0;
    auto* modifier = new CountingModifier(&steps, 2, &deleted);
    // The link is made from both sides: the member lists the modifier and the modifier lists the
    // member. AddModifier then gives it to the drawer, which must undo both links when the
    // modifier finishes.
    body->AttachModifier(modifier);
    modifier->GetMembers().Add(body);
    drawer.AddModifier(modifier);

    // Drops the init and start calls left by Build, so that the list compared below holds only
    // what the updates caused.
    effects.log.calls.clear();
    drawer.Update(10);
    drawer.Update(10);
    drawer.Update(10);
    // The modifier gets the time of two calls at once, 10 + 10 = 20, on the second call. The 10 ms
    // of the third call wait for the fourth.
    EXPECT_EQ(steps, (std::vector<int>{20}));
    EXPECT_EQ(drawer.GetUpdateCount(), 3);
    EXPECT_EQ(effects.log.calls, (std::vector<std::string>{"advance:10", "advance:10", "advance:10"}));
    EXPECT_EQ(smoke->GetTime(), 30);

    // Speed 0.5 with 15 ms gives the members 7 ms (an animation of 1000 ms wraps).
    LayerMember* anim = (*drawer.FindByName("anim"))[0].GetRawPointer();
    // Takes the difference modulo the animation length, so a wrap between the two readings does no
    // harm: from 998 to 5 gives (5 - 998 + 1000) % 1000 = 7. It holds for advances shorter than
    // 1000 ms.
    auto advanced = [](int32_t before, int32_t after) { return (after - before + 1000) % 1000; };
    const int32_t before = anim->GetTime();
    drawer.SetSpeed(0.5f);
    drawer.Update(15);  // fourth call: the modifier's second step (25 ms) finishes it
    // 15 x 0.5 is 7.5, and the drawer cuts it to 7. A member's own speed is rounded instead, as
    // the next test shows.
    EXPECT_EQ(advanced(before, anim->GetTime()), 7);
    // The second step is the 10 ms kept from the third call plus the full 15 of the fourth. The
    // drawer's speed does not scale the time of modifiers.
    EXPECT_EQ(steps, (std::vector<int>{20, 25}));
    // From here on the local modifier pointer dangles and must not be used.
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(drawer.GetModifiers().empty());
    EXPECT_TRUE(body->GetModifiers().empty());

    // The hidden arrow keeps animating; another hidden animation does not.
    const int32_t arrowBefore = arrow->GetTime();
    anim->SetVisible(false);
    const int32_t hiddenBefore = anim->GetTime();
    // Back to normal speed, so the arrow's expected advance is the plain 10 ms.
    drawer.SetSpeed(1.0f);
    drawer.Update(10);
    EXPECT_EQ(advanced(arrowBefore, arrow->GetTime()), 10);
    EXPECT_EQ(anim->GetTime(), hiddenBefore);

    // A frozen drawer and one whose owner is fully in fog do not update at all.
    LayeredOwner owner;
    drawer.SetOwner(&owner);
    owner.fullyInFog = true;
    drawer.Update(10);
    // The fog is lifted before the drawer is frozen, so each of the two conditions has to stop an
    // update by itself.
    owner.fullyInFog = false;
    drawer.SetFrozen(true);
    drawer.Update(10);
    // Three calls, one at half speed and one after hiding make five. The two blocked calls are not
    // counted, which matters because the count decides when modifiers step.
    EXPECT_EQ(drawer.GetUpdateCount(), 5);
    EXPECT_EQ(advanced(arrowBefore, arrow->GetTime()), 10);
}

// Halves go up: 0.25 x 10 = 2.5 becomes 3 and 0.3 x 5 = 1.5 becomes 2. Cutting off the fraction
// would give 2 and 1.
TEST_F(LayeredDrawerTest, AdvanceUsesTheMemberSpeedRounded)
{
    const Variant variant = ReadVariant(kHutVariant);
    LayeredDrawer drawer;
    drawer.Build(&variant.images, &variant.effects);
    const struct {
        float speed;
        int dt;
        int32_t advance;
    } cases[] = {{1.0f, 10, 10}, {1.5f, 10, 15}, {0.25f, 10, 3}, {0.3f, 5, 2}, {0.0f, 10, 0}};
    // The body is not animated, so its clock runs on without wrapping and shows the advance
    // directly.
    LayerMember* body = (*drawer.FindByName("body"))[0].GetRawPointer();
    for (const auto& c : cases) {
        body->SetSpeed(c.speed);
        body->SetTime(0);
        body->AdvanceTime(c.dt);
        EXPECT_EQ(body->GetTime(), c.advance) << c.speed << " x " << c.dt;
    }
}

TEST_F(LayeredDrawerTest, EffectMembersShowWhilePlayingOnce)
{
    // The entry is hidden from the start, so its clock stands still until the effect is started by
    // hand.
    const Variant variant = ReadVariant("<v><eff uid='1' name='burst' eff_name='spark' visible='0'/></v>");
    LayeredDrawer drawer;
    drawer.Build(nullptr, &variant.effects);
    auto* burst = static_cast<EffectMember*>((*drawer.FindByName("burst"))[0].GetRawPointer());
    EXPECT_FALSE(burst->IsVisible());
    drawer.Update(10);
    EXPECT_EQ(burst->GetTime(), 0);

    effects.log.calls.clear();
    // Stopping before starting makes the effect run from its beginning. Playing once also
    // overrides the entry's visible='0'.
    burst->StartEffectOnce();
    EXPECT_EQ(effects.log.calls, (std::vector<std::string>{"stop", "start"}));
    EXPECT_TRUE(burst->IsVisible());
    drawer.Update(10);
    EXPECT_EQ(burst->GetTime(), 10);
    EXPECT_TRUE(drawer.IsImageVisible("burst"));

    effects.log.active = false;  // the effect has run out
    // No update lies between the effect running out and this check, so visibility follows the
    // state of the effect at the time of asking.
    EXPECT_FALSE(burst->IsVisible());
    drawer.Update(10);
    EXPECT_EQ(burst->GetTime(), 10);
}

TEST_F(LayeredDrawerTest, HighlightAndColour)
{
    const Variant variant = ReadVariant(kHutVariant);
    LayeredDrawer drawer;
    drawer.Build(&variant.images, &variant.effects);
    LayerMember* body = (*drawer.FindByName("body"))[0].GetRawPointer();
    body->SetHighlighted(true);
    EXPECT_FLOAT_EQ(body->GetHighlight(), 0.2f);
    // The second argument decides the highlight as well: false removes the one set above, while
    // true puts back the same 0.2 that SetHighlighted uses.
    body->SetColorized(0xFF00FF00u, false);
    EXPECT_EQ(body->GetColour(), 0xFF00FF00u);
    EXPECT_EQ(body->GetHighlight(), 0.0f);
    body->SetColorized(0xFF0000FFu, true);
    EXPECT_FLOAT_EQ(body->GetHighlight(), 0.2f);
    EXPECT_FALSE(body->IsTreeMode());
}

TEST_F(LayeredDrawerTest, SelectorsSequencePositionAndVisibility)
{
    const Variant variant = ReadVariant(kHutVariant);
    LayeredDrawer drawer;
    drawer.Build(&variant.images, &variant.effects);
    // Works only for names of image members that exist, since neither the lookup nor the cast is
    // checked.
    auto sequenceOf = [&](const char* name) {
        return static_cast<ImageMember*>((*drawer.FindByName(name))[0].GetRawPointer())->GetSequence();
    };

    drawer.SetSequence("", 2);
    for (const char* name : {"body", "roof", "shadow", "under", "anim"}) EXPECT_EQ(sequenceOf(name), 2) << name;
    // The call above reached the normal and earth layers but passed over items_ui, so arrow and
    // select keep -1, the value for an entry without a sequence. Naming arrow directly does reach
    // it.
    EXPECT_EQ(sequenceOf("arrow"), -1);
    EXPECT_EQ(sequenceOf("select"), -1);
    drawer.SetSequence("arrow", 4);
    EXPECT_EQ(sequenceOf("arrow"), 4);
    drawer.SetSequence("smoke", 5);  // an effect member has no sequence: nothing happens
    drawer.SetSequence("nobody", 5);

    EXPECT_EQ(drawer.GetImagePos("roof"), TPoint<float>(5.0f, -6.0f));
    // A zero position is the answer both for a member without an offset and for an unknown name,
    // so callers cannot tell the two apart.
    EXPECT_EQ(drawer.GetImagePos("smoke"), TPoint<float>(0.0f, 0.0f));
    EXPECT_EQ(drawer.GetImagePos("nobody"), TPoint<float>(0.0f, 0.0f));
    EXPECT_EQ(drawer.GetImagePos(""), TPoint<float>(0.0f, 0.0f));  // the shadow, first of layer 0

    EXPECT_TRUE(drawer.IsImageVisible("body"));
    EXPECT_FALSE(drawer.IsImageVisible("arrow"));
    EXPECT_FALSE(drawer.IsImageVisible("nobody"));
    drawer.SetFrozen(true);  // a frozen drawer selects nothing
    EXPECT_FALSE(drawer.IsImageVisible("body"));
    drawer.SetSequence("body", 9);
    // The sequence stays 2, not 9. FindByName itself still works on a frozen drawer, which is how
    // the value can be read here.
    EXPECT_EQ(sequenceOf("body"), 2);
}

TEST_F(LayeredDrawerTest, SetOwnerHandsTheQueueToEveryMember)
{
    const Variant variant = ReadVariant(kHutVariant);
    LayeredDrawer drawer;
    drawer.Build(&variant.images, &variant.effects);
    LayeredOwner owner;
    owner.queue = reinterpret_cast<NMsgSystem*>(&owner);  // only compared, never used
    drawer.SetOwner(&owner);
    EXPECT_EQ(drawer.GetOwner(), &owner);
    // The queue is a non-null address, so a member that was passed over and kept a null queue
    // would fail the comparison.
    for (LayerMember* member : drawer.GetMembers()) EXPECT_EQ(member->GetMessageQueue(), owner.queue);
}

TEST_F(LayeredDrawerTest, SavedBodyRoundTripsWithSharedMembers)
{
    const Variant variant = ReadVariant(kHutVariant);
    yasper::ptr<LayeredDrawer> drawer(new LayeredDrawer());
    drawer->Build(&variant.images, &variant.effects);
    drawer->SetSpeed(0.75f);
    // Hiding does not stop the clock: the update that follows is still counted, as the loaded
    // count of 1 shows.
    drawer->SetHidden(true);
    drawer->Update(10);
    drawer->SetSequence("body", 3);
    (*drawer->FindByName("roof"))[0]->SetColorized(0x80112233u, true);
    auto* smoke = static_cast<EffectMember*>((*drawer->FindByName("smoke"))[0].GetRawPointer());
    // Leaves the effect playing once at the time of saving, so the load has a run that it must not
    // resume.
    smoke->StartEffectOnce();

    const auto bytes = worldtest::SaveGame([&](SerializeContainer& main) { SerializeSharedPtr(&main, &drawer); });
    // Cleared after saving, so the final check sees only the calls made by loading.
    effects.log.calls.clear();
    yasper::ptr<LayeredDrawer> read;
    worldtest::LoadGame(bytes, [&](SerializeContainer& main) { SerializeSharedPtr(&main, &read); });

    ASSERT_TRUE(read.IsValid());
    EXPECT_TRUE(read->IsHidden());
    EXPECT_FALSE(read->IsFrozen());
    EXPECT_EQ(read->GetSpeed(), 0.75f);
    EXPECT_EQ(read->GetUpdateCount(), 1);
    EXPECT_EQ(read->GetMembers().Count(), 8);
    // Compares every layer, the empty ones too, so a member restored into the wrong layer is
    // noticed on both sides.
    for (int32_t layer = 0; layer < kLayerCount; ++layer)
        EXPECT_EQ(Uids(read->GetLayer(layer)), Uids(drawer->GetLayer(layer))) << layer;
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(read->GetMembers()[i]->GetName(), drawer->GetMembers()[i]->GetName());
        EXPECT_EQ(read->GetMembers()[i]->GetKind(), drawer->GetMembers()[i]->GetKind());
        EXPECT_EQ(read->GetMembers()[i]->GetTime(), drawer->GetMembers()[i]->GetTime());
    }
    // One object per member, whether reached through the member list, a layer or the name index.
    LayerMember* body = (*read->FindByName("body"))[0].GetRawPointer();
    // Index 2 follows from the build order of the normal layer: under, roof, body. Separate copies
    // would let a change made by name miss the object held in the layer.
    EXPECT_EQ(body, read->GetLayer(kLayerNormal)[2].GetRawPointer());
    EXPECT_NE(std::find(read->GetMembers().begin(), read->GetMembers().end(), body), read->GetMembers().end());
    EXPECT_EQ(static_cast<ImageMember*>(body)->GetSequence(), 3);
    // The image has to be found again while loading, or the member would come back with an id and
    // no picture.
    EXPECT_NE(static_cast<ImageMember*>(body)->GetImage(), nullptr);
    const LayerMember* roof = (*read->FindByName("roof"))[0].GetRawPointer();
    EXPECT_EQ(roof->GetColour(), 0x80112233u);
    EXPECT_FLOAT_EQ(roof->GetHighlight(), 0.2f);
    EXPECT_EQ(roof->GetOffset(), TPoint<float>(5.0f, -6.0f));
    // The effect is made again from its name, and a run that was playing once is not resumed.
    auto* readSmoke = static_cast<EffectMember*>((*read->FindByName("smoke"))[0].GetRawPointer());
    EXPECT_TRUE(readSmoke->IsEffect());
    EXPECT_EQ(readSmoke->GetEffectName(), "chimney");
    EXPECT_NE(readSmoke->GetEffect(), nullptr);
    EXPECT_FALSE(readSmoke->IsPlayingOnce());
    EXPECT_EQ(effects.log.calls, (std::vector<std::string>{"init:chimney", "start"}));
}

TEST_F(LayeredDrawerTest, ADamagedMemberKindIsRefused)
{
    // A single member keeps the saved data small, so the search below meets the first reference
    // early.
    const Variant variant = ReadVariant("<v><img uid='1' name='body' image='IMAGE_HUT'/></v>");
    yasper::ptr<LayeredDrawer> drawer(new LayeredDrawer());
    drawer->Build(&variant.images, nullptr);
    auto bytes = worldtest::SaveGame([&](SerializeContainer& main) { SerializeSharedPtr(&main, &drawer); });
    // The member list's first reference follows the five header records and the count.
    bool patched = false;
    // Stops one byte short of the end because each test reads a pair. Only the first match is
    // changed, and the length stays the same, so the records around it are still read in their
    // places.
    for (size_t i = 0; i + 1 < bytes.size() && !patched; ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 13) {  // kind byte 0, then a plain-pointer record
            bytes[i] = 7;
            patched = true;
        }
    }
    // If the saved layout changes and the pattern is no longer found, the test fails here and does
    // not go on to load undamaged data.
    ASSERT_TRUE(patched);
    yasper::ptr<LayeredDrawer> read;
    EXPECT_THROW(worldtest::LoadGame(bytes, [&](SerializeContainer& main) { SerializeSharedPtr(&main, &read); }),
                 SerializeError);
    // The exception left the load half done, so the registries of shared pointers are emptied
    // before another test uses them.
    ClearSerializeRegistries();
}
