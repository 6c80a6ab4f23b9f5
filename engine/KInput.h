#pragma once
// Polling of the pointer and the keyboard, in game coordinates: the game draws a fixed logical screen
// that the window may scale and letterbox, and the pointer transform (offset in client pixels, scale)
// maps client pixels to it. Also showing, hiding and moving the system pointer, and the software pointer
// picture. Main thread only.

#include <cstdint>

class KWindow;
class KSystemInput;

// Engine key indexes (0..99; 100 = none).
constexpr int32_t K_KEY_NONE = 100;

// Binds the window: resets the transform to offset (0, 0) and scale 1, clears the wheel delta and makes
// the software pointer picture anew.
void inputInit(KWindow* window);
// Deletes the pointer picture and forgets the window.
void inputShutdown();
// Where system pointer, button and key states come from (null: nothing pressed, pointer at 0, 0).
void inputSetSystemInput(KSystemInput* system);

// Stores the client-to-game transform; true when any of the three values changed.
bool inputSetPointerTransform(int32_t offsetX, int32_t offsetY, float scale);
// The pointer in game coordinates (the injected position while injection is on); 0 without a window.
int32_t inputGetPointerX();
int32_t inputGetPointerY();
// Always the system pointer: (client + 0.5 - offset) * scale, truncated; 0 without a window.
int32_t inputGetSystemPointerX();
int32_t inputGetSystemPointerY();
// Moves the system pointer to a point in game coordinates; nothing without a window.
void inputMovePointer(int32_t x, int32_t y);
bool inputIsLeftButtonDown();
// Always false while injection is on.
bool inputIsRightButtonDown();
// Drive the cursor's display counter until the cursor is shown (counter >= 0) or hidden (< 0).
void inputShowPointer();
void inputHidePointer();
bool inputIsPointerHidden();
// False for indexes outside 0..99.
bool inputIsKeyDown(int32_t keyIndex);
// The engine key index of a Windows virtual-key code; K_KEY_NONE above 255 and for unmapped keys.
int32_t inputGetKeyIndex(int32_t virtualKey);
void inputSetWheelDelta(int16_t delta);
int16_t inputGetWheelDelta();
void inputSetPointerInjected(bool on);
// state 0 presses the injected button, 2 releases it, other states leave it.
void inputSetInjectedPointer(int32_t x, int32_t y, int32_t state);
// Resets the window's world view and draws the pointer picture with its top-left corner one pixel up
// and left of the system pointer.
void inputDrawPointer();
