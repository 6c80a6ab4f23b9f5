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
    return new EffectFile(fileName, mDevice, EffectFileParser::Parse(bytes.data(), bytes.size(), fileName));
}

}  // namespace PyroParticles

PyroParticles::IPyroParticleLibrary* CreateParticleLibrary(uint32_t version)
{
    if (version != PyroParticles::kPyroLibraryVersion) {
        return nullptr;
    }
    return new PyroParticles::ParticleLibrary();
}

void DestroyParticleLibrary(PyroParticles::IPyroParticleLibrary* library)
{
    delete library;
}
