/*
 * Parses numbers, flags, points and rectangles from text, with the fields of points and rectangles
 * separated by ';'. Integer fields go through ParseDecimal. The functions that return a value give
 * no sign of failure; callers that need one use StringToDouble or ParsePoint.
 */
#include "framework/widgets/TextParsers.h"

#include "core/AvArray.h"
#include "framework/widgets/NumberText.h"

namespace Sexy {

int32_t StringToInt(const AvString& text)
{
    int32_t value = 0;
    ParseDecimal(text, value);
    return value;
}

// Only the first character counts: "yes" and "10" are true, "on" and " 1" are false.
bool StringToBool(const AvString& text)
{
    if (text.empty()) return false;
    const char c = text[0];
    return c == '1' || c == 'T' || c == 'Y' || c == 't' || c == 'y';
}

// Takes digits, one leading '-' and one '.'; an exponent, a '+' or a space fails and leaves out at
// 0. For "-12.5" the value goes 1, 12, 12.5 and is negated last.
bool StringToDouble(const std::string& text, double& out)
{
    out = 0.0;
    if (text.empty()) return false;
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative) ++i;
    double value = 0.0;
    double place = 0.1;
    bool fraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (fraction) {
                value += (c - '0') * place;
                place *= 0.1;
            } else {
                value = value * 10.0 + (c - '0');
            }
        } else if (c == '.' && !fraction) {
            fraction = true;
        } else {
            return false;
        }
    }
    out = negative ? -value : value;
    return true;
}

bool ParsePoint(const std::string& text, TPoint<int>& out)
{
    out = TPoint<int>();
    const size_t separator = text.find(';');
    // Only a missing ';' fails; the number fields themselves are not checked.
    if (text.empty() || separator == std::string::npos) return false;
    out.x = StringToInt(text.substr(0, separator));
    int32_t y = 0;
    ParseDecimal(text, y, 0, static_cast<int32_t>(separator + 1));
    out.y = y;
    return true;
}

TPoint<int> StringToPoint(const AvString& text)
{
    TPoint<int> point;
    if (!text.empty()) ParsePoint(text, point);
    return point;
}

void StringToRect(const AvString& text, TRect<int>& out)
{
    out = TRect<int>();
    if (text.empty()) return;
    AvArray<AvString> parts;
    text.Split(';', parts);
    int32_t* fields[] = {&out.x, &out.y, &out.width, &out.height};
    // Missing fields keep their defaults and parts after the fourth are ignored: "10;20;300" sets
    // x, y and width only.
    for (int32_t i = 0; i < 4 && i < parts.Count(); ++i) *fields[i] = StringToInt(parts[static_cast<size_t>(i)]);
}

TRect<int> StringToRect(const AvString& text)
{
    TRect<int> rect;
    StringToRect(text, rect);
    return rect;
}

}  // namespace Sexy
