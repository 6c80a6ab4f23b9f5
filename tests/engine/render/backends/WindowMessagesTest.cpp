// Window messages through the game window's procedure: event records, double clicks, characters,
// close requests, the Alt+Enter accelerator and handler refusal.
#include "RenderFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <SDL2/SDL.h>

#include "engine/KMiscTools.h"
#include "engine/TestFiles.h"
#include "engine/render/KWindowCommon.h"
#include "platform/system/InstanceChannel.h"
#include "platform/window/Display.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/VirtualKeys.h"

namespace {

std::vector<KWindowEvent>& events()
{
    static std::vector<KWindowEvent> list;
    return list;
}

bool gAnswer = true;
int gToggles = 0;

bool recordEvent(KWindowEvent* event)
{
    events().push_back(*event);
    return gAnswer;
}

// The application's hook: every message passes; Alt+Enter and command 1024 toggle the mode.
bool applicationHook(KWindowHandle, uint32_t message, KWParam wParam, KLParam)
{
    if (message == plat::WM_SYSKEYDOWN && wParam == 13) ++gToggles;
    if (message == plat::WM_COMMAND && plat::HiWord(wParam) == 1 && plat::LoWord(wParam) == 1024) ++gToggles;
    return true;
}

class WindowMessages : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        events().clear();
        gAnswer = true;
        gToggles = 0;
        plat::VirtualKeys::releaseAll();
        w = std::make_unique<RenderWindow>(GetParam(), 64, 48);
        ASSERT_TRUE(w->created);
        w->window->processEvents();
        w->window->setEventHandler(recordEvent);
        w->window->setMessageHook(applicationHook);
        handle = static_cast<plat::WindowHandle>(w->window->getWindowHandle());
        events().clear();
    }
    void TearDown() override { w.reset(); }

    Uint32 id() const { return SDL_GetWindowID(handle->sdlWindow()); }
    void windowEvent(Uint8 kind)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id();
        e.window.event = kind;
        plat::MessageQueue::inject(e);
    }
    void button(bool down, Uint8 clicks, int x, int y)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = id();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        plat::MessageQueue::inject(e);
    }
    void key(bool down, SDL_Scancode scancode, SDL_Keycode sym)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        plat::MessageQueue::inject(e);
    }
    std::vector<int32_t> kinds() const
    {
        std::vector<int32_t> k;
        for (const KWindowEvent& e : events()) k.push_back(e.kind);
        return k;
    }

    std::unique_ptr<RenderWindow> w;
    plat::WindowHandle handle = nullptr;
};

TEST_P(WindowMessages, ClicksBecomeEventsInGameCoordinates)
{
    button(true, 1, 10, 20);
    button(false, 1, 10, 20);
    button(true, 2, 10, 20);
    button(false, 2, 10, 20);
    w->window->processEvents();
    EXPECT_EQ(kinds(), (std::vector<int32_t>{3, 2, 3, 8, 2})) << "a double click is preceded by a press";
    ASSERT_EQ(events().size(), 5u);
    EXPECT_EQ(events()[3].button, 1);
    EXPECT_EQ(events()[3].x, 10);
    EXPECT_EQ(events()[3].y, 20);
    EXPECT_EQ(events()[3].message, static_cast<int32_t>(plat::WM_LBUTTONDBLCLK));
    EXPECT_EQ(events()[0].keyIndex, 100);
}

TEST_P(WindowMessages, KeysAndCharacters)
{
    key(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
    key(false, SDL_SCANCODE_RETURN, SDLK_RETURN);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id();
    std::strcpy(text.text.text, "\xD0\x96");  // a Cyrillic letter: above 255
    plat::MessageQueue::inject(text);
    w->window->processEvents();
    EXPECT_EQ(kinds(), (std::vector<int32_t>{6, 5, 50, 7, 50}));
    ASSERT_EQ(events().size(), 5u);
    EXPECT_EQ(events()[0].virtualKey, 13);
    EXPECT_EQ(events()[0].keyIndex, 7) << "Return";
    EXPECT_EQ(events()[1].keyByte, 13);
    EXPECT_EQ(events()[4].character, 0x416);
}

TEST_P(WindowMessages, AltEnterTogglesOnceAndCloseRequestsQuit)
{
    key(true, SDL_SCANCODE_LALT, SDLK_LALT);
    key(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
    key(false, SDL_SCANCODE_RETURN, SDLK_RETURN);
    key(false, SDL_SCANCODE_LALT, SDLK_LALT);
    w->window->processEvents();
    EXPECT_EQ(gToggles, 1) << "the accelerator consumed the key: only the command reached the hook";
    EXPECT_FALSE(w->window->isQuitRequested());
    windowEvent(SDL_WINDOWEVENT_CLOSE);
    w->window->processEvents();
    EXPECT_TRUE(w->window->isQuitRequested());
    EXPECT_TRUE(plat::PlatformWindow::isWindow(handle)) << "a close request leaves the window in place";
}

TEST_P(WindowMessages, HandlerRefusalEndsTheMessage)
{
    gAnswer = false;
    EXPECT_EQ(KWindowCommon::windowProcedure(handle, plat::WM_RBUTTONUP, 0, 0), 0);
    ASSERT_EQ(events().size(), 1u) << "no context menu: the default procedure was skipped";
    gAnswer = true;
    events().clear();
    KWindowCommon::windowProcedure(handle, plat::WM_RBUTTONUP, 0, 0);
    EXPECT_EQ(kinds(), (std::vector<int32_t>{2, 12}));
}

// A window in the background (OpenGL) or minimised (Direct3D 9) pauses the game at each flip, but never
// longer than a bounded wait, so closing or a silent window system cannot hang it.
TEST_P(WindowMessages, InactiveWaitsAreBounded)
{
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    w->window->processEvents();
    EXPECT_EQ(events().back().kind, K_EVENT_FOCUS_LOST);
    if (GetParam() == K_RENDERER_D3D9) w->window->minimize();
    int32_t start = KMiscTools::getMilliseconds();
    w->window->flipBackBuffer(true);  // the focus was lost in a window: this flip does not wait
    const int32_t first = KMiscTools::getMilliseconds() - start;
    start = KMiscTools::getMilliseconds();
    w->window->flipBackBuffer(true);
    const int32_t second = KMiscTools::getMilliseconds() - start;
    EXPECT_LT(first, 200);
    EXPECT_GE(second, 200) << "the next flip waits for the window to come back";
    EXPECT_LT(second, 2000) << "but not without limit";
    w->window->setQuitRequested(true);
    start = KMiscTools::getMilliseconds();
    w->window->flipBackBuffer(true);
    EXPECT_LT(KMiscTools::getMilliseconds() - start, 200) << "a quit request ends the wait";
}

// A second instance's request, sent from another process, restores and raises the window when the main
// thread next processes its messages.
TEST_P(WindowMessages, ASecondInstanceBringsTheWindowForward)
{
    const std::string path = plat::InstanceChannel::socketPath(".", "raise-" + std::to_string(getpid()));
    ASSERT_TRUE(plat::InstanceChannel::listen(path));
    auto* common = dynamic_cast<KWindowCommon*>(w->window.get());
    ASSERT_NE(common, nullptr);
    plat::PlatformWindow* platform = common->platformWindow();
    w->window->minimize();
    w->window->processEvents();
    ASSERT_TRUE(platform->isMinimized());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(plat::InstanceChannel::request(path) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int i = 0; i < 500 && platform->isMinimized(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        w->window->processEvents();
    }
    EXPECT_FALSE(platform->isMinimized());
    EXPECT_TRUE(platform->isVisible());
    EXPECT_TRUE(platform->isForeground());
    plat::InstanceChannel::stop();
}

// A display that keeps the window at its size (one without a window manager may): the switch to full
// screen is reported as not made, the game stays in its window at the window's size (a click lands where
// it is drawn), and the log says so; where the window takes the size, the switch and the way back are
// made and logged, and the window comes back centred on the desktop.
TEST_P(WindowMessages, AFullScreenSwitchTheWindowDoesNotTakeLeavesTheGameInItsWindow)
{
    auto* window = dynamic_cast<KWindowCommon*>(w->window.get());
    ASSERT_NE(window, nullptr);
    plat::DisplayMode desk{1280, 1024, 32, 60};
    plat::Display::setDesktopOverride(&desk);
    w->window->setAspectCorrection(true);
    const auto clientSize = [this] {
        int width = 0;
        int height = 0;
        handle->clientSize(&width, &height);
        return std::to_string(width) + "x" + std::to_string(height);
    };
    {
        enginetest::LogCapture log;
        plat::PlatformWindow::setSizesFixed(true);
        EXPECT_FALSE(w->window->toggleFullScreen(true));
        plat::PlatformWindow::setSizesFixed(false);
        EXPECT_FALSE(window->isFullScreen());
        EXPECT_FALSE(window->isLetterboxed());
        EXPECT_EQ(w->window->getActualWidth(), 64);
        EXPECT_EQ(clientSize(), "64x48");
        EXPECT_TRUE(log.contains("the window stayed 64x48 instead of 1280x1024: fullscreen mode was not set"))
            << log.text();
        EXPECT_FALSE(log.contains("toggled to fullscreen")) << log.text();
        events().clear();
        button(true, 1, 10, 20);
        w->window->processEvents();
        ASSERT_EQ(events().size(), 1u);
        EXPECT_EQ(events()[0].x, 10);
        EXPECT_EQ(events()[0].y, 20);
    }
    {
        enginetest::LogCapture log;
        EXPECT_TRUE(w->window->toggleFullScreen(true));
        EXPECT_TRUE(window->isFullScreen());
        EXPECT_EQ(clientSize(), "1280x1024");
        EXPECT_TRUE(log.contains("toggled to fullscreen mode, 1280x1024")) << log.text();
        EXPECT_TRUE(w->window->toggleFullScreen(false));
        EXPECT_FALSE(window->isFullScreen());
        EXPECT_EQ(clientSize(), "64x48");
        EXPECT_TRUE(log.contains("toggled to windowed mode, 64x48")) << log.text();
        // Back in its window it stands centred by its frame: the client area lies inside the frame from the
        // centred corner (with the frame counted twice it stood off centre by the frame's own offsets).
        const plat::Rect outer =
            plat::PlatformWindow::adjustWindowRect(plat::Rect{0, 0, 64, 48}, plat::WS_WINDOWED_GAME);
        int x = -1;
        int y = -1;
        handle->clientOrigin(&x, &y);
        EXPECT_EQ(x, (1280 - (outer.right - outer.left)) / 2 - outer.left);
        EXPECT_EQ(y, (1024 - (outer.bottom - outer.top)) / 2 - outer.top);
    }
    plat::Display::setDesktopOverride(nullptr);
}

INSTANTIATE_TEST_SUITE_P(AllBackEnds, WindowMessages,
                         ::testing::Values(K_RENDERER_D3D9, K_RENDERER_GL, K_RENDERER_D3D8), backEndName);

}  // namespace
