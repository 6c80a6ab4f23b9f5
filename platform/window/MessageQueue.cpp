/*
 * Keeps a Windows-style message queue fed by SDL events. An event goes through the translator,
 * which may produce several messages; noteInput records what they say about focus and cursor, and
 * they join the back of one deque. Callers take them with peek or get, may pass key presses to
 * translate for a character message, and hand them to dispatch, which calls the window's
 * procedure. Messages passed to send skip the queue and run at once. The state is shared without a
 * lock, so calls belong on the one thread that handles SDL's events.
 */
#include "platform/window/MessageQueue.h"

#include <deque>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/window/Cursor.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/SdlEventTranslator.h"
#include "platform/window/SdlVideo.h"
#include "platform/window/VirtualKeys.h"

namespace plat {

namespace {

// Routes SDL events to the live platform windows.
class RegistryDirectory : public WindowDirectory {
public:
    WindowHandle find(uint32_t sdlWindowId) override { return PlatformWindow::fromSdlId(sdlWindowId); }
    WindowHandle mainWindow() override { return PlatformWindow::first(); }
    bool wantsDoubleClicks(WindowHandle window) override { return window->wantsDoubleClicks(); }
    void clientOrigin(WindowHandle window, int* x, int* y) override { window->clientOrigin(x, y); }
};

struct QueueState {
    std::deque<Message> messages;
    RegistryDirectory directory;
    // Built from directory, which is therefore declared before it.
    SdlEventTranslator translator{directory};
};

QueueState& queue()
{
    static QueueState state;
    return state;
}

bool isMouseMessage(uint32_t message)
{
    // The range covers motion and the left, right and middle buttons. It ends before the wheel
    // message, whose lParam holds screen and not client coordinates in Windows.
    return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK;
}

// What the window system knows the moment input arrives: focus, minimised state, cursor position.
void noteInput(const Message& message)
{
    WindowHandle window = message.window;
    // A message without a window, such as quit, has no state to record.
    if (!window) return;
    if (message.message == WM_ACTIVATE) window->noteFocus(LoWord(message.wParam) != WA_INACTIVE);
    if (message.message == WM_SIZE) window->noteMinimized(message.wParam == SIZE_MINIMIZED);
    if (isMouseMessage(message.message))
        Cursor::notePosition(window, GetXLParam(message.lParam), GetYLParam(message.lParam));
}

void enqueueEvent(const SDL_Event& event)
{
    std::vector<Message> produced;
    queue().translator.translate(event, produced);
    for (const Message& message : produced) {
        // Noted on arrival and not on dispatch, so focus and cursor position are current even
        // while older messages still wait.
        noteInput(message);
        queue().messages.push_back(message);
    }
}

void pumpSdl()
{
    // SDL's event calls need its video part running; without it only posted and injected messages
    // exist.
    if (!SdlVideo::running()) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) enqueueEvent(event);
}

bool matches(const Message& message, WindowHandle filter)
{
    // No filter accepts everything. With a filter, messages that belong to no window, such as the
    // one from postQuit, do not match.
    if (!filter) return true;
    return message.window == filter;
}

// Takes the oldest matching message and leaves those of other windows in their order. Messages of
// dead windows are erased on the way even when remove is false, and out is untouched when nothing
// matches.
bool takeFirst(Message* out, WindowHandle filter, bool remove)
{
    auto& messages = queue().messages;
    for (auto it = messages.begin(); it != messages.end();) {
        // Messages of windows destroyed since they were queued are dropped, as Windows does.
        if (it->window && !PlatformWindow::isWindow(it->window)) {
            it = messages.erase(it);
            continue;
        }
        if (matches(*it, filter)) {
            *out = *it;
            if (remove) messages.erase(it);
            return true;
        }
        ++it;
    }
    return false;
}

uint32_t nowMs()
{
    return SdlVideo::running() ? SDL_GetTicks() : 0;
}

}  // namespace

bool MessageQueue::peek(Message* out, WindowHandle filter, bool remove)
{
    // Messages already queued go first; SDL is polled only when none of them fits.
    if (takeFirst(out, filter, remove)) return true;
    pumpSdl();
    return takeFirst(out, filter, remove);
}

// Waits for a matching message up to timeoutMs in total; 0 or a negative value looks once and does
// not wait.
GetResult MessageQueue::get(Message* out, WindowHandle filter, int timeoutMs)
{
    const uint32_t start = nowMs();
    for (;;) {
        if (peek(out, filter, true)) return out->message == WM_QUIT ? GetResult::Quit : GetResult::Message;
        // Without SDL nowMs stays at 0, so the timeout would never be reached and the loop would
        // not end.
        if (!SdlVideo::running()) return GetResult::Timeout;
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        const int waited = static_cast<int>(nowMs() - start);
        if (waited >= timeoutMs) return GetResult::Timeout;
        SDL_Event event;
        // Waits only for what is left, 70 ms if 30 of 100 have passed. The event may give no
        // message that fits, so the loop looks again.
        if (SDL_WaitEventTimeout(&event, timeoutMs - waited)) enqueueEvent(event);
    }
}

// Only looks and removes nothing, so the close or quit message is still delivered later. A quit
// counts whatever the filter.
bool MessageQueue::closePending(WindowHandle filter)
{
    pumpSdl();
    for (const Message& message : queue().messages) {
        if (message.message == WM_QUIT) return true;
        if (message.message == WM_CLOSE && matches(message, filter)) return true;
    }
    return false;
}

// The window is not checked here; takeFirst drops the message if the window is dead by then.
// Posted messages do not pass noteInput.
void MessageQueue::post(WindowHandle window, uint32_t message, WParam wParam, LParam lParam)
{
    Message m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = nowMs();
    queue().messages.push_back(m);
}

void MessageQueue::postQuit(int exitCode)
{
    // Goes to the back, so messages queued earlier are still taken before the quit.
    post(nullptr, WM_QUIT, static_cast<WParam>(exitCode), 0);
}

// Makes character messages for control keys only; plain letters leave character at 0 and return
// false.
bool MessageQueue::translate(const Message& message)
{
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    const bool control = VirtualKeys::isDown(VK_CONTROL);
    const bool alt = VirtualKeys::isDown(VK_MENU);
    WParam character = 0;
    switch (message.wParam) {
    case VK_RETURN: character = control ? 10 : 13; break;
    case VK_BACK: character = control ? 127 : 8; break;
    case VK_TAB: character = control ? 0 : 9; break;
    case VK_ESCAPE: character = 27; break;
    default:
        // Control with a letter types the control character 1 to 26 (AltGr, Control with Alt, types text).
        if (control && !alt && message.wParam >= 'A' && message.wParam <= 'Z') character = message.wParam - 'A' + 1;
        break;
    }
    if (character == 0) return false;
    Message charMessage = message;
    charMessage.message = message.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    charMessage.wParam = character;
    // Put at the front so the character is the next message taken, ahead of input that arrived
    // after the key.
    queue().messages.push_front(charMessage);
    return true;
}

LResult MessageQueue::dispatch(const Message& message)
{
    // A window without a procedure gets nothing here, whereas send falls back to defaultProc.
    if (!PlatformWindow::isWindow(message.window) || !message.window->proc()) return 0;
    return message.window->proc()(message.window, message.message, message.wParam, message.lParam);
}

LResult MessageQueue::send(WindowHandle window, uint32_t message, WParam wParam, LParam lParam)
{
    if (!PlatformWindow::isWindow(window)) return 0;
    if (!window->proc()) return defaultProc(window, message, wParam, lParam);
    return window->proc()(window, message, wParam, lParam);
}

// Each follow-up goes through send, so the window's own procedure can step in at every stage.
// Alt+F4 becomes WM_SYSCOMMAND, then WM_CLOSE, then destroy, provided the procedure passes each
// one on.
LResult MessageQueue::defaultProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam)
{
    if (!PlatformWindow::isWindow(window)) return 0;
    switch (message) {
    case WM_CLOSE: window->destroy(); return 0;
    case WM_RBUTTONUP: {
        // The right button's release asks for the context menu at the cursor (screen coordinates).
        int originX = 0;
        int originY = 0;
        window->clientOrigin(&originX, &originY);
        // A release at client (10, 20) in a window whose client origin is (100, 50) is reported at
        // (110, 70).
        return send(window, WM_CONTEXTMENU, reinterpret_cast<WParam>(window),
                    MakeLParam(GetXLParam(lParam) + originX, GetYLParam(lParam) + originY));
    }
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (static_cast<uint32_t>(lParam) & KEY_ALT_CONTEXT_BIT))
            return send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSKEYUP:
        // Releasing Alt or F10 opens the window menu.
        if (wParam == VK_MENU || wParam == VK_F10) return send(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command internally, so they are masked off: 0xF063
        // still counts as 0xF060, SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE) return send(window, WM_CLOSE, 0, 0);
        return 0;
    default: return 0;
    }
}

// Takes the same path as a polled event but skips SDL's queue, so its messages are available at
// once.
void MessageQueue::inject(const SDL_Event& event)
{
    enqueueEvent(event);
}

// Empties only this queue; events still waiting in SDL and the translator's state remain.
void MessageQueue::clear()
{
    queue().messages.clear();
}

// Counts without polling SDL, and includes messages of dead windows that takeFirst has yet to
// drop.
int MessageQueue::size()
{
    return static_cast<int>(queue().messages.size());
}

}  // namespace plat
