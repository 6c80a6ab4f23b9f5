// Particle effects as the effect layers use them: loaded once per name through the cache, stepped by the
// 40 ms accumulator, drawn through the device, ending by themselves, and never alive without their file.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/widgets/CGraphics_RurAze.h"
#include "framework/widgets/Graphics.h"
#include "platform/particles/IPyroParticleLibrary.h"
#include "ui/NPyroEffect.h"
#include "ui/NPyroFile.h"
#include "ui/PyroTestSupport.h"

using Sexy::NPyroEffect;

namespace {

class NPyroEffectTest : public ui_test::PyroTest {
protected:
    std::unique_ptr<NPyroEffect> Make(const std::string& name, float x = 100, float y = 100)
    {
        auto effect = std::make_unique<NPyroEffect>();
        effect->Init(name, x, y);
        effect->Start();
        return effect;
    }
};

// The game's library, counting the files it is asked to load.
class CountingLibrary : public PyroParticles::IPyroParticleLibrary {
public:
    explicit CountingLibrary(PyroParticles::IPyroParticleLibrary* inner) : mInner(inner) {}
    void Init(PyroParticles::PyroGraphics::IDevice* device) override { mInner->Init(device); }
    void Done() override { mInner->Done(); }
    PyroParticles::IPyroFile* LoadPyroFile(PyroParticles::IPyroFileIO* file, const char* name) override
    {
        ++loads;
        return mInner->LoadPyroFile(file, name);
    }

    int loads = 0;

private:
    PyroParticles::IPyroParticleLibrary* mInner;
};

// Puts the fixture's library back however a test ends (the fixture stops it at the end).
struct LibraryRestore {
    PyroParticles::IPyroParticleLibrary** slot;
    PyroParticles::IPyroParticleLibrary* saved;
    ~LibraryRestore() { *slot = saved; }
};

}  // namespace

TEST_F(NPyroEffectTest, UpdatesGatherFortyMillisecondsPerStep)
{
    ui_test::WriteSampleEffect("smoke", "accumulate");
    struct Case {
        int32_t dt;
        std::vector<int> steppingCalls;  // 1-based
        float step;                      // seconds
    };
    for (const Case& c : {Case{10, {4, 8, 12}, 0.04f}, Case{25, {2, 4, 6, 8, 10, 12}, 0.05f},
                          Case{40, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0.04f}, Case{70, {1, 2, 3}, 0.07f}}) {
        SCOPED_TRACE(c.dt);
        auto effect = Make("accumulate");
        ASSERT_TRUE(effect->IsAlive());
        std::vector<int> stepping;
        for (int call = 1; call <= 12 && stepping.size() < c.steppingCalls.size(); ++call) {
            const float before = effect->GetClock();
            effect->Update(c.dt);
            if (effect->GetClock() != before) {
                stepping.push_back(call);
                EXPECT_NEAR(effect->GetClock() - before, c.step, 1e-5f);
            }
        }
        EXPECT_EQ(stepping, c.steppingCalls);
    }
}

TEST_F(NPyroEffectTest, EffectsOfOneNameReadTheDiskOnce)
{
    ui_test::WriteSampleEffect("task_end", "read_once_fx");
    auto first = Make("read_once_fx");
    ASSERT_TRUE(first->IsLoaded());
    EXPECT_EQ(first->GetPath(), "res/fx/read_once_fx.pyro");
    EXPECT_EQ(first->GetEmitterCount(), 2u);
    std::remove("res/fx/read_once_fx.pyro");

    auto second = Make("read_once_fx");
    EXPECT_TRUE(second->IsLoaded());
    EXPECT_TRUE(second->IsAlive());
    EXPECT_EQ(second->GetEmitterCount(), 2u);
    EXPECT_EQ(Sexy::NPyroFile::GetCache().size(), 1u);
    EXPECT_TRUE(mBridge.fatalTexts.empty());
}

TEST_F(NPyroEffectTest, AnEffectWithoutItsFileIsNeverAlive)
{
    ui_test::WriteEffect("refused_fx", "<pyro version=\"1\"><emitter texture=\"disc\" life_ms=\"nan\"/></pyro>");
    struct Case {
        std::string name;
        bool fatalBox;
    };
    for (const Case& c : {Case{"no_such_fx", false}, Case{"refused_fx", true}}) {
        SCOPED_TRACE(c.name);
        mBridge.fatalTexts.clear();
        auto effect = Make(c.name);
        EXPECT_FALSE(effect->IsLoaded());
        EXPECT_FALSE(effect->IsAlive());
        EXPECT_FALSE(effect->IsEmitting());
        EXPECT_EQ(effect->GetEmitterCount(), 0u);
        effect->Update(100);
        EXPECT_EQ(effect->GetClock(), 0.0f);
        Sexy::Graphics g;
        effect->Draw(g);
        EXPECT_EQ(TrianglesDrawn(), 0);
        ASSERT_EQ(mBridge.fatalTexts.size(), c.fatalBox ? 1u : 0u);
        if (c.fatalBox) {
            EXPECT_EQ(mBridge.fatalTexts[0].rfind("Pyro Exception", 0), 0u);
            EXPECT_NE(mBridge.fatalTexts[0].find("res/fx/refused_fx.pyro"), std::string::npos);
        }
    }
    // A missing file is not cached, so it is looked for again when it turns up.
    EXPECT_EQ(Sexy::NPyroFile::GetCache().count(Sexy::AvString("res/fx/no_such_fx.pyro")), 0u);
    ui_test::WriteSampleEffect("burst_small", "no_such_fx");
    EXPECT_TRUE(Make("no_such_fx")->IsAlive());
    std::remove("res/fx/no_such_fx.pyro");
}

TEST_F(NPyroEffectTest, FiniteEffectsEndByThemselvesAndLoopingOnesLive)
{
    ui_test::WriteSampleEffect("task_end", "finite_fx");
    ui_test::WriteSampleEffect("smoke", "looping_fx");
    auto finite = Make("finite_fx");
    auto looping = Make("looping_fx");
    Sexy::Graphics g;
    int32_t endedAt = -1;
    for (int32_t time = 10; time <= 10000; time += 10) {
        finite->Update(10);
        looping->Update(10);
        if (endedAt < 0 && !finite->IsAlive()) endedAt = time;
    }
    // The stars live 0.6 to 1.1 s after the 0.1 s burst; the effect ends at the first step without them.
    EXPECT_GE(endedAt, 700);
    EXPECT_LE(endedAt, 1300);
    EXPECT_FALSE(finite->IsEmitting());
    EXPECT_TRUE(looping->IsAlive());
    EXPECT_TRUE(looping->IsEmitting());

    const int before = TrianglesDrawn();
    finite->Draw(g);
    EXPECT_EQ(TrianglesDrawn(), before);
    looping->Draw(g);
    EXPECT_GT(TrianglesDrawn(), before);
    EXPECT_EQ(mApplication.device->GetGraphics(), nullptr);  // the context is not kept past the draw
}

TEST_F(NPyroEffectTest, StartingAgainKeepsTheEmittersAndTheirParticles)
{
    ui_test::WriteSampleEffect("task_end", "restart_fx");
    auto effect = Make("restart_fx");
    Sexy::Graphics g;
    effect->Draw(g);
    EXPECT_EQ(TrianglesDrawn(), 0);  // nothing emitted before the first step
    for (int i = 0; i < 8; ++i) effect->Update(10);
    EXPECT_FLOAT_EQ(effect->GetClock(), 0.08f);
    effect->Draw(g);
    const int firstDraw = TrianglesDrawn();
    ASSERT_GT(firstDraw, 0);

    effect->Start();
    EXPECT_EQ(effect->GetClock(), 0.0f);
    EXPECT_TRUE(effect->IsEmitting());
    EXPECT_EQ(effect->GetEmitterCount(), 2u);
    effect->Draw(g);  // the live particles were not reset
    EXPECT_EQ(TrianglesDrawn() - firstDraw, firstDraw);

    // Stopped, the emitters start over and the effect is no longer alive.
    effect->Stop();
    EXPECT_FALSE(effect->IsAlive());
    effect->Draw(g);
    EXPECT_EQ(TrianglesDrawn(), 2 * firstDraw);
}

// An effect switched off ends at the first step without an active emitter, also when that is its very
// first step (it never had one). Particles of an earlier start keep a restarted effect alive until they die.
TEST_F(NPyroEffectTest, AnEffectSwitchedOffEndsOnceNothingOfItIsLeft)
{
    ui_test::WriteSampleEffect("task_end", "switched_off_fx");
    struct Case {
        const char* what;
        int32_t stepsBefore;  // 40 ms steps run before it is switched off
        bool restarted;       // started again (keeping its particles) just before it is switched off
        int32_t endsBefore;   // ms after it was switched off; the particles live at most 1.1 s
        int32_t endsAfter;
    };
    for (const Case& c : {Case{"before its first step", 0, false, 40, 0}, Case{"after it emitted", 2, false, 1200, 500},
                          Case{"restarted with live particles, before its first step", 2, true, 1200, 500}}) {
        SCOPED_TRACE(c.what);
        auto effect = Make("switched_off_fx");
        for (int32_t i = 0; i < c.stepsBefore; ++i) effect->Update(40);
        if (c.restarted) effect->Start();
        effect->StopEmitting();
        int32_t endedAt = -1;
        for (int32_t time = 10; time <= 3000 && endedAt < 0; time += 10) {
            effect->Update(10);
            if (!effect->IsAlive()) endedAt = time;
        }
        EXPECT_GT(endedAt, c.endsAfter);
        EXPECT_LE(endedAt, c.endsBefore);
        EXPECT_FALSE(effect->IsEmitting());
    }
}

// A level makes one effect for hundreds of items: effects of one name share the loaded file while one of them
// holds it, yet each runs particles of its own. A file made before the bytes' cache was cleared, or by
// another library, is not handed out.
TEST_F(NPyroEffectTest, EffectsOfOneNameShareTheirFileButNotTheirParticles)
{
    ui_test::WriteSampleEffect("smoke", "shared_fx");
    ui_test::WriteSampleEffect("task_end", "other_fx");
    PyroParticles::IPyroParticleLibrary* const game = mApplication.library;
    const LibraryRestore restore{&mApplication.library, game};
    CountingLibrary counting(game);
    mApplication.library = &counting;
    Sexy::Graphics g;
    {
        auto first = Make("shared_fx");
        auto second = Make("shared_fx");
        auto other = Make("other_fx");
        EXPECT_EQ(counting.loads, 2);
        ASSERT_TRUE(second->IsAlive());
        EXPECT_EQ(second->GetEmitterCount(), 1u);
        EXPECT_EQ(other->GetEmitterCount(), 2u);

        // Stepped, drawn and stopped, the first leaves the second as it was.
        for (int i = 0; i < 25; ++i) first->Update(40);
        first->Draw(g);
        const int firstDrew = TrianglesDrawn();
        EXPECT_GT(firstDrew, 0);
        second->Draw(g);
        EXPECT_EQ(TrianglesDrawn(), firstDrew);
        EXPECT_EQ(second->GetClock(), 0.0f);
        first->Stop();
        first.reset();
        EXPECT_TRUE(second->IsAlive());
        for (int i = 0; i < 25; ++i) second->Update(40);
        second->Draw(g);
        EXPECT_EQ(TrianglesDrawn(), 2 * firstDrew);  // the same seed, the same particles
        // Still held by the second, the file is taken again.
        EXPECT_TRUE(Make("shared_fx")->IsAlive());
        EXPECT_EQ(counting.loads, 2);
    }
    // Once no effect holds it, the next one loads it again.
    EXPECT_TRUE(Make("shared_fx")->IsAlive());
    EXPECT_EQ(counting.loads, 3);

    struct Case {
        const char* name;
        bool clearCache;  // else another library
    };
    for (const Case& c : {Case{"cleared_fx", true}, Case{"other_library_fx", false}}) {
        SCOPED_TRACE(c.name);
        mApplication.library = &counting;
        ui_test::WriteSampleEffect("smoke", c.name);
        auto before = Make(c.name);
        ASSERT_EQ(before->GetEmitterCount(), 1u);
        ui_test::WriteSampleEffect("task_end", c.name);
        CountingLibrary another(game);
        if (c.clearCache)
            Sexy::NPyroFile::ClearCache();
        else
            mApplication.library = &another;
        // Read again only after the cache was cleared; loaded again by the other library.
        auto after = Make(c.name);
        EXPECT_EQ(after->GetEmitterCount(), c.clearCache ? 2u : 1u);
        EXPECT_EQ(another.loads, c.clearCache ? 0 : 1);
        mApplication.library = game;
        std::remove((std::string("res/fx/") + c.name + ".pyro").c_str());
    }
    std::remove("res/fx/shared_fx.pyro");
    std::remove("res/fx/other_fx.pyro");
}
