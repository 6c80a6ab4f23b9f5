#pragma once
// The file object through which the particle library reads an effect file, and the process-wide cache of
// effect-file bytes behind it. The first NPyroFile of a path reads the file from disk (archives or folders,
// through the resource layer) into an array the cache keeps for the rest of the run; later ones of the same
// path read the cached bytes, so every effect file is read from disk once.
//
// The cache is touched only under the application's particle lock (the effects hold it around making their
// file objects and loading), except by ClearCache at shutdown, which runs after the loader threads have
// ended.

#include <cstdint>
#include <string>

#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "platform/particles/IPyroFileIO.h"

class KResource;

namespace Sexy {

// One cached effect file: an array made with new[] and owned by the cache, and its size in bytes.
struct PyroDataCache {
    unsigned char* data = nullptr;
    int32_t size = 0;
};

class NPyroFile : public PyroParticles::IPyroFileIO {
public:
    // Takes the path's bytes from the cache, reading the file into it first when it is not there. A file
    // that cannot be opened leaves the object open-failed and empty; one that opens but cannot be read whole
    // leaves it empty and the cache without an entry for the path.
    explicit NPyroFile(const std::string& path);
    ~NPyroFile() override;

    NPyroFile(const NPyroFile&) = delete;
    NPyroFile& operator=(const NPyroFile&) = delete;

    // Copies n bytes from the position and advances it; -1 (nothing copied) for a negative n or when the
    // bytes are not all there.
    int Read(void* dst, int n) override;
    // Always -1: effect files are read only.
    int Write(const void* src, int n) override;
    // origin 0 puts the position at offset, 1 moves it by offset, 2 puts it offset bytes before the end;
    // -1 and no change when the new position would lie before the start or after the end, or for another
    // origin. 0 on success.
    int Seek(int offset, int origin) override;
    int Tell() override;

    bool IsOpenFailed() const { return mOpenFailed != 0; }
    int32_t GetSize() const { return mSize; }

    // Frees every cached array and empties the cache (at shutdown), and starts a new generation.
    static void ClearCache();
    // Counts the ClearCache calls: what was made from the cache's bytes before the last one may not match
    // the files any more.
    static uint32_t GetCacheGeneration();
    // The cache itself; the caller holds the particle lock.
    static AvHashDict<AvString, PyroDataCache>& GetCache();

private:
    KResource* mResource = nullptr;
    int32_t mOpenFailed = 0;
    const unsigned char* mData = nullptr;
    int32_t mSize = 0;
    int32_t mPosition = 0;
};

}  // namespace Sexy
