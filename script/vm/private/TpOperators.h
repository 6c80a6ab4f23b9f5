#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// The text of any value without allocating, for the machine's conversions and messages (the operators
// themselves are public, in Tinypy.h).

#include "script/vm/private/TpValue.h"

#include <cstddef>

namespace tinypy {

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
}  // namespace tinypy
