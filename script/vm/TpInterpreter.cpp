#include "script/vm/TpInterpreter.h"

#include "script/vm/private/TpAccess.h"
#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpDict.h"
#include "script/vm/private/TpEntry.h"
#include "script/vm/private/TpFrame.h"
#include "script/vm/private/TpFunction.h"
#include "script/vm/private/TpInterrupt.h"
#include "script/vm/private/TpLayout.h"
#include "script/vm/private/TpList.h"
#include "script/vm/private/TpMachine.h"
#include "script/vm/private/TpMemory.h"
#include "script/vm/private/TpMethodCalls.h"
#include "script/vm/private/TpObject.h"
#include "script/vm/private/TpOperators.h"
#include "script/vm/private/TpString.h"

#include <cstring>

namespace tinypy {

namespace {

// Results are written straight into the destination register, its first 16 bytes with one store (see
// tp_write_head).
inline void SetNumber(tp_obj& r, double value)
{
    tp_write_number(r, value);
}

inline void SetTruth(tp_obj& r, bool b)
{
    SetNumber(r, b ? 1 : 0);
}

// Text sharing the code's storage: n bytes starting at the given byte of the code.
inline void SetCodeText(tp_obj& r, const tp_obj& code, const unsigned char* start, int32_t n)
{
    tp_write_head(r, TP_STRING, n > 0 ? n : 0, reinterpret_cast<uintptr_t>(code.sblock));
    r.chars = reinterpret_cast<const char*>(start);
}

bool Truthy(tp_machine* tp, const tp_obj& v)
{
    if (v.type == TP_NUMBER) return v.num != 0;
    return tp_truth(tp, v);
}

// Whether the GET at pos (in frame f) may leave a method in waiting instead of a bound method.
bool MayWait(tp_machine* tp, tp_frame_record* f, const unsigned char* pos)
{
    const tp_obj& code = f->regs[-1];
    if (!f->calls) f->calls = tp_method_calls_of(tp, code);
    const auto* first = reinterpret_cast<const unsigned char*>(code.chars);
    return tp_method_call_at(*f->calls, static_cast<int32_t>((pos - first) / 4));
}

// An object's attribute through the instruction's lookup site; a method found through its class is bound to
// it, or waits for its call.
bool ObjectGet(tp_machine* tp, tp_frame_record* f, const unsigned char* pos, tp_site* site, const tp_obj& object,
               const tp_obj& key, tp_obj* out)
{
    tp_obj method;  // out may be the object's register, which the binding still needs: written last
    const tp_object_read read = _tp_object_get(tp, site, object, key, out, &method);
    if (read != TP_OBJECT_READ_METHOD) return read == TP_OBJECT_READ_VALUE;
    if ((method.flags & TP_FNC_SCRIPT) && MayWait(tp, f, pos))
        *out = tp_method_waiting(method, object);
    else
        *out = _tp_bind(tp, method, object);
    return true;
}

// The rest of ObjectAttr: as ObjectGet, after which the site learns the layout when the object keeps one, the
// name is a text of the running code and the attribute was found in the object or in its class.
bool ObjectAttrSlow(tp_machine* tp, tp_frame_record* f, const unsigned char* pos, tp_site* site, const tp_obj& object,
                    const tp_obj& key, tp_obj* out)
{
    const tp_dict_block* own = object.dict;
    const tp_layout* layout = own->layout;
    const tp_dict_block* cls = own->meta.type == TP_DICT && own->meta.kind != TP_DICT_OBJECT ? own->meta.dict : nullptr;
    tp_string_block* code = f->regs[-1].sblock;
    const bool named = code && key.sblock == code;
    const char* name = key.chars;  // read before out (which may be the key's register) is written
    const int32_t len = key.len;
    if (!ObjectGet(tp, f, pos, site, object, key, out)) return false;
    if (!layout || !named || _tp_object_hooks_possible(tp, object)) return true;
    if (site->level == 0) {
        site->absent = static_cast<uint32_t>(layout->slots[site->slot].index);
    } else if (site->level == 1 && cls && cls->keys != TP_KEYS_UNKNOWN) {
        site->within = cls->keys;
        // Whether a method found there may wait for its call depends on the instruction alone.
        site->absent = MayWait(tp, f, pos) ? 1 : 0;
    } else {
        return true;
    }
    site->at = pos;
    site->name = name;
    site->name_len = len;
    site->layout = layout;
    tp_site_learn_class(tp, site, own);
    code->reach |= TP_HAS_SITES;
    return true;
}

// An object's attribute. Where the instruction's site knows the object's layout, its class and the name (a
// text of the running code, of the same length: the same place holds the same bytes while the code lives),
// the value is read without comparing the name or walking the class chain for hooks.
__attribute__((always_inline)) inline bool ObjectAttr(tp_machine* tp, tp_frame_record* f, const unsigned char* pos,
                                                      const tp_obj& object, const tp_obj& key, tp_obj* out)
{
    const tp_dict_block* own = object.dict;
    tp_site* site = tp_site_of(tp->sites, pos);
    if (site->at == pos && site->name == key.chars && site->name_len == key.len && site->layout == own->layout &&
        own->layout && tp_site_class_holds(tp, site, own)) {
        if (site->level == 0) {
            *out = own->values[site->absent];
            return true;
        }
        const tp_dict_block* cls = own->meta.dict;  // a plain dict (tp_site_class_holds)
        if (cls->keys == site->within) {
            const tp_obj& val = _tp_dict_value(cls, site->slot);
            if (val.type != TP_FNC) {
                *out = val;
            } else {
                const tp_obj method = val;  // out may be the object's register, which the binding still needs
                if ((method.flags & TP_FNC_SCRIPT) && site->absent)
                    *out = tp_method_waiting(method, object);
                else
                    *out = _tp_bind(tp, method, object);
            }
            return true;
        }
    }
    return ObjectAttrSlow(tp, f, pos, site, object, key, out);
}

// Reads that need none of tp_get's special cases: a list item, the next parameter, a dict's own string key
// or an object's attribute (found through the instruction's lookup site).
bool FastGet(tp_machine* tp, tp_frame_record* f, const unsigned char* pos, const tp_obj& container, const tp_obj& key,
             tp_obj* out)
{
    if (container.type == TP_DICT) {
        if (key.type != TP_STRING) return false;
        tp_site* site = tp_site_of(tp->sites, pos);
        if (container.kind == TP_DICT_OBJECT) return ObjectAttr(tp, f, pos, container, key, out);
        const int32_t n = tp_site_find_own(site, container.dict, key);
        if (n < 0) return false;
        *out = _tp_dict_value(container.dict, n);
        return true;
    }
    if (container.type != TP_LIST) return false;
    tp_list_block* list = container.list;
    if (key.type == TP_NONE && list->len > 0 && list->items) {
        // The next parameter (the most frequent read of a list): copied straight out, then taken from the
        // front.
        *out = list->items[0];
        list->items++;
        list->front++;
        list->cap--;
        list->len--;
        return true;
    }
    if (key.type == TP_NUMBER) {
        int64_t n = tp_int32(key.num);
        if (n < 0) n += list->len;
        if (n < 0 || n >= list->len) return false;
        *out = _tp_list_item(list, static_cast<int32_t>(n));
        return true;
    }
    if (key.type == TP_STRING) {
        // A list method: it waits for its call where the code allows it (the general read binds it).
        const tp_native_fn method = _tp_list_method(key);
        if (!method || !MayWait(tp, f, pos)) return false;
        *out = tp_list_method_waiting(method, container);
        return true;
    }
    return false;
}

// A global read by a string key: the common cases inline (the site knows its slot in the globals, or its slot
// in the builtins and that these globals lack it). code is the block of the frame's code when the key is a
// text of it (the STRING before the instruction), else null: then the site may know the key without
// comparing its text (see tp_site::at).
bool FastGlobalChecked(tp_machine* tp, tp_site* site, const unsigned char* pos, const tp_dict_block* globals,
                       const tp_obj& key, tp_obj* out, tp_string_block* code);
__attribute__((always_inline)) inline bool FastGlobal(tp_machine* tp, const unsigned char* pos,
                                                      const tp_dict_block* globals, const tp_obj& key, tp_obj* out,
                                                      tp_string_block* code)
{
    tp_site* site = tp_site_of(tp->sites, pos);
    if (site->at == pos) {
        if (site->level == 0 && site->within == globals->keys) {
            *out = tp_site_global_value(site, globals);
            return true;
        }
        const tp_dict_block* builtins = tp->builtins.dict;
        if (tp_site_knows_absent(site, builtins, globals)) {
            *out = _tp_dict_value(builtins, site->slot);
            return true;
        }
    }
    return FastGlobalChecked(tp, site, pos, globals, key, out, code);
}

// The rest of FastGlobal: the site's slot verified by the key's text.
bool FastGlobalChecked(tp_machine* tp, tp_site* site, const unsigned char* pos, const tp_dict_block* globals,
                       const tp_obj& key, tp_obj* out, tp_string_block* code)
{
    const tp_dict_block* builtins = tp->builtins.dict;
    if (site->level == 0 && _tp_dict_slot_holds(globals, site->slot, key)) {
        *out = _tp_dict_value(globals, site->slot);
        tp_site_remember_at(site, pos, globals, code);
        return true;
    }
    if (tp_site_knows_absent(site, builtins, globals) && _tp_dict_slot_holds(builtins, site->slot, key)) {
        *out = _tp_dict_value(builtins, site->slot);
        tp_site_remember_at(site, pos, globals, code);
        return true;
    }
    if (!tp_site_find_global(tp, site, globals, key, out)) return false;
    tp_site_remember_at(site, pos, globals, code);
    return true;
}

// Stores a dict's string key whose slot the instruction's site still knows, or adds it to an instance at the
// slot where the site saw it added to another one with the same keys (an "__init__" setting up one instance
// after another); false when the key must be put.
bool FastSet(tp_machine* tp, const unsigned char* pos, tp_dict_block* d, const tp_obj& key, const tp_obj& value)
{
    if (key.type != TP_STRING) return false;
    const tp_site* site = tp_site_of(tp->sites, pos);
    const int32_t n = tp_site_check_own(site, d, key);
    if (n >= 0) {
        _tp_dict_set_value(d, n, value);
    } else if (!d->layout || site->level != 0 || !_tp_dict_layout_add_at(tp, d, site->slot, key, value)) {
        return false;
    }
    tp_grey_value(tp, key);
    tp_grey_value(tp, value);
    return true;
}

// A store to an object's attribute (no hook can exist) made as SET makes it for any dict, after which the
// site learns the object's layout when the name is a text of the running code: whether the object held the
// name (where it keeps the value) or the store added it (the layout it led to).
void ObjectSetSlow(tp_machine* tp, tp_frame_record* f, const unsigned char* pos, tp_site* site, tp_dict_block* d,
                   const tp_obj& key, const tp_obj& value)
{
    tp_layout* before = d->layout;
    tp_string_block* code = f->regs[-1].sblock;
    const bool named = before && code && key.type == TP_STRING && key.sblock == code;
    const char* name = key.chars;  // read before the store: value may be the key's register
    const int32_t len = key.len;
    if (!FastSet(tp, pos, d, key, value)) {
        const int32_t n = _tp_dict_put_grey(tp, d, key, value);
        tp_site_remember_own(site, n);
    }
    if (!named || !d->layout || site->level != 0) return;
    if (d->layout == before) {
        site->absent = static_cast<uint32_t>(before->slots[site->slot].index);
    } else if (d->layout->parent == before) {
        site->level = TP_SITE_GROWS;
        site->grown = d->layout;
    } else {
        return;
    }
    site->at = pos;
    site->name = name;
    site->name_len = len;
    site->layout = before;
    tp_site_learn_class(tp, site, d);
    code->reach |= TP_HAS_SITES;
}

// A store to an object's attribute where the instruction's site knows the object's layout, its class and
// the name (a text of the running code of the same length): the value goes into its place, or the object
// moves to the layout one key further, without comparing the name, searching the layout's children or
// walking the class chain for hooks. False (nothing done) when the site does not know them.
__attribute__((always_inline)) inline bool ObjectSetKnown(tp_machine* tp, const unsigned char* pos,
                                                          const tp_obj& object, const tp_obj& key, const tp_obj& value)
{
    tp_dict_block* own = object.dict;
    const tp_site* site = tp_site_of(tp->sites, pos);
    if (!(site->at == pos && site->name == key.chars && site->name_len == key.len && site->layout == own->layout &&
          own->layout && key.type == TP_STRING && tp_site_class_holds(tp, site, own)))
        return false;
    if (site->level == 0) {
        own->values[site->absent] = value;
        tp_grey_value(tp, value);
        return true;
    }
    const tp_obj v = value;  // the values may move
    _tp_dict_layout_enter(tp, own, site->grown, v);
    tp_grey_value(tp, v);
    return true;
}

// A store to an object's attribute: through its site, else as tp_set makes it (hooks and all) and the site
// learns it when no hook can exist.
__attribute__((always_inline)) inline void ObjectSet(tp_machine* tp, tp_frame_record* f, const unsigned char* pos,
                                                     const tp_obj& object, const tp_obj& key, const tp_obj& value)
{
    if (ObjectSetKnown(tp, pos, object, key, value)) return;
    if (_tp_object_hooks_possible(tp, object))
        tp_set(tp, object, key, value);
    else
        ObjectSetSlow(tp, f, pos, tp_site_of(tp->sites, pos), object.dict, key, value);
}

// A function value that is a list's "append" waiting for its call (see TpMethodCalls.h).
inline bool IsWaitingAppend(const tp_obj& fn)
{
    return fn.flags == (TP_FNC_BOUND | TP_FNC_WAITING | TP_FNC_WAITING_NATIVE) &&
           tp_list_method_waiting_method(fn) == tp_list_append_method;
}

// A function value that is the builtin "str" itself (not bound to anything).
inline bool IsStr(const tp_obj& fn)
{
    return fn.flags == 0 && fn.native == tp_builtin_str;
}

// The same for the builtin "len".
inline bool IsLen(const tp_obj& fn)
{
    return fn.flags == 0 && fn.native == tp_builtin_len;
}

// A value that has a length (tp_len_raw).
inline bool HasLength(const tp_obj& v)
{
    return v.type == TP_STRING || v.type == TP_LIST || v.type == TP_DICT;
}

// After a frame returned: a caller that waited for it in an inline CALL has its result now.
inline void ReturnedTo(tp_machine* tp, tp_obj* result)
{
    tp_frame_record& caller = tp->frames[tp->cur];
    if (result && caller.pending == result) caller.pending = nullptr;
}

}  // namespace

// Script-to-script calls do not nest native calls: CALL pushes the callee's frame and this loop goes on with
// it, RETURN pops it and goes back to the caller. Only calls that go through native code (native functions,
// classes, objects) nest a run loop. The loop dispatches through a table of labels.
int tp_step(tp_machine* tp)
{
#define HANDLER(name, reads, writes, flow, size) &&L_##name,
#define INVALID4 &&L_INVALID, &&L_INVALID, &&L_INVALID, &&L_INVALID
#define INVALID16 INVALID4, INVALID4, INVALID4, INVALID4
#define INVALID64 INVALID16, INVALID16, INVALID16, INVALID16
    // One handler per opcode in the list's order, then the invalid-instruction error for every byte value
    // after them (and some beyond, never reached).
    static const void* const kHandlers[] = {TP_OPCODES(HANDLER) INVALID64, INVALID64, INVALID64, INVALID64};
    static_assert(sizeof(kHandlers) / sizeof(kHandlers[0]) >= 256, "one handler per byte value");
#undef HANDLER
#undef INVALID4
#undef INVALID16
#undef INVALID64

    const int32_t level = tp->cur;
    tp_frame_record* f;
    const unsigned char* pos;
    tp_obj* regs;

// Operands of the instruction at pos. Instruction words are read bytewise: code is only 4-byte aligned
// when it comes from a block the machine allocated.
#define RA regs[pos[1]]
#define RB regs[pos[2]]
#define RC regs[pos[3]]
#define CODE regs[-1]  // the frame's code and globals sit before its register 0
#define GLOBALS regs[-2]
#define VA (pos[1])
#define VC (pos[3])
#define UVBC (static_cast<int32_t>((pos[2] << 8) | pos[3]))
#define SVBC (static_cast<int32_t>(static_cast<int16_t>(static_cast<uint16_t>(UVBC))))
#define DISPATCH() goto* kHandlers[pos[0]]
#define NEXT(words)                                                                                                    \
    do {                                                                                                               \
        pos += 4 * (words);                                                                                            \
        DISPATCH();                                                                                                    \
    } while (0)
// The same where a statement often ends: the line mark (POS) that starts the next statement is noted here,
// without a dispatch of its own.
#define NEXT_LINE(words)                                                                                               \
    do {                                                                                                               \
        pos += 4 * (words);                                                                                            \
        if (pos[0] == TP_IPOS) {                                                                                       \
            f->line_at = pos;                                                                                          \
            pos += 4 * (pos[1] + 1);                                                                                   \
        }                                                                                                              \
        DISPATCH();                                                                                                    \
    } while (0)
#define LOAD_FRAME()                                                                                                   \
    do {                                                                                                               \
        f = &tp->frames[tp->cur];                                                                                      \
        pos = f->pos;                                                                                                  \
        regs = f->regs;                                                                                                \
    } while (0)
// A number result; a MOVE right after it that copies it (an assignment, "x = a + b" or "x += 1") gets it
// too, without a dispatch and without reading it back from the register just written.
#define NUMBER_RESULT(value)                                                                                           \
    do {                                                                                                               \
        const double result_ = (value);                                                                                \
        SetNumber(RA, result_);                                                                                        \
        if (pos[4] == TP_IMOVE && pos[6] == pos[1]) {                                                                  \
            SetNumber(regs[pos[5]], result_);                                                                          \
            NEXT_LINE(2);                                                                                              \
        }                                                                                                              \
        NEXT(1);                                                                                                       \
    } while (0)
#define BINARY(op, fn)                                                                                                 \
    do {                                                                                                               \
        if (RB.type == TP_NUMBER && RC.type == TP_NUMBER) NUMBER_RESULT(RB.num op RC.num);                             \
        RA = fn(tp, RB, RC);                                                                                           \
        NEXT(1);                                                                                                       \
    } while (0)
// The integer operators on numbers (x and y, truncated), otherwise the operator function (its errors).
#define INTEGER(expr, fn)                                                                                              \
    do {                                                                                                               \
        const tp_obj& b = RB;                                                                                          \
        const tp_obj& c = RC;                                                                                          \
        if (b.type == TP_NUMBER && c.type == TP_NUMBER) {                                                              \
            const int32_t x = tp_int32(b.num), y = tp_int32(c.num);                                                    \
            NUMBER_RESULT(expr);                                                                                       \
        }                                                                                                              \
        RA = fn(tp, b, c);                                                                                             \
        NEXT(1);                                                                                                       \
    } while (0)
// A comparison of numbers whose result an IF right after it tests (an "if" or a loop's condition) takes
// that branch at once. A false test lands on the forward JUMP over the branch's body (the usual "if" without
// "else", a loop's exit): it is taken here too, without a dispatch of its own (a backward JUMP passes a
// boundary, so it runs as itself).
#define COMPARE(numeric, general)                                                                                      \
    do {                                                                                                               \
        const tp_obj& b = RB;                                                                                          \
        const tp_obj& c = RC;                                                                                          \
        if (b.type == TP_NUMBER && c.type == TP_NUMBER) {                                                              \
            const bool truth = numeric;                                                                                \
            SetTruth(RA, truth);                                                                                       \
            if (pos[4] == TP_IIF && pos[5] == pos[1]) {                                                                \
                if (truth) NEXT_LINE(3);                                                                               \
                pos += 8;                                                                                              \
                if (pos[0] == TP_IJUMP && SVBC > 0) NEXT_LINE(SVBC);                                                   \
                NEXT_LINE(0);                                                                                          \
            }                                                                                                          \
        } else {                                                                                                       \
            SetTruth(RA, general);                                                                                     \
        }                                                                                                              \
        NEXT(1);                                                                                                       \
    } while (0)

    LOAD_FRAME();
    DISPATCH();

L_EOF : {
    tp_obj* result = f->result;
    f->pos = pos;
    tp_pop_frame(tp, tp_None);
    ReturnedTo(tp, result);
    if (tp->cur < level) return 0;
    LOAD_FRAME();
    DISPATCH();
}
L_RETURN : {
    tp_obj* result = f->result;
    if (tp->cur > level && result && !f->instance) {
        // Back to a script frame of this loop with the value in its register (the usual return): the frame's
        // last result is not kept, since only a loop that ends reads it.
        *result = RA;  // written before the grey, which may call out: the value is not kept on the stack
        tp_grey_value(tp, *result);
        tp->cur--;
        f--;  // the caller's record, below this one
        if (__builtin_expect(f->pending == result, 1)) f->pending = nullptr;
        regs = f->regs;
        pos = f->pos;
        DISPATCH();
    }
    f->pos = pos;
    tp_pop_frame(tp, RA);
    ReturnedTo(tp, result);
    if (tp->cur < level) return 0;
    LOAD_FRAME();
    DISPATCH();
}
L_ADD:
    BINARY(+, tp_add);
L_SUB:
    BINARY(-, tp_sub);
L_MUL:
    BINARY(*, tp_mul);
L_DIV:
    BINARY(/, tp_div);
L_POW:
    RA = tp_pow(tp, RB, RC);
    NEXT(1);
L_BITAND:
    INTEGER(x & y, tp_bitwise_and);
L_BITOR:
    INTEGER(x | y, tp_bitwise_or);
L_BITXOR:
    INTEGER(x ^ y, tp_bitwise_xor);
L_BITNOT:
    RA = tp_bitwise_not(tp, RB);
    NEXT(1);
L_MOD : {
    const tp_obj& b = RB;
    const tp_obj& c = RC;
    if (b.type == TP_NUMBER && c.type == TP_NUMBER) {
        const int32_t x = tp_int32(b.num), y = tp_int32(c.num);
        // Zero and the most negative integer by -1 trap the processor: tp_mod raises for them.
        if (y != 0 && (y != -1 || x != INT32_MIN)) NUMBER_RESULT(x % y);
    }
    RA = tp_mod(tp, b, c);
    NEXT(1);
}
L_LSH:
    INTEGER(static_cast<int32_t>(static_cast<uint32_t>(x) << (y & 31)), tp_lsh);
L_RSH:
    INTEGER(x >> (y & 31), tp_rsh);
L_CMP:
    SetNumber(RA, tp_cmp(tp, RB, RC));
    NEXT(1);
L_EQ:
    COMPARE(b.num == c.num, tp_equal(tp, b, c));
L_NE:
    COMPARE(b.num != c.num, !tp_equal(tp, b, c));
L_LE:
    COMPARE(!(b.num > c.num), tp_cmp(tp, b, c) <= 0);
L_LT:
    COMPARE(b.num < c.num, tp_cmp(tp, b, c) < 0);
L_NOT:
    SetTruth(RA, !tp_truth(tp, RB));
    NEXT(1);
L_GET : {
    // The fast paths read container and key completely before they write the result (which may be either).
    tp_obj& out = RA;
    if (!FastGet(tp, f, pos, RB, RC, &out)) {
        f->pending = &out;  // a "__get__" hook may run script code
        const tp_obj r = tp_get(tp, RB, RC);
        f->pending = nullptr;
        out = r;
    }
    tp_grey_value(tp, out);
    NEXT(1);
}
L_SET : {
    tp_obj& container = RA;
    if (container.type == TP_DICT && container.kind == TP_DICT_OBJECT) {
        ObjectSet(tp, f, pos, container, RB, RC);
    } else if (container.type == TP_DICT && container.kind != TP_DICT_OBJECT) {
        if (!FastSet(tp, pos, container.dict, RB, RC)) {
            const int32_t n = _tp_dict_put_grey(tp, container.dict, RB, RC);
            tp_site_remember_own(tp_site_of(tp->sites, pos), n);
        }
    } else {
        tp_set(tp, container, RB, RC);
    }
    NEXT_LINE(1);
}
L_NUMBER : {
    double v;
    std::memcpy(&v, pos + 4, sizeof v);
    SetNumber(RA, v);
    NEXT(3);
}
L_STRING : {
    const int32_t n = UVBC;
    const tp_obj& code = CODE;
    SetCodeText(RA, code, pos + 4, n);
    const unsigned char* next = pos + 4 * (n / 4 + 2);
    if (next[0] == TP_IGGET && next[2] == pos[1] && GLOBALS.type == TP_DICT) {
        // A global read by its name (the name's register holds the text just written): read here when its
        // site knows where, without a dispatch in between.
        pos = next;
        if (FastGlobal(tp, pos, GLOBALS.dict, RB, &RA, code.sblock)) {
            tp_grey_value(tp, RA);
            NEXT(1);
        }
        DISPATCH();
    } else if (next[0] == TP_IGET && next[3] == pos[1] && regs[next[2]].type == TP_DICT &&
               regs[next[2]].kind == TP_DICT_OBJECT) {
        // An object's attribute by its name: read here when the site knows the object's layout, without a
        // dispatch in between.
        pos = next;
        if (ObjectAttr(tp, f, pos, RB, RC, &RA)) {
            tp_grey_value(tp, RA);
            NEXT(1);
        }
        DISPATCH();
    } else if (next[0] == TP_ISET && next[2] == pos[1] && regs[next[1]].type == TP_DICT &&
               regs[next[1]].kind == TP_DICT_OBJECT) {
        // A store to an object's attribute by its name, without a dispatch in between.
        pos = next;
        ObjectSet(tp, f, pos, RA, RB, RC);
        NEXT_LINE(1);
    } else if (next[0] == TP_IGSET && next[1] == pos[1] && GLOBALS.type == TP_DICT && GLOBALS.kind != TP_DICT_OBJECT) {
        // A store to a global by its name: where the site knows the slot for this instruction, the value goes
        // there (the slot keeps its key); the first time, the store as GSET makes it, and the site learns the
        // instruction.
        pos = next;
        tp_dict_block* globals = GLOBALS.dict;
        tp_site* site = tp_site_of(tp->sites, pos);
        const tp_obj& value = RB;
        if (!tp_site_global_here(site, pos, globals)) {
            if (!FastSet(tp, pos, globals, RA, value)) {
                const int32_t slot = _tp_dict_put_grey(tp, globals, RA, value);
                tp_site_remember_own(site, slot);
            }
            tp_site_remember_at(site, pos, globals, code.sblock);
            NEXT_LINE(1);
        }
        tp_site_set_global(site, globals, value);
        tp_grey_value(tp, value);
        NEXT_LINE(1);
    } else if ((next[0] == TP_IFILE || next[0] == TP_INAME) && next[1] == pos[1]) {
        // A function's code starts with its file and function names, each a STRING read at once by FILE or
        // NAME: such a pair runs here, without a dispatch in between (tested last: a function's start is
        // rarer than a name's use). The text shares the code's block, which the frame keeps reached.
        if (next[0] == TP_IFILE) {
            SetCodeText(f->fname, code, pos + 4, n);
            f->noted |= TP_NOTED_FILE;
        } else {
            SetCodeText(f->name, code, pos + 4, n);
            f->noted |= TP_NOTED_NAME;
        }
        next += 4;
    }
    pos = next;
    DISPATCH();
}
L_GGET : {
    const tp_obj& key = RB;
    if (key.type == TP_STRING && GLOBALS.type == TP_DICT && FastGlobal(tp, pos, GLOBALS.dict, key, &RA, nullptr)) {
        tp_grey_value(tp, RA);
        NEXT(1);
    }
    tp_obj r;
    if (!tp_get_if_present(tp, &r, GLOBALS, key)) {
        r = tp_get(tp, tp->builtins, key);
        tp_grey_value(tp, r);
    }
    RA = r;
    NEXT(1);
}
L_GSET : {
    // A store to a global the instruction's site still knows replaces the value in place; any other store
    // puts the key (and the site remembers its slot).
    const tp_obj& globals = GLOBALS;
    if (globals.type == TP_DICT && globals.kind != TP_DICT_OBJECT) {
        if (!FastSet(tp, pos, globals.dict, RA, RB)) {
            const int32_t n = _tp_dict_put_grey(tp, globals.dict, RA, RB);
            if (RA.type == TP_STRING) tp_site_remember_own(tp_site_of(tp->sites, pos), n);
        }
    } else {
        tp_set(tp, globals, RA, RB);
    }
    NEXT_LINE(1);
}
L_MOVE:
    RA = RB;
    NEXT_LINE(1);
L_DEF : {
    const int32_t words = SVBC;
    tp_obj body;
    SetCodeText(body, CODE, pos + 4, (words - 1) * 4);
    RA = tp_make_function_unchecked(tp, TP_FNC_SCRIPT, nullptr, body, tp_None, GLOBALS);
    NEXT(words);
}
L_PASS:
    NEXT(1);
L_JUMP:
    if (SVBC <= 0) tp_boundary(tp);  // a loop's next turn
    NEXT_LINE(SVBC);
L_CALL : {
    const tp_obj fn = RB;
    const tp_obj params = RC;
    tp_obj* result = &RA;
    f->pos = pos + 4;
    if (fn.type == TP_FNC && (fn.flags & TP_FNC_SCRIPT)) {
        tp_boundary(tp);
        tp->params = params;
        tp_grey_value(tp, params);
        const tp_func_block* callee = fn.func;
        tp_frame_record* next = tp_push_frame(tp, regs + f->cregs, callee->globals, callee->code, result);
        f->pending = result;
        next->regs[0] = params;
        if (fn.flags & TP_FNC_BOUND)
            tp_insert_self(tp, params, fn.flags & TP_FNC_WAITING ? tp_method_waiting_self(fn) : callee->self);
        f = next;
        regs = f->regs;
        pos = tp_entry_enter(tp, f, callee->code);
        DISPATCH();
    }
    f->pending = result;
    const int32_t running = tp->cur;  // this frame's index, to see whether the call left a frame on top
    if (fn.type == TP_DICT && fn.kind == TP_DICT_PLAIN && params.type == TP_LIST) {
        const tp_class_call how = _tp_call_class(tp, pos, fn, params, result);
        if (how == TP_CLASS_CALL_FRAME) {
            LOAD_FRAME();  // the "__init__" frame
            DISPATCH();
        }
        if (how == TP_CLASS_CALL_DONE) {
            f->pending = nullptr;
            if (tp->cur != running) {
                LOAD_FRAME();
                DISPATCH();
            }
            NEXT(1);
        }
    }
    tp_obj r;
    if (fn.type == TP_FNC) {
        // A native function (script functions went above): what tp_call does for it, without the dispatch.
        tp->params = params;
        tp_grey_value(tp, params);
        if (fn.flags & TP_FNC_WAITING_NATIVE)
            r = _tp_tcall_bound(tp, tp_list_method_waiting_method(fn), tp_list_method_waiting_self(fn));
        else
            r = _tp_tcall(tp, fn);
    } else {
        r = tp_call(tp, fn, params);
    }
    f->pending = nullptr;
    *result = r;
    tp_grey_value(tp, r);
    if (tp->cur != running) {
        LOAD_FRAME();  // a frame was left on top (an import): it runs first
        DISPATCH();
    }
    NEXT_LINE(1);
}
L_IF:
    NEXT_LINE(Truthy(tp, RA) ? 2 : 1);
L_IFN:
    NEXT_LINE(Truthy(tp, RA) ? 1 : 2);
L_DEBUG : {
    tp_obj label = tp_make_string("_DEBUG:");
    tp_params_from_args(tp, label, tp_number(VA), RA);
    tp_log_params(tp);
    NEXT(1);
}
L_DICT:
    RA = tp_make_dict_n(tp, static_cast<int32_t>(VC / 2), &RB);
    NEXT(1);
L_LIST:
    RA = tp_make_list_n(tp, static_cast<int32_t>(VC), &RB);
    NEXT(1);
L_NONE:
    RA = tp_None;
    NEXT(1);
L_LEN:
    RA = tp_len(tp, RB);
    NEXT(1);
L_POS:
    f->line_at = pos;  // the line number and text stay in the instruction
    NEXT(VA + 1);
L_PARAMS : {
    // The level's parameter list, made the current parameters and filled for the call that follows.
    const int32_t n = VC;
    const tp_obj& params = tp->params_lists.list->items[tp->cur];
    tp_list_block* list = params.list;
    const unsigned char* call = pos + 4;
    if (call[0] == TP_ICALL && call[3] == VA && call[2] != VA && regs[call[2]].type == TP_FNC) {
        const tp_obj& fn = regs[call[2]];
        if (fn.flags == TP_FNC_SCRIPT || fn.flags == (TP_FNC_SCRIPT | TP_FNC_BOUND | TP_FNC_WAITING)) {
            // A script function called with just the parameters its entry takes (the usual call), or a method
            // waiting for its call with its object and them, gets the arguments straight into its registers,
            // and the list is left as the callee's GETs would leave it: empty. Everything else (another bound
            // method, other counts, a frame that does not fit, a boundary that must poll) fills the list, and
            // the CALL goes its own way.
            tp_func_block* callee = fn.func;
            tp_obj* start = regs + f->cregs;
            const tp_entry* e = tp_entry_of_function(tp, callee);
            // The object of a waiting method is one parameter more (the flags read again here rather than kept
            // across the entry's lookup, which may call out).
            const int32_t object = fn.flags == TP_FNC_SCRIPT ? 0 : 1;
            if (e && e->args == n + object && tp_frame_fits(tp, start) && tp_boundary_quiet(tp)) {
                tp_obj* result = &regs[call[1]];
                const tp_obj* args = &RB;
                f->pos = call + 4;
                tp_frame_record* next =
                    tp_push_entered_frame_above(tp, f, start, callee->globals, callee->code, result, e);
                tp_obj* const to = start + 2;  // the new frame's registers (kept here, not read back from it)
                f->pending = result;
                tp_entry_clear_unwritten(to, e);
                if (e->args != n) {
                    // A method waiting for its call: the object is the first parameter, as the CALL would put
                    // it in front of the list.
                    const tp_obj self = tp_method_waiting_self(fn);
                    tp_grey_value(tp, self);
                    for (int32_t i = 0; i < e->takes; i++) {
                        const int32_t k = e->take_arg[i];
                        to[e->take_reg[i]] = k == 0 ? self : args[k - 1];
                    }
                } else {
                    for (int32_t i = 0; i < e->takes; i++) to[e->take_reg[i]] = args[e->take_arg[i]];
                }
                // The parameters' register may be one of the arguments': written after they were copied. The
                // level's list is mostly cleared already (the last call from this level came this way).
                if (list->len != 0 || list->front != 1) _tp_list_clear_for_params(list);
                tp->params = params;
                // The level's parameter list, a block: greyed without asking what the value is.
                if (!tp_is_reached(tp, list->reach)) tp_grey_block(tp, params);
                // Where the call's result goes into the same register (the usual "PARAMS r ...; CALL r f r"),
                // the list would only be overwritten there by the return (or by none, when an exception comes
                // back to a handler of this frame).
                if (call[1] != VA) RA = params;
                to[0] = params;
                f = next;
                regs = to;
                pos = tp_entry_set_values(regs, e, reinterpret_cast<const unsigned char*>(callee->code.chars));
                DISPATCH();
            }
        } else if (IsWaitingAppend(fn) && n == 1 && tp->native_depth < TP_MAX_NATIVE_DEPTH) {
            // "list.append(x)", the most frequent method call, appends here: the list, its parameter list and
            // the result end as the call through the list method leaves them.
            f->pos = call + 4;
            _tp_list_append_grey(tp, tp_list_method_waiting_self(fn).list, RB);
            _tp_list_clear_for_params(list);
            tp->params = params;
            RA = params;
            regs[call[1]] = tp_None;
            NEXT_LINE(2);
        } else if (IsStr(fn) && n == 1 && (RB.type == TP_NUMBER || RB.type == TP_STRING) &&
                   tp->native_depth < TP_MAX_NATIVE_DEPTH) {
            // "str(x)" of a number or a string (the text of a small whole number is the machine's own, a string
            // is its own text): the text is taken here, and the parameter list and the result end as the call
            // of the builtin leaves them. Nothing of a script can run meanwhile.
            f->pos = call + 4;
            const tp_obj text = tp_to_string(tp, RB);
            _tp_list_clear_for_params(list);
            tp->params = params;
            RA = params;
            regs[call[1]] = text;
            tp_grey_value(tp, text);
            NEXT_LINE(2);
        } else if (IsLen(fn) && n == 1 && HasLength(RB) && tp->native_depth < TP_MAX_NATIVE_DEPTH) {
            // "len(x)" of a string, a list or a dict: the same, with the length.
            f->pos = call + 4;
            const double length = tp_len_raw(tp, RB);
            _tp_list_clear_for_params(list);
            tp->params = params;
            RA = params;
            SetNumber(regs[call[1]], length);
            NEXT_LINE(2);
        }
    } else if (call[0] == TP_ICALL && call[3] == VA && call[2] != VA && regs[call[2]].type == TP_DICT &&
               regs[call[2]].kind == TP_DICT_PLAIN) {
        // A class called with the arguments its script "__init__" takes: the instance and the "__init__"
        // frame are made here, the arguments go straight into its registers.
        tp_obj* result = &regs[call[1]];
        tp_frame_record* next = _tp_call_class_with_args(tp, call, regs[call[2]], &RB, n, regs + f->cregs, result);
        if (next) {
            f->pos = call + 4;
            f->pending = result;
            _tp_list_clear_for_params(list);
            tp->params = params;
            tp_grey_value(tp, params);
            RA = params;
            next->regs[0] = params;
            f = next;
            regs = next->regs;
            pos = next->pos;
            DISPATCH();
        }
    }
    if (list->cap + list->front < n + 1)
        _tp_list_prepare_params(tp, list, n);
    else
        _tp_list_clear_for_params(list);
    tp->params = params;
    const tp_obj* values = &RB;
    for (int32_t i = 0; i < n; i++) {
        list->items[i] = values[i];
        if (tp_refers_to_block(values[i])) {
            list->holds_blocks = 1;
            tp_grey_value(tp, values[i]);
        }
    }
    list->len = n;
    RA = params;
    NEXT(1);
}
L_IGET : {
    tp_obj r;
    if (tp_get_if_present(tp, &r, RB, RC)) RA = r;
    NEXT(1);
}
L_FILE:
    f->fname = RA;
    f->noted |= TP_NOTED_FILE;
    tp_grey_value(tp, RA);
    NEXT(1);
L_NAME:
    f->name = RA;
    f->noted |= TP_NOTED_NAME;
    tp_grey_value(tp, RA);
    NEXT(1);
L_HAS:
    RA = tp_has(tp, RB, RC);
    NEXT(1);
L_RAISE:
    tp_throw(tp, RA);
L_SETJMP : {
    const int32_t distance = SVBC;
    f->handler = distance ? pos + distance * 4 : nullptr;
    NEXT(1);
}
L_ITER : {
    tp_obj& counter = RC;
    if (counter.type != TP_NUMBER) tp_raise(tp, "(tp_iter) TypeError: iteration over non-sequence");
    const double n = counter.num;
    if (!(n < tp_len_raw(tp, RB))) NEXT(1);  // the loop's exit jump
    tp_obj item;
    const tp_obj& seq = RB;
    if (seq.type == TP_LIST && n >= 0)
        item = _tp_list_item(seq.list, static_cast<int32_t>(n));
    else
        item = tp_iter(tp, seq, counter);
    RA = item;
    tp_grey_value(tp, item);
    if (counter.type == TP_NUMBER) counter.num = n + 1;
    NEXT_LINE(2);
}
L_DEL:
    tp_del(tp, RA, RB);
    NEXT(1);
L_REGS:
    // A frame that starts here (not through its entry) finds the registers as an earlier frame left them.
    f->cregs = static_cast<int32_t>(VA);
    tp_clear_values(regs + 1, f->cregs - 1);
    pos += 4;
    if (pos[0] == TP_IPOS) {
        // The line of the function's header follows at once.
        f->line_at = pos;
        NEXT(VA + 1);
    }
    DISPATCH();
L_INVALID:
    tp_raise(tp, "(tp_step) RuntimeError: invalid instruction");

#undef RA
#undef RB
#undef RC
#undef CODE
#undef GLOBALS
#undef VA
#undef VC
#undef UVBC
#undef SVBC
#undef DISPATCH
#undef NEXT
#undef NEXT_LINE
#undef LOAD_FRAME
#undef NUMBER_RESULT
#undef BINARY
#undef INTEGER
#undef COMPARE
}

}  // namespace tinypy
