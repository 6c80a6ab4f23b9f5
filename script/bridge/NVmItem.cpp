/*
 * Lets C++ hold a script object, its twin, and read its fields or call its methods. A handle needs
 * both an owner machine and an object; SetNVm and Init supply them in either order, and UpdateRoot
 * roots the object once both are there. Field access goes through MachineFor, which logs and gives
 * up when the handle cannot be used. Method calls go through CallWithArgs, which takes the
 * application lock and treats an uninitialised handle as fatal. When the machine goes first,
 * OnMachineGone empties the handle.
 */
#include "script/bridge/NVmItem.h"

#include "engine/EngineLog.h"
#include "engine/KSysLock.h"
#include "script/bridge/IBridgeHost.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NativeHolder.h"
#include "script/bridge/TpFields.h"
#include "script/bridge/TpStrings.h"
#include "script/vm/Tinypy.h"

#include <cstdio>
#include <cstdlib>

namespace Sexy {

using namespace tinypy;

namespace {

// Holds the application lock for one call, when the application has made it.
class AppLockHold {
public:
    explicit AppLockHold(KSysLock* lock) : mLock(lock)
    {
        if (mLock) mLock->acquire();
    }
    ~AppLockHold()
    {
        if (mLock) mLock->release();
    }
    AppLockHold(const AppLockHold&) = delete;
    AppLockHold& operator=(const AppLockHold&) = delete;

private:
    KSysLock* mLock;
};

// The "cdata" holder of a script object, read from its own table without running any hook.
const NativeHolder* CDataHolderOf(const tp_obj& object)
{
    // Other types have no table to look in, so they count as having no holder.
    if (object.type != TP_DICT) return nullptr;
    tp_obj cdata;
    return tp_dict_get_string(object, tp_make_string("cdata"), &cdata) ? HolderOf(cdata) : nullptr;
}

void LogWrongType(const char* operation, const char* name, const char* expected)
{
    EngineLog("%s: field '%s' is not %s", operation, name, expected);
}

}  // namespace

NVmItem::NVmItem() = default;

NVmItem::~NVmItem()
{
    mLinks.ClearAll();
    // Leaves the table before the fields are cleared, since the table still holds this address and
    // the root slot.
    if (mOwner) mOwner->GetHandleTable().Detach(this);
    mObject = tp_None;
    mInitialized = false;
    mOwner = nullptr;
    mTwinHolder = nullptr;
}

void NVmItem::SetNVm(NVm* owner)
{
    if (owner == mOwner) return;
    // The slot number is an index into the old owner's list. Detach resets it, so the new owner's
    // table assigns one of its own.
    if (mOwner) mOwner->GetHandleTable().Detach(this);
    mOwner = owner;
    if (mOwner) {
        mOwner->GetHandleTable().Attach(this);
        UpdateRoot();
    }
}

void NVmItem::Init(tp_obj object)
{
    mObject = object;
    mInitialized = true;
    // Remembered here so that ForgetTwinOf can compare holders without reading the script object
    // again.
    mTwinHolder = CDataHolderOf(object);
    UpdateRoot();
}

tp_machine* NVmItem::GetTP() const
{
    return mOwner ? mOwner->GetMachine() : nullptr;
}

void NVmItem::UpdateRoot()
{
    tp_machine* tp = GetTP();
    // Called from Init before an owner is set, or from SetNVm before Init, this does nothing; the
    // later of the two calls does the rooting.
    if (!tp || !mInitialized) return;
    if (mObject.type == TP_NONE)
        mOwner->GetHandleTable().Unroot(this);
    else
        mOwner->GetHandleTable().Root(tp, this);
}

void NVmItem::Forget()
{
    if (mOwner) mOwner->GetHandleTable().Unroot(this);
    mObject = tp_None;
    mInitialized = false;
    mTwinHolder = nullptr;
}

const NVmItem* NVmItem::HandleOfTwin(const tinypy::tp_obj& object)
{
    const NativeHolder* holder = CDataHolderOf(object);
    return holder ? holder->handle : nullptr;
}

void NVmItem::ForgetTwinOf(const NativeHolder* holder)
{
    // The null test matters: a twin without a "cdata" holder leaves mTwinHolder null, and a null
    // argument would otherwise match it.
    if (holder && holder == mTwinHolder) Forget();
}

void NVmItem::OnMachineGone()
{
    // The table's lock is held: only the handle's own fields change here.
    mOwner = nullptr;
    mRootSlot = -1;
    // mInitialized is left as it was, so a later method call on an initialised handle logs that
    // the machine is gone and returns, where a handle emptied by Forget would abort.
    mObject = tp_None;
    mTwinHolder = nullptr;
}

// Returns the machine only when the handle has one and its value is a script object; otherwise it
// reports the reason under the operation's name and returns null.
tp_machine* NVmItem::MachineFor(const char* operation) const
{
    tp_machine* tp = GetTP();
    if (!tp) {
        EngineLog("%s: the item has no script machine", operation);
        return nullptr;
    }
    if (mObject.type == TP_NONE) {
        ReportNoneParameter(tp, operation);
        return nullptr;
    }
    if (mObject.type != TP_DICT) {
        EngineLog("%s: the item's script value is not an object", operation);
        return nullptr;
    }
    return tp;
}

tp_obj NVmItem::Get(const char* name)
{
    tp_machine* tp = MachineFor("NVmItem::Get");
    if (!tp) return tp_None;
    const tp_obj self = mObject;
    // The presence test makes a missing field read as None, which the typed getters turn into 0,
    // false or an empty string without logging.
    if (!tp_truth(tp, tp_has(tp, self, tp_make_string(name)))) return tp_None;
    return GetField(tp, self, name);
}

int NVmItem::GetInt(const char* name)
{
    const tp_obj v = Get(name);
    if (v.type == TP_NONE) return 0;
    // A field that exists with another type also gives the default, but is logged, so the two
    // cases can be told apart in the log.
    if (v.type != TP_NUMBER) {
        LogWrongType("NVmItem::GetInt", name, "a number");
        return 0;
    }
    return tp_int32(v.num);
}

float NVmItem::GetFloat(const char* name)
{
    const tp_obj v = Get(name);
    if (v.type == TP_NONE) return 0.0f;
    if (v.type != TP_NUMBER) {
        LogWrongType("NVmItem::GetFloat", name, "a number");
        return 0.0f;
    }
    return static_cast<float>(v.num);
}

bool NVmItem::GetBool(const char* name)
{
    const tp_obj v = Get(name);
    if (v.type == TP_NONE) return false;
    if (v.type != TP_NUMBER) {
        LogWrongType("NVmItem::GetBool", name, "a number");
        return false;
    }
    return tp_int32(v.num) != 0;
}

std::string NVmItem::GetString(const char* name)
{
    const tp_obj v = Get(name);
    if (v.type == TP_NONE) return std::string();
    if (v.type != TP_STRING) {
        LogWrongType("NVmItem::GetString", name, "a string");
        return std::string();
    }
    return TpStringToStd(v);
}

void NVmItem::SetFloat(const char* name, float value)
{
    tp_machine* tp = MachineFor("NVmItem::SetFloat");
    if (tp) SetFieldC(tp, mObject, name, tp_number(value));
}

tp_obj NVmItem::DictToTp(const VariantDict* dict)
{
    tp_machine* tp = GetTP();
    if (!tp) {
        EngineLog("NVmItem::DictToTp: the item has no script machine");
        return tp_None;
    }
    return VariantDictToTp(tp, dict);
}

void NVmItem::CallWithArgs(const char* method, const char* signature, const CallArg* args, int count)
{
    IBridgeHost* host = GetBridgeHost();
    // Taken before the handle is examined and held to the end of the scope, so the early return
    // and an exception leaving the script call both release it.
    AppLockHold hold(host->GetAppLock());
    // Checked before the machine: calling a handle that was never initialised, or that has
    // forgotten its twin, ends the program, while a lost machine is just logged below.
    if (!mInitialized) {
        char text[512];
        std::snprintf(text, sizeof text, "NVmItem: call method '%s' of not initialized item", method);
        host->ShowFatalError(text);
        std::abort();
    }
    tp_machine* tp = GetTP();
    if (!tp) {
        EngineLog("NVmItem: call method '%s' of an item whose script machine is gone", method);
        return;
    }
    // A copy: the call may end the native object, and this handle with it.
    const tp_obj self = mObject;
    SignatureCall::Run(tp, SignatureCall::Callee{&self, nullptr, method}, signature, args, count);
}

}  // namespace Sexy
