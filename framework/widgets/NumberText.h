#pragma once
// Numbers from text, by the rules the data files and property files rely on.
//
// Integer rule: an optional leading '-', then decimal digits; or "0x"/"0X" (the 'x' at index 1, after a
// lone '0') followed by hexadecimal digits, so a hexadecimal value has no sign. Any other character
// fails. Arithmetic wraps at 32 bits.
// Decimal rule: an optional leading '-', digits, optionally '.' and more digits; no exponent, no '+', no
// blanks. A lone '-' or '.' reads as 0.

#include <cstdint>
#include <string>

#include "core/AvString.h"
#include "core/TPoint.h"
#include "core/TRect.h"

namespace Sexy {

// The integer rule over text[start .. start + count - 1] (count 0: to the end). The '-' is looked for at
// start; the 'x' must stand at index 1 of the whole text. A single character (count 1, start 0) gives
// its code minus '0' without a check. False, with out 0, on failure or for an empty text.
bool ParseDecimal(const std::string& text, int32_t& out, int32_t count = 0, int32_t start = 0);

// The integer rule over a wide text, without the single-character shortcut. False (out 0) for an
// empty text or any character the rule refuses.
bool WStringToInt(const std::u16string& text, int32_t& out);

// The decimal rule over a wide text. False, with out 0, on failure or for an empty text.
bool WStringToDouble(const std::u16string& text, double& out);

// The integer rule over the whole text, with the single-character shortcut; 0 on failure.
int32_t StringToInt(const AvString& text);

// True when the first character is '1', 'T', 'Y', 't' or 'y'.
bool StringToBool(const AvString& text);

// The decimal rule over a narrow text. False, with out 0, on failure or for an empty text.
bool StringToDouble(const std::string& text, double& out);

// Points are two numbers separated by ';'. x follows the integer rule (and may be hexadecimal), y is
// read by ParseDecimal from just after the ';' (never hexadecimal). An empty or failing part is 0; the
// result is true whenever the ';' was found.
bool ParsePoint(const std::string& text, TPoint<int32_t>& out);
TPoint<int32_t> StringToPoint(const AvString& text);
// Both parts by the decimal rule.
bool StringToPointF(const std::string& text, TPoint<float>& out);
// x, y, width and height separated by ';', each by the integer rule; missing fields are 0, further
// parts are ignored.
void StringToRect(const AvString& text, TRect<int32_t>& out);

}  // namespace Sexy
