#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Function entries in one step. Every function body starts the same way: REGS, the line of its "def", its
// file and function names (STRING with FILE and NAME), the None key and one GET per plain parameter taking
// it from the front of the parameter list, and often the line of the first statement and a number it loads
// (NUMBER). Those instructions depend on nothing but the code and the
// arguments, so what they leave (the register count, the line, the names, the registers, the list with
// its front taken) is worked out once per body and kept; a script call then sets the new frame up as they
// would and goes on after them. A body starting otherwise is covered as far as it starts this way (maybe
// not at all); a call with fewer arguments than the covered GETs take runs the body from its first word,
// so every error is raised where it always was.
//
// Entries are kept per machine in a small table, keyed by the body's first byte and length; freeing a code
// string forgets the entries of its bodies.

#include "script/vm/private/TpFrame.h"
#include "script/vm/private/TpMachine.h"
#include "script/vm/private/TpMemory.h"
#include "script/vm/private/TpValue.h"

#include <cstdint>

namespace tinypy {

// Registers an entry may set: a body whose start writes more is covered up to the instruction that would
// write one more.
constexpr int TP_ENTRY_WRITES = 8;
constexpr int TP_ENTRY_SLOTS = 256;  // a power of two
// Registers an entry sets to none by name; a body that may read more before writing them has all its
// registers set to none.
constexpr int TP_ENTRY_CLEARS = 8;

struct tp_entry {
    const char* code;   // the body's first byte; null for a free place
    int32_t len;        // the body's length in bytes
    int32_t start;      // bytes covered: the frame goes on at this offset
    int32_t line_at;    // offset of the last POS covered, or -1
    int32_t cregs;      // REGS's count, or -1 when REGS is not covered
    int32_t noted;      // TP_NOTED_FILE and TP_NOTED_NAME as FILE and NAME set them
    int32_t args;       // parameters taken from the front of the list
    int32_t consts;     // registers left holding a value of the entry (const_reg, value)
    int32_t takes;      // registers left holding a parameter (take_reg, take_arg)
    const void* block;  // the code string's block
    tp_obj fname;       // the texts FILE and NAME noted (sharing the code's block)
    tp_obj name;
    uint8_t const_reg[TP_ENTRY_WRITES];
    uint8_t take_reg[TP_ENTRY_WRITES];
    uint8_t take_arg[TP_ENTRY_WRITES];
    tp_obj value[TP_ENTRY_WRITES];  // a text of the code, or none
    // The registers (beyond register 0) the body may read before it writes them, which must be none when it
    // starts: clears of them in clear_reg, or -1 for every register from 1 to cregs. Those of a body whose
    // REGS is not covered are set by REGS.
    int32_t clears;
    uint8_t clear_reg[TP_ENTRY_CLEARS];
    // What a frame just pushed gets in place of its count, line and noted names (tp_entry_finish).
    int32_t frame_cregs;
    int32_t frame_noted;
    const unsigned char* frame_line;
};

// Fills an entry for a verified body.
void tp_entry_analyse(tp_entry* e, const tp_obj& code);

// The place of a body's entry in the table.
inline tp_entry* tp_entry_place(tp_entry* table, const char* code)
{
    static_assert(TP_ENTRY_SLOTS == 1 << 8, "the hash picks one of 256 places");
    const uintptr_t at = reinterpret_cast<uintptr_t>(code);
    return &table[((at >> 2) * 0x9E3779B97F4A7C15ull) >> (64 - 8)];
}

// The entry of a verified body (code with a block of its own), made at its first call; null for code
// without a block.
tp_entry* tp_entry_make(tp_machine* tp, tp_entry* place, const tp_obj& code);
inline const tp_entry* tp_entry_of(tp_machine* tp, const tp_obj& code)
{
    tp_entry* table = tp->entries;
    if (!table || !code.sblock) return tp_entry_make(tp, nullptr, code);
    tp_entry* e = tp_entry_place(table, code.chars);
    if (e->code == code.chars && e->len == code.len) return e;
    return tp_entry_make(tp, e, code);
}

// The entry of a script function's code, looked up first where the function's hint says.
const tp_entry* tp_entry_of_function_slow(tp_machine* tp, tp_func_block* fn);
inline const tp_entry* tp_entry_of_function(tp_machine* tp, tp_func_block* fn)
{
    if (fn->entry_at > 0) {
        const tp_entry* e = &tp->entries[fn->entry_at - 1];
        if (e->code == fn->code.chars && e->len == fn->code.len) return e;
    }
    return tp_entry_of_function_slow(tp, fn);
}

// The sweep frees a code string: the entries of its bodies go.
void tp_entry_forget(tp_machine* tp, const void* code_block);
// Frees the table (the machine is destroyed).
void tp_entry_clear(tp_machine* tp);

// Sets to none the registers of a frame just pushed (for a body with this entry) that its code may read
// before writing them. A returning frame leaves its registers as they are, so the next frame in the same
// place finds another frame's values in them; it never reads those. Called before the entry's registers
// are written.
__attribute__((always_inline)) inline void tp_entry_clear_unwritten(tp_obj* regs, const tp_entry* e)
{
    if (e->clears < 0) {
        tp_clear_values(regs + 1, e->cregs - 1);
        return;
    }
    // Written as a 16- and an 8-byte store: the compiler makes a string store of the plain copy, slow to start.
    for (int32_t i = 0; i < e->clears; i++) tp_clear_values(regs + e->clear_reg[i], 1);
}

// What the covered instructions leave in a frame just pushed (tp_push_fitting_frame) besides its registers. The names FILE and NAME would
// note are not copied: the frame notes that its code's entry has them (tp_frame_file and tp_frame_name read
// them there when a traceback asks).
inline const unsigned char* tp_entry_finish(tp_frame_record* f, const tp_entry* e, const unsigned char* first)
{
    tp_obj* regs = f->regs;
    for (int32_t i = 0; i < e->consts; i++) regs[e->const_reg[i]] = e->value[i];
    f->cregs = e->frame_cregs;
    f->line_at = e->frame_line;
    f->noted = e->frame_noted;
    return first + e->start;
}

// Pushes a frame (one the caller has seen fit) for a call of the body through its entry: the frame gets at
// once the count, line and noted names tp_entry_finish would give it. Its registers are left to the caller
// (tp_entry_clear_unwritten, the arguments, then tp_entry_set_values).
inline tp_frame_record* tp_push_entered_frame(tp_machine* tp, tp_obj* start, const tp_obj& globals, const tp_obj& code,
                                              tp_obj* result, const tp_entry* e)
{
    return tp_push_fitting_frame(tp, start, globals, code, result, e->frame_cregs, e->frame_line, e->frame_noted);
}

// The same, the running frame's record being `below` (the machine's current one): the new frame's record is
// the one above it.
inline tp_frame_record* tp_push_entered_frame_above(tp_machine* tp, tp_frame_record* below, tp_obj* start,
                                                    const tp_obj& globals, const tp_obj& code, tp_obj* result,
                                                    const tp_entry* e)
{
    tp->cur++;
    return tp_fill_frame(tp, below[1], start, globals, code, result, e->frame_cregs, e->frame_line, e->frame_noted);
}

// The values the entry leaves in registers of a frame pushed by tp_push_entered_frame; returns where it
// goes on.
inline const unsigned char* tp_entry_set_values(tp_obj* regs, const tp_entry* e, const unsigned char* first)
{
    for (int32_t i = 0; i < e->consts; i++) regs[e->const_reg[i]] = e->value[i];
    return first + e->start;
}

// Sets up the frame just pushed for a call of the body as its first instructions would, and returns where
// it goes on. Its parameter list (register 0) must be in place. Without an entry, or with fewer parameters
// than the entry takes, nothing changes and the frame starts at its first word.
inline const unsigned char* tp_entry_enter(tp_machine* tp, tp_frame_record* f, const tp_obj& code)
{
    const auto* first = reinterpret_cast<const unsigned char*>(code.chars);
    const tp_entry* e = tp_entry_of(tp, code);
    if (!e) return first;
    if (e->args > 0) {
        const tp_obj& params = f->regs[0];
        if (params.type != TP_LIST) return first;
        tp_list_block* list = params.list;
        if (!list->items || list->len < e->args) return first;
        const tp_obj* items = list->items;
        tp_entry_clear_unwritten(f->regs, e);
        // Each GET greys what it takes: the list may not have been traced yet, the registers have.
        for (int32_t i = 0; i < e->args; i++) tp_grey_value(tp, items[i]);
        for (int32_t i = 0; i < e->takes; i++) f->regs[e->take_reg[i]] = items[e->take_arg[i]];
        list->items += e->args;
        list->front += e->args;
        list->cap -= e->args;
        list->len -= e->args;
    } else {
        tp_entry_clear_unwritten(f->regs, e);
    }
    return tp_entry_finish(f, e, first);
}

}  // namespace tinypy
