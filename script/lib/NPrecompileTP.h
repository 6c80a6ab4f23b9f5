#pragma once
// The script precompiler: compiles every game script module once, at start-up (on a resource-loading
// thread), and keeps the bytecode for the whole run. Script machines never compile game scripts: they
// import the stored code by module name, without copying it, so the precompiler must outlive them all.
//
// Module "x" is read from "res/scripts/x.tpc" when that file exists, else "res/scripts/x.py" is compiled;
// both through the resource layer. Nothing is written.

#include "core/AvArray.h"
#include "core/AvDictionary.h"
#include "core/AvString.h"

#include <cstdint>

namespace Sexy {

class NPrecompileTP {
public:
    // A module's compiled code: exactly len bytes, owned by the precompiler.
    struct Code {
        int32_t len = 0;
        char* bytes = nullptr;
    };

    NPrecompileTP() = default;
    virtual ~NPrecompileTP();
    NPrecompileTP(const NPrecompileTP&) = delete;
    NPrecompileTP& operator=(const NPrecompileTP&) = delete;

    // Appends the module names of a ';'-separated list (empty names, as after a trailing ';', are
    // skipped).
    void AddScripts(const AvString& names);
    // Compiles every listed module in list order in a working machine of its own; logs "Start script
    // precompiling '%s'" and counts one loading step per module. Stops, without storing the module at
    // hand, when the application starts shutting down. A missing script or a compile error is an
    // uncaught script exception (fatal, with its text and traceback in the log).
    void Run();
    // The stored code, or length 0 and null.
    Code GetCode(const AvString& name) const;

    const AvArray<AvString>& GetNames() const { return mNames; }
    // The number of listed modules, which is the number of loading steps Run will count.
    int32_t GetScriptCount() const { return static_cast<int32_t>(mNames.size()); }

private:
    void Store(const AvString& name, Code code);

    AvArray<AvString> mNames;
    AvDictionary<AvString, Code> mCode;
};

}  // namespace Sexy
