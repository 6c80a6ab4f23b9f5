#pragma once
// Turns SDL events into the Windows messages a window would have received for the same input: mouse
// messages with client coordinates and key-state flags, double clicks, wheel steps of 120, key and
// system-key messages with scan codes, character messages from text input, activation, focus, close and
// the pointer leaving the client area. It touches no display, so it can be driven by hand-made events.

#include <cstdint>
#include <vector>

#include <SDL2/SDL_events.h>

#include "platform/window/Win32Shapes.h"

namespace plat {

// What the translator needs to know about the windows it routes to.
class WindowDirectory {
public:
    virtual ~WindowDirectory() = default;
    // The window with this SDL window id, or null.
    virtual WindowHandle find(uint32_t sdlWindowId) = 0;
    // The window that receives application-wide events (quit requests), or null.
    virtual WindowHandle mainWindow() = 0;
    // True when the window turns repeated clicks into double-click messages.
    virtual bool wantsDoubleClicks(WindowHandle window) = 0;
    // Screen position of the window's client origin.
    virtual void clientOrigin(WindowHandle window, int* x, int* y) = 0;
};

class SdlEventTranslator {
public:
    explicit SdlEventTranslator(WindowDirectory& directory) : mDirectory(directory) {}

    // Appends the messages for one SDL event to out; updates the virtual-key state as Windows does
    // when the message is generated.
    void translate(const SDL_Event& event, std::vector<Message>& out);

private:
    void translateMotion(const SDL_MouseMotionEvent& motion, std::vector<Message>& out);
    void translateButton(const SDL_MouseButtonEvent& button, std::vector<Message>& out);
    void translateWheel(const SDL_MouseWheelEvent& wheel, std::vector<Message>& out);
    void translateKey(const SDL_KeyboardEvent& key, std::vector<Message>& out);
    void translateText(const SDL_TextInputEvent& text, std::vector<Message>& out);
    void translateWindow(const SDL_WindowEvent& window, std::vector<Message>& out);

    WParam mouseKeyFlags() const;
    void push(std::vector<Message>& out, WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
              uint32_t time) const;

    WindowDirectory& mDirectory;
    int mLastX = 0;
    int mLastY = 0;
};

}  // namespace plat
