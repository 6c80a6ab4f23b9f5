/*
 * Hashes a byte buffer to 32 bits: the length seeds the value, four-byte groups are mixed in, then
 * the one to three bytes left over, then a final scramble. The arithmetic is unsigned and wraps,
 * and the result depends on the order of the steps.
 */
#include "core/SuperFastHash.h"

namespace Sexy {

namespace {

uint32_t Get16Bits(const unsigned char* p)
{
    // Built byte by byte, so neither alignment nor the machine's byte order matters: 0x34, 0x12
    // gives 0x1234.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

// The reference takes single trailing bytes as signed characters.
uint32_t SignedByte(unsigned char b)
{
    // Sign extension reaches the upper bits: 0xE9 becomes 0xFFFFFFE9.
    return uint32_t(int32_t(static_cast<signed char>(b)));
}

}  // namespace

uint32_t SuperFastHash(const void* data, int32_t length)
{
    if (!data || length <= 0) return 0;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t hash = uint32_t(length);
    const int32_t remainder = length & 3;

    for (int32_t rounds = length >> 2; rounds > 0; --rounds) {
        hash += Get16Bits(p);
        const uint32_t tmp = (Get16Bits(p + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        p += 4;
        hash += hash >> 11;
    }

    switch (remainder) {
    case 3:
        hash += Get16Bits(p);
        hash ^= hash << 16;
        hash ^= SignedByte(p[2]) << 18;
        hash += hash >> 11;
        break;
    case 2:
        hash += Get16Bits(p);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        hash += SignedByte(p[0]);
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
    default: break;
    }

    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return hash;
}

}  // namespace Sexy
