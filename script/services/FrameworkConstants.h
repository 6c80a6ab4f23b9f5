#pragma once
// Constant words and process-wide stores shared by the script-bound services and their users. Each is a
// function-local static, built on first use and never changed afterwards (the two stores excepted, which
// their users fill), so code compares against ready strings instead of building temporaries on every call.

#include "core/AvHashDict.h"
#include "core/AvString.h"

#include <cstdint>
#include <string>

namespace Sexy {

// Message and state words.
const AvString& SignalMsgName();        // "signal_msg": a timer ran out
const AvString& StateMachineMsgName();  // "state_machine": a string state machine changed
const AvString& StateEnterWord();       // "enter"
const AvString& StateExitWord();        // "exit"
const AvString& InactiveStateName();    // "inactive": the resting state
const AvString& GlobalEventMsgName();   // "global_event": an application-wide event
const AvString& StateChangeWord();      // "change"

// The script name of a class's constructor hook.
const char* ScriptNewHookName();  // "__new__"

// SuperFastHash of the 15 bytes of "DISABLE_EFFECTS": the boolean typed global that switches particle
// effects off, read once by the particle drawing.
uint32_t DisableEffectsHash();

// Words of the XML style rectangles read by the dialogs' style reader.
struct XmlStyleWords {
    const std::string x = "x";
    const std::string y = "y";
    const std::string w = "w";
    const std::string h = "h";
    const std::string anchor = "anchor";
    const std::string top = "top";
    const std::string bottom = "bottom";
    const std::string topRight = "top_right";
    const std::string selfCenter = "self_center";
    const std::string centerParent = "center_parent";
    const std::string centerScreen = "center_screen";
    const std::string image = "image";
    const std::string screen = "screen";
    const std::string parent = "parent";
    const std::string minus = "-";
    const std::string plus = "+";
};
const XmlStyleWords& GetXmlStyleWords();

}  // namespace Sexy
