#include "app/GameApp.h"

#include "app/CheatDetector.h"
#include "app/DialogsMgr.h"
#include "app/LoadingScreen.h"
#include "app/LogoDlg.h"
#include "engine/EngineLog.h"
#include "engine/EngineLogObserver.h"
#include "engine/KMiscTools.h"
#include "engine/KSysThread.h"
#include "framework/ResourceManager.h"
#include "framework/Trace.h"
#include "framework/widgets/CTexture_RurAze.h"
#include "framework/widgets/MusicManager.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetManager.h"
#include "game/draw/EffectMember.h"
#include "game/draw/ImageMember.h"
#include "game/draw/LayerTables.h"
#include "game/draw/NEff.h"
#include "game/draw/NImg.h"
#include "game/draw/PyroParticleEffect.h"
#include "game/draw/TreeShearModifier.h"
#include "game/items/Building.h"
#include "game/items/DifferentItem.h"
#include "game/items/ILevelBoard.h"
#include "game/items/ItemTemplate.h"
#include "game/items/NAttr.h"
#include "game/items/NRes.h"
#include "game/items/NVariant.h"
#include "game/items/TemplatesReader.h"
#include "game/items/Unit.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/map/GameModeFolder.h"
#include "game/map/LevelsReader.h"
#include "game/map/MapCell.h"
#include "game/map/SortedItem.h"
#include "game/profile/PlayerProgress.h"
#include "game/profile/ProfileManager.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "platform/window/InputScript.h"
#include "script/bridge/NVmItem.h"
#include "script/lib/NPlayer.h"
#include "script/lib/NPrecompileTP.h"
#include "script/services/BitMatrix.h"
#include "script/services/EventsManager.h"
#include "script/services/XmlResource.h"
#include "ui/NPyroEffect.h"
#include "ui/XmlAttribute.h"
#include "ui/XmlControl.h"
#include "ui/XmlDialogManager.h"

namespace Sexy {

namespace {

const char* const kBuildStamp = "Harrowind " __DATE__ " " __TIME__;
const char16_t* const kInitGroup = u"INIT";
const char16_t* const kLoadingScreenGroup = u"LOADING_SCREEN";

struct MusicStream {
    int id;
    const char16_t* path;
};
const MusicStream kMusicStreams[] = {
    {0, u"res/music/menu.ogg"},   {5, u"res/music/cave.ogg"},   {1, u"res/music/game01.ogg"},
    {2, u"res/music/game02.ogg"}, {3, u"res/music/game03.ogg"}, {4, u"res/music/game04.ogg"},
};

GameApp* gGameApp = nullptr;
plat::InputScript* gInputScript = nullptr;

void ForwardLogLine(const char* line)
{
    if (gInputScript) gInputScript->OnLogLine(line);
}

void DumpLevelOnNullGuard()
{
    if (gGameApp) gGameApp->DumpLevel();
}

std::unique_ptr<tween::TweenerParam> MakeFade(float* target, float milliseconds, float to)
{
    auto fade = std::make_unique<tween::TweenerParam>(milliseconds, 0, 1, 0.0f);
    fade->AddTweenedValue(target, to);
    return fade;
}

}  // namespace

GameApp* GetGameApp()
{
    return gGameApp;
}

const std::vector<std::u16string>& GameApp::ResourceGroups()
{
    static const std::vector<std::u16string> groups = {u"SOUNDS",           u"MAIN_MENU",    u"MAP_MENU",
                                                       u"INGAME_INTERFACE", u"COMICS",       u"MENU",
                                                       u"LEVELS_SHARED",    u"COMICS_DEBUG", u"TUTORIAL"};
    return groups;
}

void GameApp::CreatePools()
{
    GetPtrCounterPool();
    MapCell::GetPool();
    ImageMember::GetPool();
    EffectMember::GetPool();
    NAttr::GetPool();
    NImg::GetPool();
    NRes::GetPool();
    NEff::GetPool();
    NVariant::GetPool();
    ItemTemplate::GetPool();
    NVmItem::GetPool();
    DifferentItem::Pooled<DifferentItem, 1536>::GetPool();
    Building::Pooled<Building, 128>::GetPool();
    Unit::Pooled<Unit, 192>::GetPool();
    XmlAttribute::GetPool();
    XmlControl::GetPool();
    SexyImage::GetPool();
    SortedItem::GetPool();
    PyroParticles::CTexture_RurAze::GetPool();
    tween::TweenerParam::GetPool();
    NPyroEffect::GetPool();
    TreeShearModifier::GetPool();
}

GameApp::GameApp()
{
    gGameApp = this;
    ILevelApp::Set(this);
    CreatePools();
    mWidth = 1024;
    mHeight = 768;
    mColorDepth = 32;
    mCustomCursors = true;
    // The logo sequence starts the loading threads itself.
    mAutoStartLoadingThreads = false;
    // The events manager installs itself as the process-wide instance, which owns it.
    if (!EventsManager::Instance().IsValid()) new EventsManager();
    IProgressHost::Set(this);
    yasper::SetNullGuardDumpHook(&DumpLevelOnNullGuard);
}

GameApp::~GameApp()
{
    if (mInputScript) {
        EngineLogSetObserver(nullptr);
        gInputScript = nullptr;
    }
    if (IProgressHost::Get() == this) IProgressHost::Set(nullptr);
    if (ILevelApp::Get() == this) ILevelApp::Set(nullptr);
    if (yasper::GetNullGuardDumpHook() == &DumpLevelOnNullGuard) yasper::SetNullGuardDumpHook(nullptr);
    UserStat::ReleaseInstance();
    UserLevelInfo::ReleaseInstance();
    TemplatesReader::ReleaseInstance();
    EventsManager::ReleaseInstance();
    mTweener.removeAllTweens();
    mDialogsMgr = yasper::ptr<DialogsMgr>();
    mXmlDialogManager = yasper::ptr<XmlDialogManager>();
    if (gGameApp == this) gGameApp = nullptr;
}

float& GameApp::ScreenFade()
{
    static float detached = 0.0f;
    return mWidgetManager ? mWidgetManager->mDimAlpha : detached;
}

void GameApp::InitHook()
{
    EngineLog("%s", kBuildStamp);
    mInputScript = plat::InputScript::FromEnvironment("HARROWIND_INPUT_SCRIPT");
    if (mInputScript) {
        gInputScript = mInputScript.get();
        EngineLogSetObserver(&ForwardLogLine);
        EngineLog("Test input script in use");
    }
    SetTitleW(GetLangText("TITLE_TEXT"));
    SetProductVersionW(GetLangText("TITLE_VERSION"));

    CreateFades();

    mResourceManager->ParseResourcesFile(u"res/xml/resources.xml");
    mResourceManager->LoadGroup(kInitGroup);
    EngineLog("Resource group INIT loaded");

    mCursorImage = GetImageByName(u"IMAGE_CURSOR");
    mCursorMoveImage = GetImageByName(u"IMAGE_CURSOR_MOVE");
    mLetterboxImage = GetImageByName(u"IMAGE_FIELD");
    SetCursorImage(0, mCursorImage);
    SetCursorImage(2, mCursorMoveImage);
    SetGraphicCursor(true);

    if (!mResourceManager->LoadGroup(kLoadingScreenGroup)) {
        mLoadingFailed.store(true);
        mResourceManager->ShowResourceError(true);
        Shutdown();
        return;
    }
    EngineLog("Resource group LOADING_SCREEN loaded");
    mLogoDlg = new LogoDlg(this);
    mLogoDlg->Resize(0, 0, mWidth, mHeight);
    mWidgetManager->AddWidget(mLogoDlg);
    mWidgetManager->SetFocus(mLogoDlg);

    InitLayerTables();
    InstallPyroParticleEffects();
    static PlayerProgress progress;

    int32_t total = 0;
    for (const std::u16string& group : ResourceGroups()) total += mResourceManager->CountGroupResources(group);
    mScriptPrecompiler->AddScripts(GString("UI_SCRIPTS"));
    mScriptPrecompiler->AddScripts(GString("SCRIPTS"));
    mLoadingStepsTotal = total + mScriptPrecompiler->GetScriptCount();
}

void GameApp::CreateFades()
{
    float& fade = ScreenFade();
    mFadeOut = MakeFade(&fade, 250.0f, 255.0f);
    fade = 255.0f;
    mFadeUnfade = MakeFade(&fade, 500.0f, 0.0f);
    mFadeLevelStart = MakeFade(&fade, 1000.0f, 0.0f);
    mFadeIn = MakeFade(&fade, 250.0f, 0.0f);
    fade = 0.0f;
    mTweener.addListener(this);
}

void GameApp::LoadingThreadProc(int32_t key)
{
    if (IsShuttingDown()) return;
    if (key == 0) {
        mXmlDialogManager = yasper::ptr<XmlDialogManager>(new XmlDialogManager(this, "res/xml/dialogs.xml"));
        EngineLog("Loading key 0 done");
        return;
    }
    if (key != 2) return;

    if (MusicManager* music = static_cast<MusicManager*>(GetMusicManager())) {
        for (const MusicStream& stream : kMusicStreams) music->LoadStream(stream.id, stream.path);
        for (int id = 0; id <= 5; ++id) music->StopStream(id);
    }
    NPlayer::Instance()->Init(6, 1, 4, 0, 5);

    for (const std::u16string& group : ResourceGroups()) {
        ResourceManager::ResourceGroupCursor cursor;
        cursor.mName = group;
        mResourceManager->BeginGroupLoad(cursor);
        while (mResourceManager->LoadNextGroupResource(cursor)) {
            IncLoadingProgress();
            if (IsShuttingDown()) return;
            KSysThread::sleep(1);
            if (mResourceManager->HadError()) {
                ReportLoadingError();
                return;
            }
        }
        if (mResourceManager->HadError()) {
            ReportLoadingError();
            return;
        }
        EngineLog("Resource group %s loaded", WStringToString(group).c_str());
    }
    BitMatrix::LoadAll();
    EngineLog("Precompiling scripts");
    mScriptPrecompiler->Run();
    EngineLog("Loading key 2 done");
}

void GameApp::ReportLoadingError()
{
    // The error box and the exit belong to the main thread, which is drawing meanwhile.
    mLoadingFailed.store(true);
    mResourceErrorPending.store(true);
}

void GameApp::LoadingDone()
{
    if (IsShuttingDown()) return;
    if (mLoadingFailed.load()) {
        Trace("loading failed");
        return;
    }
    if (mLoadingScreen) {
        mLoadingScreen->MarkDirty();
        mLoadingScreen->StartClosingFade();
    }
    mLoadingDone = true;
}

void GameApp::StartLoadingScreen()
{
    EngineLog("Starting loading screen");
    if (mLogoDlg) mLogoDlg->SetVisible(false);
    if (mLoadingScreen) return;
    if (mLogoDlg) {
        mWidgetManager->RemoveWidget(mLogoDlg);
        SafeDelete(mLogoDlg);
        mLogoDlg = nullptr;
    }
    mLoadingScreen = new LoadingScreen(this);
    mLoadingScreen->Resize(0, 0, mWidth, mHeight);
    mLoadingScreen->StartOpeningFade();
    mWidgetManager->AddWidget(mLoadingScreen);
    mWidgetManager->SetFocus(mLoadingScreen);
    mThreadTotal = 3;
    StartLoadingThreads();
}

void GameApp::TitleScreenIsFinished()
{
    EngineLog("TitleScreenIsFinished >>>");
    while (!(mLoadingThreadsDone.load() && mLoadingDone) && !IsShuttingDown()) KSysThread::sleep(1);
    if (mLoadingScreen) {
        mWidgetManager->RemoveWidget(mLoadingScreen);
        SafeDelete(mLoadingScreen);
        mLoadingScreen = nullptr;
    }
    mResourceManager->UnloadGroup(kLoadingScreenGroup);
    mResourceManager->CacheResourceIds();

    mProfileManager = std::make_unique<ProfileManager>();
    ProfileManager::SetInstance(mProfileManager.get());
    mDialogsMgr = yasper::ptr<DialogsMgr>(new DialogsMgr(this, GString("UI_SCRIPTS")));

    std::u16string userName;
    if (ReadStoredString(u"UserName", &userName)) mProfileManager->RestoreCurrentUser(userName);
    mDialogsMgr->CallScript("on_create");
    EngineLog(">>> TitleScreenIsFinished COMPLETE <<<");
    mAppLock = new KSysLock();
}

void GameApp::ShutdownHook()
{
    if (mProfileManager && mProfileManager->GetScriptHandle().IsValid())
        mProfileManager->GetScriptHandle()->Call("dispose", ">");
    mTweener.removeAllTweens();
    mFadeOut.reset();
    mFadeUnfade.reset();
    mFadeLevelStart.reset();
    mFadeIn.reset();

    UserStat::ReleaseInstance();
    UserLevelInfo::ReleaseInstance();
    TemplatesReader::ReleaseInstance();
    EventsManager::ReleaseInstance();

    NPlayer::Instance()->StopFonSound();
    NPlayer::Instance()->StopAllMusicNow();
    NPlayer::Instance()->StopAllSounds();

    // The dialogs go before the script machine that holds their script objects.
    if (mWidgetManager) mWidgetManager->RemoveAllWidgets(true, false);
    mLoadingScreen = nullptr;
    mLogoDlg = nullptr;
    mDialogsMgr = yasper::ptr<DialogsMgr>();
    if (ProfileManager::Instance() == mProfileManager.get()) ProfileManager::SetInstance(nullptr);
    mProfileManager.reset();

    for (const std::u16string& group : ResourceGroups()) mResourceManager->UnloadGroup(group);
    mLetterboxImage = nullptr;
    mResourceManager->UnloadGroup(kInitGroup);

    NPlayer::ReleaseInstance();
    CheatDetector::ReleaseInstance();
}

void GameApp::UpdateFrames()
{
    if (mResourceErrorPending.exchange(false)) mResourceManager->ShowResourceError(true);
    if (mInputScript) {
        mInputScript->Update();
        // A script that cannot go on ends the run, so that a test does not wait for its time-out.
        if (mInputScript->HasStopped() && !IsShuttingDown()) {
            EngineLog("Test input script stopped: %s", mInputScript->GetError().c_str());
            Shutdown();
        }
    }
    SexyAppBase::UpdateFrames();
    mTweener.step(10);
    NPlayer::Instance()->Update();
    if (mDialogsMgr.IsValid()) mDialogsMgr->Update(10);
}

std::u16string GameApp::GetCurrentUserName()
{
    return mProfileManager ? mProfileManager->GetCurrentUserName() : std::u16string();
}

void GameApp::OnClose()
{
    KMiscTools::pause(100, false);
    Shutdown();
}

void GameApp::DumpCrashInfo()
{
    EngineLog("GameApp: crash dump, level game %s", mLevelGameOpen ? "open" : "not open");
}

yasper::ptr<DialogsMgr> GameApp::GetDialogsMgr()
{
    return mDialogsMgr;
}

ILevelBoard* GameApp::GetCurrentGameBoard() const
{
    return mLevelGameOpen ? ILevelBoard::GetCurrentGameBoard() : nullptr;
}

void GameApp::SetCurrentGameBoard(ILevelBoard* board)
{
    ILevelBoard::SetCurrentGameBoard(board);
}

bool GameApp::HasLevelBoard() const
{
    return GetCurrentGameBoard() != nullptr;
}

void GameApp::SendLevelEvent(const AvString& name)
{
    LevelBoard* board = GetLevelBoard();
    const yasper::ptr<EventsMgr> events = board ? board->GetEventsMgr() : yasper::ptr<EventsMgr>();
    if (events.IsValid()) events->SendEvent(name);
}

int GameApp::GetBoardEpisode() const
{
    ILevelBoard* board = GetCurrentGameBoard();
    return board ? board->GetEpisodeIndex() : 0;
}

int GameApp::GetBoardLevel() const
{
    ILevelBoard* board = GetCurrentGameBoard();
    return board ? board->GetLevelIndex() : 0;
}

void GameApp::DumpLevel()
{
    ILevelBoard* board = GetCurrentGameBoard();
    if (!board) return;
    EngineLog("+++++++ level=%d >>", board->GetLevelIndex());
    EngineLog("episode=%d location=%d", board->GetEpisodeIndex(), board->GetCurrentLocation());
    EngineLog("<< +++++++");
}

void GameApp::ReadLevelSettings(int32_t sublevel, int32_t episode, int32_t level,
                                AvHashDict<std::string, std::string>& out)
{
    const AvString folder = mProfileManager ? AvString(mProfileManager->GetUserInfo("game_mode_folder")) : AvString();
    ReadLevelSettingsOf(folder, sublevel, episode, level, out);
}

void GameApp::ReadLevelSettingsOf(const AvString& folder, int32_t sublevel, int32_t episode, int32_t level,
                                  AvHashDict<std::string, std::string>& out)
{
    // The folder comes from the player's profile: only one plain folder name reaches the path.
    if (!IsPlainFolderName(folder)) {
        EngineLog("ReadLevelSettings: game mode folder '%s' is not a plain folder name", folder.c_str());
        return;
    }
    const std::string path = LevelsReader::FormatSettingsPath(folder, episode, level, sublevel);
    pugi::xml_document doc;
    if (!LoadXmlResource(path.c_str(), doc)) return;
    const pugi::xml_node settings = doc.child("root").child("level").child("settings");
    for (const char* tag : {"a", "attr"})
        for (pugi::xml_node element = settings.child(tag); element; element = element.next_sibling(tag))
            out[element.attribute("name").value()] = element.attribute("value").value();
}

yasper::ptr<UserStat> GameApp::GetUserStat()
{
    return mLevelGameOpen ? UserStat::Instance() : yasper::ptr<UserStat>();
}

yasper::ptr<UserLevelInfo> GameApp::GetUserLevelInfo()
{
    return mLevelGameOpen ? UserLevelInfo::Instance() : yasper::ptr<UserLevelInfo>();
}

std::u16string GameApp::GetLangText(const std::string& id)
{
    std::u16string text = GetGlobalString(id);
    if (!text.empty() && text.front() == u'"' && text.back() == u'"')
        text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::u16string();
    return text;
}

SexyImage* GameApp::GetImageByName(const std::u16string& id)
{
    if (!mResourceManager) return nullptr;
    SharedItemRef<SexyImage> image = mResourceManager->GetImage(id);
    return image.Get();
}

bool GameApp::OpenLevel(int32_t episode, int32_t level)
{
    EngineLog("GameApp::OpenLevel(%d, %d): no level game in this build", episode, level);
    return false;
}

bool GameApp::LoadSavedGame()
{
    EngineLog("GameApp::LoadSavedGame: no level game in this build");
    return false;
}

void GameApp::StartLoadedGame()
{
    if (!mLevelGameOpen) return;
    mGameRunning = true;
    mGameStarted = true;
}

void GameApp::StopGame()
{
    mGameRunning = false;
}

void GameApp::StartUnfade()
{
    if (!mFadeUnfade) return;
    ScreenFade() = 255.0f;
    mTweener.addTween(*mFadeUnfade);
}

AvString GameApp::GetUserInfo(const AvString& key) const
{
    return mProfileManager ? AvString(mProfileManager->GetUserInfo(key.c_str())) : AvString();
}

}  // namespace Sexy

namespace Sexy {

LevelBoard* GameApp::GetLevelBoard()
{
    return dynamic_cast<LevelBoard*>(GetCurrentGameBoard());
}

void GameApp::ApplyCursorImage()
{
    if (AreCustomCursorsEnabled()) SetCursorImage(0, mCursorImage);
}

void GameApp::ApplyMoveCursorImage()
{
    if (AreCustomCursorsEnabled()) SetCursorImage(0, mCursorMoveImage);
}

void GameApp::AllowSingleDialogs(bool allow)
{
    if (mDialogsMgr.IsValid()) mDialogsMgr->AllowSingleDialogs(allow);
}

void GameApp::CallDialogsMethod(const char* method)
{
    if (mDialogsMgr.IsValid()) mDialogsMgr->CallScript(method);
}

void GameApp::OpenDialog(const AvString& name, const AvString& param, const VariantDict& params)
{
    if (mDialogsMgr.IsValid()) mDialogsMgr->OpenDialog(name, param, params);
}

void GameApp::StartSublevelFade(int32_t locationIndex)
{
    EngineLog("Start sublevel fade (subindex = %d)", locationIndex);
    // The fade itself comes with the level game; until then the board switches at once, and input is
    // never left blocked behind a fade that would not end.
    LevelBoard* board = GetLevelBoard();
    if (board) board->SwitchLocation(locationIndex);
}

void GameApp::LoadResourceGroup(const AvString& name)
{
    if (mResourceManager) mResourceManager->LoadGroup(std::u16string(name.begin(), name.end()));
}

void GameApp::DeleteResourceGroup(const AvString& name)
{
    if (mResourceManager) mResourceManager->UnloadGroup(std::u16string(name.begin(), name.end()));
}

}  // namespace Sexy
