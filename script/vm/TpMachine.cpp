#include "script/vm/private/TpMachine.h"

#include "script/vm/private/TpAccess.h"
#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpDict.h"
#include "script/vm/private/TpEntry.h"
#include "script/vm/private/TpInterrupt.h"
#include "script/vm/private/TpList.h"
#include "script/vm/private/TpMemory.h"
#include "script/vm/private/TpString.h"

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace tinypy {

namespace {

tp_list_block* NewGcList()
{
    void* list = std::calloc(1, sizeof(tp_list_block));
    if (!list) tp_fatal(nullptr, "tinypy: out of memory");
    return static_cast<tp_list_block*>(list);
}

void SetKey(tp_machine* tp, const tp_obj& dict, const char* key, const tp_obj& value)
{
    tp_set(tp, dict, tp_make_string(key), value);
}

const tp_obj kUnknownName = tp_make_string_n("?", 1);

// The stress mode is for the tests: a build without them never collects at every allocation.
bool StressRequested()
{
#ifdef HARROWIND_TEST_SEAMS
    const char* value = std::getenv("TINYPY_GC_STRESS");
    return value && value[0] && std::strcmp(value, "0") != 0;
#else
    return false;
#endif
}

}  // namespace

tp_machine* tp_machine_init()
{
    // The record is large (frame records, lookup sites) and a short script uses little of it: pages of its own,
    // zero from the system, are touched only where used.
    void* record = mmap(nullptr, sizeof(tp_machine), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (record == MAP_FAILED) tp_fatal(nullptr, "tinypy: out of memory");
    auto* tp = static_cast<tp_machine*>(record);
    tp->cur = 0;
    tp->run_depth = 0;
    tp->exception = tp_None;

    // The root is never on a collector list, so no sweep frees it.
    tp->root.type = TP_LIST;
    tp->root.list = NewGcList();
    for (int i = 0; i < 256; i++) tp->chars[i][0] = static_cast<char>(i);
    tp->blocks = NewGcList();
    tp->grey = NewGcList();
    tp->native_roots = NewGcList();
    tp->ticks = 0;
    // Zero-filled blocks start unmarked.
    tp->reached_mark = TP_REACHED;

    tp->regs_list = tp_make_list(tp);
    tp->regs_list.list->holds_blocks = 1;  // registers are written directly
    // All of them at once, zero-filled (none is all zero bits): fresh pages, touched only as deep as frames go,
    // rather than 16384 appends through every doubling (each leaving its old array in the pools).
    tp_list_block* regs = tp->regs_list.list;
    regs->items = static_cast<tp_obj*>(tp_alloc_block(tp, sizeof(tp_obj) * TP_REGS));
    regs->cap = TP_REGS;
    regs->len = TP_REGS;
    // The registers' array is the machine's own, not a script's garbage: its bytes do not bring a collection
    // on before the blocks made here are reached from the root.
    tp->ticks = 0;

    tp->builtins = tp_make_dict(tp);
    tp->modules = tp_make_dict(tp);

    tp->params_lists = tp_make_list(tp);
    for (int i = 0; i < TP_FRAMES; i++) _tp_list_append_grey(tp, tp->params_lists.list, tp_make_list(tp));
    tp->params = tp->params_lists.list->items[0];

    _tp_list_append_raw(tp, tp->root.list, tp->builtins);
    _tp_list_append_raw(tp, tp->root.list, tp->modules);
    _tp_list_append_raw(tp, tp->root.list, tp->regs_list);
    _tp_list_append_raw(tp, tp->root.list, tp->params_lists);

    SetKey(tp, tp->builtins, "MODULES", tp->modules);
    SetKey(tp, tp->modules, "BUILTINS", tp->builtins);
    SetKey(tp, tp->builtins, "BUILTINS", tp->builtins);
    tp_obj sys = tp_make_dict(tp);
    SetKey(tp, sys, "version", tp_make_string("tinypy 1.2+SVN"));
    SetKey(tp, tp->modules, "sys", sys);

    tp->reg_base = tp->regs_list.list->items;

    tp_gc_full(tp);
    tp->gc_stress = StressRequested();
    tp_register_machine(tp);
    return tp;
}

void tp_set_argv(tp_machine* tp, int argc, const char* const* argv)
{
    tp_obj list = tp_make_list(tp);
    for (int i = 1; i < argc; i++) _tp_list_append_grey(tp, list.list, tp_make_string(argv[i]));
    SetKey(tp, tp->builtins, "ARGV", list);
}

tp_obj tp_frame_file(const tp_frame_record& f)
{
    if (f.noted & TP_NOTED_FILE) return f.fname;
    if (!(f.noted & TP_NOTED_ENTRY_FILE)) return kUnknownName;
    tp_entry e;
    tp_entry_analyse(&e, tp_frame_code(f));
    return e.fname;
}

tp_obj tp_frame_name(const tp_frame_record& f)
{
    if (f.noted & TP_NOTED_NAME) return f.name;
    if (!(f.noted & TP_NOTED_ENTRY_NAME)) return kUnknownName;
    tp_entry e;
    tp_entry_analyse(&e, tp_frame_code(f));
    return e.name;
}

int32_t tp_frame_lineno(const tp_frame_record& f)
{
    return f.line_at ? (f.line_at[2] << 8) | f.line_at[3] : 0;
}

tp_obj tp_frame_line(const tp_frame_record& f)
{
    // A record without text words has no line text (the next instruction follows at once).
    if (!f.line_at || f.line_at[1] == 0) return tp_make_string_n(tp_empty_text, 0);
    // The text sits in the VA words after the instruction, VA * 4 - 1 bytes of it, inside the frame's code.
    tp_obj r = tp_make_string_n(reinterpret_cast<const char*>(f.line_at + 4), f.line_at[1] * 4 - 1);
    r.sblock = tp_frame_code(f).sblock;
    return r;
}

void tp_set_gc_stress(tp_machine* tp, bool on)
{
    tp->gc_stress = on;
}

}  // namespace tinypy
