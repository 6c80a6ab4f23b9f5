/*
 * Serves effect-file bytes from memory. The constructor takes a pointer and size from the
 * process-wide cache, filling it through the resource layer on a miss, and Read, Seek and Tell
 * work on that array with a position of their own. A file object does not own the bytes, so none
 * may be read after ClearCache has freed them.
 */
#include "ui/NPyroFile.h"

#include <atomic>
#include <cstring>

#include "engine/EngineLog.h"
#include "engine/resource/KResource.h"
#include "engine/resource/KResourceFile.h"

namespace Sexy {

AvHashDict<AvString, PyroDataCache>& NPyroFile::GetCache()
{
    static AvHashDict<AvString, PyroDataCache> cache;
    return cache;
}

namespace {

std::atomic<uint32_t> gCacheGeneration{0};

}  // namespace

void NPyroFile::ClearCache()
{
    AvHashDict<AvString, PyroDataCache>& cache = GetCache();
    for (auto& entry : cache) delete[] entry.second.data;
    cache.clear();
    // NPyroEffect keeps this number beside each shared file and loads anew when the two differ.
    ++gCacheGeneration;
}

uint32_t NPyroFile::GetCacheGeneration()
{
    return gCacheGeneration.load();
}

NPyroFile::NPyroFile(const std::string& path)
{
    AvHashDict<AvString, PyroDataCache>& cache = GetCache();
    PyroDataCache cached;
    if (!cache.TryGet(AvString(path), &cached)) {
        mResource = new KResource();
        if (mResource->open(path.c_str(), K_RES_MODE_READ) != K_RES_OK) {
            mOpenFailed = 1;
            return;
        }
        int32_t size = 0;
        // The position at the end is the size; without the seek back the read would start there.
        bool ok = mResource->seek(K_RES_SEEK_END, 0) == K_RES_OK && mResource->tell(size) == K_RES_OK && size >= 0 &&
                  mResource->seek(K_RES_SEEK_SET, 0) == K_RES_OK;
        unsigned char* data = ok ? new unsigned char[size_t(size) + 1] : nullptr;
        ok = ok && (size == 0 || mResource->read(data, uint32_t(size)) == K_RES_OK);
        mResource->close();
        if (!ok) {
            // Nothing is cached, so a later effect of this name tries the disk again.
            EngineLog("NPyroFile: cannot read '%s'", path.c_str());
            delete[] data;
            return;
        }
        delete mResource;
        mResource = nullptr;
        cached = PyroDataCache{data, size};
        cache[AvString(path)] = cached;
    }
    mData = cached.data;
    mSize = cached.size;
    mPosition = 0;
}

NPyroFile::~NPyroFile()
{
    delete mResource;
}

int NPyroFile::Read(void* dst, int n)
{
    // Summed in 64 bits so that a large n cannot wrap. With size 10 and position 8, n = 4 gives 12
    // and is refused whole, not cut to 2.
    if (n < 0 || int64_t(mPosition) + n > mSize) return -1;
    if (n > 0) std::memcpy(dst, mData + mPosition, size_t(n));
    mPosition += n;
    return n;
}

int NPyroFile::Write(const void*, int)
{
    return -1;
}

int NPyroFile::Seek(int offset, int origin)
{
    int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = int64_t(mPosition) + offset; break;
    // Counts backwards: in a 100-byte file offset 10 lands on 90, and a negative offset is
    // refused.
    case 2: target = int64_t(mSize) - offset; break;
    default: return -1;
    }
    if (target < 0 || target > mSize) return -1;
    mPosition = int32_t(target);
    return 0;
}

int NPyroFile::Tell()
{
    return mPosition;
}

}  // namespace Sexy
