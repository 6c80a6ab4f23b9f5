/*
 * Turns attribute text into numbers, colours and image references without ever reporting an error:
 * text that can't be read gives 0 and numbers too large stop at a 32-bit limit. Both colour
 * readers go through the unsigned reader, and the image splitter hands its second part to the
 * strict cel reader. Nothing is kept between calls.
 */
#include "ui/XmlValues.h"

#include "core/HeldInt32.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace Sexy {

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

int32_t HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

uint32_t ParseXmlUnsigned(const char* text)
{
    if (!text) return 0;
    // The standard reader works in 64 bits here: read the magnitude alone and fold it into 32 bits the
    // way a 32-bit reader does.
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Needed because strtoull would itself accept a second sign or more spaces, as in "+-5".
    if (*p < '0' || *p > '9') return 0;
    errno = 0;
    // Base 0 lets the prefix choose: "0x10" is 16, "010" is 8.
    const unsigned long long magnitude = std::strtoull(p, nullptr, 0);
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    const uint32_t value = uint32_t(magnitude);
    // Wraps modulo 2^32, so "-1" gives 0xFFFFFFFF.
    return negative ? 0u - value : value;
}

Color ParseXmlColor(const char* text)
{
    return Color::FromPacked(ParseXmlUnsigned(text));
}

Color ParseXmlColorWithAlpha(const char* text)
{
    const uint32_t value = ParseXmlUnsigned(text);
    return Color::FromPackedRGB(value, int32_t(value >> 24));
}

int32_t ParseXmlHexInteger(const char* text)
{
    if (!text) return 0;
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 16);
    // "FFFFFFFF" is held at 2147483647; it does not wrap to -1.
    return HoldInt32(value);
}

int32_t ParseXmlCelNumber(const char* text)
{
    if (!text || !*text) return 0;
    int64_t value = 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const char* p = text + 2;
        if (!*p) return 0;
        for (; *p; ++p) {
            const int32_t digit = HexDigit(*p);
            if (digit < 0) return 0;
            // Growth stops past the limit, but the loop runs on, since a later bad character must
            // still give 0.
            if (value <= kInt32Max) value = value * 16 + digit;
        }
        return HoldInt32(value);
    }
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    if (!*p) return 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        if (value <= kInt32Max + 1) value = value * 10 + (*p - '0');
    }
    return HoldInt32(negative ? -value : value);
}

void SplitImageWithCel(const std::string& text, std::string& id, int32_t& cel)
{
    // Searching from index 1 keeps the id from being empty: ",5" stays whole, with cel 0.
    const size_t comma = text.size() > 1 ? text.find(',', 1) : std::string::npos;
    if (comma == std::string::npos) {
        id = text;
        cel = 0;
        return;
    }
    // `text` is read again below, so `id` must not be the same string. "a,3,7" gives "a" and 3.
    id = text.substr(0, comma);
    const size_t end = text.find(',', comma + 1);
    cel = ParseXmlCelNumber(
        text.substr(comma + 1, end == std::string::npos ? std::string::npos : end - comma - 1).c_str());
}

}  // namespace Sexy
