// Builtins that reach outside the machine: files of the resource tree ("load", "exists", "mtime"), the
// inert "save", "system" (which runs nothing), "exec" and the native "import".

#include "script/lib/BuiltinFunctions.h"

#include "engine/EngineLog.h"
#include "engine/resource/KResource.h"
#include "script/lib/TpImport.h"
#include "script/vm/Tinypy.h"

#include <cstring>
#include <vector>

namespace tinypy {

namespace {

// File names and command texts fit a 256-byte buffer (at most 255 characters).
constexpr size_t kNameBuffer = 256;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Scripts may only name files inside the resource tree: no absolute path (nor a drive letter), no ".."
// part, no embedded zero byte.
bool InsideResourceTree(const char* path, size_t len)
{
    if (len == 0 || std::strlen(path) != len) return false;
    if (IsSeparator(path[0]) || (len >= 2 && path[1] == ':')) return false;
    const char* part = path;
    for (const char* p = path;; p++) {
        if (*p == 0 || IsSeparator(*p)) {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == 0) return true;
            part = p + 1;
        }
    }
}

// The file name argument copied into a buffer; false (with a log line) for a path outside the tree.
bool ResourceName(tp_machine* tp, const tp_obj& name, char (&buffer)[kNameBuffer], const char* who)
{
    tp_cstr(tp, tp_type(tp, TP_STRING, name), buffer, kNameBuffer);
    if (InsideResourceTree(buffer, static_cast<size_t>(name.len))) return true;
    EngineLog("%s: refused path outside the resource tree: '%s'", who, buffer);
    return false;
}

bool FileInfo(tp_machine* tp, const tp_obj& name, KResourceFileInfo& info, const char* who)
{
    char path[kNameBuffer];
    return ResourceName(tp, name, path, who) && KResource::getFileInfo(path, info);
}

}  // namespace

tp_obj tp_load_resource(tp_machine* tp, const tp_obj& name)
{
    char path[kNameBuffer];
    if (!ResourceName(tp, name, path, "tp_load")) return tp_None;
    std::vector<unsigned char> data;
    if (!KResource::loadFile(path, data)) return tp_None;
    if (data.size() > static_cast<size_t>(INT32_MAX) - 64) tp_raise(tp, "(tp_malloc) MemoryError: out of memory");
    return tp_make_string_copy(tp, reinterpret_cast<const char*>(data.data()), static_cast<int32_t>(data.size()));
}

tp_obj tp_builtin_load(tp_machine* tp)
{
    tp_obj name = tp_next_param(tp, TP_STRING);
    bool mustExist = true;
    if (tp_params_left(tp) > 0) mustExist = tp_int32(tp_next_param(tp, TP_NUMBER).num) != 0;
    tp_obj r = tp_load_resource(tp, name);
    if (r.type == TP_NONE && mustExist) tp_raise(tp, "(tp_load) IOError: ?");
    return r;
}

tp_obj tp_builtin_save(tp_machine* tp)
{
    tp_next_param(tp, TP_STRING);
    tp_next_param(tp);
    return tp_None;
}

tp_obj tp_builtin_exists(tp_machine* tp)
{
    KResourceFileInfo info;
    return tp_number(FileInfo(tp, tp_next_param(tp, TP_STRING), info, "tp_exists") ? 1 : 0);
}

tp_obj tp_builtin_mtime(tp_machine* tp)
{
    KResourceFileInfo info;
    if (!FileInfo(tp, tp_next_param(tp, TP_STRING), info, "tp_mtime")) tp_raise(tp, "(tp_mtime) IOError: ?");
    return tp_number(static_cast<double>(info.modificationTime));
}

tp_obj tp_builtin_system(tp_machine* tp)
{
    char command[kNameBuffer];
    tp_cstr(tp, tp_next_param(tp, TP_STRING), command, sizeof command);
    // Scripts come from data files; they never get a shell.
    EngineLog("system: running commands is disabled, refused: '%s'", command);
    return tp_number(-1);
}

tp_obj tp_builtin_exec(tp_machine* tp)
{
    tp_obj code = tp_next_param(tp, TP_STRING);
    tp_obj globals = tp_next_param(tp, TP_DICT);
    return tp_exec(tp, code, globals);
}

tp_obj tp_builtin_import(tp_machine* tp)
{
    tp_obj name = tp_next_param(tp, TP_STRING);
    tp_obj module;
    if (tp_get_if_present(tp, &module, tp_get_modules(tp), name)) return module;
    tp_obj fname = tp_add(tp, name, tp_make_string(".tpc"));
    TpRootGuard keep(tp, fname);
    return tp_import_module(tp, fname, name, tp_None);
}

}  // namespace tinypy
