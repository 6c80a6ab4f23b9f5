/*
 * Sets up and tears down the application object and answers the simple requests that scripts,
 * widgets and loader threads make of it. The constructor publishes the object as the current
 * application and installs it as host and hook target; the destructor withdraws those links and
 * deletes what the object owns in an order its parts depend on. In between, the resource and sound
 * calls forward to their manager, and give a neutral answer or throw while it is absent. Volumes
 * and mute counts are kept here, so they hold before the sound managers exist.
 */
#include "framework/SexyAppBase.h"
#include "framework/DeleteAndClear.h"

#include "core/AvString.h"
#include "engine/EngineLog.h"
#include "framework/PerfCounters.h"
#include "framework/ResourceManager.h"
#include "framework/SexyProperties.h"
#include "framework/widgets/AutoCrit.h"
#include "framework/widgets/DebugTrace.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/MersenneTwister.h"
#include "framework/widgets/MusicManager.h"
#include "framework/widgets/ProfileFolderName.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/SoundManager.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/window/CursorShape.h"
#include "script/lib/NPrecompileTP.h"
#include "script/services/BitMatrix.h"
#include "script/services/GlobalsScriptClass.h"
#include "script/services/NGlobals.h"
#include "script/vm/Tinypy.h"

#include <clocale>
#include <mutex>
#include <random>

namespace Sexy {

namespace {

std::atomic<SexyAppBase*> gCurrentApp{nullptr};
// The script machine's fatal hook before the application's own.
std::atomic<tinypy::tp_fatal_hook> gMachineFatalHook{nullptr};

// Serves as the first title and as the profile folder name, so changing it changes both.
const char16_t* const kApplicationName = u"Harrowind";
const char16_t* const kProductVersion = u"1.0";

}  // namespace

SexyAppBase* SexyAppBase::Current()
{
    return gCurrentApp.load();
}

SexyAppBase::SexyAppBase()
{
    // Only the character-type category follows the user: numbers in data files always use '.'.
    std::setlocale(LC_CTYPE, "");
    gCurrentApp.store(this);
    mMainThread = std::this_thread::get_id();
    mThreads.assign(4, ThreadInfo{});
    mTitle = kApplicationName;
    mProductVersion = kProductVersion;
    mGlobals = new NGlobals();
    SetProfileFolderName(kApplicationName);

    NGlobals::SetApplicationGlobals(mGlobals);
    SetScriptHost(this);
    InstallScriptPerfHooks();
    SetBridgeHost(this);
    SetWidgetsHost(this);
    BitMatrix::SetCelOffsets(&mCelOffsets);
    SetGlobalsClassRegistrar(this);
    tinypy::tp_set_poll_hook(&SexyAppBase::PollRunningScript);
    const tinypy::tp_fatal_hook machine = tinypy::tp_set_fatal_hook(&SexyAppBase::ScriptFatal);
    // If another application object had already installed ScriptFatal, that is what comes back
    // here. Storing it would make ScriptFatal call itself without end, so the machine's own hook
    // from the first installation is kept.
    if (machine != &SexyAppBase::ScriptFatal) gMachineFatalHook.store(machine);
}

void SexyAppBase::ScriptFatal(tinypy::tp_machine* tp, const char* message)
{
    // StopOnDamagedArchive returns only when no archive was found damaged; the error then goes on
    // to the machine's own hook, if it had one.
    if (SexyAppBase* app = Current()) app->StopOnDamagedArchive(message ? message : "");
    if (const tinypy::tp_fatal_hook machine = gMachineFatalHook.load()) machine(tp, message);
}

SexyAppBase::~SexyAppBase()
{
    // After a normal run the shutdown sequence has released most of this; after a failed start-up this
    // releases what it made. The safe-delete list is the game's to empty.
    // The debug mode's text watcher goes with this object.
    ITextWatcher* watcher = Graphics::SetTextWatcher(nullptr);
    // Clearing the watcher returns the one that was set; if it is not this object's own, it is put
    // back.
    if (watcher != &mTextBoxCheck) Graphics::SetTextWatcher(watcher);
    // The screen target's picture belongs to the window's device, so it goes before the window.
    DeleteAndClear(mGraphics);
    DeleteAndClear(mScreenImage);
    DeleteAndClear(mWindow);
    // A bitmap debug font holds its pages through the image manager, so it goes before it.
    DeleteAndClear(mDebugGraphics);
    DeleteAndClear(mDebugFont);
    // Each host link tested this way is cleared only while it still points here, so a host
    // installed later by someone else stays in place.
    if (GetScriptHost() == this) SetScriptHost(nullptr);
    if (GetBridgeHost() == this) SetBridgeHost(nullptr);
    BitMatrix::SetCelOffsets(nullptr);
    if (GetGlobalsClassRegistrar() == this) SetGlobalsClassRegistrar(nullptr);
    if (NGlobals::GetApplicationGlobals() == mGlobals) NGlobals::SetApplicationGlobals(nullptr);

    DeleteAndClear(mResourceManager);
    DeleteAndClear(mFontManager);
    DeleteAndClear(mScriptPrecompiler);
    DeleteAndClear(mAppLock);
    // Set when GetImageManager made the manager itself; without the flag the pointer is left
    // alone.
    if (mOwnsImageManager) DeleteAndClear(mImageManager);
    DeleteAndClear(mSoundManager);
    DeleteAndClear(mMusicManager);
    DeleteAndClear(mWidgetManager);
    // The widgets host is withdrawn only after the managers and the widget tree are gone, so that
    // code run by their destructors can still reach it.
    if (GetWidgetsHost() == this) SetWidgetsHost(nullptr);
    DeleteAndClear(mLanguageStrings);
    DeleteAndClear(mSettings);
    DeleteAndClear(mGlobals);
    DeleteAndClear(mOwnCursor);
    for (plat::CursorShape*& shape : mSystemCursors) DeleteAndClear(shape);

    SexyAppBase* self = this;
    // The exchange overwrites its first argument when it fails, hence the local copy of this. The
    // script hooks are taken back only if this object was still the current application; otherwise
    // they serve the newer one.
    if (gCurrentApp.compare_exchange_strong(self, nullptr)) {
        tinypy::tp_set_poll_hook(nullptr);
        tinypy::tp_set_fatal_hook(gMachineFatalHook.load());
    }
}

// Skips to each '-' and cuts up to the next space: "-opengl -rus" gives the words "-opengl" and
// "-rus". The dash need not follow a space, so "level-2" yields "-2". A second call replaces the
// word list, but switches already turned on stay on.
void SexyAppBase::ParseCommandLine(const std::string& commandLine)
{
    mCommandLineWords.clear();
    for (size_t i = 0; i < commandLine.size();) {
        if (commandLine[i] != '-') {
            ++i;
            continue;
        }
        size_t end = commandLine.find(' ', i);
        if (end == std::string::npos) end = commandLine.size();
        mCommandLineWords.push_back(commandLine.substr(i, end - i));
        i = end + 1;
    }
    for (const std::string& word : mCommandLineWords) {
        if (word == "-opengl") mUseOpenGL = true;
        if (word == "-rus") mUseRussianStrings = true;
    }
}

void SexyAppBase::SetTitle(const std::string& title)
{
    mTitle = StringToWString(title);
}

void SexyAppBase::SetProductVersion(const std::string& version)
{
    mProductVersion = StringToWString(version);
}

void SexyAppBase::SetScreenSize(int32_t width, int32_t height)
{
    mWidth = width;
    mHeight = height;
}

bool SexyAppBase::HasFocus()
{
    // Without a window the application counts as focused.
    return mWindow ? mWindow->hasFocus() : true;
}

// Mutes nest: sound returns only when as many Unmute calls have come. Automatic requests count in
// both counters. Setting the volumes to their stored values again changes no setting; it passes
// the new mute state to the sound base.
void SexyAppBase::Mute(bool automatic)
{
    ++mMuteCount;
    if (automatic) ++mAutoMuteCount;
    if (mSoundManager) mSoundManager->MuteLoopingSamples(true);
    SetGlobalMusicVolume(mMusicVolume);
    SetGlobalSoundVolume(mSoundVolume);
}

void SexyAppBase::Unmute(bool automatic)
{
    // An Unmute without a matching Mute leaves the count at 0, so it cannot cancel a later Mute.
    if (mMuteCount > 0) {
        --mMuteCount;
        if (automatic && mAutoMuteCount > 0) --mAutoMuteCount;
    }
    if (mSoundManager) mSoundManager->MuteLoopingSamples(false);
    SetGlobalMusicVolume(mMusicVolume);
    SetGlobalSoundVolume(mSoundVolume);
}

void SexyAppBase::SetGlobalSoundVolume(int volume)
{
    // The player's volume is stored even while muted or without a manager; muting travels as a
    // separate flag, so the value is intact when sound comes back.
    mSoundVolume = volume;
    if (mSoundManager) MusicSoundBase::SetGlobalSoundVolume(volume, mMuteCount > 0);
}

void SexyAppBase::SetGlobalMusicVolume(int volume)
{
    mMusicVolume = volume;
    if (mMusicManager) MusicSoundBase::SetGlobalMusicVolume(volume, mMuteCount > 0);
}

ISoundManager* SexyAppBase::GetSoundManager()
{
    return mSoundManager;
}

IMusicManager* SexyAppBase::GetMusicManager()
{
    return mMusicManager;
}

bool SexyAppBase::IsSoundSuspended()
{
    return MusicSoundBase::IsSoundSuspended();
}

void SexyAppBase::PlaySample(int id, bool loop, int count)
{
    if (!mSoundManager) return;
    if (loop)
        mSoundManager->LoopSample(id, 0);
    else if (count != 0)
        mSoundManager->PlaySample(id, count);
    else
        mSoundManager->PlaySample(id);
}

void SexyAppBase::SetCursorImage(int32_t kind, SexyImage* image)
{
    // Kinds outside 0 to 12 are ignored, as they would index past the array.
    if (kind >= 0 && kind < kCursorKinds) mCursorImages[size_t(kind)].store(image);
}

// The scripts draw from the framework's one generator.
int SexyAppBase::RandomInt(int min, int max)
{
    // The namespace qualifier matters: a plain RandomInt would find this method and recurse
    // without end.
    return Sexy::RandomInt(min, max);
}

double SexyAppBase::RandomFloat(double min, double max)
{
    // Scales a draw by 2 to the power 31: with min 2 and max 6, a draw of 1073741824 is half of
    // that and gives 4. Converting the draw to double first keeps the product out of integer
    // arithmetic.
    return min + double(RandomDraw()) * (max - min) / 2147483648.0;
}

SharedItemRef<SexyImage> SexyAppBase::GetImageThrow(const std::u16string& id)
{
    // Without a manager the request ends in an exception, never in an empty reference;
    // GetLoadedImage is the lookup that returns an empty one instead.
    if (mResourceManager) return mResourceManager->GetImageThrow(id);
    EngineLog("Sexy::ResourceManager::GetImageThrow : ERROR : Image resource not found: %s",
              WStringToString(id).c_str());
    throw ResourceManagerException(u"Image resource not found: " + id);
}

SharedItemRef<SexyFont> SexyAppBase::GetFontThrow(const std::u16string& id)
{
    if (mResourceManager) return mResourceManager->GetFontThrow(id);
    EngineLog("Sexy::ResourceManager::GetFontThrow : ERROR : Font resource not found: %s", WStringToString(id).c_str());
    throw ResourceManagerException(u"Font resource not found: " + id);
}

SharedItemRef<SexyImage> SexyAppBase::GetLoadedImage(const std::u16string& id)
{
    return mResourceManager ? mResourceManager->GetImage(id) : SharedItemRef<SexyImage>();
}

std::u16string SexyAppBase::GetImageAttribute(const std::u16string& id, const std::string& attribute)
{
    return mResourceManager ? mResourceManager->GetImageAttribute(id, StringToWString(attribute)) : std::u16string();
}

int SexyAppBase::GetGlobalSound(const std::string& name)
{
    // The language lock is released when ResolveGlobalName returns, so it is not held while the
    // resource manager searches.
    return FindSound(ResolveGlobalName(name));
}

int SexyAppBase::GetSoundThrow(const std::u16string& id)
{
    if (mResourceManager) return mResourceManager->GetSoundThrow(id);
    throw ResourceManagerException(u"Sound resource not found: " + id);
}

int SexyAppBase::FindSound(const std::u16string& id)
{
    return mResourceManager ? mResourceManager->GetSound(id) : -1;
}

std::u16string SexyAppBase::ResolveGlobalName(const std::string& name)
{
    AutoCrit hold(mLanguageLock);
    std::u16string id;
    // Lookup and insertion happen under one hold of the lock, so two threads asking for the same
    // new name convert it once. The caller gets a copy and needs no lock to use it.
    if (!mIdCache.TryGet(name, &id)) {
        id = ToWideString(name);
        mIdCache.Insert(name, id);
    }
    return id;
}

FontManager* SexyAppBase::GetFontManager()
{
    // Until the start-up sequence makes the application's own, the process-wide one answers.
    return mFontManager ? mFontManager : IWidgetsHost::GetFontManager();
}

ImageManager* SexyAppBase::GetImageManager()
{
    // Loader threads may ask first.
    AutoCrit hold(mLanguageLock);
    // The test and the creation share the lock, so two threads asking at once cannot make two
    // managers. The ownership flag tells the destructor to delete this one.
    if (!mImageManager) {
        mImageManager = new ImageManager();
        mOwnsImageManager = true;
    }
    return mImageManager;
}

void SexyAppBase::CopyToClipboard(const std::u16string& text)
{
    SetClipboardText(text, mWindow ? mWindow->getWindowHandle() : nullptr);
}

std::u16string SexyAppBase::GetClipboardText()
{
    return GetClipboardTextW();
}

void SexyAppBase::RegisterGlobalsClass(NVm* vm)
{
    // Qualified for the same reason as in RandomInt: the free function does the work, and the
    // plain name would call this method again.
    Sexy::RegisterGlobalsClass(vm);
}

std::string SexyAppBase::GString(AvString name)
{
    // This and the getters below fall back to an empty, zero or false value when there is no
    // globals object at all.
    return mGlobals ? mGlobals->GetString(name) : std::string();
}

std::u16string SexyAppBase::GWString(AvString name)
{
    return mGlobals ? mGlobals->GetWString(name) : std::u16string();
}

int32_t SexyAppBase::GInt(AvString name)
{
    return mGlobals ? mGlobals->GetInt(name) : 0;
}

float SexyAppBase::GFloat(AvString name)
{
    return mGlobals ? mGlobals->GetFloat(name) : 0.0f;
}

bool SexyAppBase::GBool(AvString name)
{
    return mGlobals ? mGlobals->GetBool(name) : false;
}

bool SexyAppBase::GBoolByHash(uint32_t hash)
{
    return mGlobals ? mGlobals->GetBoolByHash(hash) : false;
}

}  // namespace Sexy
