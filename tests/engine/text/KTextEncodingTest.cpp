// Decoding and encoding one character at a time in the six text encodings.

#include "engine/text/KTextEncoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The index is where the decoder stopped, counted in units of the encoding: bytes, 16-bit or
// 32-bit values.
struct Decoded {
    uint32_t codePoint;
    int32_t index;
};

Decoded Forward(int encoding, const void* text, int32_t index)
{
    // The decoder moves the index through a reference. Here that is the function's own copy, so
    // the new position reaches the test in the result.
    uint32_t c = textDecodeChar(encoding, text, index, true);
    return {c, index};
}

Decoded Backward(int encoding, const void* text, int32_t index)
{
    // Going backward, the index starts just behind the character and ends on its first unit.
    uint32_t c = textDecodeChar(encoding, text, index, false);
    return {c, index};
}

}  // namespace

TEST(TextDecode, Utf8Cases)
{
    // The bytes C3 A9 give (3 << 6) + 0x29 = 0xE9. Reading at the terminator returns 0 and stays
    // there, and so does reading backward at index 0, so a loop cannot leave the text. A sequence
    // cut short returns 0 and stops on the terminator.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t start;
        bool forward;
        uint32_t codePoint;
        int32_t index;
    } cases[] = {
        {"two bytes", {0xC3, 0xA9, 0}, 0, true, 0xE9, 2},
        {"then the end", {0xC3, 0xA9, 0}, 2, true, 0, 2},
        {"back over two bytes", {0xC3, 0xA9, 0}, 2, false, 0xE9, 0},
        {"cut at the terminator", {0xE2, 0x82, 0}, 0, true, 0, 2},
        {"stray continuation byte", {0xA9, 0}, 0, true, 0xA9, 1},
        {"four bytes", {0xF0, 0x9F, 0x98, 0x80, 0}, 0, true, 0x1F600, 4},
        {"back over four bytes", {0x41, 0xF0, 0x9F, 0x98, 0x80, 0}, 5, false, 0x1F600, 1},
        {"overlong form accepted", {0xC0, 0x81, 0}, 0, true, 1, 2},
        {"byte 0xFF itself", {0xFF, 0}, 0, true, 0xFF, 1},
        {"back at the start", {0x41, 0}, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = c.forward ? Forward(1, c.bytes.data(), c.start) : Backward(1, c.bytes.data(), c.start);
        EXPECT_EQ(d.codePoint, c.codePoint);
        EXPECT_EQ(d.index, c.index);
    }
}

TEST(TextDecode, Utf16SurrogatesBothWaysAndByteSwapped)
{
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the index moves by two 16-bit units.
    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    Decoded d = Forward(2, pair, 0);
    EXPECT_EQ(d.codePoint, 0x1F600u);
    EXPECT_EQ(d.index, 2);
    d = Backward(2, pair, 2);
    EXPECT_EQ(d.codePoint, 0x1F600u);
    EXPECT_EQ(d.index, 0);

    // A low surrogate with nothing before it and a high one followed by the terminator, so neither
    // finds a partner.
    const char16_t lone[] = {0xDE00, 0x41, 0xD83D, 0};
    EXPECT_EQ(Forward(3, lone, 0).codePoint, 0xDE00u);  // unpaired: its own value
    EXPECT_EQ(Forward(3, lone, 2).codePoint, 0xD83Du);
    EXPECT_EQ(Backward(3, lone, 1).codePoint, 0xDE00u);

    // The same pair with the bytes of each unit exchanged: 0x3DD8 stands for 0xD83D, and 0x4100
    // for 'A'.
    const char16_t swapped[] = {0x3DD8, 0x00DE, 0x4100, 0};
    d = Forward(4, swapped, 0);
    EXPECT_EQ(d.codePoint, 0x1F600u);
    EXPECT_EQ(d.index, 2);
    EXPECT_EQ(Forward(4, swapped, 2).codePoint, 0x41u);
    EXPECT_EQ(Backward(4, swapped, 2).codePoint, 0x1F600u);
}

TEST(TextDecode, SingleByteUtf32AndUnknownEncodings)
{
    const uint8_t bytes[] = {0xE9, 0};
    EXPECT_EQ(Forward(0, bytes, 0).codePoint, 0xE9u);
    EXPECT_EQ(Backward(0, bytes, 1).codePoint, 0xE9u);
    const char32_t wide[] = {0x1F600, 0};
    Decoded d = Forward(5, wide, 0);
    EXPECT_EQ(d.codePoint, 0x1F600u);
    EXPECT_EQ(d.index, 1);
    // An encoding number the decoder does not know gives 0 and leaves the index alone, as a loop
    // over the text must expect.
    d = Forward(9, wide, 0);
    EXPECT_EQ(d.codePoint, 0u);
    EXPECT_EQ(d.index, 0);
    EXPECT_EQ(Forward(1, nullptr, 0).codePoint, 0u);
}

TEST(TextEncode, EveryEncodingAndItsLimits)
{
    // The UTF-8 rows take the largest value of each length, from 0x7F in one byte to 0x10FFFF in
    // four. Values beyond that, or beyond one byte in encoding 0, become '?', which encoding 4
    // writes swapped as 0x3F00.
    const struct {
        int encoding;
        uint32_t codePoint;
        std::vector<uint8_t> bytes;  // for byte encodings
        std::vector<uint16_t> units16;
    } cases[] = {
        {1, 0x7F, {0x7F}, {}},
        {1, 0x7FF, {0xDF, 0xBF}, {}},
        {1, 0xFFFF, {0xEF, 0xBF, 0xBF}, {}},
        {1, 0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}, {}},
        {1, 0x110000, {'?'}, {}},
        {1, 0xD800, {0xED, 0xA0, 0x80}, {}},  // surrogates are encoded like any value
        {0, 300, {'?'}, {}},
        {0, 0xE9, {0xE9}, {}},
        {2, 0x1F600, {}, {0xD83D, 0xDE00}},
        {3, 0xFFFF, {}, {0xFFFF}},
        {2, 0x110000, {}, {0x003F}},
        {4, 0x1F600, {}, {0x3DD8, 0x00DE}},
        {4, 0x110000, {}, {0x3F00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.encoding << " U+" << std::hex << c.codePoint);
        // An empty units16 marks a byte encoding and picks the buffer type.
        if (c.units16.empty()) {
            uint8_t out[8] = {};
            // Starts at 1 to show that the encoder writes at the index and not at the start of the
            // buffer.
            int32_t index = 1;
            textEncodeChar(c.encoding, out, index, c.codePoint);
            EXPECT_EQ(index, int32_t(1 + c.bytes.size()));
            EXPECT_EQ(std::vector<uint8_t>(out + 1, out + index), c.bytes);
        } else {
            uint16_t out[4] = {};
            int32_t index = 0;
            textEncodeChar(c.encoding, out, index, c.codePoint);
            EXPECT_EQ(std::vector<uint16_t>(out, out + index), c.units16);
        }
    }
    uint32_t wide[2] = {};
    int32_t index = 0;
    textEncodeChar(5, wide, index, 0x1F600);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(wide[0], 0x1F600u);
    index = 0;
    // An unknown encoding must not advance the index.
    textEncodeChar(6, wide, index, 'A');
    EXPECT_EQ(index, 0);
}

TEST(TextEncode, RoundTripThroughEveryEncoding)
{
    const uint32_t text[] = {'H', 0xE9, 0x416, 0x4E2D, 0x1F600, 0};
    // Encoding 0 is left out because characters such as 0x416 do not fit into one byte.
    for (int encoding : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(encoding);
        // 32-bit elements suit the alignment of every encoding used here, and the zeros left
        // behind the text serve as its terminator.
        uint32_t buffer[32] = {};
        int32_t index = 0;
        for (int i = 0; text[i]; i++) textEncodeChar(encoding, buffer, index, text[i]);
        int32_t read = 0;
        for (int i = 0; text[i]; i++) EXPECT_EQ(textDecodeChar(encoding, buffer, read, true), text[i]);
        EXPECT_EQ(read, index);
        // Reading at the end does not move the index, so the backward loop can start from the same
        // place and must arrive at 0.
        EXPECT_EQ(textDecodeChar(encoding, buffer, read, true), 0u);
        for (int i = 4; i >= 0; i--) EXPECT_EQ(textDecodeChar(encoding, buffer, read, false), text[i]);
        EXPECT_EQ(read, 0);
    }
}
