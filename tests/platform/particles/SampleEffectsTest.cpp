// The sample game's effect files: each loads, draws, and ends by itself unless it is meant to loop.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ParticleTestSupport.h"

namespace particles_test {
namespace {

// Loads the sample effect files from the source tree and plays each in 0.04 s steps on the
// recording device. A file must draw at least one quad, stay inside its vertex buffers, and become
// inactive within the time allowed unless it is listed as looping. A file that cannot be opened
// reads as empty text, which the test reports as missing.
std::string ReadSample(const std::string& name)
{
    std::ifstream in(std::string(HARROWIND_SOURCE_DIR) + "/data/res/fx/" + name + ".pyro", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SampleEffects, EachLoadsDrawsAndEndsUnlessItLoops)
{
    struct Case {
        const char* name;
        bool loops;
    };
    const Case cases[] = {
        {"task_end", false},
        {"inventory", false},
        {"inventory_change", false},
        {"splash_circle", false},
        {"building_install_01", false},
        {"trail_gold", false},
        {"burst_small", false},
        {"sparkle", false},
        {"smoke", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = ReadSample(c.name);
        ASSERT_FALSE(text.empty()) << "missing";
        ParticleFixture fixture;
        // Declared outside the try so that it outlives it; FAIL leaves the test function.
        FilePtr file;
        try {
            file = fixture.Load(text, c.name);
        } catch (const CPyroException& error) {
            FAIL() << error.GetExceptionMessage();
        }
        EffectRun run(*file);
        run.mX = 512.0f;
        run.mY = 384.0f;
        int32_t mostQuads = 0;
        float endedAt = 0.0f;
        // 250 steps of 0.04 s make 10 s. endedAt doubles as the stop flag: 0 means still active.
        for (int32_t i = 0; i < 250 && endedAt == 0.0f; ++i) {
            run.Step(0.04f);
            // Keeps the peak, because an effect that has ended draws nothing in its last step.
            mostQuads = std::max(mostQuads, run.Render(fixture.mDevice));
            if (!run.IsActive()) {
                endedAt = run.mTime;
            }
        }
        EXPECT_GT(mostQuads, 0);
        EXPECT_EQ(fixture.mDevice.mOutOfBounds, 0);
        if (c.loops) {
            EXPECT_EQ(endedAt, 0.0f) << "a looping effect lives while it is held";
        } else {
            EXPECT_GT(endedAt, 0.0f) << "still active after 10 s";
        }
    }
}

}  // namespace
}  // namespace particles_test
