// The application's start-up and shutdown sequences: the single-instance guard, the archive, the
// globals, log, settings and languages, the window with its callbacks and cursor, the screen render
// target, the managers, the text set-up, the particle library and the crash handler; and, when the main
// loop has ended, their release in the order the game's objects rely on.

#include "engine/EngineLog.h"
#include "engine/KCrashHandler.h"
#include "engine/KGraphic.h"
#include "engine/KMiscTools.h"
#include "engine/KRenderFactory.h"
#include "engine/KSysThread.h"
#include "engine/KWindowClass.h"
#include "engine/image/KImage.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "engine/resource/KResource.h"
#include "engine/text/KText.h"
#include "engine/text/KTrueText.h"
#include "framework/ArchivePassword.h"
#include "framework/DeleteAndClear.h"
#include "framework/ResourceManager.h"
#include "framework/SexyAppBase.h"
#include "framework/SexyProperties.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/MusicManager.h"
#include "framework/widgets/ParticleLibraryStartup.h"
#include "framework/widgets/ProfileFolderName.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/SoundManager.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/system/File.h"
#include "platform/window/CursorShape.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/SdlVideo.h"
#include "script/lib/NPrecompileTP.h"
#include "script/services/NGlobals.h"
#include "ui/NPyroFile.h"

#include <clocale>
#include <cstring>

namespace Sexy {

namespace {

const char* const kInstanceId = "c7644180-afc5-11e1";
const char* const kApplicationNameUtf8 = "Harrowind";
// The window's icon, from the data set.
const char* const kIconPath = "res/images/icon.png";

// The open-hand cursor: 'X' black outline, 'o' white palm, anything else transparent.
const char* const kOpenHand[] = {
    "",
    "",
    "               XX",
    "           XX XooXXX",
    "          XooXXooXooX",
    "          XooXXooXooX XX",
    "           XooXooXooXXooX",
    "           XooXooXooXXooX",
    "            XooooooooXooX",
    "         XX XooooooooooooX",
    "        XooXXooooooooooooX",
    "        XoooXoooooooooooX",
    "         XooooooooooooooX",
    "          XoooooooooooooX",
    "          XooooooooooooX",
    "           XoooooooooooX",
    "           XooooooooooX",
    "            XoooooooooX",
    "            XoooooooooX",
    "            XXXXXXXXXXX",
};

plat::CursorShape* MakeOpenHandCursor()
{
    uint8_t andMask[128];
    uint8_t xorMask[128];
    for (int32_t y = 0; y < 32; ++y) {
        const char* row = y < int32_t(sizeof kOpenHand / sizeof kOpenHand[0]) ? kOpenHand[y] : "";
        const size_t length = std::strlen(row);
        for (int32_t byte = 0; byte < 4; ++byte) {
            uint8_t andBits = 0xFF;
            uint8_t xorBits = 0;
            for (int32_t bit = 0; bit < 8; ++bit) {
                const size_t x = size_t(byte * 8 + bit);
                const char c = x < length ? row[x] : ' ';
                const uint8_t mask = uint8_t(0x80 >> bit);
                if (c == 'X' || c == 'o') andBits = uint8_t(andBits & ~mask);
                if (c == 'o') xorBits = uint8_t(xorBits | mask);
            }
            andMask[y * 4 + byte] = andBits;
            xorMask[y * 4 + byte] = xorBits;
        }
    }
    return plat::CursorShape::fromMasks(andMask, xorMask, 32, 32, 15, 10);
}

}  // namespace

bool SexyAppBase::Init()
{
    const std::string instance = WStringToString(mTitle) + "-" + kInstanceId;
    if (checkSingleInstance(instance.c_str())) return false;

    plat::File::setCurrentFolder(KMiscTools::getDataPath());
    // A missing archive leaves the plain files; the password goes to the resource layer only.
    KResource::addArchive("game.rfa", K_RES_ARCHIVE_QUIET, ArchivePassword::Get().c_str());

    mScriptPrecompiler = new NPrecompileTP();
    mResourceManager = new ResourceManager(this);
    std::string globalsProblem;
    const bool globalsRead = mGlobals->Load(mGlobalsFile, &globalsProblem);
    mScriptLogEnabled = GBool("TP_LOG");
    mScriptMessageBoxEnabled = GBool("TP_MBOX");
    std::setlocale(LC_CTYPE, "");
    const std::u16string profile = GWString("PROFILE_PATH_NAME");
    if (!profile.empty() && !SetProfileFolderName(profile))
        EngineLog("Sexy::SexyAppBase::Init : refused profile folder name \"%s\"", WStringToString(profile).c_str());

    OpenLog();
    EngineDebugLog("!!!  V. X-023  !!!");
    // An archive that is there but cannot be read would only show later as missing files and pictures:
    // the start-up stops here, naming it.
    const std::string damagedArchive = DamagedArchiveText();
    if (!damagedArchive.empty()) {
        StopOnError(damagedArchive);
        return false;
    }
    if (!globalsRead) {
        // Without its globals the game has no scripts to run: it stops here, naming the file, rather than
        // at the first missing script name.
        StopOnError("The game's globals file \"" + mGlobalsFile + "\" cannot be read (" + globalsProblem +
                    "): the game cannot start.");
        return false;
    }
    ReadSettings();
    if (!LoadLanguages()) {
        // Without its texts the game would play with every label, card and button empty: a damaged archive
        // stops it here, naming the member.
        const std::string damaged = DamagedArchiveText();
        if (!damaged.empty()) {
            StopOnError(damaged);
            return false;
        }
        EngineLog("Sexy::SexyAppBase::Init :Error: the game's texts could not be read");
    }

    if (!CreateWindowForRenderer()) {
        EngineLog("Sexy:SexyAppBase::Init :Error: Creating Render Device!");
        const std::string text =
            plat::SdlVideo::noDisplay()
                ? "There is no display to show the game's window on: " + plat::SdlVideo::noDisplayReason() +
                      ". Start the game in a desktop session, or under a virtual one "
                      "(xvfb-run -a ./harrowind)."
                : "The game's window could not be created: the game cannot start.";
        KMiscTools::messageBox("FATAL ERROR", text.c_str());
        mEndsOnError = true;
        Shutdown();
        return false;
    }
    EngineLog("GetCurrentDirectory: 'unicode_string'");
    EngineLog("Z -> Window was created (looks like)");

    SetUpWindow();
    CreateScreenTarget();
    CreateManagers();
    SetGlobalMusicVolume(mMusicVolume);
    SetGlobalSoundVolume(mSoundVolume);
    const TRect<int32_t> area(0, 0, mWindow->getWidth(), mWindow->getHeight());
    mWidgetManager->SetArea(area, area);

    KText::setDefaultEncoding(2);
    // Every language's characters, not only the first one's: a language switch draws with the glyphs the
    // fonts already have.
    const std::u16string characters = FontCharacters();
    const void* characterList[] = {characters.c_str()};
    if (!KTrueText::setCharacterList(1, characterList, 2))
        EngineLog("Sexy::SexyAppBase::Init :Warning: the fonts' character set is full: some characters of the "
                  "languages will not be drawn");

    StartParticleLibrary(this, &mParticleDevice, &mParticleLibrary);

    EngineLog("Setting up Exception Handler");
    setCrashHandler(CrashCallback);
    EngineLog("Initialization hook");
    InitHook();
    if (mEndsOnError) {
        // What the start-up made goes as at the end of a run.
        RunShutdownSequence();
        return false;
    }
    EngineLog("Z -> App init complete");
    return true;
}

void SexyAppBase::StopOnError(const std::string& text)
{
    EngineLog("Sexy::SexyAppBase::Init :Error: %s", text.c_str());
    KMiscTools::messageBox("FATAL ERROR", text.c_str());
    mEndsOnError = true;
    Shutdown();
}

std::string SexyAppBase::DamagedArchiveText()
{
    std::string path;
    const std::string damage = KResource::getArchiveDamage(path);
    if (damage.empty()) return std::string();
    return "The game's archive \"" + path + "\" is damaged and cannot be read (" + damage + "): the game cannot start.";
}

bool SexyAppBase::CreateWindowForRenderer()
{
    EngineLog("Z -> Trying to create window");
    if (mWindow) return true;
    if (!getRenderBackends()) installRenderBackends();
    // One renderer only: "-opengl" picks OpenGL, otherwise Direct3D 9; there is no fallback.
    const int32_t renderers[] = {mUseOpenGL ? K_RENDERER_GL : K_RENDERER_D3D9};
    const std::string name = kApplicationNameUtf8;
    for (int32_t type : renderers) {
        mWindow = createWindow(type, 0);
        mRendererType = type;
        if (!mWindow) continue;
        mWindow->setAspectCorrection(true);
        if (mWindow->createGameWindow(mWidth, mHeight, mColorDepth, mWindowed, name.c_str(), 0)) {
            mWindow->setTitleW(mTitle.c_str());
            break;
        }
        DeleteAndClear(mWindow);
    }
    return mWindow != nullptr;
}

void SexyAppBase::SetUpWindow()
{
    SetCursorKind(0);
    if (!mOwnCursor && plat::PlatformWindow::first()) mOwnCursor = MakeOpenHandCursor();
    SetUpWindowIcon();
    mWindow->setMaxFrameRate(0);
    mWindow->setEventHandler(EventSink);
    mWindow->setFocusCallback(FocusCallback);
    mWindow->setLetterboxCallback(LetterboxCallback);
    mWindow->setMessageHook(MessageHook);
}

bool SexyAppBase::SetUpWindowIcon()
{
    plat::PlatformWindow* window = plat::PlatformWindow::first();
    if (!window) return false;
    std::vector<unsigned char> data;
    KImage icon;
    if (!KResource::loadFile(kIconPath, data) || !icon.decode(K_IMAGE_PNG, data.data(), data.size())) return false;
    window->setIcon(icon.GetPixels(), icon.getWidth(), icon.getHeight());
    return true;
}

void SexyAppBase::CreateScreenTarget()
{
    if (!mRenderTargetMode) return;
    mScreenImage = new SexyImage();
    mScreenImage->Create(mWidth, mHeight);
    KGraphic* picture = mScreenImage->PeekPicture();
    if (picture && picture->makeRenderTarget(mWidth, mHeight, true, false, false)) {
        picture->requestTargetClear();
        return;
    }
    // Frames are drawn straight to the back buffer for the rest of the run.
    DeleteAndClear(mScreenImage);
    mRenderTargetMode = false;
}

void SexyAppBase::CreateManagers()
{
    EngineLog("Z -> Creating app managers");
    EngineLog("Z -> new ImageManager()");
    // Loading code may have asked for the image manager before start-up; that one stays.
    if (!mImageManager) mImageManager = new ImageManager();
    mOwnsImageManager = true;
    EngineLog("Z -> new FontManager()");
    mFontManager = new FontManager();
    EngineLog("Z -> new MusicManager()");
    mMusicManager = new MusicManager();
    EngineLog("Z -> new SoundManager()");
    mSoundManager = new SoundManager();
    EngineLog("Z -> new Graphics()");
    mGraphics = new Graphics(mScreenImage);
    EngineLog("Z -> new WidgetManager()");
    mWidgetManager = new WidgetManager(this);
    EngineLog("Z -> Complete app managers creation");
}

void SexyAppBase::RunShutdownSequence()
{
    if (mWindow && mWindow->isQuitRequested()) Shutdown();
    StopLevelLoader();
    // The scripts of the shutdown hook get a stall allowance of their own.
    mLastTurnMs = EngineNow();
    ClearParticleTextures();
    ProcessSafeDeleteList();
    JoinLoadingThreads();
    for (ThreadInfo& info : mThreads) delete info.thread;
    mThreads.clear();
    EngineLog("Seconds       = %g\r\n", double(GetAppTime()) / 1000.0);
    NPyroFile::ClearCache();
    StopParticleLibrary(&mParticleDevice, &mParticleLibrary);
    ShutdownHook();
    ProcessSafeDeleteList();
    DeleteAndClear(mResourceManager);
    if (mFontManager) mFontManager->PurgeUnused(true);
    DeleteAndClear(mFontManager);
    if (mImageManager) mImageManager->PurgeUnused(true);
    // The debug font's pages live in the image manager.
    DeleteAndClear(mDebugGraphics);
    DeleteAndClear(mDebugFont);
    DeleteAndClear(mImageManager);
    mOwnsImageManager = false;
    if (mSoundManager) {
        mSoundManager->StopAllSamples();
        mSoundManager->ReleaseAllSamples();
    }
    DeleteAndClear(mSoundManager);
    if (mMusicManager)
        for (int id = 0; id < 256; ++id) mMusicManager->UnloadStream(id);
    DeleteAndClear(mMusicManager);
    WriteSettings();
    WriteScriptCallReport();
    DeleteAndClear(mLanguageStrings);
    DeleteAndClear(mSettings);
    if (mWindow) mWindow->terminate();
}

SexyImage* SexyAppBase::GetImage(const std::string& file)
{
    return ImageManager::LoadImage(file, false, true, false);
}

}  // namespace Sexy
