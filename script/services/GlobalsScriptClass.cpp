/*
 * Lets scripts read the application's typed globals. Each getter consumes self and the identifier,
 * fetches the application's NGlobals pointer at call time and converts the value found to a script
 * value. Because nothing is cached, a script sees a newly set or reloaded instance on its next
 * call.
 */
#include "script/services/GlobalsScriptClass.h"

#include "script/bridge/NVm.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/Builtins.h"
#include "script/services/NGlobals.h"
#include "script/vm/Tinypy.h"

#include <string>

namespace Sexy {

using namespace tinypy;

namespace {

// Takes self (unused) and the identifier.
std::string TakeId(tp_machine* tp)
{
    tp_next_param(tp);
    return TpStringToStd(tp_next_param(tp, TP_STRING));
}

tp_obj GlobalsGString(tp_machine* tp)
{
    const std::string id = TakeId(tp);
    // The pointer is loaded once into a local, so the null test and the read use the same instance
    // even if the application swaps it in between.
    const NGlobals* globals = NGlobals::GetApplicationGlobals();
    return StdStringToTp(tp, globals ? globals->GetString(id) : std::string());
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
    // The condition groups as (globals && GetBool) ? 1 : 0, so the script receives the number 1 or
    // 0, and 0 without globals.
    return tp_number(globals && globals->GetBool(id) ? 1 : 0);
}

}  // namespace

void RegisterGlobalsClass(tp_machine* tp)
{
    TpRegisterNativeClass(
        tp, "Globals_class", &WrapNativeAsCData<kGlobalsMagic>,
        {{"GString", GlobalsGString}, {"GInt", GlobalsGInt}, {"GFloat", GlobalsGFloat}, {"GBool", GlobalsGBool}});
    // Has to follow the registration, since the instance is created from the class by name.
    CreateTPInstanceField(tp, tp_get_builtins(tp), "Globals", "Globals_class");
}

void RegisterGlobalsClass(NVm* vm)
{
    RegisterGlobalsClass(vm->GetMachine());
}

}  // namespace Sexy
