#include <gtest/gtest.h>

#include "engine/KInput.h"
#include "engine/KSystemInput.h"
#include "fakes/render/FakeRenderBackends.h"

namespace {

class FakeSystemInput : public KSystemInput {
public:
    int pointerX = 0, pointerY = 0;
    int movedX = -1, movedY = -1;
    bool buttons[2] = {false, false};
    bool keys[256] = {};
    int counter = 0;
    int counterCalls = 0;

    bool getPointerPosition(KWindowHandle, int& x, int& y) override {
        x = pointerX;
        y = pointerY;
        return true;
    }
    void setPointerPosition(KWindowHandle, int x, int y) override {
        movedX = x;
        movedY = y;
    }
    bool isMouseButtonDown(int button) override { return buttons[button]; }
    bool isKeyDown(int virtualKey) override { return virtualKey >= 0 && virtualKey < 256 && keys[virtualKey]; }
    int showCursor(bool show) override {
        ++counterCalls;
        return counter += show ? 1 : -1;
    }
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        setRendererType(K_RENDERER_NONE);
        setRenderBackends(&backends_);
        window_.reset(createWindow(K_RENDERER_D3D9, 0));
        inputSetSystemInput(&system_);
        inputInit(window_.get());
    }
    void TearDown() override {
        inputShutdown();
        inputSetSystemInput(nullptr);
        inputSetPointerInjected(false);
        window_.reset();
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
    }
    fakes::FakeWindow& window() { return *backends_.windows.at(0); }

    fakes::FakeRenderBackends backends_;
    FakeSystemInput system_;
    std::unique_ptr<KWindow> window_;
};

TEST_F(InputTest, PointerIsMappedThroughTheTransform) {
    EXPECT_FALSE(inputSetPointerTransform(0, 0, 1.0f));
    EXPECT_TRUE(inputSetPointerTransform(128, 0, 0.8f));
    EXPECT_FALSE(inputSetPointerTransform(128, 0, 0.8f));
    system_.pointerX = 528;
    system_.pointerY = 100;
    EXPECT_EQ(inputGetPointerX(), 320);
    EXPECT_EQ(inputGetPointerY(), 80);
    EXPECT_EQ(inputGetSystemPointerX(), 320);  // (528 + 0.5 - 128) * 0.8 = 320.4
    EXPECT_EQ(inputGetSystemPointerY(), 80);

    inputMovePointer(320, 80);
    EXPECT_EQ(system_.movedX, 528);
    EXPECT_EQ(system_.movedY, 100);
}

TEST_F(InputTest, InjectionReplacesThePointerAndTheLeftButton) {
    system_.pointerX = 10;
    system_.buttons[0] = system_.buttons[1] = true;
    inputSetPointerInjected(true);
    inputSetInjectedPointer(50, 60, 0);
    EXPECT_EQ(inputGetPointerX(), 50);
    EXPECT_EQ(inputGetPointerY(), 60);
    EXPECT_EQ(inputGetSystemPointerX(), 10);  // always the system pointer
    EXPECT_TRUE(inputIsLeftButtonDown());
    EXPECT_FALSE(inputIsRightButtonDown());   // held, but injection hides it
    inputSetInjectedPointer(50, 60, 1);
    EXPECT_TRUE(inputIsLeftButtonDown());
    inputSetInjectedPointer(50, 60, 2);
    system_.buttons[0] = true;
    EXPECT_FALSE(inputIsLeftButtonDown());
    inputSetPointerInjected(false);
    EXPECT_TRUE(inputIsLeftButtonDown());
    EXPECT_TRUE(inputIsRightButtonDown());
}

TEST_F(InputTest, KeyIndexesAndStates) {
    struct Case {
        std::int32_t virtualKey;
        std::int32_t index;
    } cases[] = {
        {0x25, 0}, {0x10, 6}, {0xA0, 100}, {0x11, 9}, {0x0D, 7}, {0x70, 10}, {0x7A, 20},
        {'A', 25}, {'D', 28}, {'Z', 50}, {'0', 51}, {0x60, 61}, {0xDE, 92}, {0x22, 99}, {256, 100}, {-1, 100},
    };
    for (const Case& c : cases) EXPECT_EQ(inputGetKeyIndex(c.virtualKey), c.index) << c.virtualKey;

    system_.keys[0x44] = true;  // 'D'
    EXPECT_TRUE(inputIsKeyDown(28));
    EXPECT_FALSE(inputIsKeyDown(27));
    EXPECT_FALSE(inputIsKeyDown(101));
    EXPECT_FALSE(inputIsKeyDown(100));
}

TEST_F(InputTest, ShowAndHideDriveTheCounterToItsThreshold) {
    inputHidePointer();
    inputHidePointer();
    EXPECT_TRUE(inputIsPointerHidden());
    EXPECT_LT(system_.counter, 0);
    inputShowPointer();  // once is enough: the counter is driven up to 0, not counted
    EXPECT_FALSE(inputIsPointerHidden());
    EXPECT_EQ(system_.counter, 0);
    system_.counter = -5;
    inputShowPointer();
    EXPECT_EQ(system_.counter, 0);
}

TEST_F(InputTest, PointerPictureIsLoadedAndDrawnAtThePointer) {
    ASSERT_EQ(backends_.graphics.size(), 1u);
    fakes::FakeGraphic& picture = *backends_.graphics[0];
    EXPECT_TRUE(picture.filtering);
    EXPECT_EQ(picture.log.count("loadPictureFromPtr"), 1);
    EXPECT_NE(picture.log.last("loadPictureFromPtr").find("\".png\""), std::string::npos);
    picture.width = 16;
    picture.height = 23;
    system_.pointerX = 100;
    system_.pointerY = 200;
    inputDrawPointer();
    EXPECT_EQ(window().log.last("setWorldView"), "setWorldView(0,0,0,1,0)");
    EXPECT_EQ(picture.log.last("drawRegionBlended"), "drawRegionBlended(0,0,16,23,99,199,0,0)");

    inputInit(window_.get());  // a new picture replaces the old one
    EXPECT_EQ(fakes::FakeGraphic::liveCount(), 1);
    inputShutdown();
    EXPECT_EQ(fakes::FakeGraphic::liveCount(), 0);
    EXPECT_EQ(inputGetPointerX(), 0);  // no window: 0
}

TEST_F(InputTest, WheelDeltaIsKeptAndClearedByInit) {
    inputSetWheelDelta(-120);
    EXPECT_EQ(inputGetWheelDelta(), -120);
    inputInit(window_.get());
    EXPECT_EQ(inputGetWheelDelta(), 0);
}

} // namespace
