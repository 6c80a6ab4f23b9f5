#pragma once
// The interpreter loop. Compiled functions are strings of 32-bit instruction words, the instruction set
// listed in TpOpcodes.h.

#include "script/vm/Tinypy.h"
#include "script/vm/TpOpcodes.h"

namespace tinypy {

// Runs the current frame from its stored instruction position until it returns. Script functions it calls
// run in the same loop (their frames are pushed and popped here, without native recursion); calls through
// native code nest a run loop. Every other way out is a raised exception. Returns 0.
int tp_step(tp_machine* tp);

}  // namespace tinypy
