// The application's event queue and dispatch to the widget manager, the message hook, switching the
// screen mode, focus and sound suspension, and the cursor kinds.

#include "LoopTestApp.h"
#include "engine/KInput.h"
#include "engine/KSystemInput.h"
#include "engine/TestFiles.h"
#include "framework/widgets/MusicSoundBase.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/SoundManager.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/widgets/WidgetTestSupport.h"
#include "script/bridge/NativeCallCounts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Sexy;
using namespace looptest;

namespace {

// Every key reads as held while `control` is set (the Control keys among them).
class FakeKeys : public KSystemInput {
public:
    // While this is false the same key events reach the widget as plain keys, so a test opts in to
    // Control only for the steps that need it.
    bool control = false;
    int cursorCount = 0;
    bool getPointerPosition(KWindowHandle, int& x, int& y) override
    {
        x = y = 0;
        return true;
    }
    void setPointerPosition(KWindowHandle, int, int) override {}
    bool isMouseButtonDown(int) override { return false; }
    bool isKeyDown(int) override { return control; }
    // Returns the balance after the change: from 0, a hide gives -1 and the following show gives 0
    // again.
    int showCursor(bool show) override { return cursorCount += show ? 1 : -1; }
};

class DispatchApp : public LoopApp {
public:
    bool blocked = false;
    std::vector<int32_t> systemCursors;
    // The manager has to exist before the fixture's SetUp runs, because SetUp adds and focuses its
    // widget through it.
    DispatchApp() { mWidgetManager = new WidgetManager(this); }
    bool IsInputBlocked() override { return blocked; }
    // Not done in the constructor, so that a test can first watch a focus change with no sound
    // manager present.
    void AddSoundManager() { mSoundManager = new SoundManager(); }
    int32_t ScreenModeChanges() const { return mScreenModeChanges; }
    bool DebugModeField() const { return mDebugMode; }
    // Writes the field alone: the window is not asked to toggle and the count of screen mode
    // changes stays as it is.
    void SetWindowedField(bool on) { mWindowed = on; }

protected:
    // Keeps repeats and order, so a kind that is applied a second time shows as a second entry.
    void ShowSystemCursor(int32_t kind) override { systemCursors.push_back(kind); }
};

// The default position has different x and y, so swapped coordinates would show in the recorded
// "5,6".
KWindowEvent Event(int32_t kind, int32_t button = 0, int32_t x = 5, int32_t y = 6)
{
    KWindowEvent event;
    event.kind = kind;
    event.button = button;
    event.x = x;
    event.y = y;
    return event;
}

// Leaves the character unset; a test of K_EVENT_CHAR fills it in afterwards.
KWindowEvent Key(int32_t kind, int32_t keyIndex)
{
    KWindowEvent event;
    event.kind = kind;
    event.keyIndex = keyIndex;
    return event;
}

// Holds an app with a fake window, fake keys and one focused widget covering the whole 100 by 100
// area. The widget writes what it receives into `events` as text, and the tests compare that text.
class EventDispatchTest : public testing::Test {
protected:
    void SetUp() override
    {
        inputSetSystemInput(&keys);
        app.UseWindow(&window);
        widget = new widgets_test::RecordingWidget(&events, "w", 0, 0, 100, 100);
        app.GetWidgetManager()->SetArea(TRect<int32_t>(0, 0, 100, 100), TRect<int32_t>(0, 0, 100, 100));
        app.GetWidgetManager()->AddWidget(widget);
        app.GetWidgetManager()->SetFocus(widget);
        // Drops whatever adding and focusing the widget recorded, so that a test starts from an
        // empty list.
        events.clear();
    }
    void TearDown() override
    {
        // The manager lives in `app`, which is destroyed only after TearDown, so the widget must
        // leave it before being deleted.
        app.GetWidgetManager()->RemoveWidget(widget);
        delete widget;
        // The input code holds a global pointer to `keys`, which ends with the fixture.
        inputSetSystemInput(nullptr);
        // Sound suspension is static state that outlives the fixture; a test that stopped while
        // suspended would otherwise pass it on to the next one.
        MusicSoundBase::ResumeSound();
    }
    // Queues the events through the window's sink and dispatches them.
    std::vector<std::string> Dispatch(std::initializer_list<KWindowEvent> list)
    {
        events.clear();
        // The pointer is to a copy that ends with each turn of the loop, while dispatching starts
        // after the last turn, so this helper counts on the sink not holding on to the address.
        for (KWindowEvent event : list) SexyAppBase::EventSink(&event);
        app.ProcessEvents();
        return events;
    }

    enginetest::LogCapture log;
    FakeKeys keys;
    fakes::FakeWindow window;
    // Declared after the keys and the window, and so destroyed before them: both are still alive
    // while the app is torn down.
    DispatchApp app;
    std::vector<std::string> events;
    widgets_test::RecordingWidget* widget = nullptr;
};

}  // namespace

TEST_F(EventDispatchTest, ButtonsMapToClickCountsAndOthersToNothing)
{
    EXPECT_FALSE(app.ProcessEvents());  // an empty queue
    struct Case {
        KWindowEvent event;
        std::string expected;
    };
    // The widget sees button 0 left, 1 right, 2 middle with the click count's size (the middle's 3 is
    // its code, one click).
    const Case cases[] = {
        {Event(K_EVENT_MOUSE_DOWN, 1), "w:down 5,6 b0 c1"},        {Event(K_EVENT_MOUSE_UP, 1), "w:up 5,6 b0 c1"},
        {Event(K_EVENT_MOUSE_DOWN, 2), "w:down 5,6 b1 c1"},        {Event(K_EVENT_MOUSE_UP, 2), "w:up 5,6 b1 c1"},
        {Event(K_EVENT_MOUSE_DOWN, 3), "w:down 5,6 b2 c1"},        {Event(K_EVENT_MOUSE_UP, 3), "w:up 5,6 b2 c1"},
        {Event(K_EVENT_MOUSE_DOUBLECLICK, 1), "w:down 5,6 b0 c2"}, {Event(K_EVENT_MOUSE_UP, 1), "w:up 5,6 b0 c1"},
        {Event(K_EVENT_MOUSE_DOUBLECLICK, 2), "w:down 5,6 b1 c2"}, {Event(K_EVENT_MOUSE_UP, 2), "w:up 5,6 b1 c1"},
    };
    // The events go in one at a time, and the table follows each press with its release so that no
    // button stays down into the next case. The expected text is searched for rather than compared
    // with the whole list, which leaves room for other records beside it.
    for (const Case& c : cases) {
        std::vector<std::string> seen = Dispatch({c.event});
        EXPECT_NE(std::find(seen.begin(), seen.end(), c.expected), seen.end())
            << c.expected << " in " << testing::PrintToString(seen);
    }
    // Buttons outside 1 to 3 and a double click of button 3 have no mapping. Only the absence of a
    // press is checked, so other records would not fail the test.
    for (KWindowEvent ignored :
         {Event(K_EVENT_MOUSE_DOWN, 4), Event(K_EVENT_MOUSE_UP, 0), Event(K_EVENT_MOUSE_DOUBLECLICK, 3),
          Event(K_EVENT_CONTEXT_MENU), Event(101), Event(K_EVENT_CHAR_PRE), Event(K_EVENT_POINTER_DOUBLE_TAP)}) {
        std::vector<std::string> seen = Dispatch({ignored});
        for (const std::string& e : seen) EXPECT_EQ(e.find("down"), std::string::npos) << ignored.kind << e;
    }
}

// The character event carries key index 100 and 'a'; the widget's record shows 97, the character's
// code, and not the index.
TEST_F(EventDispatchTest, EventsOfOnePumpAreDispatchedInArrivalOrder)
{
    KWindowEvent character = Key(K_EVENT_CHAR, 100);
    character.character = 'a';
    EXPECT_EQ(Dispatch({Key(K_EVENT_KEY_DOWN, 40), character, Key(K_EVENT_KEY_UP, 40)}),
              (std::vector<std::string>{"w:keydown 40", "w:char 97", "w:keyup 40"}));
}

TEST_F(EventDispatchTest, WheelDeltasAreWholeStepsTruncatedTowardZero)
{
    // A step is 120: 240 gives 2 and 100 gives 0. The case of -250 tells truncation from rounding
    // down, as -2.08 becomes -2 and not -3.
    for (auto [delta, steps] : {std::pair<int16_t, int32_t>{240, 2}, {-120, -1}, {100, 0}, {-250, -2}}) {
        KWindowEvent event = Event(K_EVENT_MOUSE_WHEEL);
        event.wheelDelta = delta;
        std::vector<std::string> seen = Dispatch({event});
        // Holds for the delta of 100 too: a wheel event of zero steps is still delivered.
        ASSERT_EQ(seen.size(), 1u) << delta;
        EXPECT_EQ(seen[0], "w:wheel " + std::to_string(steps));
    }
}

TEST_F(EventDispatchTest, ControlReturnTogglesAndDeliversControlDTogglesDebugOnly)
{
    const int32_t kReturn = 7, kD = 28;
    window.fullScreen = true;
    keys.control = true;
    // The toggle does not consume the key, whereas Control+D below leaves the widget's list empty.
    EXPECT_EQ(Dispatch({Key(K_EVENT_KEY_DOWN, kReturn)}), (std::vector<std::string>{"w:keydown 7"}));
    EXPECT_TRUE(app.IsWindowed());
    EXPECT_EQ(app.ScreenModeChanges(), 1);
    EXPECT_EQ(window.log.last("toggleFullScreen"), "toggleFullScreen(0)");

    EXPECT_TRUE(Dispatch({Key(K_EVENT_KEY_DOWN, kD)}).empty());
    EXPECT_TRUE(app.DebugModeField());
    // Debug mode counts the scripts' calls of native methods for the call report.
    EXPECT_TRUE(NativeCallCounts::IsCounting());
    keys.control = false;
    // Without Control the same key is ordinary input: the widget gets it and debug mode stays on.
    EXPECT_EQ(Dispatch({Key(K_EVENT_KEY_DOWN, kD)}), (std::vector<std::string>{"w:keydown 28"}));
    EXPECT_TRUE(app.DebugModeField());
    keys.control = true;
    // The second toggle also ends the counting, which is static state and would otherwise stay on
    // for later tests.
    EXPECT_TRUE(Dispatch({Key(K_EVENT_KEY_DOWN, kD)}).empty());
    EXPECT_FALSE(app.DebugModeField());
    EXPECT_FALSE(NativeCallCounts::IsCounting());
}

TEST_F(EventDispatchTest, WhileInputIsBlockedOnlyMouseUpGetsThrough)
{
    // The press comes before the block, so the release at the end belongs to a button the widget
    // saw go down.
    Dispatch({Event(K_EVENT_MOUSE_DOWN, 1)});
    app.blocked = true;
    KWindowEvent character = Key(K_EVENT_CHAR, 100);
    character.character = 'a';
    KWindowEvent wheel = Event(K_EVENT_MOUSE_WHEEL);
    wheel.wheelDelta = 120;
    std::vector<std::string> seen =
        Dispatch({Event(K_EVENT_MOUSE_MOVE, 0, 7, 8), Event(K_EVENT_MOUSE_DOWN, 2), Key(K_EVENT_KEY_DOWN, 40),
                  Key(K_EVENT_KEY_UP, 40), character, wheel, Event(K_EVENT_MOUSE_UP, 1)});
    // Compares the whole list, so the move to 7,8 must leave no record of its own nor change the
    // position of the release.
    EXPECT_EQ(seen, (std::vector<std::string>{"w:up 5,6 b0 c1"}));
}

TEST_F(EventDispatchTest, AltEnterAndTheAcceleratorToggleOnceEach)
{
    window.fullScreen = true;
    // The hook also returns true for the messages below that toggle nothing, so only the mode and
    // the counts tell whether a toggle happened.
    EXPECT_TRUE(SexyAppBase::MessageHook(nullptr, 0x104, 13, 0));
    EXPECT_TRUE(app.IsWindowed());
    // The 1 in the upper 16 bits matters: (1u << 16) | 1024u is 66560 and toggles, while the bare
    // 1024u below does not.
    EXPECT_TRUE(SexyAppBase::MessageHook(nullptr, 0x111, (1u << 16) | 1024u, 0));
    EXPECT_FALSE(app.IsWindowed());
    EXPECT_EQ(app.ScreenModeChanges(), 2);
    // Other messages change nothing.
    EXPECT_TRUE(SexyAppBase::MessageHook(nullptr, 0x100, 13, 0));
    EXPECT_TRUE(SexyAppBase::MessageHook(nullptr, 0x111, 1024u, 0));
    EXPECT_TRUE(SexyAppBase::MessageHook(nullptr, 0x104, 14, 0));
    EXPECT_EQ(app.ScreenModeChanges(), 2);
    EXPECT_EQ(window.log.count("toggleFullScreen"), 2);
}

TEST_F(EventDispatchTest, ScreenModeChangesOnlyWhenTheWindowSucceeds)
{
    window.fullScreen = true;
    // With the window refusing, all three ways of asking must leave the mode and the count
    // untouched.
    window.fullScreenResult = false;
    EXPECT_FALSE(app.ToggleWindowed());
    app.SetWindowed(true);
    app.SwitchScreenMode(true);
    EXPECT_FALSE(app.IsWindowed());
    EXPECT_EQ(app.ScreenModeChanges(), 0);

    window.fullScreenResult = true;
    app.SwitchScreenModeEx(true, 7, 9);
    EXPECT_TRUE(app.IsWindowed());
    const int32_t asked = window.log.count("toggleFullScreen");
    app.SwitchScreenMode(true);  // already windowed: the window is not asked
    app.SetWindowed(true);
    EXPECT_EQ(window.log.count("toggleFullScreen"), asked);
    app.SwitchScreenModeToggle();
    EXPECT_FALSE(app.IsWindowed());
    app.SwitchScreenMode(false);  // full screen while full screen still asks the window
    // One request came from the toggle and one from the repeated full screen switch.
    EXPECT_EQ(window.log.count("toggleFullScreen"), asked + 2);
    // The successful requests are the switch to windowed, the toggle back and the repeated full
    // screen switch; the refused and skipped ones do not count.
    EXPECT_EQ(app.ScreenModeChanges(), 3);
    EXPECT_EQ(app.GetDisplayModeCounter(), 3);
}

TEST_F(EventDispatchTest, FocusSuspendsAndResumesSoundOnlyWithASoundManager)
{
    // Without a sound manager the loss of focus is logged, but nothing is suspended.
    Dispatch({Event(K_EVENT_FOCUS_LOST)});
    EXPECT_TRUE(log.contains("Game lost focus"));
    EXPECT_FALSE(log.contains("===> suspend"));
    EXPECT_FALSE(MusicSoundBase::IsSoundSuspended());

    app.AddSoundManager();
    Dispatch({Event(K_EVENT_FOCUS_LOST)});
    EXPECT_TRUE(MusicSoundBase::IsSoundSuspended());
    EXPECT_TRUE(log.contains("===> suspend"));
    app.SetGlobalMusicVolume(30);
    Dispatch({Event(K_EVENT_FOCUS_GAINED)});
    EXPECT_FALSE(MusicSoundBase::IsSoundSuspended());
    EXPECT_TRUE(log.contains("===> resume"));
    EXPECT_TRUE(log.contains("Game got focus"));

    // The focus callback and the update run the same check from the window's focus.
    window.focus = false;
    // No event is queued here; the callback finds the lost focus by itself.
    SexyAppBase::FocusCallback();
    EXPECT_TRUE(MusicSoundBase::IsSoundSuspended());
    window.focus = true;
    app.UpdateFrames();
    EXPECT_FALSE(MusicSoundBase::IsSoundSuspended());
}

TEST_F(EventDispatchTest, FocusGainedInFullScreenRedrawsEverything)
{
    // Sets the field directly, so that no mode switch can mark the widget dirty in place of the
    // focus event.
    app.SetWindowedField(false);
    widget->mDirty = false;
    Dispatch({Event(K_EVENT_FOCUS_GAINED)});
    EXPECT_TRUE(widget->mDirty);
    app.SetWindowedField(true);
    widget->mDirty = false;
    Dispatch({Event(K_EVENT_FOCUS_GAINED)});
    EXPECT_FALSE(widget->mDirty);
}

TEST_F(EventDispatchTest, CursorKindsShowSystemCursorsOrHideThePointer)
{
    SexyImage image;
    app.SetCursorKind(3);
    EXPECT_EQ(app.GetCursorKind(), 3);
    EXPECT_FALSE(inputIsPointerHidden());
    app.SetCursorKind(13);  // out of range: the previous kind, applied again
    EXPECT_EQ(app.GetCursorKind(), 3);
    // The second 3 shows that the rejected kind led to the old one being applied anew, not merely
    // kept.
    EXPECT_EQ(app.systemCursors, (std::vector<int32_t>{3, 3}));

    // Kind 12 hides the pointer even with no image set, and an image does not change that.
    app.SetCursorKind(12);
    EXPECT_TRUE(inputIsPointerHidden());
    app.SetCursorImage(12, &image);
    app.SetCursorKind(12);
    EXPECT_TRUE(inputIsPointerHidden());
    app.SetCursorImage(5, &image);
    app.SetCursorKind(5);
    EXPECT_TRUE(inputIsPointerHidden());
    // Takes effect at once, without another SetCursorKind.
    app.EnableCustomCursors(false);  // the system cursor of the kind instead of its image
    EXPECT_FALSE(inputIsPointerHidden());
    EXPECT_EQ(app.systemCursors.back(), 5);
    app.SetGraphicCursor(true);
    EXPECT_TRUE(app.IsCustomCursor());
    EXPECT_TRUE(inputIsPointerHidden());
    // Kind 0 has no image, so its system cursor shows although custom cursors are on again.
    app.SetCursor(0);  // the widgets' way in
    EXPECT_FALSE(inputIsPointerHidden());
    EXPECT_EQ(app.systemCursors.back(), 0);
}

// A level sets its cursor on the level-loading thread while the main thread shows (and draws) the cursor
// of the kind. The two share only a relaxed flag, which orders nothing, so that ThreadSanitizer
// (scripts/tsan.sh) sees the main thread's reading of the table the loading thread wrote.
TEST_F(EventDispatchTest, ACursorImageSetOnTheLoadingThreadReachesTheMainThread)
{
    SexyImage image;
    app.SetCursorKind(4);
    EXPECT_FALSE(inputIsPointerHidden());
    std::atomic<bool> set{false};
    std::thread loader([&] {
        app.SetCursorImage(4, &image);
        set.store(true, std::memory_order_relaxed);
    });
    while (!set.load(std::memory_order_relaxed)) std::this_thread::yield();
    app.SetCursorKind(4);
    EXPECT_TRUE(inputIsPointerHidden());  // the image is drawn instead of the system cursor
    // Joined only after the main thread has read the table: a join orders the two threads, so an
    // earlier one would hide an unsynchronized access from ThreadSanitizer.
    loader.join();
}

// The outstanding count runs 1, 2, 1, 0, 0, 1, whichever flag is passed.
TEST_F(EventDispatchTest, MuteRequestsAreCounted)
{
    app.Mute(true);
    app.Mute(false);
    EXPECT_TRUE(app.IsMuted());
    app.Unmute(false);
    EXPECT_TRUE(app.IsMuted());
    app.Unmute(true);
    EXPECT_FALSE(app.IsMuted());
    app.Unmute(true);  // nothing outstanding: stays at 0
    EXPECT_FALSE(app.IsMuted());
    // Shows that the extra Unmute stopped at 0: from -1, this single request would only reach 0
    // and the app would not be muted.
    app.Mute(false);
    EXPECT_TRUE(app.IsMuted());
}
