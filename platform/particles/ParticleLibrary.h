// The library object behind CreateParticleLibrary: holds the device and turns effect files into EffectFile
// objects. A level makes the same few effects for hundreds of items, so the parsed emitters of the first
// files read (small ones only) are kept by the files' bytes: a file whose bytes match one read before shares
// that file's (read-only) emitters instead of being parsed again. Textures are still made per file object,
// at Prepare.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/particles/EffectFile.h"
#include "platform/particles/IPyroParticleLibrary.h"

namespace PyroParticles {

class ParticleLibrary : public IPyroParticleLibrary {
public:
    // Effect files longer than this are refused before anything is read.
    static constexpr int kMaxFileBytes = 1 << 20;

    void Init(PyroGraphics::IDevice* device) override;
    void Done() override;
    IPyroFile* LoadPyroFile(IPyroFileIO* file, const char* name) override;

    // At most this many different files' emitters are kept, and only of files up to kMaxKeptFileBytes;
    // others are parsed at each load.
    static constexpr size_t kMaxKeptFiles = 64;
    static constexpr size_t kMaxKeptFileBytes = 64 * 1024;
    // How many different files' emitters are kept (for tests).
    size_t KeptFileCount() const;

private:
    // The emitters parsed from the bytes, from the kept ones when the same bytes were parsed before.
    EffectFile::SharedEmitters ParsedEmitters(const std::vector<char>& bytes, const std::string& fileName);

    PyroGraphics::IDevice* mDevice = nullptr;
    // Files' bytes (as a string key) to their parsed emitters; only files that parsed without error.
    mutable std::mutex mKeptLock;
    std::unordered_map<std::string, EffectFile::SharedEmitters> mKept;
};

}  // namespace PyroParticles
