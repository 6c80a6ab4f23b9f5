#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// The machine record: builtins, modules, the call frames and their shared register stack, the parameter
// lists of the native-function protocol, the exception state and the collector's lists. One machine is used
// by one thread at a time; nothing is shared between machines but block-less texts.

#include "script/vm/private/TpMethodCalls.h"
#include "script/vm/private/TpPool.h"
#include "script/vm/private/TpSiteCache.h"
#include "script/vm/private/TpValue.h"

namespace tinypy {

struct tp_entry;

constexpr int TP_FRAMES = 256;      // frame records; index 0 never runs a frame
constexpr int TP_REGS = 16384;      // registers shared by all frames as a stack
constexpr int TP_FRAME_ROOM = 260;  // globals, code and 258 registers must fit above a new frame's start

// A running frame. Its globals and code (the string holding its instruction words) sit in the two registers
// before its register 0 (read them with tp_frame_globals and tp_frame_code).
struct tp_frame_record {
    const unsigned char* pos;      // next instruction word
    const unsigned char* handler;  // registered exception handler, or null
    tp_obj* regs;                  // register 0; the two values before it hold globals and code
    tp_obj* result;                // receives the return value, or null
    tp_obj fname;                  // set by FILE (read it with tp_frame_file)
    tp_obj name;                   // set by NAME (read it with tp_frame_name)
    // The POS instruction that ran last, or null: it holds the line number and the source line's text
    // (read them with tp_frame_lineno and tp_frame_line).
    const unsigned char* line_at;
    int32_t cregs;  // register count, set by REGS
    int32_t noted;  // which of fname and name this frame has set (TP_NOTED_*)
    // While the frame waits in a CALL or GET that runs script code: the register that receives its result.
    // An exception that comes back through that call and resumes this frame's handler leaves none there.
    tp_obj* pending;
    // The "__init__" frame of a class call made by CALL: the new instance (a dict of the object kind), which
    // the result place receives when the frame returns (null for every other frame).
    tp_dict_block* instance;
    // Which GETs of the frame's code may leave a method in waiting; null until first needed.
    const tp_method_calls* calls;
};

enum : int32_t {
    TP_NOTED_FILE = 1,
    TP_NOTED_NAME = 2,
    // The frame's code's entry (TpEntry.h) holds the name FILE or NAME would have set, and neither has run
    // since (the two bits above, shifted).
    TP_NOTED_ENTRY_SHIFT = 2,
    TP_NOTED_ENTRY_FILE = TP_NOTED_FILE << TP_NOTED_ENTRY_SHIFT,
    TP_NOTED_ENTRY_NAME = TP_NOTED_NAME << TP_NOTED_ENTRY_SHIFT,
};

inline const tp_obj& tp_frame_globals(const tp_frame_record& f)
{
    return f.regs[-2];
}
inline const tp_obj& tp_frame_code(const tp_frame_record& f)
{
    return f.regs[-1];
}

// Where a frame stands, for tracebacks: its file and function names ("?" until FILE and NAME ran, or its
// entry covered them), its line
// number (0 until the first POS; frames with 0 are left out of tracebacks) and the source line's text.
tp_obj tp_frame_file(const tp_frame_record& f);
tp_obj tp_frame_name(const tp_frame_record& f);
int32_t tp_frame_lineno(const tp_frame_record& f);
tp_obj tp_frame_line(const tp_frame_record& f);

struct tp_machine {
    tp_obj builtins;
    tp_obj modules;
    tp_frame_record frames[TP_FRAMES];
    tp_obj params_lists;                 // one parameter list per frame index
    tp_obj params;                       // parameter list of the call being made or served
    tp_obj regs_list;                    // exactly TP_REGS values
    tp_obj* reg_base;                    // first item of regs_list; the list never grows
    tp_obj root;                         // everything reachable from here survives collection
    int32_t run_depth;                   // nested run loops; 0 means a raised exception is fatal
    tp_obj exception;                    // last exception raised
    char chars[256][2];                  // one-character texts, entry i holding the byte i and a zero byte
    int32_t cur;                         // current frame index, 0 when no frame runs
    tp_list_block* blocks;               // collector lists (not script values): every tracked block,
    tp_list_block* grey;                 // and the reached lists, dicts and functions whose children wait to be visited
    int32_t ticks;                       // tracked allocations (and their bytes) since the last full collection
    int32_t survivors;                   // blocks made before the last cycle that survived its sweep (a cycle lasts at
                                         // least as many ticks)
    int64_t trace_work;                  // values greyed by the tracing of the current cycle
    int64_t last_trace_work;             // the same for the previous cycle
    tp_obj last_results[TP_FRAMES + 1];  // value last returned by a frame at each index

    // Values held by native code while it allocates (see TpRootGuard); visited with the root.
    tp_list_block* native_roots;
    int32_t reg_high;       // registers at and above this index have never been written
    int32_t native_depth;   // native functions running inside each other
    int32_t equal_depth;    // nesting of dict comparisons
    bool gc_stress;         // run a full collection at every allocation
    bool sweeping;          // a sweep runs (release callbacks must not start another collection)
    bool object_hooks;      // some dict has held a "__get__" or "__set__" key
    bool ending;            // tp_deinit is freeing everything
    int32_t fail_alloc_in;  // tests: when it counts down to 0, that allocation fails (negative: off)
    int32_t gc_full_count;  // full collections so far (for tests and diagnostics)
    tp_pool pool;           // free small blocks and the slabs they are carved from
    int32_t cycle_ticks;    // new blocks the current cycle lasts at least (set at each sweep)
    int32_t made;           // blocks tracked since the last sweep
    // The value of the mark bit (TP_REACHED) that means reached this cycle: 1 or 0, the other one at each sweep.
    int32_t reached_mark;
    // Blocks on the collector's list that the last sweep kept: those after them were made since, and marked.
    int32_t kept_blocks;
    // Collector pauses in force (TpCollectorPause), and the ticks counted when the outermost one began.
    int32_t gc_paused;
    int32_t ticks_before_pause;
    tp_site sites[TP_SITES];  // where instructions last found the keys they look up
    uint32_t dict_keys;       // the last number given to a dict's set of keys (tp_dict_keys_changed)
    uint32_t meta_epoch;      // the meta number object sites check (tp_site::epoch)
    void* method_calls;       // the method-call tables of function bodies (TpMethodCalls.cpp)
    tp_layout* layouts;       // the empty layout instances start with, the root of all others (TpLayout.h)
    int32_t layout_count;     // layouts made
    tp_entry* entries;        // how function bodies start (TpEntry.h); null until the first script call
    // Interrupts (TpInterrupt.h): the mark, set from any thread and read with atomic accesses; whether the
    // first stop was written to the log; loop turns and calls left until the next poll; the thread that
    // made the machine.
    int32_t interrupt_mark;
    bool interrupt_reported;
    int32_t poll_countdown;
    uint64_t thread_tag;
};

// The block's mark says it was reached this cycle.
__attribute__((always_inline)) inline bool tp_is_reached(const tp_machine* tp, int32_t reach)
{
    return ((reach ^ tp->reached_mark) & TP_REACHED) == 0;
}

// A key was added to the dict or taken away, or its keys moved to a new table: its keys get a new number
// (TP_KEYS_UNKNOWN once the machine has none left).
inline void tp_dict_keys_changed(tp_machine* tp, tp_dict_block* d)
{
    // The numbers stop short of TP_KEYS_UNKNOWN: a lookup site that remembers a number never takes that one.
    if (tp->dict_keys < TP_KEYS_UNKNOWN - 1)
        d->keys = ++tp->dict_keys;
    else
        d->keys = TP_KEYS_UNKNOWN;
}

}  // namespace tinypy
