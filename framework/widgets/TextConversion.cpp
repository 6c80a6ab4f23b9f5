/*
 * Turns UTF-8 into UTF-16 and back, one code point at a time, and changes the case of UTF-16 text
 * one unit at a time. Narrow input is decoded strictly and split into surrogate pairs where
 * needed; wide input has its pairs joined and is then encoded by AppendUtf8. The first malformed
 * piece discards what was converted before it, so callers get the same empty result for bad input
 * as for empty input.
 */
#include "framework/widgets/TextConversion.h"

#include <cstdint>
#include <cwctype>

namespace Sexy {

namespace {

bool IsHighSurrogate(uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The text with each unit that is no surrogate mapped (a change of case); a unit whose mapping lies
// beyond the basic plane stays.
template <class Map>
std::u16string MapUnits(const std::u16string& text, Map map)
{
    std::u16string out(text);
    for (char16_t& unit : out) {
        // Half of a pair has no case of its own, so characters beyond the basic plane keep their
        // case.
        if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) continue;
        const wint_t mapped = map(static_cast<wint_t>(unit));
        if (mapped <= 0xFFFF) unit = static_cast<char16_t>(mapped);
    }
    return out;
}

// Decodes one strict UTF-8 sequence at text[pos]; returns its length, 0 for a malformed one.
size_t DecodeOne(const std::string& text, size_t pos, uint32_t& codePoint)
{
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    size_t more;
    uint32_t value;
    uint32_t minimum;
    // The lead byte sets the length. 0x80..0xBF are continuation bytes, 0xC0 and 0xC1 could only
    // begin overlong forms, and 0xF5 upward only values past 0x10FFFF, so these all end in the
    // last branch.
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        more = 1, value = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        more = 2, value = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        more = 3, value = lead & 0x07u, minimum = 0x10000;
    } else {
        return 0;
    }
    // The last continuation byte, at pos + more, must still lie inside the text.
    if (pos + more >= text.size()) return 0;
    for (size_t i = 1; i <= more; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (next & 0x3Fu);
    }
    // The minimum rejects overlong forms that the lead byte lets through, such as E0 80 80, which
    // would decode to 0.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    codePoint = value;
    return more + 1;
}

}  // namespace

// The value is not range-checked here; callers must pass at most 0x10FFFF.
void AppendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::u16string StringToWString(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        uint32_t codePoint = 0;
        const size_t used = DecodeOne(text, pos, codePoint);
        if (used == 0) return std::u16string();
        pos += used;
        if (codePoint < 0x10000) {
            out += static_cast<char16_t>(codePoint);
        } else {
            // For 0x1F600 the rest is 0xF600: its upper ten bits 0x3D give 0xD83D, its lower ten
            // bits 0x200 give 0xDE00.
            codePoint -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
            out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        }
    }
    return out;
}

std::string WStringToString(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t unit = text[i];
        if (IsHighSurrogate(unit)) {
            if (i + 1 >= text.size() || !IsLowSurrogate(text[i + 1])) return std::string();
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            // The low half is already used; visited again, it would count as unpaired and empty
            // the result.
            ++i;
        } else if (IsLowSurrogate(unit)) {
            return std::string();
        }
        AppendUtf8(out, unit);
    }
    return out;
}

std::u16string WStringToLower(const std::u16string& text)
{
    return MapUnits(text, [](wint_t unit) { return std::towlower(unit); });
}

std::u16string WStringToUpper(const std::u16string& text)
{
    return MapUnits(text, [](wint_t unit) { return std::towupper(unit); });
}

}  // namespace Sexy
