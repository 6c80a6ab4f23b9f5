/*
 * Loads effect files: the whole file is measured, read into memory and parsed, or matched by its
 * bytes with one parsed earlier, and the resulting emitters go into a new EffectFile together with
 * the current device. Init must therefore come before the first load. The two free functions at
 * the end create and destroy the library.
 */
#include "platform/particles/ParticleLibrary.h"

#include <string>
#include <vector>

#include "platform/particles/CPyroException.h"
#include "platform/particles/EffectFile.h"
#include "platform/particles/EffectFileParser.h"

namespace PyroParticles {

void ParticleLibrary::Init(PyroGraphics::IDevice* device)
{
    mDevice = device;
}

void ParticleLibrary::Done()
{
    mDevice = nullptr;
}

IPyroFile* ParticleLibrary::LoadPyroFile(IPyroFileIO* file, const char* name)
{
    // A null name must be replaced here, since a std::string cannot be built from a null pointer.
    const std::string fileName = name != nullptr && name[0] != '\0' ? name : "(unnamed effect file)";
    if (mDevice == nullptr) {
        throw CPyroException(fileName + ": the particle library has no device");
    }
    if (file == nullptr) {
        throw CPyroException(fileName + ": no file to read");
    }
    if (file->Seek(0, 2) != 0) {
        throw CPyroException(fileName + ": cannot find the end of the file");
    }
    const int size = file->Tell();
    if (size <= 0) {
        throw CPyroException(fileName + ": the file is empty");
    }
    // Checked before the buffer is allocated, so a load asks for at most 1 MiB for the file's
    // bytes.
    if (size > kMaxFileBytes) {
        throw CPyroException(fileName + ": " + std::to_string(size) + " bytes, more than the " +
                             std::to_string(kMaxFileBytes) + " an effect file may have");
    }
    if (file->Seek(0, 0) != 0) {
        throw CPyroException(fileName + ": cannot return to the start of the file");
    }
    std::vector<char> bytes(static_cast<size_t>(size));
    if (file->Read(bytes.data(), size) != size) {
        throw CPyroException(fileName + ": the file cannot be read");
    }
    return new EffectFile(fileName, mDevice, ParsedEmitters(bytes, fileName));
}

// The lock is held only around the map, not while parsing. Two threads may thus parse the same
// bytes at once; the map then keeps the first result, and each caller still gets a valid one.
EffectFile::SharedEmitters ParticleLibrary::ParsedEmitters(const std::vector<char>& bytes, const std::string& fileName)
{
    if (bytes.size() > kMaxKeptFileBytes) {
        return EffectFile::ShareEmitters(EffectFileParser::Parse(bytes.data(), bytes.size(), fileName));
    }
    // The whole content is the key, zero bytes included, so files that merely share a hash are
    // never confused.
    std::string key(bytes.begin(), bytes.end());
    {
        std::lock_guard<std::mutex> hold(mKeptLock);
        const auto found = mKept.find(key);
        if (found != mKept.end()) return found->second;
    }
    // A file that fails to parse throws here and is never kept, so each load of it reports its fault.
    EffectFile::SharedEmitters emitters =
        EffectFile::ShareEmitters(EffectFileParser::Parse(bytes.data(), bytes.size(), fileName));
    std::lock_guard<std::mutex> hold(mKeptLock);
    // Nothing is evicted: once 64 files are kept, further ones are parsed at every load.
    if (mKept.size() < kMaxKeptFiles) mKept.emplace(std::move(key), emitters);
    return emitters;
}

size_t ParticleLibrary::KeptFileCount() const
{
    std::lock_guard<std::mutex> hold(mKeptLock);
    return mKept.size();
}

}  // namespace PyroParticles

PyroParticles::IPyroParticleLibrary* CreateParticleLibrary(uint32_t version)
{
    // Only an exact match is accepted; a higher or lower version gets null as well.
    if (version != PyroParticles::kPyroLibraryVersion) {
        return nullptr;
    }
    return new PyroParticles::ParticleLibrary();
}

void DestroyParticleLibrary(PyroParticles::IPyroParticleLibrary* library)
{
    delete library;
}
