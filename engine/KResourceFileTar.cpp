/*
 * Reads an archive member out of the tar's one shared stream. Each read holds the handle's lock
 * from the null check through the seek to the last byte, because other members move the same
 * stream. The object therefore keeps its own position and seeks afresh each time.
 */
#include "engine/KResourceFileTar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/types.h>

KResourceFileTar::KResourceFileTar(std::shared_ptr<KTarFileHandle> handle, std::uint64_t start, std::uint32_t size)
    : KResourceFileMember(size), handle_(std::move(handle)), start_(start) {}

std::int32_t KResourceFileTar::read(void* buffer, std::uint32_t length) {
    std::lock_guard<std::mutex> guard(handle_->mutex);
    if (!handle_->file) return K_RES_NOT_OPEN;
    auto* out = static_cast<unsigned char*>(buffer);
    std::uint64_t wanted = length;
    std::uint64_t zeros = 0;
    std::int64_t from = position_;
    if (from < 0) {
        zeros = std::min<std::uint64_t>(wanted, static_cast<std::uint64_t>(-from));
        std::memset(out, 0, zeros);
        from = 0;
    }
    if (from >= static_cast<std::int64_t>(size_)) {
        if (zeros == 0) return K_RES_OK;  // nothing to read: the buffer stays as it was
        // Only an empty member gets here, since after leading zeros from is 0.
        position_ += static_cast<std::int64_t>(wanted);
        return zeros == wanted ? K_RES_OK : K_RES_IO_ERROR;
    }
    std::uint64_t available = static_cast<std::uint64_t>(size_) - static_cast<std::uint64_t>(from);
    std::uint64_t toRead = std::min(wanted - zeros, available);
    std::size_t got = 0;
    if (fseeko(handle_->file, static_cast<off_t>(start_ + static_cast<std::uint64_t>(from)), SEEK_SET) == 0)
        got = std::fread(out + zeros, 1, toRead, handle_->file);
    // Moves by the full request even when short: size 10, position 6 and length 8 read four bytes,
    // return K_RES_IO_ERROR and leave position 14.
    position_ += static_cast<std::int64_t>(wanted);
    return zeros + got == wanted ? K_RES_OK : K_RES_IO_ERROR;
}
