#pragma once
// printf-style formatting into strings of any length. In the narrow form "%s" takes a narrow (UTF-8)
// text; in the wide form "%s" (and "%ls") takes a wide text (const char16_t*) and "%c" a UTF-16 unit,
// while the numeric conversions behave as in the narrow form.

#include <cstdarg>
#include <string>

namespace Sexy {

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatString(const char* format, va_list args);

std::u16string FormatWString(const char16_t* format, ...);
std::u16string VFormatWString(const char16_t* format, va_list args);

}  // namespace Sexy
