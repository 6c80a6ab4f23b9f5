/*
 * Turns text into integers, doubles, booleans, points and rectangles. The integer readers share
 * one digit loop, ParseIntegerRange, which ParseDecimal reaches through range checks and a
 * one-character shortcut and WStringToInt reaches directly; both double readers share ParseDouble.
 * The point and rectangle readers cut the text at ';', hand on the parts and ignore their success
 * results, so a bad part becomes 0 without failing the whole.
 */
#include "framework/widgets/NumberText.h"

namespace Sexy {

namespace {

// The result -1 marks a character that is no digit in this radix, so letters count only once the
// caller has switched to 16.
int32_t DigitValue(char32_t c, int32_t radix)
{
    if (c >= '0' && c <= '9') return int32_t(c - '0');
    if (radix == 16 && c >= 'a' && c <= 'f') return int32_t(c - 'a' + 10);
    if (radix == 16 && c >= 'A' && c <= 'F') return int32_t(c - 'A' + 10);
    return -1;
}

// The integer rule over units [begin, end) of a text; `indexOfStart` is begin's index in the whole text.
template <class CharT>
bool ParseIntegerRange(const CharT* begin, const CharT* end, size_t indexOfStart, int32_t& out)
{
    out = 0;
    if (begin >= end) return false;
    const CharT* p = begin;
    const bool negative = *p == '-';
    if (negative) ++p;
    int32_t radix = 10;
    uint32_t value = 0;
    for (; p < end; ++p) {
        const char32_t c = static_cast<char32_t>(*p);
        const int32_t digit = DigitValue(c, radix);
        if (digit >= 0) {
            // Unsigned arithmetic lets an overflow wrap instead of being undefined: "4294967295"
            // ends as 0xFFFFFFFF, which comes out as -1.
            value = value * uint32_t(radix) + uint32_t(digit);
        } else if ((c == 'x' || c == 'X') && indexOfStart + size_t(p - begin) == 1 && value == 0) {
            // In "0x1F" the 'x' comes at index 1 with value still 0, then 1 and F give 1 * 16 + 15
            // = 31. In "-0x1F" it stands at index 2, so the text fails.
            radix = 16;
        } else {
            return false;
        }
    }
    if (negative) value = 0u - value;
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

bool ParseDecimal(const std::string& text, int32_t& out, int32_t count, int32_t start)
{
    out = 0;
    // The sign checks come before the casts to size_t, which would turn a negative start or count
    // into a huge one.
    if (text.empty() || start < 0 || count < 0 || size_t(start) >= text.size()) return false;
    size_t length = count == 0 ? text.size() - size_t(start) : size_t(count);
    // A count past the end is cut to the text: start 2 and count 9 on "12345" read "345".
    if (size_t(start) + length > text.size()) length = text.size() - size_t(start);
    if (length == 1 && start == 0) {
        // '7' gives 7, but "-" gives 45 - 48 = -3 and still succeeds. A single character further
        // in, like the 7 of "5;7", takes the full rule.
        out = static_cast<unsigned char>(text[0]) - '0';
        return true;
    }
    const char* begin = text.data() + start;
    return ParseIntegerRange(begin, begin + length, size_t(start), out);
}

bool WStringToInt(const std::u16string& text, int32_t& out)
{
    return ParseIntegerRange(text.data(), text.data() + text.size(), 0, out);
}

namespace {

// The decimal rule. The wide form divides the place by 10, the narrow one multiplies it by 0.1; the two
// differ in the last bits of some values, as the files written for each expect.
template <class CharT, bool kDivide>
bool ParseDouble(const std::basic_string<CharT>& text, double& out)
{
    out = 0.0;
    if (text.empty()) return false;
    size_t i = 0;
    const bool negative = text[0] == CharT('-');
    if (negative) ++i;
    double value = 0.0;
    double place = 1.0;
    bool fraction = false;
    for (; i < text.size(); ++i) {
        const CharT c = text[i];
        if (c >= CharT('0') && c <= CharT('9')) {
            if (fraction) {
                // The place shrinks before it is used: in "1.25" the 2 counts tenths and the 5
                // hundredths.
                place = kDivide ? place / 10.0 : place * 0.1;
                value += (c - CharT('0')) * place;
            } else {
                value = value * 10.0 + (c - CharT('0'));
            }
        } else if (c == CharT('.') && !fraction) {
            fraction = true;
        } else {
            return false;
        }
    }
    out = negative ? -value : value;
    return true;
}

}  // namespace

bool WStringToDouble(const std::u16string& text, double& out)
{
    return ParseDouble<char16_t, true>(text, out);
}

bool StringToDouble(const std::string& text, double& out)
{
    return ParseDouble<char, false>(text, out);
}

int32_t StringToInt(const AvString& text)
{
    int32_t value = 0;
    ParseDecimal(text, value, 0, 0);
    return value;
}

bool StringToBool(const AvString& text)
{
    if (text.empty()) return false;
    const char c = text[0];
    return c == '1' || c == 'T' || c == 'Y' || c == 't' || c == 'y';
}

bool ParsePoint(const std::string& text, TPoint<int32_t>& out)
{
    out = TPoint<int32_t>(0, 0);
    const size_t separator = text.find(';');
    if (text.empty() || separator == std::string::npos) return false;
    int32_t x = 0, y = 0;
    if (separator > 0) ParseDecimal(text.substr(0, separator), x, 0, 0);
    // y keeps its index in the whole text: in "3;0x10" the 'x' stands at index 3, so the part
    // fails and y is 0.
    if (separator + 1 < text.size()) ParseDecimal(text, y, 0, int32_t(separator + 1));
    out = TPoint<int32_t>(x, y);
    return true;
}

TPoint<int32_t> StringToPoint(const AvString& text)
{
    TPoint<int32_t> point;
    if (!text.empty()) ParsePoint(text, point);
    return point;
}

bool StringToPointF(const std::string& text, TPoint<float>& out)
{
    out = TPoint<float>(0.0f, 0.0f);
    const size_t separator = text.find(';');
    if (text.empty() || separator == std::string::npos) return false;
    double x = 0.0, y = 0.0;
    StringToDouble(text.substr(0, separator), x);
    // A ';' at the very end is fine here: substr at the text's size gives an empty string, which
    // reads as 0.
    StringToDouble(text.substr(separator + 1), y);
    out = TPoint<float>(float(x), float(y));
    return true;
}

void StringToRect(const AvString& text, TRect<int32_t>& out)
{
    // Parts that never come keep these zeros: "10;20" gives x 10, y 20, width 0 and height 0.
    int32_t values[4] = {0, 0, 0, 0};
    size_t start = 0;
    for (int part = 0; part < 4 && !text.empty(); part++) {
        const size_t end = text.find(';', start);
        const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty()) ParseDecimal(piece, values[part], 0, 0);
        // Without this exit, npos + 1 would wrap to 0 and the next part would be read from the
        // beginning of the text again.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    out = TRect<int32_t>(values[0], values[1], values[2], values[3]);
}

}  // namespace Sexy
