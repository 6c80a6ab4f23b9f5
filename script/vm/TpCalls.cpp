#include "script/vm/private/TpCalls.h"

#include "engine/EngineLog.h"
#include "platform/TPStackWalker.h"
#include "script/vm/TpInterpreter.h"
#include "script/vm/private/TpAccess.h"
#include "script/vm/private/TpFrame.h"
#include "script/vm/private/TpInterrupt.h"
#include "script/vm/private/TpList.h"
#include "script/vm/private/TpMachine.h"
#include "script/vm/private/TpMemory.h"
#include "script/vm/private/TpOperators.h"
#include "script/vm/private/TpString.h"
#include "script/vm/private/TpVerify.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace tinypy {

namespace {

// What tp_throw throws: the value itself is in the machine's exception field.
struct tp_raise_signal {};

void DefaultFatalHook(tp_machine*, const char* message)
{
    EngineLog("FATAL ERROR");
    EngineLog("%s", message);
    std::abort();
}

std::atomic<tp_fatal_hook> gFatalHook{&DefaultFatalHook};

// The framework's debug output: standard error.
void DebugTraceLine()
{
    std::fputs("\n", stderr);
}

class RunDepthGuard {
public:
    explicit RunDepthGuard(tp_machine* tp) : mTp(tp) { mTp->run_depth++; }
    ~RunDepthGuard() { mTp->run_depth--; }

private:
    tp_machine* mTp;
};

// Keeps the arguments of a native call reachable while it runs: a native function takes them out of the
// parameter list and then holds them only in locals.
class NativeCallGuard {
public:
    NativeCallGuard(tp_machine* tp, const tp_obj& fn) : mTp(tp), mMark(tp->native_roots->len)
    {
        if (mTp->native_depth >= TP_MAX_NATIVE_DEPTH) tp_raise(mTp, "(tp_call) RuntimeError: stack overflow");
        mTp->native_depth++;
        Keep(fn);
        if (mTp->params.type == TP_LIST) {
            const tp_list_block* params = mTp->params.list;
            for (int32_t i = 0; i < params->len; i++) Keep(_tp_list_item(params, i));
        }
    }
    ~NativeCallGuard()
    {
        mTp->native_depth--;
        mTp->native_roots->len = mMark;
    }

private:
    void Keep(const tp_obj& v)
    {
        if (v.type >= TP_STRING) {
            tp_gc_list_append(mTp->native_roots, v);
            tp_grey_value(mTp, v);
        }
    }

    tp_machine* mTp;
    int32_t mMark;
};

// A native exception escaping a bound function is a programming error: the stack goes to the log and the
// program ends through the fatal hook.
[[noreturn]] void NativeFunctionFailed(tp_machine* tp)
{
    TPStackWalker walker;
    walker.ShowCallstack();
    EngineLog("---");
    tp_fatal(tp, "_tp_tcall: FUNCTION IS REALLY BAD");
}

// Runs a native function; a native exception escaping it ends the program (see NativeFunctionFailed).
tp_obj CallNative(tp_machine* tp, tp_native_fn native)
{
    try {
        return native(tp);
    } catch (const tp_raise_signal&) {
        throw;
    } catch (const tp_fatal_error&) {
        throw;
    } catch (const tp_interrupted&) {
        throw;
    } catch (const std::exception& e) {
        EngineLog("_tp_tcall: native exception: %s", e.what());
        NativeFunctionFailed(tp);
    } catch (...) {
        NativeFunctionFailed(tp);
    }
}

// The nearest frame, from the current one down, with a registered handler; -1 when there is none.
int32_t FindHandler(tp_machine* tp)
{
    for (int32_t i = tp->cur; i > 0; i--) {
        if (tp->frames[i].handler) return i;
    }
    return -1;
}

// Resumes frame i at its handler. An exception that came back through a call the frame was waiting in
// leaves none as that call's result, as if the call had returned none.
void ResumeAtHandler(tp_machine* tp, int32_t i)
{
    // The frames above are abandoned as they are, but a method in waiting must not outlive its frame: later
    // frames reuse these registers.
    if (tp->cur > i) {
        const tp_frame_record& top = tp->frames[tp->cur];
        for (tp_obj *r = tp->frames[i].regs + tp->frames[i].cregs, *end = top.regs + top.cregs; r < end; r++) {
            if (r->type == TP_FNC && (r->flags & TP_FNC_WAITING)) *r = tp_None;
        }
    }
    tp_frame_record& f = tp->frames[i];
    if (tp->cur > i && f.pending) *f.pending = tp_None;
    f.pending = nullptr;
    f.pos = f.handler;
    f.handler = nullptr;
    tp->cur = i;
}

// No handler anywhere: the traceback ends the program (or, when the fatal hook returns, every run loop). An
// interrupted machine only writes it and stops.
[[noreturn]] void FatalTraceback(tp_machine* tp, int level)
{
    if (tp_interrupt_marked(tp)) tp_stop_after_error(tp, level);
    try {
        tp_print_traceback(tp, true);
    } catch (const tp_fatal_error&) {
        tp->cur = level - 1;
        throw;
    }
    throw tp_fatal_error();
}

}  // namespace

void tp_frame_unchecked(tp_machine* tp, const tp_obj& globals, const tp_obj& code, tp_obj* result)
{
    tp_push_frame(tp, tp_next_frame_start(tp), globals, code, result);
    tp_grey_value(tp, globals);
    tp_grey_value(tp, code);
}

void tp_insert_self_slow(tp_machine* tp, const tp_obj& params, const tp_obj& self)
{
    if (params.type != TP_LIST) tp_raise(tp, "(tp_call) TypeError: parameters must be a list");
    _tp_list_insert_grey(tp, params.list, 0, self);
}

tp_fatal_hook tp_set_fatal_hook(tp_fatal_hook hook)
{
    return gFatalHook.exchange(hook ? hook : &DefaultFatalHook);
}

void tp_fatal(tp_machine* tp, const char* message)
{
    gFatalHook.load()(tp, message);
    throw tp_fatal_error();
}

void tp_frame(tp_machine* tp, tp_obj globals, tp_obj code, tp_obj* result)
{
    tp_verify_code(tp, code);
    if (code.type == TP_STRING && !code.sblock) {
        // Code in memory the machine does not own is copied into a block of its own: its functions and
        // constants then live as long as they are used, and its method-call tables (TpMethodCalls.h) go
        // with the block.
        code = tp_make_string_copy(tp, code.chars, code.len);
    }
    tp_frame_unchecked(tp, globals, code, result);
}

void tp_return_from_frame(tp_machine* tp, tp_obj value)
{
    tp_pop_frame(tp, value);
}

tp_obj tp_last_result(tp_machine* tp)
{
    if (!tp || tp->cur < 0) {
        if (tp) tp_print_traceback(tp, true);
        tp_fatal(tp, "Exception was thrown in a script: see log-file for details");
    }
    return tp->last_results[tp->cur + 1];
}

void tp_run_loop(tp_machine* tp, int level)
{
    RunDepthGuard depth(tp);
    for (;;) {
        try {
            // An interrupted machine starts no script code.
            if (tp_interrupt_marked(tp)) tp_stop_interrupted(tp);
            while (tp->cur >= level) tp_step(tp);
            return;
        } catch (const tp_raise_signal&) {
            const int32_t i = FindHandler(tp);
            if (i < 0) FatalTraceback(tp, level);
            if (i < level) throw;  // the handler belongs to an outer run loop: unwind the native code in between
            ResumeAtHandler(tp, i);
        } catch (const tp_fatal_error&) {
            tp->cur = level - 1;
            throw;
        } catch (const tp_interrupted&) {
            tp->cur = level - 1;
            throw;
        }
    }
}

void tp_run_nested(tp_machine* tp, int level)
{
    tp_run_loop(tp, level);
}

tp_obj tp_call(tp_machine* tp, tp_obj fn, tp_obj params)
{
    tp->params = params;
    tp_grey_value(tp, params);
    if (fn.type == TP_DICT) {
        tp_obj found;
        if (fn.kind == TP_DICT_PLAIN && tp_find_meta(tp, fn, tp_make_string("__new__"), &found)) {
            tp_insert_self(tp, params, fn);
            return tp_call(tp, found, params);
        }
        if (fn.kind == TP_DICT_OBJECT && tp_find_meta(tp, fn, tp_make_string("__call__"), &found))
            return tp_call(tp, found, params);
    }
    if (fn.type == TP_FNC) {
        if (!(fn.flags & TP_FNC_SCRIPT)) {
            tp_obj r = _tp_tcall(tp, fn);
            tp_grey_value(tp, r);
            return r;
        }
        tp_obj r = tp_None;
        const tp_func_block* f = fn.func;
        tp_frame_unchecked(tp, f->globals, f->code, &r);
        tp->frames[tp->cur].regs[0] = params;
        if (fn.flags & TP_FNC_BOUND) tp_insert_self(tp, params, f->self);
        tp_run_nested(tp, tp->cur);
        return r;
    }
    tp_params_from_args(tp, fn);
    tp_log_params(tp);
    tp_raise(tp, "(tp_call) TypeError: object is not callable");
}

tp_obj _tp_tcall(tp_machine* tp, tp_obj fn)
{
    NativeCallGuard guard(tp, fn);
    if (fn.flags & TP_FNC_BOUND) tp_insert_self(tp, tp->params, fn.func->self);
    return CallNative(tp, fn.native);
}

tp_obj _tp_tcall_bound(tp_machine* tp, tp_native_fn native, const tp_obj& self)
{
    NativeCallGuard guard(tp, self);
    tp_insert_self(tp, tp->params, self);
    return CallNative(tp, native);
}

tp_obj tp_exec(tp_machine* tp, tp_obj code, tp_obj globals)
{
    tp_obj r = tp_None;
    TpRootGuard keep(tp, code);
    tp_frame(tp, globals, code, &r);
    tp_run_nested(tp, tp->cur);
    return r;
}

void tp_throw(tp_machine* tp, tp_obj value)
{
    if (tp && tp->run_depth > 0) {
        if (value.type != TP_NONE) tp->exception = value;
        tp_grey_value(tp, value);
        throw tp_raise_signal();
    }
    EngineLog("\nTPE: Exception:");
    if (!tp) tp_fatal(nullptr, "Exception was thrown in a script: see log-file for details");
    tp_log_value(tp, value);
    EngineLog("\n");
    if (value.type != TP_NONE) tp->exception = value;
    if (tp_interrupt_marked(tp)) tp_stop_after_error(tp, tp->cur + 1);
    tp_print_traceback(tp, true);
    throw tp_fatal_error();  // not reached: the fatal traceback does not return
}

void tp_raise(tp_machine* tp, const char* text)
{
    tp_throw(tp, tp_make_string(text));
}

void tp_raise_value(tp_machine* tp, const char* text, const tp_obj& value)
{
    char buffer[TP_TEXT_BUFFER];
    const char* vtext = value.chars;
    int32_t vlen = value.len;
    if (value.type != TP_STRING) {
        vlen = tp_text_of(value, buffer);
        vtext = buffer;
    }
    const int32_t tlen = static_cast<int32_t>(std::strlen(text));
    tp_obj message = tp_string_alloc(tp, int64_t(tlen) + vlen);
    std::memcpy(tp_string_text(message), text, static_cast<size_t>(tlen));
    std::memcpy(tp_string_text(message) + tlen, vtext, static_cast<size_t>(vlen));
    tp_track(tp, message);
    tp_throw(tp, message);
}

void tp_print_traceback(tp_machine* tp, bool fatal)
{
    for (int32_t i = 0; i <= tp->cur && i < TP_FRAMES; i++) {
        const tp_frame_record& f = tp->frames[i];
        const int32_t lineno = tp_frame_lineno(f);
        if (lineno == 0) continue;
        const tp_obj fname = tp_frame_file(f);
        const char* file = fname.type == TP_STRING ? fname.chars : "?";
        const int fileLen = fname.type == TP_STRING ? fname.len : 1;
        EngineLog("\nTPE: File \"%.*s\", line %d, in ", fileLen, file, lineno);
        tp_log_value(tp, tp_frame_name(f));
        tp_log_value(tp, tp_frame_line(f));
    }
    EngineLog("\nTPE: Exception:");
    tp_log_value(tp, tp->exception);
    EngineLog("\n");
    if (fatal) tp_fatal(tp, "Exception was thrown in a script: see log-file for details");
}

void tp_log_value(tp_machine* tp, tp_obj value)
{
    if (value.type == TP_STRING) {
        EngineLog("%.*s", value.len, value.chars);
        return;
    }
    char buffer[TP_TEXT_BUFFER];
    const int n = tp_text_of(value, buffer);
    (void)tp;
    EngineLog("%.*s", n, buffer);
}

void tp_log_params(tp_machine* tp)
{
    if (tp->params.type != TP_LIST) return;
    const tp_list_block* params = tp->params.list;
    for (int32_t i = 0; i < params->len; i++) {
        tp_log_value(tp, _tp_list_item(params, i));
        DebugTraceLine();
    }
}

}  // namespace tinypy
