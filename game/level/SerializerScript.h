#pragma once
// Calls into the level script's "serializer" module during a save or a load. A saved game is outside
// input and the serializer is the level script's own code: an error raised inside it must fail the save
// or load that called it, not end the program as an uncaught script error does. Each call therefore
// runs inside a small guard module whose try/except catches the error; the call then raises
// SerializeError (logged) instead, which the level game turns into a failed save or load.

#include "script/vm/Tinypy.h"

#include <cstdint>

namespace Sexy {

class NVm;

namespace SerializerScript {

// "function"(args) of module "serializer" with up to two arguments; its result (none when it returns
// nothing). A missing module or function, or an error raised inside it, raises SerializeError.
tinypy::tp_obj Call(NVm* vm, const char* function, int32_t count = 0, tinypy::tp_obj first = tinypy::tp_None,
                    tinypy::tp_obj second = tinypy::tp_None);

// The result as an int32 (none gives 0, as a plain call leaves its result); any other value that is
// not an int32 number raises SerializeError.
int32_t ToInt(tinypy::tp_obj value, const char* function);

}  // namespace SerializerScript

}  // namespace Sexy
