#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Pushing and popping call frames, inline for the interpreter's script-to-script calls (tp_frame_unchecked
// and tp_return_from_frame are the same operations for everyone else).

#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpMachine.h"
#include "script/vm/private/TpMemory.h"

#include <cstring>

namespace tinypy {

// Where the next frame's area starts: after the current frame's registers, or at the register base.
inline tp_obj* tp_next_frame_start(tp_machine* tp)
{
    if (tp->cur > 0) {
        const tp_frame_record& f = tp->frames[tp->cur];
        return f.regs + f.cregs;
    }
    return tp->reg_base;
}

// Pushes a frame for verified code whose area starts at start (see tp_next_frame_start). Raises
// "(tp_frame) RuntimeError: stack overflow", changing nothing, when it does not fit. Globals and code go into
// registers without greying: the caller greys them unless they are a reached function's own (then tracing
// the function reaches them).
// Whether a frame whose area starts at start fits (else pushing it raises the stack overflow).
inline bool tp_frame_fits(const tp_machine* tp, const tp_obj* start)
{
    return start + TP_FRAME_ROOM < tp->reg_base + TP_REGS && tp->cur < TP_FRAMES - 1;
}

// Fills the frame record f (the one above the running frame, tp->cur already counting it) for a frame whose
// area starts at start, with the register count, line and noted names it starts with (what a call through
// the body's entry gives it at once: each field is written once).
inline tp_frame_record* tp_fill_frame(tp_machine* tp, tp_frame_record& f, tp_obj* start, const tp_obj& globals,
                                      const tp_obj& code, tp_obj* result, int32_t cregs = 0,
                                      const unsigned char* line_at = nullptr, int32_t noted = 0)
{
    start[0] = globals;
    start[1] = code;
    // Compared as addresses: the index is worked out only when the mark moves up.
    tp_obj* const top = start + TP_FRAME_ROOM;
    if (top > tp->reg_base + tp->reg_high) tp->reg_high = static_cast<int32_t>(top - tp->reg_base);

    f.pos = reinterpret_cast<const unsigned char*>(code.chars);
    f.handler = nullptr;
    f.regs = start + 2;
    f.result = result;
    f.line_at = line_at;
    f.cregs = cregs;
    f.noted = noted;
    f.pending = nullptr;
    f.instance = nullptr;
    f.calls = nullptr;
    return &f;
}

// The same for a frame the caller has seen fit (tp_frame_fits), pushed on top.
inline tp_frame_record* tp_push_fitting_frame(tp_machine* tp, tp_obj* start, const tp_obj& globals, const tp_obj& code,
                                              tp_obj* result, int32_t cregs = 0, const unsigned char* line_at = nullptr,
                                              int32_t noted = 0)
{
    return tp_fill_frame(tp, tp->frames[++tp->cur], start, globals, code, result, cregs, line_at, noted);
}

inline tp_frame_record* tp_push_frame(tp_machine* tp, tp_obj* start, const tp_obj& globals, const tp_obj& code,
                                      tp_obj* result)
{
    if (!tp_frame_fits(tp, start)) tp_raise(tp, "(tp_frame) RuntimeError: stack overflow");
    return tp_push_fitting_frame(tp, start, globals, code, result);
}

// Sets n values from r on to none. A frame has few registers: stores in line, two values (48 bytes) at a
// time, beat a call of memset (the empty asm keeps the compiler from making the loop one).
inline void tp_clear_values(tp_obj* r, int32_t n)
{
    typedef uint64_t Pair __attribute__((vector_size(16)));
    const Pair zero = {0, 0};
    auto* p = reinterpret_cast<unsigned char*>(r);
    unsigned char* const end = p + sizeof(tp_obj) * static_cast<size_t>(n > 0 ? n : 0);
    for (; end - p >= 48; p += 48) {
        std::memcpy(p, &zero, 16);
        std::memcpy(p + 16, &zero, 16);
        std::memcpy(p + 32, &zero, 16);
        __asm__("" : "+r"(p));
    }
    if (p < end) {
        std::memcpy(p, &zero, 16);
        std::memcpy(p + 16, &zero, 8);
    }
}

// Finishes the current frame with a return value: the result place receives it (or the instance of a class
// call's "__init__" frame) and the index keeps it as its last result. The frame's registers stay as they
// are: the next frame in their place sets those it may read before writing them to none (REGS, or its
// entry), and the collector drops what lies above the running frames when a cycle starts.
inline void tp_pop_frame(tp_machine* tp, const tp_obj& value)
{
    tp_frame_record& f = tp->frames[tp->cur];
    // The result place is a register of the caller, or outside the registers.
    // Both places hold reached values: the value greyed here, the instance of a class call is a root.
    tp_obj& last = tp->last_results[tp->cur];
    last = value;
    tp_grey_value(tp, last);
    if (f.result) *f.result = f.instance ? tp_value(TP_DICT, TP_DICT_OBJECT, f.instance, nullptr) : last;
    tp->cur--;
}

}  // namespace tinypy
