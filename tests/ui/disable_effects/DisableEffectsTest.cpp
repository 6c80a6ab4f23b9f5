// The "DISABLE_EFFECTS" switch, read once per run at the first draw of a particle effect. It lives in a test
// program of its own because the answer is kept for the rest of the process.

#include <gtest/gtest.h>

#include <memory>

#include "framework/widgets/Graphics.h"
#include "script/services/NGlobals.h"
#include "ui/NPyroEffect.h"
#include "ui/PyroTestSupport.h"

namespace {

class DisableEffectsTest : public ui_test::PyroTest {};

}  // namespace

TEST_F(DisableEffectsTest, SwitchedOffEffectsRunAndEndButDrawNothing)
{
    enginetest::writeText("globals_on.xml", R"(<globals><Boolean id="DISABLE_EFFECTS" value="1"/></globals>)");
    enginetest::writeText("globals_off.xml", R"(<globals><Boolean id="DISABLE_EFFECTS" value="0"/></globals>)");
    Sexy::NGlobals globals;
    globals.Load("globals_on.xml");
    ASSERT_TRUE(globals.GetBool("DISABLE_EFFECTS"));
    Sexy::NGlobals::SetApplicationGlobals(&globals);

    ui_test::WriteSampleEffect("task_end", "switched_off");
    auto effect = std::make_unique<Sexy::NPyroEffect>();
    effect->Init("switched_off", 50, 50);
    effect->Start();
    Sexy::Graphics g;
    int32_t time = 0;
    for (; time < 3000 && effect->IsAlive(); time += 10) {
        effect->Update(10);
        effect->Draw(g);
        if (time == 200) {
            // Read once: turning the global off later changes nothing for this run.
            globals.Load("globals_off.xml");
            ASSERT_FALSE(globals.GetBool("DISABLE_EFFECTS"));
        }
    }
    EXPECT_FALSE(effect->IsAlive());
    EXPECT_LT(time, 3000);
    EXPECT_EQ(TrianglesDrawn(), 0);
    Sexy::NGlobals::SetApplicationGlobals(nullptr);
}
