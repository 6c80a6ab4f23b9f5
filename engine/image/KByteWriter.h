#pragma once
// A growing byte array for encoders: appends never drop data, and the finished bytes are handed out
// as a new[] array that the caller releases with delete[].

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class KByteWriter {
public:
    explicit KByteWriter(size_t reserve = 0) { mBytes.reserve(reserve); }

    void u8(uint8_t value) { mBytes.push_back(value); }

    void le16(uint16_t value)
    {
        u8(static_cast<uint8_t>(value));
        u8(static_cast<uint8_t>(value >> 8));
    }

    void le32(uint32_t value)
    {
        le16(static_cast<uint16_t>(value));
        le16(static_cast<uint16_t>(value >> 16));
    }

    void bytes(const void* data, size_t count)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        mBytes.insert(mBytes.end(), p, p + count);
    }

    size_t size() const { return mBytes.size(); }

    // Copies the bytes into a new array owned by the caller.
    unsigned char* release(size_t* outSize) const
    {
        unsigned char* out = new unsigned char[mBytes.empty() ? 1 : mBytes.size()];
        if (!mBytes.empty()) std::memcpy(out, mBytes.data(), mBytes.size());
        if (outSize) *outSize = mBytes.size();
        return out;
    }

private:
    std::vector<uint8_t> mBytes;
};
