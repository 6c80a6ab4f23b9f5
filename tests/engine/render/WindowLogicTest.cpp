// Pure window logic: desktop classification, frame pacing and the message-to-event table.
#include <gtest/gtest.h>

#include "engine/render/KDesktopLayout.h"
#include "engine/render/KFramePacer.h"
#include "engine/render/KWindowMessageTranslator.h"
#include "platform/window/Win32Shapes.h"

namespace {

TEST(DesktopLayout, ClassifiesDesktopsAgainstTheGameAspect)
{
    struct Case {
        int width, height;
        bool widescreen, letterboxed;
        float scale;
        int actualWidth, actualHeight, offsetX, offsetY, modeWidth, modeHeight;
    };
    // The scale is the smaller of the two ratios, and the rest is split evenly. 1920x1080: 1080 /
    // 768 = 1.40625, width 1440, offset (1920 - 1440) / 2 = 240. 1280x1024: 1280 / 1024 = 1.25,
    // height 960, offset 32. The last three rows keep scale 1 and the requested mode.
    const Case cases[] = {
        {1920, 1080, true, true, 1.40625f, 1440, 1080, 240, 0, 1920, 1080},
        {1280, 1024, false, true, 1.25f, 1280, 960, 0, 32, 1280, 1024},
        {1600, 1200, true, true, 1.5625f, 1600, 1200, 0, 0, 1600, 1200},  // exactly 4:3: widescreen branch
        {2560, 1080, false, false, 1.0f, 1024, 768, 0, 0, 1024, 768},     // 2.37: a 4:3 screen
        {2048, 1024, false, false, 1.0f, 1024, 768, 0, 0, 1024, 768},     // exactly 2.0: a 4:3 screen
        {1024, 1024, false, false, 1.0f, 1024, 768, 0, 0, 1024, 768},     // 1.0: a 4:3 screen
    };
    for (const Case& c : cases) {
        // After the desktop and game sizes come the windowed flag, the aspect correction flag and
        // the prefix for the log lines.
        const KDesktopLayout l = KDesktopLayout::classify(c.width, c.height, 1024, 768, false, true, "D3D9: ");
        EXPECT_EQ(l.widescreen, c.widescreen) << c.width << "x" << c.height;
        EXPECT_EQ(l.letterboxed, c.letterboxed) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(l.scale, c.scale) << c.width << "x" << c.height;
        EXPECT_EQ(l.actualWidth, c.actualWidth) << c.width << "x" << c.height;
        EXPECT_EQ(l.actualHeight, c.actualHeight) << c.width << "x" << c.height;
        EXPECT_EQ(l.offsetX, c.offsetX) << c.width << "x" << c.height;
        EXPECT_EQ(l.offsetY, c.offsetY) << c.width << "x" << c.height;
        // A letterboxed layout keeps the desktop's own mode and places the smaller picture in it;
        // otherwise the mode is the requested game size.
        EXPECT_EQ(l.modeWidth, c.modeWidth) << c.width << "x" << c.height;
        EXPECT_EQ(l.modeHeight, c.modeHeight) << c.width << "x" << c.height;
    }
    const KDesktopLayout wide = KDesktopLayout::classify(1920, 1080, 1024, 768, false, true, "OpenGL: ");
    ASSERT_EQ(wide.logLines.size(), 2u);
    EXPECT_EQ(wide.logLines[0], "OpenGL: desktop dimensions are 1920x1080: widescreen");
    EXPECT_EQ(wide.logLines[1], "OpenGL: enabling 4:3 aspect correction, actual game window resized to 1440x1080");
}

TEST(DesktopLayout, WindowedOrUncorrectedKeepsTheRequestedSize)
{
    // In a window the desktop's shape plays no part, so the size stays as asked and nothing is
    // logged. Full screen without correction keeps the size too, but logs it.
    const KDesktopLayout windowed = KDesktopLayout::classify(1920, 1080, 1024, 768, true, true, "D3D9: ");
    EXPECT_EQ(windowed.modeWidth, 1024);
    EXPECT_TRUE(windowed.logLines.empty());
    const KDesktopLayout plain = KDesktopLayout::classify(1920, 1080, 1024, 768, false, false, "D3D9: ");
    EXPECT_FALSE(plain.letterboxed);
    EXPECT_EQ(plain.modeHeight, 768);
    ASSERT_EQ(plain.logLines.size(), 1u);
    EXPECT_EQ(plain.logLines[0], "D3D9: actual game window: 1024 x 768");
}

TEST(FramePacer, AveragesClampedDurationsAndLimitsTheRate)
{
    int32_t now = 1000;
    int sleeps = 0;
    // The pacer gets its clock and its sleep from outside. Here sleeping just moves the clock on,
    // so the test needs no real time and the results are exact.
    KFramePacer pacer([&] { return now; },
                      [&](int32_t ms) {
                          ++sleeps;
                          now += ms;
                      });
    EXPECT_DOUBLE_EQ(pacer.frameTime(), 16.666666666666668);
    // A limit of 0 means no waiting. The first flip has no earlier one to measure from, so the
    // frame time stays at its default of 1000 / 60 ms.
    pacer.endFrame(0);
    EXPECT_DOUBLE_EQ(pacer.frameTime(), 16.666666666666668) << "one flip measures nothing";
    now += 20;
    pacer.endFrame(0);
    // The first flip counts as an entry of 0, so the average is (0 + 20) / 2.
    EXPECT_DOUBLE_EQ(pacer.frameTime(), 10.0) << "sum of the eight entries over the count";
    // A pause of 5000 ms is clamped to 2000, so that one long stall cannot dominate the average
    // even more; the sum checked below uses the clamped value.
    now += 5000;
    pacer.endFrame(0);
    now -= 100;  // a clock running backwards counts 0
    pacer.endFrame(0);
    EXPECT_DOUBLE_EQ(pacer.frameTime(), (0 + 20 + 2000 + 0) / 4.0);

    // The reset also drops the time of the last flip, so the next one has nothing to wait for and
    // all the sleeps counted belong to the second flip.
    pacer.reset();
    pacer.endFrame(50);
    int32_t elapsedSeen = -1;
    // 50 frames per second allow 1000 / 50 = 20 ms each. The callback sees the time passed before
    // the wait, which is 0 because the clock has not moved since the flip before.
    pacer.endFrame(50, [&](int32_t elapsed) { elapsedSeen = elapsed; });
    EXPECT_EQ(elapsedSeen, 0);
    EXPECT_EQ(sleeps, 20) << "the limiter sleeps until 20 ms passed";
}

TEST(FramePacer, ResetForgetsTheEarlierFrames)
{
    int32_t now = 0;
    KFramePacer pacer([&] { return now; }, [&](int32_t ms) { now += ms; });
    // Nine flips measure eight durations. The history holds eight entries, so the first flip's 0
    // has been pushed out and the average is exactly 2000.
    for (int32_t i = 0; i < 9; ++i) {
        pacer.endFrame(0);
        now += 3000;  // every frame clamps to 2000 ms
    }
    ASSERT_DOUBLE_EQ(pacer.frameTime(), 2000.0);
    pacer.reset();
    // The clock stands 3000 ms after the last flip, yet this gap must not be measured; otherwise a
    // clamped 2000 would enter the new average.
    pacer.endFrame(0);
    EXPECT_DOUBLE_EQ(pacer.frameTime(), 1000.0 / 60.0) << "nothing measured since the reset";
    now += 16;
    pacer.endFrame(0);
    // (0 + 16) / 2, as the first flip after a reset again counts as an entry of 0.
    EXPECT_DOUBLE_EQ(pacer.frameTime(), 8.0) << "the flip after the reset and one 16 ms frame";
}

TEST(MessageTranslator, MapsMessagesToEventKinds)
{
    struct Case {
        uint32_t message;
        KWParam wParam;
        int32_t kind;
        int32_t button;
    };
    // Buttons are numbered left 1, right 2, middle 3, and 0 where the message has none.
    // WM_ACTIVATE depends on wParam, and WM_CLOSE makes no event.
    const Case cases[] = {
        {plat::WM_MOUSEMOVE, 0, K_EVENT_MOUSE_MOVE, 0},
        {plat::WM_LBUTTONDOWN, 0, K_EVENT_MOUSE_DOWN, 1},
        {plat::WM_RBUTTONDOWN, 0, K_EVENT_MOUSE_DOWN, 2},
        {plat::WM_MBUTTONDOWN, 0, K_EVENT_MOUSE_DOWN, 3},
        {plat::WM_LBUTTONUP, 0, K_EVENT_MOUSE_UP, 1},
        {plat::WM_MBUTTONUP, 0, K_EVENT_MOUSE_UP, 3},
        {plat::WM_RBUTTONDBLCLK, 0, K_EVENT_MOUSE_DOUBLECLICK, 2},
        {plat::WM_CONTEXTMENU, 0, K_EVENT_CONTEXT_MENU, 0},
        {plat::WM_ACTIVATE, plat::WA_CLICKACTIVE, K_EVENT_FOCUS_GAINED, 0},
        {plat::WM_ACTIVATE, plat::WA_INACTIVE, K_EVENT_FOCUS_LOST, 0},
        {plat::WM_CLOSE, 0, K_EVENT_NONE, 0},
    };
    for (const Case& c : cases) {
        const KTranslatedMessage t = KWindowMessageTranslator::translate(c.message, c.wParam, 0, false, false);
        EXPECT_EQ(t.event.kind, c.kind) << "message " << c.message;
        EXPECT_EQ(t.event.button, c.button) << "message " << c.message;
        // These messages carry no key, so keyIndex keeps the same value for all of them.
        EXPECT_EQ(t.event.keyIndex, 100) << "message " << c.message;
    }
}

TEST(MessageTranslator, KeysCharactersWheelAndActivateApp)
{
    // Bits 16 to 23 of lParam hold the scan code, so 0x1C0001 gives 0x1C; the low word is the
    // repeat count.
    const auto down = KWindowMessageTranslator::translate(plat::WM_KEYDOWN, plat::VK_RETURN, 0x1C0001, false, false);
    EXPECT_EQ(down.event.kind, K_EVENT_KEY_DOWN);
    EXPECT_EQ(down.event.virtualKey, 13);
    EXPECT_EQ(down.event.keyByte, 0x1C) << "scan code on key down";
    const auto up = KWindowMessageTranslator::translate(plat::WM_KEYUP, 0x141, 0, false, false);
    EXPECT_EQ(up.event.keyByte, 0x41) << "low byte of the virtual key on key up";
    // A character below 256 makes two events: one before it that carries the byte, then the
    // character event itself.
    const auto character = KWindowMessageTranslator::translate(plat::WM_CHAR, 'a', 0, false, false);
    ASSERT_TRUE(character.hasCharPre);
    EXPECT_EQ(character.charPre.kind, K_EVENT_CHAR_PRE);
    EXPECT_EQ(character.charPre.keyByte, 'a');
    EXPECT_EQ(character.event.kind, K_EVENT_CHAR);
    // 0x416 does not fit into keyByte, so only the character event is made, with the full code.
    const auto wide = KWindowMessageTranslator::translate(plat::WM_CHAR, 0x416, 0, false, false);
    EXPECT_FALSE(wide.hasCharPre) << "codes of 256 or more only make kind 50";
    EXPECT_EQ(wide.event.character, 0x416);
    // The wheel movement is the high word of wParam, read as a signed 16-bit number: 0xFF88 is
    // 65416 - 65536 = -120. Read as unsigned, it would turn into a large scroll the other way.
    const auto wheel =
        KWindowMessageTranslator::translate(plat::WM_MOUSEWHEEL, plat::MakeWParam(0, 0xFF88), 0, false, false);
    EXPECT_EQ(wheel.event.wheelDelta, -120);
    // Deactivation counts as focus loss only when both flags are set; with either one false the
    // message makes no event.
    EXPECT_EQ(KWindowMessageTranslator::translate(plat::WM_ACTIVATEAPP, 0, 0, true, true).event.kind,
              K_EVENT_FOCUS_LOST);
    EXPECT_EQ(KWindowMessageTranslator::translate(plat::WM_ACTIVATEAPP, 0, 0, true, false).event.kind, K_EVENT_NONE);
    EXPECT_EQ(KWindowMessageTranslator::translate(plat::WM_ACTIVATEAPP, 0, 0, false, true).event.kind, K_EVENT_NONE);
}

}  // namespace
