// The maps' render targets made ahead while a level loads: made once, taken by the first map that starts
// (each at most once, in the state the map's own making leaves them), and dropped on release, over the
// recording render fakes.

#include "game/map/MapTargetSpares.h"
#include "SurfaceTestSupport.h"
#include "core/AvHashDict.h"
#include "game/map/PassMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Sexy;
using namespace worldtest;

namespace {

class MapTargetSparesTest : public SurfaceTest {
protected:
    // The log the graphics made in a test record into: a member, since the targets they back live on in the
    // board until the fixture's tear-down, and a graphic records into it until it is gone.
    fakes::FakeCallLog mAsked;

    void TearDown() override
    {
        MapTargetSpares::Release();
        SurfaceTest::TearDown();
    }

    // The state a map's targets are in after CreateRenderTargets, whichever way they were made.
    static void ExpectStartedTargets(PassMap& map)
    {
        ASSERT_TRUE(map.mainTarget.IsValid());
        ASSERT_TRUE(map.alphaTarget.IsValid());
        ASSERT_TRUE(map.mainTargetGraphics);
        ASSERT_TRUE(map.alphaTargetGraphics);
        EXPECT_EQ(map.mainTarget->GetWidth(), 1024);
        EXPECT_EQ(map.mainTarget->GetHeight(), 1024);
        EXPECT_EQ(map.alphaTarget->GetWidth(), 512);
        EXPECT_EQ(map.alphaTarget->GetHeight(), 512);
        // Each made a target once, with alpha; the main one cleared by its map, the alpha one at its first use.
        for (Sexy::SexyImage* target : {map.mainTarget.get(), map.alphaTarget.get()}) {
            SCOPED_TRACE(target->GetWidth());
            const std::vector<std::vector<float>> made = Calls(target, "makeRenderTarget");
            ASSERT_EQ(made.size(), 1u);
            EXPECT_FLOAT_EQ(made[0][0], static_cast<float>(target->GetWidth()));
            EXPECT_FLOAT_EQ(made[0][3], 1.0f);
        }
        EXPECT_EQ(Fake(map.mainTarget.get())->log.count("fillRectangle"), 1);
        EXPECT_EQ(Fake(map.mainTarget.get())->log.count("requestTargetClear"), 0);
        EXPECT_EQ(Fake(map.alphaTarget.get())->log.count("requestTargetClear"), 1);
        EXPECT_EQ(GetCurrentRenderTarget(), nullptr);
    }
};

TEST_F(MapTargetSparesTest, TheFirstMapTakesTheHeldTargetsAndTheNextMakesItsOwn)
{
    EXPECT_EQ(MapTargetSpares::Prepare(), 2);
    EXPECT_EQ(MapTargetSpares::HeldCount(), 2);
    // Already held: nothing more is made.
    EXPECT_EQ(MapTargetSpares::Prepare(), 0);
    EXPECT_EQ(GetCurrentRenderTarget(), nullptr);

    PassMap& first = *board->map;
    first.CreateRenderTargets();
    EXPECT_EQ(MapTargetSpares::HeldCount(), 0);
    ExpectStartedTargets(first);

    // A second map (a level's other location) finds none and makes its own: no two maps share a target.
    PassMap second;
    second.CreateRenderTargets();
    ExpectStartedTargets(second);
    EXPECT_NE(second.mainTarget.get(), first.mainTarget.get());
    EXPECT_NE(second.alphaTarget.get(), first.alphaTarget.get());

    // The first map making its targets again (a lost device) makes new ones too.
    SexyImage* firstMain = first.mainTarget.get();
    yasper::ptr<SexyImage> keep = first.mainTarget;
    first.CreateRenderTargets();
    EXPECT_NE(first.mainTarget.get(), firstMain);
    ExpectStartedTargets(first);
}

// A back end that makes storage ahead off the drawing thread is asked for the targets' storage once, and
// the main thread makes no target: the map's start makes its own over that storage, in the same state.
TEST_F(MapTargetSparesTest, ABackEndThatMakesStorageAheadIsAskedAndTheMapMakesItsTargetsOverIt)
{
    fakes::FakeCallLog& asked = mAsked;
    mBackends.graphicsLog = &asked;
    mBackends.graphicsPrepareAhead = true;
    const auto prepared = [&] {
        std::vector<std::string> calls;
        for (const std::string& call : asked.calls)
            if (call.rfind("prepareRenderTarget(", 0) == 0 || call.rfind("makeRenderTarget(", 0) == 0)
                calls.push_back(call);
        asked.clear();
        return calls;
    };
    EXPECT_EQ(MapTargetSpares::Prepare(), 0);
    EXPECT_EQ(MapTargetSpares::HeldCount(), 0);
    EXPECT_EQ(MapTargetSpares::AskedCount(), 2);
    EXPECT_EQ(prepared(),
              (std::vector<std::string>{"prepareRenderTarget(1024,1024,1,1)", "prepareRenderTarget(512,512,1,1)"}));
    // Asked already: not again, while the level goes on loading.
    EXPECT_EQ(MapTargetSpares::Prepare(), 0);
    EXPECT_TRUE(prepared().empty());

    PassMap& map = *board->map;
    map.CreateRenderTargets();
    ExpectStartedTargets(map);
    EXPECT_EQ(MapTargetSpares::AskedCount(), 0);
    // The next level's load asks again.
    prepared();
    EXPECT_EQ(MapTargetSpares::Prepare(), 0);
    EXPECT_EQ(prepared().size(), 2u);
    mBackends.graphicsPrepareAhead = false;
    mBackends.graphicsLog = nullptr;
}

TEST_F(MapTargetSparesTest, OnlyTheMissingOnesAreMadeAndReleaseDropsThem)
{
    PassMap map;
    EXPECT_EQ(MapTargetSpares::Prepare(), 2);
    map.CreateRenderTargets();
    EXPECT_EQ(MapTargetSpares::Prepare(), 2);
    MapTargetSpares::Release();
    EXPECT_EQ(MapTargetSpares::HeldCount(), 0);
    // Nothing held: the map makes its own.
    map.CreateRenderTargets();
    ExpectStartedTargets(map);
    MapTargetSpares::Release();
    EXPECT_EQ(MapTargetSpares::Prepare(), 2);
}

// Before a location's first entry its fog pictures are uploaded and the storage of its fog layer asked for
// ahead, of the fog picture its settings name (or the global one), with alpha as the map's own making asks.
// Its background targets ask for none: they take the storage the location left gives back.
TEST_F(MapTargetSparesTest, ALocationAboutToStartHasItsFogLayersStorageAskedForAhead)
{
    Image(u"IMG_I_GLOBAL_FOG", 128, 128);
    Image(u"IMG_CAVE_FOG", 64, 32);
    fakes::FakeCallLog& asked = mAsked;
    mBackends.graphicsLog = &asked;
    const struct {
        const char* fogSetting;
        std::vector<std::string> wanted;
    } cases[] = {
        {nullptr, {"prepareRenderTarget(128,128,1,1)"}},
        {"IMG_CAVE_FOG", {"prepareRenderTarget(64,32,1,1)"}},
        {"IMG_NOT_LOADED", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fogSetting ? c.fogSetting : "no fog setting");
        AvHashDict<std::string, std::string> settings;
        if (c.fogSetting) settings.Insert("fog_image_id", c.fogSetting);
        asked.clear();
        PassMap::PrepareSurfacesAhead(settings);
        std::vector<std::string> prepared;
        for (const std::string& call : asked.calls)
            if (call.rfind("prepareRenderTarget(", 0) == 0) prepared.push_back(call);
        EXPECT_EQ(prepared, c.wanted);
    }
    mBackends.graphicsLog = nullptr;
}

}  // namespace
