#pragma once
// The system side of input polling over the platform window layer: pointer position in client
// coordinates, button and key states from the translated messages, and the cursor's display counter.
// The windows install it when they are created.

#include "engine/KSystemInput.h"

class KPlatformInput : public KSystemInput {
public:
    static KPlatformInput& instance();

    bool getPointerPosition(KWindowHandle window, int& x, int& y) override;
    void setPointerPosition(KWindowHandle window, int x, int y) override;
    bool isMouseButtonDown(int button) override;
    bool isKeyDown(int virtualKey) override;
    int showCursor(bool show) override;
};
