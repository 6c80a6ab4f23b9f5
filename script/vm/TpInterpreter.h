#pragma once
// The instruction set and the interpreter loop. Compiled functions are strings of 32-bit instruction words:
// byte 0 the opcode, then a, b and c (register numbers, counts, or b and c as one 16-bit operand, b high).
// Compiled ".tpc" files and the compiler depend on exactly these numbers.

#include "script/vm/Tinypy.h"

namespace tinypy {

enum tp_opcode : uint8_t {
    TP_IEOF = 0,
    TP_IADD,
    TP_ISUB,
    TP_IMUL,
    TP_IDIV,
    TP_IPOW,
    TP_IBITAND,
    TP_IBITOR,
    TP_ICMP,
    TP_IGET,
    TP_ISET,
    TP_INUMBER,
    TP_ISTRING,
    TP_IGGET,
    TP_IGSET,
    TP_IMOVE,
    TP_IDEF,
    TP_IPASS,
    TP_IJUMP,
    TP_ICALL,
    TP_IRETURN,
    TP_IIF,
    TP_IDEBUG,
    TP_IEQ,
    TP_ILE,
    TP_ILT,
    TP_IDICT,
    TP_ILIST,
    TP_INONE,
    TP_ILEN,
    TP_IPOS,
    TP_IPARAMS,
    TP_IIGET,
    TP_IFILE,
    TP_INAME,
    TP_INE,
    TP_IHAS,
    TP_IRAISE,
    TP_ISETJMP,
    TP_IMOD,
    TP_ILSH,
    TP_IRSH,
    TP_IITER,
    TP_IDEL,
    TP_IREGS,
    TP_IBITXOR,
    TP_IIFN,
    TP_INOT,
    TP_IBITNOT,
    TP_ITOTAL  // number of opcodes (49)
};

// Runs the current frame from its stored instruction position until it returns. Script functions it calls
// run in the same loop (their frames are pushed and popped here, without native recursion); calls through
// native code nest a run loop. Every other way out is a raised exception. Returns 0.
int tp_step(tp_machine* tp);

}  // namespace tinypy
