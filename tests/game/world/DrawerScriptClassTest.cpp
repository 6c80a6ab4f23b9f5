// "Drawer_class" driven from a level's scripts: each item's "Drawer" reaches the item's own drawer;
// names as a string or a list, values in thousandths, both forms of "PlayAnimationOnce", the modifier
// methods, and a call after the item's native side is gone.

#include "../draw/DrawTestSupport.h"
#include "ItemScriptSupport.h"
#include "game/draw/ImageMember.h"
#include "game/draw/TweenedModifiers.h"
#include "script/services/NMsgSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Sexy;
using worldtest::ItemWorld;

namespace {

const char* const kLook = R"(<v>
  <img uid='a' name='body' image='ANIM' animated='1' subtype='no_bump'/>
  <img uid='b' name='roof' image='STILL'/>
  <img uid='c' name='flag' image='STILL'/>
  <img uid='d' name='click_only' image='STILL'/>
  <img uid='e' name='tree' image='STILL'/>
</v>)";

class DrawerScriptClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.AddAnimAndStill();
        look = drawtest::ReadVariant(kLook);
        item = world.Item<DifferentItem>(1, 1);
        item->drawer.Build(&look.images, &look.effects);
        item->drawer.SetOwner(item.get());
        world.Give("ITEM", item);
        ASSERT_TRUE(world.Run("t = Tree(ITEM)\n")) << world.Error();
        // The recorder alone hears the item's messages (the script's handler wants parameters these lack).
        item->messages.RemoveAllListeners();
        item->messages.AddListener(&recorder);
        world.SetBuiltin("D",
                         tinypy::tp_get(world.tp, item->GetVmItem()->GetObject(), tinypy::tp_make_string("Drawer")));
    }
    bool Run(const std::string& body) { return world.Run(body); }
    LayerMember* Member(const char* name) { return (*item->drawer.FindByName(name))[0].GetRawPointer(); }
    ImageMember* Image(const char* name) { return static_cast<ImageMember*>(Member(name)); }
    std::vector<std::string> Messages(int updates)
    {
        for (int i = 0; i < updates; ++i) item->drawer.Update(10);
        item->messages.Update(0);
        std::vector<std::string> got;
        got.swap(recorder.got);
        return got;
    }

    drawtest::FakeImageHost host;
    ItemWorld world;
    drawtest::Variant look;
    yasper::ptr<DifferentItem> item;
    drawtest::MessageRecorder recorder;
};

TEST_F(DrawerScriptClassTest, SelectorMethodsTakeNamesAndThousandths)
{
    ASSERT_TRUE(Run("D.ShowImages(['roof', 'click_only'], 0)\n"
                    "D.ShowImages('flag', 0)\n"
                    "D.ShowImages('flag')\n"
                    "D.ShowImages(5, 0)\n"
                    "D.SetImagesAlpha('roof', 500)\n"
                    "D.SetImagesScale('flag', 1500)\n"
                    "D.SetAnimBoost('', 2000)\n"
                    "D.ColorizeImages(['roof'], 16711680, 0)\n"
                    "D.HighlightImages('flag')\n"
                    "D.SetShaded(['flag'])\n"
                    "D.SetSequence('body', 2)\n"
                    "D.Hide(1)\n"
                    "print(D.IsHided(), D.IsPartiallyInFog())\n"))
        << world.Error();
    EXPECT_FALSE(Member("roof")->IsVisible());
    EXPECT_TRUE(Member("click_only")->IsVisible());
    EXPECT_TRUE(Member("flag")->IsVisible());
    EXPECT_TRUE(Member("body")->IsVisible());
    EXPECT_FLOAT_EQ(Member("roof")->GetAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(Member("flag")->GetScale(), 1.5f);
    for (LayerMember* member : item->drawer.GetMembers()) EXPECT_EQ(member->GetSpeed(), 2.0f);
    EXPECT_EQ(Member("roof")->GetColour(), 0xFFFF0000u);
    EXPECT_EQ(Member("roof")->GetHighlight(), 0.0f);
    EXPECT_FLOAT_EQ(Member("flag")->GetHighlight(), 0.2f);
    EXPECT_TRUE(Member("flag")->IsShaded());
    EXPECT_EQ(Image("body")->GetSequence(), 2);
    EXPECT_TRUE(item->drawer.IsHidden());
    EXPECT_EQ(profiletest::Printed(), std::vector<std::string>{"1 0"});

    // Partly in fog answers 1, wholly in fog 0.
    item->partlyInFog = true;
    ASSERT_TRUE(Run("print(D.IsPartiallyInFog())\n")) << world.Error();
    EXPECT_EQ(profiletest::Printed(), std::vector<std::string>{"1"});
    item->inFog = true;
    ASSERT_TRUE(Run("print(D.IsPartiallyInFog())\n")) << world.Error();
    EXPECT_EQ(profiletest::Printed(), std::vector<std::string>{"0"});
}

TEST_F(DrawerScriptClassTest, PlayAnimationOnceInBothForms)
{
    ASSERT_TRUE(Run("D.ShowImages('body', 0)\nD.PlayAnimationOnce('body', 800)\n")) << world.Error();
    EXPECT_TRUE(Image("body")->IsVisible());
    EXPECT_EQ(Image("body")->GetTotal(), 800);
    EXPECT_EQ(Messages(100), std::vector<std::string>{});
    EXPECT_TRUE(Image("body")->IsWaiting());

    ASSERT_TRUE(Run("D.PlayAnimationOnce('body', 'built', 'hut', 50, 'half')\n")) << world.Error();
    EXPECT_EQ(Image("body")->GetTotal(), 1000);
    EXPECT_EQ(Messages(50), std::vector<std::string>{"half:"});
    EXPECT_EQ(Messages(50), std::vector<std::string>{"built:hut"});

    ASSERT_TRUE(Run("D.StopAnimation('body', 25)\nD.AddAnimationEvent(['body'], 10, 'x')\nD.ResetAnimTime('body')\n"))
        << world.Error();
    EXPECT_TRUE(Image("body")->IsStopped());
    EXPECT_EQ(Image("body")->GetTime(), 0);
}

TEST_F(DrawerScriptClassTest, ModifierMethods)
{
    // A bump skips "no_bump" members: on an item whose only picked member is one, nothing lasts.
    ASSERT_EQ(Image("body")->GetSubtype(), "no_bump");
    ASSERT_TRUE(item->drawer.GetModifiers().empty());
    ASSERT_TRUE(Run("D.ScaleBump('body', {'x': 1, 'y': 2})\n")) << world.Error();
    EXPECT_TRUE(item->drawer.GetModifiers().empty());
    ASSERT_TRUE(Run("D.ScaleBump(['body', 'roof'], {'x': 1, 'y': 2}, 400, 1.05, 'quad')\n")) << world.Error();
    ASSERT_EQ(item->drawer.GetModifiers().Count(), 1);
    EXPECT_EQ(item->drawer.GetModifiers()[0]->GetMembers().Count(), 1);

    // ResIn: a scale-in over 1000 ms and a fade-in over 300 ms.
    ASSERT_TRUE(Run("D.ResIn('flag', {'x': 0, 'y': 0}, 1000, 'linear')\n")) << world.Error();
    ASSERT_EQ(item->drawer.GetModifiers().Count(), 3);
    auto* scaleIn = dynamic_cast<ScaleInModifier*>(item->drawer.GetModifiers()[1]);
    auto* showIn = dynamic_cast<ShowInModifier*>(item->drawer.GetModifiers()[2]);
    ASSERT_TRUE(scaleIn && showIn);
    EXPECT_EQ(Member("flag")->GetScale(), 0.0f);
    EXPECT_EQ(Member("flag")->GetAlpha(), 0.0f);
    Messages(30);
    EXPECT_EQ(Member("flag")->GetAlpha(), 1.0f);
    EXPECT_EQ(item->drawer.GetModifiers().Count(), 2);  // the fade-in ended at 300 ms
    EXPECT_NEAR(scaleIn->GetValue(), 0.3f, 1e-4f);
    Messages(10);
    EXPECT_EQ(item->drawer.GetModifiers().Count(), 1);  // the bump at 400 ms
    Messages(60);
    EXPECT_EQ(Member("flag")->GetScale(), 1.0f);
    EXPECT_TRUE(item->drawer.GetModifiers().empty());

    // Blinks and fades are kept even without members; the fade-out tells the item at its end.
    ASSERT_TRUE(Run("D.Blink('nobody', 1)\nD.BlinkEx('roof', 100.0, 2, 65280, 0.8)\nD.ShowIn('roof')\n"
                    "D.ShowOut(['flag'], 100)\n"))
        << world.Error();
    EXPECT_EQ(item->drawer.GetModifiers().Count(), 4);
    // A phase that ends inside a modifier step hands the rest of the step to no one: the blink of two
    // 250 ms phases ends after 520 ms.
    EXPECT_EQ(Messages(60), std::vector<std::string>{"item_is_hidden:"});
    EXPECT_TRUE(item->drawer.GetModifiers().empty());
    EXPECT_EQ(Member("flag")->GetAlpha(), 0.0f);

    // Tree mode: one sway for every member switched; none when nothing switched.
    ASSERT_TRUE(Run("D.SetTreeMode(['tree', 'click_only'], 60.0, 4.0, 0.5)\nD.SetTreeMode('tree', 60.0)\n"))
        << world.Error();
    ASSERT_EQ(item->drawer.GetModifiers().Count(), 1);
    EXPECT_TRUE(Member("tree")->IsTreeMode());
    EXPECT_FALSE(Member("click_only")->IsTreeMode());
}

TEST_F(DrawerScriptClassTest, WrongArgumentsAndAGoneItemRaiseScriptErrors)
{
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"D.SetImagesAlpha(5, 500)", "(tp_type) TypeError: unexpected type"},
        {"D.SetImagesAlpha('roof', 'half')", "(tp_type) TypeError: unexpected type"},
        {"D.SetFrame('roof')", "(_tp_list_pop) KeyError: index out of bounds"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Run(std::string(c.call) + "\n")) << c.call;
        EXPECT_EQ(world.Error(), c.error) << c.call;
    }
    // The item's native side goes: its holders are cleared and the drawer is out of reach.
    item->GetVmItem()->GetHolderLinks().ClearAll();
    EXPECT_FALSE(Run("D.ShowImages('roof', 0)\n"));
    EXPECT_EQ(world.Error(), "(GetNative) TypeError: the object's native object is gone");
    EXPECT_TRUE(Member("roof")->IsVisible());
}

}  // namespace
