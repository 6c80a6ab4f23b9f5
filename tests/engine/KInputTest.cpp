/*
 * Tests the input functions against a fake system whose pointer, buttons, keys and cursor counter
 * are plain fields. The fixture installs fake render backends, creates a window, plugs in the fake
 * system and then initializes input. A test sets fields in mSystem, calls an input function and
 * checks either its answer or what reached the fakes. The input state is global, so TearDown has
 * to undo it for the next test.
 */
#include <gtest/gtest.h>

#include "engine/KInput.h"
#include "engine/KSystemInput.h"
#include "fakes/render/FakeRenderBackends.h"

namespace {

class FakeSystemInput : public KSystemInput {
public:
    int pointerX = 0, pointerY = 0;
    // -1 means that the pointer has not been moved by the code under test.
    int movedX = -1, movedY = -1;
    bool buttons[2] = {false, false};
    bool keys[256] = {};
    int counter = 0;
    int counterCalls = 0;

    bool getPointerPosition(KWindowHandle, int& x, int& y) override
    {
        x = pointerX;
        y = pointerY;
        return true;
    }
    void setPointerPosition(KWindowHandle, int x, int y) override
    {
        movedX = x;
        movedY = y;
    }
    bool isMouseButtonDown(int button) override { return buttons[button]; }
    // Codes outside 0 to 255 read as not pressed, which keeps the lookup inside the array.
    bool isKeyDown(int virtualKey) override { return virtualKey >= 0 && virtualKey < 256 && keys[virtualKey]; }
    // Behaves like the Windows cursor counter: each call moves it by one and returns the new
    // value, and the cursor counts as visible from 0 upwards.
    int showCursor(bool show) override
    {
        ++counterCalls;
        return counter += show ? 1 : -1;
    }
};

class InputTest : public ::testing::Test {
protected:
    // The order matters: the backends must be in place before createWindow can make a window, and
    // inputInit needs that window.
    void SetUp() override
    {
        setRendererType(K_RENDERER_NONE);
        setRenderBackends(&mBackends);
        mWindow.reset(createWindow(K_RENDERER_D3D9, 0));
        inputSetSystemInput(&mSystem);
        inputInit(mWindow.get());
    }
    // Input is shut down while its window still exists, and the fakes are unplugged before they
    // are destroyed with the fixture.
    void TearDown() override
    {
        inputShutdown();
        inputSetSystemInput(nullptr);
        inputSetPointerInjected(false);
        mWindow.reset();
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
    }
    fakes::FakeWindow& window() { return *mBackends.windows.at(0); }

    fakes::FakeRenderBackends mBackends;
    FakeSystemInput mSystem;
    std::unique_ptr<KWindow> mWindow;
};

TEST_F(InputTest, PointerIsMappedThroughTheTransform)
{
    // The result tells whether the transform changed: offset 0 and scale 1 are in force from the
    // start, and repeating the second transform gives false again.
    EXPECT_FALSE(inputSetPointerTransform(0, 0, 1.0f));
    EXPECT_TRUE(inputSetPointerTransform(128, 0, 0.8f));
    EXPECT_FALSE(inputSetPointerTransform(128, 0, 0.8f));
    mSystem.pointerX = 528;
    mSystem.pointerY = 100;
    EXPECT_EQ(inputGetPointerX(), 320);
    EXPECT_EQ(inputGetPointerY(), 80);
    EXPECT_EQ(inputGetSystemPointerX(), 320);  // (528 + 0.5 - 128) * 0.8 = 320.4
    EXPECT_EQ(inputGetSystemPointerY(), 80);

    // The way back inverts the mapping: 320 / 0.8 + 128 = 528 and 80 / 0.8 + 0 = 100.
    inputMovePointer(320, 80);
    EXPECT_EQ(mSystem.movedX, 528);
    EXPECT_EQ(mSystem.movedY, 100);
}

TEST_F(InputTest, InjectionReplacesThePointerAndTheLeftButton)
{
    mSystem.pointerX = 10;
    mSystem.buttons[0] = mSystem.buttons[1] = true;
    inputSetPointerInjected(true);
    // The last argument is the injected left button: 0 leaves it to the system, 1 means down and 2
    // means up.
    inputSetInjectedPointer(50, 60, 0);
    EXPECT_EQ(inputGetPointerX(), 50);
    EXPECT_EQ(inputGetPointerY(), 60);
    EXPECT_EQ(inputGetSystemPointerX(), 10);  // always the system pointer
    EXPECT_TRUE(inputIsLeftButtonDown());
    EXPECT_FALSE(inputIsRightButtonDown());  // held, but injection hides it
    inputSetInjectedPointer(50, 60, 1);
    EXPECT_TRUE(inputIsLeftButtonDown());
    inputSetInjectedPointer(50, 60, 2);
    mSystem.buttons[0] = true;
    // The system button is held, yet the injected 2 wins; once injection ends, the same held
    // button shows again.
    EXPECT_FALSE(inputIsLeftButtonDown());
    inputSetPointerInjected(false);
    EXPECT_TRUE(inputIsLeftButtonDown());
    EXPECT_TRUE(inputIsRightButtonDown());
}

TEST_F(InputTest, KeyIndexesAndStates)
{
    // Index 100 is the answer for codes without an index of their own, in range (0xA0) or not
    // (256, -1). Letters run in order from 25, so 'D' is 25 + 3 = 28 and 'Z' is 25 + 25 = 50.
    struct Case {
        int32_t virtualKey;
        int32_t index;
    } cases[] = {
        {0x25, 0}, {0x10, 6}, {0xA0, 100}, {0x11, 9},  {0x0D, 7},  {0x70, 10}, {0x7A, 20}, {'A', 25},
        {'D', 28}, {'Z', 50}, {'0', 51},   {0x60, 61}, {0xDE, 92}, {0x22, 99}, {256, 100}, {-1, 100},
    };
    for (const Case& c : cases) EXPECT_EQ(inputGetKeyIndex(c.virtualKey), c.index) << c.virtualKey;

    mSystem.keys[0x44] = true;  // 'D'
    EXPECT_TRUE(inputIsKeyDown(28));
    EXPECT_FALSE(inputIsKeyDown(27));
    EXPECT_FALSE(inputIsKeyDown(101));
    EXPECT_FALSE(inputIsKeyDown(100));
}

TEST_F(InputTest, ShowAndHideDriveTheCounterToItsThreshold)
{
    inputHidePointer();
    inputHidePointer();
    EXPECT_TRUE(inputIsPointerHidden());
    EXPECT_LT(mSystem.counter, 0);
    inputShowPointer();  // once is enough: the counter is driven up to 0, not counted
    EXPECT_FALSE(inputIsPointerHidden());
    EXPECT_EQ(mSystem.counter, 0);
    // From -5 it takes five steps up, so one inputShowPointer has to repeat the system call until
    // the counter reaches 0.
    mSystem.counter = -5;
    inputShowPointer();
    EXPECT_EQ(mSystem.counter, 0);
}

TEST_F(InputTest, PointerPictureIsLoadedAndDrawnAtThePointer)
{
    // The one picture was made by inputInit in SetUp.
    ASSERT_EQ(mBackends.graphics.size(), 1u);
    fakes::FakeGraphic& picture = *mBackends.graphics[0];
    EXPECT_TRUE(picture.filtering);
    EXPECT_EQ(picture.log.count("loadPictureFromPtr"), 1);
    EXPECT_NE(picture.log.last("loadPictureFromPtr").find("\".png\""), std::string::npos);
    picture.width = 16;
    picture.height = 23;
    mSystem.pointerX = 100;
    mSystem.pointerY = 200;
    inputDrawPointer();
    EXPECT_EQ(window().log.last("setWorldView"), "setWorldView(0,0,0,1,0)");
    // The whole 16 by 23 picture is drawn one pixel left of and above the pointer: 100 - 1 = 99
    // and 200 - 1 = 199.
    EXPECT_EQ(picture.log.last("drawRegionBlended"), "drawRegionBlended(0,0,16,23,99,199,0,0)");

    inputInit(mWindow.get());  // a new picture replaces the old one
    EXPECT_EQ(fakes::FakeGraphic::liveCount(), 1);
    inputShutdown();
    EXPECT_EQ(fakes::FakeGraphic::liveCount(), 0);
    EXPECT_EQ(inputGetPointerX(), 0);  // no window: 0
}

TEST_F(InputTest, WheelDeltaIsKeptAndClearedByInit)
{
    inputSetWheelDelta(-120);
    EXPECT_EQ(inputGetWheelDelta(), -120);
    inputInit(mWindow.get());
    EXPECT_EQ(inputGetWheelDelta(), 0);
}

}  // namespace
