#pragma once
// Booleans, integers, decimals, points and rectangles from the texts of data files, by the same integer
// and decimal rules as framework/widgets/NumberText.h. A point is "x;y" and a rectangle "x;y;w;h"; the
// readers never fail loudly: what does not parse reads as 0 (or false).

#include "core/AvString.h"
#include "core/TPoint.h"
#include "core/TRect.h"

#include <cstdint>
#include <string>

namespace Sexy {

// The integer rule over the whole text (a one-character text gives its code minus '0'); 0 on failure.
int32_t StringToInt(const AvString& text);

// True when the first character is '1', 'T', 'Y', 't' or 'y'; an empty text is false.
bool StringToBool(const AvString& text);

// An optional '-', digits, optionally '.' and digits. False with out 0 for anything else or an empty text.
bool StringToDouble(const std::string& text, double& out);

// "x;y", cut at the first ';': x by the integer rule, y by ParseDecimal from just after the ';' (so y is
// never hexadecimal). An empty part, or one that fails, gives 0. False with (0, 0) when there is no ';'.
bool ParsePoint(const std::string& text, TPoint<int>& out);
// ParsePoint without the success flag; (0, 0) for an empty text.
TPoint<int> StringToPoint(const AvString& text);

// "x;y;w;h": every ';'-separated part by the integer rule on its own; a missing or failing part gives 0,
// parts after the fourth are ignored. An empty text gives all zero.
void StringToRect(const AvString& text, TRect<int>& out);
TRect<int> StringToRect(const AvString& text);

}  // namespace Sexy
