#include "ui/NPyroEffect.h"

#include "framework/widgets/AutoCrit.h"
#include "framework/widgets/CGraphics_RurAze.h"
#include "framework/widgets/IWidgetsHost.h"
#include "platform/particles/CPyroException.h"
#include "platform/particles/IPyroEmitter.h"
#include "platform/particles/IPyroFile.h"
#include "platform/particles/IPyroParticleLibrary.h"
#include "script/bridge/IBridgeHost.h"
#include "script/lib/IScriptHost.h"
#include "script/services/FrameworkConstants.h"
#include "script/services/NGlobals.h"
#include "ui/NPyroFile.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace Sexy {

namespace {

// The switch is read at the first draw of the run and kept: a missing globals object or global is false.
bool EffectsDisabled()
{
    static const bool disabled = [] {
        const NGlobals* globals = NGlobals::GetApplicationGlobals();
        return globals != nullptr && globals->GetBoolByHash(DisableEffectsHash());
    }();
    return disabled;
}

bool ShuttingDown()
{
    return GetScriptHost()->IsShuttingDown();
}

// A level makes the same few effects for hundreds of items: the first effect of a path loads and prepares
// the file, and the others take it while one of them still holds it. An entry is good only for the library
// that loaded it and while the bytes' cache it was read from stands (ClearCache starts a new generation).
struct SharedPyroFile {
    std::weak_ptr<PyroParticles::IPyroFile> file;
    PyroParticles::IPyroParticleLibrary* library = nullptr;
    uint32_t generation = 0;
};

// Touched only under the particle lock.
std::unordered_map<std::string, SharedPyroFile>& SharedPyroFiles()
{
    static std::unordered_map<std::string, SharedPyroFile> files;
    return files;
}

std::shared_ptr<PyroParticles::IPyroFile> FindSharedPyroFile(const std::string& path,
                                                             PyroParticles::IPyroParticleLibrary* library)
{
    const auto found = SharedPyroFiles().find(path);
    if (found == SharedPyroFiles().end() || found->second.library != library ||
        found->second.generation != NPyroFile::GetCacheGeneration())
        return nullptr;
    return found->second.file.lock();
}

// The file goes with its last holder: released, then deleted.
std::shared_ptr<PyroParticles::IPyroFile> HoldPyroFile(PyroParticles::IPyroFile* file)
{
    return std::shared_ptr<PyroParticles::IPyroFile>(file, [](PyroParticles::IPyroFile* held) {
        held->Release();
        delete held;
    });
}

}  // namespace

NPyroEffect::~NPyroEffect()
{
    DropFile();
}

void NPyroEffect::DropFile()
{
    // Emitters share nothing and textures do not reach back into the texture table, so no lock is needed
    // here: a main-thread effect ending while the loading thread loads another does not wait for it.
    for (PyroParticles::IPyroEmitter* emitter : mEmitters) {
        emitter->Reset();
        delete emitter;
    }
    mEmitters.clear();
    mFile.reset();
    mLoaded = false;
}

void NPyroEffect::Init(const std::string& name, float x, float y)
{
    IWidgetsHost* host = GetWidgetsHost();
    AutoCrit lock(host->GetParticleLock());
    mActive = false;
    mLastActiveTime = 0.0f;
    mClock = 0.0f;
    mPreviousClock = 0.0f;
    mAccumulator = 0.0f;
    for (PyroParticles::IPyroEmitter* emitter : mEmitters) emitter->Reset();
    mDevice = host->GetParticleDevice();
    mLoaded = false;
    mPath = "res/fx/" + name + ".pyro";
    mX = x;
    mY = y;
    mZ = 0.0f;
}

void NPyroEffect::Load()
{
    IWidgetsHost* host = GetWidgetsHost();
    AutoCrit lock(host->GetParticleLock());
    PyroParticles::IPyroParticleLibrary* library = host->GetParticleLibrary();
    std::shared_ptr<PyroParticles::IPyroFile> shared = FindSharedPyroFile(mPath, library);
    std::optional<NPyroFile> file;
    if (!shared) {
        file.emplace(mPath);
        if (file->IsOpenFailed()) return;
    }
    if (library == nullptr || ShuttingDown()) return;
    DropFile();
    try {
        if (shared) {
            mFile = std::move(shared);
        } else {
            mFile = HoldPyroFile(library->LoadPyroFile(&*file, mPath.c_str()));
            if (ShuttingDown()) {
                DropFile();
                return;
            }
            mFile->Prepare();
            SharedPyroFiles()[mPath] = SharedPyroFile{mFile, library, NPyroFile::GetCacheGeneration()};
        }
        const int32_t count = mFile->GetNumEmitters();
        mEmitters.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            const PyroParticles::IPyroFileEmitter* description = mFile->GetFileEmitter(i);
            mEmitters.push_back(mFile->CreateEmitter(description->GetHandle()));
        }
    } catch (const PyroParticles::CPyroException& error) {
        DropFile();
        GetBridgeHost()->ShowFatalError(std::string("Pyro Exception") + error.GetExceptionMessage());
        return;
    }
    mLastActiveTime = 0.0f;
    mClock = 0.0f;
    mPreviousClock = 0.0f;
    mLoaded = true;
}

void NPyroEffect::Start()
{
    if (!mLoaded) Load();
    // An effect without its file never runs, so its holder drops it at once instead of keeping it for ever.
    mActive = mLoaded;
    mEmitting = mLoaded;
    mLastActiveTime = 0.0f;
    mClock = 0.0f;
    mPreviousClock = 0.0f;
    mAccumulator = 0.0f;
}

void NPyroEffect::SetPos(float x, float y)
{
    mX = x;
    mY = y;
}

bool NPyroEffect::IsEmitting()
{
    return mActive && mEmitting;
}

void NPyroEffect::Stop()
{
    mActive = false;
    mEmitting = false;
    for (PyroParticles::IPyroEmitter* emitter : mEmitters) emitter->Reset();
}

void NPyroEffect::Update(int32_t dt)
{
    if (!mLoaded || !mActive) return;
    mAccumulator += float(dt);
    if (mAccumulator < kStepMs) return;
    const float step = mAccumulator;
    mAccumulator = 0.0f;
    mClock += step * 0.001f;
    const float delta = mClock - mPreviousClock;
    mPreviousClock = mClock;
    for (PyroParticles::IPyroEmitter* emitter : mEmitters) emitter->Advance(mClock, delta);
    bool anyActive = false;
    for (PyroParticles::IPyroEmitter* emitter : mEmitters) {
        emitter->Move(mClock, delta, mX, mY, mZ, mActive && mEmitting);
        if (!emitter->IsActive()) continue;
        anyActive = true;
        if (mClock > mLastActiveTime) mLastActiveTime = mClock;
    }
    // No emitter is active in this step: the effect has died out when some had been active, and also when it
    // makes no more particles. An effect switched off before its first step never had an active emitter, and
    // without this it would stay alive, and its holder would wait for its end, for ever.
    if (mActive && !anyActive && (mLastActiveTime > 0.0f || !mEmitting)) {
        mEmitting = false;
        Stop();
    }
}

void NPyroEffect::Draw(Graphics& g)
{
    if (EffectsDisabled() || !mLoaded || !mActive || mDevice == nullptr) return;
    mDevice->SetGraphics(&g);
    for (PyroParticles::IPyroEmitter* emitter : mEmitters) emitter->Render();
    mDevice->SetGraphics(nullptr);
}

}  // namespace Sexy
