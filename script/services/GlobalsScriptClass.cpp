#include "script/services/GlobalsScriptClass.h"

#include "core/CPool.h"
#include "script/services/NGlobals.h"
#include "script/bridge/NVm.h"
#include "script/services/ServiceScriptClass.h"
#include "script/vm/Tinypy.h"

#include <iterator>

#include <string>

namespace Sexy {

using namespace tinypy;

namespace {

void ReleaseGlobalsCell(tp_machine*, tp_obj value)
{
    GetCDataPool().Free(value.ptr);
}

// Takes self and the identifier.
std::string TakeId(tp_machine* tp)
{
    tp_next_param(tp);
    const tp_obj id = tp_next_param(tp, TP_STRING);
    return std::string(id.chars, static_cast<size_t>(id.len));
}

tp_obj GlobalsInit(tp_machine* tp)
{
    // The cell carries no state: a 4-byte block that goes back to its pool with the value.
    tp_obj self = tp_next_param(tp, TP_DICT);
    self.kind = TP_DICT_RAW;
    TpRootGuard keepSelf(tp, self);
    void* block = GetCDataPool().Alloc(4);
    if (!block)
        tp_raise(tp, "(Globals_class) MemoryError: out of memory");
    tp_obj cdata = tp_make_data(tp, kGlobalsMagic, block);
    tp_set_release(cdata, &ReleaseGlobalsCell);
    tp_set(tp, self, tp_make_string("cdata"), cdata);
    return tp_None;
}

tp_obj GlobalsGString(tp_machine* tp)
{
    const std::string id = TakeId(tp);
    const NGlobals* globals = NGlobals::GetApplicationGlobals();
    const std::string value = globals ? globals->GetString(id) : std::string();
    return tp_make_string_copy(tp, value.data(), static_cast<std::int32_t>(value.size()));
}

tp_obj GlobalsGInt(tp_machine* tp)
{
    const std::string id = TakeId(tp);
    const NGlobals* globals = NGlobals::GetApplicationGlobals();
    return tp_number(globals ? globals->GetInt(id) : 0);
}

tp_obj GlobalsGFloat(tp_machine* tp)
{
    const std::string id = TakeId(tp);
    const NGlobals* globals = NGlobals::GetApplicationGlobals();
    return tp_number(globals ? static_cast<double>(globals->GetFloat(id)) : 0.0);
}

tp_obj GlobalsGBool(tp_machine* tp)
{
    const std::string id = TakeId(tp);
    const NGlobals* globals = NGlobals::GetApplicationGlobals();
    return tp_number(globals && globals->GetBool(id) ? 1 : 0);
}

constexpr ServiceMethod kMethods[] = {
    {"__init__", GlobalsInit},
    {"GString", GlobalsGString},
    {"GInt", GlobalsGInt},
    {"GFloat", GlobalsGFloat},
    {"GBool", GlobalsGBool},
};

} // namespace

void RegisterGlobalsClass(tp_machine* tp)
{
    RegisterServiceClass(tp, "Globals_class", kMethods, static_cast<int>(std::size(kMethods)));
    CreateServiceInstanceField(tp, tp->builtins, "Globals", "Globals_class");
}

void RegisterGlobalsClass(NVm* vm)
{
    RegisterGlobalsClass(vm->GetMachine());
}

} // namespace Sexy
