#include "script/services/StateMachineScriptClass.h"

#include "script/services/NStateMachineStr.h"
#include "script/bridge/NVm.h"
#include "script/services/ServiceScriptClass.h"
#include "script/vm/Tinypy.h"

#include <iterator>

namespace Sexy {

using namespace tinypy;

namespace {

NStateMachineStr* TakeMachine(tp_machine* tp)
{
    return TakeServiceSelf<NStateMachineStr>(tp, kStateMachineMagic);
}

AvString TakeName(tp_machine* tp)
{
    const tp_obj name = tp_next_param(tp, TP_STRING);
    return AvString(name.chars, static_cast<size_t>(name.len));
}

tp_obj StateMachineInit(tp_machine* tp)
{
    return InitServiceCData(tp, kStateMachineMagic);
}

tp_obj StateMachineSetState(tp_machine* tp)
{
    NStateMachineStr* machine = TakeMachine(tp);
    const AvString name = TakeName(tp);
    std::int32_t time = NStateMachineStr::kEndless;
    if (tp_params_left(tp) > 0)
        time = tp_int32(tp_next_param(tp, TP_NUMBER).num);
    machine->SetState(name, time);
    return tp_None;
}

tp_obj StateMachineSetStateNow(tp_machine* tp)
{
    NStateMachineStr* machine = TakeMachine(tp);
    machine->SetState(TakeName(tp), NStateMachineStr::kEndless);
    machine->Update(1);
    return tp_None;
}

tp_obj StateMachineGetCurrentState(tp_machine* tp)
{
    const AvString& name = TakeMachine(tp)->GetCurrentState();
    return tp_make_string_copy(tp, name.data(), static_cast<std::int32_t>(name.size()));
}

constexpr ServiceMethod kMethods[] = {
    {"__init__", StateMachineInit},
    {"SetState", StateMachineSetState},
    {"SetStateNow", StateMachineSetStateNow},
    {"GetCurrentState", StateMachineGetCurrentState},
    {"GetState", StateMachineGetCurrentState},
};

} // namespace

void RegisterStateMachineClass(tp_machine* tp)
{
    RegisterServiceClass(tp, "StateMachine", kMethods, static_cast<int>(std::size(kMethods)));
}

void RegisterStateMachineClass(NVm* vm)
{
    RegisterStateMachineClass(vm->GetMachine());
}

} // namespace Sexy
