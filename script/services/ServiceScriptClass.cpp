/*
 * Connects script instances to native services through a small holder kept in each instance's
 * "cdata" entry. A class is registered first, its "__init__" then gives the instance an empty
 * holder, native code binds a service to it, and from then on methods can fetch that service. The
 * holder does not own the service, so whoever binds one must keep it alive or clear the binding.
 * Script values under construction are held by root guards, because the calls that follow may
 * allocate.
 */
#include "script/services/ServiceScriptClass.h"

#include "core/CPool.h"
#include "script/lib/Builtins.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

using namespace tinypy;

namespace {

struct RawHolder {
    void* object;
};

// Frees the holder block alone; the service it points to is left as it is.
void ReleaseServiceHolder(tp_machine*, tp_obj value)
{
    GetCDataPool().Free(value.ptr);
}

// The holder of the instance's cell when it is of the kind; null otherwise.
RawHolder* FindHolder(tp_machine* tp, const tp_obj& instance, std::int32_t magic)
{
    if (instance.type != TP_DICT)
        return nullptr;
    // Read as a raw table: no "__get__" hook of the class may run script code here, while the calling
    // method's arguments still wait in the parameter list.
    tp_obj raw = instance;
    raw.kind = TP_DICT_RAW;
    const tp_obj key = tp_make_string("cdata");
    if (!tp_has(tp, raw, key).num)
        return nullptr;
    const tp_obj cdata = tp_get(tp, raw, key);
    // The pointer carries no type, so the magic has to match before the cast below.
    if (cdata.type != TP_DATA || cdata.magic != magic)
        return nullptr;
    return static_cast<RawHolder*>(cdata.ptr);
}

} // namespace

CPool& GetCDataPool()
{
    // A type local to this function gives the pool a StaticPool instantiation of its own.
    struct Tag;
    return StaticPool<Tag>(4096, static_cast<std::int32_t>(2 * sizeof(void*)));
}

tp_obj RegisterServiceClass(tp_machine* tp, const char* name, const ServiceMethod* methods, int count)
{
    tp_obj cls = tp_make_object(tp);
    // Until it is stored in the builtins, the class is reachable only from this local variable.
    TpRootGuard keepClass(tp, cls);
    for (int i = 0; i < count; ++i)
        tp_set(tp, cls, tp_make_string(methods[i].name), tp_make_native_function(tp, methods[i].fn));
    tp_set(tp, tp->builtins, tp_make_string(name), cls);
    tp_obj meta = tp_make_dict(tp);
    TpRootGuard keepMeta(tp, meta);
    tp_set(tp, meta, tp_make_string("__name__"), tp_make_string(name));
    tp_set(tp, cls, tp_make_string("__class__"), meta);
    return cls;
}

tp_obj InitServiceCData(tp_machine* tp, std::int32_t magic)
{
    tp_obj self = tp_next_param(tp, TP_DICT);
    self.kind = TP_DICT_RAW; // no "__set__" hook runs
    TpRootGuard keepSelf(tp, self);
    auto* holder = static_cast<RawHolder*>(GetCDataPool().Alloc(sizeof(RawHolder)));
    if (!holder)
        tp_raise(tp, "(InitServiceCData) MemoryError: out of memory");
    // Emptied before the cell becomes visible to scripts, so TakeServiceSelf can tell an unbound
    // instance from a bound one.
    holder->object = nullptr;
    tp_obj cdata = tp_make_data(tp, magic, holder);
    tp_set_release(cdata, &ReleaseServiceHolder);
    tp_set(tp, self, tp_make_string("cdata"), cdata);
    return tp_None;
}

void BindServiceObject(tp_machine* tp, tp_obj instance, std::int32_t magic, void* service)
{
    RawHolder* holder = FindHolder(tp, instance, magic);
    if (!holder)
        tp_raise(tp, "(BindServiceObject) TypeError: the object has no service cell of this kind");
    // Binding again replaces the earlier service, and null makes the cell unbound.
    holder->object = service;
}

void* TakeServiceSelf(tp_machine* tp, std::int32_t magic)
{
    // Takes one parameter, so a method has to call this before it takes its own arguments. Any
    // type is accepted here because FindHolder turns down what is not a dict.
    const tp_obj self = tp_next_param(tp);
    RawHolder* holder = FindHolder(tp, self, magic);
    if (!holder)
        tp_raise(tp, "(GetNative) TypeError: the object is not of this service class");
    if (!holder->object)
        tp_raise(tp, "(GetNative) TypeError: no native object is bound to this instance");
    return holder->object;
}

tp_obj CreateServiceInstanceField(tp_machine* tp, tp_obj object, const char* field, const char* className)
{
    // The class must have been registered under this name before.
    const tp_obj cls = tp_get(tp, tp->builtins, tp_make_string(className));
    TpRootGuard keepObject(tp, object);
    const tp_obj instance = tp_call(tp, cls, tp_params_from_array(tp, 0, nullptr));
    // The new instance belongs to no other object until the tp_set below stores it.
    TpRootGuard keepInstance(tp, instance);
    tp_set(tp, object, tp_make_string(field), instance);
    return instance;
}

} // namespace Sexy
