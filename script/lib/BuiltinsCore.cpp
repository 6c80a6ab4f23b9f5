// Builtins over values: printing, ranges, comparison, binding, copying, reflection, characters, dicts and
// the object base.

#include "script/lib/BuiltinFunctions.h"

#include "engine/EngineLog.h"
#include "script/vm/Tinypy.h"

#include <cstdio>
#include <cstring>

namespace tinypy {

namespace {

// The framework's debug trace output.
void DebugTraceLine()
{
    std::fputs("\n", stderr);
}

tp_obj Truth(bool b)
{
    return tp_number(b ? 1 : 0);
}

bool NameIs(const tp_obj& name, const char* text)
{
    // The script string carries its own length, so lengths are compared first; memcmp then reads
    // no further than either text, and a mere prefix such as "dict" does not match "dict_simple".
    const size_t n = std::strlen(text);
    return static_cast<size_t>(name.len) == n && std::memcmp(name.chars, text, n) == 0;
}

// Which values a type name of "istype" accepts; false with known set to false for an unknown name.
bool MatchesTypeName(const tp_obj& v, const tp_obj& name, bool& known)
{
    // Stays true through all the tests below, so the caller can tell a value that does not match
    // from a name that does not exist.
    known = true;
    if (NameIs(name, "string")) return v.type == TP_STRING;
    if (NameIs(name, "list")) return v.type == TP_LIST;
    if (NameIs(name, "dict")) return v.type == TP_DICT;
    // Any dict kind other than object counts as simple, raw ones included, while "dict" above
    // accepts them all.
    if (NameIs(name, "dict_simple")) return v.type == TP_DICT && v.kind != TP_DICT_OBJECT;
    if (NameIs(name, "object")) return v.type == TP_DICT && v.kind == TP_DICT_OBJECT;
    if (NameIs(name, "number")) return v.type == TP_NUMBER;
    // The bound flag splits functions into two exclusive groups, so a method is never an "fnc".
    if (NameIs(name, "fnc")) return v.type == TP_FNC && !(v.flags & TP_FNC_BOUND);
    if (NameIs(name, "method")) return v.type == TP_FNC && (v.flags & TP_FNC_BOUND);
    if (NameIs(name, "data")) return v.type == TP_DATA;
    known = false;
    return false;
}

tp_obj Extreme(tp_machine* tp, int sign)
{
    tp_obj r = tp_next_param(tp);
    while (tp_params_left(tp) > 0) {
        tp_obj v = tp_next_param(tp);
        // A sign of -1 turns the comparison round to keep the smaller value: for 3, 1, 2 the 1
        // replaces 3, and 2 then fails against 1. The strict test keeps the earliest of equal
        // values.
        if (tp_cmp(tp, v, r) * sign > 0) r = v;
    }
    return r;
}

}  // namespace

tp_obj tp_builtin_print(tp_machine* tp)
{
    // Line breaks go between values and once at the end, so a call without arguments still writes
    // one empty line.
    bool first = true;
    while (tp_params_left(tp) > 0) {
        if (!first) DebugTraceLine();
        first = false;
        tp_log_value(tp, tp_next_param(tp));
    }
    DebugTraceLine();
    return tp_None;
}

tp_obj tp_builtin_range(tp_machine* tp)
{
    // The bounds are 32-bit numbers held in 64 bits, so neither their difference nor the negation
    // of the smallest step can overflow.
    int64_t a = 0, b = 0, c = 1;
    switch (tp_params_left(tp)) {
    case 1: b = tp_int32(tp_next_param(tp, TP_NUMBER).num); break;
    case 2:
        // Separate statements fix the order in which parameters are consumed; as arguments of a
        // single call their order would be unspecified.
        a = tp_int32(tp_next_param(tp, TP_NUMBER).num);
        b = tp_int32(tp_next_param(tp, TP_NUMBER).num);
        break;
    case 3:
        a = tp_int32(tp_next_param(tp, TP_NUMBER).num);
        b = tp_int32(tp_next_param(tp, TP_NUMBER).num);
        c = tp_int32(tp_next_param(tp, TP_NUMBER).num);
        break;
    // No arguments, or more than three, give an empty list rather than an error.
    default: return tp_make_list(tp);
    }
    int64_t count = 0;
    // Both branches divide rounding up, so a last partial step still counts. For 0, 10, 3 that is
    // (10 + 3 - 1) / 3 = 4 items: 0, 3, 6, 9; for 10, 0, -3 it is also 4: 10, 7, 4, 1. A step of
    // zero matches neither branch and leaves the range empty.
    if (c > 0 && b > a)
        count = (b - a + c - 1) / c;
    else if (c < 0 && a > b)
        count = (a - b - c - 1) / -c;
    // This has to come before the narrowing cast below: the full 32-bit span with step 1 counts
    // 4294967295 items, which an int32_t cannot hold.
    if (count > INT32_MAX / 2) tp_raise(tp, "(tp_malloc) MemoryError: out of memory");
    // The numbers are made only when the list is changed or needed as an array: a loop over a range walks
    // it without them.
    return tp_make_range(tp, static_cast<int32_t>(a), static_cast<int32_t>(c), static_cast<int32_t>(count));
}

tp_obj tp_builtin_min(tp_machine* tp)
{
    return Extreme(tp, -1);
}

tp_obj tp_builtin_max(tp_machine* tp)
{
    return Extreme(tp, 1);
}

tp_obj tp_builtin_bind(tp_machine* tp)
{
    tp_obj fn = tp_next_param(tp, TP_FNC);
    tp_obj self = tp_next_param(tp);
    return tp_bind(tp, fn, self);
}

tp_obj tp_builtin_copy(tp_machine* tp)
{
    return tp_copy(tp, tp_next_param(tp));
}

tp_obj tp_builtin_assert(tp_machine* tp)
{
    // The number is truncated before the test, so 0.5 fails the assertion just as 0 does.
    if (tp_int32(tp_next_param(tp, TP_NUMBER).num) == 0) tp_raise(tp, "(tp_assert) AssertionError");
    return tp_None;
}

tp_obj tp_builtin_istype(tp_machine* tp)
{
    tp_obj v = tp_next_param(tp);
    tp_obj name = tp_next_param(tp, TP_STRING);
    bool known = false;
    const bool matches = MatchesTypeName(v, name, known);
    // A misspelt type name raises instead of quietly answering 0.
    if (!known) tp_raise(tp, "(is_type) TypeError: ?");
    return Truth(matches);
}

tp_obj tp_builtin_gettype(tp_machine* tp)
{
    tp_obj v = tp_next_param(tp);
    switch (v.type) {
    // Unlike the other names returned here, "none" is not one that istype knows, so passing it
    // there raises.
    case TP_NONE: return tp_make_string("none");
    case TP_NUMBER: return tp_make_string("number");
    case TP_STRING: return tp_make_string("string");
    case TP_DICT: return tp_make_string(v.kind == TP_DICT_OBJECT ? "object" : "dict_simple");
    case TP_LIST: return tp_make_string("list");
    case TP_FNC: return tp_make_string(v.flags & TP_FNC_BOUND ? "method" : "fnc");
    case TP_DATA: return tp_make_string("data");
    default: tp_raise(tp, "(is_type) TypeError: ?");
    }
}

tp_obj tp_builtin_chr(tp_machine* tp)
{
    const int32_t code = tp_int32(tp_next_param(tp, TP_NUMBER).num);
    return tp_make_char(tp, code);
}

tp_obj tp_builtin_ord(tp_machine* tp)
{
    tp_obj s = tp_next_param(tp, TP_STRING);
    // The length counts bytes, so a character that takes several bytes in UTF-8 is refused, as is
    // the empty string.
    if (s.len != 1) tp_raise(tp, "(tp_ord) TypeError: ord() expected a character");
    // The unsigned cast keeps high bytes positive: 0xE9 gives 233, not -23, where char is signed.
    return tp_number(static_cast<unsigned char>(s.chars[0]));
}

tp_obj tp_builtin_fpack(tp_machine* tp)
{
    const double v = tp_next_param(tp, TP_NUMBER).num;
    // The result is the double's eight bytes in the machine's own byte order, zero bytes included,
    // which is why the length is passed along.
    char bytes[sizeof(double)];
    std::memcpy(bytes, &v, sizeof bytes);
    return tp_make_string_copy(tp, bytes, sizeof bytes);
}

tp_obj tp_builtin_merge(tp_machine* tp)
{
    tp_obj a = tp_next_param(tp, TP_DICT);
    tp_obj b = tp_next_param(tp, TP_DICT);
    tp_dict_merge(tp, a, b);
    return tp_None;
}

tp_obj tp_builtin_getraw(tp_machine* tp)
{
    const tp_obj d = tp_next_param(tp, TP_DICT);
    return tp_dict_as(d, TP_DICT_RAW);
}

tp_obj tp_builtin_setmeta(tp_machine* tp)
{
    tp_obj d = tp_next_param(tp, TP_DICT);
    tp_obj meta = tp_next_param(tp, TP_DICT);
    tp_set_meta(tp, d, meta);
    return tp_None;
}

tp_obj tp_builtin_getmeta(tp_machine* tp)
{
    return tp_get_meta(tp_next_param(tp, TP_DICT));
}

tp_obj tp_builtin_bool(tp_machine* tp)
{
    return Truth(tp_truth(tp, tp_next_param(tp)));
}

tp_obj tp_builtin_limit_value(tp_machine* tp)
{
    const double v = tp_next_param(tp, TP_NUMBER).num;
    const double low = tp_next_param(tp, TP_NUMBER).num;
    const double high = tp_next_param(tp, TP_NUMBER).num;
    // The upper bound is applied last and wins when the bounds are crossed: value 5 with low 10
    // and high 3 is raised to 10, then cut to 3. A NaN value fails both comparisons and comes back
    // unchanged.
    const double raised = v < low ? low : v;
    return tp_number(raised > high ? high : raised);
}

tp_obj tp_builtin_object_call(tp_machine* tp)
{
    // With no argument a new dict is made; otherwise the first argument must be a dict. Either way
    // the returned value has the object kind, which istype and gettype report as "object".
    const tp_obj d = tp_params_left(tp) == 0 ? tp_make_dict(tp) : tp_next_param(tp, TP_DICT);
    return tp_dict_as(d, TP_DICT_OBJECT);
}

}  // namespace tinypy
