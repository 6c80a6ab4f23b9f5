/*
 * Runs a function of the level script's serializer module and turns whatever goes wrong into a
 * SerializeError. Call finds the function in the machine's module table, hands it to the guard
 * function for its argument count and unpacks the one-element list that comes back. ToInt then
 * checks a result that has to be an integer.
 */
#include "game/level/SerializerScript.h"

#include "engine/EngineLog.h"
#include "script/bridge/NVm.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"
#include "serialize/SerializeError.h"

#include <cmath>
#include <string>

namespace Sexy {

using namespace tinypy;

namespace {

// The guard module: each function answers [result] when the call returned and 0 when it raised.
const char* const kGuardModule = "serializer_guard";
const char* const kGuardSource = R"(def call0(fn):
    try:
        return [fn()]
    except:
        return 0
def call1(fn, a):
    try:
        return [fn(a)]
    except:
        return 0
def call2(fn, a, b):
    try:
        return [fn(a, b)]
    except:
        return 0
)";

bool HasKey(tp_machine* tp, tp_obj container, const char* key)
{
    return tp_has(tp, container, tp_make_string(key)).num != 0;
}

// The guard module of this machine, imported on first use.
void EnsureGuard(tp_machine* tp)
{
    if (HasKey(tp, tp_get_modules(tp), kGuardModule)) return;
    // The compiled code is kept for the whole process, while the import is repeated for each
    // machine, since each has its own module table.
    static const std::string code = ScriptCompiler::Compile(kGuardSource, "serializer_guard.py", false);
    tp_import_cstr(tp, nullptr, kGuardModule, code.data(), static_cast<int32_t>(code.size()));
}

}  // namespace

tp_obj SerializerScript::Call(NVm* vm, const char* function, int32_t count, tp_obj first, tp_obj second)
{
    tp_machine* tp = vm ? vm->GetMachine() : nullptr;
    if (!tp) ThrowSerializeError("serializer.%s: the level has no script machine", function);
    const tp_obj modules = tp_get_modules(tp);
    if (!HasKey(tp, modules, "serializer")) ThrowSerializeError("serializer.%s: the module is not loaded", function);
    const tp_obj module = tp_get(tp, modules, tp_make_string("serializer"));
    if (!HasKey(tp, module, function)) ThrowSerializeError("serializer.%s: the function does not exist", function);
    const tp_obj fn = tp_get(tp, module, tp_make_string(function));
    EnsureGuard(tp);
    // Preset to none, so a guard call that leaves no answer is also treated as a failure below.
    tp_obj answer = tp_None;
    if (count == 0)
        vm->Call(kGuardModule, "call0", "t>t", fn, &answer);
    else if (count == 1)
        vm->Call(kGuardModule, "call1", "tt>t", fn, first, &answer);
    else
        vm->Call(kGuardModule, "call2", "ttt>t", fn, first, second, &answer);
    // The list tells a result from an error: a function returning 0 answers [0], while one that
    // raised answers a bare 0.
    if (answer.type != TP_LIST || tp_len_raw(tp, answer) != 1) {
        const tp_obj error = tp_get_exception(tp);
        EngineLog("serializer.%s raised an error:", function);
        tp_log_value(tp, error);
        // The serializer's own refusals say why in words ("serializer: the saved game is from an older
        // version..."): that reason is the load's, which the player is shown.
        static const std::string kOwnPrefix = "serializer: ";
        std::string reason = error.type == TP_STRING ? TpStringToStd(error) : std::string();
        tp_clear_exception(tp);
        // A reason shorter than the prefix, including the empty one of an error that is not a
        // string, compares unequal and gets the general message.
        if (reason.compare(0, kOwnPrefix.size(), kOwnPrefix) != 0)
            ThrowSerializeError("serializer.%s failed", function);
        reason.erase(0, kOwnPrefix.size());
        // The text is passed as an argument, so a percent sign in it is not read as a format, and
        // it is cut at 300 bytes.
        ThrowSerializeError("%.300s", reason.c_str());
    }
    return tp_list_get(tp, answer, 0);
}

int32_t SerializerScript::ToInt(tp_obj value, const char* function)
{
    if (value.type == TP_NONE) return 0;
    // Checked before the cast, which is undefined for values an int32 cannot hold. Fractions are
    // cut toward zero: 2.9 gives 2.
    if (value.type != TP_NUMBER || !std::isfinite(value.num) || value.num < -2147483648.0 || value.num > 2147483647.0)
        ThrowSerializeError("serializer.%s did not answer a number", function);
    return static_cast<int32_t>(value.num);
}

}  // namespace Sexy
