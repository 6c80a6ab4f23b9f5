/*
 * Converts tokens and trees between the compiler's structs and script dicts, recursing through
 * "items" both ways. Going out, each dict is rooted while its fields are created. Coming in, the
 * shape is checked field by field, and a wrong type raises an error that carries the caller's
 * text.
 */
#include "script/lib/ScriptTreeValues.h"

#include "script/vm/Tinypy.h"

#include <cstdio>
#include <string>

namespace tinypy {

namespace {

// Trees from scripts nested deeper than this are refused instead of exhausting the native stack.
constexpr int kMaxDepth = 1000;

tp_obj Text(tp_machine* tp, const std::string& text)
{
    return tp_make_string_copy(tp, text.data(), static_cast<int32_t>(text.size()));
}

[[noreturn]] void BadToken(tp_machine* tp, const char* what)
{
    tp_throw(tp, tp_format_string(tp, "(%s) TypeError: bad token", what));
}

// Tests before reading, so a missing key returns false and leaves the output value untouched.
bool Field(tp_machine* tp, const tp_obj& token, const char* key, tp_obj* out)
{
    const tp_obj k = tp_make_string(key);
    if (!tp_truth(tp, tp_has(tp, token, k))) return false;
    *out = tp_get(tp, token, k);
    return true;
}

std::string TextOf(tp_machine* tp, const tp_obj& v, const char* what)
{
    if (v.type == TP_STRING) return std::string(v.chars, static_cast<size_t>(v.len));
    if (v.type == TP_NONE) return std::string();
    if (v.type == TP_NUMBER) {
        char buffer[64];
        // 17 digits are enough to read the same double back; 3 becomes "3" and 0.5 becomes "0.5".
        std::snprintf(buffer, sizeof buffer, "%.17g", v.num);
        return buffer;
    }
    BadToken(tp, what);
}

int IntOf(tp_machine* tp, const tp_obj& list, int index, const char* what)
{
    // The length is checked before the element is read; a "pos" list may be longer, and the rest
    // is ignored.
    if (list.type != TP_LIST || tp_len_raw(tp, list) <= index) BadToken(tp, what);
    const tp_obj v = tp_list_get(tp, list, index);
    if (v.type != TP_NUMBER) BadToken(tp, what);
    return tp_int32(v.num);
}

ScriptToken FromValue(tp_machine* tp, const tp_obj& value, const char* what, int depth)
{
    // The root has depth 0, so 1000 levels below it pass and the next is refused; a dict that
    // contains itself through "items" ends here too.
    if (value.type != TP_DICT || depth > kMaxDepth) BadToken(tp, what);
    ScriptToken t;
    tp_obj v;
    if (!Field(tp, value, "type", &v) || v.type != TP_STRING) BadToken(tp, what);
    t.type = TextOf(tp, v, what);
    if (Field(tp, value, "val", &v)) t.val = TextOf(tp, v, what);
    // A missing or None "pos" leaves line and column at 0, the mark of a token without a place in
    // the source.
    if (Field(tp, value, "pos", &v) && v.type != TP_NONE) {
        t.line = IntOf(tp, v, 0, what);
        t.col = IntOf(tp, v, 1, what);
    }
    if (Field(tp, value, "items", &v) && v.type != TP_NONE) {
        if (v.type != TP_LIST) BadToken(tp, what);
        // Set even for an empty list, which so stays distinct from None.
        t.hasItems = true;
        TpRootGuard keep(tp, v);
        for (int32_t i = 0; i < tp_len_raw(tp, v); i++)
            t.items.push_back(FromValue(tp, tp_list_get(tp, v, i), what, depth + 1));
    }
    return t;
}

}  // namespace

tp_obj ScriptTokenToValue(tp_machine* tp, const ScriptToken& token)
{
    tp_obj d = tp_make_dict(tp);
    TpRootGuard keep(tp, d);
    const tp_obj pos[2] = {tp_number(token.line), tp_number(token.col)};
    tp_set(tp, d, tp_make_string("pos"), tp_make_list_n(tp, 2, pos));
    tp_set(tp, d, tp_make_string("type"), Text(tp, token.type));
    tp_set(tp, d, tp_make_string("val"), Text(tp, token.val));
    if (!token.hasItems) {
        tp_set(tp, d, tp_make_string("items"), tp_None);
        return d;
    }
    tp_obj items = tp_make_list(tp);
    // Attached before it is filled, so the root on d covers the items while the children are
    // created.
    tp_set(tp, d, tp_make_string("items"), items);
    for (const ScriptToken& item : token.items) {
        const tp_obj child = ScriptTokenToValue(tp, item);
        tp_list_append(tp, items, child);
    }
    return d;
}

tp_obj ScriptTokensToValue(tp_machine* tp, const std::vector<ScriptToken>& tokens)
{
    tp_obj list = tp_make_list(tp);
    TpRootGuard keep(tp, list);
    for (const ScriptToken& t : tokens) {
        const tp_obj v = ScriptTokenToValue(tp, t);
        tp_list_append(tp, list, v);
    }
    return list;
}

ScriptToken ScriptTokenFromValue(tp_machine* tp, const tp_obj& value, const char* what)
{
    TpRootGuard keep(tp, value);
    return FromValue(tp, value, what, 0);
}

std::vector<ScriptToken> ScriptTokensFromValue(tp_machine* tp, const tp_obj& list, const char* what)
{
    // The type is checked before the length is asked for and elements are read.
    if (list.type != TP_LIST) BadToken(tp, what);
    TpRootGuard keep(tp, list);
    std::vector<ScriptToken> tokens;
    for (int32_t i = 0; i < tp_len_raw(tp, list); i++)
        tokens.push_back(FromValue(tp, tp_list_get(tp, list, i), what, 0));
    return tokens;
}

}  // namespace tinypy
