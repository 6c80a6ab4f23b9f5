// libFuzzer target for the script compiler: the input is taken as source text and compiled, with and
// without line records. Any input must either compile or fail with ScriptCompileError, and what compiles
// must pass the verifier the machine applies to every code string; the method-call analysis then reads
// the module's body. Nothing is run. Crashes, leaks, undefined behaviour, other exceptions and code the
// verifier refuses are findings.

#include "script/lib/ScriptCompileError.h"
#include "script/lib/ScriptCompiler.h"
#include "script/vm/Tinypy.h"
#include "script/vm/private/TpMethodCalls.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string source(reinterpret_cast<const char*>(data), size);
    for (const bool noPos : {false, true}) {
        std::string code;
        try {
            code = tinypy::ScriptCompiler::Compile(source, "fuzz.py", noPos);
        } catch (const tinypy::ScriptCompileError&) {
            return 0;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(code.data());
        const auto len = static_cast<int32_t>(code.size());
        std::string why;
        if (!tinypy::tp_code_is_valid(bytes, len, &why)) {
            std::fprintf(stderr, "compiled code fails the verifier: %s\n", why.c_str());
            std::abort();
        }
        tinypy::tp_method_calls_work(bytes, len / 4);
    }
    return 0;
}
