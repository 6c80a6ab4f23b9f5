// SDL events become the Windows messages the window procedures expect; no display is needed.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/window/SdlEventTranslator.h"
#include "platform/window/VirtualKeys.h"

using namespace plat;

namespace {

class FakeDirectory : public WindowDirectory {
public:
    // No window exists at this address; the value only has to be non-null so that a lookup counts
    // as found.
    WindowHandle window = reinterpret_cast<WindowHandle>(0x1000);
    bool doubleClicks = true;
    WindowHandle find(uint32_t id) override { return id == 7 ? window : nullptr; }
    WindowHandle mainWindow() override { return window; }
    bool wantsDoubleClicks(WindowHandle) override { return doubleClicks; }
    void clientOrigin(WindowHandle, int* x, int* y) override
    {
        *x = 100;
        *y = 50;
    }
};

class TranslatorTest : public ::testing::Test {
protected:
    // Key state is static, so a modifier left down by one test would change the messages of the
    // next.
    void SetUp() override { VirtualKeys::releaseAll(); }
    void TearDown() override { VirtualKeys::releaseAll(); }

    std::vector<Message> run(const SDL_Event& event)
    {
        // Each call gets a fresh vector, so a result holds only the messages of its own event,
        // while the translator keeps its state.
        std::vector<Message> out;
        translator.translate(event, out);
        return out;
    }
    static SDL_Event button(bool down, Uint8 which, Uint8 clicks, int x = 10, int y = 20)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = 7;
        e.button.button = which;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // The modifier field stays zero; tests that need Alt, Control or Shift held run that key's own
    // event first.
    static SDL_Event key(bool down, SDL_Scancode scancode, SDL_Keycode sym, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = 7;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        return e;
    }
    static SDL_Event window(Uint8 what)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = 7;
        e.window.event = what;
        return e;
    }

    // Declared before the translator, which is constructed with a reference to it; members are
    // built in order of declaration.
    FakeDirectory directory;
    SdlEventTranslator translator{directory};
};

TEST_F(TranslatorTest, EverySecondClickOfASeriesIsADoubleClick)
{
    struct Case {
        Uint8 button;
        Uint8 clicks;
        uint32_t expected;
    };
    // SDL keeps counting through a series, 1, 2, 3, 4, whereas Windows alternates, so even counts
    // become double clicks and odd ones plain presses.
    const Case cases[] = {
        {SDL_BUTTON_LEFT, 1, WM_LBUTTONDOWN},    {SDL_BUTTON_LEFT, 2, WM_LBUTTONDBLCLK},
        {SDL_BUTTON_LEFT, 3, WM_LBUTTONDOWN},    {SDL_BUTTON_LEFT, 4, WM_LBUTTONDBLCLK},
        {SDL_BUTTON_RIGHT, 2, WM_RBUTTONDBLCLK}, {SDL_BUTTON_MIDDLE, 2, WM_MBUTTONDBLCLK},
    };
    for (const Case& c : cases) {
        auto down = run(button(true, c.button, c.clicks, 30, 40));
        ASSERT_EQ(down.size(), 1u);
        EXPECT_EQ(down[0].message, c.expected) << int(c.button) << " clicks " << int(c.clicks);
        EXPECT_EQ(GetXLParam(down[0].lParam), 30);
        EXPECT_EQ(GetYLParam(down[0].lParam), 40);
        // Released after each press, so that no button stays held into the next row.
        run(button(false, c.button, c.clicks));
    }
    // A window that does not ask for double clicks gets an ordinary press even at a count of 2.
    directory.doubleClicks = false;
    EXPECT_EQ(run(button(true, SDL_BUTTON_LEFT, 2))[0].message, WM_LBUTTONDOWN);
}

TEST_F(TranslatorTest, MouseMessagesCarryButtonFlagsAndUpFollowsDown)
{
    // The button is left held on purpose. The motion event below carries no button state of its
    // own, so MK_LBUTTON has to come from this press.
    run(button(true, SDL_BUTTON_LEFT, 1));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = 7;
    motion.motion.x = -5;
    motion.motion.y = 300;
    auto moved = run(motion);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(moved[0].wParam, MK_LBUTTON);
    // The coordinate is packed into 16 bits and must be read back with its sign: -5 travels as
    // 0xFFFB, and unsigned it would be 65531.
    EXPECT_EQ(GetXLParam(moved[0].lParam), -5);
    auto up = run(button(false, SDL_BUTTON_LEFT, 1));
    EXPECT_EQ(up[0].message, WM_LBUTTONUP);
    // The released button is no longer among the flags of its own release message.
    EXPECT_EQ(up[0].wParam, 0u);
    EXPECT_TRUE(run(button(true, 4, 1)).empty()) << "side buttons have no message";
}

TEST_F(TranslatorTest, WheelNotchesAreStepsOf120WithScreenPosition)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = 7;
    motion.motion.x = 10;
    motion.motion.y = 20;
    // The wheel event below sets no mouse position, so the translator has to remember this one.
    run(motion);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = 7;
    wheel.wheel.y = -2;
    auto out = run(wheel);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_MOUSEWHEEL);
    // Two notches down are -2 * 120 = -240, held in the high word as 0xFF10; without the signed
    // cast it would read as 65296.
    EXPECT_EQ(static_cast<int16_t>(HiWord(out[0].wParam)), -240);
    // Wheel positions are in screen coordinates: 10 + 100 across and 20 + 50 down, with the
    // directory's client origin added.
    EXPECT_EQ(GetXLParam(out[0].lParam), 110);
    EXPECT_EQ(GetYLParam(out[0].lParam), 70);
    wheel.wheel.y = 1;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    // A flipped wheel reverses the sign, so one notch of +1 becomes -120.
    EXPECT_EQ(static_cast<int16_t>(HiWord(run(wheel)[0].wParam)), -120);
    wheel.wheel.y = 0;
    EXPECT_TRUE(run(wheel).empty());
}

TEST_F(TranslatorTest, KeysCarryScanCodesAndAltMakesSystemKeys)
{
    auto down = run(key(true, SDL_SCANCODE_A, SDLK_a));
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].message, WM_KEYDOWN);
    EXPECT_EQ(down[0].wParam, WParam('A'));
    // Bits 16 to 23 of lParam hold the scan code, 0x1E for A, and the low word holds the repeat
    // count, 1 for a single press.
    EXPECT_EQ((down[0].lParam >> 16) & 0xFF, 0x1E);
    EXPECT_EQ(down[0].lParam & 0xFFFF, 1);
    auto up = run(key(false, SDL_SCANCODE_A, SDLK_a));
    EXPECT_EQ(up[0].message, WM_KEYUP);
    // A release sets both top bits: the key was down before and is now going up.
    EXPECT_TRUE(static_cast<uint32_t>(up[0].lParam) & KEY_TRANSITION_BIT);
    EXPECT_TRUE(static_cast<uint32_t>(up[0].lParam) & KEY_PREVIOUS_STATE_BIT);

    auto alt = run(key(true, SDL_SCANCODE_LALT, SDLK_LALT));
    EXPECT_EQ(alt[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(alt[0].wParam, VK_MENU) << "left and right keys arrive as the generic code";
    auto enter = run(key(true, SDL_SCANCODE_RETURN, SDLK_RETURN));
    EXPECT_EQ(enter[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(enter[0].wParam, VK_RETURN);
    EXPECT_TRUE(static_cast<uint32_t>(enter[0].lParam) & KEY_ALT_CONTEXT_BIT);
    run(key(false, SDL_SCANCODE_RETURN, SDLK_RETURN));
    // Releasing Alt still gives a system key message, though Alt is no longer held afterwards.
    auto altUp = run(key(false, SDL_SCANCODE_LALT, SDLK_LALT));
    EXPECT_EQ(altUp[0].message, WM_SYSKEYUP);

    // F10 is a system key even without Alt.
    EXPECT_EQ(run(key(true, SDL_SCANCODE_F10, SDLK_F10))[0].message, WM_SYSKEYDOWN);
    // AltGr shows up as left Control together with right Alt, so Alt must not turn keys into
    // system keys while Control is held too.
    run(key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL));
    run(key(true, SDL_SCANCODE_RALT, SDLK_RALT));
    EXPECT_EQ(run(key(true, SDL_SCANCODE_Q, SDLK_q))[0].message, WM_KEYDOWN) << "AltGr types, it is no system key";
    auto repeat = run(key(true, SDL_SCANCODE_UP, SDLK_UP, true));
    EXPECT_TRUE(static_cast<uint32_t>(repeat[0].lParam) & KEY_PREVIOUS_STATE_BIT);
    EXPECT_TRUE(repeat[0].lParam & (1 << 24)) << "arrow keys are extended";
}

TEST_F(TranslatorTest, TextBecomesUtf16CharactersUnlessControlIsHeld)
{
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = 7;
    // Seven bytes make three characters but four messages, as the clef lies beyond 16 bits.
    // 0x1D11E - 0x10000 = 0xD11E; its upper ten bits, 0x34, give 0xD834 and its lower ten, 0x11E,
    // give 0xDD1E.
    std::strcpy(text.text.text, "a\xC3\xA9\xF0\x9D\x84\x9E");  // a, e acute, G clef
    auto out = run(text);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].wParam, WParam('a'));
    EXPECT_EQ(out[1].wParam, 0xE9u);
    EXPECT_EQ(out[2].wParam, 0xD834u);
    EXPECT_EQ(out[3].wParam, 0xDD1Eu);
    for (const Message& m : out) EXPECT_EQ(m.message, WM_CHAR);
    run(key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL));
    // With Control held the text is dropped, since control characters are made from the key
    // message and would otherwise come on top of it.
    EXPECT_TRUE(run(text).empty());
}

TEST_F(TranslatorTest, WindowEventsBecomeActivationCloseAndFrameMessages)
{
    auto lost = run(window(SDL_WINDOWEVENT_FOCUS_LOST));
    ASSERT_EQ(lost.size(), 3u);
    EXPECT_EQ(lost[0].message, WM_ACTIVATE);
    EXPECT_EQ(lost[0].wParam, WA_INACTIVE);
    EXPECT_EQ(lost[1].message, WM_ACTIVATEAPP);
    EXPECT_EQ(lost[1].wParam, 0u);
    // Gaining focus tells the application first and then the window; losing it runs the other way
    // round.
    auto gained = run(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    ASSERT_EQ(gained.size(), 3u);
    EXPECT_EQ(gained[0].message, WM_ACTIVATEAPP);
    EXPECT_EQ(gained[1].message, WM_ACTIVATE);
    EXPECT_EQ(gained[1].wParam, WA_ACTIVE);
    EXPECT_EQ(run(window(SDL_WINDOWEVENT_CLOSE))[0].message, WM_CLOSE);
    // Leaving the client area is reported as a mouse move outside it.
    EXPECT_EQ(run(window(SDL_WINDOWEVENT_LEAVE))[0].message, WM_NCMOUSEMOVE);
    EXPECT_EQ(run(window(SDL_WINDOWEVENT_MINIMIZED))[0].wParam, SIZE_MINIMIZED);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // SDL_QUIT names no window, so the close goes to the directory's main window.
    EXPECT_EQ(run(quit)[0].message, WM_CLOSE);
    SDL_Event other = window(SDL_WINDOWEVENT_CLOSE);
    other.window.windowID = 99;
    EXPECT_TRUE(run(other).empty()) << "events of unknown windows are dropped";
}

TEST_F(TranslatorTest, FocusLossReleasesHeldKeys)
{
    run(key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT));
    // Pressing the left key also marks the generic VK_SHIFT as down.
    EXPECT_TRUE(VirtualKeys::isDown(VK_SHIFT));
    // A key let go while another window has the focus sends no key-up here, so without this
    // release it would seem held for good.
    run(window(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(VirtualKeys::isDown(VK_SHIFT));
}

}  // namespace
