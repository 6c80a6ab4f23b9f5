/*
 * Carries out item reads, writes, membership tests and deletions on script values by branching on
 * the container's type and then on the key's. Reading a dict may run a "__get__" hook, then
 * searches the dict and its meta chain through LookupHashed, which binds functions found behind an
 * object. Reading a list or string by name yields a bound native method from a fixed table, and a
 * list used as key means a slice. Some list reads change the list: a none key takes out the first
 * item and "*" empties it, so reads cannot be repeated or reordered freely.
 */
#include "script/vm/private/TpAccess.h"

#include "engine/EngineLog.h"
#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpDict.h"
#include "script/vm/private/TpFunction.h"
#include "script/vm/private/TpList.h"
#include "script/vm/private/TpMachine.h"
#include "script/vm/private/TpMemory.h"
#include "script/vm/private/TpOperators.h"
#include "script/vm/private/TpSiteCache.h"
#include "script/vm/private/TpString.h"

#include <cstring>

namespace tinypy {

namespace {

// Recurses along the meta chain with one precomputed hash, counting depth down. Binding happens on
// the way back, so if several dicts in the chain are objects, the outermost one, where the lookup
// began, ends up as self.
bool LookupHashed(tp_machine* tp, const tp_obj& self, const tp_obj& key, int32_t hash, tp_obj* out, int depth)
{
    const int32_t n = _tp_dict_probe(tp, self.dict, hash, key);
    if (n != -1) {
        *out = _tp_dict_value(self.dict, n);
        // A hit in the dict's own table returns as stored: a function kept directly on an object
        // does not get bound to it.
        return true;
    }
    // The limit is tested before the meta is looked at. With depth 2, a miss in the second table
    // raises even when that table has no meta to go on to.
    if (depth <= 1) tp_raise(tp, "(tp_lookup) RuntimeError: maximum lookup depth exceeded");
    const tp_obj meta = self.dict->meta;
    if (self.kind == TP_DICT_RAW || meta.type != TP_DICT) return false;
    if (!LookupHashed(tp, meta, key, hash, out, depth - 1)) return false;
    if (self.kind == TP_DICT_OBJECT && out->type == TP_FNC) {
        // A method found through an object's class is bound to the object, a new value on every lookup.
        const tp_func_block* f = out->func;
        *out = tp_make_function_unchecked(tp, out->flags | TP_FNC_BOUND, out->native, f->code, self, f->globals);
    }
    return true;
}

// len must equal the length of name without its zero byte ("append" has 6), because FindMethod
// compares exactly that many bytes.
struct NamedMethod {
    const char* name;
    int32_t len;
    tp_native_fn fn;
};

// Looked up in this order.
constexpr NamedMethod kListMethods[] = {
    {"append", 6, tp_list_append_method}, {"pop", 3, tp_list_pop_method},   {"remove", 6, tp_list_remove_method},
    {"index", 5, tp_list_index_method},   {"sort", 4, tp_list_sort_method}, {"extend", 6, tp_list_extend_method},
    {"insert", 6, tp_list_insert_method},
};

constexpr NamedMethod kStringMethods[] = {
    {"split", 5, tp_str_split},
    {"join", 4, tp_str_join},
    {"index", 5, tp_str_index},
    {"strip", 5, tp_str_strip},
    {"startswith", 10, tp_str_startswith},
    {"replace", 7, tp_str_replace},
    {"replace_sym", 11, tp_str_replace_sym},
};

// Compares by length and bytes since a key's text need not end in a zero byte. It checks the type
// itself, so a key of another type simply does not match.
bool KeyIs(const tp_obj& key, const char* text)
{
    const size_t n = std::strlen(text);
    return key.type == TP_STRING && static_cast<size_t>(key.len) == n && std::memcmp(key.chars, text, n) == 0;
}

// The key must already be known to be a string: its len and chars are read without a type check.
// Gives null when no name matches.
template <size_t N>
tp_native_fn FindMethod(const NamedMethod (&table)[N], const tp_obj& key)
{
    for (const NamedMethod& m : table) {
        if (key.len == m.len && std::memcmp(key.chars, m.name, static_cast<size_t>(m.len)) == 0) return m.fn;
    }
    return nullptr;
}

[[noreturn]] void GetError(tp_machine* tp, const tp_obj& key)
{
    tp_raise_value(tp, "(tp_get) TypeError: ?", key);
}

// A slice bound: a number gives its integer part, none the default, anything else raises.
int64_t SliceBound(tp_machine* tp, const tp_obj& slice, int32_t index, int64_t fallback)
{
    // Reading through tp_get means that a slice list too short to hold this index raises instead
    // of taking the default.
    tp_obj part = tp_get(tp, slice, tp_number(index));
    if (part.type == TP_NUMBER) return tp_int32(part.num);
    if (part.type == TP_NONE) return fallback;
    tp_raise(tp, "(tp_get) TypeError: indices must be numbers");
}

// Bounds in either order describe the same range: a = 4, b = 1 with step 1 gives items 1, 2, 3.
// With a = 0, b = 5 and step -2 it visits 4, 2, 0. The 64-bit counters keep a very large step from
// overflowing.
tp_obj SteppedListSlice(tp_machine* tp, const tp_obj& list, int64_t a, int64_t b, int32_t step)
{
    // The dialect walks from the low end of the range, or back from its high end for a negative step.
    if (step == 0) tp_raise(tp, "(tp_get) ValueError: slice step cannot be zero");
    const int64_t lo = a < b ? a : b;
    const int64_t hi = a < b ? b : a;
    tp_obj r = tp_make_list(tp);
    if (hi - lo == 1) {
        _tp_list_append_grey(tp, r.list, _tp_list_get(tp, list.list, static_cast<int32_t>(lo)));
    } else if (step < 0) {
        for (int64_t i = hi - 1; i >= lo; i += step)
            _tp_list_append_grey(tp, r.list, _tp_list_get(tp, list.list, static_cast<int32_t>(i)));
    } else {
        for (int64_t i = lo; i < hi; i += step)
            _tp_list_append_grey(tp, r.list, _tp_list_get(tp, list.list, static_cast<int32_t>(i)));
    }
    return r;
}

// Takes the bounds from items 0 and 1 of the slice and an optional step from item 2. For a list of
// 5, the bounds -3 and none become a = 2 and b = 5, giving items 2, 3, 4.
tp_obj Slice(tp_machine* tp, const tp_obj& container, const tp_obj& slice)
{
    const int64_t l = tp_len_raw(tp, container);
    int64_t a = SliceBound(tp, slice, 0, 0);
    int64_t b = SliceBound(tp, slice, 1, l);
    if (a < 0) a += l;
    if (a < 0) a = 0;
    if (b < 0) b += l;
    if (b > l) b = l;
    if (slice.list->len >= 3) {
        tp_obj s = tp_get(tp, slice, tp_number(2));
        if (s.type != TP_NONE && s.type != TP_NUMBER) tp_raise(tp, "(tp_get) TypeError: indices must be numbers");
        // A numeric step takes effect for lists. For a string it has passed the type check above
        // but does not influence the result.
        if (s.type == TP_NUMBER && container.type == TP_LIST)
            return SteppedListSlice(tp, container, a, b, tp_int32(s.num));
    }
    if (container.type == TP_STRING) return tp_substring(container, static_cast<int32_t>(a), static_cast<int32_t>(b));
    tp_obj r = tp_make_list(tp);
    // With a at least 0 and b at most l, each i is a valid position. A start at or past the end
    // makes the loop run zero times and gives an empty list.
    for (int64_t i = a; i < b; i++)
        _tp_list_append_grey(tp, r.list, _tp_list_item(container.list, static_cast<int32_t>(i)));
    return r;
}

tp_obj GetFromList(tp_machine* tp, const tp_obj& self, const tp_obj& key)
{
    switch (key.type) {
    case TP_NUMBER: {
        int64_t n = tp_int32(key.num);
        // Negative positions count from the end: in a list of 5, -1 becomes 4, while -7 becomes -2
        // and stays invalid for _tp_list_get to deal with.
        if (n < 0) n += self.list->len;
        if (n < INT32_MIN || n > INT32_MAX) n = -1;
        return _tp_list_get(tp, self.list, static_cast<int32_t>(n));
    }
    case TP_STRING: {
        if (tp_native_fn fn = FindMethod(kListMethods, key)) return tp_make_method(tp, self, fn);
        if (KeyIs(key, "*")) {
            // The items must be cloned before the length is reset. The caller gets a separate
            // list, so refilling this one later does not disturb the result.
            tp_obj r = tp_copy(tp, self);
            self.list->len = 0;
            return r;
        }
        break;
    }
    case TP_NONE: return _tp_list_pop(tp, self.list, 0);
    case TP_LIST: return Slice(tp, self, key);
    default: break;
    }
    GetError(tp, key);
}

tp_obj GetFromString(tp_machine* tp, const tp_obj& self, const tp_obj& key)
{
    switch (key.type) {
    case TP_NUMBER: {
        int64_t n = tp_int32(key.num);
        if (n < 0) n += self.len;
        // The result points at the machine's shared one-byte text, so nothing is allocated. The
        // cast to unsigned char matters because bytes from 0x80 up could otherwise become negative
        // indexes. Positions count bytes, not characters.
        if (n >= 0 && n < self.len) return tp_make_string_n(tp->chars[static_cast<unsigned char>(self.chars[n])], 1);
        break;
    }
    case TP_STRING:
        if (tp_native_fn fn = FindMethod(kStringMethods, key)) return tp_make_method(tp, self, fn);
        break;
    case TP_LIST: return Slice(tp, self, key);
    default: break;
    }
    GetError(tp, key);
}

tp_obj GetFromDict(tp_machine* tp, const tp_obj& self, const tp_obj& key)
{
    // Once a "__get__" is found its result is final, even for a key the object holds itself.
    // _tp_object_hooks_possible spares the chain search for objects that cannot have a hook.
    if (self.kind == TP_DICT_OBJECT && _tp_object_hooks_possible(tp, self)) {
        tp_obj hook;
        if (tp_find_meta(tp, self, tp_make_string("__get__"), &hook))
            return tp_call(tp, hook, tp_params_from_args(tp, key));
    }
    // A raw dict skips the chain and goes straight to its own table. For the other kinds a failed
    // chain search ends there too, which leaves the handling of a missing key to _tp_dict_get.
    if (self.kind != TP_DICT_RAW) {
        tp_obj r;
        if (tp_find_meta(tp, self, key, &r)) return r;
    }
    return _tp_dict_get(tp, self.dict, key);
}

// Removes the items begin .. end - 1 of a list for a two-item range key.
void DeleteRange(tp_machine* tp, tp_list_block* list, const tp_obj& range)
{
    const tp_obj first = _tp_list_item(range.list, 0);
    const tp_obj second = _tp_list_item(range.list, 1);
    const int64_t begin = first.type == TP_NUMBER ? tp_int32(first.num) : 0;
    const int64_t end = second.type == TP_NUMBER ? tp_int32(second.num) : list->len;
    // An empty list accepts whatever range it is given, because this return comes before the
    // bounds checks.
    if (list->len == 0) return;
    // Unlike in Slice, negative bounds are refused rather than counted from the end, and begin
    // must name an existing item even when the range is empty.
    if (begin < 0 || begin >= list->len || end < 0 || end > list->len)
        tp_raise(tp, "(tp_del) KeyError: index out of bounds");
    if (begin > end) tp_raise(tp, "(tp_del) KeyError: begin index greater than end index");
    if (begin == end) return;
    // A list made by tp_make_range may have no item array yet, so one has to exist before memmove
    // works on it. In a list of 5, the range 1, 3 then moves two items down and leaves a length of
    // 3.
    _tp_list_own_items(tp, list);
    std::memmove(static_cast<void*>(list->items + begin), list->items + end,
                 sizeof(tp_obj) * static_cast<size_t>(list->len - end));
    list->len -= static_cast<int32_t>(end - begin);
}

}  // namespace

tp_obj tp_get(tp_machine* tp, tp_obj self, tp_obj key)
{
    switch (self.type) {
    case TP_DICT: return GetFromDict(tp, self, key);
    case TP_LIST: return GetFromList(tp, self, key);
    case TP_STRING: return GetFromString(tp, self, key);
    default: GetError(tp, key);
    }
}

void tp_set(tp_machine* tp, tp_obj self, tp_obj key, tp_obj value)
{
    if (self.type == TP_DICT) {
        if (self.kind == TP_DICT_OBJECT && _tp_object_hooks_possible(tp, self)) {
            tp_obj hook;
            if (tp_find_meta(tp, self, tp_make_string("__set__"), &hook)) {
                // The hook replaces the store entirely: its return value is dropped and the
                // object's own table is left for the hook to change.
                tp_call(tp, hook, tp_params_from_args(tp, key, value));
                return;
            }
        }
        // Writes go to the dict's own block and do not follow the meta chain, so setting a key
        // that a class also has hides the class's value for this dict alone.
        _tp_dict_put_grey(tp, self.dict, key, value);
        return;
    }
    if (self.type == TP_LIST) {
        if (key.type == TP_NUMBER) {
            _tp_list_set(tp, self.list, tp_int32(key.num), value);
            return;
        }
        if (key.type == TP_NONE) {
            _tp_list_append_grey(tp, self.list, value);
            return;
        }
        if (KeyIs(key, "*")) {
            // Extends in place. (Going through the list method would take a fresh parameter list, which is
            // the very list being filled when a call passes positional arguments before "*args".)
            tp_list_extend(tp, self.list, tp_type(tp, TP_LIST, value).list);
            return;
        }
    }
    tp_raise(tp, "(tp_set) TypeError: object does not support item assignment");
}

// Dict membership ignores the kind and calls no "__get__" hook, so its answer can differ from what
// tp_get finds. For strings it is a substring test, and a key that is not a string raises.
tp_obj tp_has(tp_machine* tp, tp_obj self, tp_obj key)
{
    switch (self.type) {
    case TP_DICT: return tp_number(_tp_dict_slot_of(tp, self.dict, key) != -1);
    case TP_STRING:
        if (key.type != TP_STRING) break;
        return tp_number(_tp_str_find(self.chars, self.len, key.chars, key.len) != -1);
    case TP_LIST: return tp_number(_tp_list_search(tp, self.list, key) != -1);
    case TP_NONE: EngineLog("(tp_has) Type is None, awaiting for fatal error..."); break;
    default: break;
    }
    tp_raise(tp, "(tp_has) TypeError: iterable argument required");
}

// No hook is consulted for dicts. On a list, a number removes one item and drops it, a two-item
// list removes a range, and other keys raise.
void tp_del(tp_machine* tp, tp_obj self, tp_obj key)
{
    if (self.type == TP_DICT) {
        _tp_dict_del(tp, self.dict, key);
        return;
    }
    if (self.type == TP_LIST) {
        if (key.type == TP_NUMBER) {
            _tp_list_pop(tp, self.list, tp_int32(key.num));
            return;
        }
        if (key.type == TP_LIST && key.list->len == 2) {
            DeleteRange(tp, self.list, key);
            return;
        }
    }
    tp_raise(tp, "(tp_del) TypeError: object does not support item deletion");
}

// Writes exactly one output per outcome: *out for a value, *method for a function found beyond the
// object's own table, and neither for TP_OBJECT_READ_GENERAL. The method is handed over unbound,
// so the caller must supply self.
tp_object_read _tp_object_get_chain(tp_machine* tp, tp_site* site, const tp_obj& self, const tp_obj& key, tp_obj* out,
                                    tp_obj* method)
{
    tp_obj found;
    const int level = tp_site_find_in_chain(tp, site, self, key, TP_META_DEPTH, &found);
    if (level < 0) return TP_OBJECT_READ_GENERAL;
    if (level > 0 && found.type == TP_FNC) {
        *method = found;
        return TP_OBJECT_READ_METHOD;
    }
    *out = found;
    return TP_OBJECT_READ_VALUE;
}

tp_native_fn _tp_list_method(const tp_obj& name)
{
    return FindMethod(kListMethods, name);
}

// fn must be a function value, as its block is read unchecked. The result shares code and globals
// with fn, and the given self takes the place of an earlier one.
tp_obj _tp_bind(tp_machine* tp, const tp_obj& fn, const tp_obj& self)
{
    const tp_func_block* f = fn.func;
    return tp_make_function_unchecked(tp, fn.flags | TP_FNC_BOUND, fn.native, f->code, self, f->globals);
}

bool tp_lookup(tp_machine* tp, const tp_obj& self, const tp_obj& key, tp_obj* out, int depth)
{
    // The key is hashed once here and the hash reused for each table in the chain.
    return LookupHashed(tp, self, key, _tp_key_hash(tp, key), out, depth);
}

// False means the chain ended without the key; a chain that uses up TP_META_DEPTH raises instead.
bool tp_find_meta(tp_machine* tp, const tp_obj& self, const tp_obj& key, tp_obj* out)
{
    return tp_lookup(tp, self, key, out, TP_META_DEPTH);
}

// True when the given number of chain steps succeeds starting from d; zero steps give true without
// looking at d.
bool _tp_object_chain_reaches(const tp_obj* d, int steps)
{
    for (; steps > 0; steps--) {
        if (!_tp_object_chain_step(d)) return false;
    }
    return true;
}

}  // namespace tinypy
