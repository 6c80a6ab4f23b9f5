#pragma once
// What the input polling functions need of the system: the pointer in a window's client coordinates,
// button and key states, and the system cursor's display counter. The window layer installs its
// implementation with inputSetSystemInput(); until then nothing is pressed, the pointer stays at (0, 0)
// and the display counter is kept here.

#include "engine/KWindow.h"

class KSystemInput {
public:
    virtual ~KSystemInput() = default;

    // The system pointer in the window's client coordinates; false when it cannot be read.
    virtual bool getPointerPosition(KWindowHandle window, int& x, int& y) = 0;
    // Moves the system pointer to a point in the window's client coordinates.
    virtual void setPointerPosition(KWindowHandle window, int x, int y) = 0;
    // button 0: the primary button (the right one when the user swapped them), 1: the secondary one.
    virtual bool isMouseButtonDown(int button) = 0;
    // Whether the key with this Windows virtual-key code is down now.
    virtual bool isKeyDown(int virtualKey) = 0;
    // Raises (show) or lowers the cursor's display counter by one and returns the new value; the cursor
    // is visible while the counter is 0 or more.
    virtual int showCursor(bool show) = 0;
};
