// The drawer's effect members on the real particle effects: once installed, an effect entry plays its
// effect file (where it is put) and ends by itself; an entry whose file is missing never plays.

#include <gtest/gtest.h>

#include <utility>

#include "game/draw/EffectMember.h"
#include "game/draw/NEff.h"
#include "game/draw/PyroParticleEffect.h"
#include "ui/PyroTestSupport.h"

namespace {

class PyroParticleEffectTest : public ui_test::PyroTest {
protected:
    void SetUp() override
    {
        PyroTest::SetUp();
        mPrevious = Sexy::SetParticleEffectFactory(nullptr);
        Sexy::InstallPyroParticleEffects();
    }
    void TearDown() override
    {
        Sexy::SetParticleEffectFactory(mPrevious);
        PyroTest::TearDown();
    }
    static Sexy::EffectMember* Member(const std::string& effect)
    {
        yasper::ptr<Sexy::NEff> entry(new Sexy::NEff());
        entry->name = "fx";
        entry->eff_name = effect;
        entry->visible = true;
        auto* member = new Sexy::EffectMember();
        member->InitFromEffect(entry);
        return member;
    }

    Sexy::ParticleEffectFactory mPrevious;
};

}  // namespace

TEST_F(PyroParticleEffectTest, AnEffectEntryPlaysItsFileUntilItEnds)
{
    ui_test::WriteSampleEffect("task_end", "member_fx");
    std::unique_ptr<Sexy::EffectMember> member(Member("member_fx"));
    auto* effect = dynamic_cast<Sexy::PyroParticleEffect*>(member->GetEffect());
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->IsActive());
    effect->SetPos(30.0f, 40.0f);  // a "bonus" effect lives in map coordinates
    EXPECT_EQ(effect->GetEffect().GetPos(), std::make_pair(30.0f, 40.0f));
    int elapsed = 0;
    while (effect->IsActive() && elapsed < 60000) {
        member->Update(40);
        elapsed += 40;
    }
    EXPECT_FALSE(effect->IsActive());
    EXPECT_GT(elapsed, 40);
    EXPECT_GT(effect->GetEffect().GetClock(), 0.0f);
}

TEST_F(PyroParticleEffectTest, AnEntryWithoutItsFileNeverPlays)
{
    std::unique_ptr<Sexy::EffectMember> member(Member("no_such_member_fx"));
    ASSERT_NE(member->GetEffect(), nullptr);
    EXPECT_FALSE(member->GetEffect()->IsActive());
}
