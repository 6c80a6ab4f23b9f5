#pragma once
// What the script classes of the services ("Signals_class", "StateMachine", "FSM_class",
// "Globals_class") share: building and registering a class from a table of native methods, the "cdata"
// cell every instance gets in "__init__", and finding the native service again from the instance.
//
// The cdata cell: a data value whose native pointer is a raw holder (one pointer, the service's
// address, not owned) and whose magic names the service kind. "__init__" makes it empty; native code
// that completes a script object stores its service with BindServiceObject. A method reaches its service
// only through a cell of its own kind that holds an object: anything else raises a script TypeError, so
// a mistyped or unbound instance never hands native code a wrong pointer.

#include "script/vm/TpValue.h"

#include <cstdint>

class CPool;

namespace Sexy {

// Magic numbers of the service cells.
enum ServiceMagic : std::int32_t {
    kStateMachineMagic = 10,
    kGlobalsMagic = 11,
    kSignalsMagic = 104,
    kFSMMagic = 113,
};

struct ServiceMethod {
    const char* name; // static text: used as the key without copying
    tinypy::tp_native_fn fn;
};

// The pool the service cells ask for their holders (4096 blocks of two pointers, growable); a holder is
// one pointer, so the requests are served by the general heap.
CPool& GetCDataPool();

// Builds the class (meta: the builtin "object") with the methods in table order and stores it in the
// builtins under the name, with "__class__" = {"__name__": name}. Returns the class.
tinypy::tp_obj RegisterServiceClass(tinypy::tp_machine* tp, const char* name, const ServiceMethod* methods,
                                    int count);

// "__init__" body: takes self from the parameters and sets self["cdata"] to a new empty cell of the kind.
tinypy::tp_obj InitServiceCData(tinypy::tp_machine* tp, std::int32_t magic);

// Stores the service into the instance's cell; raises the TypeError when the instance has no cell of
// that kind.
void BindServiceObject(tinypy::tp_machine* tp, tinypy::tp_obj instance, std::int32_t magic, void* service);

// Takes self from the parameters and returns the service in its cell; raises a script TypeError when
// self is not an instance with a filled cell of that kind.
void* TakeServiceSelf(tinypy::tp_machine* tp, std::int32_t magic);

template <class T>
T* TakeServiceSelf(tinypy::tp_machine* tp, std::int32_t magic)
{
    return static_cast<T*>(TakeServiceSelf(tp, magic));
}

// Calls the registered class with no arguments and stores the instance as object[field].
tinypy::tp_obj CreateServiceInstanceField(tinypy::tp_machine* tp, tinypy::tp_obj object, const char* field,
                                          const char* className);

} // namespace Sexy
