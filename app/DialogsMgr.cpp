#include "app/DialogsMgr.h"

#include "app/DialogScriptClass.h"
#include "app/GameApp.h"
#include "app/TPDialog.h"
#include "engine/EngineLog.h"
#include "engine/KMiscTools.h"
#include "engine/KSysThread.h"
#include "framework/widgets/AutoCrit.h"
#include "framework/widgets/WidgetManager.h"
#include "game/items/ILevelBoard.h"
#include "game/items/NRes.h"
#include "game/level/Game.h"
#include "game/level/ILevelUi.h"
#include "game/profile/ProfileManager.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/RichText.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpDicts.h"
#include "script/services/FSMScriptClass.h"
#include "script/services/SignalsScriptClass.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Sexy {

using namespace tinypy;

namespace {

// The highest numbers of a level and of an episode that the loading thread's parameter can hold.
constexpr int32_t kMaxLevelNumber = 99;
constexpr int32_t kMaxEpisodeNumber = (INT32_MAX - kMaxLevelNumber) / 100;

// Whether the registry holds the dialog under the name it was given when it was shown.
bool IsRegisteredDialog(WidgetManager* widgets, const TPDialog* dialog)
{
    if (dialog->registryName.empty()) return false;
    const auto found = widgets->mDialogsByName.find(dialog->registryName);
    return found != widgets->mDialogsByName.end() && found->second == dialog;
}

}  // namespace

DialogsMgr::DialogsMgr(GameApp* app, const AvString& modules) : mApp(app)
{
    EngineLog("DialogsMgr ctor >");
    mVm = std::make_unique<NVm>();
    mVm->Init();
    mSaveAllowed = false;
    mThread = nullptr;
    mAwaiting = false;
    mScript = yasper::ptr<NVmItem>(new NVmItem());
    mScript->SetNVm(mVm.get());

    RegisterSignalsClass(mVm.get());
    RegisterFSMClass(mVm.get());
    // The amounts class is made here and registered under its name, so that amounts handed to the
    // scripts (GetCurrentRes, GetTemplateRes) find their class.
    TpRegisterClass(mVm->GetMachine(), "NRes_class", NRes::RegisterScriptClass(mVm.get()));
    ProfileManager::RegisterScriptClass(mVm.get());
    RegisterScriptClass(mVm.get());
    RegisterDialogScriptClass(mVm.get());

    EngineLog("Loading UI_SCRIPTS");
    mVm->LoadModule(modules);
    EngineLog("Complete loading UI_SCRIPTS");

    mStates.SetReceiver(this);
    mStates.msgSystem = &mMsgs;
    mMsgs.AddListener(this);
    mSignals.SetMsgSystem(&mMsgs);

    const tp_obj self = WrapItemAsTpData(mVm.get(), mScript.GetRawPointer(), this, kDialogsMgrMagic);
    ProfileManager* profiles = ProfileManager::Instance();
    const tp_obj profileValue =
        profiles ? WrapItemAsTpData(mVm.get(), profiles->GetScriptHandle().GetRawPointer(), profiles, kItemMagic)
                 : tp_None;
    tp_obj dlg = tp_None;
    mVm->Call("dlg_mgr", "create_dlg_mgr", "tt>t", self, profileValue, &dlg);
    mVm->SetBuiltin("DLG", dlg);
    EngineLog("DialogsMgr ctor <");
}

DialogsMgr::~DialogsMgr()
{
    if (mThread) {
        mThread->waitForCompletion();
        delete mThread;
        mThread = nullptr;
    }
    mMsgs.RemoveAllListeners();
    mSignals.SetMsgSystem(nullptr);
    mStates.msgSystem = nullptr;
    // The handle goes before the machine that holds its twin.
    mScript = yasper::ptr<NVmItem>();
    mVm.reset();
}

void DialogsMgr::CallScript(const char* method)
{
    if (mScript.IsValid()) mScript->Call(method, ">");
}

void DialogsMgr::OpenDialog(const AvString& name, const AvString& param, const VariantDict& params)
{
    if (!mScript.IsValid() || !mScript->IsInitialized() || !mVm) return;
    tp_machine* tp = mVm->GetMachine();
    // The three values are new to this machine: kept from the collector until the call has them.
    const int32_t place = tp_push_root(tp, tp_None);
    const tp_obj nameValue = tp_make_string_copy(tp, name.data(), static_cast<int32_t>(name.size()));
    tp_push_root(tp, nameValue);
    const tp_obj paramValue = tp_make_string_copy(tp, param.data(), static_cast<int32_t>(param.size()));
    tp_push_root(tp, paramValue);
    const tp_obj paramsValue = VariantDictToTp(tp, &params);
    tp_push_root(tp, paramsValue);
    mScript->Call("Open_dialog", "ttt>", nameValue, paramValue, paramsValue);
    tp_pop_roots(tp, place);
}

bool DialogsMgr::GetDebugInfo(std::u16string* text)
{
    if (!mScript.IsValid() || !mScript->IsInitialized() || !mVm) return false;
    tp_machine* tp = mVm->GetMachine();
    const int32_t place = tp_push_root(tp, tp_None);
    tp_obj list = tp_None;
    mScript->Call("Get_debug_dlg_info", ">t", &list);
    tp_push_root(tp, list);
    *text = CreateStrFromTP(tp, list);
    tp_pop_roots(tp, place);
    return true;
}

void DialogsMgr::Update(int dt)
{
    if (IsAwaiting()) EngineDebugLog("PREAWAITING EVENT");
    AutoCrit app(mApp ? mApp->GetAppLock() : nullptr);
    {
        AutoCrit own(mLock);
        mStates.Update(dt);
        mMsgs.Update(dt);
        mSignals.Update(dt);
        if (mAwaiting) EngineDebugLog("AFTERAWAITING EVENT");
    }
    if (mScript.IsValid()) mScript->Call("on_update", "i>", dt);
}

void DialogsMgr::SendMsg(const AvString& name, const AvString& param1, const AvString& param2, const Params* params)
{
    EngineLog("DialogsMgr::SendMsg: %s - %s - %s", name.c_str(), param1.c_str(), param2.c_str());
    {
        AutoCrit app(mApp ? mApp->GetAppLock() : nullptr);
        AutoCrit own(mLock);
        mMsgs.SendMsg(name, param1, param2, params);
    }
    EngineLog("DialogsMgr::SendMsg <<<");
}

void DialogsMgr::OnMsg(const AvString& name, const AvString& param1, const AvString& param2, const Params& params)
{
    EngineLog("DialogsMgr message: %s - %s - %s", name.c_str(), param1.c_str(), param2.c_str());
    if (name == "switch_to_build_mode") {
        // The level board takes it; without a level it goes nowhere. The script never sees it.
        if (ILevelUi* level = mApp ? mApp->GetLevelUi() : nullptr) level->OnBoardMessage(name, param1, Params());
        return;
    }
    if (name == "level_loading_complete") {
        KSysThread* finished = nullptr;
        {
            AutoCrit own(mLock);
            mAwaiting = false;
            finished = mThread;
            mThread = nullptr;
        }
        delete finished;
        // From here on the main thread sees the level game the thread built (none after a failure).
        if (mApp) mApp->OnLevelHandBack();
    }
    if (!mScript.IsValid()) return;
    tp_machine* tp = mVm->GetMachine();
    const tp_obj dict = StrDictToTp(tp, &params);
    mScript->Call("on_msg", "ssst>", std::string(name), std::string(param1), std::string(param2), dict);
}

tp_obj DialogsMgr::CreateDlg(const std::string& xmlId, const std::string& dialogName, tp_obj params)
{
    // A level's open comes from the level choice: while the player chooses, what the open would make first is
    // readied (the back end's storage ahead, rather than at start-up, where the main menu would carry its
    // memory; the dialogs' shared fonts).
    if (xmlId == "LevelChoiceDlg" && mApp) mApp->ReadyForLevelOpen();
    auto* dialog = new TPDialog(this, xmlId, dialogName);
    if (!dialog->IsLoaded()) {
        EngineLog("CreateDlg: no dialog description '%s'", xmlId.c_str());
        delete dialog;
        return tp_None;
    }
    const tp_obj wrapped = WrapItemAsTpData(mVm.get(), dialog->GetScriptItem().GetRawPointer(), dialog, kDialogMagic);
    tp_obj result = tp_None;
    mScript->Call("Create_dlg_wrapper", "stt>t", dialogName, wrapped, params, &result);
    return result;
}

void DialogsMgr::AddDialog(TPDialog* dialog, bool fade)
{
    if (!dialog || !mApp || !mApp->GetWidgetManager()) return;
    WidgetManager* widgets = mApp->GetWidgetManager();
    // Registered as a dialog, so that the widget manager counts it (the in-level interface keeps its
    // move zones quiet while one is open), reports the mouse to the newest one and, for a modal one,
    // cuts off the input of what lies behind it. The registry replaces a dialog of the same name by
    // deleting it, which would leave its script object holding a deleted dialog: a second dialog of a
    // shown dialog's name is registered under a name of its own. A dialog shown again stays as it is.
    if (!IsRegisteredDialog(widgets, dialog)) {
        std::string name = dialog->mName;
        for (int32_t copy = 2; widgets->mDialogsByName.count(name) != 0; ++copy)
            name = dialog->mName + "#" + std::to_string(copy);
        dialog->registryName = name;
        widgets->AddDialog(name, dialog);
    }
    widgets->SetFocus(dialog);
    if (ILevelUi* level = mApp->GetLevelUi()) level->ResetHoverItem();
    if (fade) {
        mApp->StartUnfade();
    } else {
        mApp->ScreenFade() = 0.0f;
    }
    dialog->SetVisible(!dialog->hiddenAtStart);
}

void DialogsMgr::CloseDialog(TPDialog* dialog)
{
    if (!dialog || !mApp) return;
    if (ILevelUi* level = mApp->GetLevelUi()) level->PostInterfaceMessage("on_dlg_closed", dialog->GetClassName());
    WidgetManager* widgets = mApp->GetWidgetManager();
    // The registry removes a shown dialog (handing back the input a modal one took) and deletes it after
    // the current pass; a dialog that was never shown is disposed of the same way.
    if (widgets && IsRegisteredDialog(widgets, dialog)) {
        widgets->KillDialog(dialog->registryName);
        return;
    }
    if (widgets && dialog->mManager) widgets->RemoveWidget(dialog);
    mApp->DeferDeleteWidget(dialog);
}

void DialogsMgr::AllowSingleDialogs(bool allow)
{
    EngineLog("DialogsMgr::AllowSingleDialogs >>>");
    {
        AutoCrit app(mApp ? mApp->GetAppLock() : nullptr);
        const bool value = allow && mApp && mApp->IsGameStarted();
        if (mScript.IsValid()) mScript->Call("Allow_single_dialogs", "b>", value);
    }
    EngineLog("DialogsMgr::AllowSingleDialogs <<<");
}

void DialogsMgr::TryToClose()
{
    if (mSaveAllowed) {
        AskToClose();
        return;
    }
    KMiscTools::pause(100, false);
    if (mApp) mApp->Shutdown();
}

void DialogsMgr::AskToClose()
{
    CallScript("Show_try_to_close_dlg");
}

void DialogsMgr::PrepareSerialization()
{
    ILevelBoard* board = mApp ? mApp->GetCurrentGameBoard() : nullptr;
    if (board && board->GetNVm()) PrepareSerialization(board->GetNVm());
}

void DialogsMgr::RestoreAwaitingDialogs()
{
    ILevelBoard* board = mApp ? mApp->GetCurrentGameBoard() : nullptr;
    if (board && board->GetNVm()) RestoreAwaitingDialogs(board->GetNVm());
}

void DialogsMgr::PrepareSerialization(NVm* levelVm)
{
    if (!levelVm || !mScript.IsValid()) return;
    tp_obj waiting = tp_None;
    mScript->Call("prepare_serialization", ">t", &waiting);
    AvArray<StrDict> dialogs;
    TPToArrayStrDict(mVm->GetMachine(), waiting, &dialogs);
    const tp_obj copy = ArrayStrDictToTp(levelVm->GetMachine(), &dialogs);
    levelVm->Call("level_board", "Set_awaiting_dlg_info", "t>", copy);
}

void DialogsMgr::RestoreAwaitingDialogs(NVm* levelVm)
{
    if (!levelVm || !mScript.IsValid()) return;
    // A saved game is read on the level-loading thread, and the copy is made in the user-interface
    // machine, which the main thread runs under the application lock: the whole restore holds it too.
    AutoCrit app(mApp ? mApp->GetAppLock() : nullptr);
    tp_obj waiting = tp_None;
    levelVm->Call("level_board", "Get_awaiting_dlg_info", ">t", &waiting);
    AvArray<StrDict> dialogs;
    TPToArrayStrDict(levelVm->GetMachine(), waiting, &dialogs);
    const tp_obj copy = ArrayStrDictToTp(mVm->GetMachine(), &dialogs);
    mScript->Call("deserialization", "t>", copy);
}

bool DialogsMgr::IsLoadingLevel()
{
    AutoCrit own(mLock);
    return mThread != nullptr;
}

bool DialogsMgr::IsAwaiting()
{
    AutoCrit own(mLock);
    return mAwaiting;
}

bool DialogsMgr::OnThreadStart(int32_t episode, int32_t level, bool fromSave)
{
    EngineLog("DialogsMgr::OnThreadStart >>>");
    AutoCrit app(mApp ? mApp->GetAppLock() : nullptr);
    AutoCrit own(mLock);
    EngineLog("Start new thread %d, %d", episode, level);
    if (mApp && mApp->IsShuttingDown()) return false;
    // A second level built over the same global stock would corrupt the first.
    if (mThread || mAwaiting || (mApp && mApp->IsLevelGameOpen())) {
        EngineLog("DialogsMgr::OnThreadStart: refused, a level is loading or open");
        return false;
    }
    // The thread's parameter names the level as episode*100+level, negated for a saved game: numbers it
    // cannot hold (a saved game's damaged header) name no level, and are refused before any thread.
    if (episode < 1 || episode > kMaxEpisodeNumber || level < 1 || level > kMaxLevelNumber) {
        char reason[128];
        std::snprintf(reason, sizeof reason, "%s names no level of the game (%d_%d)",
                      fromSave ? "the saved game" : "the level asked for", episode, level);
        EngineLog("DialogsMgr::OnThreadStart: refused, %s", reason);
        mAwaiting = true;
        mMsgs.SendMsg("level_loading_complete", "error", fromSave ? Game::RefusalTextId(reason) : "", nullptr);
        return false;
    }
    mAwaiting = false;
    const int32_t param = fromSave ? -(episode * 100 + level) : episode * 100 + level;
    // Pictures the previous level let go of stay until the new one has taken what it reuses, also
    // through the turn in which the thread is made.
    if (mApp) mApp->SetLevelLoaderStarting(true);
    auto* thread = new KSysThread(&DialogsMgr::LoadingGameThread, this, param);
    if (!thread->hasHandle()) {
        delete thread;
        if (mApp) mApp->SetLevelLoaderStarting(false);
        EngineLog("DialogsMgr::OnThreadStart: the loading thread could not be made");
        mAwaiting = true;
        mMsgs.SendMsg("level_loading_complete", "error", "", nullptr);
        return false;
    }
    mThread = thread;
    mThread->setPriority(-1);
    EngineLog("DialogsMgr::OnThreadStart <<<");
    return true;
}

bool DialogsMgr::BuildLevel(int32_t param)
{
    if (mLevelBuilder) return mLevelBuilder(param);
    if (!mApp) return false;
    const int32_t index = std::abs(param);
    return param < 0 ? mApp->LoadSavedGame() : mApp->OpenLevel(index / 100, index % 100);
}

void DialogsMgr::LoadingGameThread(void* manager, int32_t param)
{
    auto* self = static_cast<DialogsMgr*>(manager);
    GameApp* app = self->mApp;
    if (app) app->SetLevelLoaderRunning(true);
    EngineLog("LoadingGameThread started");
    const auto shuttingDown = [app] { return app && app->IsShuttingDown(); };
    if (shuttingDown()) {
        if (app) app->SetLevelLoaderRunning(false);
        return;
    }
    const int32_t index = std::abs(param);
    const bool built = self->BuildLevel(param);
    if (shuttingDown()) {
        if (app) app->SetLevelLoaderRunning(false);
        return;
    }
    self->OnThreadComplete(built);
    if (app) app->SetLevelLoaderRunning(false);
    EngineLog("LoadingGameThread completed");
    EngineLog("(episode:%d, level:%d, index:%d)", index / 100, index % 100, index);
}

void DialogsMgr::OnThreadComplete(bool succeeded)
{
    EngineLog("DialogsMgr::OnThreadComplete >>>");
    {
        AutoCrit app(mApp ? mApp->GetAppLock() : nullptr);
        AutoCrit own(mLock);
        mAwaiting = true;
        // A failed load's reason goes with it, for the main menu to show.
        const std::string reason = succeeded || !mApp ? std::string() : mApp->TakeLevelLoadFailure();
        SendMsg("level_loading_complete", succeeded ? "" : "error", AvString(reason.c_str()), nullptr);
    }
    EngineLog("DialogsMgr::OnThreadComplete <<<");
}

}  // namespace Sexy
