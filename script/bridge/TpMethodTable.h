#pragma once
// The one table form for the native methods of a script class and the functions of a native module: a
// static name (used as the key without copying) and the function. A table goes into the class or module
// dictionary in its order, so an entry replaces an earlier one of the same name.

#include "script/vm/Tinypy.h"

#include <cstddef>

namespace Sexy {

struct TpMethod {
    const char* name;
    tinypy::tp_native_fn fn;
};

// dict[name] = a new native function for each of the count entries, in table order.
void TpSetFuncs(tinypy::tp_machine* tp, tinypy::tp_obj dict, const TpMethod* methods, size_t count);

template <size_t N>
void TpSetFuncs(tinypy::tp_machine* tp, tinypy::tp_obj dict, const TpMethod (&methods)[N])
{
    TpSetFuncs(tp, dict, methods, N);
}

}  // namespace Sexy
