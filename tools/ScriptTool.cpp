// tpscript: the script compiler and runner on the command line.
//
//   tpscript compile <in.py> <out.tpc> [--name <file name>] [--nopos]
//       Compiles a source file into a compiled module (the bare instruction words). The file name
//       recorded for tracebacks is <in.py> unless --name gives another (such as "res/scripts/x.py").
//   tpscript run <file.py|file.tpc> [arguments...]
//       Runs a script as the module "__main__" in a fresh machine. "print" writes to standard output;
//       the engine log (tracebacks included) goes to standard error. Imports find "<name>.tpc" files
//       through the resource layer, relative to the current folder. "ARGV" holds the file and the
//       arguments.
//
// Exit status: 0 when the script ends normally, 1 on an uncaught script exception, a compile error or an
// input refused (not a regular file, or larger than 16 MiB), 2 on a usage error or a file that cannot be
// read or written.

#include "engine/EngineLog.h"
#include "script/lib/ScriptCompileError.h"
#include "script/lib/ScriptCompiler.h"
#include "script/lib/TpImport.h"
#include "script/lib/TpMachineSetup.h"
#include "script/vm/Tinypy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace tinypy;

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: tpscript compile <in.py> <out.tpc> [--name <file name>] [--nopos]\n"
                         "       tpscript run <file.py|file.tpc> [arguments...]\n");
    return 2;
}

// Scripts and compiled modules are far smaller than this; a larger input is refused, not read.
constexpr size_t kMaxInputBytes = 16 << 20;

// Reads a script or compiled module: 0 when read, 1 when refused (not a regular file, or larger than
// kMaxInputBytes), 2 when it cannot be read. Says why on standard error. The tool reads and writes through
// the C library's files alone: the C++ streams would set up their locales at every start of a short run.
int ReadFile(const std::string& path, std::string* text)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "tpscript: cannot read %s\n", path.c_str());
        return 2;
    }
    if (!S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "tpscript: %s is not a regular file\n", path.c_str());
        return 1;
    }
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "tpscript: cannot read %s\n", path.c_str());
        return 2;
    }
    // Read in pieces up to one byte past the limit, so that a file grown since stat is caught as well.
    std::string bytes;
    bytes.reserve(std::min(static_cast<size_t>(info.st_size), kMaxInputBytes));
    char piece[65536];
    size_t got = 0;
    while (bytes.size() <= kMaxInputBytes && (got = std::fread(piece, 1, sizeof piece, in)) > 0)
        bytes.append(piece, got);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        std::fprintf(stderr, "tpscript: cannot read %s\n", path.c_str());
        return 2;
    }
    if (bytes.size() > kMaxInputBytes) {
        std::fprintf(stderr, "tpscript: %s is larger than %d bytes\n", path.c_str(), static_cast<int>(kMaxInputBytes));
        return 1;
    }
    *text = std::move(bytes);
    return 0;
}

bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// "print": each value's text on a line of its own, to standard output.
tp_obj PrintToStdout(tp_machine* tp)
{
    while (tp_params_left(tp) > 0) {
        const tp_obj text = tp_to_string(tp, tp_next_param(tp));
        std::fwrite(text.chars, 1, static_cast<size_t>(text.len), stdout);
        std::fputc('\n', stdout);
    }
    return tp_None;
}

// The traceback is already in the log; returning makes the machine unwind to main.
void ReturnOnFatal(tp_machine*, const char*) {}

int Compile(int argc, char** argv)
{
    if (argc < 4) return Usage();
    std::string name = argv[2];
    bool noPos = false;
    for (int i = 4; i < argc; i++) {
        if (std::strcmp(argv[i], "--nopos") == 0)
            noPos = true;
        else if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc)
            name = argv[++i];
        else
            return Usage();
    }
    std::string source;
    if (const int status = ReadFile(argv[2], &source)) return status;
    std::string code;
    std::vector<std::string> warnings;
    try {
        code = ScriptCompiler::Compile(source, name, noPos, &warnings);
    } catch (const ScriptCompileError& e) {
        std::fputs(e.what(), stderr);
        return 1;
    }
    for (const std::string& w : warnings) std::fputs(w.c_str(), stderr);
    std::FILE* out = std::fopen(argv[3], "wb");
    bool written = out && std::fwrite(code.data(), 1, code.size(), out) == code.size();
    if (out && std::fclose(out) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "tpscript: cannot write %s\n", argv[3]);
        return 2;
    }
    return 0;
}

int Run(int argc, char** argv)
{
    if (argc < 3) return Usage();
    const std::string path = argv[2];
    std::string file;
    if (const int status = ReadFile(path, &file)) return status;
    EngineLogOpen("/dev/null", "tpscript", "", true);
    tp_set_fatal_hook(&ReturnOnFatal);
    // ARGV: the file and the arguments after it.
    tp_machine* tp = tp_setup_machine(argc - 1, const_cast<const char* const*>(argv + 1));
    std::string code;
    if (EndsWith(path, ".tpc")) {
        code = file;
    } else {
        try {
            code = ScriptCompiler::Compile(file, path, false);
        } catch (const ScriptCompileError& e) {
            std::fputs(e.what(), stderr);
            tp_deinit(tp);
            return 1;
        }
    }
    tp_set(tp, tp_get_builtins(tp), tp_make_string("print"), tp_make_native_function(tp, PrintToStdout));
    int status = 0;
    try {
        tp_import_cstr(tp, nullptr, "__main__", code.data(), static_cast<int32_t>(code.size()));
    } catch (const tp_fatal_error&) {
        status = 1;
    }
    std::fflush(stdout);
    tp_deinit(tp);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return Usage();
    if (std::strcmp(argv[1], "compile") == 0) return Compile(argc, argv);
    if (std::strcmp(argv[1], "run") == 0) return Run(argc, argv);
    return Usage();
}
