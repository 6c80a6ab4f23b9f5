#pragma once
// Keyboard accelerators (CreateAcceleratorTable / TranslateAccelerator): a key combination becomes a
// WM_COMMAND sent straight to the window procedure, and the key message that triggered it is consumed,
// so the window never sees it as a key.

#include <cstdint>
#include <vector>

#include "platform/window/Win32Shapes.h"

namespace plat {

struct Accelerator {
    uint8_t flags = FVIRTKEY;  // FVIRTKEY with any of FALT, FCONTROL, FSHIFT; FNOINVERT is ignored
    uint16_t key = 0;          // virtual-key code
    uint16_t command = 0;      // low word of the WM_COMMAND wParam
};

class AcceleratorTable {
public:
    explicit AcceleratorTable(std::vector<Accelerator> entries) : mEntries(std::move(entries)) {}

    // When the message is a key-down for this window that matches an entry, sends WM_COMMAND with
    // wParam (command, 1) to the window procedure and answers true (the message is consumed).
    bool translate(WindowHandle window, const Message& message) const;

private:
    std::vector<Accelerator> mEntries;
};

}  // namespace plat
