/*
 * Reads a tar member's bytes straight from the archive's shared file. The handle's mutex is held
 * across the seek and the read, so another member using the same handle cannot move the file
 * position between them.
 */
#include "engine/resource/KResourceFileTar.h"

#include <algorithm>
#include <cstring>

KResourceFileTar::KResourceFileTar(std::shared_ptr<KTarFileHandle> handle, uint64_t start, uint32_t size)
    : KResourceFileMember(size), mHandle(std::move(handle)), mStart(start)
{}

int32_t KResourceFileTar::read(void* buffer, uint32_t length)
{
    std::lock_guard<std::mutex> guard(mHandle->mutex);
    if (!mHandle->file.isOpen()) return K_RES_NOT_OPEN;
    auto* out = static_cast<unsigned char*>(buffer);
    uint64_t wanted = length;
    uint64_t zeros = 0;
    int64_t from = mPosition;
    if (from < 0) {
        // At position -4 a read of 10 bytes gives 4 zeros and then 6 bytes from the member's
        // start.
        zeros = std::min<uint64_t>(wanted, static_cast<uint64_t>(-from));
        std::memset(out, 0, zeros);
        from = 0;
    }
    if (from >= static_cast<int64_t>(mSize)) {
        if (zeros == 0) return K_RES_OK;  // nothing to read: the buffer stays as it was
        // With zeros already written, from is 0, so only an empty member gets here.
        mPosition += static_cast<int64_t>(wanted);
        return zeros == wanted ? K_RES_OK : K_RES_IO_ERROR;
    }
    uint64_t available = static_cast<uint64_t>(mSize) - static_cast<uint64_t>(from);
    uint64_t toRead = std::min(wanted - zeros, available);
    std::size_t got = 0;
    if (mHandle->file.seek(static_cast<int64_t>(mStart + static_cast<uint64_t>(from)), plat::File::Origin::Start))
        got = mHandle->file.read(out + zeros, toRead);
    mPosition += static_cast<int64_t>(wanted);
    return zeros + got == wanted ? K_RES_OK : K_RES_IO_ERROR;
}
