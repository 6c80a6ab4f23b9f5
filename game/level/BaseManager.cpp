/*
 * Runs the native half of a level manager and passes its events to a script object that holds the
 * rules. Messages and signals gather in the queue, and Update hands them on at a slower pace than
 * the ticks. The pairing has a fixed order: MakeScriptData sets the owner and wraps the manager,
 * then the script class's "__init__" checks the kind and AttachSignals initialises the handle.
 * Until then calls to the script are logged and dropped.
 */
#include "game/level/BaseManager.h"

#include "engine/EngineLog.h"
#include "game/items/ILevelBoard.h"
#include "script/bridge/IBridgeHost.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpFields.h"
#include "script/lib/Builtins.h"
#include "script/services/EventsManager.h"
#include "serialize/SerializeContainer.h"

#include <cstdlib>
#include <string>

namespace Sexy {

using namespace tinypy;

// The handle exists from here on but stays uninitialised until AttachSignals. The global events
// manager is given the address of the queue, which is why the destructor has to take it back.
BaseManager::BaseManager() : script(new NVmItem())
{
    stateMachine.SetReceiver(this);
    stateMachine.msgSystem = &msgs;
    msgs.AddListener(this);
    signals.SetMsgSystem(&msgs);
    if (EventsManager* events = EventsManager::Instance().get())
        events->AddMsgSystem(&msgs);
    else
        EngineLog("BaseManager: no global events manager; the manager receives no global events");
}

BaseManager::~BaseManager()
{
    if (EventsManager* events = EventsManager::Instance().get()) events->RemoveMsgSystem(&msgs);
    // A script that keeps the twin past the manager meets an empty holder, not this object.
    script->GetHolderLinks().ClearAll();
    script->Forget();
}

bool BaseManager::ScriptReady(const char* method) const
{
    if (script->IsInitialized()) return true;
    EngineLog("NVmItem: call method '%s' of not initialized item", method);
    return false;
}

void BaseManager::Reset()
{
    CallScript("Reset_cache", ">");
}

// The state machine steps on every call, the rest on a count. The scripts get the current dt
// multiplied, not a sum: after ticks of 10 and 30 "on_update" receives 60. On tick 50 both script
// calls happen, "on_update" first.
void BaseManager::Update(int dt)
{
    stateMachine.Update(dt);
    ++tick;
    if (tick % kUpdateEvery == 0) {
        msgs.Update(kUpdateEvery * dt);
        signals.Update(kUpdateEvery * dt);
        CallScript("on_update", "i>", kUpdateEvery * dt);
    }
    if (tick % kRareUpdateEvery == 0) CallScript("on_rare_update", "i>", kRareUpdateEvery * dt);
}

void BaseManager::OnMsg(const AvString& name, const AvString& param1, const AvString& param2, const StrDict& params)
{
    // Checked before the dict is built, since without a twin there is no machine to build it in.
    if (!ScriptReady("on_msg")) return;
    tp_machine* tp = script->GetTP();
    if (!tp) return;
    const tp_obj dict = StrDictToTp(tp, &params);
    script->Call("on_msg", "ssst>", name.c_str(), param1.c_str(), param2.c_str(), dict);
}

void BaseManager::SendMsg(const AvString& name, const AvString& param1, const AvString& param2, const StrDict* params)
{
    msgs.SendMsg(name, param1, param2, params);
}

tp_obj BaseManager::MakeScriptData(ILevelBoard* board)
{
    // Done before the machine is looked up, so the owner is set even when None is returned.
    SetOwner(board);
    NVm* vm = board ? board->GetNVm() : nullptr;
    if (!vm) {
        EngineLog("BaseManager: the board has no script machine for the %s", GetTypeName());
        return tp_None;
    }
    return WrapItemAsTpData<BaseManager>(vm, script.GetRawPointer(), this, kItemMagic);
}

tp_obj BaseManager::ToScriptValue(yasper::ptr<ISerializeItem>)
{
    return MakeScriptData(ILevelBoard::GetCurrentGameBoard());
}

void BaseManager::Serialize(SerializeContainer* container)
{
    if (!complete) {
        GetBridgeHost()->ShowFatalError("Deserialization failure: creating partial object!");
        // Stops here even if the error box returns, so an incomplete manager never reaches the
        // container.
        std::abort();
    }
    // The order of these four calls is the layout of the saved data; changing it makes existing
    // saves unreadable.
    stateMachine.SerializeWrapper(container);
    container->SerializeInt(&tick);
    msgs.SerializeWrapper(container);
    signals.SerializeWrapper(container);
}

void BaseManager::DoPythonPart(SerializeContainer* container)
{
    SerializeScript(container);
}

// Needs an owner, so SetOwner or MakeScriptData must come first; otherwise the script part is left
// out and logged.
void BaseManager::SerializeScript(SerializeContainer* container)
{
    if (!owner) {
        EngineLog("BaseManager: the %s has no board to save its script object through", GetTypeName());
        return;
    }
    owner->SerializeScriptObject(script, this, container, true);
}

// Self must already hold its cdata, because the manager is found through it. The "Signals" field
// is created first, as the last step looks it up to bind the native signals to it.
void BaseManager::AttachSignals(tp_machine* tp, tp_obj self)
{
    CreateTPInstanceField(tp, self, "Signals", "Signals_class");
    BaseManager* manager = FromScript(tp, self);
    manager->script->Init(self);
    SetNativeInScript(tp, &manager->signals, GetField(tp, self, "Signals"), &manager->signals.GetHolderLinks());
}

// One shared body for all manager kinds; the templates supply only the type test and the class
// name.
tp_obj BaseManager::InitManagerOfKind(tp_machine* tp, bool (*isKind)(const BaseManager&), const char* className)
{
    const tp_obj self = TakeSelfWithCData(tp);
    if (!isKind(*FromScript(tp, self))) {
        EngineLog("BaseManager: a script object of the %s class cannot stand for another manager", className);
        tp_raise(tp, "(BaseManager) TypeError: the script class is not the manager's own");
    }
    AttachSignals(tp, self);
    return tp_None;
}

tp_obj BaseManager::NewScriptClassWith(tp_machine* tp, tp_obj (*init)(tp_machine*))
{
    const tp_obj cls = tp_make_object(tp);
    TpSetFunc(tp, cls, "__init__", init);
    return cls;
}

// The magic number must be the one MakeScriptData wraps the manager with, or the twin's data is
// not recognised.
BaseManager* BaseManager::FromScript(tp_machine* tp, tp_obj self)
{
    return GetNativeFromScript<BaseManager>(tp, self, kItemMagic);
}

}  // namespace Sexy
