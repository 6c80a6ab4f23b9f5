#include "framework/widgets/NumberText.h"

namespace Sexy {

namespace {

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
            value = value * uint32_t(radix) + uint32_t(digit);
        } else if ((c == 'x' || c == 'X') && indexOfStart + size_t(p - begin) == 1 && value == 0) {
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
    if (text.empty() || start < 0 || count < 0 || size_t(start) >= text.size()) return false;
    size_t length = count == 0 ? text.size() - size_t(start) : size_t(count);
    if (size_t(start) + length > text.size()) length = text.size() - size_t(start);
    if (length == 1 && start == 0) {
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

bool WStringToDouble(const std::u16string& text, double& out)
{
    out = 0.0;
    if (text.empty()) return false;
    size_t i = 0;
    const bool negative = text[0] == u'-';
    if (negative) ++i;
    double value = 0.0;
    double place = 1.0;
    bool fraction = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            if (fraction) {
                place /= 10.0;
                value += (c - u'0') * place;
            } else {
                value = value * 10.0 + (c - u'0');
            }
        } else if (c == u'.' && !fraction) {
            fraction = true;
        } else {
            return false;
        }
    }
    out = negative ? -value : value;
    return true;
}

}  // namespace Sexy
