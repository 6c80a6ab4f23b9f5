/*
 * Runs small scripts against the UI object and checks what they did to the interface behind it.
 * Each test builds a world, binds the script side to it, runs calls as text and then reads script
 * variables back with Text and Number or looks at the C++ widgets. Calls that start slides or send
 * messages show their result only after Ticks, while stored values can be read at once. The last
 * tests cover calls that must fail, by comparing the exact error text.
 */
#include "HudSupport.h"

#include "game/profile/UserLevelInfo.h"
#include "script/bridge/NativeWrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hudtest::HudWorld;

// The cast gives null for a widget that is not a sliding panel. The callers use the result
// unchecked, so pass only ids of sliding panels.
Sexy::SlideWidget* PanelOf(HudWorld& world, const char* id)
{
    return dynamic_cast<Sexy::SlideWidget*>(world.hud->GetWidget(id));
}

std::string State(HudWorld& world, const char* id)
{
    return PanelOf(world, id)->GetState().c_str();
}

TEST(UiScriptClassTest, AWidgetHandleStandsForItsIdInEveryWidgetMethod)
{
    HudWorld world;
    world.Bind();
    world.Join();
    // The size is set by hand so that the script's GetWidth and GetHeight have known numbers, 120
    // and 30, to return.
    PanelOf(world, "gold_bar")->Resize(0, 0, 120, 30);
    // The handle in gold and the plain id are used in turn for the same panel. For an unknown id
    // the calls here do not fail: the reads give None and EnableWidget does nothing. Other
    // methods, such as Slide, raise an error for such an id.
    ASSERT_TRUE(world.Run("gold = UI.GetWidget('gold_bar')\n"
                          "missing = str(UI.GetWidget('no_such_panel'))\n"
                          "w = UI.GetWidth(gold)\n"
                          "h = UI.GetHeight('gold_bar')\n"
                          "UI.InitSlide(gold, 10, 20, 'down', 100, 'quart', 'out')\n"
                          "UI.SetSlideHasContent(gold, 0.7)\n"
                          "UI.Slide(gold, 5, 6)\n"
                          "none_w = str(UI.GetWidth('no_such_panel'))\n"
                          "hidden = UI.IsTotalHidden(gold)\n"
                          "UI.EnableWidget(gold, 0)\n"
                          "UI.EnableWidget('no_such_panel', 0)\n"
                          "where = UI.GetLocationInfo()\n"
                          "level = UI.GetLevelIndex()\n"
                          "same = where[0] == level[0] and where[1] == level[1]\n"))
        << world.Error();
    EXPECT_EQ(world.Text("missing"), "None");
    EXPECT_EQ(world.Number("w"), 120);
    EXPECT_EQ(world.Number("h"), 30);
    EXPECT_EQ(world.Text("none_w"), "None");
    EXPECT_EQ(world.Number("hidden"), 1) << "the slide starts on the next update";
    EXPECT_EQ(world.Number("same"), 1);
    EXPECT_TRUE(PanelOf(world, "gold_bar")->mDisabled);
    world.Ticks(1);
    EXPECT_EQ(State(world, "gold_bar"), "showing") << "a content flag of 0.7 counts as set";
}

// The script hides the workers' and the chest's clouds (build mode does, so that they do not cover the
// preview's red tip) and the foreman's tutorial cloud (its step done); each hides its own cloud only.
TEST(UiScriptClassTest, TheScriptHidesTheWorkersTheChestsAndTheTutorialCloudsEachItsOwn)
{
    HudWorld world;
    world.Bind();
    world.Join();
    Sexy::CloudWidget* top = world.hud->GetTopCloud();
    Sexy::CloudWidget* chest = world.hud->GetChestCloud();
    Sexy::CloudWidget* tutorial = world.hud->GetTutorialCloud();
    // Pairs each script call with the one cloud it may hide; the loop expects the other two to
    // stay up.
    const struct {
        const char* call;
        Sexy::CloudWidget* hidden;
    } cases[] = {{"UI.HideTopText()\n", top}, {"UI.HideChestText()\n", chest}, {"UI.HideTutorialText()\n", tutorial}};
    for (const auto& c : cases) {
        // All three clouds are shown again in each round, since the round before hid one of them.
        // The long duration keeps a cloud from ending by itself, so a cloud that is gone was
        // hidden by the call.
        world.hud->ShowTopText(100, 50, "HELLO", 100000, "", 0);
        world.hud->ShowChestText(330, 280, "HELLO", 100000, "", 2);
        world.hud->ShowTutorialText(600, 300, "HELLO", 100000, "", 1);
        world.Ticks(100);
        ASSERT_TRUE(top->IsShown() && chest->IsShown() && tutorial->IsShown());
        ASSERT_TRUE(world.Run(c.call)) << world.Error();
        // The clouds are checked only after some ticks, which give the hidden one time to go.
        world.Ticks(20);
        for (Sexy::CloudWidget* cloud : {top, chest, tutorial})
            EXPECT_EQ(cloud->IsShown(), cloud != c.hidden) << c.call << " " << cloud->mName;
    }
}

// The help bubble takes the level's advice as one text id or as a list of them, one text after the other in
// one paragraph; the script hides the bubble at once (the pause menu opens), and asks for that harmlessly
// when none is up.
TEST(UiScriptClassTest, TheHelpBubbleTakesAListOfAdviceAndTheScriptHidesIt)
{
    HudWorld world;
    world.Bind();
    world.Join();
    Sexy::HelpWidget* help = world.hud->GetHelpCloud();
    ASSERT_TRUE(world.Run("UI.HideHelpText()\n")) << world.Error();
    EXPECT_FALSE(world.hud->IsHelpBubbleShown());
    ASSERT_TRUE(world.Run("UI.ShowHelpText(262, 52, ['FIRST_ADVICE', 'SECOND_ADVICE'], 9000, 0)\n")) << world.Error();
    EXPECT_EQ(help->GetTextIds(), (std::vector<std::string>{"FIRST_ADVICE", "SECOND_ADVICE"}));
    EXPECT_NE(help->GetText().find(u"FIRST_ADVICE SECOND_ADVICE"), std::u16string::npos);
    world.Ticks(20);
    ASSERT_TRUE(world.hud->IsHelpBubbleShown());
    ASSERT_TRUE(world.Run("UI.HideHelpText()\n")) << world.Error();
    // No tick runs between the script's call and these checks, so the bubble has to vanish within
    // the call itself, without a fade.
    EXPECT_FALSE(world.hud->IsHelpBubbleShown());
    EXPECT_EQ(help->GetAlpha(), 0.0f) << "drawn on under the pause menu";
    ASSERT_TRUE(world.Run("UI.ShowHelpText(262, 52, 'ONE_ADVICE', 9000, 0)\n")) << world.Error();
    EXPECT_EQ(help->GetTextIds(), std::vector<std::string>{"ONE_ADVICE"});
    EXPECT_FALSE(world.Run("UI.ShowHelpText(262, 52, 7, 9000, 0)\n")) << "a number is neither";
}

// A refusal that names amounts (what the stock lacks) comes to the workers' cloud as a rich text of parts;
// a text id still comes as a text.
TEST(UiScriptClassTest, TheWorkersCloudTakesARichTextOfPartsOrATextId)
{
    HudWorld world;
    world.Bind();
    world.Join();
    // The parts are joined in order: the text, a space, the digits 15 and a comma give "SHORT_OF
    // 15,". A part that needs a value is a list of kind and value; one that needs none is a bare
    // word.
    ASSERT_TRUE(
        world.Run("UI.ShowTopText(100, 50, [['text', 'SHORT_OF'], 'space', ['digit', 15], 'comma'], 3000, '', 1)\n"))
        << world.Error();
    EXPECT_NE(world.hud->GetTopCloud()->GetText().find(u"SHORT_OF 15,"), std::u16string::npos);
    // An id without a text of its own appears as the id itself, which lets the test look for it in
    // the cloud.
    ASSERT_TRUE(world.Run("UI.ShowTopText(100, 50, 'NO_SUCH_TEXT_ID', 3000, '', 1)\n")) << world.Error();
    EXPECT_NE(world.hud->GetTopCloud()->GetText().find(u"NO_SUCH_TEXT_ID"), std::u16string::npos);
    EXPECT_FALSE(world.Run("UI.ShowTopText(100, 50, 7, 3000, '', 1)\n")) << "a number is neither";
}

TEST(UiScriptClassTest, ShowSlideTruncatesItsFlagAndAPanelWithoutContentStaysOut)
{
    HudWorld world;
    world.Bind();
    PanelOf(world, "bonus_2")->Resize(0, 0, 50, 50);
    // ShowSlide cuts 0.7 down to 0, so the panel has no content and the Slide that follows cannot
    // bring it out. SetSlideHasContent differs: there 0.7 counts as set.
    ASSERT_TRUE(world.Run("UI.InitSlide('bonus_2', 0, 0, 'left', 100, 'quart', 'out')\n"
                          "UI.ShowSlide('bonus_2', 0.7)\n"
                          "UI.Slide('bonus_2')\n"))
        << world.Error();
    world.Ticks(2);
    EXPECT_FALSE(PanelOf(world, "bonus_2")->HasContent());
    EXPECT_EQ(State(world, "bonus_2"), "hidden");
    // The flag 1 gives the panel its content and starts the slide as well, so no separate Slide
    // call is needed before the next tick.
    ASSERT_TRUE(world.Run("UI.ShowSlide('bonus_2', 1)\n")) << world.Error();
    world.Ticks(1);
    EXPECT_EQ(State(world, "bonus_2"), "showing");
}

TEST(UiScriptClassTest, PanelInfoKeysStoreWhatTheScriptGave)
{
    HudWorld world;
    world.Bind();
    world.Join();
    // The calls cover the odd inputs of each setter. The count 4.9 is cut to 4, and an unknown key
    // is accepted without an error. The template for task_1 is empty although a selector comes
    // with it. unit_2 is set twice, the second time with an empty avatar. The face bar's text
    // splits at the comma into image name and cel, and without a comma the cel is 0.
    ASSERT_TRUE(world.Run("UI.SetTaskInfo('task_1', 'uid', '')\n"
                          "UI.SetTaskInfo('task_1', 'npc_uid', 'farmer_3')\n"
                          "UI.SetTaskInfo('task_1', 'template', '', 'level_2')\n"
                          "UI.SetTaskInfo('task_1', 'count_ne', 4.9)\n"
                          "UI.SetTaskInfo('task_1', 'no_such_key')\n"
                          "UI.SetTaskInfo('task_2', 'template', 'well1:built', 'level_1')\n"
                          "UI.SetUnitInfo('unit_1', 'IMG_FACE', 2, 'worker_1', 1, 'Bob')\n"
                          "UI.SetUnitInfo('unit_2', 'IMG_FACE', 2, 'worker_2', 1, 'Ann')\n"
                          "UI.SetUnitInfo('unit_2', '', 5, 'worker_9', 1, 'x')\n"
                          "UI.SetFaceBarInfo('face_bar', 'IMG_FACES,3', 'general')\n"
                          "UI.SetFaceBarInfo('enemy_bar', 'IMG_RIVAL', 'rival', 1)\n"))
        << world.Error();
    // Panel ids count from 1 and the getters from 0, so task_1 is GetTaskSlide(0) and unit_2 is
    // GetUnitSlide(1).
    const Sexy::TaskSlide* first = world.hud->GetTaskSlide(0);
    EXPECT_EQ(first->GetTaskUid(), "-1") << "an empty uid is stored as -1";
    EXPECT_EQ(first->GetNpcUid(), "farmer_3");
    EXPECT_FALSE(first->GetTaskTemplate().IsValid());
    EXPECT_EQ(first->GetImageSelector(), "") << "an empty template clears the selector too";
    EXPECT_EQ(first->GetCount(), 4);
    EXPECT_TRUE(world.hud->GetTaskSlide(1)->GetTaskTemplate().IsValid());
    EXPECT_EQ(world.hud->GetTaskSlide(1)->GetImageSelector(), "level_1");
    const Sexy::UnitSlide* unit1 = world.hud->GetUnitSlide(0);
    const Sexy::UnitSlide* unit2 = world.hud->GetUnitSlide(1);
    EXPECT_EQ(unit1->GetUid(), "worker_1");
    EXPECT_EQ(unit1->GetAvatarCel(), 2);
    EXPECT_TRUE(unit1->IsSelected());
    EXPECT_EQ(unit2->GetUid(), "worker_2") << "an empty avatar keeps the last unit's uid";
    EXPECT_FALSE(unit2->IsSelected());
    EXPECT_EQ(world.hud->GetFaceBar()->GetImageName(), "IMG_FACES");
    EXPECT_EQ(world.hud->GetFaceBar()->GetCel(), 3);
    EXPECT_EQ(world.hud->GetEnemyBar()->GetImageName(), "IMG_RIVAL");
    EXPECT_EQ(world.hud->GetEnemyBar()->GetCel(), 0);
    EXPECT_TRUE(PanelOf(world, "unit_1")->HasContent());
    EXPECT_FALSE(PanelOf(world, "unit_2")->HasContent()) << "an empty avatar takes the content away";

    ASSERT_TRUE(world.Run("UI.SetFaceBarInfo('face_bar', 'IMG_FACES,x7', 'general')\n")) << world.Error();
    EXPECT_EQ(world.hud->GetFaceBar()->GetCel(), 0) << "a cel that is not a number counts as 0";
}

TEST(UiScriptClassTest, TaskSlotsAreReadAndFreedThroughThePlayersLevelInfo)
{
    HudWorld world;
    world.Bind();
    // The slot is held here so that its state can still be read after the script has freed it.
    const yasper::ptr<Sexy::TaskSlot> slot = world.world.levelInfo->taskSlots[1];
    Sexy::AvDictionary<Sexy::AvString, Sexy::AvString> extra;
    extra["target"] = "house_7";
    slot->SetTask("IMG_TASK", 2, "hut2", extra);
    slot->SetCount(5);
    // Slot 1 is read in two ways: the default info carries the fixed fields, the extra info the
    // dictionary given to SetTask. The index 1.9 is cut to 1, so both calls reach the same slot.
    // The summary is built before FreeTaskSlot, which empties the slot.
    ASSERT_TRUE(world.Run("d = UI.GetTaskSlotDefaultInfo(1)\n"
                          "e = UI.GetTaskSlotExtraInfo(1.9)\n"
                          "summary = str(d['is_empty']) + ':' + str(d['count']) + ':' + str(d['index']) + ':' + "
                          "d['template_name'] + ':' + d['image_name'] + ':' + str(d['image_frame']) + ':' + "
                          "e['target']\n"
                          "UI.FreeTaskSlot(1)\n"))
        << world.Error();
    EXPECT_EQ(world.Text("summary"), "0:5:1:hut2:IMG_TASK:2:house_7");
    EXPECT_TRUE(slot->is_empty);
}

TEST(UiScriptClassTest, MessagesZonesAndGlobalsReachTheInterface)
{
    HudWorld world;
    world.Bind();
    // Missing arguments of SendMsg count as empty strings. The zone 'flat' has a height of 0 and
    // is not added, and ReplaceMoveZone changes 'left' in place, which leaves one zone in the
    // list.
    ASSERT_TRUE(world.Run("UI.SendMsg('ping', 'a', 'b', {'k': 'v'})\n"
                          "UI.SendMsg('short')\n"
                          "UI.AddMoveZone('left', 0, 0, 10, 768)\n"
                          "UI.AddMoveZone('flat', 0, 0, 10, 0)\n"
                          "UI.ReplaceMoveZone('left', 5, 5, 20, 20)\n"
                          "UI.AddSelfToGlobal('HUD')\n"
                          "same = HUD is UI\n"))
        << world.Error();
    EXPECT_TRUE(world.hud->GetMessages().HasMsg("ping", "a"));
    EXPECT_TRUE(world.hud->GetMessages().HasMsg("short", ""));
    ASSERT_EQ(world.hud->GetZonesWatcher().zones.size(), 1u);
    EXPECT_EQ(world.Number("same"), 1);
    // Taking the log empties it, so the comparison below sees only the lines of the next tick.
    // Messages wait in a queue and reach the script's handler on that tick, in the order they were
    // sent.
    world.TakeLog();
    world.Ticks(1);
    EXPECT_EQ(world.TakeLog(), (std::vector<std::string>{"on_msg:ping:a", "on_msg:short:"}));
}

TEST(UiScriptClassTest, ScriptSignalsRunOutAsSignalMessages)
{
    HudWorld world;
    world.Bind();
    // A tick counts 10 ms, so a signal of 20 ms is used up on the second. The third delivers its
    // message and also writes on_update with the 30 ms passed so far.
    ASSERT_TRUE(world.Run("UI.Signals.Add('ring', 20)\n")) << world.Error();
    world.TakeLog();
    world.Ticks(2);
    EXPECT_TRUE(world.TakeLog().empty());
    world.Ticks(1);
    EXPECT_EQ(world.TakeLog(), (std::vector<std::string>{"on_msg:signal_msg:ring", "on_update:30"}))
        << "the signal ran out on the 2nd update and its message came on the 3rd";
}

TEST(UiScriptClassTest, WrongWidgetsPanelKindsAndSlotIndexesRaiseScriptErrors)
{
    // Each row gives a call and the full error it must raise. The checks go in stages: first
    // whether the argument is an id or a handle, then whether the widget exists, then whether it
    // is the kind of panel the method needs. Slot indexes below 0 or past the end are refused, so
    // -1 does not mean the last slot. SendMsg(5) fails with another prefix, tp_type instead of
    // UI_class.
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"UI.InitSlide(UMgr, 0, 0, 'left', 1, 'quart', 'out')",
         "(UI_class) TypeError: a widget is given by its id or by a handle of this interface"},
        {"UI.Slide(42)", "(UI_class) TypeError: a widget is given by its id or by a handle of this interface"},
        {"UI.Slide('no_such_panel')", "(UI_class) KeyError: no widget of this interface has that id"},
        {"UI.Slide('idOverLayer')", "(UI_class) TypeError: the widget is not a sliding panel"},
        {"UI.SetTaskInfo('unit_1', 'uid', 'x')", "(UI_class) TypeError: the widget is not a task panel"},
        {"UI.SetUnitInfo(UI.GetWidget('task_1'), '', 0, '', 0, '')",
         "(UI_class) TypeError: the widget is not a unit panel"},
        {"UI.BindResName('res_wood', 'wood')", "(UI_class) TypeError: the widget is not a resource panel"},
        {"UI.BlinkFace('task_2', 3)", "(UI_class) TypeError: the widget is not a unit panel"},
        {"UI.FreeTaskSlot(3)", "(UI_class) IndexError: no task slot has that index"},
        {"UI.GetTaskSlotDefaultInfo(-1)", "(UI_class) IndexError: no task slot has that index"},
        {"UI.SendMsg(5)", "(tp_type) TypeError: unexpected type"},
    };
    for (const auto& c : cases) {
        // Every case gets a world of its own, so an error or a changed panel from one call cannot
        // affect the next.
        HudWorld world;
        world.Bind();
        EXPECT_FALSE(world.Run(std::string(c.call) + "\n")) << c.call;
        EXPECT_EQ(world.Error(), c.error) << c.call;
    }
}

TEST(UiScriptClassTest, AHandleOfAnotherInterfaceIsRefused)
{
    HudWorld world;
    world.Bind();
    Sexy::MainWidget other;
    tinypy::tp_machine* tp = world.Tp();
    // The handle points to a real task panel and carries the same type mark as the interface's own
    // handles, and its id exists in both interfaces. Only a check of which interface the widget
    // belongs to can tell it apart.
    const tinypy::tp_obj foreign =
        Sexy::WrapRawAsTpData<Sexy::Widget>(tp, other.GetWidget("task_1"), Sexy::MainWidget::kWidgetMagic);
    // Stored among the builtins, the handle can be reached by name from the script text that Run
    // executes.
    tinypy::tp_set(tp, tinypy::tp_get_builtins(tp), tinypy::tp_make_string("FOREIGN"), foreign);
    EXPECT_FALSE(world.Run("UI.Slide(FOREIGN)\n"));
    EXPECT_EQ(world.Error(), "(UI_class) TypeError: a widget is given by its id or by a handle of this interface");
    // The other interface's panel must not have moved either: the call has to be refused before it
    // touches the widget.
    EXPECT_EQ(std::string(other.GetTaskSlide(0)->GetState().c_str()), "hidden");
}

}  // namespace
