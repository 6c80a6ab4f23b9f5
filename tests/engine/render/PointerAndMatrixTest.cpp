// Pointer injection sequences and the two matrix families.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/KMatrixBuilders.h"
#include "engine/render/KPointerEvents.h"

namespace {

// The injection functions get record as a plain callback without an object, so what it collects
// lives in this one list shared by the tests. It outlasts a test and has to be cleared.
std::vector<KWindowEvent>& sent()
{
    static std::vector<KWindowEvent> events;
    return events;
}

bool record(KWindowEvent* event)
{
    // Stores a copy, because the translation steps rewrite the caller's event in place afterwards.
    sent().push_back(*event);
    return true;
}

class PointerEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The press state and the timing live outside the fixture, so a button left down by one
        // test would otherwise carry over into the next.
        resetPointerEvents();
        sent().clear();
    }
    // Runs an event through the window's injection steps and returns what the window delivers.
    KWindowEvent deliver(int32_t kind, int32_t button, int32_t x, int32_t y, int32_t now)
    {
        KWindowEvent event;
        event.kind = kind;
        event.button = button;
        event.x = x;
        event.y = y;
        // May send extra events through record first, and rewrites the event or sets it to
        // K_EVENT_NONE to swallow it. A swallowed event is neither recorded nor passed to the move
        // step.
        translatePointerButton(&event, record, now);
        if (event.kind != K_EVENT_NONE) {
            record(&event);
            translatePointerMove(&event, record);
        }
        return event;
    }
    std::vector<int32_t> kinds() const
    {
        std::vector<int32_t> k;
        for (const KWindowEvent& e : sent()) k.push_back(e.kind);
        return k;
    }
};

TEST_F(PointerEvents, ClickBecomesPointerEventsAndADelayedRelease)
{
    deliver(K_EVENT_MOUSE_DOWN, 1, 10, 20, 0);
    deliver(K_EVENT_MOUSE_UP, 1, 12, 22, 10);
    // The press yields 100, 3 and 1; the button release yields only the second 100. The rest of
    // the release waits for the ticks.
    EXPECT_EQ(kinds(), (std::vector<int32_t>{100, 3, 1, 100}));
    EXPECT_EQ(sent()[0].pointerState, 0);
    // The first press has no earlier position, hence -1. The release at x 12 below carries the
    // press position, 10.
    EXPECT_EQ(sent()[0].pointerPrevX, -1);
    EXPECT_EQ(sent()[3].pointerState, 2);
    EXPECT_EQ(sent()[3].pointerPrevX, 10);
    sent().clear();
    // Ticks add up: 19 is not enough, and 1 more makes the 20 at which the pending release goes
    // out.
    tickPointerEvents(19, record);
    EXPECT_TRUE(sent().empty());
    tickPointerEvents(1, record);
    ASSERT_EQ(kinds(), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(sent()[0].x, 12);
    EXPECT_EQ(sent()[1].x, -1000) << "the pointer is gone";
}

TEST_F(PointerEvents, OtherButtonsAndHoveringDisappear)
{
    EXPECT_EQ(deliver(K_EVENT_MOUSE_DOWN, 2, 1, 1, 0).kind, K_EVENT_NONE);
    EXPECT_EQ(deliver(K_EVENT_MOUSE_UP, 2, 1, 1, 0).kind, K_EVENT_NONE);
    EXPECT_EQ(deliver(K_EVENT_MOUSE_MOVE, 0, 5, 5, 0).kind, K_EVENT_NONE);
    EXPECT_EQ(deliver(K_EVENT_FOCUS_LOST, 0, 0, 0, 0).kind, K_EVENT_FOCUS_LOST) << "not pressed: stays";
}

TEST_F(PointerEvents, DoubleTapNeedsASecondPressWithin500Ms)
{
    deliver(K_EVENT_MOUSE_DOWN, 1, 0, 0, 1000);
    deliver(K_EVENT_MOUSE_UP, 1, 0, 0, 1001);
    sent().clear();
    // 499 ms after the first press, just inside the limit. No tick ran in between, so the first
    // click's release is still pending here.
    deliver(K_EVENT_MOUSE_DOWN, 1, 0, 0, 1499);
    // The pending release goes first, then the tap, the press and its double click.
    EXPECT_EQ(kinds(), (std::vector<int32_t>{2, 1, 106, 100, 3, 1, 8}));

    resetPointerEvents();
    sent().clear();
    deliver(K_EVENT_MOUSE_DOWN, 1, 0, 0, 1000);
    deliver(K_EVENT_MOUSE_UP, 1, 0, 0, 1001);
    // Flushes the pending release, so that the next press, exactly 500 ms after the first, has
    // only the timing to decide it.
    tickPointerEvents(100, record);
    deliver(K_EVENT_MOUSE_DOWN, 1, 0, 0, 1500);
    for (int32_t k : kinds()) {
        EXPECT_NE(k, 106);
        EXPECT_NE(k, 8);
    }
    sent().clear();
    deliver(K_EVENT_MOUSE_UP, 1, 0, 0, 1600);
    // Measured from the press at 1500 this is 499 ms, so it counts as a double click although the
    // press at 1000 is long past.
    deliver(K_EVENT_MOUSE_DOWN, 1, 0, 0, 1999);
    EXPECT_EQ(kinds().back(), 8) << "the second press restarted the timing";
}

TEST_F(PointerEvents, FocusLossWhilePressedIsARelease)
{
    deliver(K_EVENT_MOUSE_DOWN, 1, 3, 4, 0);
    // Losing the focus would leave the pointer down for good, since no button release may follow;
    // the event itself is turned into the release.
    const KWindowEvent e = deliver(K_EVENT_FOCUS_LOST, 0, 3, 4, 5);
    EXPECT_EQ(e.kind, K_EVENT_POINTER);
    EXPECT_EQ(e.pointerState, 2);
}

TEST(Matrices, OrthoOfTwoIsIdentityAndProductsAlias)
{
    float a[16];
    float b[16];
    float identity[16];
    matrixSetIdentity(identity);
    // Width and height 2 give scales of 2 / 2 = 1, and the depth range 0 to 1 maps onto itself, so
    // both families must give exactly the identity.
    matrixOrthoD3D9(a, 2, 2, 0, 1);
    matrixSetOrtho(b, 2, 2, 0, 1);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(a[i], identity[i]) << i;
        EXPECT_EQ(b[i], identity[i]) << i;
    }

    float m1[16];
    float m2[16];
    for (int i = 0; i < 16; ++i) {
        m1[i] = static_cast<float>(i + 1);
        // Small whole numbers from -2 to 2 (the first four are -2, 0, 2, -1) keep the products
        // exact in float.
        m2[i] = static_cast<float>((i * 7) % 5 - 2);
    }
    float expected[16];
    // The output is separate from both inputs here, which makes this the reference for the calls
    // below, where the output overwrites an operand.
    matrixMultiply(expected, m1, m2);
    float out[16];
    std::memcpy(out, m1, sizeof out);
    matrixMultiplyD3D9(out, out, m2);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << "out is a";
    std::memcpy(out, m2, sizeof out);
    matrixMultiplyD3D9(out, m1, out);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << "out is b";
    float square[16];
    matrixMultiply(square, m1, m1);
    std::memcpy(out, m1, sizeof out);
    matrixMultiplyD3D9(out, out, out);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], square[i]) << "out is both";

    float r[16];
    // A quarter turn: the sine is at index 1 and its negative at index 4, the layout for row
    // vectors. The translation accordingly sits in the last row, from index 12.
    matrixRotationZD3D9(r, 1.5707963f);
    EXPECT_NEAR(r[1], 1.0f, 1e-6f);
    EXPECT_NEAR(r[4], -1.0f, 1e-6f);
    matrixTranslationD3D9(r, 3, 4, 5);
    EXPECT_EQ(r[12], 3.0f);
    EXPECT_EQ(r[14], 5.0f);
}

}  // namespace
