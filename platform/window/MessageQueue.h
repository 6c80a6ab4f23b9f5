#pragma once
// The thread's message queue, shaped like the Win32 message calls. SDL events are translated into
// messages when the queue is read (PeekMessage, GetMessage); TranslateMessage adds the character
// messages that keys produce; DispatchMessage and SendMessage call the window procedure; the default
// procedure imitates what DefWindowProc does for the messages this program leaves to it. Every call is
// made on the main thread. Waiting for a message always has a time limit.

#include <SDL2/SDL_events.h>

#include "platform/window/Win32Shapes.h"

namespace plat {

enum class GetResult {
    Message,  // a message was taken
    Quit,     // WM_QUIT was taken
    Timeout,  // nothing arrived in time
};

class MessageQueue {
public:
    // PeekMessage: the first message for the window (any window and thread messages when null);
    // removes it when remove is set.
    static bool peek(Message* out, WindowHandle filter, bool remove);
    // GetMessage with a limit: waits at most timeoutMs for a message.
    static GetResult get(Message* out, WindowHandle filter, int timeoutMs);

    // Whether a close request for the window (WM_CLOSE; any window when null) or WM_QUIT waits in the
    // queue, after the window system's pending input was read into it. Nothing is taken or dispatched:
    // a main thread held up by long work uses it to notice the player closing the window.
    static bool closePending(WindowHandle filter);

    static void post(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
    static void postQuit(int exitCode);

    // TranslateMessage: for a key-down of Enter, Backspace, Tab, Escape or Control with a letter, puts
    // the character message Windows would produce at the front of the queue. True when it added one.
    static bool translate(const Message& message);
    // DispatchMessage: calls the message's window procedure; 0 for thread messages.
    static LResult dispatch(const Message& message);
    // SendMessage: calls the window procedure at once.
    static LResult send(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
    // DefWindowProc.
    static LResult defaultProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

    // Translates one SDL event as if it came from the window system (tests; no display needed).
    static void inject(const SDL_Event& event);
    // Empties the queue.
    static void clear();
    // Number of queued messages (pending SDL events not counted).
    static int size();
};

}  // namespace plat
