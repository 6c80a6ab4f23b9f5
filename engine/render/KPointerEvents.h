#pragma once
// Pointer injection: while a window's pointer injection is on, left-button mouse events become pointer
// events (kind 100: pressed, moved, released), a second press within 500 ms adds a double tap (kind 106)
// and a double click, and every release reaches the application 20 ms late as a button-up followed by
// the pointer leaving (a move to -1000, -1000). One pointer for the process; main thread only.

#include <cstdint>

#include "engine/KWindow.h"

// Rewrites the event in place before the window delivers it (kind 0 means: drop it). nowMs is the
// engine clock.
void translatePointerButton(KWindowEvent* event, KWindowEventHandler handler, int32_t nowMs);
// Runs after the window delivered an event that the handler accepted.
void translatePointerMove(const KWindowEvent* event, KWindowEventHandler handler);
// Advances the delayed release by the milliseconds since the previous flip.
void tickPointerEvents(int32_t elapsedMs, KWindowEventHandler handler);
// Back to the initial state (tests, a new window).
void resetPointerEvents();
