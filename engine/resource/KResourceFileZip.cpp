/*
 * Serves reads from a member's bytes in memory. A read is split into the part before the start,
 * the part inside the data and the part past the end, and the position moves on by their sum.
 */
#include "engine/resource/KResourceFileZip.h"

#include <algorithm>
#include <cstring>

KResourceFileZip::KResourceFileZip(std::unique_ptr<unsigned char[]> data, uint32_t size)
    : KResourceFileMember(size), mData(std::move(data))
{}

int32_t KResourceFileZip::read(void* buffer, uint32_t length)
{
    auto* out = static_cast<unsigned char*>(buffer);
    uint64_t remaining = length;
    if (mPosition < 0) {
        uint64_t before = std::min<uint64_t>(remaining, static_cast<uint64_t>(-mPosition));
        std::memset(out, 0, before);
        out += before;
        remaining -= before;
        mPosition += static_cast<int64_t>(before);
    }
    if (mPosition >= static_cast<int64_t>(mSize)) {
        std::memset(out, 0, remaining);
        mPosition += static_cast<int64_t>(remaining);
        // Reading 8 bytes at position -8 of an empty member succeeds, because nothing remains
        // after the leading zeros.
        return length != 0 && remaining != 0 ? K_RES_IO_ERROR : K_RES_OK;
    }
    uint64_t available = static_cast<uint64_t>(mSize) - static_cast<uint64_t>(mPosition);
    uint64_t copied = std::min(available, remaining);
    std::memcpy(out, mData.get() + mPosition, copied);
    std::memset(out + copied, 0, remaining - copied);
    mPosition += static_cast<int64_t>(remaining);
    return K_RES_OK;
}
