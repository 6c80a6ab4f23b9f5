#include "script/services/FSMScriptClass.h"

#include "script/services/AvFSM.h"
#include "script/bridge/NVm.h"
#include "script/services/ServiceScriptClass.h"
#include "script/vm/Tinypy.h"

#include <iterator>

namespace Sexy {

using namespace tinypy;

namespace {

AvFSM* TakeFsm(tp_machine* tp)
{
    return TakeServiceSelf<AvFSM>(tp, kFSMMagic);
}

AvString TakeName(tp_machine* tp)
{
    const tp_obj name = tp_next_param(tp, TP_STRING);
    return AvString(name.chars, static_cast<size_t>(name.len));
}

tp_obj FsmInit(tp_machine* tp)
{
    return InitServiceCData(tp, kFSMMagic);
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
    if (tp_params_left(tp) > 0)
        now = tp_int32(tp_next_param(tp, TP_NUMBER).num) != 0;
    // With now the receiver's hooks may run script code: every argument has been taken by then.
    fsm->HandleEvent(event, now);
    return tp_None;
}

tp_obj FsmGetCurrentStateID(tp_machine* tp)
{
    const AvString state = TakeFsm(tp)->GetCurrentState();
    return tp_make_string_copy(tp, state.data(), static_cast<std::int32_t>(state.size()));
}

constexpr ServiceMethod kMethods[] = {
    {"__init__", FsmInit},
    {"Init", FsmStart},
    {"AddTransition", FsmAddTransition},
    {"HandleEvent", FsmHandleEvent},
    {"GetCurrentStateID", FsmGetCurrentStateID},
    {"GetStateID", FsmGetCurrentStateID},
};

} // namespace

void RegisterFSMClass(tp_machine* tp)
{
    RegisterServiceClass(tp, "FSM_class", kMethods, static_cast<int>(std::size(kMethods)));
}

void RegisterFSMClass(NVm* vm)
{
    RegisterFSMClass(vm->GetMachine());
}

} // namespace Sexy
