#pragma once
// Bounds-checked reading of a file image held in memory. Every read names an offset; a read that
// would leave the data returns 0 and marks the reader as overrun, so a decoder that forgets a check
// still never reads outside the data.

#include <cstddef>
#include <cstdint>

class KByteReader {
public:
    KByteReader(const unsigned char* data, size_t size) : mData(data), mSize(data ? size : 0) {}

    size_t size() const { return mSize; }
    const unsigned char* data() const { return mData; }

    // True when count bytes starting at offset lie inside the data.
    bool has(size_t offset, size_t count) const { return offset <= mSize && count <= mSize - offset; }

    uint8_t u8(size_t offset) const
    {
        if (!has(offset, 1)) return overrun();
        return mData[offset];
    }

    uint16_t le16(size_t offset) const
    {
        if (!has(offset, 2)) return overrun();
        return static_cast<uint16_t>(mData[offset] | (mData[offset + 1] << 8));
    }

    uint32_t le32(size_t offset) const
    {
        if (!has(offset, 4)) return overrun();
        return static_cast<uint32_t>(mData[offset]) | (static_cast<uint32_t>(mData[offset + 1]) << 8) |
               (static_cast<uint32_t>(mData[offset + 2]) << 16) | (static_cast<uint32_t>(mData[offset + 3]) << 24);
    }

    bool overran() const { return mOverran; }

private:
    uint8_t overrun() const
    {
        mOverran = true;
        return 0;
    }

    const unsigned char* mData;
    size_t mSize;
    mutable bool mOverran = false;
};
