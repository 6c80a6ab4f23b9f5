// GetGlobalSound: the resource name goes through the application's name table, then to the resource
// manager's sound getter (raising when asked to) or its quiet lookup.

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "framework/widgets/GlobalSound.h"
#include "framework/widgets/ResourceManagerException.h"

using namespace Sexy;

namespace {

class SoundTableHost : public widgets_test::WidgetHostStub {
public:
    std::u16string ResolveGlobalName(const std::string& name) override
    {
        return u"SOUND_" + std::u16string(name.begin(), name.end());
    }
    int GetSoundThrow(const std::u16string& id) override
    {
        if (id == u"SOUND_click") return 12;
        return WindowlessWidgetsHost::GetSoundThrow(id);
    }
    int FindSound(const std::u16string& id) override { return id == u"SOUND_click" ? 12 : -1; }
};

TEST(GlobalSoundTest, ResolvesTheNameThenAsksTheResourceManager)
{
    SoundTableHost host;
    SetWidgetsHost(&host);
    EXPECT_EQ(GetGlobalSound("click", true), 12);
    EXPECT_EQ(GetGlobalSound("click", false), 12);
    EXPECT_EQ(GetGlobalSound("missing", false), -1);
    EXPECT_THROW(GetGlobalSound("missing", true), ResourceManagerException);
    SetWidgetsHost(nullptr);
}

}  // namespace
