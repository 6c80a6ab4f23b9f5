#pragma once
// The dialog manager: owns the user-interface script machine and its dialog-manager script object,
// creates, shows and closes the script dialogs, queues messages for the script and runs the
// level-loading thread.
//
// Threads: the level-loading thread posts its hand-back ("level_loading_complete") while the main thread
// updates; the message queue, the thread pointer and the awaiting flag are guarded by the manager's own
// lock (and the application lock once it exists), taken by Update, SendMsg, OnThreadStart and
// OnThreadComplete.

#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "engine/KSysLock.h"
#include "platform/yasper.h"
#include "script/bridge/TpDicts.h"
#include "script/services/EventListener.h"
#include "script/services/IMsgListener.h"
#include "script/services/IStatesReceiverStr.h"
#include "script/services/NMsgSystem.h"
#include "script/services/NSignalsSystem.h"
#include "script/services/NStateMachineStr.h"
#include "script/vm/Tinypy.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class KSysThread;

namespace Sexy {

class GameApp;
class NVm;
class NVmItem;
class TPDialog;

class DialogsMgr : public EventListener, public IMsgListener, public IStatesReceiverStr {
public:
    using Params = AvHashDict<std::string, std::string>;
    // Builds the level for the thread parameter (episode * 100 + level, negated for a saved game);
    // false when the level could not be built.
    using LevelBuilder = std::function<bool(int32_t param)>;

    // Builds the user-interface machine from the modules of the ';'-separated list (the string global
    // "UI_SCRIPTS") and runs "create_dlg_mgr" of its module "dlg_mgr".
    DialogsMgr(GameApp* app, const AvString& modules);
    ~DialogsMgr() override;
    DialogsMgr(const DialogsMgr&) = delete;
    DialogsMgr& operator=(const DialogsMgr&) = delete;

    void Update(int dt) override;
    void SendMsg(const AvString& name, const AvString& param1, const AvString& param2, const Params* params);
    void OnMsg(const AvString& name, const AvString& param1, const AvString& param2, const Params& params) override;

    // Creates a script dialog from the dialog description xmlId and hands it to the script's
    // "Create_dlg_wrapper"; None (logged) when the description does not exist.
    tinypy::tp_obj CreateDlg(const std::string& xmlId, const std::string& dialogName, tinypy::tp_obj params);
    void AddDialog(TPDialog* dialog, bool fade);
    void CloseDialog(TPDialog* dialog);
    void AllowSingleDialogs(bool allow);
    void TryToClose();
    // The script's question before the program ends ("Show_try_to_close_dlg"): in a level, or at the menus.
    void AskToClose();

    // The dialogs that wait to be shown, around saving and loading a level: the script's list goes to
    // the level script's "Set_awaiting_dlg_info" of module "level_board", and back from its
    // "Get_awaiting_dlg_info". The level's script machine is the current board's; without a board
    // nothing happens.
    void PrepareSerialization();
    void RestoreAwaitingDialogs();
    void PrepareSerialization(NVm* levelVm);
    void RestoreAwaitingDialogs(NVm* levelVm);

    // The level-loading thread. A start is refused (logged) while another load runs or waits for its
    // hand-back, or while a level game is open.
    bool OnThreadStart(int32_t episode, int32_t level, bool fromSave);
    void OnThreadComplete(bool succeeded);
    static void LoadingGameThread(void* manager, int32_t param);
    bool IsLoadingLevel();
    bool IsAwaiting();
    void SetLevelBuilder(LevelBuilder builder) { mLevelBuilder = std::move(builder); }

    // The script object's method with no arguments (">").
    void CallScript(const char* method);
    // "Open_dialog" of the script object ("ttt>"): the name, the parameter and the values as a new
    // dictionary of this machine. Nothing before the script object exists.
    void OpenDialog(const AvString& name, const AvString& param, const VariantDict& params);
    // The rich text of the script object's "Get_debug_dlg_info" (">t"); false before the script object exists.
    bool GetDebugInfo(std::u16string* text);
    // "__init__" of "DialogsMgr_class": binds the script object and its "Signals".
    void AttachScriptObject(tinypy::tp_obj self);
    static void RegisterScriptClass(NVm* vm);

    bool IsSaveAllowed() const { return mSaveAllowed; }
    void SetSaveAllowed(bool allowed) { mSaveAllowed = allowed; }
    NVm* GetVm() const { return mVm.get(); }
    const yasper::ptr<NVmItem>& GetScriptItem() const { return mScript; }
    NMsgSystem& GetMsgSystem() { return mMsgs; }
    NSignalsSystem& GetSignals() { return mSignals; }
    GameApp* GetApp() const { return mApp; }

private:
    bool BuildLevel(int32_t param);

    NStateMachineStr mStates;
    yasper::ptr<NVmItem> mScript;
    std::unique_ptr<NVm> mVm;
    NMsgSystem mMsgs;
    NSignalsSystem mSignals;
    bool mSaveAllowed = false;
    KSysThread* mThread = nullptr;
    bool mAwaiting = false;
    GameApp* mApp;
    KSysLock mLock;
    LevelBuilder mLevelBuilder;
};

}  // namespace Sexy
