#pragma once
// The native owner of one script machine. Init builds the machine (builtins, compiler, the debug
// functions and the "tools" module, the typed-globals class); LoadModule imports the game's script
// modules in list order from the precompiler's stored code; the destructor frees the machine.
//
// The game makes two kinds: the user-interface machine (module list "UI_SCRIPTS") and one machine per
// level board (module list "SCRIPTS"). A machine belongs to one thread at a time; nothing here locks.

#include "core/AvArray.h"
#include "core/AvString.h"
#include "script/bridge/NVmHandleTable.h"
#include "script/bridge/SignatureCall.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

class NVm {
public:
    NVm() = default;
    virtual ~NVm();
    NVm(const NVm&) = delete;
    NVm& operator=(const NVm&) = delete;

    // Creates the machine: tp_setup_machine, then the builtins "mbox", "trace", "to_str" and "tools",
    // then "Globals_class" and "Globals" (through the installed registrar). A second call does nothing.
    void Init();
    // Imports the modules of a ';'-separated list, in order, each from the code the application's
    // precompiler stored under its name, logging "Module '%s' loading started >>>" and "Module '%s'
    // loading complete <<<" around each. Each module's top-level code runs to its end before the next
    // starts. Empty names (as after a trailing ';') are skipped. A module without stored code fails with a
    // fatal script exception. True when every module was loaded. When the application shuts down before
    // the next module, loading stops there and the machine is interrupted (tp_interrupt): calls into it
    // are refused from then on, so no caller reaches a module that was never loaded. An interrupt during a
    // module's own code stops the loading too.
    bool LoadModule(AvString names);
    // Stores a native function, or any value, under the name in the machine's builtins.
    void AddBuiltinFunction(const char* name, tinypy::tp_native_fn fn);
    void SetBuiltin(const char* name, tinypy::tp_obj value);
    // The same as SetBuiltin: a global of every module.
    void SetGlobal(const char* name, tinypy::tp_obj value) { SetBuiltin(name, value); }

    // Calls function `function` of the loaded module `module`, or method `method` of a script value the
    // caller holds, with a signature string (see SignatureCall.h). Neither takes the application lock:
    // they run on the thread that uses the machine. A missing module, function or method raises the
    // machine's KeyError.
    template <class... Args>
    void Call(const char* module, const char* function, const char* signature, const Args&... args)
    {
        const CallArgs<Args...> list(args...);
        CallWithArgs(SignatureCall::Callee{nullptr, module, function}, signature, list.list, list.Count());
    }
    template <class... Args>
    void CallObj(const tinypy::tp_obj* object, const char* method, const char* signature, const Args&... args)
    {
        const CallArgs<Args...> list(args...);
        CallObjWithArgs(object, method, signature, list.list, list.Count());
    }

    // Writes the running script frames (and the current exception) to the log; with fatal set, then ends
    // the program as an uncaught script error does.
    void DumpTraceback(bool fatal);
    // One full collection of the machine.
    void CollectGarbage();

    // The handles (Sexy::NVmItem) attached to this machine.
    NVmHandleTable& GetHandleTable() { return mHandles; }

    bool IsStarted() const { return mStarted; }
    tinypy::tp_machine* GetMachine() const { return mTp; }
    // The names of the most recent LoadModule call, in list order.
    const AvArray<AvString>& GetModuleNames() const { return mModuleNames; }

private:
    void CallWithArgs(const SignatureCall::Callee& callee, const char* signature, const CallArg* args, int count);
    void CallObjWithArgs(const tinypy::tp_obj* object, const char* method, const char* signature, const CallArg* args,
                         int count);

    bool mStarted = false;
    AvArray<AvString> mModuleNames;
    // A NUL-terminated copy of every module name ever loaded: the machine keeps the module names as texts
    // it does not own, so these live until the machine is freed.
    AvArray<char*> mNameBuffers;
    tinypy::tp_machine* mTp = nullptr;
    NVmHandleTable mHandles;
};

}  // namespace Sexy
