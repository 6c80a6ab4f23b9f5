/*
 * Gives scripts control of a native state machine: they can request a state, force its entry at
 * once, or ask for the current name. Each method takes the instance first and then its arguments
 * from the parameter list, and works on the machine bound to that instance.
 */
#include "script/services/StateMachineScriptClass.h"

#include "script/bridge/NVm.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/Builtins.h"
#include "script/services/NStateMachineStr.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

using namespace tinypy;

namespace {

NStateMachineStr* TakeMachine(tp_machine* tp)
{
    return GetNative<NStateMachineStr>(tp, tp_next_param(tp), kStateMachineMagic);
}

AvString TakeMachineName(tp_machine* tp)
{
    return TpToAvString(tp_next_param(tp, TP_STRING));
}

tp_obj StateMachineSetState(tp_machine* tp)
{
    NStateMachineStr* machine = TakeMachine(tp);
    const AvString name = TakeMachineName(tp);
    // A script that leaves the time out, or passes -1, gets a state without a limit.
    int32_t time = NStateMachineStr::kEndless;
    if (tp_params_left(tp) > 0) time = tp_int32(tp_next_param(tp, TP_NUMBER).num);
    machine->SetState(name, time);
    return tp_None;
}

tp_obj StateMachineSetStateNow(tp_machine* tp)
{
    NStateMachineStr* machine = TakeMachine(tp);
    machine->SetState(TakeMachineName(tp), NStateMachineStr::kEndless);
    // Reports the entry now instead of at the owner's next update; the messages still wait for the
    // queue to be drained. If the receiver refused the change, this step counts 1 off the old
    // state's time instead.
    machine->Update(1);
    return tp_None;
}

tp_obj StateMachineGetCurrentState(tp_machine* tp)
{
    // Gives an empty string until a first state has been set.
    return StdStringToTp(tp, TakeMachine(tp)->GetCurrentState());
}

}  // namespace

void RegisterStateMachineClass(tp_machine* tp)
{
    TpRegisterNativeClass(tp, "StateMachine", &WrapNativeAsCData<kStateMachineMagic>,
                          {{"SetState", StateMachineSetState},
                           {"SetStateNow", StateMachineSetStateNow},
                           {"GetCurrentState", StateMachineGetCurrentState},
                           {"GetState", StateMachineGetCurrentState}});
}

void RegisterStateMachineClass(NVm* vm)
{
    RegisterStateMachineClass(vm->GetMachine());
}

}  // namespace Sexy
