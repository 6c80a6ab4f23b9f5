#pragma once
// The native handle of one script object (its "twin"): the level board's items, buildings, units and
// managers, the in-level interface, the dialogs, the dialog manager and the profile manager each own one
// and use it to send their events to the twin ("on_msg", "on_update", ...) and to read its fields.
//
// Lifetime: the handle is attached to a machine (SetNVm) when its native object is first wrapped for a
// script, and initialised with the twin (Init) by the twin's "__init__". From then on the twin is kept
// reachable from the machine's root while the handle holds it, so the collector cannot free a script
// object that native code still calls. The native object ends that with Forget (when it leaves play)
// or by deleting the handle. When the machine goes first, every handle of it forgets its twin.
//
// Handles come from a block pool of their own (2048 per slab, growable).

#include "core/Pooled.h"
#include "script/bridge/ScriptHolderLinks.h"
#include "script/bridge/SignatureCall.h"
#include "script/bridge/TpDicts.h"
#include "script/vm/Tinypy.h"

#include <cstdint>
#include <string>

namespace Sexy {

class NVm;
struct NativeHolder;

class NVmItem : public Pooled<NVmItem, 2048> {
public:
    NVmItem();
    virtual ~NVmItem();
    NVmItem(const NVmItem&) = delete;
    NVmItem& operator=(const NVmItem&) = delete;

    // Attaches the handle to the machine that holds its twin.
    void SetNVm(NVm* owner);
    // Stores the twin and marks the handle initialised.
    void Init(tinypy::tp_obj object);

    NVm* GetNVm() const { return mOwner; }
    // The owner's machine; null without an owner (or once the owner is gone).
    tinypy::tp_machine* GetTP() const;
    bool IsInitialized() const { return mInitialized; }
    const tinypy::tp_obj& GetObject() const { return mObject; }

    // The twin's own field (its class's entries count as missing), or none.
    tinypy::tp_obj Get(const char* name);
    // Typed reads: the default (0, 0.0, false, empty) for a missing field, and for a field of another
    // type (which is also logged). GetBool truncates toward zero first, so 0.5 is false.
    int GetInt(const char* name);
    float GetFloat(const char* name);
    bool GetBool(const char* name);
    std::string GetString(const char* name);
    // twin[name] = value (the name is copied).
    void SetFloat(const char* name, float value);
    // A new dict of the tagged values in the owner's machine.
    tinypy::tp_obj DictToTp(const VariantDict* dict);

    // Calls a method of the twin under the application lock (once the application has made it). See
    // SignatureCall.h for the signature letters. Calling a handle that was never initialised shows
    // "NVmItem: call method '%s' of not initialized item" in the fatal-error box and ends the program.
    template <class... Args>
    void Call(const char* method, const char* signature, const Args&... args)
    {
        const CallArgs<Args...> list(args...);
        CallWithArgs(method, signature, list.list, list.Count());
    }

    // The native side stops calling the twin: the handle forgets it (not initialised any more) and no
    // longer keeps it reachable, so the collector may free it once the scripts drop it.
    void Forget();
    bool IsRooted() const { return mRootSlot >= 0; }

    // The raw holders of the native object that owns this handle, cleared when the handle goes.
    ScriptHolderLinks& GetHolderLinks() { return mLinks; }
    // Called when the "cdata" holder of a script object is freed: forgets the twin if it is that object.
    void ForgetTwinOf(const NativeHolder* holder);
    // The handle of the native object a script object stands in for, by its "cdata" holder; null when it
    // has no holder of ours or the holder names no handle.
    static const NVmItem* HandleOfTwin(const tinypy::tp_obj& object);

private:
    friend class NVmHandleTable;

    void CallWithArgs(const char* method, const char* signature, const CallArg* args, int count);
    // The twin as an object whose fields can be read, or null after reporting why not.
    tinypy::tp_machine* MachineFor(const char* operation) const;
    void UpdateRoot();
    // The owner is being destroyed (the handle table calls this).
    void OnMachineGone();

    tinypy::tp_obj mObject{};  // none until Init
    bool mInitialized = false;
    NVm* mOwner = nullptr;
    int32_t mRootSlot = -1;
    const NativeHolder* mTwinHolder = nullptr;  // the "cdata" holder of the twin, when it has one of ours
    ScriptHolderLinks mLinks;
};

}  // namespace Sexy
