/*
 * Turns left-button mouse events into pointer events and then feeds the handler matching mouse
 * events again. translatePointerButton rewrites an event before delivery, and translatePointerMove
 * follows once the handler has accepted it. A release is only recorded there; tickPointerEvents
 * counts it down and sends it. The three share one PointerState, so their calls have to keep this
 * order.
 */
#include "engine/render/KPointerEvents.h"

namespace {

constexpr int32_t kDoubleTapMs = 500;
constexpr int32_t kReleaseDelayMs = 20;
constexpr int32_t kGone = -1000;

// In this state -1 means none: no last position, no earlier press to pair with, no release
// waiting.
struct PointerState {
    bool pressed = false;
    int32_t lastX = -1;
    int32_t lastY = -1;
    int32_t lastPressTime = -1;
    int32_t releaseCountdown = -1;
    int32_t releaseX = 0;
    int32_t releaseY = 0;
    int32_t pendingDoubleClicks = 0;
};

PointerState& state()
{
    static PointerState s;
    return s;
}

void send(KWindowEventHandler handler, int32_t kind, int32_t x, int32_t y, int32_t button)
{
    if (!handler) return;
    KWindowEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    event.button = button;
    handler(&event);
}

void sendDelayedRelease(KWindowEventHandler handler)
{
    PointerState& s = state();
    send(handler, K_EVENT_MOUSE_UP, s.releaseX, s.releaseY, 1);
    send(handler, K_EVENT_MOUSE_MOVE, kGone, kGone, 1);
}

// Zeroes x and y, so a caller that still needs the mouse position must copy it first. States 0, 1
// and 2 are press, move and release.
void makePointer(KWindowEvent* event, int32_t pointerState, int32_t x, int32_t y, int32_t prevX, int32_t prevY)
{
    event->kind = K_EVENT_POINTER;
    event->pointerState = pointerState;
    event->pointerX = x;
    event->pointerY = y;
    event->pointerPrevX = prevX;
    event->pointerPrevY = prevY;
    event->x = 0;
    event->y = 0;
}

}  // namespace

void resetPointerEvents()
{
    state() = PointerState();
}

void translatePointerButton(KWindowEvent* event, KWindowEventHandler handler, int32_t nowMs)
{
    PointerState& s = state();
    if (event->kind == K_EVENT_MOUSE_DOWN || event->kind == K_EVENT_MOUSE_DOUBLECLICK) {
        if (event->button != 1) {
            event->kind = K_EVENT_NONE;
            return;
        }
        if (s.pressed || s.releaseCountdown != -1) {
            // A press during a pending release: the release and the pointer leaving go out first.
            s.releaseCountdown = -1;
            s.pressed = false;
            s.lastX = s.lastY = -1;
            sendDelayedRelease(handler);
        }
        const int32_t x = event->x;
        const int32_t y = event->y;
        makePointer(event, 0, x, y, -1, -1);
        s.pressed = true;
        s.lastX = x;
        s.lastY = y;
        // Presses at 1000 and 1400 ms are 400 ms apart and make a double tap. lastPressTime then
        // returns to -1, so a third press at 1600 starts a new pair instead of a second double
        // tap.
        if (s.lastPressTime != -1 && nowMs - s.lastPressTime < kDoubleTapMs) {
            if (handler) {
                KWindowEvent tap;
                tap.kind = K_EVENT_POINTER_DOUBLE_TAP;
                tap.pointerX = x;
                tap.pointerY = y;
                handler(&tap);
            }
            // The double click is only counted here; translatePointerMove sends it after the press
            // itself has reached the handler.
            ++s.pendingDoubleClicks;
            s.lastPressTime = -1;
        } else {
            s.lastPressTime = nowMs;
        }
        return;
    }
    if (event->kind == K_EVENT_MOUSE_MOVE) {
        if (!s.pressed) {
            event->kind = K_EVENT_NONE;  // hovering makes no pointer events
            return;
        }
        const int32_t x = event->x;
        const int32_t y = event->y;
        makePointer(event, 1, x, y, s.lastX, s.lastY);
        s.lastX = x;
        s.lastY = y;
        return;
    }
    const bool leftUp = event->kind == K_EVENT_MOUSE_UP && event->button == 1;
    // Losing focus ends a held press too; otherwise pressed would stay set and later hovering
    // would count as dragging.
    if ((leftUp || event->kind == K_EVENT_FOCUS_LOST) && s.pressed) {
        makePointer(event, 2, event->x, event->y, s.lastX, s.lastY);
        s.pressed = false;
        s.lastX = s.lastY = -1;
        return;
    }
    // What remains is a button-up of another button or without a press, which is dropped. Other
    // kinds pass through unchanged.
    if (event->kind == K_EVENT_MOUSE_UP) event->kind = K_EVENT_NONE;
}

void translatePointerMove(const KWindowEvent* event, KWindowEventHandler handler)
{
    if (!handler) return;
    PointerState& s = state();
    if (event->kind == K_EVENT_POINTER) {
        switch (event->pointerState) {
        case 0:
            send(handler, K_EVENT_MOUSE_DOWN, event->pointerX, event->pointerY, 1);
            send(handler, K_EVENT_MOUSE_MOVE, event->pointerX, event->pointerY, 0);
            break;
        case 1: send(handler, K_EVENT_MOUSE_MOVE, event->pointerX, event->pointerY, 0); break;
        case 2:
            s.releaseX = event->pointerX;
            s.releaseY = event->pointerY;
            s.releaseCountdown = kReleaseDelayMs;
            break;
        default: break;
        }
    }
    while (s.pendingDoubleClicks > 0) {
        send(handler, K_EVENT_MOUSE_DOUBLECLICK, event->pointerX, event->pointerY, 1);
        --s.pendingDoubleClicks;
    }
}

void tickPointerEvents(int32_t elapsedMs, KWindowEventHandler handler)
{
    PointerState& s = state();
    if (s.releaseCountdown == -1) return;
    // With 16 ms frames the 20 ms countdown drops to 4 on the first tick and the release goes out
    // on the second.
    if (s.releaseCountdown > elapsedMs) {
        s.releaseCountdown -= elapsedMs;
        return;
    }
    // Cleared before sending, so a tick made from inside the handler cannot send the same release
    // again.
    s.releaseCountdown = -1;
    if (handler) sendDelayedRelease(handler);
}
