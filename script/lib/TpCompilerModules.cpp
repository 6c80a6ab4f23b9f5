/*
 * Makes the native compiler callable from scripts. Each stage function copies its arguments out of
 * the machine, runs a ScriptCompiler step inside CompileStage, and turns the result back into a
 * script value; tp_compile goes from source to code in one call. tp_compiler_bootstrap has to run
 * before scripts can use the modules: it imports each one empty and then fills in its functions.
 */
#include "script/lib/TpCompilerModules.h"

#include "engine/EngineLog.h"
#include "script/lib/ScriptCompileError.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/ScriptTreeValues.h"
#include "script/lib/TpImport.h"
#include "script/lib/TpMachineSetup.h"
#include "script/vm/Tinypy.h"
#include "script/vm/TpInterpreter.h"

#include <cstring>
#include <string>

namespace tinypy {

namespace {

// The code of each compiler module's top level: nothing to run (the functions are native).
const unsigned char kEmptyModule[8] = {TP_IREGS, 0, 0, 0, TP_IEOF, 0, 0, 0};

// Copies the bytes by length, zeros included. The caller must have checked the type, as s is read
// as a string without a test.
std::string TextOf(const tp_obj& s)
{
    return std::string(s.chars, static_cast<size_t>(s.len));
}

bool NoPosRequested(tp_machine* tp)
{
    tp_obj argv;
    // A missing "ARGV", or one that is no list, means the option was not given.
    if (!tp_get_if_present(tp, &argv, tp_get_builtins(tp), tp_make_string("ARGV")) || argv.type != TP_LIST)
        return false;
    for (int32_t i = 0; i < tp_len_raw(tp, argv); i++) {
        const tp_obj& a = tp_list_get(tp, argv, i);
        // The length is compared first, so "-noposx" does not match and memcmp stays within the
        // string.
        if (a.type == TP_STRING && a.len == 6 && std::memcmp(a.chars, "-nopos", 6) == 0) return true;
    }
    return false;
}

void LogWarnings(const std::vector<std::string>& warnings)
{
    for (const std::string& w : warnings) EngineLog("%s", w.c_str());
}

// Runs one compiler stage; its compile error becomes a script exception holding the error text.
template <typename Stage>
auto CompileStage(tp_machine* tp, Stage stage) -> decltype(stage())
{
    // Holds the text outside the handler, so tp_throw runs after the C++ exception is finished
    // with. Other C++ exceptions pass through.
    std::string message;
    try {
        return stage();
    } catch (const ScriptCompileError& e) {
        message = e.what();
    }
    tp_throw(tp, tp_make_string_copy(tp, message.data(), static_cast<int32_t>(message.size())));
}

tp_obj CodeValue(tp_machine* tp, const std::string& code)
{
    return tp_make_string_copy(tp, code.data(), static_cast<int32_t>(code.size()));
}

// tokenize(source) -> list of tokens
tp_obj Tokenize(tp_machine* tp)
{
    const std::string source = TextOf(tp_next_param(tp, TP_STRING));
    const std::vector<ScriptToken> tokens = CompileStage(tp, [&] { return ScriptCompiler::Tokenize(source); });
    return ScriptTokensToValue(tp, tokens);
}

// parse(source, tokens) -> tree
tp_obj Parse(tp_machine* tp)
{
    const std::string source = TextOf(tp_next_param(tp, TP_STRING));
    const tp_obj list = tp_next_param(tp, TP_LIST);
    // Makes the compiler's own copy, so moving it into Parse below leaves the script's list as it
    // was.
    std::vector<ScriptToken> tokens = ScriptTokensFromValue(tp, list, "parse");
    const ScriptToken tree = CompileStage(tp, [&] { return ScriptCompiler::Parse(source, std::move(tokens)); });
    return ScriptTokenToValue(tp, tree);
}

// encode(file name, source, tree) -> code string
tp_obj Encode(tp_machine* tp)
{
    const std::string fname = TextOf(tp_next_param(tp, TP_STRING));
    const std::string source = TextOf(tp_next_param(tp, TP_STRING));
    const tp_obj treeValue = tp_next_param(tp);
    const ScriptToken tree = ScriptTokenFromValue(tp, treeValue, "encode");
    std::vector<std::string> warnings;
    const bool noPos = NoPosRequested(tp);
    const std::string code =
        CompileStage(tp, [&] { return ScriptCompiler::Encode(fname, source, tree, noPos, &warnings); });
    // Reached only if the stage succeeded; after a compile error the warnings gathered so far are
    // not logged.
    LogWarnings(warnings);
    return CodeValue(tp, code);
}

void SetFunction(tp_machine* tp, const tp_obj& module, const char* name, tp_native_fn fn)
{
    tp_set(tp, module, tp_make_string(name), tp_make_native_function(tp, fn));
}

tp_obj ImportEmpty(tp_machine* tp, const char* name)
{
    return tp_import_cstr(tp, nullptr, name, kEmptyModule, static_cast<int32_t>(sizeof kEmptyModule));
}

}  // namespace

tp_obj tp_compile(tp_machine* tp, const tp_obj& source, const tp_obj& fname)
{
    // Comes before TextOf, which reads characters and length without looking at the type.
    if (source.type != TP_STRING || fname.type != TP_STRING)
        tp_raise(tp, "(compile) TypeError: source and file name must be strings");
    const std::string text = TextOf(source);
    const std::string file = TextOf(fname);
    std::vector<std::string> warnings;
    const bool noPos = NoPosRequested(tp);
    const std::string code = CompileStage(tp, [&] { return ScriptCompiler::Compile(text, file, noPos, &warnings); });
    LogWarnings(warnings);
    return CodeValue(tp, code);
}

void tp_compiler_bootstrap(tp_machine* tp)
{
    tp_obj module = ImportEmpty(tp, "tokenize");
    SetFunction(tp, module, "tokenize", Tokenize);
    module = ImportEmpty(tp, "parse");
    SetFunction(tp, module, "parse", Parse);
    module = ImportEmpty(tp, "encode");
    SetFunction(tp, module, "encode", Encode);
    module = ImportEmpty(tp, "py2bc");
    tp_py2bc_register(tp, module);
    // Comes last because "_init" has to be in the module, which tp_py2bc_register has just filled.
    tp_call_module_function(tp, "py2bc", "_init", tp_params_from_args(tp));
}

}  // namespace tinypy
