/*
 * Turns a printf-style message into the text of a thrown SerializeError.
 */
#include "serialize/SerializeError.h"

#include <cstdarg>
#include <cstdio>

namespace Sexy {

SerializeError::SerializeError(const std::string& message) : std::runtime_error(message) {}

void ThrowSerializeError(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 255 characters plus the terminator.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The exception copies the text, so it outlives this stack buffer.
    throw SerializeError(text);
}

}  // namespace Sexy
