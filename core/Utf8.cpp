/*
 * Decodes one UTF-8 character in stages: length from the lead byte, payload bits, then the checks
 * for overlong and forbidden values. The output and cursor are written only after the last check,
 * which is what leaves both untouched on failure.
 */
#include "core/Utf8.h"

namespace Sexy {

namespace {

// Number of continuation bytes announced by a lead byte, or -1 when it cannot start a character.
int ContinuationCount(unsigned char lead)
{
    if (lead < 0x80) return 0;
    if (lead < 0xC0) return -1;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return -1;
}

// True when a shorter sequence could hold the same value: 0xE0 followed by less than 0xA0 encodes
// something below 0x800.
bool Overlong(unsigned char lead, unsigned char second)
{
    return lead == 0xC0 || lead == 0xC1 || (lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90) ||
           (lead == 0xF8 && second < 0x88);
}

}  // namespace

int DecodeUtf8Char(const unsigned char*& cursor, int available, char16_t& out)
{
    if (available <= 0) return 0;
    const unsigned char lead = cursor[0];
    const int more = ContinuationCount(lead);
    // Must precede the loop, which reads `more` bytes past the lead.
    if (more < 0 || more + 1 > available) return 0;
    if (more == 0) {
        out = lead;
        ++cursor;
        return 1;
    }
    // The mask keeps the lead's payload bits. For E2 82 AC it is 0x0F, and the value grows from
    // 0x2 to 0x82 to 0x20AC.
    uint32_t value = lead & (0x3Fu >> more);
    for (int i = 1; i <= more; ++i) {
        if ((cursor[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (cursor[i] & 0x3Fu);
    }
    if (Overlong(lead, cursor[1])) return 0;
    if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF) return 0;
    out = value > 0xFFFF ? char16_t(0xFFFD) : char16_t(value);
    cursor += more + 1;
    return more + 1;
}

int DecodeUtf8Char(const char*& cursor, int available, char16_t& out)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(cursor);
    const int used = DecodeUtf8Char(bytes, available, out);
    cursor += used;
    return used;
}

}  // namespace Sexy
