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
    if (mFile) {
        mFile->Release();
        delete mFile;
        mFile = nullptr;
    }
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
    NPyroFile file(mPath);
    PyroParticles::IPyroParticleLibrary* library = host->GetParticleLibrary();
    if (file.IsOpenFailed() || library == nullptr || ShuttingDown()) return;
    DropFile();
    try {
        mFile = library->LoadPyroFile(&file, mPath.c_str());
        if (ShuttingDown()) {
            DropFile();
            return;
        }
        mFile->Prepare();
        const int32_t count = mFile->GetNumEmitters();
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
