#include "script/vm/private/TpObject.h"

#include "script/vm/private/TpAccess.h"
#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpDict.h"
#include "script/vm/private/TpEntry.h"
#include "script/vm/private/TpFrame.h"
#include "script/vm/private/TpFunction.h"
#include "script/vm/private/TpLayout.h"
#include "script/vm/private/TpMachine.h"
#include "script/vm/private/TpMemory.h"
#include "script/vm/private/TpSiteCache.h"
#include "script/vm/private/TpString.h"

namespace tinypy {

namespace {

const tp_obj kNew = tp_make_string_n("__new__", 7);
const tp_obj kInit = tp_make_string_n("__init__", 8);

// The depth tp_find_meta starts a lookup with; for an instance's lookup its class is one level below.
constexpr int kClassDepth = 7;

tp_obj NewInstance(tp_machine* tp, const tp_obj& cls)
{
    // Room for its values in its own block when the class's instances have needed few.
    const int32_t room = cls.type == TP_DICT && cls.dict ? tp_class_instance_room(cls.dict) : 0;
    // Its attributes are stored through the barrier; the class, written here, is greyed here.
    const tp_obj dict = _tp_make_empty_dict_with_room(tp, room);
    _tp_dict_give_layout(tp, dict.dict);
    dict.dict->meta = cls;
    tp_grey_value(tp, cls);
    return tp_value(TP_DICT, TP_DICT_OBJECT, dict.dict, nullptr);
}

// "__init__" as tp_find_meta finds it for a new instance, before binding: the instance's own table is
// empty, so the search starts at the class, one level down.
bool FindInit(tp_machine* tp, const tp_obj& cls, tp_obj* init)
{
    return cls.type == TP_DICT && tp_lookup(tp, cls, kInit, init, kClassDepth);
}

// A native function as tp_make_native_function makes it: not bound, not a method waiting for its call.
bool IsPlainNative(const tp_obj& fn)
{
    return fn.type == TP_FNC && fn.flags == 0;
}

tp_obj BindTo(tp_machine* tp, const tp_obj& fn, const tp_obj& self)
{
    if (fn.type != TP_FNC) return fn;
    const tp_func_block* f = fn.func;
    return tp_make_function_unchecked(tp, fn.flags | TP_FNC_BOUND, fn.native, f->code, self, f->globals);
}

// Calls "__init__" for a new instance (kept reachable by the caller) with the parameter list. A native one
// (the bridge's classes) gets the instance in front of the arguments as its bound form would, without a
// bound function made for every instance.
void CallInit(tp_machine* tp, const tp_obj& init, const tp_obj& obj, const tp_obj& params)
{
    if (!IsPlainNative(init)) {
        tp_call(tp, BindTo(tp, init, obj), params);
        return;
    }
    tp->params = params;
    tp_grey_value(tp, params);
    tp_grey_value(tp, _tp_tcall_bound(tp, init.native, obj));
}

// A class call whose "__new__" is found in the class's meta and "__init__" in the class itself: while the
// class and its meta keep their keys numbers they hold the same keys in the same slots, so the call's sites
// know both places without comparing a name (see tp_site::at; the two sites of the CALL at call).
bool KnownClassCall(const tp_site* newSite, const tp_site* initSite, const void* call, const tp_obj& cls, tp_obj* found,
                    tp_obj* init)
{
    const tp_dict_block* c = cls.dict;
    if (newSite->at != call || initSite->at != call || c->keys != initSite->within) return false;
    const tp_obj& meta = c->meta;
    if (meta.type != TP_DICT || meta.kind != TP_DICT_PLAIN || meta.dict->keys != newSite->absent) return false;
    *found = _tp_dict_value(meta.dict, newSite->slot);
    *init = _tp_dict_value(c, initSite->slot);
    return true;
}

// After the sites found "__new__" one step down from the class (in a plain dict, without it in the class) and
// "__init__" in the class: they remember the two keys numbers for the CALL.
void LearnClassCall(tp_machine* tp, tp_site* newSite, tp_site* initSite, const void* call, const tp_obj& cls)
{
    const tp_dict_block* c = cls.dict;
    const tp_obj& meta = c->meta;
    tp_string_block* code = tp->cur > 0 ? tp->frames[tp->cur].regs[-1].sblock : nullptr;
    if (!code || meta.type != TP_DICT || meta.kind != TP_DICT_PLAIN || c->keys == TP_KEYS_UNKNOWN ||
        meta.dict->keys == TP_KEYS_UNKNOWN)
        return;
    const auto* first = reinterpret_cast<const unsigned char*>(code->text());
    const auto* at = static_cast<const unsigned char*>(call);
    if (at < first || at >= first + code->len) return;  // the CALL must be of the running code
    newSite->absent = meta.dict->keys;
    initSite->within = c->keys;
    newSite->at = call;
    initSite->at = call;
    code->reach |= TP_HAS_SITES;
}

}  // namespace

tp_obj tp_object_new(tp_machine* tp)
{
    tp_obj cls = tp_next_param(tp, TP_DICT);
    tp_obj obj = NewInstance(tp, cls);
    TpRootGuard keep(tp, obj);
    tp_obj init;
    if (FindInit(tp, cls, &init)) CallInit(tp, init, obj, tp->params);  // the further arguments of this call
    return obj;
}

tp_class_call _tp_call_class(tp_machine* tp, const void* pos, const tp_obj& cls, const tp_obj& params, tp_obj* result)
{
    tp_obj found;
    if (tp_site_find_in_chain(tp, tp_site_of(tp->sites, pos, 1), cls, kNew, TP_META_DEPTH, &found) < 0 &&
        !tp_find_meta(tp, cls, kNew, &found))
        return TP_CLASS_CALL_GENERAL;
    if (found.type != TP_FNC || found.native != tp_object_new || (found.flags & (TP_FNC_SCRIPT | TP_FNC_BOUND)))
        return TP_CLASS_CALL_GENERAL;
    tp->params = params;
    tp_grey_value(tp, params);
    const tp_obj obj = NewInstance(tp, cls);
    tp_obj init;
    // The site's lookup allocates nothing; the general one may (binding), so the instance is kept for it.
    const bool known = tp_site_find_in_chain(tp, tp_site_of(tp->sites, pos, 2), cls, kInit, kClassDepth, &init) >= 0;
    if (!known || init.type != TP_FNC || !(init.flags & TP_FNC_SCRIPT)) {
        TpRootGuard keep(tp, obj);
        if (!known && !FindInit(tp, cls, &init)) {
            *result = obj;
            return TP_CLASS_CALL_DONE;
        }
        if (init.type != TP_FNC || !(init.flags & TP_FNC_SCRIPT)) {
            CallInit(tp, init, obj, params);
            *result = obj;
            tp_grey_value(tp, obj);
            return TP_CLASS_CALL_DONE;
        }
    }
    const tp_func_block* f = init.func;
    tp_frame_record* frame = tp_push_frame(tp, tp_next_frame_start(tp), f->globals, f->code, result);
    tp_grey_value(tp, frame->regs[-2]);  // the globals and code of a function found in a dict: greyed
    tp_grey_value(tp, frame->regs[-1]);
    frame->instance = obj.dict;
    frame->regs[0] = params;
    tp_insert_self(tp, params, obj);
    frame->pos = tp_entry_enter(tp, frame, f->code);
    return TP_CLASS_CALL_FRAME;
}

tp_frame_record* _tp_call_class_with_args(tp_machine* tp, const void* call, const tp_obj& cls, const tp_obj* args,
                                          int32_t n, tp_obj* start, tp_obj* result)
{
    // Only what the sites know, so nothing is allocated or bound before the call is certain to go this way.
    tp_site* newSite = tp_site_of(tp->sites, call, 1);
    tp_site* initSite = tp_site_of(tp->sites, call, 2);
    tp_obj found, init;
    if (!KnownClassCall(newSite, initSite, call, cls, &found, &init)) {
        const int newLevel = tp_site_find_in_chain(tp, newSite, cls, kNew, TP_META_DEPTH, &found);
        if (newLevel < 0) return nullptr;
        const int initLevel = tp_site_find_in_chain(tp, initSite, cls, kInit, kClassDepth, &init);
        if (initLevel < 0) return nullptr;
        if (newLevel == 1 && initLevel == 0) LearnClassCall(tp, newSite, initSite, call, cls);
    }
    if (found.type != TP_FNC || found.native != tp_object_new || (found.flags & (TP_FNC_SCRIPT | TP_FNC_BOUND)))
        return nullptr;
    if (init.type != TP_FNC || init.flags != TP_FNC_SCRIPT) return nullptr;
    const tp_func_block* f = init.func;
    const tp_entry* e = tp_entry_of(tp, f->code);
    if (!e || e->args != n + 1 || !tp_frame_fits(tp, start)) return nullptr;
    const tp_obj obj = NewInstance(tp, cls);
    tp_frame_record* frame = tp_push_entered_frame(tp, start, f->globals, f->code, result, e);
    tp_grey_value(tp, frame->regs[-2]);  // the globals and code of a function found in a dict: greyed
    tp_grey_value(tp, frame->regs[-1]);
    frame->instance = obj.dict;
    tp_obj* const to = start + 2;  // the frame's registers (kept here, not read back from it)
    tp_entry_clear_unwritten(to, e);
    for (int32_t i = 0; i < e->takes; i++) {
        const int32_t k = e->take_arg[i];
        to[e->take_reg[i]] = k == 0 ? obj : args[k - 1];
    }
    frame->pos = tp_entry_set_values(to, e, reinterpret_cast<const unsigned char*>(f->code.chars));
    return frame;
}

}  // namespace tinypy
