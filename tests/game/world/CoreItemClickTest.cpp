// The core item's click areas from real hit masks: parts tried in name order before the click rectangle,
// hidden parts, fog and revealing, items that do not take the mouse, an empty rectangle, and buttons.
//
// The well of core_items.xml stands at column 3, row 4 (pixel 77, 35). Its solid masks are centred on
// their entries' positions: "body" 16 x 16 at (0, 0), "roof" 8 x 8 at (0, -8), "button" 8 x 8 at
// (16, 0), the hidden "flag" 8 x 8 at (0, 16); "deco" has no mask; the click rectangle is
// (-20, -20, 40 x 10).

#include "CoreItemSupport.h"

using namespace Sexy;
using namespace worldtest;

namespace {

class CoreItemClicks : public CoreItemWorld {
protected:
    void SetUp() override
    {
        CoreItemWorld::SetUp();
        well = FromTemplate<DifferentItem>({{"name", "well"}, {"pos", "3;4"}});
        well->revealed = true;
        well->inFog = false;
        well->partlyInFog = false;
    }

    // Map pixels of a point given relative to the well.
    float X(int32_t local) const { return 77.0f + static_cast<float>(local); }
    float Y(int32_t local) const { return 35.0f + static_cast<float>(local); }

    std::vector<std::string> Clicks() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < well->messages.GetQueueSize(); ++i)
            out.push_back(well->messages.GetQueued(i)->name + ":" + well->messages.GetQueued(i)->param1);
        return out;
    }

    void ShowButton(bool shown)
    {
        for (const auto& member : *well->drawer.FindByName("button")) member->SetVisible(shown);
    }

    yasper::ptr<DifferentItem> well;
};

TEST_F(CoreItemClicks, PartsByNameThenTheRectangle)
{
    std::vector<std::string> names;
    for (const auto& part : well->clickParts) names.push_back(part.first);
    EXPECT_EQ(names, (std::vector<std::string>{"body", "button", "flag", "roof"}));  // "deco" has no mask
    ASSERT_EQ(well->buttonMatrices.size(), 1u);

    const struct {
        int32_t x, y;
        const char* part;   // PartAt
        const char* click;  // Click
    } cases[] = {
        {0, 0, "body", "body"},
        {0, -6, "body", "body"},   // on body and roof: the first name wins
        {0, -11, "roof", "roof"},  // on roof and rectangle: the part wins
        {-18, -18, "_click_rect_", "_click_rect_"},
        {-18, -11, "_click_rect_", "_click_rect_"},
        {-18, -10, "", ""},  // just below the rectangle
        {17, 1, "button", "button"},
        {0, 17, "", "flag"},  // a hidden part only clicks
        {-16, 0, "", ""},     // "deco" has no mask
        {40, 40, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(well->PartAt(X(c.x), Y(c.y)), c.part) << c.x << "," << c.y;
        EXPECT_EQ(well->Click(X(c.x), Y(c.y)), c.click) << c.x << "," << c.y;
    }
    // Every hit queued its "click"; PartAt queued nothing.
    EXPECT_EQ(Clicks(), (std::vector<std::string>{"click:body", "click:body", "click:roof", "click:_click_rect_",
                                                  "click:_click_rect_", "click:button", "click:flag"}));
}

TEST_F(CoreItemClicks, FogUnrevealedAndInactiveItems)
{
    const struct {
        const char* what;
        bool revealed, inFog, partlyInFog;
    } hidden[] = {{"unrevealed", false, false, false}, {"in fog", true, true, false}, {"partly", true, false, true}};
    for (const auto& c : hidden) {
        well->revealed = c.revealed;
        well->inFog = c.inFog;
        well->partlyInFog = c.partlyInFog;
        EXPECT_EQ(well->PartAt(X(0), Y(0)), "") << c.what;
        EXPECT_EQ(well->Click(X(0), Y(0)), "") << c.what;
        EXPECT_FALSE(well->IsButtonAt(X(16), Y(0))) << c.what;
        EXPECT_FALSE(well->ClickButton(X(16), Y(0))) << c.what;
    }
    well->revealed = true;
    well->inFog = false;
    well->partlyInFog = false;
    well->mouseActive = false;
    EXPECT_EQ(well->PartAt(X(0), Y(0)), "body");
    EXPECT_EQ(well->Click(X(0), Y(0)), "_inactive_");
    EXPECT_EQ(well->Click(X(-18), Y(-18)), "_inactive_");
    EXPECT_EQ(well->Click(X(40), Y(40)), "");
    EXPECT_TRUE(well->IsButtonAt(X(16), Y(0)));
    EXPECT_FALSE(well->ClickButton(X(16), Y(0)));
    EXPECT_TRUE(Clicks().empty());
}

TEST_F(CoreItemClicks, ButtonsAnswerWhileShown)
{
    EXPECT_TRUE(well->IsButtonAt(X(16), Y(0)));
    EXPECT_FALSE(well->IsButtonAt(X(0), Y(0)));
    EXPECT_TRUE(Clicks().empty());
    EXPECT_TRUE(well->ClickButton(X(19), Y(3)));
    EXPECT_FALSE(well->ClickButton(X(21), Y(0)));
    EXPECT_EQ(Clicks(), (std::vector<std::string>{"click:button"}));
    ShowButton(false);
    EXPECT_FALSE(well->IsButtonAt(X(16), Y(0)));
    EXPECT_FALSE(well->ClickButton(X(16), Y(0)));
    EXPECT_EQ(well->PartAt(X(16), Y(0)), "");
    EXPECT_EQ(well->Click(X(16), Y(0)), "button");  // the click test does not ask
}

TEST_F(CoreItemClicks, AVariantSwitchRebuildsTheAreas)
{
    // "dry" keeps the images but its rectangle has no width.
    ASSERT_TRUE(well->SwitchVariant(well, "dry"));
    EXPECT_EQ(well->clickParts.size(), 4u);
    EXPECT_EQ(well->PartAt(X(-18), Y(-18)), "");
    EXPECT_EQ(well->Click(X(-18), Y(-18)), "");
    EXPECT_EQ(well->PartAt(X(0), Y(0)), "body");
    // Without clickable images there are no areas left.
    well->variant = well->variant->Clone();
    well->variant->images = yasper::ptr<NVariant::ImageDict>(new NVariant::ImageDict());
    well->BuildClickAreas();
    EXPECT_TRUE(well->clickParts.empty());
    EXPECT_TRUE(well->buttonMatrices.empty());
    EXPECT_EQ(well->PartAt(X(0), Y(0)), "");
}

}  // namespace
