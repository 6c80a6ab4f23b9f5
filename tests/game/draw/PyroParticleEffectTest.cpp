// The drawer's effect members on the real particle effects: once installed, an effect entry plays its
// effect file and ends by itself; an entry whose file is missing never plays.

#include <gtest/gtest.h>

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
    ASSERT_TRUE(member->IsEffectActive());
    int elapsed = 0;
    while (member->IsEffectActive() && elapsed < 60000) {
        member->Update(40);
        elapsed += 40;
    }
    EXPECT_FALSE(member->IsEffectActive());
    EXPECT_GT(elapsed, 40);
}

TEST_F(PyroParticleEffectTest, AnEntryWithoutItsFileNeverPlays)
{
    std::unique_ptr<Sexy::EffectMember> member(Member("no_such_member_fx"));
    EXPECT_FALSE(member->IsEffectActive());
}
