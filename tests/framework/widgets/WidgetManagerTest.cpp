// The widget manager's input routing driven by synthetic event sequences: hover, capture of the mouse
// buttons, click counts, focus and Tab, modal widgets, input blocking, widgets leaving the tree while
// they are hovered, held or focused, and the hit test's rules.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "WidgetTestSupport.h"

using namespace Sexy;
using namespace widgets_test;

namespace {

// Starts each test with button and dialog at the top level and inner inside dialog. Button covers
// 10 to 30 on both axes, dialog covers 100 to 300, and inner's own offset puts it at (150, 140) on
// screen. The expected strings hold positions relative to the widget that receives the event.
class WidgetManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.SetArea(TRect<int32_t>(0, 0, 1024, 768), TRect<int32_t>(0, 0, 1024, 768));
        manager.AddWidget(&button);
        manager.AddWidget(&dialog);
        dialog.AddWidget(&inner);
        // The mouse is parked where no widget lies, so the first move onto a widget logs an enter.
        // Clearing the log afterwards keeps the setup out of the expected events.
        manager.MouseMoveEvent(500, 500);
        log.clear();
    }
    // Runs before the members are destroyed, so the manager lets go of the widgets while they
    // still exist.
    void TearDown() override { manager.RemoveAllWidgets(false, true); }
    std::string Events() { return LogSince(log); }

    // The declaration order matters: members are destroyed in reverse, and the widgets point to
    // the log while the manager is given the host's address. Both must therefore come before their
    // users.
    std::vector<std::string> log;
    WidgetHostStub host;
    WidgetManager manager{&host};
    RecordingWidget button{&log, "button", 10, 10, 20, 20};
    RecordingWidget dialog{&log, "dialog", 100, 100, 200, 200};
    RecordingWidget inner{&log, "inner", 50, 40, 30, 30};
};

TEST_F(WidgetManagerTest, PressMoveOffAndReleaseKeepsTheButtonCaptured)
{
    manager.MouseMoveEvent(15, 15);
    manager.MouseDown(15, 15, 1);
    // While the button is held, moves reach it as drags wherever the mouse is: (60, 60) minus the
    // button's corner (10, 10) is 50,50. Enter and leave still follow the real hover, and each
    // comes after the drag that caused it.
    manager.MouseMoveEvent(60, 60);  // off the button
    manager.MouseMoveEvent(20, 25);  // back on it
    manager.MouseMoveEvent(70, 5);
    manager.MouseUp(70, 5, 1);
    EXPECT_EQ(Events(), "button:enter; button:move 5,5; button:down 5,5 b0 c1; button:drag 50,50; button:leave; "
                        "button:drag 10,15; button:enter; button:drag 60,-5; button:leave; button:up 60,-5 b0 c1");
    EXPECT_EQ(manager.mDownWidget, nullptr);
    EXPECT_FALSE(button.mIsDown);
    // The stored press position reads -1000 once no button is held.
    EXPECT_EQ(manager.mLastDownX, -1000);
}

TEST_F(WidgetManagerTest, ASecondButtonGoesToTheHolderUntilBothAreReleased)
{
    manager.MouseDown(15, 15, 1);
    // The point (150, 150) is 0,10 inside inner but 140,140 from the button's corner. Inner
    // therefore sees the hover, while the press goes to the holder in the holder's coordinates.
    manager.MouseDown(150, 150, -1);  // hover moves to inner, but the button holds the left button
    EXPECT_EQ(manager.mDownWidget, &button);
    manager.MouseUp(150, 150, 1);
    // One mouse button is still down, so the capture stays. It ends when the last pressed button
    // is released.
    EXPECT_EQ(manager.mDownWidget, &button);
    manager.MouseUp(150, 150, -1);
    EXPECT_EQ(manager.mDownWidget, nullptr);
    EXPECT_EQ(Events(),
              "button:enter; button:move 5,5; button:down 5,5 b0 c1; button:leave; inner:enter; inner:move 0,10; "
              "button:down 140,140 b1 c1; button:up 140,140 b0 c1; button:up 140,140 b1 c1");
    EXPECT_EQ(manager.mPressedButtons, 0u);
}

TEST_F(WidgetManagerTest, ClickCountsReachTheWidget)
{
    // One signed number carries both the mouse button and the click count. Positive 1 and 2 are
    // button 0, negative values are button 1, and the magnitude is the count; 3 means button 2
    // with one click. The release has its own number, so a double press can end with a single
    // release.
    struct Case {
        int32_t downCount, upCount;
        const char* events;
    };
    for (const Case& c : {Case{2, 1, "button:down 5,5 b0 c2; button:up 5,5 b0 c1"},
                          Case{-2, -1, "button:down 5,5 b1 c2; button:up 5,5 b1 c1"},
                          Case{3, 3, "button:down 5,5 b2 c1; button:up 5,5 b2 c1"}}) {
        SCOPED_TRACE(c.downCount);
        // Hovering first puts the enter and move events ahead of the clear, so that only the press
        // and release are compared.
        manager.MouseMoveEvent(15, 15);
        log.clear();
        manager.MouseDown(15, 15, c.downCount);
        manager.MouseUp(15, 15, c.upCount);
        EXPECT_EQ(Events(), c.events);
        EXPECT_EQ(manager.mDownWidget, nullptr);
    }
}

TEST_F(WidgetManagerTest, NestedWidgetsGetPositionsInTheirOwnCoordinates)
{
    // inner's absolute position is (150, 140).
    manager.MouseDown(160, 145, 1);
    manager.MouseMoveEvent(170, 150);
    // The release comes at a new position, so after the up event inner, now hovered but no longer
    // held, also gets an ordinary move at the same 25,15.
    manager.MouseUp(175, 155, 1);
    EXPECT_EQ(Events(), "inner:enter; inner:move 10,5; inner:down 10,5 b0 c1; inner:drag 20,10; inner:up 25,15 b0 c1; "
                        "inner:move 25,15");
    // A held widget that is disabled is released at the last mouse position, in its own coordinates too.
    manager.MouseDown(160, 145, 1);
    log.clear();
    inner.SetDisabled(true);
    EXPECT_EQ(Events(), "inner:leave; inner:up 10,5 b0 c1");
    EXPECT_EQ(manager.mDownWidget, nullptr);
}

TEST_F(WidgetManagerTest, FocusTabAndKeys)
{
    RecordingWidget other(&log, "other", 40, 10, 20, 20);
    manager.AddWidget(&other);
    button.mWantsFocus = true;
    // The Tab links are set by hand in both directions: Tab follows mTabNext and Shift with Tab
    // follows mTabPrev.
    button.mTabNext = &other;
    other.mTabPrev = &button;
    // The click gives the button the focus because it has mWantsFocus set.
    manager.MouseDown(15, 15, 1);
    manager.MouseUp(15, 15, 1);
    EXPECT_EQ(manager.mFocusWidget, &button);
    log.clear();

    // The key press goes to the old focus widget and then moves the focus. The matching key
    // release therefore reaches the other widget.
    manager.KeyDown(23);  // Tab
    EXPECT_EQ(manager.mFocusWidget, &other);
    manager.KeyUp(23);
    manager.KeyDown(5);  // Shift
    manager.KeyDown(23);
    EXPECT_EQ(manager.mFocusWidget, &button);
    manager.KeyUp(5);
    manager.KeyDown(8);  // Control
    manager.KeyUp(23);   // not delivered while Control is down
    // This character does not appear in the log, while the following 'x' arrives as its code, 120.
    manager.KeyChar(23);
    manager.KeyChar(u'x');
    manager.MouseWheel(-2);  // the focus widget gets the wheel
    EXPECT_EQ(Events(), "button:keydown 23; button:lostfocus; other:gotfocus; other:keyup 23; other:keydown 5; "
                        "other:keydown 23; other:lostfocus; button:gotfocus; button:keyup 5; button:keydown 8; "
                        "button:char 120; button:wheel -2");
    EXPECT_TRUE(manager.IsKeyDown(8));
    EXPECT_FALSE(manager.IsKeyDown(5));
    // This widget is a local and is destroyed before TearDown runs, so it has to leave the tree
    // here. Otherwise the manager would be left with a pointer to a dead widget.
    manager.RemoveWidget(&other);
}

TEST_F(WidgetManagerTest, AModalWidgetCutsOffWhatLiesBehindAndRestoresTheFocus)
{
    button.mWantsFocus = true;
    manager.MouseDown(15, 15, 1);
    manager.MouseUp(15, 15, 1);
    RecordingWidget modal(&log, "modal", 400, 400, 100, 100);
    manager.AddWidget(&modal);
    log.clear();

    // Going modal takes both hover and focus from the button at once, before any new input
    // arrives.
    manager.AddBaseModal(&modal, manager.mDefaultModalModifier);
    EXPECT_EQ(Events(), "button:leave; button:lostfocus");
    log.clear();
    manager.MouseMoveEvent(20, 20);  // behind the modal widget: no hover
    manager.MouseDown(20, 20, 1);
    manager.MouseUp(20, 20, 1);
    manager.MouseMoveEvent(410, 420);
    EXPECT_EQ(Events(), "modal:enter; modal:move 10,20");

    // The modal widget leaves the tree first and loses the hover. By the time both calls are done,
    // the focus is back on the button that held it before.
    manager.RemoveWidget(&modal);
    manager.RemoveBaseModal(&modal);
    EXPECT_EQ(manager.mFocusWidget, &button);
    EXPECT_EQ(manager.mBaseModalWidget, nullptr);
    EXPECT_EQ(Events(), "modal:enter; modal:move 10,20; modal:leave; button:gotfocus");
}

TEST_F(WidgetManagerTest, NestedModalWidgetsUnwindInOrder)
{
    RecordingWidget first(&log, "first", 400, 400, 100, 100);
    RecordingWidget second(&log, "second", 600, 400, 100, 100);
    manager.AddWidget(&first);
    manager.AddBaseModal(&first, manager.mDefaultModalModifier);
    manager.AddWidget(&second);
    manager.AddBaseModal(&second, manager.mDefaultModalModifier);
    // Only the top of the modal stack can be removed. Taking out one further down leaves the
    // current modal widget in place.
    manager.RemoveBaseModal(&first);  // not the top: nothing
    EXPECT_EQ(manager.mBaseModalWidget, &second);
    manager.RemoveBaseModal(&second);
    EXPECT_EQ(manager.mBaseModalWidget, &first);
    // The first modal widget leaves the tree: its saved reference in the stack is cleared.
    manager.AddBaseModal(&second, manager.mDefaultModalModifier);
    // Here first is not the current modal widget but the one that second would restore. With its
    // reference cleared, removing second leaves no modal widget instead of bringing back one that
    // is outside the tree.
    manager.RemoveWidget(&first);
    manager.RemoveBaseModal(&second);
    EXPECT_EQ(manager.mBaseModalWidget, nullptr);
    EXPECT_TRUE(manager.mModalStack.empty());
    manager.RemoveWidget(&second);
}

TEST_F(WidgetManagerTest, BlockedInputIsIgnoredExceptMouseUps)
{
    manager.MouseDown(15, 15, 1);
    log.clear();
    host.blocked = true;
    EXPECT_FALSE(manager.MouseMoveEvent(150, 150));
    EXPECT_FALSE(manager.MouseDown(150, 150, -1));
    EXPECT_FALSE(manager.KeyDown(40));
    EXPECT_FALSE(manager.MouseWheel(1));
    // The release returns false like the other blocked calls, yet it is delivered. Without that,
    // the button would stay held after the mouse button had gone up.
    EXPECT_FALSE(manager.MouseUp(15, 15, 1));
    EXPECT_EQ(Events(), "button:up 5,5 b0 c1");
    EXPECT_EQ(manager.mDownWidget, nullptr);
    // A blocked key press is not recorded as held either, so no key appears stuck when input is
    // allowed again.
    EXPECT_FALSE(manager.IsKeyDown(40));
}

TEST_F(WidgetManagerTest, AWidgetLeavingTheTreeIsDroppedFromHoverCaptureAndFocus)
{
    inner.mWantsFocus = true;
    manager.MouseDown(160, 145, 1);
    EXPECT_EQ(manager.mOverWidget, &inner);
    EXPECT_EQ(manager.mFocusWidget, &inner);
    log.clear();
    // Removing the parent also clears the manager's references to its child. Inner gets its leave,
    // the release and the loss of focus, in that order, as if the user had let go.
    manager.RemoveWidget(&dialog);
    EXPECT_EQ(Events(), "inner:leave; inner:up 10,5 b0 c1; inner:lostfocus");
    EXPECT_EQ(manager.mOverWidget, nullptr);
    EXPECT_EQ(manager.mDownWidget, nullptr);
    EXPECT_EQ(manager.mFocusWidget, nullptr);
    EXPECT_EQ(inner.mManager, nullptr);
    EXPECT_EQ(dialog.mManager, nullptr);
    log.clear();
    // The real release comes after the capture has ended, so nobody receives it, and the key press
    // finds no focus widget.
    manager.MouseUp(160, 145, 1);
    manager.KeyDown(40);
    EXPECT_EQ(Events(), "");
    manager.AddWidget(&dialog);  // comes back attached with its child
    EXPECT_EQ(inner.mManager, &manager);
}

// The cases work on the shared fixture widgets and change one rule at a time. Note the disabled
// case: the point also lies inside dialog, but the result is null, so a disabled widget stops the
// search instead of letting the parent be hit.
TEST_F(WidgetManagerTest, HitTestRules)
{
    struct Case {
        const char* what;
        std::function<void()> setUp;
        int32_t x, y;
        Widget* expected;
    };
    const std::vector<Case> cases = {
        {"the front-most child wins", nullptr, 160, 145, &inner},
        {"a widget that is not hit-testable lets its children be hit", [&] { dialog.mHitTestable = false; }, 160, 145,
         &inner},
        {"... but is not hit itself", [&] { dialog.mHitTestable = false; }, 110, 110, nullptr},
        {"hit all finds it anyway",
         [&] {
             dialog.mHitTestable = false;
             manager.mDefaultFlags |= kWidgetFlagHitAll;
         },
         110, 110, &dialog},
        {"a disabled widget is no hit", [&] { inner.mDisabled = true; }, 160, 145, nullptr},
        {"insets shrink the hit area", [&] { button.mInsets.mLeft = 10; }, 15, 15, nullptr},
        {"without the mouse flag the subtree is skipped",
         [&] {
             dialog.mFlagModifier = FlagModifier{0, kWidgetFlagMouse};
         },
         160, 145, nullptr},
        {"hidden widgets are skipped", [&] { dialog.mVisible = false; }, 160, 145, nullptr},
        {"the right and bottom edges are outside", nullptr, 30, 15, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // The fields touched by the setups are put back before each case, so the cases do not
        // depend on their order. A new case that changes another field needs its own reset here.
        dialog.mHitTestable = true;
        manager.mDefaultFlags = 61;
        inner.mDisabled = false;
        button.mInsets = WidgetInsets();
        dialog.mFlagModifier = FlagModifier();
        dialog.mVisible = true;
        if (test.setUp) test.setUp();
        EXPECT_EQ(manager.GetWidgetAt(test.x, test.y, nullptr, nullptr), test.expected);
    }
}

// A dialog file or a script may put a widget anywhere: the hit test passes over a widget at the ends of
// the integers, and a held widget moved there (or inside a parent moved there) gets its positions held
// at the 32-bit limits, never wrapped.
TEST_F(WidgetManagerTest, WidgetsAtTheIntegerLimitsAreHitTestedAndHeldWithoutWrapping)
{
    // Its far edge is INT32_MIN + INT32_MAX = -1, so it contains (-100, -100) but not (15, 15),
    // even though it was added last and lies in front.
    RecordingWidget far{&log, "far", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    manager.AddWidget(&far);
    EXPECT_EQ(manager.GetWidgetAt(15, 15, nullptr, nullptr), &button);
    EXPECT_EQ(manager.GetWidgetAt(-100, -100, nullptr, nullptr), &far);
    manager.MouseDown(15, 15, 1);
    // The mouse at 100 is now 100 + 2147483648 units from the button's corner. That is beyond
    // 2147483647, so the limit is reported.
    button.Resize(INT32_MIN, INT32_MIN, 20, 20);
    manager.MouseMoveEvent(100, 100);
    manager.MouseUp(100, 100, 1);
    EXPECT_EQ(Events(), "button:enter; button:move 5,5; button:down 5,5 b0 c1; button:leave; "
                        "button:drag 2147483647,2147483647; button:up 2147483647,2147483647 b0 c1; "
                        "dialog:enter; dialog:move 0,0");
    log.clear();
    manager.MouseDown(160, 145, 1);
    // Inner's offset of 50 takes its absolute position past the largest integer, and the distance
    // from there to -100 is below the smallest. Far, in contrast, gets the exact value: -100 +
    // 2147483648 = 2147483548 still fits.
    dialog.Resize(INT32_MAX - 10, INT32_MAX - 10, 200, 200);
    manager.MouseMoveEvent(-100, -100);
    manager.MouseUp(-100, -100, 1);
    EXPECT_EQ(Events(), "dialog:leave; inner:enter; inner:move 10,5; inner:down 10,5 b0 c1; inner:leave; "
                        "inner:drag -2147483648,-2147483648; inner:up -2147483648,-2147483648 b0 c1; far:enter; "
                        "far:move 2147483548,2147483548");
    manager.RemoveWidget(&far);
}

TEST_F(WidgetManagerTest, HandCursorFollowsHoverAndMouseExitLeaves)
{
    // The host is asked for a cursor only when it changes: 1 on entering, 0 on leaving. The
    // repeated position adds no request, and leaving the window counts as leaving the widget.
    button.mHandCursor = true;
    manager.MouseMoveEvent(15, 15);
    manager.MouseMoveEvent(15, 15);  // same position: no move
    manager.MouseMoveEvent(60, 60);
    manager.MouseMoveEvent(15, 15);
    manager.MouseExit();
    EXPECT_EQ(host.cursors, (std::vector<int32_t>{1, 0, 1, 0}));
    EXPECT_EQ(Events(), "button:enter; button:move 5,5; button:leave; button:enter; button:move 5,5; button:leave");
    EXPECT_FALSE(manager.mMouseInWindow);
}

}  // namespace
