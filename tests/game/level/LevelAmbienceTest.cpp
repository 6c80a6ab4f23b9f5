// The location's background sound through the real sound facade over recording sound managers, and the
// red gems' bonus coefficient.

#include "game/level/LevelAmbience.h"
#include "../../script/lib/ToolsFakeHost.h"
#include "script/lib/NPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Sexy;

namespace {

using Calls = std::vector<std::string>;

// One player and one host serve all the steps, so each step starts from the sounds the steps
// before it left running.
TEST(LevelAmbience, BackgroundSoundOfEachLocationInTurn)
{
    tptest::FakeScriptHost host;
    host.soundIds = {{"SND_UFO_AMBIENCE", 9}, {"SND_FON", 3}, {"SND_RAIN", 4}};
    NPlayer player;
    struct Step {
        const char* what;
        bool hasFonSound;
        const char* fonSound;
        int32_t episode, level, location;
        bool ufoCrystalTaken;
        Calls calls;  // the sound managers' calls: "loop id" starts a loop, "fade id" fades one out
    };
    // The order matters. "Crystal taken" asks for SND_RAIN while SND_FON plays and gets no calls,
    // so the whole update is skipped; the next step shows it, as SND_FON is still current and only
    // the hum, 9, fades.
    const Step steps[] = {
        {"plain location: no hum to stop", true, "SND_FON", 2, 6, 0, false, {"loop 3"}},
        {"no setting", false, "SND_RAIN", 2, 6, 1, false, {}},
        {"UFO sublevel", true, "SND_RAIN", 2, 6, 3, false, {"loop 9", "fade 3", "loop 4"}},
        {"leaving it", true, "SND_FON", 2, 6, 1, false, {"fade 9", "fade 4", "loop 3"}},
        {"empty setting keeps the sound", true, "", 2, 6, 2, false, {}},
        {"back in the UFO sublevel", true, "", 2, 6, 3, false, {"loop 9"}},
        {"crystal taken: no change", true, "SND_RAIN", 2, 6, 3, true, {}},
        {"location 3, other level", true, "SND_FON", 2, 5, 3, false, {"fade 9"}},
        {"other episode", true, "SND_RAIN", 1, 6, 3, false, {"fade 3", "loop 4"}},
    };

    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Only the log is emptied, so a step compares its own calls while the player's sounds
        // carry over.
        host.sounds.calls.clear();
        LocationAmbience where;
        where.hasFonSound = step.hasFonSound;
        where.fonSound = step.fonSound;
        where.episode = step.episode;
        where.level = step.level;
        where.location = step.location;
        where.ufoCrystalTaken = step.ufoCrystalTaken;
        UpdateLocationAmbience(&player, where);
        Calls calls;
        for (const std::string& call : host.sounds.calls) {
            // The id lies between the first and last space; with a single space the length wraps
            // to npos and the rest of the string is taken.
            const std::string id = call.substr(call.find(' ') + 1, call.rfind(' ') - call.find(' ') - 1);
            calls.push_back((call.rfind("LoopSample", 0) == 0 ? "loop " : "fade ") + id);
        }
        // Order counts too: the hum's change comes before the background's, and the old background
        // fades before the new one loops.
        EXPECT_EQ(calls, step.calls);
    }
    EXPECT_EQ(player.GetFonSoundName(), "SND_RAIN");
}

TEST(LevelAmbience, RedGemCoefficient)
{
    // The values follow 1 + (gems + 1) / 8: 3 gems give 1.5, and -1 gives exactly 1. The count
    // 2^40 would give 1.125 if cut to 32 bits.
    const struct {
        int64_t gems;
        float coefficient;
    } cases[] = {{0, 1.125f}, {3, 1.5f}, {-1, 1.0f}, {7, 2.0f}, {int64_t{1} << 40, 137438953473.125f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(RedGemCoefficient(c.gems), c.coefficient) << c.gems;
}

}  // namespace
