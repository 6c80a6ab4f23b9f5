// The application object's accessors that need no window: language texts in quotes, the player data
// handed out only while a level game is open, the resource group list.

#include "app/GameApp.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"

#include <gtest/gtest.h>

#include <map>

using namespace Sexy;

namespace {

class LangApp : public GameApp {
public:
    std::u16string GetGlobalString(const std::string& id) override { return texts[id]; }
    std::map<std::string, std::u16string> texts;
};

}  // namespace

TEST(GameAppTest, LanguageTextsLoseOnlyTheirSurroundingQuotes)
{
    LangApp app;
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"\"Hello\"", u"Hello"},
        {u"\"a \"b\" c\"", u"a \"b\" c"},
        {u"\"", u""},
        {u"\"\"", u""},
        {u"\"open", u"\"open"},
        {u"plain", u"plain"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        app.texts["ID"] = c.first;
        EXPECT_EQ(app.GetLangText("ID"), c.second);
    }
}

TEST(GameAppTest, PlayerDataIsHandedOutOnlyWithALevelGame)
{
    LangApp app;
    new UserStat();  // installs itself as the instance, which owns it
    ASSERT_TRUE(UserStat::Instance().IsValid());
    EXPECT_FALSE(app.GetUserStat().IsValid()) << "the main menu has no level game";
    EXPECT_FALSE(app.GetUserLevelInfo().IsValid());
    EXPECT_FALSE(app.IsLevelGameRegistered());
    UserStat::ReleaseInstance();
}

TEST(GameAppTest, ResourceGroupsInLoadingOrder)
{
    const std::vector<std::u16string> expected = {u"SOUNDS",           u"MAIN_MENU",    u"MAP_MENU",
                                                  u"INGAME_INTERFACE", u"COMICS",       u"MENU",
                                                  u"LEVELS_SHARED",    u"COMICS_DEBUG", u"TUTORIAL"};
    EXPECT_EQ(GameApp::ResourceGroups(), expected);
}
