#pragma once
// A modal message box with one OK button. With no usable display (no DISPLAY or WAYLAND_DISPLAY, or the
// offscreen or dummy video driver) the caption and text go to standard error and the box counts as
// confirmed at once, so nothing ever waits for a person in tests or on a headless machine.

namespace plat {

class SystemMessageBox {
public:
    // Shows the box and waits until it is closed. The answer is always 1 (OK).
    static int show(const char* caption, const char* text);
    // True when show() would open a real window.
    static bool canShowWindow();
};

}  // namespace plat
