// Running emitters: how many particles they make and when, when they stop being active, and what they draw.
#include <gtest/gtest.h>

#include <limits>

#include "ParticleTestSupport.h"
#include "platform/particles/ParticleVertex.h"

namespace particles_test {
namespace {

// Loads small effect descriptions, steps them by hand and checks what reaches a recording test
// device: particle counts, blend and texture choices, and the raw vertex bytes. A test builds a
// ParticleFixture, loads a file through it, makes an EffectRun on that file, then alternates Step,
// which moves time on, with Render, which returns how many particles were drawn. The device's
// mRendered list grows with each draw, so tests that render more than once look at its end or
// remember its earlier size. Expected values are worked out from the attributes, so the step
// lengths are part of each case.
TEST(ParticleEmitter, EmitsByRateAndBursts)
{
    struct Case {
        const char* what;
        const char* attributes;
        float step;
        std::vector<int32_t> live;  // particles drawn after each step
    };
    // At 6 per second a 0.25 s step is worth 1.5 particles, hence 1, 3, 4, 6 with the half carried
    // over. A looping burst fires in the step that reaches the cycle's end: with 500 ms cycles,
    // the second step already shows 6. In the last row the burst is born at age 0 in step one, is
    // 0.25 s old in step two and passes 0.3 s in step three, where its deaths make room for that
    // step's 2 births. Births refused while full are not made up later, or step three would show
    // 4.
    const Case cases[] = {
        {"one burst at the start",
         "burst=\"12\" duration_ms=\"600\" life_ms=\"5000\"",
         0.1f,
         {12, 12, 12, 12, 12, 12, 12, 12}},
        {"rate within the duration",
         "rate_per_s=\"8\" duration_ms=\"1000\" life_ms=\"10000\"",
         0.25f,
         {2, 4, 6, 8, 8, 8}},
        {"a fraction carries over", "rate_per_s=\"6\" duration_ms=\"1000\" life_ms=\"10000\"", 0.25f, {1, 3, 4, 6, 6}},
        {"a burst every cycle when looping",
         "burst=\"3\" duration_ms=\"500\" loop=\"1\" life_ms=\"10000\"",
         0.25f,
         {3, 6, 6, 9, 9}},
        {"burst and rate together",
         "burst=\"2\" rate_per_s=\"4\" duration_ms=\"500\" life_ms=\"10000\"",
         0.25f,
         {3, 4, 4}},
        {"capped at max_particles",
         "burst=\"10\" rate_per_s=\"100\" max_particles=\"20\" life_ms=\"10000\"",
         0.25f,
         {20, 20}},
        {"particles die at the end of their life",
         "rate_per_s=\"4\" duration_ms=\"500\" life_ms=\"300\"",
         0.25f,
         {1, 2, 1, 0, 0}},
        {"room again after deaths",
         "burst=\"4\" rate_per_s=\"8\" max_particles=\"4\" loop=\"1\" duration_ms=\"10000\" life_ms=\"300\"",
         0.25f,
         {4, 4, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleFixture fixture;
        FilePtr file = fixture.Load(ParticleFixture::OneEmitter(c.attributes));
        EffectRun run(*file);
        std::vector<int32_t> live;
        for (size_t i = 0; i < c.live.size(); ++i) {
            run.Step(c.step);
            live.push_back(run.Render(fixture.mDevice));
        }
        EXPECT_EQ(live, c.live);
        EXPECT_EQ(fixture.mDevice.mOutOfBounds, 0);
    }
}

// Steps each effect for 500 x 0.04 = 20 s, far beyond the longest finite case, and notes when it
// first stops being active.
TEST(ParticleEmitter, FiniteEffectsEndByThemselvesAndLoopingOnesLive)
{
    struct Case {
        const char* attributes;
        float endsWithin;  // seconds; 0: never
    };
    // A limit is the duration plus the longest life, with some slack for the 0.04 s steps: 1.0 +
    // 0.5 s must end within 1.6 s. The first row's burst comes at the start, so its 0.9 s life
    // decides rather than its duration. In the last row a particle lives 50 ms of a 100 ms cycle,
    // so there can be steps with none alive, and the emitter must still be active.
    const Case cases[] = {
        {"burst=\"12\" duration_ms=\"600\" life_ms=\"400 900\"", 1.0f},
        {"rate_per_s=\"40\" duration_ms=\"1000\" life_ms=\"500\"", 1.6f},
        {"rate_per_s=\"40\" duration_ms=\"2000\" life_ms=\"100\"", 2.2f},
        {"rate_per_s=\"40\" burst=\"3\" duration_ms=\"300\" loop=\"1\" life_ms=\"500\"", 0.0f},
        {"burst=\"1\" duration_ms=\"100\" loop=\"1\" life_ms=\"50\"", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        ParticleFixture fixture;
        FilePtr file = fixture.Load(ParticleFixture::OneEmitter(c.attributes));
        EffectRun run(*file);
        EXPECT_TRUE(run.IsActive()) << "active before its first step";
        float endedAt = 0.0f;
        for (int32_t i = 0; i < 500; ++i) {
            run.Step(0.04f);
            // Zero means not ended yet, and only the first end is stored. The loop runs on
            // afterwards to catch an emitter that becomes active again.
            if (!run.IsActive() && endedAt == 0.0f) {
                endedAt = run.mTime;
            }
            if (endedAt != 0.0f) {
                EXPECT_FALSE(run.IsActive()) << "an ended emitter came back at " << run.mTime;
            }
        }
        if (c.endsWithin > 0.0f) {
            EXPECT_GT(endedAt, 0.0f);
            EXPECT_LE(endedAt, c.endsWithin);
            EXPECT_EQ(run.Render(fixture.mDevice), 0);
        } else {
            EXPECT_EQ(endedAt, 0.0f) << "a looping emitter lives while it is kept";
        }
    }
}

TEST(ParticleEmitter, NotEmittingLetsTheLiveParticlesFinish)
{
    ParticleFixture fixture;
    FilePtr file = fixture.Load(
        ParticleFixture::OneEmitter("rate_per_s=\"20\" burst=\"5\" duration_ms=\"200\" loop=\"1\" life_ms=\"500\""));
    EffectRun run(*file);
    // One second is five 200 ms cycles, so the emitter is well into looping when emission stops.
    for (int32_t i = 0; i < 25; ++i) {
        run.Step(0.04f);
    }
    int32_t live = run.Render(fixture.mDevice);
    ASSERT_GT(live, 0);
    int32_t steps = 0;
    // The bound of 100 steps keeps an emitter that never finishes from hanging the test. Although
    // it loops, it must become inactive once emission is off and its last particle is gone.
    while (run.IsActive() && steps < 100) {
        run.Step(0.04f, false);
        const int32_t now = run.Render(fixture.mDevice);
        EXPECT_LE(now, live) << "no new particles, not even bursts, while not emitting";
        live = now;
        ++steps;
    }
    EXPECT_EQ(live, 0);
    // 500 ms in 40 ms steps is 12.5, so the thirteenth step removes even a particle born just
    // before emission stopped.
    EXPECT_LE(steps, 13) << "the last particles live at most 500 ms";
    EXPECT_FALSE(run.IsActive());
}

TEST(ParticleEmitter, ResetRepeatsTheEffectExactly)
{
    const std::string text = R"(<pyro version="1">
  <emitter seed="7" burst="6" rate_per_s="30" duration_ms="700" life_ms="200 900" speed_px_per_s="20 90"
           direction_deg="270" spread_deg="120" accel_px_per_s2="0 50" size_px="4 12" rotation_deg="0 360"
           spin_deg_per_s="-90 90" color="0xFFD060 0xFF4000" alpha="255 0"/>
  <emitter burst="4" life_ms="300 600" speed_px_per_s="10 40" spread_deg="360"/>
</pyro>)";
    ParticleFixture fixture;
    FilePtr file = fixture.Load(text);
    EffectRun run(*file);
    run.mX = 300.0f;
    run.mY = 200.0f;
    // Records 1.2 s as raw vertex bytes, one entry per draw, so the comparison is exact to the
    // bit. The first emitter emits for 0.7 s with lives up to 0.9 s, so Reset can come while
    // particles are still alive.
    auto record = [&] {
        std::vector<std::vector<uint8_t>> frames;
        for (int32_t i = 0; i < 30; ++i) {
            run.Step(0.04f);
            const size_t before = fixture.mDevice.mRendered.size();
            run.Render(fixture.mDevice);
            for (size_t r = before; r < fixture.mDevice.mRendered.size(); ++r) {
                frames.push_back(fixture.mDevice.mRendered[r].bytes);
            }
        }
        return frames;
    };
    const auto first = record();
    run.Reset();
    const auto second = record();
    // Two empty recordings would also be equal.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);

    // A second emitter of the same file repeats the first; a different seed gives a different effect.
    ParticleFixture other;
    FilePtr same = other.Load(text);
    EffectRun sameRun(*same);
    // The position is part of the vertex bytes, so it and the first step's length must match those
    // used in record() for first[0] to be comparable.
    sameRun.mX = 300.0f;
    sameRun.mY = 200.0f;
    sameRun.Step(0.04f);
    sameRun.Render(other.mDevice);
    ASSERT_FALSE(other.mDevice.mRendered.empty());
    EXPECT_EQ(other.mDevice.mRendered[0].bytes, first[0]);

    ParticleFixture reseeded;
    std::string changed = text;
    // The 8 is the length of the replaced seed attribute. Only the first emitter carries a seed,
    // and its draw is the one compared below.
    changed.replace(changed.find("seed=\"7\""), 8, "seed=\"8\"");
    FilePtr differentFile = reseeded.Load(changed);
    EffectRun differentRun(*differentFile);
    differentRun.mX = 300.0f;
    differentRun.mY = 200.0f;
    differentRun.Step(0.04f);
    differentRun.Render(reseeded.mDevice);
    ASSERT_FALSE(reseeded.mDevice.mRendered.empty());
    EXPECT_NE(reseeded.mDevice.mRendered[0].bytes, first[0]);
}

TEST(ParticleEmitter, SelectsEachEmittersBlendAndTextureBeforeDrawing)
{
    ParticleFixture fixture;
    FilePtr file = fixture.Load(R"(<pyro version="1">
  <emitter blend="add" texture="star" burst="2" life_ms="1000"/>
  <emitter blend="normal" texture="ring" burst="3" life_ms="1000"/>
  <emitter texture="spark" burst="1" life_ms="1000"/>
</pyro>)");
    EffectRun run(*file);
    run.Step(0.04f);
    run.Render(fixture.mDevice);
    // A reference, not a copy: the last check of this test sees draws added after this point.
    const std::vector<Rendered>& rendered = fixture.mDevice.mRendered;
    ASSERT_EQ(rendered.size(), 3u);
    const std::pair<int32_t, int32_t> additive{4, 1};
    const std::pair<int32_t, int32_t> normal{5, 6};
    EXPECT_EQ(rendered[0].blend, additive);
    EXPECT_EQ(rendered[1].blend, normal);
    EXPECT_EQ(rendered[2].blend, normal) << "normal blending unless the file says add";
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rendered[i].texture, fixture.mDevice.mTextures.at(i));
    }
    EXPECT_EQ(rendered[0].quadCount, 2);
    EXPECT_EQ(rendered[1].quadCount, 3);

    // An emitter without live particles asks nothing of the device.
    const size_t blends = fixture.mDevice.mBlends.size();
    // Reset drops the live particles, and without a Step no new ones are born, so Render has
    // nothing to draw.
    run.Reset();
    run.Render(fixture.mDevice);
    EXPECT_EQ(fixture.mDevice.mBlends.size(), blends);
    EXPECT_EQ(rendered.size(), 3u);
}

TEST(ParticleEmitter, RendersQuadsInTheDeviceVertexLayout)
{
    struct Case {
        const char* what;
        const char* attributes;
        float age;  // seconds after birth when drawn
        float corners[4][2];
        uint32_t color;
    };
    // The centre is (100 + 5, 50 - 3) = (105, 47), and a size of 20 reaches 10 to each side: 95 to
    // 115 and 37 to 57. The quarter turn moves each corner to the next one's place. Halfway, size
    // 10 to 30 gives 20, and 255 to 0 gives 127.5, rounded up to 0x80. Falling adds 100 x 0.5 x
    // 0.5 / 2 = 12.5 to y, the exact value even though the half second is a single step.
    const Case cases[] = {
        {"at birth",
         "rotation_deg=\"0\" size_px=\"20\" color=\"0x102030\" alpha=\"128\"",
         0.0f,
         {{95, 37}, {115, 37}, {115, 57}, {95, 57}},
         0x80102030u},
        {"turned a quarter",
         "rotation_deg=\"90\" size_px=\"20\" color=\"0x102030\" alpha=\"128\"",
         0.0f,
         {{115, 37}, {115, 57}, {95, 57}, {95, 37}},
         0x80102030u},
        {"halfway through its life",
         "size_px=\"10 30\" color=\"0xFF0000 0x0000FF\" alpha=\"255 0\"",
         0.5f,
         {{95, 37}, {115, 37}, {115, 57}, {95, 57}},
         0x80800080u},
        {"falling",
         "size_px=\"20\" accel_px_per_s2=\"0 100\"",
         0.5f,
         {{95, 49.5f}, {115, 49.5f}, {115, 69.5f}, {95, 69.5f}},
         0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleFixture fixture;
        FilePtr file = fixture.Load(ParticleFixture::OneEmitter(std::string("burst=\"1\" life_ms=\"1000\" "
                                                                            "offset_px=\"5 -3\" ") +
                                                                c.attributes));
        EffectRun run(*file);
        run.mX = 100.0f;
        run.mY = 50.0f;
        run.mZ = 0.5f;
        // A step of no length still fires the burst, leaving the particle at age 0; the next step
        // then ages it by exactly c.age.
        run.Step(0.0f);
        if (c.age > 0.0f) {
            run.Step(c.age);
        }
        ASSERT_EQ(run.Render(fixture.mDevice), 1);
        ASSERT_EQ(fixture.mDevice.mBuffers.size(), 1u);
        EXPECT_EQ(fixture.mDevice.mBuffers[0]->mVertexSize, 28);
        EXPECT_EQ(fixture.mDevice.mBuffers[0]->mFormat, PyroGraphics::kVertexFormat);
        const Rendered& quad = fixture.mDevice.mRendered.back();
        ASSERT_EQ(quad.bytes.size(), 4u * 28u);
        // Texture corners belong to the vertices, not to screen positions, so the picture turns
        // with the quad.
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int32_t v = 0; v < 4; ++v) {
            SCOPED_TRACE("vertex " + std::to_string(v));
            // Within a vertex, x is at byte 0, y at 4, z at 8, the colour at 16, u at 20 and v at
            // 24. The tolerance leaves room for rounding in the rotation.
            EXPECT_NEAR(quad.Float(v, 0), c.corners[v][0], 1e-3f);
            EXPECT_NEAR(quad.Float(v, 4), c.corners[v][1], 1e-3f);
            EXPECT_FLOAT_EQ(quad.Float(v, 8), 0.5f);
            EXPECT_EQ(quad.Word(v, 16), c.color);
            EXPECT_FLOAT_EQ(quad.Float(v, 20), uv[v][0]);
            EXPECT_FLOAT_EQ(quad.Float(v, 24), uv[v][1]);
        }
    }
}

TEST(ParticleEmitter, BadStepsMoveNothing)
{
    ParticleFixture fixture;
    FilePtr file = fixture.Load(ParticleFixture::OneEmitter("burst=\"1\" life_ms=\"1000\" size_px=\"2\" "
                                                            "speed_px_per_s=\"100\" direction_deg=\"0\""));
    EffectRun run(*file);
    run.Step(0.0f);
    // NaN compares false with everything, so a plain test for a negative step would let it through
    // and spoil the position.
    for (const float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
        run.Step(bad);
    }
    ASSERT_EQ(run.Render(fixture.mDevice), 1);
    // Size 2 around x = 0 puts the left corner at -1; at 100 px per second, a step of -1 s would
    // have moved it by 100.
    EXPECT_FLOAT_EQ(fixture.mDevice.mRendered.back().Float(0, 0), -1.0f) << "still where it was born";
    run.Step(std::numeric_limits<float>::infinity());
    EXPECT_FALSE(run.IsActive()) << "an endless step ends a finite emitter";
}

}  // namespace
}  // namespace particles_test
