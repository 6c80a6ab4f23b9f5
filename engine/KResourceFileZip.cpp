/*
 * Serves reads from a member's bytes, held whole in memory and owned by the object, writing zeros
 * for any part of a request outside them.
 */
#include "engine/KResourceFileZip.h"

#include <algorithm>
#include <cstring>

KResourceFileZip::KResourceFileZip(std::unique_ptr<unsigned char[]> data, std::uint32_t size)
    : KResourceFileMember(size), data_(std::move(data)) {}

std::int32_t KResourceFileZip::read(void* buffer, std::uint32_t length) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::uint64_t remaining = length;
    if (position_ < 0) {
        std::uint64_t before = std::min<std::uint64_t>(remaining, static_cast<std::uint64_t>(-position_));
        std::memset(out, 0, before);
        out += before;
        remaining -= before;
        position_ += static_cast<std::int64_t>(before);
    }
    if (position_ >= static_cast<std::int64_t>(size_)) {
        std::memset(out, 0, remaining);
        position_ += static_cast<std::int64_t>(remaining);
        // Fails only if bytes were still wanted here; a request already filled by the zeros before
        // the start succeeds.
        return length != 0 && remaining != 0 ? K_RES_IO_ERROR : K_RES_OK;
    }
    std::uint64_t available = static_cast<std::uint64_t>(size_) - static_cast<std::uint64_t>(position_);
    std::uint64_t copied = std::min(available, remaining);
    std::memcpy(out, data_.get() + position_, copied);
    // Crossing the end still succeeds: size 10, position 6 and length 8 copy four bytes, zero four
    // and leave position 14.
    std::memset(out + copied, 0, remaining - copied);
    position_ += static_cast<std::int64_t>(remaining);
    return K_RES_OK;
}
