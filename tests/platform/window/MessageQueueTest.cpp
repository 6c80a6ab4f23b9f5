// The message queue with real (offscreen) windows: routing, character synthesis, accelerators, the
// default procedure and the time limit of waits.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/window/AcceleratorTable.h"
#include "platform/window/Cursor.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/VirtualKeys.h"

using namespace plat;

namespace {

// Drives the message queue with made-up SDL events, posted messages and direct sends, then judges
// it by return values, window state and one shared log. A queued key takes the path inject, peek,
// accelerator check, translate, dispatch, and ends in recordingProc, which logs it and passes it
// on to the default procedure. Both windows write to the same log, and it outlives each test, so
// SetUp and drain empty it. Key state and the queue are static too, which is why the fixture
// resets them before and after each test.
std::vector<Message>& received()
{
    static std::vector<Message> messages;
    return messages;
}

// Records every message and leaves the rest to the default procedure.
LResult recordingProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam)
{
    Message m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    // Logging comes before the default procedure runs, so a message sent from inside it stands
    // after its cause: WM_RBUTTONUP first, then WM_CONTEXTMENU.
    received().push_back(m);
    return MessageQueue::defaultProc(window, message, wParam, lParam);
}

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VirtualKeys::releaseAll();
        MessageQueue::clear();
        received().clear();
        WindowDesc desc;
        desc.clientWidth = 320;
        desc.clientHeight = 200;
        window = PlatformWindow::create(desc, recordingProc);
        ASSERT_NE(window, nullptr) << PlatformWindow::lastError();
        other = PlatformWindow::create(desc, recordingProc);
        ASSERT_NE(other, nullptr);
        // Creating windows may queue messages of its own; each test has to begin with an empty
        // queue and log.
        drain();
    }
    void TearDown() override
    {
        delete window;
        delete other;
        // Cleared after the deletes, so that anything queued while the windows go away is removed
        // as well.
        MessageQueue::clear();
        VirtualKeys::releaseAll();
    }
    void drain()
    {
        Message m;
        // Messages are removed without dispatch, so they never reach recordingProc; the null
        // filter takes those of both windows and of none.
        while (MessageQueue::peek(&m, nullptr, true)) {}
        received().clear();
    }
    // Builds a key event aimed at the first window. The modifier field stays zero, so a held Alt
    // or Control has to come from an earlier injected key or from VirtualKeys::setDown.
    SDL_Event key(bool down, SDL_Scancode scancode, SDL_Keycode sym)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window->sdlWindow());
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        return e;
    }
    // Runs the usual pump for one message: accelerators, translation, dispatch.
    void pumpOne(const AcceleratorTable* table)
    {
        Message m;
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(MessageQueue::peek(&m, nullptr, true));
        // A key taken by the table must skip both later steps, otherwise it would also yield a
        // character and reach the window procedure.
        if (table && table->translate(window, m)) return;
        MessageQueue::translate(m);
        MessageQueue::dispatch(m);
    }

    // Null until created: when an ASSERT stops SetUp early, TearDown still runs and deletes null
    // harmlessly.
    WindowHandle window = nullptr;
    WindowHandle other = nullptr;
};

TEST_F(QueueTest, TranslationAddsTheCharacterMessagesWindowsWould)
{
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        bool control;
        WParam character;  // 0: none
    };
    // Control turns a letter into its place in the alphabet, so C gives 3 and Z gives 26, while
    // Enter changes from 13 to 10 and Backspace from 8 to 127. A plain letter has 0 because its
    // character comes from SDL's text input event.
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, SDLK_RETURN, false, 13},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, false, 8},
        {SDL_SCANCODE_TAB, SDLK_TAB, false, 9},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false, 27},
        {SDL_SCANCODE_C, SDLK_c, true, 3},
        {SDL_SCANCODE_Z, SDLK_z, true, 26},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, true, 10},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, true, 127},
        {SDL_SCANCODE_C, SDLK_c, false, 0},
        {SDL_SCANCODE_F1, SDLK_F1, false, 0},
    };
    for (const Case& c : cases) {
        VirtualKeys::releaseAll();
        if (c.control) VirtualKeys::setDown(VK_LCONTROL, true);
        MessageQueue::inject(key(true, c.scancode, c.sym));
        // The key-up is queued before the key-down is pumped, so the character has to be placed
        // ahead of a message already waiting.
        MessageQueue::inject(key(false, c.scancode, c.sym));
        pumpOne(nullptr);
        if (c.character) {
            Message next;
            // Peeks without removing; the drain at the end of the pass takes the character and the
            // key-up together.
            ASSERT_TRUE(MessageQueue::peek(&next, window, false));
            EXPECT_EQ(next.message, WM_CHAR) << "before the key-up";
            EXPECT_EQ(next.wParam, c.character);
        }
        drain();
    }
}

TEST_F(QueueTest, AltEnterAcceleratorConsumesTheKeyAndSendsOneCommand)
{
    // Both entries give command 1024, but Enter needs Alt held and F10 needs no modifier.
    const AcceleratorTable table({{FVIRTKEY | FALT | FNOINVERT, VK_RETURN, 1024}, {FVIRTKEY, VK_F10, 1024}});
    MessageQueue::inject(key(true, SDL_SCANCODE_LALT, SDLK_LALT));
    MessageQueue::inject(key(true, SDL_SCANCODE_RETURN, SDLK_RETURN));
    // The first pump handles Alt itself, which matches no entry and is dispatched; the second
    // handles Enter, which the table consumes.
    pumpOne(&table);
    pumpOne(&table);
    int commands = 0;
    for (const Message& m : received()) {
        EXPECT_NE(m.message == WM_SYSKEYDOWN && m.wParam == VK_RETURN, true) << "the key message was consumed";
        if (m.message == WM_COMMAND) {
            ++commands;
            // The low word is the command and a high word of 1 marks an accelerator: 1024 + 65536
            // = 66560.
            EXPECT_EQ(m.wParam, MakeWParam(1024, 1));
        }
    }
    EXPECT_EQ(commands, 1);
    Message none;
    EXPECT_FALSE(MessageQueue::peek(&none, window, false)) << "no WM_SYSCHAR for a consumed key";

    received().clear();
    MessageQueue::inject(key(false, SDL_SCANCODE_RETURN, SDLK_RETURN));
    MessageQueue::inject(key(false, SDL_SCANCODE_LALT, SDLK_LALT));
    MessageQueue::inject(key(true, SDL_SCANCODE_RETURN, SDLK_RETURN));
    // Three pumps cover Enter up, Alt up and Enter down. The character made by the last one stays
    // queued until the drain.
    for (int i = 0; i < 3; ++i) pumpOne(&table);
    for (const Message& m : received()) EXPECT_NE(m.message, WM_COMMAND) << "Enter alone is no accelerator";
    drain();
    MessageQueue::inject(key(true, SDL_SCANCODE_F10, SDLK_F10));
    pumpOne(&table);
    // One pump leaves exactly one entry, so the command was sent straight to the window and the
    // F10 key message was not dispatched.
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0].message, WM_COMMAND);
}

TEST_F(QueueTest, DefaultProcedureImitatesWindows)
{
    MessageQueue::send(window, WM_RBUTTONUP, 0, MakeLParam(5, 6));
    // Entry 0 is the message sent here, entry 1 the one the default procedure raised in answer.
    ASSERT_EQ(received().size(), 2u);
    EXPECT_EQ(received()[1].message, WM_CONTEXTMENU);

    received().clear();
    MessageQueue::send(window, WM_SYSKEYUP, VK_MENU, 0);
    ASSERT_EQ(received().size(), 2u);
    EXPECT_EQ(received()[1].message, WM_SYSCOMMAND);
    EXPECT_EQ(received()[1].wParam, SC_KEYMENU);

    received().clear();
    MessageQueue::send(window, WM_SYSKEYDOWN, VK_F4, KEY_ALT_CONTEXT_BIT);
    // Alt+F4 -> SC_CLOSE -> WM_CLOSE -> the window is destroyed (WM_DESTROY).
    std::vector<uint32_t> seen;
    for (const Message& m : received()) seen.push_back(m.message);
    EXPECT_EQ(seen, (std::vector<uint32_t>{WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    // The handle stops being valid although the object still exists; TearDown deletes it.
    EXPECT_FALSE(PlatformWindow::isWindow(window));
}

TEST_F(QueueTest, PeekFiltersByWindowAndDropsMessagesOfDestroyedWindows)
{
    MessageQueue::post(other, 0x0400u, 1, 0);
    MessageQueue::post(window, 0x0400u, 2, 0);
    MessageQueue::postQuit(3);
    Message m;
    // The filter passes over the older message of the other window and finds the one with wParam
    // 2.
    ASSERT_TRUE(MessageQueue::peek(&m, window, true));
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_FALSE(MessageQueue::peek(&m, window, true)) << "thread messages need a null filter";
    // Still queued are the other window's message and the quit. Destroying that window must drop
    // its message, so the quit comes out first and nothing remains.
    other->destroy();
    ASSERT_TRUE(MessageQueue::peek(&m, nullptr, true));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(MessageQueue::size(), 0);
}

TEST_F(QueueTest, GetGivesUpAfterItsTimeLimit)
{
    Message m;
    const Uint32 start = SDL_GetTicks();
    EXPECT_EQ(MessageQueue::get(&m, window, 30), GetResult::Timeout);
    // A generous bound, so a slow machine passes while an endless wait does not; the unsigned
    // difference also holds when the tick counter wraps.
    EXPECT_LT(SDL_GetTicks() - start, 2000u);
    MessageQueue::postQuit(0);
    EXPECT_EQ(MessageQueue::get(&m, nullptr, 30), GetResult::Quit);
}

TEST_F(QueueTest, InputUpdatesFocusMinimisedStateAndCursorPosition)
{
    window->show();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window->sdlWindow());
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    MessageQueue::inject(e);
    // Nothing is peeked or dispatched in this test: inject itself has to update the window and
    // cursor state.
    EXPECT_FALSE(window->isForeground());
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    MessageQueue::inject(e);
    EXPECT_TRUE(window->isForeground());
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    MessageQueue::inject(e);
    EXPECT_TRUE(window->isMinimized());
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = e.window.windowID;
    motion.motion.x = 77;
    motion.motion.y = 88;
    MessageQueue::inject(motion);
    int x = 0;
    int y = 0;
    Cursor::position(window, &x, &y);
    EXPECT_EQ(x, 77);
    EXPECT_EQ(y, 88);
}

TEST(CursorTest, DisplayCountWorksLikeShowCursor)
{
    // Counts are compared with the starting value, and two hides are matched by two shows, so the
    // test leaves the count as found.
    const int start = Cursor::displayCount();
    EXPECT_EQ(Cursor::show(false), start - 1);
    EXPECT_EQ(Cursor::show(false), start - 2);
    EXPECT_EQ(Cursor::show(true), start - 1);
    EXPECT_EQ(Cursor::show(true), start);
    Rect r{1, 2, 30, 40};
    Cursor::clip(nullptr, &r);
    Rect out;
    ASSERT_TRUE(Cursor::clipRect(&out));
    EXPECT_EQ(out.right, 30);
    // A null rectangle lifts the clip, after which clipRect reports that there is none.
    Cursor::clip(nullptr, nullptr);
    EXPECT_FALSE(Cursor::clipRect(&out));
}

}  // namespace
