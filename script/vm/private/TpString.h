#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Strings: immutable byte texts with an explicit length. A string value either owns a block, shares the
// block of a longer text (substrings, string constants of compiled code, the parts of "split"), or has no
// block at all (text the machine does not own). Only owned and block-less texts end with a zero byte.

#include "script/vm/private/TpValue.h"

#include <cstddef>

namespace tinypy {

// A new owned string of n bytes (zeroed) for the caller to fill, NOT yet tracked: fill it (nothing that may
// allocate in between, so the texts copied from cannot be collected meanwhile), then call tp_track. A length
// beyond what a string can hold raises "(tp_malloc) MemoryError: out of memory".
tp_obj tp_string_alloc(tp_machine* tp, int64_t n);
// a + b for two strings. When a ends where the text of a block with room ends (a string built by
// concatenation, or the end of one), b is written into that room and the result shares the block: strings
// are never changed, and no value sees the bytes after its own end, so a loop that keeps adding to one
// string copies each byte about twice instead of once per step. Otherwise the result is a new block with
// room to grow when it is long enough that growing it is likely. Tracked.
tp_obj tp_string_concat(tp_machine* tp, const tp_obj& a, const tp_obj& b);
// The length of the decimal text of a 32-bit integer, as "%d" writes it.
int32_t tp_integer_text_len(int32_t value);
// Writes that text into the len bytes (as tp_integer_text_len gives) from text on, without a closing zero.
void tp_write_integer_text(int32_t value, char* text, int32_t len);
// That text as a new tracked string, written straight into its block.
tp_obj tp_make_integer_string(tp_machine* tp, int32_t value);
// The writable text of a string made by tp_string_alloc.
inline char* tp_string_text(const tp_obj& owned)
{
    return owned.sblock->text();
}

// First position of the pattern in the text, or -1; an empty pattern is found at 0.
int32_t _tp_str_find(const char* text, int32_t len, const char* pattern, int32_t plen);

// The string methods, as native functions whose first parameter is the string.
tp_obj tp_str_split(tp_machine* tp);
tp_obj tp_str_join(tp_machine* tp);
tp_obj tp_str_index(tp_machine* tp);
tp_obj tp_str_strip(tp_machine* tp);
tp_obj tp_str_startswith(tp_machine* tp);
tp_obj tp_str_replace(tp_machine* tp);
tp_obj tp_str_replace_sym(tp_machine* tp);

// The process-wide empty text that every zero-length copy points at.
extern const char tp_empty_text[1];

}  // namespace tinypy
