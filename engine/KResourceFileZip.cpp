#include "engine/KResourceFileZip.h"

#include <algorithm>
#include <cstring>

KResourceFileZip::KResourceFileZip(std::unique_ptr<unsigned char[]> data, std::uint32_t size)
    : data_(std::move(data)), size_(size) {}

std::int32_t KResourceFileZip::seek(std::int32_t origin, std::int32_t offset) {
    switch (origin) {
    case K_RES_SEEK_SET: position_ = offset; break;
    case K_RES_SEEK_CUR: position_ += offset; break;
    case K_RES_SEEK_END: position_ = static_cast<std::int64_t>(size_) + offset; break;
    default: break;
    }
    return K_RES_OK;
}

std::int32_t KResourceFileZip::tell(std::int32_t& position) {
    position = static_cast<std::int32_t>(position_);
    return K_RES_OK;
}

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
        return length != 0 && remaining != 0 ? K_RES_IO_ERROR : K_RES_OK;
    }
    std::uint64_t available = static_cast<std::uint64_t>(size_) - static_cast<std::uint64_t>(position_);
    std::uint64_t copied = std::min(available, remaining);
    std::memcpy(out, data_.get() + position_, copied);
    std::memset(out + copied, 0, remaining - copied);
    position_ += static_cast<std::int64_t>(remaining);
    return K_RES_OK;
}
