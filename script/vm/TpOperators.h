#pragma once
// Value operations behind the arithmetic, comparison and conversion instructions and the builtins. All
// numbers are doubles; the integer operators work on the doubles truncated to signed 32-bit integers.

#include "script/vm/TpValue.h"

#include <cstddef>

namespace tinypy {

tp_obj tp_add(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_sub(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_mul(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_div(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_pow(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_mod(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_lsh(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_rsh(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_bitwise_and(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_bitwise_or(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_bitwise_xor(tp_machine* tp, const tp_obj& a, const tp_obj& b);
tp_obj tp_bitwise_not(tp_machine* tp, const tp_obj& a);

// Ordering: negative, zero or positive. Across types by type number (none < number < string < dict < list
// < function < data).
int tp_cmp(tp_machine* tp, const tp_obj& a, const tp_obj& b);
// Equality: structural for plain dicts and lists (nested lists by identity), identity for objects.
bool tp_equal(tp_machine* tp, const tp_obj& a, const tp_obj& b);
bool tp_truth(tp_machine* tp, const tp_obj& v);
// Length of a string, list or dict; anything else raises "(tp_len) TypeError: len() of unsized object".
tp_obj tp_len(tp_machine* tp, const tp_obj& v);
int32_t tp_len_raw(tp_machine* tp, const tp_obj& v);
// The text form of a value (a string is returned as it is).
tp_obj tp_to_string(tp_machine* tp, const tp_obj& v);
// The text form of a value that is not a string, written into a buffer of at least TP_TEXT_BUFFER bytes
// without allocating; returns its length.
constexpr size_t TP_TEXT_BUFFER = 64;
int tp_text_of(const tp_obj& v, char* buffer);
// The text of any value without allocating: a string's own bytes, or the text form written into buffer.
struct tp_value_text {
    const char* text;
    int32_t len;
    char buffer[TP_TEXT_BUFFER];

    explicit tp_value_text(const tp_obj& v)
    {
        if (v.type == TP_STRING) {
            text = v.chars;
            len = v.len;
        } else {
            len = tp_text_of(v, buffer);
            text = buffer;
        }
    }
};
// The counter-th element of a for-loop over a list, string or dict.
tp_obj tp_iter(tp_machine* tp, const tp_obj& seq, const tp_obj& counter);
// Optional read for the GGET and IGET instructions: dicts without meta lookup; an empty list finds nothing.
bool tp_get_if_present(tp_machine* tp, tp_obj* out, const tp_obj& container, const tp_obj& key);

}  // namespace tinypy
