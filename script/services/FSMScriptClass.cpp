/*
 * Exposes an event-driven state machine to scripts. Each bound function first takes self and
 * resolves it to the AvFSM held by the instance, then takes its text arguments and forwards them.
 * Parameters are consumed one at a time from the machine's list, so the order of the takes is the
 * order in which the script passes them. State lives in the AvFSM, not here.
 */
#include "script/services/FSMScriptClass.h"

#include "script/bridge/NVm.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/Builtins.h"
#include "script/services/AvFSM.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

using namespace tinypy;

namespace {

AvFSM* TakeFsm(tp_machine* tp)
{
    return GetNative<AvFSM>(tp, tp_next_param(tp), kFSMMagic);
}

AvString TakeName(tp_machine* tp)
{
    return TpToAvString(tp_next_param(tp, TP_STRING));
}

tp_obj FsmStart(tp_machine* tp)
{
    AvFSM* fsm = TakeFsm(tp);
    fsm->Init(TakeName(tp));
    return tp_None;
}

tp_obj FsmAddTransition(tp_machine* tp)
{
    AvFSM* fsm = TakeFsm(tp);
    // Separate statements fix the order event, from, to. Written as arguments of one call, the
    // takes could run in another order, because C++ leaves that order open.
    const AvString event = TakeName(tp);
    const AvString from = TakeName(tp);
    const AvString to = TakeName(tp);
    fsm->AddTransition(event, from, to);
    return tp_None;
}

tp_obj FsmHandleEvent(tp_machine* tp)
{
    AvFSM* fsm = TakeFsm(tp);
    const AvString event = TakeName(tp);
    bool now = false;
    // The flag is optional: a script that passes the event alone gets now = false.
    if (tp_params_left(tp) > 0) now = tp_int32(tp_next_param(tp, TP_NUMBER).num) != 0;
    // With now the receiver's hooks may run script code: every argument has been taken by then.
    fsm->HandleEvent(event, now);
    return tp_None;
}

tp_obj FsmGetCurrentStateID(tp_machine* tp)
{
    return StdStringToTp(tp, TakeFsm(tp)->GetCurrentState());
}

}  // namespace

void RegisterFSMClass(tp_machine* tp)
{
    // GetStateID is a second script name for the function behind GetCurrentStateID.
    TpRegisterNativeClass(tp, "FSM_class", &WrapNativeAsCData<kFSMMagic>,
                          {{"Init", FsmStart},
                           {"AddTransition", FsmAddTransition},
                           {"HandleEvent", FsmHandleEvent},
                           {"GetCurrentStateID", FsmGetCurrentStateID},
                           {"GetStateID", FsmGetCurrentStateID}});
}

void RegisterFSMClass(NVm* vm)
{
    RegisterFSMClass(vm->GetMachine());
}

}  // namespace Sexy
