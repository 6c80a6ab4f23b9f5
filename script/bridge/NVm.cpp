/*
 * Runs the life of one script machine. Init must come first, because it creates the machine that
 * LoadModule and the builtin setters use without testing for it; the call, traceback and
 * collection methods do test, and skip their work when there is none. Calls from C++ end in
 * SignatureCall::Run, with either a module name or a script object as the target. The globals
 * registrar is shared by the whole process and is read at Init, so installing one later does not
 * change machines already built.
 */
#include "script/bridge/NVm.h"

#include "engine/EngineLog.h"
#include "script/bridge/IGlobalsClassRegistrar.h"
#include "script/bridge/RichListWriter.h"
#include "script/bridge/TpFields.h"
#include "script/lib/IScriptHost.h"
#include "script/lib/NPrecompileTP.h"
#include "script/lib/ScriptTools.h"
#include "script/lib/TpImport.h"
#include "script/lib/TpMachineSetup.h"
#include "script/vm/Tinypy.h"

#include <atomic>
#include <cstring>

namespace Sexy {

namespace {

std::atomic<IGlobalsClassRegistrar*> gGlobalsRegistrar{nullptr};

// Copies the terminating NUL too; the caller owns the array and frees it with delete[].
char* CopyName(const AvString& name)
{
    char* copy = new char[name.size() + 1];
    std::memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}

}  // namespace

IGlobalsClassRegistrar* SetGlobalsClassRegistrar(IGlobalsClassRegistrar* registrar)
{
    return gGlobalsRegistrar.exchange(registrar);
}

IGlobalsClassRegistrar* GetGlobalsClassRegistrar()
{
    return gGlobalsRegistrar.load();
}

NVm::~NVm()
{
    // First every handle forgets this machine, so none is left pointing into it (the release callbacks
    // of the machine's last collection may delete handles).
    mHandles.DetachAll();
    if (mStarted) tinypy::tp_deinit(mTp);
    // Freed after tp_deinit, because the machine still refers to these texts until then.
    for (char* buffer : mNameBuffers) delete[] buffer;
    mNameBuffers.Clear();
    mStarted = false;
}

void NVm::Init()
{
    if (mStarted) return;
    mStarted = true;
    mTp = tinypy::tp_setup_machine(0, nullptr);
    AddBuiltinFunction("mbox", tinypy::tp_builtin_mbox);
    AddBuiltinFunction("trace", tinypy::tp_builtin_trace);
    AddBuiltinFunction("to_str", tinypy::tp_builtin_to_str);
    SetBuiltin("tools", tinypy::tp_make_tools_module(mTp));
    InstallRichListWriter();
    // Comes last, so the registrar receives a machine whose other builtins are already in place.
    if (IGlobalsClassRegistrar* registrar = gGlobalsRegistrar.load()) registrar->RegisterGlobalsClass(this);
}

bool NVm::LoadModule(AvString names)
{
    mModuleNames.Clear();
    AvArray<AvString> pieces;
    names.Split(';', pieces);
    for (const AvString& name : pieces) {
        if (!name.empty()) mModuleNames.Add(name);
    }
    IScriptHost* host = GetScriptHost();
    // Buffers of earlier calls stay in the array, so this call's names start at this index: after
    // a first call with three names, module 0 of the second uses buffer 3.
    const size_t first = mNameBuffers.size();
    for (const AvString& name : mModuleNames) mNameBuffers.Add(CopyName(name));
    NPrecompileTP* precompiler = host->GetPrecompiler();
    for (size_t i = 0; i < mModuleNames.size(); i++) {
        // Tested before each module, so a shutdown during one module's import takes effect before
        // the next one starts.
        if (host->IsShuttingDown()) {
            // The scripts of the other modules would call into the ones never loaded: the machine is
            // stopped, so that nothing calls it any more.
            EngineLog("%s",
                      ("Module loading stopped before '" + mModuleNames[i] + "': the program is closing").c_str());
            tinypy::tp_interrupt(mTp);
            return false;
        }
        const AvString& name = mModuleNames[i];
        EngineLog("%s", ("Module '" + name + "' loading started >>>").c_str());
        NPrecompileTP::Code code;
        if (precompiler) code = precompiler->GetCode(name);
        try {
            // The import gets the long-lived buffer and not name.c_str(), since mModuleNames is
            // cleared by the next LoadModule.
            tinypy::tp_import_cstr(mTp, nullptr, mNameBuffers[first + i], code.bytes, code.len);
        } catch (const tinypy::tp_interrupted&) {
            EngineLog("%s", ("Module '" + name + "' loading stopped: its machine was interrupted").c_str());
            return false;
        }
        EngineLog("%s", ("Module '" + name + "' loading complete <<<").c_str());
    }
    return true;
}

void NVm::AddBuiltinFunction(const char* name, tinypy::tp_native_fn fn)
{
    SetBuiltin(name, tinypy::tp_make_native_function(mTp, fn));
}

void NVm::SetBuiltin(const char* name, tinypy::tp_obj value)
{
    // Until tp_set stores it, the value may be held by this C++ frame alone; the guard keeps it
    // from being collected while the key string is made.
    tinypy::TpRootGuard keep(mTp, value);
    const tinypy::tp_obj key = tinypy::tp_make_string_copy(mTp, name, static_cast<int32_t>(std::strlen(name)));
    tinypy::tp_set(mTp, tp_get_builtins(mTp), key, value);
}

void NVm::DumpTraceback(bool fatal)
{
    if (mTp) tinypy::tp_print_traceback(mTp, fatal);
}

void NVm::CollectGarbage()
{
    if (mTp) tinypy::tp_gc_full(mTp);
}

void NVm::CallWithArgs(const SignatureCall::Callee& callee, const char* signature, const CallArg* args, int count)
{
    if (!mTp) {
        EngineLog("NVm::Call: '%s' called before the machine was started", callee.name);
        return;
    }
    SignatureCall::Run(mTp, callee, signature, args, count);
}

void NVm::CallObjWithArgs(const tinypy::tp_obj* object, const char* method, const char* signature, const CallArg* args,
                          int count)
{
    if (!mTp) {
        EngineLog("NVm::CallObj: '%s' called before the machine was started", method);
        return;
    }
    // A null object pointer is handled as a script None, so both are reported in the same way.
    const tinypy::tp_obj self = object ? *object : tinypy::tp_None;
    if (self.type == tinypy::TP_NONE) ReportNoneParameter(mTp, "NVm::CallObj");
    SignatureCall::Run(mTp, SignatureCall::Callee{&self, nullptr, method}, signature, args, count);
}

}  // namespace Sexy
