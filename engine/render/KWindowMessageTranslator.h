#pragma once
// The first step of the game window's procedure: which input event record a window message makes
// (mouse moves, buttons and double clicks, the wheel, keys, characters, the context menu, activation).
// Pure: the window procedure adds the position, the message and its side effects.

#include <cstdint>

#include "engine/KWindow.h"

struct KTranslatedMessage {
    KWindowEvent event;       // kind 0 when the message makes no event
    bool hasCharPre = false;  // WM_CHAR below 256 first sends charPre (kind 5) to the handler
    KWindowEvent charPre;
};

class KWindowMessageTranslator {
public:
    // activateApp: the back end turns WM_ACTIVATEAPP (deactivated) in full screen into focus lost.
    static KTranslatedMessage translate(uint32_t message, KWParam wParam, KLParam lParam, bool activateApp,
                                        bool fullScreen);
};
