/*
 * Gives the services one shared object per word, held in a function-local static and returned by
 * reference. The first call builds it, which C++ does once even when threads race and regardless
 * of initialization order between source files.
 */
#include "script/services/FrameworkConstants.h"

#include "core/SuperFastHash.h"

namespace Sexy {

const AvString& SignalMsgName()
{
    static const AvString text("signal_msg");
    return text;
}

const AvString& StateMachineMsgName()
{
    static const AvString text("state_machine");
    return text;
}

const AvString& StateEnterWord()
{
    static const AvString text("enter");
    return text;
}

const AvString& StateExitWord()
{
    static const AvString text("exit");
    return text;
}

const AvString& InactiveStateName()
{
    static const AvString text("inactive");
    return text;
}

const AvString& GlobalEventMsgName()
{
    static const AvString text("global_event");
    return text;
}

const AvString& StateChangeWord()
{
    static const AvString text("change");
    return text;
}

const char* ScriptNewHookName()
{
    return "__new__";
}

uint32_t DisableEffectsHash()
{
    // 15 counts the characters without the terminating zero, so the hash equals the key NGlobals
    // computes from an identifier's size and suits GetBoolByHash.
    static const uint32_t hash = SuperFastHash("DISABLE_EFFECTS", 15);
    return hash;
}

const XmlStyleWords& GetXmlStyleWords()
{
    static const XmlStyleWords words;
    return words;
}

}  // namespace Sexy
