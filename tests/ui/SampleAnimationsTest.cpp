#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/widgets/SexyImage.h"
#include "ui/UiTestSupport.h"
#include "ui/XmlEffect.h"

namespace {

class SampleAnimationsTest : public ui_test::EffectTest {};

std::vector<std::string> SampleNames()
{
    std::vector<std::string> names;
    const std::string folder = std::string(HARROWIND_SOURCE_DIR) + "/data/res/animations";
    // A folder that cannot be opened gives an empty list, which EverySampleLoads turns into a
    // failure.
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string file = entry->d_name;
            // The size test keeps the subtraction from wrapping on entries such as ".";
            // "ui_pop.xml" has 10 characters, is compared from index 6 and yields "ui_pop".
            if (file.size() > 4 && file.compare(file.size() - 4, 4, ".xml") == 0)
                names.push_back(file.substr(0, file.size() - 4));
        }
        closedir(dir);
    }
    return names;
}

}  // namespace

TEST_F(SampleAnimationsTest, EverySampleLoads)
{
    const std::vector<std::string> names = SampleNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        ui_test::WriteAnimation(
            name, enginetest::readText(std::string(HARROWIND_SOURCE_DIR) + "/data/res/animations/" + name + ".xml"));
        Sexy::XmlEffect effect;
        EXPECT_TRUE(effect.Load(name)) << name;
    }
}

// The effects scripts start on screens: each starts with its images found, runs its program to a "stop"
// and ends by itself within ten seconds of 10 ms updates.
TEST_F(SampleAnimationsTest, ScriptEffectsStartAndEndByThemselves)
{
    const std::vector<std::string> names = {"ui_pop", "star_burst"};
    std::vector<std::unique_ptr<Sexy::SexyImage>> images;
    for (const char16_t* id : {u"IMG_FLY_COIN", u"IMG_I_BONUS_ICONS", u"IMG_FX_CROSS", u"IMG_SUN_RAY"}) {
        images.push_back(std::make_unique<Sexy::SexyImage>());
        images.back()->SetColumns(4);
        // The host gets a bare pointer; the vector keeps the picture alive.
        mHost.AddImage(id, images.back().get());
    }
    for (const std::string& name : names) {
        ui_test::WriteAnimation(
            name, enginetest::readText(std::string(HARROWIND_SOURCE_DIR) + "/data/res/animations/" + name + ".xml"));
        ui_test::RecordingListener listener;
        Sexy::XmlEffect effect;
        ASSERT_TRUE(effect.Load(name)) << name;
        effect.SetListener(&listener);
        effect.Restart();
        EXPECT_TRUE(effect.IsAlive()) << name;
        EXPECT_NE(effect.GetImage(), nullptr) << name;
        // The step count is a cap: an effect that never ends fails below instead of hanging the
        // test.
        for (int i = 0; i < 1000 && effect.IsAlive(); i++) effect.Update(10);
        EXPECT_FALSE(effect.IsAlive()) << name;
        ASSERT_FALSE(listener.calls.empty()) << name;
        EXPECT_EQ(std::get<1>(listener.calls.back()), "stop") << name;
    }
    EXPECT_FALSE(mLog.contains("not found")) << mLog.text();
    EXPECT_FALSE(mLog.contains("failed")) << mLog.text();
}
