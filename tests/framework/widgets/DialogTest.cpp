// The framework dialog and the manager's dialog registry: layout of a dialog without a size, name reuse,
// modal dialogs cutting off what lies behind them and giving the focus back, redrawing in every frame,
// the mouse-move hook, deferred deletion and the shared default fonts.

#include <gtest/gtest.h>

#include <vector>

#include "WidgetTestSupport.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/IDialogResult.h"
#include "framework/widgets/SexyFont.h"

using namespace Sexy;
using namespace widgets_test;

namespace {

// Puts dialogs over a plain widget in a WidgetManager, sends mouse events and frames through the
// manager, and checks who was told what. CountedDialog and the widget behind append to one shared
// log, so a single string shows the order of calls across objects. A dialog handed to AddDialog
// lives on the heap; killing it only queues it, and the host's DeleteDeferredWidgets destroys it
// later, which shows up as a "deleted" entry. The last tests make no use of the manager and call
// dialogs, buttons and a bare widget directly.
class CountedDialog : public Dialog {
public:
    CountedDialog(std::vector<std::string>* log, const std::string& name, bool modal) : Dialog(name, modal), mLog(log)
    {}
    ~CountedDialog() override { mLog->push_back(mName + ":deleted"); }
    void Draw(Graphics* g) override
    {
        Dialog::Draw(g);
        mLog->push_back(mName + ":draw");
    }
    void MouseMoveHook(int32_t x, int32_t y) override
    {
        mLog->push_back(mName + ":hook " + std::to_string(x) + "," + std::to_string(y));
    }

private:
    std::vector<std::string>* mLog;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.SetArea(TRect<int32_t>(0, 0, 1024, 768), TRect<int32_t>(0, 0, 1024, 768));
        manager.AddWidget(&behind);
        behind.mWantsFocus = true;
    }
    // Killed dialogs are only queued, so the host's queue is emptied last, while the log they
    // write to still exists. The widget behind is a member of the fixture and must be detached
    // here, not deleted.
    void TearDown() override
    {
        manager.KillAllDialogs();
        manager.RemoveAllWidgets(false, true);
        host.DeleteDeferredWidgets();
    }

    // Members are destroyed in reverse order: the log comes first because the widget behind keeps
    // a pointer to it, and the host comes before the manager that is built on it.
    std::vector<std::string> log;
    WidgetHostStub host;
    WidgetManager manager{&host};
    RecordingWidget behind{&log, "behind", 0, 0, 100, 100};
};

TEST_F(DialogTest, RegistryLaysOutReplacesAndDefersDeletion)
{
    auto* first = new CountedDialog(&log, "menu", false);
    EXPECT_EQ(first->GetResult(), "0x7FFFFFFF");
    manager.AddDialog(first);
    // A dialog added without a size gets half the area's width, 1024 / 2 = 512, centred at (1024 -
    // 512) / 2 = 256. The top, 153, equals 768 / 5 rounded down.
    EXPECT_EQ(first->GetRect(), TRect<int32_t>(256, 153, 512, 48));
    EXPECT_EQ(manager.GetDialogCount(), 1);

    auto* second = new CountedDialog(&log, "menu", false);
    second->Resize(10, 20, 30, 40);
    manager.AddDialog(second);  // the older dialog of that name goes first
    EXPECT_EQ(second->GetRect(), TRect<int32_t>(10, 20, 30, 40));
    EXPECT_EQ(manager.GetDialogCount(), 1);
    // The pointer may still be used here, because the replaced dialog has left the tree but is not
    // destroyed yet.
    EXPECT_FALSE(manager.HasWidget(first));
    EXPECT_TRUE(log.empty());  // deleted only between passes
    host.DeleteDeferredWidgets();
    EXPECT_EQ(LogSince(log), "menu:deleted");

    EXPECT_FALSE(manager.KillDialog("nothing"));
    EXPECT_TRUE(manager.KillDialog(second));
    EXPECT_EQ(manager.GetDialogCount(), 0);
    host.DeleteDeferredWidgets();
    // LogSince leaves the log as it is, so the first dialog's entry is still there beside the
    // second's.
    EXPECT_EQ(LogSince(log), "menu:deleted; menu:deleted");
}

TEST_F(DialogTest, AModalDialogTakesHoverAndFocusAndGivesThemBack)
{
    manager.MouseMoveEvent(50, 50);
    manager.MouseDown(50, 50, 1);
    manager.MouseUp(50, 50, 1);
    ASSERT_EQ(manager.mFocusWidget, &behind);
    log.clear();
    auto* modal = new CountedDialog(&log, "ask", true);
    modal->Resize(200, 200, 100, 100);
    manager.AddDialog(modal);
    // Adding the dialog replays the last mouse position to its hook before the widget behind loses
    // hover and focus.
    EXPECT_EQ(LogSince(log), "ask:hook 50,50; behind:leave; behind:lostfocus");
    log.clear();
    manager.MouseMoveEvent(60, 60);
    manager.MouseDown(60, 60, 1);
    manager.MouseUp(60, 60, 1);
    // The move, the press and the release each call the hook once, although (60, 60) lies outside
    // the dialog's rectangle, which starts at 200.
    EXPECT_EQ(LogSince(log), "ask:hook 60,60; ask:hook 60,60; ask:hook 60,60");  // nothing behind it reacts
    log.clear();
    EXPECT_TRUE(manager.KillDialog("ask"));
    EXPECT_EQ(manager.mFocusWidget, &behind);
    // Only the focus comes back at once; an enter entry would need another mouse move, as the next
    // test shows.
    EXPECT_EQ(LogSince(log), "behind:gotfocus");
}

TEST_F(DialogTest, ADialogThatLeavesTheTreeWithoutKillDialogLeavesTheRegistry)
{
    manager.MouseMoveEvent(50, 50);
    manager.MouseDown(50, 50, 1);
    manager.MouseUp(50, 50, 1);
    auto* menu = new CountedDialog(&log, "menu", false);
    menu->Resize(300, 300, 100, 100);
    manager.AddDialog(menu);
    auto* modal = new CountedDialog(&log, "ask", true);
    modal->Resize(200, 200, 100, 100);
    manager.AddDialog(modal);
    ASSERT_EQ(manager.GetDialogCount(), 2);

    // RemoveWidget detaches without deleting, so the test owns the dialog again and deletes it
    // itself.
    manager.RemoveWidget(modal);
    EXPECT_EQ(manager.GetDialogCount(), 1);
    EXPECT_EQ(manager.mBaseModalWidget, nullptr) << "what lay behind it takes input again";
    EXPECT_EQ(manager.mFocusWidget, &behind);
    delete modal;
    log.clear();
    manager.MouseMoveEvent(51, 50);
    EXPECT_EQ(LogSince(log), "menu:hook 51,50; behind:enter; behind:move 51,50")
        << "the older dialog hears the mouse again";

    manager.RemoveWidget(menu);
    EXPECT_EQ(manager.GetDialogCount(), 0);
    delete menu;
    log.clear();
    manager.MouseMoveEvent(52, 50);
    // No hook entry, since no dialog is left, and no second enter, since the mouse never left the
    // widget.
    EXPECT_EQ(LogSince(log), "behind:move 52,50");
}

TEST_F(DialogTest, AnUpdatedDialogIsDrawnInEveryFrame)
{
    auto* dialog = new CountedDialog(&log, "hud", false);
    dialog->Resize(200, 200, 100, 100);
    manager.AddDialog(dialog);
    RecordingGraphics g;
    int32_t draws = 0;
    for (int frame = 0; frame < 3; frame++) {
        manager.UpdateFrame();
        manager.UpdateFrameF(1.0f);
        // Cleared after the updates, so that just the entries of this DrawScreen call are counted.
        log.clear();
        manager.DrawScreen(&g);
        for (const std::string& entry : log) draws += entry == "hud:draw";
    }
    EXPECT_EQ(draws, 3);
}

TEST_F(DialogTest, DefaultFontsAreSharedHeaderAndBodyFonts)
{
    Dialog a("a", false), b("b", false);
    // One dialog is measured and the other drawn before their fonts are compared, so both paths
    // must end at the same two font objects.
    EXPECT_EQ(a.GetPreferredHeight(300), 48);
    RecordingGraphics g;
    b.Draw(&g);
    ASSERT_NE(a.mHeaderFont.Get(), nullptr);
    ASSERT_NE(a.mBodyFont.Get(), nullptr);
    EXPECT_NE(a.mHeaderFont.Get(), a.mBodyFont.Get());
    EXPECT_EQ(a.mHeaderFont.Get(), b.mHeaderFont.Get());
    EXPECT_EQ(a.mBodyFont.Get(), b.mBodyFont.Get());
    EXPECT_EQ(a.mHeaderFont->GetPath(), u"res/fonts/sys/arial.ttf");
    EXPECT_EQ(a.mHeaderFont->GetPointSize(), 14);
    EXPECT_EQ(a.mBodyFont->GetPointSize(), 12);
    EXPECT_TRUE(a.mSeeThrough && a.mTranslucent);
    EXPECT_EQ(a.GetColor(5), Color(80, 80, 80));
}

TEST_F(DialogTest, YesAndNoButtonsReportToTheResultListener)
{
    struct Results : IDialogResult {
        std::vector<std::string> heard;
        void OnDialogResult(int32_t source, const std::string& text1, const std::string& text2) override
        {
            heard.push_back(std::to_string(source) + " " + text1 + " " + text2);
        }
    } results;
    Dialog dialog("ask", true);
    ButtonWidget yes("ID_YES", &dialog), no("ID_NO", &dialog), other("ID_OK", &dialog);
    dialog.ButtonDepress(&yes);  // no listener yet: nothing to tell
    dialog.mResultListener = &results;
    // Each button is pressed and released, yet gives at most one entry: the release reports, the
    // press does not, and ID_OK is passed over. An entry holds the source number, the button's
    // name and the dialog's name.
    for (ButtonWidget* button : {&yes, &other, &no}) {
        dialog.ButtonPress(button);
        dialog.ButtonDepress(button);
    }
    EXPECT_EQ(results.heard, (std::vector<std::string>{"1000 ID_YES ask", "1001 ID_NO ask"}));
}

TEST(WidgetBase, EveryWidgetListensToButtonsAndStartsOnWholePixels)
{
    Widget widget;
    ButtonWidget button("b", &widget);
    ButtonListener& listener = widget;
    listener.ButtonPress(&button, 1);
    listener.ButtonDepress(&button);  // nothing by default
    EXPECT_EQ(widget.mSubPixelX, 0.0f);
    EXPECT_EQ(widget.mSubPixelY, 0.0f);
}

}  // namespace
