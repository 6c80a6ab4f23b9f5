#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Method calls without bound-method values. "obj.method(args)" compiles to a GET of the method into a
// register, the evaluation of the arguments, and a CALL of that register. Reading a method through an
// object (or a list method through a list) makes a new bound method every time (a block for the
// collector), although nothing but that one CALL ever sees it. Where the code shows that nothing else can
// see it (the register is read by no other instruction on any path, exception handlers included), the GET
// leaves a method in waiting in the register instead: the class's function with the object beside it (or
// the list method with the list), which the CALL calls as the bound method. It never leaves the register:
// the collector traces it there, and registers left by an exception drop it.
//
// Which GETs qualify is worked out once per function body and kept per machine, keyed by the body's text
// position; the sweep forgets the bodies of a code string it frees.

#include "script/vm/private/TpValue.h"

#include <cstdint>

namespace tinypy {

// Flag of a function value that is a method in waiting: its block is the class's function, its native
// pointer field holds the object's dict block (the object is a dict of the object kind).
constexpr int32_t TP_FNC_WAITING = 0x100;
// With TP_FNC_WAITING: a list method in waiting. Its block is the list itself (so the collector, treating
// it as a block, reaches the list), its native pointer field the list method.
constexpr int32_t TP_FNC_WAITING_NATIVE = 0x200;

// The GETs of a function body whose result only a CALL reads: one bit per instruction word.
struct tp_method_calls {
    const uint64_t* bits;
    int32_t words;  // bits held (the body's length in words)
    // The registers the body may read before it writes them, on some path from its first word or from an
    // exception handler's entry: one bit each (all set where the body was not analysed). A frame's other
    // registers need not be none when it starts.
    uint64_t first_reads[4];
};

// The table of the frame's code (a verified function body); computed at the first request. Code without a
// block of its own gets an empty table. The table stays where it is while its code lives.
const tp_method_calls* tp_method_calls_of(tp_machine* tp, const tp_obj& code);

// Whether the GET at word `word` of a body may leave a method in waiting.
inline bool tp_method_call_at(const tp_method_calls& calls, int32_t word)
{
    return word < calls.words && (calls.bits[word >> 6] >> (word & 63) & 1);
}

// A method in waiting for the register: the function found in the object's class (a script function).
inline tp_obj tp_method_waiting(const tp_obj& fn, const tp_obj& object)
{
    return tp_value(TP_FNC, fn.flags | TP_FNC_BOUND | TP_FNC_WAITING, fn.func, object.dict);
}

// The object of a method in waiting.
inline tp_obj tp_method_waiting_self(const tp_obj& waiting)
{
    return tp_value(TP_DICT, TP_DICT_OBJECT, waiting.ptr, nullptr);
}

// A list method in waiting for the register.
inline tp_obj tp_list_method_waiting(tp_native_fn method, const tp_obj& list)
{
    return tp_value(TP_FNC, TP_FNC_BOUND | TP_FNC_WAITING | TP_FNC_WAITING_NATIVE, list.list,
                    reinterpret_cast<const void*>(method));
}

// The list and the method of a list method in waiting.
inline tp_obj tp_list_method_waiting_self(const tp_obj& waiting)
{
    return tp_value(TP_LIST, 0, waiting.block, nullptr);
}
inline tp_native_fn tp_list_method_waiting_method(const tp_obj& waiting)
{
    return waiting.native;
}

// The sweep frees a code string: the tables of its bodies go.
void tp_method_calls_forget(tp_machine* tp, const void* code_block);
// Frees every table (the machine is destroyed).
void tp_method_calls_clear(tp_machine* tp);

// Analysis alone (for tests): the words of a verified body whose GET qualifies.
bool tp_method_call_qualifies(const unsigned char* code, int32_t words, int32_t word);
// The steps the analysis of a verified body takes (instructions decoded and visited, edges followed):
// a measure of its cost that does not depend on the machine's speed.
int64_t tp_method_calls_work(const unsigned char* code, int32_t words);

}  // namespace tinypy
