#pragma once
// Readers of a native call's arguments, shared by every script class: each takes the call's next
// argument, checks its type and converts it. A wrong type raises the script machine's "(tp_type)
// TypeError: unexpected type"; a missing argument its "(_tp_list_pop) KeyError". Numbers that must be
// integers are truncated toward zero (values outside 32 bits and NaN give the machine's most negative
// integer); truth values go back to scripts as the numbers 1 and 0.

#include "core/AvString.h"
#include "script/vm/Tinypy.h"

#include <cstdint>

namespace Sexy {
namespace ScriptArgs {

// A script string.
AvString TakeString(tinypy::tp_machine* tp);
// The next argument when the call gives one (a script string), else empty.
AvString TakeOptionalString(tinypy::tp_machine* tp);
// A script number as it stands.
double TakeNumber(tinypy::tp_machine* tp);
// A script number truncated toward zero.
int32_t TakeInt(tinypy::tp_machine* tp);
// A script number narrowed to a 32-bit float.
float TakeFloat(tinypy::tp_machine* tp);
// A number whose truncated value is not 0 (so 0.5 is false).
bool TakeFlag(tinypy::tp_machine* tp);
// Any value, by the script's own truth rule (0, None, empty strings and containers are false).
bool TakeTruth(tinypy::tp_machine* tp);
// True when the call has an argument left to read.
bool HasMore(tinypy::tp_machine* tp);

// A truth value as the script number 1 or 0.
tinypy::tp_obj Flag(bool value);

}  // namespace ScriptArgs
}  // namespace Sexy
