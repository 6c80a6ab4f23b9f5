#pragma once
// The common base of the five level managers (units, buildings, tasks, events, quests). Each manager is a
// native object paired with one script object, an instance of its manager script class, which holds most
// of the manager's rules. The base gives every manager:
// - the handle of its script twin, made when the level script's "create_mgr" calls the class with the
//   data value of MakeScriptData (the class's "__init__" stores it and runs AttachSignals);
// - a string state machine, a message queue delivered to the script's "on_msg" and timed signals that
//   post into that queue; the queue also receives every global event ("global_event");
// - the per-tick cadence: "on_update" on every 2nd Update and "on_rare_update" on every 50th, and Reset
//   ("Reset_cache"), which the board calls after all managers have updated;
// - the saved form of that state.
//
// The board owns its managers through counted pointers and reaches them on the main thread; they are
// created and paired on the level-loading thread before the level starts.

#include "core/AvString.h"
#include "framework/widgets/IFree.h"
#include "platform/yasper.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/TpDicts.h"
#include "script/services/EventListener.h"
#include "script/services/IMsgListener.h"
#include "script/services/IStatesReceiverStr.h"
#include "script/services/NMsgSystem.h"
#include "script/services/NSignalsSystem.h"
#include "script/services/NStateMachineStr.h"
#include "script/vm/Tinypy.h"
#include "serialize/ISerializeItem.h"

#include <cstdint>

namespace Sexy {

class ILevelBoard;
class SerializeContainer;

class BaseManager : public EventListener,
                    public IMsgListener,
                    public IStatesReceiverStr,
                    public ISerializeItem,
                    public IFree {
public:
    // The cadences of Update: "on_update" every 2nd call, "on_rare_update" every 50th.
    static constexpr int32_t kUpdateEvery = 2;
    static constexpr int32_t kRareUpdateEvery = 50;

    // Registers the message queue with the global events manager for the manager's whole life.
    BaseManager();
    ~BaseManager() override;
    BaseManager(const BaseManager&) = delete;
    BaseManager& operator=(const BaseManager&) = delete;

    virtual void SetOwner(ILevelBoard* board) { owner = board; }
    ILevelBoard* GetOwner() const { return owner; }
    // The script's "Reset_cache"; nothing native is cleared.
    virtual void Reset();
    // Steps the state machine, counts the tick; on even ticks delivers the queue and steps the signals
    // by 2*dt and calls "on_update"(2*dt); on every 50th tick then "on_rare_update"(50*dt).
    void Update(int dt) override;
    virtual const char* GetTypeName() const { return "Manager"; }

    // Delivers one queued message to the script's "on_msg" (name, param1, param2, dict of the params).
    void OnMsg(const AvString& name, const AvString& param1, const AvString& param2, const StrDict& params) override;

    // Posts a message into the queue; the script receives it on a later even tick.
    void SendMsg(const AvString& name, const AvString& param1, const AvString& param2, const StrDict* params);

    // The counted script handle (never null).
    yasper::ptr<NVmItem> GetVmItem() const { return script; }

    // Makes the manager scriptable on the board: sets the owner, attaches the handle to the board's
    // script machine and returns the data value (magic 1000) that "create_mgr" passes to the manager's
    // class. None when the board has no script machine.
    virtual tinypy::tp_obj MakeScriptData(ILevelBoard* board);
    // The data value a saved game's script part rebuilds the manager's twin with ("GetCDataByUIID"):
    // the manager made scriptable on the current game board.
    tinypy::tp_obj ToScriptValue(yasper::ptr<ISerializeItem> self) override;

    // The state machine, the tick and the queued messages and signals. A manager whose class did not set
    // complete is refused with a fatal error.
    void Serialize(SerializeContainer* container) override;
    // The script twin's reference, through the owner board.
    void DoPythonPart(SerializeContainer* container) override;
    void SerializeScript(SerializeContainer* container);

    // "__init__"'s second half for the twin self: its "Signals" field bound to the manager's signals, and
    // the manager's handle initialised with self.
    static void AttachSignals(tinypy::tp_machine* tp, tinypy::tp_obj self);
    // The "__init__" of the manager class of Kind: (self, cdata). A cdata holding a manager of another
    // kind (as a damaged saved game's record can name) is refused with a script TypeError, logged with
    // the class's name, before self becomes that manager's twin.
    template <class Kind>
    static tinypy::tp_obj InitManagerScriptObject(tinypy::tp_machine* tp)
    {
        return InitManagerOfKind(tp, &IsKind<Kind>, Kind::kScriptClassName);
    }
    // Adds the functions every manager class carries to a class dict.
    static void RegisterScriptClass(tinypy::tp_machine* tp, tinypy::tp_obj cls);
    // A new class dict of the manager of Kind holding only the pairing "__init__".
    template <class Kind>
    static tinypy::tp_obj NewScriptClass(tinypy::tp_machine* tp)
    {
        return NewScriptClassWith(tp, &InitManagerScriptObject<Kind>);
    }
    // The manager held by a twin's "cdata"; a script TypeError when it is none or not a manager.
    static BaseManager* FromScript(tinypy::tp_machine* tp, tinypy::tp_obj self);

    int32_t GetTick() const { return tick; }
    bool IsComplete() const { return complete; }
    NStateMachineStr& GetStateMachine() { return stateMachine; }
    NMsgSystem& GetMsgs() { return msgs; }
    NSignalsSystem& GetSignals() { return signals; }

private:
    template <class Kind>
    static bool IsKind(const BaseManager& manager)
    {
        return dynamic_cast<const Kind*>(&manager) != nullptr;
    }
    static tinypy::tp_obj InitManagerOfKind(tinypy::tp_machine* tp, bool (*isKind)(const BaseManager&),
                                            const char* className);
    static tinypy::tp_obj NewScriptClassWith(tinypy::tp_machine* tp, tinypy::tp_obj (*init)(tinypy::tp_machine*));

protected:
    // Calls a method of the twin; before the twin exists the call is logged and skipped.
    template <class... Args>
    void CallScript(const char* method, const char* signature, const Args&... args)
    {
        if (!ScriptReady(method)) return;
        script->Call(method, signature, args...);
    }
    bool ScriptReady(const char* method) const;

    ILevelBoard* owner = nullptr;  // not owned
    NStateMachineStr stateMachine;
    yasper::ptr<NVmItem> script;
    int32_t tick = 0;
    bool complete = false;
    NMsgSystem msgs;
    NSignalsSystem signals;
};

}  // namespace Sexy
