#include "app/GameApp.h"

#include "app/CheatDetector.h"
#include "app/DialogsMgr.h"
#include "app/LevelStateDump.h"
#include "app/LoadingScreen.h"
#include "app/LogoDlg.h"
#include "engine/EngineLog.h"
#include "engine/EngineLogObserver.h"
#include "engine/EngineLogThreadMute.h"
#include "engine/KMiscTools.h"
#include "engine/KSysThread.h"
#include "framework/ResourceManager.h"
#include "framework/Trace.h"
#include "framework/widgets/CTexture_RurAze.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/FontPaintAhead.h"
#include "framework/widgets/MusicManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyFont.h"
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
#include "game/hud/MainWidget.h"
#include "game/items/Building.h"
#include "game/items/DifferentItem.h"
#include "game/items/ILevelBoard.h"
#include "game/items/ItemTemplate.h"
#include "game/items/NAttr.h"
#include "game/items/NRes.h"
#include "game/items/NVariant.h"
#include "game/items/TemplatesReader.h"
#include "game/items/Unit.h"
#include "game/level/Game.h"
#include "game/level/LevelBoard.h"
#include "game/level/LevelManagers.h"
#include "game/map/GameModeFolder.h"
#include "game/map/LevelsReader.h"
#include "game/map/MapCell.h"
#include "game/map/MapTargetSpares.h"
#include "game/map/PassMap.h"
#include "game/map/SortedItem.h"
#include "game/profile/PlayerProgress.h"
#include "game/profile/ProfileManager.h"
#include "game/profile/UserLevelInfo.h"
#include "game/profile/UserStat.h"
#include "game/world/IPlayerProgress.h"
#include "platform/window/InputScript.h"
#include "script/bridge/NVmItem.h"
#include "script/lib/NPlayer.h"
#include "script/lib/NPrecompileTP.h"
#include "script/services/BitMatrix.h"
#include "script/services/EventsManager.h"
#include "script/services/XmlResource.h"
#include "script/vm/Tinypy.h"
#include "ui/NPyroEffect.h"
#include "ui/XmlAttribute.h"
#include "ui/XmlControl.h"
#include "ui/XmlDialogManager.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Sexy {

namespace {

const char* const kBuildStamp = "Harrowind " __DATE__ " " __TIME__;
const char16_t* const kInitGroup = u"INIT";
const char16_t* const kLoadingScreenGroup = u"LOADING_SCREEN";
// The dialog a level's script opens in the level's first frame.
const char* const kLevelStartDialog = "LevelStartDlg";
// How dark the backdrop under a modal box is (of 255): half, so the level beneath stays readable.
constexpr int32_t kModalBackdropAlpha = 128;

struct MusicStream {
    int id;
    const char16_t* path;
};
const MusicStream kMusicStreams[] = {
    {0, u"res/music/menu.ogg"},   {5, u"res/music/cave.ogg"},   {1, u"res/music/game01.ogg"},
    {2, u"res/music/game02.ogg"}, {3, u"res/music/game03.ogg"}, {4, u"res/music/game04.ogg"},
};

GameApp* gGameApp = nullptr;
// The level game the level-loading thread is building; only that thread sees it before the hand-back.
thread_local Game* tBuildingGame = nullptr;
// Cursor kinds that the level's cursor images replace.
constexpr int kCursorKinds = 13;
plat::InputScript* gInputScript = nullptr;

#ifdef HARROWIND_TEST_SEAMS
void ForwardLogLine(const char* line)
{
    if (gInputScript) gInputScript->OnLogLine(line);
}
#endif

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
    mFirstFrameFonts.reset();
    delete mLoadedGame.exchange(nullptr);
    if (mLevelGame) {
        if (mWidgetManager && mLevelGame->mParent) mWidgetManager->RemoveWidget(mLevelGame);
        delete mLevelGame;
        mLevelGame = nullptr;
    }
    mLevelBoard = yasper::ptr<LevelBoard>();
    // Without a shutdown sequence, the base class's device is still here.
    MapTargetSpares::Release();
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
#ifdef HARROWIND_TEST_SEAMS
    // The played runs' input (test builds only): the game a player gets takes input from the player alone.
    mInputScript = plat::InputScript::FromEnvironment("HARROWIND_INPUT_SCRIPT");
    if (mInputScript) {
        gInputScript = mInputScript.get();
        EngineLogSetObserver(&ForwardLogLine);
        mInputScript->SetScreen([this](const std::string& text) { return ScreenShows(text); });
        EngineLog("Test input script in use");
    }
#endif
    SetTitleW(GetLangText("TITLE_TEXT"));
    SetProductVersionW(GetLangText("TITLE_VERSION"));
    // A question or menu box greys out all it stands over, map and panels alike, still readable beneath.
    if (mWidgetManager) mWidgetManager->mModalBackdropAlpha = kModalBackdropAlpha;

    CreateFades();

    if (!mResourceManager->ParseResourcesFile(u"res/xml/resources.xml")) {
        // Without its resource list the game has no pictures to show, not even the loading screen's.
        const std::string damaged = DamagedArchiveText();
        StopOnError(!damaged.empty() ? damaged
                                     : "The game's resource list \"res/xml/resources.xml\" cannot be read: the game "
                                       "cannot start.");
        return;
    }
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
    // The logos and the loading screen stand still most of the time: frames that show nothing new are not
    // drawn, and the loading threads get the processor.
    SetPresentChangesOnly(true);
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
        for (int id = 0; id <= 5; ++id)
            if (music->HasStream(id)) music->StopStream(id);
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
    // The main menu's text is measured and drawn by its first frame: its fonts are placed here instead.
    for (const char16_t* group : {u"MAIN_MENU", u"MENU"}) mResourceManager->PlaceGroupFonts(group);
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
#ifdef HARROWIND_TEST_SEAMS
    // The start-up stress run's hold (test builds only): loading ends at the step of the opening fade it names.
    if (const char* hold = std::getenv("HARROWIND_LOADING_HOLD"); hold && *hold)
        mLoadingScreen->HoldTweensAt(std::atoi(hold));
#endif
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
    SetPresentChangesOnly(false);

    mProfileManager = std::make_unique<ProfileManager>();
    ProfileManager::SetInstance(mProfileManager.get());
    mDialogsMgr = yasper::ptr<DialogsMgr>(new DialogsMgr(this, GString("UI_SCRIPTS")));

    std::u16string userName;
    if (ReadStoredString(u"UserName", &userName)) mProfileManager->RestoreCurrentUser(userName);
    mDialogsMgr->CallScript("on_create");
    EngineLog(">>> TitleScreenIsFinished COMPLETE <<<");
    mAppLock = new KSysLock();
}

bool GameApp::ScreenShows(const std::string& text)
{
    // "{ID}" stands for the language's text of the id, so that one input plays in every language.
    std::string wanted;
    for (size_t at = 0; at < text.size();) {
        const size_t open = text.find('{', at);
        const size_t close = open == std::string::npos ? open : text.find('}', open);
        if (close == std::string::npos) {
            wanted += text.substr(at);
            break;
        }
        wanted += text.substr(at, open - at) + WStringToString(GetLangText(text.substr(open + 1, close - open - 1)));
        at = close + 1;
    }
    // Only a line of what the player sees counts: "seen" stands among its names, before any text it quotes.
    for (const std::string& line : DescribeScreen(mWidgetManager, mLevelGameOpen ? mLevelGame : nullptr)) {
        const std::string names = line.substr(0, line.find('"')) + " ";
        if ((names.find(" seen ") != std::string::npos || names.find(" seen: ") != std::string::npos) &&
            line.find(wanted) != std::string::npos)
            return true;
    }
    return false;
}

bool GameApp::InputScriptStopped() const
{
    return mInputScript && mInputScript->HasStopped();
}

void GameApp::ShutdownHook()
{
    // A run that ends on an error of its own already fails; otherwise the input's lines still to come
    // can no longer come, and the run fails on them.
    if (mInputScript && !mInputScript->HasStopped() && !EndsOnError() && mInputScript->OnProgramEnd())
        EngineLog("Test input script stopped: %s", mInputScript->GetError().c_str());
    if (mProfileManager && mProfileManager->GetScriptHandle().IsValid())
        mProfileManager->GetScriptHandle()->Call("dispose", ">");
    mTweener.removeAllTweens();
    mFadeOut.reset();
    mFadeUnfade.reset();
    mFadeLevelStart.reset();
    mFadeIn.reset();

    // The level game goes before the player data and the events manager it registered with.
    if (mLevelGame) {
        if (mWidgetManager) mWidgetManager->RemoveWidget(mLevelGame);
        delete mLevelGame;
        mLevelGame = nullptr;
        mLevelGameOpen = false;
        mLevelUi = nullptr;
    }
    // Targets made for a level that never started are device objects: they go while the device is here.
    MapTargetSpares::Release();
    mFirstFrameFonts.reset();
    delete mLoadedGame.exchange(nullptr);
    SetLevelBoard(yasper::ptr<LevelBoard>());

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

void GameApp::PrepareWhileLevelLoads()
{
    SexyAppBase::PrepareWhileLevelLoads();
    // The maps' render targets, which the level's start would make, made while the main thread waits.
    // Not while a level runs on: its maps have theirs, and the targets would only wait for the next level.
    if (!mGameRunning) MapTargetSpares::Prepare();
    // The fonts of the level's first frame have their glyphs placed, and those it draws their pages'
    // pixels painted, on a thread of their own while the level loads, rather than in that frame: the
    // interface's, those of the start dialog the level script opens in that frame (as the dialog file
    // describes it) and the dialogs' shared ones (the buttons' own font among them). Once done, this
    // thread uploads the painted pages. Once a process: the fonts stay with the resource groups and the
    // font manager, which keep them.
    if (!mFirstFrameFontsPrepared) {
        mFirstFrameFontsPrepared = true;
        std::vector<FontPaintAhead::Font> fonts;
        const auto add = [&fonts](const SharedItemRef<SexyFont>& font, bool drawn) {
            if (font.Get()) fonts.push_back({font, drawn});
        };
        const auto addNamed = [&add](const std::string& name, bool drawn) {
            try {
                SharedItemRef<SexyFont> font;
                font.SetBorrowed(GetGlobalFont(name));
                add(font, drawn);
            } catch (const ResourceManagerException&) {
                // A font the manifest lacks: nothing has text in it either.
            }
        };
        for (const MainWidget::FirstFrameFont& entry : MainWidget::FirstFrameFonts()) addNamed(entry.name, entry.drawn);
        if (const XmlDialogManager* dialogs = GetXmlDialogManager())
            for (const std::string& name : dialogs->GetDialogFonts(kLevelStartDialog)) addNamed(name, true);
        SharedItemRef<SexyFont> header;
        SharedItemRef<SexyFont> body;
        Dialog::GetSharedFonts(this, header, body);
        add(body, true);
        add(header, true);
        mFirstFrameFonts = std::make_unique<FontPaintAhead>(std::move(fonts));
    }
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
    // The first frame's fonts painted ahead have their pages uploaded once the thread is done (unless a
    // draw has needed them already).
    if (mFirstFrameFonts && mFirstFrameFonts->IsDone()) {
        mFirstFrameFonts->UploadPainted();
        mFirstFrameFonts.reset();
    }
    mTweener.step(10);
    NPlayer::Instance()->Update();
    if (mDialogsMgr.IsValid()) mDialogsMgr->Update(10);
    if (!mGameRunning) return;
    const yasper::ptr<UserStat> stat = GetUserStat();
    const yasper::ptr<UserLevelInfo> info = GetUserLevelInfo();
    Game* game = mLevelGame;
    if (!stat.IsValid() || !info.IsValid() || !game || game->IsPaused()) return;
    stat->UpdateTime();
    if (const yasper::ptr<EventsManager>& events = EventsManager::Instance(); events.IsValid()) events->Update(10);
    if (stat->inventory.IsValid()) stat->inventory->messages.Update(10);
    game->Update(10);
    mHudViewAfterLoad.Update(*game);
}

bool GameApp::IsFrameWanted()
{
    if (!mDialogsMgr.IsValid() || !mDialogsMgr->IsLoadingLevel()) {
        mLoadingFrameDrawn = false;
        return true;
    }
    const int32_t now = GetEngineTime();
    // A clock that went back counts as time passed.
    const int32_t since = now - mLoadingFrameTime;
    if (mLoadingFrameDrawn && since >= 0 && since < kLoadingFrameMs) return false;
    mLoadingFrameDrawn = true;
    mLoadingFrameTime = now;
    return true;
}

void GameApp::LostFocus()
{
    SexyAppBase::LostFocus();
    Game* game = mLevelGame;
    if (!mLoadingDone || !game) return;
    if (!game->IsPaused() && game->GetBoard().IsValid()) game->GetBoard()->OpenGameMenu();
    // The in-game menu's script pauses through "PauseGame"; the flag holds the game until then.
    game->SetPausedFlag(true);
}

std::u16string GameApp::GetCurrentUserName()
{
    return mProfileManager ? mProfileManager->GetCurrentUserName() : std::u16string();
}

void GameApp::OnClose()
{
    // The board's close path asks the player first while saving is allowed.
    const yasper::ptr<LevelBoard> board = mLevelGame ? mLevelGame->GetBoard() : yasper::ptr<LevelBoard>();
    if (board.IsValid()) {
        board->RequestClose();
        return;
    }
    // The menus ask the question their Exit button asks: a close is no quieter way out than Exit. Before
    // the menus are up (the logo, the loading screen) there is nothing to ask with.
    if (mDialogsMgr.IsValid() && !IsShuttingDown()) {
        mDialogsMgr->AskToClose();
        return;
    }
    CloseWithoutAsking();
}

void GameApp::TryToClose()
{
    if (mDialogsMgr.IsValid()) {
        mDialogsMgr->TryToClose();
        return;
    }
    CloseWithoutAsking();
}

void GameApp::CloseWithoutAsking()
{
    KMiscTools::pause(100, false);
    Shutdown();
}

void GameApp::DumpCrashInfo()
{
    DumpLevel();
}

Game* GameApp::GetLevelGameObject() const
{
    return tBuildingGame ? tBuildingGame : mLevelGame;
}

bool GameApp::IsLevelGameRunning() const
{
    const Game* game = GetLevelGameObject();
    return game && !game->GetPaused();
}

ILevelHud* GameApp::GetHud()
{
    Game* game = GetLevelGameObject();
    return game ? game->GetHud() : nullptr;
}

void GameApp::SetLevelBoard(const yasper::ptr<LevelBoard>& board)
{
    mLevelBoard = board;
    ILevelBoard::SetCurrentGameBoard(board.get());
}

yasper::ptr<DialogsMgr> GameApp::GetDialogsMgr()
{
    return mDialogsMgr;
}

ILevelBoard* GameApp::GetCurrentGameBoard() const
{
    return GetLevelGameObject() || mLevelGameOpen ? ILevelBoard::GetCurrentGameBoard() : nullptr;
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
    if (Game* game = GetLevelGameObject()) game->DumpCrashInfo();
}

void GameApp::ApplyRedGemBonus()
{
    if (LevelBoard* board = GetLevelBoard()) board->ApplyRedGemBonus();
}

void GameApp::TimeIsUp()
{
    if (LevelBoard* board = GetLevelBoard()) board->TimeIsUp();
}

void GameApp::ReadLevelSettings(int32_t sublevel, int32_t episode, int32_t level,
                                AvHashDict<std::string, std::string>& out)
{
    // The same folder the level reader reads the level from.
    IPlayerProgress* progress = IPlayerProgress::Get();
    const AvString folder = progress          ? progress->GetGameModeFolder()
                            : mProfileManager ? AvString(mProfileManager->GetUserInfo("game_mode_folder"))
                                              : AvString();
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
    return GetLevelGameObject() || mLevelGameOpen ? UserStat::Instance() : yasper::ptr<UserStat>();
}

yasper::ptr<UserLevelInfo> GameApp::GetUserLevelInfo()
{
    return GetLevelGameObject() || mLevelGameOpen ? UserLevelInfo::Instance() : yasper::ptr<UserLevelInfo>();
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
    EngineLog("Open level: %d-%d", episode, level);
    // A second level game over the same global stock and board slot would corrupt the open one.
    if (mLevelGame || mLevelGameOpen || mLoadedGame.load()) {
        EngineLog("GameApp::OpenLevel: refused, a level game is open");
        return false;
    }
    // The level scripts build their interface object on the in-level interface; a build without the
    // interface library cannot run them.
    if (!Game::HudFactory()) {
        EngineLog("GameApp::OpenLevel: no in-level interface is installed, the level cannot be opened");
        return false;
    }
    // The level's pictures are decoded while the board's construction pauses, for the level's group load
    // to take up (see ResourceManager::DecodeGroupAhead). The group's name is read quietly here: the
    // settings file is read again, and any trouble with it logged, where the level reads it.
    AvString group;
    {
        const EngineLogThreadMute quiet;
        if (!LevelsReader::ReadResourceGroupName(episode, level, &group)) group = AvString();
    }
    // With them, the fonts of the in-level interface, which its first frame measures and draws.
    if (mResourceManager)
        mResourceManager->DecodeGroupAhead(std::u16string(group.begin(), group.end()), u"INGAME_INTERFACE");
    mLevelLoadFailure.clear();
    const bool built = BuildLevelGame([this, episode, level](Game& game) {
        if (game.PreStart(episode, level, 0, true)) return true;
        mLevelLoadFailure = game.GetLoadFailureTextId();
        EngineLog("GameApp::OpenLevel: level %d-%d could not be prepared", episode, level);
        return false;
    });
    // A level that failed before its group's load leaves its pictures to no one.
    if (mResourceManager) mResourceManager->DropDecodeAhead();
    return built;
}

bool GameApp::BuildLevelGame(const std::function<bool(Game&)>& prepare)
{
    mGameStarted = false;
    auto* game = new Game(this);
    game->LoadStaticData();
    game->SetVisible(true);
    tBuildingGame = game;
    bool built = false;
    try {
        built = prepare(*game);
    } catch (const tinypy::tp_interrupted&) {
        // The level's machine was stopped (the program is closing) where no script call catches it.
        EngineLog("GameApp: the level's preparation stopped: its script machine was interrupted");
    }
    if (!built) game->Teardown();
    tBuildingGame = nullptr;
    if (!built) {
        delete game;
        return false;
    }
    mLoadedGame.store(game);
    return true;
}

bool GameApp::LoadSavedGame()
{
    // As OpenLevel: one level game at a time, and its interface comes from the interface library.
    if (mLevelGame || mLevelGameOpen || mLoadedGame.load()) {
        EngineLog("GameApp::LoadSavedGame: refused, a level game is open");
        return false;
    }
    if (!Game::HudFactory() || !Game::HudRecordSerializer()) {
        EngineLog("GameApp::LoadSavedGame: no in-level interface is installed, the saved game cannot be loaded");
        return false;
    }
    // A failed load has let go of everything it read; the game is deleted and never handed back.
    mLevelLoadFailure.clear();
    return BuildLevelGame([this](Game& game) {
        if (game.PreLoad()) return true;
        mLevelLoadFailure = game.GetLoadFailureTextId();
        EngineLog("GameApp::LoadSavedGame: the saved game could not be loaded");
        return false;
    });
}

std::string GameApp::TakeLevelLoadFailure()
{
    std::string failure;
    failure.swap(mLevelLoadFailure);
    return failure;
}

void GameApp::PrepareDialogsForSave(NVm* levelVm)
{
    if (mDialogsMgr.IsValid()) mDialogsMgr->PrepareSerialization(levelVm);
}

void GameApp::RestoreDialogsAfterLoad(NVm* levelVm)
{
    if (mDialogsMgr.IsValid()) mDialogsMgr->RestoreAwaitingDialogs(levelVm);
}

void GameApp::OnLevelHandBack()
{
    Game* game = mLoadedGame.exchange(nullptr);
    if (!game) return;
    mLevelGame = game;
    mLevelGameOpen = true;
    mLevelUi = game;
    // The state a saved game came back with, to compare with the record its save wrote.
    if (IsDebugMode() && game->GetBoard().IsValid() && game->GetBoard()->loadedFromSave) {
        LogLevelState("after load", *game);
        mHudViewAfterLoad.Start();
    }
}

void GameApp::DebugF9()
{
    if (!mLevelGame) return;
    LogLevelState("key", *mLevelGame);
    LogLevelView("key", *mLevelGame);
    LogHudView("key", *mLevelGame);
}

void GameApp::TakeScreenshot()
{
    SexyAppBase::TakeScreenshot();
    if (!IsDebugMode()) return;
    if (!mLevelGame) {
        if (WidgetManager* widgets = GetWidgetManager()) LogMenusView("screenshot", *widgets);
        return;
    }
    LogLevelView("screenshot", *mLevelGame);
    LogHudView("screenshot", *mLevelGame);
}

void GameApp::StartLoadedGame()
{
    Game* game = mLevelGame;
    if (!game) {
        EngineLog("GameApp::StartLoadedGame: no level game was built");
        return;
    }
    game->Resize(0, 0, mWidth, mHeight);
    if (mWidgetManager) {
        mWidgetManager->AddWidget(game);
        mWidgetManager->SetFocus(game);
    }
    mGameStarted = true;
    game->Start(true);
    mGameRunning = true;
    // What the level's first frame would upload between its draws is uploaded before they begin, so that
    // the frame only draws: the pictures the open left waiting, and the pages of the fonts painted ahead
    // (once their thread is done with them).
    if (mResourceManager) mResourceManager->UploadWaitingPictures(std::numeric_limits<double>::infinity());
    if (mFirstFrameFonts) {
        mFirstFrameFonts->FinishAndUpload();
        mFirstFrameFonts.reset();
    }
    // What was made ahead and not taken by the first frame goes back after it.
    EndUploadStorageAheadAfterFrame();
}

void GameApp::StopGame()
{
    mGameRunning = false;
    mHudViewAfterLoad.Stop();
    Game* game = mLevelGame;
    if (game) {
        game->Teardown();
        if (mWidgetManager && game->mParent) mWidgetManager->RemoveWidget(game);
    }
    mLevelGame = nullptr;
    mLevelGameOpen = false;
    mLevelUi = nullptr;
    delete game;
    SetLevelBoard(yasper::ptr<LevelBoard>());
    NPlayer::Instance()->StopAllSounds();
}

void GameApp::StartUnfade()
{
    if (!mFadeUnfade) return;
    ScreenFade() = 255.0f;
    mTweener.addTween(*mFadeUnfade);
}

void GameApp::RestartScreenFade()
{
    // Finished tweens have already left the tweener, so only the level-start fade needs starting.
    if (!mFadeLevelStart) return;
    ScreenFade() = 255.0f;
    mTweener.addTween(*mFadeLevelStart);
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
    if (!AreCustomCursorsEnabled()) return;
    for (int kind = 0; kind < kCursorKinds; ++kind) SetCursorImage(kind, mCursorImage);
}

void GameApp::ApplyMoveCursorImage()
{
    if (!AreCustomCursorsEnabled()) return;
    for (int kind = 0; kind < kCursorKinds; ++kind) SetCursorImage(kind, mCursorMoveImage);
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

bool GameApp::GetDialogsDebugInfo(std::u16string* text)
{
    return mDialogsMgr.IsValid() && mDialogsMgr->GetDebugInfo(text);
}

void GameApp::StartSublevelFade(int32_t locationIndex)
{
    EngineLog("Start sublevel fade (subindex = %d)", locationIndex);
    LevelBoard* board = GetLevelBoard();
    if (!board) return;
    const std::string fonSound = board->GetLevelSetting("fon_sound");
    AvHashDict<std::string, std::string> settings;
    ReadLevelSettings(locationIndex, board->GetEpisodeIndex(), board->GetLevelIndex(), settings);
    std::string levelType;
    settings.TryGet("level_type", &levelType);
    // The main location is never a cave, whatever its settings say.
    if (levelType == "underlevel" && locationIndex != 0)
        NPlayer::Instance()->PlayCaveMusic();
    else
        NPlayer::Instance()->PlayNextMusic();
    std::string nextFonSound;
    settings.TryGet("fon_sound", &nextFonSound);
    if (fonSound != nextFonSound) NPlayer::Instance()->StopFonSound();
    // A first entry starts the location's map in the frame the fade-out ends: what its surfaces need is
    // readied now, during the fade, so that frame is not the one long frame of the switch.
    AvArray<int32_t> loaded;
    board->GetLocationIndices(&loaded);
    if (std::find(loaded.begin(), loaded.end(), locationIndex) == loaded.end()) {
        PassMap::PrepareSurfacesAhead(settings);
        PassMap::PrepareCellsAhead(settings);
    }
    mSublevelFadeRunning = true;
    mSublevelTarget = locationIndex;
    mTweener.removeAllTweens();
    if (mFadeOut) mTweener.addTween(*mFadeOut);
}

void GameApp::OnTweenComplete(tween::TweenerParam& param)
{
    // A fade starts from wherever the screen fade stands, and a fade begun while another ran must still be
    // recognised, or the input block of the sublevel fade would never end: start values are not compared.
    if (mFadeOut && param.IsSameTween(*mFadeOut)) {
        if (LevelBoard* board = GetLevelBoard()) board->SwitchLocation(mSublevelTarget);
        mTweener.removeAllTweens();
        if (mFadeIn) mTweener.addTween(*mFadeIn);
    } else if (mFadeIn && param.IsSameTween(*mFadeIn)) {
        mSublevelFadeRunning = false;
    }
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
