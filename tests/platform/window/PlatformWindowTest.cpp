// Windows and OpenGL contexts on the offscreen driver.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window/Display.h"
#include "platform/window/GlApi.h"
#include "platform/window/GlContext.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/SdlVideo.h"

using namespace plat;

namespace {

// Creates windows and OpenGL contexts and checks what can be read back from them: visibility,
// client size and position, destruction messages and a drawn pixel. Further tests cover the
// conversion of cursor masks and the refresh rate setting. The destroy counter and the desktop
// override are shared by the whole process, so the counter is zeroed just before use and each test
// that sets the override removes it at its end. Windows are deleted before the override goes, and
// a context before its window.
int destroyed = 0;

LResult countingProc(WindowHandle, uint32_t message, WParam, LParam)
{
    // Other messages get 0 and are not passed to the default procedure.
    if (message == WM_DESTROY) ++destroyed;
    return 0;
}

TEST(PlatformWindowTest, ShownWindowHoldsFocusAndDestroySendsWmDestroy)
{
    WindowDesc desc;
    desc.title = u"T\u00e9st";
    PlatformWindow* window = PlatformWindow::create(desc, countingProc);
    ASSERT_NE(window, nullptr) << PlatformWindow::lastError();
    EXPECT_FALSE(window->isVisible());
    window->show();
    EXPECT_TRUE(window->isVisible());
    // Focus is checked only when headless, since on a real desktop the window manager decides who
    // gets it.
    if (SdlVideo::headless()) {
        EXPECT_TRUE(window->isForeground());
    }
    int width = 0;
    int height = 0;
    window->clientSize(&width, &height);
    // The description set only a title, so 640 x 480 is the default client size.
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    destroyed = 0;
    window->destroy();
    // Neither a repeated destroy nor the later delete may send WM_DESTROY again; the counter has
    // to stay at 1.
    window->destroy();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(PlatformWindow::isWindow(window));
    delete window;
    EXPECT_EQ(destroyed, 1);
}

TEST(PlatformWindowTest, FullScreenOnAStandInDesktopTakesTheModeSize)
{
    DisplayMode desk{1920, 1080, 32, 60};
    Display::setDesktopOverride(&desk);
    EXPECT_EQ(Display::desktopWidth(), 1920);
    DisplayMode mode;
    // With the override in place the mode list has a single entry, so index 0 succeeds and index 1
    // fails.
    ASSERT_TRUE(Display::mode(0, &mode));
    EXPECT_FALSE(Display::mode(1, &mode));
    WindowDesc desc;
    desc.clientWidth = 1024;
    desc.clientHeight = 768;
    PlatformWindow* window = PlatformWindow::create(desc, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->setFullScreen(true, 1920, 1080));
    int width = 0;
    int height = 0;
    window->clientSize(&width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    // Leaving full screen takes the wanted client size as arguments, here the size the window was
    // created with.
    ASSERT_TRUE(window->setFullScreen(false, 1024, 768));
    window->clientSize(&width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_FALSE(window->isFullScreen());
    delete window;
    // Null brings back the real desktop; otherwise later tests in the process would still see 1920
    // x 1080.
    Display::setDesktopOverride(nullptr);
}

TEST(PlatformWindowTest, FramedWindowsAreLargerThanTheirClientArea)
{
    Rect client{0, 0, 1024, 768};
    // With the client area at the origin, the frame and caption reach into negative coordinates at
    // the left and top and beyond the client size at the right and bottom. A popup has no frame,
    // so its rectangle comes back unchanged.
    Rect framed = PlatformWindow::adjustWindowRect(client, WS_WINDOWED_GAME);
    EXPECT_LT(framed.left, 0);
    EXPECT_LT(framed.top, 0);
    EXPECT_GT(framed.right, 1024);
    EXPECT_GT(framed.bottom, 768);
    Rect popup = PlatformWindow::adjustWindowRect(client, WS_POPUP);
    EXPECT_EQ(popup.right, 1024);
    EXPECT_EQ(popup.top, 0);
}

// The client area stands wholly on the desktop wherever the outer corner asked for would put part of it
// off (a 1024 x 768 window centred by its frame on a 1024 x 768 display lost its bottom 38 rows).
TEST(PlatformWindowTest, TheClientAreaStandsWhollyOnTheDesktop)
{
    struct Case {
        int desktopWidth, desktopHeight;
        uint32_t style;
        int outerX, outerY, clientWidth, clientHeight;
        int clientX, clientY;
    };
    // The framed style puts the client area 3 right of and 26 below the outer corner, so 445, 141
    // becomes 448, 167. In the first row -14 + 26 = 12 would push the bottom to 780 on a desktop
    // 768 high, so y goes back to 0. The popup at 900, 700 is held to 1024 - 640 = 384 and 768 -
    // 480 = 288. A client area larger than the desktop starts at 0, since the left and top edges
    // win.
    const Case cases[] = {
        // Centred by its frame on a desktop its own size: at the desktop's corner.
        {1024, 768, WS_WINDOWED_GAME, -3, -14, 1024, 768, 0, 0},
        // On a larger desktop the frame's corner is where it was asked for, the client area inside it.
        {1920, 1080, WS_WINDOWED_GAME, 445, 141, 1024, 768, 448, 167},
        {1024, 768, WS_POPUP, 0, 0, 1024, 768, 0, 0},
        // Past the right and bottom edges, and larger than the desktop.
        {1024, 768, WS_POPUP, 900, 700, 640, 480, 384, 288},
        {1024, 768, WS_WINDOWED_GAME, 100, 100, 1280, 1024, 0, 0},
    };
    for (const Case& c : cases) {
        DisplayMode desk{c.desktopWidth, c.desktopHeight, 32, 60};
        Display::setDesktopOverride(&desk);
        // No row expects -1, so an output that was never written shows up as a failure.
        int x = -1;
        int y = -1;
        PlatformWindow::clientOnDesktop(c.outerX, c.outerY, c.clientWidth, c.clientHeight, c.style, &x, &y);
        EXPECT_EQ(x, c.clientX) << c.desktopWidth << " desktop, outer x " << c.outerX;
        EXPECT_EQ(y, c.clientY) << c.desktopWidth << " desktop, outer y " << c.outerY;
    }
    // A window made there stands there.
    DisplayMode desk{1024, 768, 32, 60};
    Display::setDesktopOverride(&desk);
    WindowDesc desc;
    desc.x = -3;
    desc.y = -14;
    desc.clientWidth = 1024;
    desc.clientHeight = 768;
    PlatformWindow* window = PlatformWindow::create(desc, nullptr);
    ASSERT_NE(window, nullptr);
    int x = -1;
    int y = -1;
    window->clientOrigin(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Moving obeys the same rule as creation: 40 + 26 = 66, but a client area as high as the
    // desktop leaves no room, so y returns to 0.
    window->setPosition(-3, 40);
    window->clientOrigin(&x, &y);
    EXPECT_EQ(y, 0);
    delete window;
    Display::setDesktopOverride(nullptr);
}

TEST(GlContextTest, ContextLoadsTheTableAndDraws)
{
    WindowDesc desc;
    desc.clientWidth = 64;
    desc.clientHeight = 32;
    // The depth is a minimum: the context may offer more bits, hence the greater-or-equal check
    // below.
    desc.glDepthBits = 16;
    PlatformWindow* window = PlatformWindow::create(desc, nullptr);
    ASSERT_NE(window, nullptr);
    GlContext* context = GlContext::create(window);
    ASSERT_NE(context, nullptr) << GlContext::lastError();
    // Creation has already made the context current and filled the function table, so the test can
    // call OpenGL without further setup.
    EXPECT_TRUE(context->isCurrent());
    const GlApi& api = gl();
    ASSERT_TRUE(api.loaded);
    EXPECT_TRUE(api.hasFramebuffers());
    int width = 0;
    int height = 0;
    context->drawableSize(&width, &height);
    EXPECT_EQ(width, 64);
    api.ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    api.Clear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // Read before swapBuffers, because the back buffer's contents are undefined after a swap.
    // Green at 1.0 reads back as 255 in an 8-bit channel.
    api.ReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    GLint depthBits = 0;
    api.GetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, 16);
    context->swapBuffers();
    // The context goes first because it draws to the window's surface.
    delete context;
    delete window;
}

}  // namespace

#include "platform/window/CursorShape.h"

namespace {

TEST(CursorShapeTest, WindowsMasksMapToSdlMasks)
{
    struct Case {
        uint8_t andBit, xorBit, data, mask;
    };
    // transparent, black, white, inverted
    for (const Case c : {Case{1, 0, 0, 0}, Case{0, 0, 1, 1}, Case{0, 1, 0, 1}, Case{1, 1, 1, 0}}) {
        uint8_t data = 0;
        uint8_t mask = 0;
        // Only the top bit is set, which is the leftmost of the eight pixels in a byte. The
        // expected mask is the inverse of the AND bit, and data is 1 where the AND and XOR bits
        // are equal: 1 and 1 give data 1, mask 0, an inverted pixel.
        plat::CursorShape::convertMaskByte(c.andBit ? 0x80 : 0, c.xorBit ? 0x80 : 0, &data, &mask);
        EXPECT_EQ((data >> 7) & 1, c.data);
        EXPECT_EQ((mask >> 7) & 1, c.mask);
    }
    // One bit per pixel: 32 / 8 = 4 bytes a row, times 32 rows, is 128. AND all ones with XOR all
    // zeros makes every pixel transparent.
    uint8_t andMask[128];
    uint8_t xorMask[128] = {};
    for (auto& b : andMask) b = 0xFF;
    plat::CursorShape* shape = plat::CursorShape::fromMasks(andMask, xorMask, 32, 32, 15, 10);
    // The offscreen driver has no cursors at all.
    if (!plat::SdlVideo::headless()) {
        ASSERT_NE(shape, nullptr);
        shape->makeCurrent();
    }
    // When headless the shape may be null, and deleting null does nothing.
    delete shape;
    // A width of 30 does not fill whole bytes, so null is expected with any driver.
    EXPECT_EQ(plat::CursorShape::fromMasks(andMask, xorMask, 30, 32, 0, 0), nullptr) << "rows of whole bytes";
}

}  // namespace

// The setting is read once per process, so each case runs in a process of its own that sets the
// variable before the first query.
TEST(DisplayRefreshSetting, StandsInForTheDisplaysRateWithinItsRange)
{
    // This style starts the test program afresh for each child, so a setting already read by the
    // parent is not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* value;
        // Both ends of the range, 1 and 240, are accepted, while 0, 241, a negative number and
        // trailing letters give the fallback. No accepted row uses 75, so a fallback can't be
        // mistaken for a value that was read.
        int expected;
    } cases[] = {{"20", 20}, {"1", 1}, {"240", 240}, {"0", 75}, {"241", 75}, {"-5", 75}, {"20x", 75}, {"", 75}};
    for (const auto& c : cases) {
        // The child reports the comparison through its exit code, and the empty pattern accepts
        // any error output.
        EXPECT_EXIT(
            {
                setenv("HARROWIND_REFRESH_RATE", c.value, 1);
                std::exit(Display::refreshRateOr(75) == c.expected ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << "HARROWIND_REFRESH_RATE=\"" << c.value << "\"";
    }
}
