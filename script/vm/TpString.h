#pragma once
// Strings: immutable byte texts with an explicit length. A string value either owns a block, shares the
// block of a longer text (substrings, string constants of compiled code, the parts of "split"), or has no
// block at all (text the machine does not own). Only owned and block-less texts end with a zero byte.

#include "script/vm/TpValue.h"

#include <cstddef>

namespace tinypy {

// A block-less string over a zero-terminated text; no copy. The text must outlive every use of the value.
tp_obj tp_make_string(const char* text);
// A block-less string over n bytes of text; no copy.
tp_obj tp_make_string_n(const char* text, int32_t n);
// An owned copy of n bytes; n = 0 gives the shared empty text without allocating. Tracked.
tp_obj tp_make_string_copy(tp_machine* tp, const char* bytes, int32_t n);
// An owned string of printf-style formatted text. Tracked.
tp_obj tp_format_string(tp_machine* tp, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A new owned string of n bytes (zeroed) for the caller to fill, NOT yet tracked: fill it (nothing that may
// allocate in between, so the texts copied from cannot be collected meanwhile), then call tp_track. A length
// beyond what a string can hold raises "(tp_malloc) MemoryError: out of memory".
tp_obj tp_string_alloc(tp_machine* tp, int64_t n);
// The writable text of a string made by tp_string_alloc.
inline char* tp_string_text(const tp_obj& owned)
{
    return owned.sblock->text();
}

// A string sharing the source's storage for bytes a .. b - 1; negative positions count from the end, then
// both are clamped to the text. Allocates nothing.
tp_obj tp_substring(const tp_obj& s, int32_t a, int32_t b);
// First position of the pattern in the text, or -1; an empty pattern is found at 0.
int32_t _tp_str_find(const char* text, int32_t len, const char* pattern, int32_t plen);
// Copies a string into a buffer of the given size, zero-filled; raises "(tp_cstr) TypeError: value not a
// string" or "(tp_cstr) TypeError: value too long" (at most size - 1 bytes fit).
void tp_cstr(tp_machine* tp, const tp_obj& s, char* buffer, size_t size);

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
