// Sprite particles (lifetimes, fade-out share, homing, overshoot, the kill radius, their alpha) and the
// effects layers (effect ids, the death of a comet particle and the end of its trail, killing all particles,
// the scroll layer's offset).

#include "game/draw/EffectsLayer.h"
#include "game/draw/Particle.h"

#include "DrawTestSupport.h"
#include "engine/TestFiles.h"
#include "framework/widgets/Graphics.h"
#include "script/lib/NPlayer.h"
#include "script/lib/ToolsFakeHost.h"
#include "script/services/NMsgSystem.h"
#include "script/services/NSignalsSystem.h"
#include "ui/NPyroEffect.h"
#include "ui/PyroTestSupport.h"
#include "ui/XmlEffect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Sexy;

namespace {

// Keeps the pointers in the order of the deaths and deletes nothing, so a test can still look at a
// particle after it was reported.
struct DeathLog : IParticleDeathListener {
    void OnParticleDeath(Particle* p) override { deaths.push_back(p); }
    std::vector<Particle*> deaths;
};

// Records the alpha each image draw used.
class AlphaGraphics : public Graphics {
public:
    // Both draw calls are recorded in the same way, so the tests do not depend on which of them a
    // particle uses. The alpha is read during the call because the context's colour is restored
    // afterwards.
    void DrawImageMatrix(SexyImage*, const SexyMatrix3&, const TRect<int32_t>&, float x, float y) override
    {
        alphas.push_back(GetColor().mAlpha);
        positions.push_back({x, y});
    }
    void DrawImageTransform(SexyImage*, Transform&, float x, float y) override
    {
        alphas.push_back(GetColor().mAlpha);
        positions.push_back({x, y});
    }
    std::vector<int32_t> alphas;
    std::vector<std::pair<float, float>> positions;
};

TEST(Particles, FadeOutInTheLastHalfSecondMayOutliveTheLifetime)
{
    DeathLog log;
    Particle p;
    p.lifetime = 2000;
    p.fadeInSpeed = 10.0f;
    p.deathListener = &log;
    p.Start();
    int elapsed = 0;
    // The limit of 5000 ms ends the loop should the particle fail to die, and the check of the
    // elapsed time then reports it.
    while (p.IsAlive() && elapsed < 5000) {
        p.Update(10);
        elapsed += 10;
        if (p.elapsed == 1500) {
            EXPECT_EQ(p.alpha, 1.0f);
        }
    }
    // Fading starts at elapsed 1500 at 1 per second: alpha reaches 0 a second later.
    EXPECT_NEAR(elapsed, 2510, 20);
    ASSERT_EQ(log.deaths.size(), 1u);
    EXPECT_EQ(p.alpha, 0.0f);
}

TEST(Particles, FadeOutShareRunsToTheEndOfTheLifetime)
{
    Particle p;
    p.lifetime = 1000;
    p.Start();
    p.fadeOutShare = 0.25f;  // Reset clears the share; set it after the start
    // 26 steps reach 260 ms, just past the quarter of the lifetime at which the share begins. The
    // alpha is above 1 there, which Draw holds at full opacity.
    for (int i = 0; i < 26; ++i) p.Update(10);
    EXPECT_GT(p.alpha, 1.0f);  // drawn opaque at the start of the span
    for (int i = 0; i < 74; ++i) p.Update(10);
    // 26 + 74 steps add up to the whole 1000 ms, and the particle is not dead yet. It takes one
    // more update.
    EXPECT_FALSE(p.dead);
    p.Update(10);  // elapsed reaches the lifetime
    EXPECT_TRUE(p.dead);
}

TEST(Particles, FreeFlightAndShrinking)
{
    Particle p;
    // Long enough that age cannot end the particle, which leaves shrinking as the cause of its
    // death.
    p.lifetime = 100000;
    p.SetPos(10.0f, 20.0f);
    p.startVelocityX = 100.0f;
    p.accelerationY = 1000.0f;
    p.scaleSpeed = -1.0f;
    p.dieWhenShrunk = true;
    p.Start();
    // In 0.1 s, x moves by 100 x 0.1 = 10. The acceleration first raises the vertical speed to
    // 100, which then moves y by 10; the old speed of 0 would have left it at 20. The scale falls
    // from 1 to 0.9.
    p.Update(100);
    EXPECT_FLOAT_EQ(p.x, 20.0f);
    EXPECT_FLOAT_EQ(p.y, 30.0f);  // the new velocity moves it
    EXPECT_FLOAT_EQ(p.scale, 0.9f);
    // Without a death listener Die leaves it alive; the shrink itself marks it dead.
    p.Die();
    EXPECT_TRUE(p.IsAlive());
    // Nine more steps of 0.1 take the scale from 0.9 down to 0.
    for (int i = 0; i < 9; ++i) p.Update(100);
    EXPECT_FALSE(p.IsAlive());
}

TEST(Particles, DrawUsesTheParticleAlphaAndRestoresTheContext)
{
    drawtest::FakeImageHost host;
    Particle p;
    p.image = host.AddImage("DOT", 4, 4);
    p.image->EnsureFrames();
    p.lifetime = 10000;
    p.Start();
    p.alpha = 0.5f;
    AlphaGraphics g;
    g.SetColor(Color(10, 20, 30, 200));
    p.Draw(g);
    p.alpha = 3.0f;
    p.Draw(g);
    // 0.5 x 255 = 127.5 is cut to 127, and an alpha of 3 is held at 255. The context's own alpha
    // of 200 has no part in either.
    EXPECT_EQ(g.alphas, (std::vector<int32_t>{127, 255}));
    EXPECT_EQ(g.GetColor().mAlpha, 200);
    p.alpha = 0.0f;
    p.Draw(g);
    // An alpha of zero skips the draw call altogether, so the count stays at two.
    EXPECT_EQ(g.alphas.size(), 2u);
}

// The caller owns the returned particle and must keep the log alive as long as it. Position,
// target and forces are set before Start.
TargetParticle* Homing(DeathLog& log, float sx, float sy, float tx, float ty)
{
    TargetParticle* p = new TargetParticle();
    p->deathListener = &log;
    p->SetPos(sx, sy);
    p->targetX = tx;
    p->targetY = ty;
    p->homingAcceleration = 1500.0f;
    p->damping = 0.98f;
    p->Start();
    return p;
}

TEST(Particles, HomingParticleReachesItsTarget)
{
    DeathLog log;
    std::unique_ptr<TargetParticle> p(Homing(log, 0.0f, 0.0f, 400.0f, 300.0f));
    int steps = 0;
    while (p->IsAlive() && steps < 1000) {
        p->Update(10);
        ++steps;
    }
    ASSERT_EQ(log.deaths.size(), 1u);
    EXPECT_LT(steps, 200);
    // The particle dies close to the target or when it overshoots, not exactly on it, hence the
    // wide tolerance.
    EXPECT_NEAR(p->x, 400.0f, 60.0f);
    EXPECT_NEAR(p->y, 300.0f, 60.0f);
}

TEST(Particles, KillRadiusAndOvershoot)
{
    DeathLog log;
    std::unique_ptr<TargetParticle> inside(Homing(log, 100.0f, 100.0f, 103.0f, 100.0f));
    // Only 3 pixels from its target, the particle is inside the kill radius and dies on its first
    // update.
    inside->Update(10);
    EXPECT_FALSE(inside->IsAlive());
    EXPECT_EQ(log.deaths.size(), 1u);

    // Within the near radius and moving away: overshoot.
    std::unique_ptr<TargetParticle> passing(Homing(log, 0.0f, 0.0f, 20.0f, 0.0f));
    passing->Update(10);
    ASSERT_TRUE(passing->IsAlive());
    // Now 25 pixels past the target, against at most about 20 after the first step. The growing
    // distance, not the kill radius, has to end it.
    passing->x = 45.0f;  // beyond the target, further than before
    passing->Update(10);
    EXPECT_FALSE(passing->IsAlive());
    EXPECT_EQ(log.deaths.size(), 2u);
}

class FakeInfo : public IEffectInfoSource {
public:
    // Looks the set up without creating it. The pointer leads into the map, whose entries keep
    // their place when others are added.
    const Info* GetEffectInfo(const AvString& name) override
    {
        auto found = sets.find(name.c_str());
        return found == sets.end() ? nullptr : &found->second;
    }
    // Every value is stored as text, numbers and positions too, so the layer has to parse them
    // itself.
    void Set(const std::string& set, const std::string& key, const std::string& text)
    {
        VariantType v;
        v.type = VariantType::String;
        v.str = AvString(text.c_str());
        sets[set][AvString(key.c_str())] = v;
    }
    std::map<std::string, Info> sets;
};

class LayerTest : public ::testing::Test {
protected:
    LayerTest()
    {
        sound.soundIds["SND_FLY"] = 4;
        sound.soundIds["SND_BOOM"] = 5;
        // The signals system sends through the queue, so it is connected before a test hands it to
        // a layer. The queue is declared first and thus outlives it.
        signals.SetMsgSystem(&queue);
    }
    // The player is shared by the whole process, so it is released after each test. This runs
    // before the fixture's members are destroyed, while the fake host still exists.
    ~LayerTest() override { NPlayer::ReleaseInstance(); }
    drawtest::FakeImageHost host;
    tptest::FakeScriptHost sound;
    enginetest::LogCapture log;
    NMsgSystem queue;
    NSignalsSystem signals;
    FakeInfo info;
};

TEST_F(LayerTest, EffectIdsStartAtOneAndFinishedEffectsAreDropped)
{
    EffectsLayer layer;
    EXPECT_FALSE(layer.mHitTestable);
    EXPECT_EQ(layer.mWidth, 1024);
    int32_t a = 0, b = 0, c = 0;
    // Ids come from one counter for both kinds of effect and are given out even when the file
    // cannot be loaded.
    layer.AddPyroEffect("missing_effect", 1.0f, 2.0f, &a);
    layer.AddXmlEffect("missing_animation", 1.0f, 2.0f, &b);
    layer.AddPyroEffect("other", 1.0f, 2.0f, &c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    std::vector<IMoveItem*> all;
    layer.effects.CollectLive(all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1]->GetID(), 2);
    // None of them could load, so none is alive and the next update drops them.
    layer.UpdateEffects(10);
    layer.UpdateEffects(10);
    // The vector still holds three pointers to deleted effects. CollectLive has to empty it first,
    // or the check below would fail.
    layer.effects.CollectLive(all);
    EXPECT_TRUE(all.empty());
}

TEST_F(LayerTest, CometParticleDeathSequence)
{
    host.AddImage("IMG_COMET", 8, 8);
    // The number after the comma is the frame of the image, checked below as frame 2.
    info.Set("comet", "ImageName", "IMG_COMET,2");
    info.Set("comet", "CycledSound", "SND_FLY");
    info.Set("comet", "ExplosionSoundName", "SND_BOOM");
    info.Set("comet", "ExplosionEffectName", "boom");
    info.Set("comet", "Type", "coin");
    EffectsLayer layer;
    // Without an info source no set can be found, so no particle is made. An unknown set name
    // gives the same result.
    EXPECT_EQ(layer.AddParticleEffect("comet", true, true, &signals, "arrived", {0, 0}, {300, 0}), nullptr);
    layer.SetEffectInfoSource(&info);
    EXPECT_EQ(layer.AddParticleEffect("unknown", true, true, &signals, "arrived", {0, 0}, {300, 0}), nullptr);

    ELParticle* p = layer.AddParticleEffect("comet", true, true, &signals, "arrived", {0, 0}, {300, 0});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->frame, 2);
    EXPECT_NE(p->image, nullptr);
    EXPECT_EQ(p->type, "coin");
    // The starting speed varies between 350 and 525, so the test checks the range and not a value.
    EXPECT_GE(p->velocityX, 35.0f * 10.0f);
    EXPECT_LT(p->velocityX, 35.0f * 15.0f);
    EXPECT_EQ(sound.sounds.calls.size(), 1u);  // the flight sound loops
    // Lets the waiting particle join the layer. From here it is updated directly, because the
    // layer would delete it once dead, and the checks below still read it.
    layer.UpdateEffects(10);
    int steps = 0;
    while (p->IsAlive() && steps < 500) {
        p->Update(10);
        ++steps;
    }
    ASSERT_FALSE(p->IsAlive());
    EXPECT_TRUE(signals.HasSignal("arrived"));
    ASSERT_EQ(sound.sounds.calls.size(), 2u);
    // Searching backwards from position 0 tests for a prefix only, so the arguments after the
    // sample id, which is SND_FLY's 4, are not compared.
    EXPECT_EQ(sound.sounds.calls[1].rfind("FadeOutLoopingSample 4", 0), 0u);
    EXPECT_EQ(sound.samples, (std::vector<std::string>{"5 0"}));
    std::vector<IMoveItem*> effects;
    layer.effects.CollectLive(effects);
    EXPECT_EQ(effects.size(), 1u);  // the explosion (no trail was named)
    layer.UpdateEffects(10);        // the particle is deleted; the explosion, whose file is missing, too
    layer.effects.CollectLive(effects);
    EXPECT_TRUE(effects.empty());
    std::vector<IMoveItem*> particles;
    layer.particles.CollectLive(particles);
    EXPECT_TRUE(particles.empty());
}

TEST_F(LayerTest, ACometWhoseSignalsDiedFirstArrivesQuietly)
{
    info.Set("plain", "Type", "x");
    EffectsLayer layer;
    layer.SetEffectInfoSource(&info);
    // A signals system of its own, held by pointer, so it can be destroyed while the comet is
    // still flying.
    auto gone = std::make_unique<NSignalsSystem>();
    gone->SetMsgSystem(&queue);
    ELParticle* comet = layer.AddParticleEffect("plain", true, true, gone.get(), "arrived", {0, 0}, {500, 500});
    ASSERT_NE(comet, nullptr);
    gone.reset();  // the item that waited for it is removed while it flies
    layer.KillAllParticles();
    EXPECT_FALSE(comet->IsAlive());
    // The fixture's system shares the same queue, so this also shows that the signal did not end
    // up with another receiver.
    EXPECT_FALSE(signals.HasSignal("arrived"));
}

TEST_F(LayerTest, SetValuesAreParsedWithinTheirText)
{
    info.Set("bad", "ImageName", "IMG_NONE,x7");
    info.Set("bad", "StartPos", "10,oops");
    info.Set("bad", "TargetPos", "40,50");
    info.Set("bad", "SpeedK", "2.0junk");
    EffectsLayer layer;
    layer.SetEffectInfoSource(&info);
    // Each faulty value falls back by itself: the frame to 0, the start to the argument (1, 2),
    // the speed factor to 1. The valid TargetPos still replaces the target argument (3, 4).
    ELParticle* p = layer.AddParticleEffect("bad", false, false, nullptr, "", {1, 2}, {3, 4});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->image, nullptr);
    EXPECT_EQ(p->frame, 0);
    EXPECT_EQ(p->x, 1.0f);  // the start argument stays
    EXPECT_EQ(p->targetX, 40.0f);
    EXPECT_EQ(p->targetY, 50.0f);
    // A factor of 2 taken from '2.0junk' would give a speed of at least 700, well above this limit
    // of 525.
    EXPECT_LT(p->velocityX, 35.0f * 15.0f);  // speed factor 1
    EXPECT_TRUE(log.contains("StartPos"));
}

TEST_F(LayerTest, KillAllParticlesSparesThoseWithoutListener)
{
    info.Set("plain", "Type", "x");
    EffectsLayer layer;
    layer.SetEffectInfoSource(&info);
    ELParticle* comet = layer.AddParticleEffect("plain", true, true, &signals, "gone", {0, 0}, {500, 500});
    // Added straight to the layer's array and given no death listener, so Die has no effect on it
    // and it stays alive.
    Particle* loose = new Particle();
    loose->lifetime = 100000;
    loose->Start();
    layer.particles.Add(loose);
    layer.KillAllParticles();
    EXPECT_FALSE(comet->IsAlive());
    EXPECT_TRUE(loose->IsAlive());
    // A comet that is killed still sends its arrival signal, so whatever waits for it is not left
    // hanging.
    EXPECT_TRUE(signals.HasSignal("gone"));
}

// A comet that arrives before its trail effect took its first 40 ms step hands over a trail that never
// emitted: switched off, it ends at its first step and the layer drops it.
class CometTrailTest : public ui_test::PyroTest {};

TEST_F(CometTrailTest, ATrailSwitchedOffBeforeItsFirstStepIsDropped)
{
    // The effect file has to be written before the comet is made, because its trail is loaded at
    // that point.
    ui_test::WriteSampleEffect("trail_gold", "early_trail");
    FakeInfo info;
    info.Set("coin", "Type", "coin");
    info.Set("coin", "EffectName", "early_trail");
    EffectsLayer layer;
    layer.SetEffectInfoSource(&info);
    ELParticle* comet = layer.AddParticleEffect("coin", true, true, nullptr, "", {0, 0}, {300, 0});
    ASSERT_NE(comet, nullptr);
    ASSERT_NE(comet->GetTrail(), nullptr);
    ASSERT_TRUE(comet->GetTrail()->IsLoaded());
    // A single step of 10 ms, shorter than the 40 ms the trail needs for its first step.
    layer.UpdateEffects(10);
    layer.KillAllParticles();
    std::vector<IMoveItem*> effects;
    layer.effects.CollectLive(effects);
    ASSERT_EQ(effects.size(), 1u);  // the trail, no longer emitting
    // 100 ms in all, enough for the trail to reach its first step at 40 ms, end there and be
    // dropped. The comet may be deleted during these updates and must not be used afterwards.
    for (int32_t time = 0; time < 100; time += 10) layer.UpdateEffects(10);
    layer.effects.CollectLive(effects);
    EXPECT_TRUE(effects.empty());
}

struct FixedView : IMapView {
    TPoint<float> GetViewOffset() override { return offset; }
    TPoint<float> offset;
};

TEST_F(LayerTest, ScrollLayerDrawsInMapCoordinatesNearTheView)
{
    FixedView view;
    view.offset = TPoint<float>(1000.0f, 500.0f);
    EffectsScrollLayer layer;
    layer.SetView(&view);
    Particle* near = new Particle();
    Particle* far = new Particle();
    SexyImage* dot = host.AddImage("DOT", 4, 4);
    dot->EnsureFrames();
    for (Particle* p : {near, far}) {
        p->image = dot;
        p->lifetime = 100000;
        p->Start();
        p->alpha = 1.0f;
    }
    near->SetPos(1200.0f, 600.0f);
    near->Reset();
    far->SetPos(100.0f, 600.0f);
    far->Reset();
    // Set again after both Reset calls, so that both particles are fully opaque and only their
    // position decides whether they are drawn.
    near->alpha = far->alpha = 1.0f;
    layer.particles.Add(near);
    layer.particles.Add(far);
    // A step of 0 ms makes the particles join the layer without ageing or moving them.
    layer.UpdateEffects(0);
    AlphaGraphics g;
    layer.Draw(&g);
    ASSERT_EQ(g.positions.size(), 1u);
    // The near particle is passed on with its map position, not reduced by the view offset. The
    // far one, at x = 100, lies 900 pixels left of the view and is left out.
    EXPECT_EQ(g.positions[0], (std::pair<float, float>(1200.0f, 600.0f)));
}

}  // namespace
