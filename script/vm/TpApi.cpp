// The public face's functions that are not one of the machine's own operations: they reach into the
// machine record and the blocks for native code, and do the collector's bookkeeping of each store.

#include "script/vm/Tinypy.h"
#include "script/vm/private/TpAccess.h"
#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpDict.h"
#include "script/vm/private/TpList.h"
#include "script/vm/private/TpMachine.h"
#include "script/vm/private/TpMemory.h"
#include "script/vm/private/TpValue.h"

namespace tinypy {

int32_t tp_gc_count(tp_machine* tp)
{
    return tp->gc_full_count;
}

tp_obj tp_get_builtins(tp_machine* tp)
{
    return tp->builtins;
}

tp_obj tp_get_modules(tp_machine* tp)
{
    return tp->modules;
}

tp_obj tp_get_exception(tp_machine* tp)
{
    return tp->exception;
}

void tp_clear_exception(tp_machine* tp)
{
    tp->exception = tp_None;
}

int32_t tp_run_depth(tp_machine* tp)
{
    return tp->run_depth;
}

int32_t tp_push_root(tp_machine* tp, const tp_obj& v)
{
    const int32_t place = tp->native_roots->len;
    tp_gc_list_append(tp->native_roots, v);
    tp_grey_value(tp, v);
    return place;
}

void tp_pop_roots(tp_machine* tp, int32_t place)
{
    tp->native_roots->len = place;
}

void tp_keep(tp_machine* tp, const tp_obj& v)
{
    // The root list is not traced as a script value: the value is greyed here, and the collector visits
    // the root's items at the start of every cycle.
    _tp_list_append_raw(tp, tp->root.list, v);
    tp_grey_value(tp, v);
}

tp_obj tp_make_char(tp_machine* tp, int32_t byte)
{
    return tp_make_string_n(tp->chars[byte & 0xff], 1);
}

tp_obj tp_list_get(tp_machine* tp, const tp_obj& list, int32_t pos)
{
    return _tp_list_get(tp, list.list, pos);
}

void tp_list_set(tp_machine* tp, const tp_obj& list, int32_t pos, const tp_obj& v)
{
    _tp_list_set(tp, list.list, pos, v);
}

void tp_list_append(tp_machine* tp, const tp_obj& list, const tp_obj& v)
{
    _tp_list_append_grey(tp, list.list, v);
}

bool tp_dict_next(const tp_obj& dict, int32_t* place, tp_obj* key, tp_obj* val)
{
    const tp_dict_block* d = dict.dict;
    for (int32_t i = *place; i < d->cap; i++) {
        if (!_tp_dict_live(d, i)) continue;
        *key = _tp_dict_key(d, i);
        *val = _tp_dict_value(d, i);
        *place = i + 1;
        return true;
    }
    *place = d->cap;
    return false;
}

bool tp_dict_get_string(const tp_obj& dict, const tp_obj& key, tp_obj* out)
{
    const int32_t slot = _tp_dict_slot_of_string(dict.dict, key);
    if (slot < 0) return false;
    *out = _tp_dict_value(dict.dict, slot);
    return true;
}

void tp_dict_merge(tp_machine* tp, const tp_obj& dst, const tp_obj& src)
{
    // Key and value are copied out before the store, which may rebuild src's table when dst is src.
    for (int32_t i = 0, n = src.dict->len; i < n; i++) {
        const int32_t slot = _tp_dict_next(tp, src.dict);
        const tp_obj key = _tp_dict_key(src.dict, slot), val = _tp_dict_value(src.dict, slot);
        tp_set(tp, dst, key, val);
    }
}

tp_obj tp_get_meta(const tp_obj& dict)
{
    return dict.dict->meta;
}

void tp_set_meta(tp_machine* tp, const tp_obj& dict, const tp_obj& meta)
{
    dict.dict->meta = meta;
    tp_grey_value(tp, meta);
    tp_sites_forget_metas(tp);
}

tp_obj tp_dict_as(const tp_obj& dict, int32_t kind)
{
    return tp_value(TP_DICT, kind, dict.dict, nullptr);
}

tp_obj tp_bind(tp_machine* tp, const tp_obj& fn, const tp_obj& self)
{
    return _tp_bind(tp, fn, self);
}

tp_release_fn tp_get_release(const tp_obj& data)
{
    return data.type == TP_DATA && data.dblock ? data.dblock->release : nullptr;
}

void tp_run_pushed_frame(tp_machine* tp)
{
    if (tp->run_depth == 0) tp_run_nested(tp, tp->cur);
}

}  // namespace tinypy
