#pragma once
// The application object: exactly one per process, reached through the current-application pointer
// that its constructor sets. It owns the window, the managers, the settings, the typed globals and the
// language strings, keeps the application clock and the loading state, and answers the script library,
// the script bridge and the globals class registration (it installs itself as their host while it
// lives). The game's application class derives from it.
//
// Threads: the level-loading thread reads the stored "UserName" while menu scripts may write settings,
// and level scripts look language strings up while the menus do: the stored-value operations and the
// settings file take the settings lock, the identifier cache and the language lookup the language lock.

#include "core/AvHashDict.h"
#include "engine/KSysLock.h"
#include "engine/KWindow.h"
#include "framework/ThreadInfo.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageCelOffsets.h"
#include "framework/widgets/TextBoxCheck.h"
#include "script/bridge/IBridgeHost.h"
#include "script/bridge/IGlobalsClassRegistrar.h"
#include "script/lib/IScriptHost.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class KGraphic;

namespace plat {
class CursorShape;
}

namespace tinypy {
struct tp_machine;
}  // namespace tinypy

namespace PyroParticles {
class IPyroParticleLibrary;
class CGraphics_RurAze;
}  // namespace PyroParticles

namespace Sexy {

class AvString;
class NGlobals;
class SexyProperties;
class ResourceManager;
class SoundManager;
class MusicManager;
class ImageManager;
class FontManager;
class WidgetManager;
class Graphics;
class SexyImage;
class SexyFont;
class Widget;

class SexyAppBase : public IScriptHost, public IBridgeHost, public IGlobalsClassRegistrar, public IWidgetsHost {
public:
    static constexpr int32_t kCursorKinds = 13;

    SexyAppBase();
    ~SexyAppBase() override;

    // Splits the command line into its words (each from a '-' to the next space) and takes "-opengl"
    // and "-rus".
    void ParseCommandLine(const std::string& commandLine);

    // Typed globals; each gives the kind's default when the global is absent.
    std::string GString(AvString name);
    std::u16string GWString(AvString name);
    int32_t GInt(AvString name);
    float GFloat(AvString name);
    bool GBool(AvString name);
    bool GBoolByHash(uint32_t hash);

    // Languages: the list of "res/xml/languages.xml" and the strings of the current one.
    bool LoadLanguages();
    bool LoadNextLanguage();
    bool HasManyLanguages() override;
    // The characters the TrueType fonts prepare glyphs for, which start-up gives them before the first font
    // loads: the printable ASCII characters, the letters players type into names beyond them (the Latin-1
    // Supplement, Latin Extended-A and the basic Cyrillic block), every character of every language file
    // (so that a language switch finds its glyphs ready), and the upper case of each (names are kept in
    // upper case).
    std::u16string FontCharacters();
    // The text of a language identifier (empty, with a warning, when missing); quotes around it go.
    std::u16string GetGlobalString(const std::string& id) override;

    // Virtual operations, in the order of the application's table.
    // Appends the event to the queue when its kind is one the application dispatches.
    virtual void QueueEvent(const KWindowEvent& event);
    // The start-up sequence: true when the application can run (false for a second instance and when no
    // window could be made; the destructor then frees whatever was made).
    virtual bool Init();
    // Whether the program stops on an error: a start-up the game cannot finish (StopOnError), or an
    // exception that ended the main loop. The program then ends with a failure status. A second
    // instance's refusal is no such error.
    bool EndsOnError() const { return mEndsOnError; }
    // Stops the program on such an error: logs the text, shows it in the fatal box (before the window
    // exists too) and shuts down.
    void StopOnError(const std::string& text);
    // The fatal box's text for a registered archive found damaged ("The game's archive ... is damaged"),
    // or empty while none was.
    static std::string DamagedArchiveText();
    // A fatal error while a registered archive has a member found damaged: the damage is its cause, and
    // what failed to read it left a state not to be trusted. Shows the fatal box naming the archive and
    // its damaged members, then `what`, and ends the program at once with a failure status; returns when
    // no archive was found damaged. Safe from any thread.
    void StopOnDamagedArchive(const std::string& what);
    // Runs turns until shutdown, then the shutdown sequence.
    virtual void RunMainLoop();
    virtual void OpenLog();
    virtual void InitHook() {}
    virtual void ShutdownHook() {}
    virtual void LoadingThreadsCompleted() {}
    virtual void LoadingThreadProc(int32_t) {}
    // Resume (or re-apply) the sound when the window gains focus, suspend it when it loses it.
    virtual void GotFocus();
    virtual void LostFocus();
    // One 10 ms step of the framework: loading-thread bookkeeping, sound suspension, the managers, the
    // widget tree.
    virtual void UpdateFrames();
    // Called by each update while a level loader runs, when the main thread only keeps the waiting screen
    // going: uploads the pictures the loader asked for (see UploadWaitingPictures) within
    // kWaitingUploadMs. An application adds other work the level's start would otherwise do.
    virtual void PrepareWhileLevelLoads();
    // Before a level's open is likely (the level choice opens), on the main thread: readies what the open
    // would otherwise make first, while the player chooses: the back end's storage made ahead (see
    // ReadyStorageAhead) and the dialogs' shared fonts, read and kept from then on.
    void ReadyForLevelOpen();
    // The fractional update of the widget tree, once per drawn frame.
    virtual void UpdateFramesF(float steps);
    // Draws the widget tree into the screen target (without clearing it).
    virtual void DrawFrame(Graphics* g);
    // Whether the main loop draws and presents the frame that is due now. A frame left out costs the
    // loop a frame's time of sleep instead, and the screen keeps what it showed; the updates go on.
    virtual bool IsFrameWanted();
    virtual void SetTitle(const std::string& title);
    virtual void SetTitleW(const std::u16string& title) { mTitle = title; }
    virtual void SetProductVersion(const std::string& version);
    virtual void SetProductVersionW(const std::u16string& version) { mProductVersion = version; }
    virtual void SetScreenSize(int32_t width, int32_t height);
    virtual void SetColorDepth(int32_t bits) { mColorDepth = bits; }
    virtual int32_t GetScreenWidth() { return mWidth; }
    virtual int32_t GetScreenHeight() { return mHeight; }
    virtual bool IsDebugMode() { return mDebugMode; }
    // Debug mode also counts the scripts' calls of native methods (NativeCallCounts.h).
    virtual void SetDebugMode(bool on);
    KWindow* GetWindow() override { return mWindow; }
    virtual bool HasFocus();
    bool IsShuttingDown() override { return mShuttingDown; }
    void Shutdown() override { mShuttingDown = true; }
    virtual bool IsVSyncActive() { return mWaitForVSync && !mVSyncSwitchedOff; }
    // While on, a frame is drawn and presented only when a widget is dirty, the graphic cursor moved or
    // kMaxUnpresentedMs passed since the last present; otherwise the turn waits out the frame as a present
    // would and the screen keeps showing the last frame. Start-up's logo and loading screens turn it on,
    // so that the loading threads get the processor.
    void SetPresentChangesOnly(bool on) { mPresentChangesOnly = on; }
    bool IsPresentChangesOnly() const { return mPresentChangesOnly; }
    static constexpr int32_t kMaxUnpresentedMs = 250;
    // The time an update gives to uploading waiting pictures while a level loads (see UpdateFrames).
    static constexpr double kWaitingUploadMs = 6.0;
    virtual void SetWaitForVSync(bool on) { mWaitForVSync = on; }
    // The application clock (ms). Every read advances it by the engine time elapsed since the previous
    // read, at most 250 ms, and never backwards.
    virtual int32_t GetAppTime();
    virtual ResourceManager* GetResourceManager() { return mResourceManager; }
    virtual void ReloadResourceGroup(const AvString&) {}
    virtual SexyProperties* GetSettings() { return mSettings; }
    virtual SexyProperties* GetLanguageStrings() { return mLanguageStrings; }
    virtual void* GetNullObject() { return nullptr; }
    // Deletes the object between two turns of the main loop (once, however often it is asked).
    virtual void SafeDelete(Widget* object);
    // Starts the loading threads once (up to four keys at a time).
    virtual void StartLoadingThreads();
    // 0..1 for the loading screen; 1 once completion was handled.
    virtual float GetLoadingProgress();
    virtual void ReservedHook1() {}
    bool IsWindowed() override { return mWindowed; }
    // Switches between windowed and full screen; the mode and the display-mode counter change only when
    // the window reports success.
    virtual void SetWindowed(bool windowed);
    virtual bool ToggleWindowed();
    virtual bool AlwaysTrue1() { return true; }
    virtual bool AlwaysTrue2() { return true; }
    virtual bool AlwaysTrue3() { return true; }
    virtual void ReservedHook2(int32_t, int32_t) {}
    virtual void ReservedHook3() {}
    virtual void SwitchScreenModeEx(bool windowed, int32_t, int32_t) { SwitchScreenMode(windowed); }
    void SwitchScreenMode(bool windowed) override;
    virtual void SwitchScreenModeToggle() { SwitchScreenMode(!mWindowed); }
    int GetMusicVolume() override { return mMusicVolume; }
    int GetSoundVolume() override { return mSoundVolume; }
    bool IsMuted() override { return mMuteCount > 0; }
    // Counts the mute requests, mutes or unmutes the looping samples and applies the volumes again
    // (0 while any mute is outstanding).
    void Mute(bool automatic) override;
    void Unmute(bool automatic) override;
    std::u16string GetCurrentUserName() override { return std::u16string(); }
    virtual void OnCloseRequest() {}
    virtual void ReservedHook4(int32_t) {}
    virtual bool ReadStoredStringList(const std::u16string& key, std::vector<std::u16string>* out);
    virtual bool ReadStoredString(const std::u16string& key, std::u16string* out);
    virtual bool ReadStoredInteger(const std::u16string& key, int32_t* out);
    virtual bool ReadStoredBoolean(const std::u16string& key, bool* out);
    virtual bool WriteStoredString(const std::u16string& key, const std::u16string& value, bool writeNow);
    virtual bool WriteStoredInteger(const std::u16string& key, int32_t value, bool writeNow);
    virtual bool WriteStoredBoolean(const std::u16string& key, bool value, bool writeNow);
    int WriteSettings() override;
    virtual void ReadSettings();
    virtual void BeforeMessageBox();
    virtual void AfterMessageBox() {}
    virtual void ShowMessageBox(const std::u16string& text, const std::u16string& caption);
    virtual void FatalError(const std::string& text);
    virtual void FatalErrorW(const std::u16string& text);
    // Kinds 0 to 12 (larger kinds keep the current one): the image cursor of the kind when one is set
    // and image cursors are on (drawn by PresentFrame), otherwise the system cursor of the kind.
    virtual void SetCursorKind(int32_t kind);
    virtual int32_t GetCursorKind() { return mCursorKind; }
    virtual void SetCursorImage(int32_t kind, SexyImage* image);
    virtual void EnableCustomCursors(bool on);
    virtual bool AreCustomCursorsEnabled() { return mCustomCursors; }
    virtual void SetEffectsEnabled(bool on) { mEffectsEnabled = on; }
    virtual bool AreEffectsEnabled() { return mEffectsEnabled; }
    // The framework alone never blocks input; a game blocks it while its own transitions run.
    bool IsInputBlocked() override { return false; }
    // A new image of the file that no cache shares (the caller owns it); null when it cannot be loaded.
    virtual SexyImage* GetImage(const std::string& file);
    void SetCursor(int32_t kind) override { SetCursorKind(kind); }
    bool IsWindowActive() override { return HasFocus(); }
    FontManager* GetFontManager() override;
    // The clipboard's text (the paste of the edit fields).
    std::u16string GetClipboardText() override;
    virtual void OnCrashDump() {}
    // Dispatches the queued events, oldest first; false when the queue was empty.
    virtual bool ProcessEvents();
    // Deletes the objects given to SafeDelete, unless the main loop is inside a turn.
    virtual void ProcessSafeDeleteList();
    // Waits for the loading threads at shutdown.
    virtual void JoinLoadingThreads();

    // Developer diagnostics, active while debug mode is on. DebugKeyDown takes an engine key index and
    // answers whether the key was consumed: F1 cycles the system overlay (off, bottom, top), F2 starts
    // the performance counters or stops them and shows their report, F3 shows or hides the frame-rate
    // panel, F8 reloads the typed globals (not while resources or a level are loading, which read
    // them), F9 calls DebugF9, F11 takes a screenshot and goes on to the widgets.
    virtual bool DebugKeyDown(int32_t keyIndex);
    // The keys DebugKeyDown acts on, and nothing else: the list the played runs read (through the
    // test build's "--developer-keys") to keep developer keys out of a person's input.
    static const std::vector<int32_t>& DebugKeys();
    virtual void DebugF9() {}
    // Saves the back buffer as the data folder + "_screenshots/image<n>.png", n one past the highest
    // number there.
    virtual void TakeScreenshot();
    // Once debug mode has been on: the counted calls of the scripts' native methods into the data folder's
    // "script_calls.txt", logged with its path. Called at the end of the shutdown sequence.
    void WriteScriptCallReport();
    // Saves the image's picture as the data folder + "_roads/" + name + ".png"; the name may hold
    // subfolders but no ".." and may not be absolute.
    virtual void DumpRoads(SexyImage* image, const std::u16string& name);
    // The frame-rate panel in the bottom right corner (the main loop's rate counters), drawn over the
    // frame while it is shown.
    virtual void DrawPerformanceInfo();
    // The system overlay, drawn over the frame while it is on.
    virtual void DrawDebugInfo();
    // Finishes and presents a frame (screen target, image cursor, diagnostics, flip) and adds the time
    // since lastTime to the accumulator (clamped to 0..200 ms).
    virtual void PresentFrame(int32_t& lastTime, double& accumulator);
    virtual std::u16string ReadClipboardText(KWindow* window);
    int32_t GetDebugInfoMode() const { return mDiagnosticsValue; }
    bool IsPerformanceInfoShown() const { return mDiagnosticsFlag; }
    // The overlay's six lines, with their colour prefixes.
    std::vector<std::u16string> GetDebugInfoLines();
    // The file the next screenshot goes to; empty (with a log line) when that file exists already, as it
    // does once the numbers have reached the largest int.
    std::u16string NextScreenshotPath();
    // "DX9", "OpenGL", "DX8", or empty for another renderer type.
    static const char* RendererName(int32_t rendererType);

    // The script library's host (what needs a window or a manager keeps the plain answers until the
    // start-up sequence provides them).
    // One loading step done; callable from any thread.
    void IncLoadingProgress() override;
    // Starts the next key in a free record, or notices that every key is done.
    void TryStartNextThread();
    NPrecompileTP* GetPrecompiler() override { return mScriptPrecompiler; }
    bool IsTpLog() override { return mScriptLogEnabled; }
    bool IsTpMbox() override { return mScriptMessageBoxEnabled; }
    ISoundManager* GetSoundManager() override;
    IMusicManager* GetMusicManager() override;
    // The sound id of a manifest identifier through the resource manager's quiet lookup; -1 when there
    // is no manager or the sound is unknown or not loaded.
    int GetGlobalSound(const std::string& name) override;
    // Loops the sample (at once), or plays it (with a minimum interval when count is not 0).
    void PlaySample(int id, bool loop, int count) override;
    bool IsSoundSuspended() override;
    // Store the player's volume; once the matching manager exists, apply it (0 while muted).
    void SetGlobalSoundVolume(int volume) override;
    void SetGlobalMusicVolume(int volume) override;
    void SetGraphicCursor(bool on) override { EnableCustomCursors(on); }
    bool IsCustomCursor() override { return AreCustomCursorsEnabled(); }
    void NextLanguage() override { LoadNextLanguage(); }
    // Tells the widget tree that the language strings changed.
    void LanguageReloaded() override;
    // The drawing code's questions (IWidgetsHost). The resource getters go to the resource manager (and
    // raise while there is none); the global name table is the identifier cache of the language strings.
    int32_t GetAppWidth() override { return mWidth; }
    int32_t GetAppHeight() override { return mHeight; }
    int32_t GetDisplayModeCounter() override { return mScreenModeChanges.load(); }
    SharedItemRef<SexyImage> GetImageThrow(const std::u16string& id) override;
    SharedItemRef<SexyFont> GetFontThrow(const std::u16string& id) override;
    SharedItemRef<SexyImage> GetLoadedImage(const std::u16string& id) override;
    std::u16string GetImageAttribute(const std::u16string& id, const std::string& attribute) override;
    // The resource manager's sound getter (raising for an unknown or unloaded sound, or without a
    // manager) and its quiet lookup (-1 then).
    int GetSoundThrow(const std::u16string& id) override;
    int FindSound(const std::u16string& id) override;
    std::u16string ResolveGlobalName(const std::string& name) override;
    ImageManager* GetImageManager() override;
    std::u16string GetSystemFontsFolder() override { return mSystemFontsFolder; }
    void CopyToClipboard(const std::u16string& text) override;
    void DeferDeleteWidget(Widget* widget) override { SafeDelete(widget); }
    KSysLock* GetParticleLock() override { return &mParticleLock; }
    PyroParticles::IPyroParticleLibrary* GetParticleLibrary() override { return mParticleLibrary; }
    PyroParticles::CGraphics_RurAze* GetParticleDevice() override { return mParticleDevice; }

    int RandomInt(int min, int max) override;
    double RandomFloat(double min, double max) override;

    // The script bridge's host.
    KSysLock* GetAppLock() override { return mAppLock; }
    void ShowFatalError(const std::string& text) override { FatalError(text); }

    // Registers "Globals_class" in each new script machine.
    void RegisterGlobalsClass(NVm* vm) override;

    // The player's settings file: the per-user data folder + "settings.xml".
    std::u16string GetSettingsPath() const;
    const std::vector<std::string>& GetCommandLineWords() const { return mCommandLineWords; }
    bool UsesOpenGL() const { return mUseOpenGL; }
    bool UsesRussianStrings() const { return mUseRussianStrings; }
    int32_t GetLanguageId() const { return mLanguageId; }
    const std::vector<std::u16string>& GetLanguageFiles() const { return mLanguageFiles; }
    const std::u16string& GetTitle() const { return mTitle; }
    NGlobals* GetGlobals() { return mGlobals; }
    WidgetManager* GetWidgetManager() { return mWidgetManager; }
    Graphics* GetGraphics() { return mGraphics; }
    SexyImage* GetScreenImage() { return mScreenImage; }

    // The engine clock the application clock follows, and the sleep of the idle main loop; tests give
    // their own. Null restores the engine's.
    using ClockFunction = std::function<int32_t()>;
    using SleepFunction = std::function<void(int32_t milliseconds)>;
    void SetClock(ClockFunction clock, SleepFunction sleep);
    // The engine clock's milliseconds (the test's clock when one is set), read without moving the
    // application clock.
    int32_t GetEngineTime() const;

    // Scripts that do not return. A script that has kept the main thread from its loop for the stall limit
    // (ms) while a request to close the window waits is stopped (tp_interrupt), and the program shuts down.
    // The shutdown waits for the level-loading thread at most the stop limit (ms), interrupting the scripts
    // of that thread; a thread still running then is left, and the program ends at once. Tests shorten both.
    void SetScriptStopLimits(int32_t stallMs, int32_t levelLoaderMs);
    // Set by the level-loading thread itself while it runs: the shutdown waits for it and interrupts the
    // scripts of that thread.
    void SetLevelLoaderRunning(bool on);
    // Ends the main loop's current wait between turns (any thread): a level loader that has finished
    // wants its hand-back at the next update, not up to a frame's time later.
    void WakeMainLoop();
    // Set on the main thread just before a level-loading thread is made (the thread's own mark comes a
    // moment later): from then until the thread's mark goes off, pictures let go of stay (see RunTurn).
    // Cleared with that mark, or by the caller when no thread was made.
    // A level's open has the storage of its pictures made ahead (SetUploadStorageAhead) from here until
    // EndUploadStorageAheadAfterFrame's frame, or until the loader has been gone 300 updates (a failed load).
    void SetLevelLoaderStarting(bool on);
    // The level's first frame is next: once it is presented, the storage made ahead and not taken goes back.
    void EndUploadStorageAheadAfterFrame() { mUploadStorageAheadEnding = mUploadStorageAhead; }

    // The window's callbacks, forwarded to the current application: the event sink, the message hook
    // (Alt+Enter and the accelerator's command toggle the screen mode), the focus callback (the sound
    // suspend check) and the side-bar drawer.
    static bool EventSink(KWindowEvent* event);
    static bool MessageHook(KWindowHandle window, uint32_t message, KWParam wParam, KLParam lParam);
    static void FocusCallback();
    static void LetterboxCallback(int32_t bars, int32_t reserved, int32_t backBufferWidth, int32_t backBufferHeight,
                                  int32_t gameWidth, int32_t gameHeight);

    // The application being run, or null.
    static SexyAppBase* Current();

    // The crash report, installed with setCrashHandler by the start-up sequence: the stack walk, "---",
    // the summary of the event, the frame list and the game's own dump (OnCrashDump) go to the log.
    static void CrashCallback(int32_t kind, uint32_t code, const char* name, int32_t accessViolation,
                              std::uintptr_t address, const char* file, int32_t line, int32_t frameCount,
                              const std::uintptr_t* frames, const char* const* modules);

protected:
    // Shows the system cursor of a kind 0..10 (kind 2 the open hand); only a real window has one.
    virtual void ShowSystemCursor(int32_t kind);

    // Fields in the order of the application's data model.
    KWindow* mWindow = nullptr;
    bool mWindowed = false;
    int32_t mAppTime = 0;
    int32_t mLastRawTime = 0;
    int32_t mAverageFrameDelta = 0;
    int32_t mFrameDeltaSamples = 0;
    int32_t mUpdateDepth = 0;
    bool mVSyncSwitchedOff = false;
    uint32_t mVSyncCheckUpdates = 0;
    bool mWaitForVSync = true;
    bool mPresentChangesOnly = false;
    bool mDebugMode = false;
    bool mDiagnosticsFlag = false;  // the frame-rate panel is shown
    int32_t mDiagnosticsValue = 0;  // the system overlay: 0 off, 1 at the bottom, 2 at the top
    int32_t mRendererType = 3;
    ResourceManager* mResourceManager = nullptr;
    SoundManager* mSoundManager = nullptr;
    MusicManager* mMusicManager = nullptr;
    ImageManager* mImageManager = nullptr;
    bool mOwnsImageManager = false;
    std::u16string mSystemFontsFolder = u"res/fonts/sys/";
    // The bit matrices ask the pictures which mask belongs to a cel.
    ImageCelOffsets mCelOffsets;
    FontManager* mFontManager = nullptr;
    WidgetManager* mWidgetManager = nullptr;
    NPrecompileTP* mScriptPrecompiler = nullptr;
    SexyProperties* mLanguageStrings = nullptr;
    SexyProperties* mSettings = nullptr;
    std::vector<ThreadInfo> mThreads;
    KSysLock mThreadLock;
    int32_t mMusicVolume = 47;
    int32_t mSoundVolume = 95;
    int32_t mMuteCount = 0;
    int32_t mAutoMuteCount = 0;
    NGlobals* mGlobals = nullptr;
    std::string mGlobalsFile = "res/xml/globals.xml";
    std::vector<std::u16string> mLanguageFiles;
    int32_t mLanguageId = 0;
    // Read by images on any thread that draws into a render target.
    std::atomic<int32_t> mScreenModeChanges{0};
    std::u16string mTitle;
    std::u16string mProductVersion;
    int32_t mWidth = 1024;
    int32_t mHeight = 768;
    int32_t mColorDepth = 32;
    std::atomic<bool> mShuttingDown{false};
    bool mAutoStartLoadingThreads = true;
    // The loading state. The flags the workers write or read (done, failed, steps done) are atomic.
    bool mLoadingStarted = false;
    std::atomic<bool> mLoadingThreadsDone{false};
    int32_t mThreadsStarted = 0;
    int32_t mThreadTotal = 0;
    int32_t mLoadingStepsTotal = 0;
    std::atomic<int32_t> mLoadingStepsDone{0};
    std::atomic<bool> mLoadingFailed{false};
    bool mLoadingCompleteHandled = false;
    SexyImage* mLetterboxImage = nullptr;
    std::vector<std::string> mCommandLineWords;
    bool mUseOpenGL = false;
    bool mUseRussianStrings = false;
    int32_t mCursorKind = 0;
    // Set by the level-loading thread as a level starts (the level's cursor) while the main thread draws
    // the cursor: each entry is atomic.
    std::array<std::atomic<SexyImage*>, kCursorKinds> mCursorImages{};
    bool mCustomCursors = true;
    bool mEffectsEnabled = true;
    plat::CursorShape* mOwnCursor = nullptr;
    Graphics* mGraphics = nullptr;
    std::deque<KWindowEvent> mEventQueue;
    PyroParticles::IPyroParticleLibrary* mParticleLibrary = nullptr;
    PyroParticles::CGraphics_RurAze* mParticleDevice = nullptr;
    KSysLock mParticleLock;
    KSysLock* mAppLock = nullptr;
    AvHashDict<std::string, std::u16string> mIdCache;
    bool mScriptLogEnabled = true;
    bool mScriptMessageBoxEnabled = false;
    std::atomic<bool> mLevelLoaderRunning{false};
    std::atomic<bool> mLevelLoaderStarting{false};
    // Main thread: a level's open has the storage of its pictures made ahead; it ends after the next frame;
    // the updates since the loader went.
    bool mUploadStorageAhead = false;
    bool mUploadStorageAheadEnding = false;
    int32_t mUpdatesAfterLoader = 0;
    void EndUploadStorageAhead();
    // The main loop's wait between turns, and whether it has been woken since it last waited.
    std::mutex mLoopWakeLock;
    std::condition_variable mLoopWake;
    bool mLoopWoken = false;
    // The dialogs' shared fonts are kept through purges from the level choice's opening or the first level
    // load on (see ReadyForLevelOpen, PrepareWhileLevelLoads).
    bool mDialogFontsKept = false;
    // Reads the dialogs' shared fonts and keeps them, once.
    void KeepDialogFonts();
    // The level-loading thread's tag (tp_thread_tag), set by the thread before it sets the flag above.
    std::atomic<uint64_t> mLevelLoaderTag{0};
    // The shutdown's wait for the level-loading thread (see SetScriptStopLimits).
    void StopLevelLoader();
    // In debug mode it watches every text line drawn and logs those outside their boxes.
    TextBoxCheck mTextBoxCheck;
    // The diagnostics' font and drawing context, made at the first key press in debug mode.
    SexyFont* mDebugFont = nullptr;
    Graphics* mDebugGraphics = nullptr;
    // Render-target mode: frames are drawn into the screen image and copied to the back buffer when
    // presented. Off for the rest of the run when the screen image could not be made a render target.
    bool mRenderTargetMode = true;
    SexyImage* mScreenImage = nullptr;
    std::vector<Widget*> mSafeDeleteList;
    // The system cursor shapes, made at their first use.
    plat::CursorShape* mSystemCursors[11] = {};

    // Gives the real window the data set's icon picture; false when there is no such window or picture.
    bool SetUpWindowIcon();

private:
    // A stored setting read under the settings lock: false without settings, without out or without the
    // key; else *out = the value.
    template <class T>
    bool ReadSetting(const std::u16string& key, T* out, bool (SexyProperties::*has)(const std::u16string&) const,
                     T (SexyProperties::*get)(const std::u16string&) const);
    // A setting stored under the settings lock, and the settings file written at once when asked; false
    // without settings.
    template <class Value, class Arg>
    bool WriteSetting(const std::u16string& key, const Value& value, bool writeNow,
                      void (SexyProperties::*set)(const std::u16string&, Arg));
    // The steps of the start-up sequence after the settings: the window, its callbacks and cursor, the
    // screen target, the managers, the text set-up and the particle library.
    bool CreateWindowForRenderer();
    void SetUpWindow();
    void CreateScreenTarget();
    void CreateManagers();
    // The shutdown sequence, run when the main loop has ended.
    void RunShutdownSequence();
    // One turn of the main loop; the loop state lives across turns.
    struct LoopState;
    void RunTurn(LoopState& state);
    // Whether a frame due now would show what the last present showed (only while presenting changes only).
    bool FrameUnchanged(const LoopState& state);
    // Stands in for the present of an unchanged frame: the wait for the frame's end and the clock.
    void SkipUnchangedFrame(LoopState& state, double period);
    // The main loop's wait between turns, ended early by WakeMainLoop; true when it was woken.
    bool WaitUnlessWoken(int32_t milliseconds);
    // The sound suspend check of the focus changes; with reapplyMusic a resume re-applies the music
    // volume.
    void CheckSoundSuspension(bool reapplyMusic);
    void DispatchEvent(const KWindowEvent& event);
    // The loading-thread bookkeeping of UpdateFrames.
    void ReapLoadingThreads();
    // The procedure of a loading thread, given the index of its own record in mThreads.
    static void LoadingThreadMain(void* application, int32_t record);
    void DrawLetterbox(int32_t bars, int32_t backBufferWidth, int32_t backBufferHeight, int32_t gameWidth,
                       int32_t gameHeight);

    ClockFunction mClock;
    SleepFunction mSleep;

    // The engine clock (ms): the tests' clock when they gave one.
    int32_t EngineNow();
    // The script machine's poll (tp_set_poll_hook), forwarded to the current application.
    static void PollRunningScript(tinypy::tp_machine* tp);
    void OnScriptPoll(tinypy::tp_machine* tp);
    // The script machine's fatal error (tp_set_fatal_hook): a script that failed for want of a damaged
    // archive member stops as StopOnDamagedArchive does; any other goes on to the machine's own ending.
    static void ScriptFatal(tinypy::tp_machine* tp, const char* message);
    // Main thread: when the main loop last began a turn (or the shutdown sequence began).
    int32_t mLastTurnMs = 0;
    int32_t mScriptStallMs = 5000;
    int32_t mLevelLoaderStopMs = 30000;

    // Writes the whole set to the player's settings file; the settings lock is held. Refused (logged)
    // while the file is one that could not be read and could not be kept beside itself.
    int WriteSettingsFile();
    // After the player's settings file failed to read: keeps its bytes as "settings.xml.damaged" (or the next
    // free numbered name beside it, so an earlier copy stays), or,
    // when they cannot be read or copied, marks the file as not to be written over.
    void KeepUnreadSettings();
    // The text of a language key; the language lock is held.
    std::u16string LookUpLanguageString(const std::u16string& key);

    // The thread that made the application (the main thread): boxes asked for elsewhere leave the window
    // alone.
    std::thread::id mMainThread;
    // Guards the settings set and its file (see the header comment).
    KSysLock mSettingsLock;
    // The player's settings file could not be read, nor kept as a copy: it is not written over.
    bool mSettingsUnread = false;
    bool mEndsOnError = false;  // see EndsOnError
    // Guards the identifier cache and the language strings.
    KSysLock mLanguageLock;
};

// The text of a language identifier in the current application's language strings (empty without an
// application): what the game's dialogs and HUD look their texts up with.
std::u16string GetGlobalString(const std::string& id);

}  // namespace Sexy
