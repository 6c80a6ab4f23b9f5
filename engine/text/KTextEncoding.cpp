/*
 * Reads and writes single characters of a text in one of six encodings, moving the caller's index
 * by whole characters. textDecodeChar and textEncodeChar choose a helper by the encoding number,
 * and the index counts units of that encoding, not characters. No length is passed: reading
 * forwards relies on a zero unit at the end, and reading backwards on index 0 as the start.
 * Malformed input is not reported; the decoders just return a value for it.
 */
#include "engine/text/KTextEncoding.h"

namespace {

uint16_t Swap16(uint16_t unit)
{
    return static_cast<uint16_t>((unit >> 8) | (unit << 8));
}

bool IsHighSurrogate(uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

uint32_t JoinSurrogates(uint32_t high, uint32_t low)
{
    // The pair 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Reads one UTF-8 character forwards. Continuation bytes are taken by their low six bits only and
// overlong forms pass, which is what the game's texts have always been decoded with; a zero met
// where a continuation byte belongs ends the text there.
uint32_t DecodeUtf8Forward(const uint8_t* text, int32_t& index)
{
    uint32_t lead = text[index];
    if (lead == 0) return 0;
    index++;
    int extra;
    uint32_t value;
    if (lead < 0x80) return lead;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        return lead;  // stray continuation byte or 0xF8..0xFF
    }
    for (int i = 0; i < extra; i++) {
        uint32_t next = text[index];
        if (next == 0) return 0;  // the index stays on the terminator
        index++;
        // The bytes E2 82 AC start from 2, become 0x82 and end as 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    return value;
}

uint32_t DecodeUtf16(const uint16_t* text, int32_t& index, bool forward, bool swapped)
{
    auto unitAt = [&](int32_t at) -> uint32_t { return swapped ? Swap16(text[at]) : text[at]; };
    if (forward) {
        uint32_t unit = unitAt(index);
        if (unit == 0) return 0;
        index++;
        if (IsHighSurrogate(unit)) {
            // Reading one unit ahead stays inside the text, since the unit just read was not the
            // terminator.
            uint32_t next = unitAt(index);
            if (IsLowSurrogate(next)) {
                index++;
                return JoinSurrogates(unit, next);
            }
        }
        // A high surrogate without its partner is returned as it stands and takes one unit.
        return unit;
    }
    if (index <= 0) return 0;
    index--;
    uint32_t unit = unitAt(index);
    // With index at 0 there is no unit before this one to pair it with.
    if (IsLowSurrogate(unit) && index > 0) {
        uint32_t before = unitAt(index - 1);
        if (IsHighSurrogate(before)) {
            index--;
            return JoinSurrogates(before, unit);
        }
    }
    return unit;
}

// Each range takes the shortest form that fits, from one byte up to four; 0x20AC takes three, E2
// 82 AC.
void EncodeUtf8(uint8_t* out, int32_t& index, uint32_t c)
{
    if (c < 0x80) {
        out[index++] = static_cast<uint8_t>(c);
    } else if (c < 0x800) {
        out[index++] = static_cast<uint8_t>(0xC0 | (c >> 6));
        out[index++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    } else if (c <= 0xFFFF) {
        out[index++] = static_cast<uint8_t>(0xE0 | (c >> 12));
        out[index++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out[index++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out[index++] = static_cast<uint8_t>(0xF0 | (c >> 18));
        out[index++] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
        out[index++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out[index++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    } else {
        out[index++] = '?';
    }
}

void EncodeUtf16(uint16_t* out, int32_t& index, uint32_t c, bool swapped)
{
    // Swapping happens here, after the split into units, so the range tests and the '?' work on
    // unswapped values.
    auto put = [&](uint32_t unit) {
        uint16_t u = static_cast<uint16_t>(unit);
        out[index++] = swapped ? Swap16(u) : u;
    };
    if (c <= 0xFFFF) {
        put(c);
    } else if (c <= 0x10FFFF) {
        // 0x1F600 becomes 0xD83D, 0xDE00. The low half can be taken from c directly, because
        // subtracting 0x10000 does not change the lowest ten bits.
        put(0xD800 + ((c - 0x10000) >> 10));
        put(0xDC00 + (c & 0x3FF));
    } else {
        put('?');
    }
}

// One character of a text whose characters are one unit each (single bytes, UTF-32): forwards stops at
// the terminator, backwards at the start.
template <typename Unit>
uint32_t StepFixedWidth(const Unit* units, int32_t& index, bool forward)
{
    if (forward) {
        uint32_t c = units[index];
        if (c != 0) index++;
        return c;
    }
    if (index <= 0) return 0;
    // The decrement comes first, as index points just past the character wanted.
    return units[--index];
}

}  // namespace

uint32_t textDecodeChar(int encoding, const void* text, int32_t& index, bool forward)
{
    if (!text) return 0;
    switch (encoding) {
    case K_ENCODING_SINGLEBYTE: return StepFixedWidth(static_cast<const uint8_t*>(text), index, forward);
    case K_ENCODING_UTF8: {
        const uint8_t* bytes = static_cast<const uint8_t*>(text);
        if (forward) return DecodeUtf8Forward(bytes, index);
        if (index <= 0) return 0;
        // Backwards, the loop passes over bytes of the form 10xxxxxx to reach the lead byte. The
        // character is then decoded forwards, which moves index, so index is put back on the lead
        // byte for the next step.
        index--;
        while (index > 0 && (bytes[index] & 0xC0) == 0x80) index--;
        int32_t start = index;
        uint32_t c = DecodeUtf8Forward(bytes, index);
        index = start;
        return c;
    }
    case K_ENCODING_UTF16:
    case K_ENCODING_UTF16LE: return DecodeUtf16(static_cast<const uint16_t*>(text), index, forward, false);
    case K_ENCODING_UTF16BE: return DecodeUtf16(static_cast<const uint16_t*>(text), index, forward, true);
    case K_ENCODING_UTF32: return StepFixedWidth(static_cast<const uint32_t*>(text), index, forward);
    default: return 0;
    }
}

void textEncodeChar(int encoding, void* buffer, int32_t& index, uint32_t codePoint)
{
    if (!buffer) return;
    switch (encoding) {
    case K_ENCODING_SINGLEBYTE:
        // A byte holds no more than 255, so wider code points are replaced rather than cut to
        // their low bits.
        static_cast<uint8_t*>(buffer)[index++] = static_cast<uint8_t>(codePoint > 255 ? '?' : codePoint);
        break;
    case K_ENCODING_UTF8: EncodeUtf8(static_cast<uint8_t*>(buffer), index, codePoint); break;
    case K_ENCODING_UTF16:
    case K_ENCODING_UTF16LE: EncodeUtf16(static_cast<uint16_t*>(buffer), index, codePoint, false); break;
    case K_ENCODING_UTF16BE: EncodeUtf16(static_cast<uint16_t*>(buffer), index, codePoint, true); break;
    case K_ENCODING_UTF32: static_cast<uint32_t*>(buffer)[index++] = codePoint; break;
    default: break;
    }
}

int textEncodingUnitSize(int encoding)
{
    switch (encoding) {
    case K_ENCODING_SINGLEBYTE:
    case K_ENCODING_UTF8: return 1;
    case K_ENCODING_UTF16:
    case K_ENCODING_UTF16LE:
    case K_ENCODING_UTF16BE: return 2;
    case K_ENCODING_UTF32: return 4;
    default: return 0;
    }
}
