/*
 * Builds script classes out of native functions and publishes them as builtins, where
 * CreateTPInstanceField later finds them by name, so a class must be registered before it is
 * instantiated.
 */
#include "script/bridge/TpClassTools.h"

#include "script/bridge/NativeCallCounts.h"
#include "script/bridge/TpFields.h"
#include "script/lib/Builtins.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

using namespace tinypy;

void TpSetFunc(tp_machine* tp, tp_obj dict, const char* name, tp_native_fn fn)
{
    // Making the function value allocates, and a dict still under construction may be held by
    // nothing else.
    TpRootGuard keep(tp, dict);
    tp_set(tp, dict, tp_make_string(name), tp_make_native_function(tp, fn));
}

void TpRegisterClass(tp_machine* tp, const char* name, tp_obj cls)
{
    // A freshly built class may be held only by the caller's local until SetField stores it.
    TpRootGuard keepClass(tp, cls);
    NativeCallCounts::CountCalls(tp, name, cls);
    SetField(tp, tp_get_builtins(tp), name, cls);
    tp_obj meta = tp_make_dict(tp);
    TpRootGuard keepMeta(tp, meta);
    tp_set(tp, meta, tp_make_string("__name__"), tp_make_string(name));
    tp_set(tp, cls, tp_make_string("__class__"), meta);
}

void TpRegisterNativeClass(tp_machine* tp, const char* name, tp_native_fn init, std::initializer_list<TpMethod> methods)
{
    const tp_obj cls = tp_make_object(tp);
    // Set before the table, so a table entry also named "__init__" would replace init.
    TpSetFunc(tp, cls, "__init__", init);
    TpSetFuncs(tp, cls, methods.begin(), methods.size());
    TpRegisterClass(tp, name, cls);
}

tp_obj CreateTPInstanceField(tp_machine* tp, tp_obj object, const char* field, const char* className)
{
    // The constructor call can allocate, so the object stays rooted until the instance is stored
    // in it.
    TpRootGuard keepObject(tp, object);
    const tp_obj cls = tp_get(tp, tp_get_builtins(tp), tp_make_string(className));
    const tp_obj instance = tp_call(tp, cls, tp_params_from_array(tp, 0, nullptr));
    TpRootGuard keepInstance(tp, instance);
    tp_set(tp, object, tp_make_string(field), instance);
    return instance;
}

}  // namespace Sexy
