#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Bytecode verification. Code strings can come from ".tpc" files, which are outside input, so every code
// string is checked once before a frame runs it: whole words, known opcodes, each function body starting
// with REGS and using only registers below that count, inline data (NUMBER, STRING, DEF, POS) inside the
// code, and jumps, handlers and skips landing on instruction boundaries of the same function. Verified code
// can neither read nor write outside its own bytes or its register window. The verdict depends on the bytes
// alone: code strings found valid are remembered whole (process-wide), and the same bytes again pass
// without a second check; damaged code is checked every time.

#include "script/vm/private/TpValue.h"

#include <string>

namespace tinypy {

// Raises "(tp_verify) RuntimeError: " plus the reason when the code string is not safe to run.
void tp_verify_code(tp_machine* tp, const tp_obj& code);

}  // namespace tinypy
