/*
 * Turns a key-down message into a WM_COMMAND by searching the entries in order; the first match is
 * sent and ends the search.
 */
#include "platform/window/AcceleratorTable.h"

#include "platform/window/MessageQueue.h"
#include "platform/window/VirtualKeys.h"

namespace plat {

bool AcceleratorTable::translate(WindowHandle window, const Message& message) const
{
    if (!window || message.window != window) return false;
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    // Alt comes from the message itself, Control and Shift from the key state at the time of this
    // call.
    const bool alt = (static_cast<uint32_t>(message.lParam) & KEY_ALT_CONTEXT_BIT) != 0;
    const bool control = VirtualKeys::isDown(VK_CONTROL);
    const bool shift = VirtualKeys::isDown(VK_SHIFT);
    for (const Accelerator& entry : mEntries) {
        if (!(entry.flags & FVIRTKEY) || entry.key != message.wParam) continue;
        // Modifiers must match exactly: an entry for Control+S ignores Control+Shift+S.
        if (((entry.flags & FALT) != 0) != alt) continue;
        if (((entry.flags & FCONTROL) != 0) != control) continue;
        if (((entry.flags & FSHIFT) != 0) != shift) continue;
        MessageQueue::send(window, WM_COMMAND, MakeWParam(entry.command, 1), 0);
        return true;
    }
    return false;
}

}  // namespace plat
