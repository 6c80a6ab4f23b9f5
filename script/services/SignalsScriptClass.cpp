/*
 * Lets scripts drive the native timers of one game object. Each method takes the instance, then
 * its arguments, from the machine's parameter list, finds the native system through the instance's
 * cell and passes the call on. Parameters are consumed as they are read, so the order of the take
 * calls is the order of arguments in the script. Results go back as script numbers, or None where
 * there is nothing to tell.
 */
#include "script/services/SignalsScriptClass.h"

#include "script/bridge/NVm.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/Builtins.h"
#include "script/services/NSignalsSystem.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

using namespace tinypy;

namespace {

NSignalsSystem* TakeSignals(tp_machine* tp)
{
    // Has to be the first take in a method, since self leads the parameter list.
    return GetNative<NSignalsSystem>(tp, tp_next_param(tp), kSignalsMagic);
}

AvString TakeSignalName(tp_machine* tp)
{
    return TpToAvString(tp_next_param(tp, TP_STRING));
}

int32_t TakeTime(tp_machine* tp)
{
    return tp_int32(tp_next_param(tp, TP_NUMBER).num);
}

// A method that takes a signal's name and a time (Add, Restart): the native call with its arguments.
tp_obj CallWithNameAndTime(tp_machine* tp, void (NSignalsSystem::*call)(const AvString&, int))
{
    NSignalsSystem* signals = TakeSignals(tp);
    // Taken in a statement of its own: C++ does not fix the order in which call arguments are
    // evaluated, and the name must leave the list before the time.
    const AvString name = TakeSignalName(tp);
    (signals->*call)(name, TakeTime(tp));
    return tp_None;
}

tp_obj SignalsAdd(tp_machine* tp)
{
    return CallWithNameAndTime(tp, &NSignalsSystem::AddSignal);
}

// Cancelled timers are deleted without posting their message.
tp_obj SignalsCancel(tp_machine* tp)
{
    NSignalsSystem* signals = TakeSignals(tp);
    signals->RemoveSignal(TakeSignalName(tp));
    return tp_None;
}

tp_obj SignalsRestart(tp_machine* tp)
{
    // Also starts the timer when none of that name is running.
    return CallWithNameAndTime(tp, &NSignalsSystem::RestartSignal);
}

tp_obj SignalsGetProgress(tp_machine* tp)
{
    NSignalsSystem* signals = TakeSignals(tp);
    // A script sees -1 for an unknown name and otherwise a fraction, such as 0.75 with a quarter
    // of the time left.
    return tp_number(signals->GetProgress(TakeSignalName(tp)));
}

tp_obj SignalsGetTimeLeft(tp_machine* tp)
{
    NSignalsSystem* signals = TakeSignals(tp);
    return tp_number(signals->GetTimeLeft(TakeSignalName(tp)));
}

tp_obj SignalsHas(tp_machine* tp)
{
    NSignalsSystem* signals = TakeSignals(tp);
    return tp_number(signals->HasSignal(TakeSignalName(tp)) ? 1 : 0);
}

tp_obj SignalsSetTimeMul(tp_machine* tp)
{
    NSignalsSystem* signals = TakeSignals(tp);
    // Read before the call below for the same reason as in CallWithNameAndTime.
    const AvString name = TakeSignalName(tp);
    signals->SetTimeMul(name, static_cast<float>(tp_next_param(tp, TP_NUMBER).num));
    return tp_None;
}

}  // namespace

void RegisterSignalsClass(tp_machine* tp)
{
    // The magic given to the wrapper must be the one TakeSignals asks for, or the methods would
    // not recognise their own instances.
    TpRegisterNativeClass(tp, "Signals_class", &WrapNativeAsCData<kSignalsMagic>,
                          {{"Add", SignalsAdd},
                           {"Cancel", SignalsCancel},
                           {"Restart", SignalsRestart},
                           {"GetProgress", SignalsGetProgress},
                           {"GetTimeLeft", SignalsGetTimeLeft},
                           {"Has", SignalsHas},
                           {"SetTimeMul", SignalsSetTimeMul}});
}

void RegisterSignalsClass(NVm* vm)
{
    RegisterSignalsClass(vm->GetMachine());
}

}  // namespace Sexy
