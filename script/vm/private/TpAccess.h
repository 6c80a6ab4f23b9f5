#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Item and attribute access. Reading the attribute "name" is reading the key that is the string "name".
// Dicts of the object kind route reads and writes through the "__get__"/"__set__" hooks of their class;
// lists and strings answer method names with bound methods and take slices (a list key).

#include "script/vm/private/TpDict.h"
#include "script/vm/private/TpMachine.h"
#include "script/vm/private/TpSiteCache.h"
#include "script/vm/private/TpValue.h"

namespace tinypy {

// Looks a key up in a dict and along its meta chain; functions found through the meta of an object come
// back bound to it. Raises "(tp_lookup) RuntimeError: maximum lookup depth exceeded" at depth 1.
bool tp_lookup(tp_machine* tp, const tp_obj& dict, const tp_obj& key, tp_obj* out, int depth);

// The list method of that name ("append", "pop", ...), or null.
tp_native_fn _tp_list_method(const tp_obj& name);

// The depth tp_find_meta starts a lookup with.
constexpr int TP_META_DEPTH = 8;

// A method found through an object's class, bound to the object (a new value).
tp_obj _tp_bind(tp_machine* tp, const tp_obj& fn, const tp_obj& self);

// For the interpreter's fast paths.

// Whether reads and writes of an object (a dict of the object kind) must look for the "__get__"/"__set__"
// hooks along its meta chain. Until some dict has held such a key that search can only fail, so it is
// skipped, unless the chain is deep enough for the search to end in the depth error, which it must still
// raise.
// The first steps of the chain (an instance, its class and the object base: the usual whole chain) are
// looked at in line; _tp_object_chain_reaches takes the rest.
inline bool _tp_object_chain_step(const tp_obj*& d)
{
    if (d->kind == TP_DICT_RAW || d->dict->meta.type != TP_DICT) return false;
    d = &d->dict->meta;
    return true;
}
// Whether the chain from d goes on for the given steps more (each dict before the last has a dict meta).
bool _tp_object_chain_reaches(const tp_obj* d, int steps);
__attribute__((always_inline)) inline bool _tp_object_hooks_possible(tp_machine* tp, const tp_obj& object)
{
    if (tp->object_hooks) return true;
    const tp_obj* d = &object;
    if (!_tp_object_chain_step(d) || !_tp_object_chain_step(d) || !_tp_object_chain_step(d)) return false;
    return _tp_object_chain_reaches(d, TP_META_DEPTH - 4);
}

// Whether an object with this own dict has the class the site learnt, under the same meta number (then no
// hook search is needed for it, see tp_site::epoch).
__attribute__((always_inline)) inline bool tp_site_class_holds(const tp_machine* tp, const tp_site* site,
                                                               const tp_dict_block* own)
{
    return site->epoch == tp->meta_epoch && own->meta.dict == site->cls &&
           tp_head_word(own->meta) == TP_PLAIN_DICT_HEAD;
}

// After the object site learnt an instruction for an object whose hooks were found impossible: it
// remembers the object's class and the meta number (and marks the class, so that freeing it voids them).
inline void tp_site_learn_class(tp_machine* tp, tp_site* site, const tp_dict_block* own)
{
    if (tp_head_word(own->meta) != TP_PLAIN_DICT_HEAD) {
        site->cls = nullptr;  // no object with a plain dict class has it
        return;
    }
    site->epoch = tp->meta_epoch;
    site->cls = own->meta.dict;
    own->meta.dict->reach |= TP_SITE_CLASS;
}

// What an object read found.
enum tp_object_read {
    TP_OBJECT_READ_GENERAL,  // nothing done: tp_get must decide
    TP_OBJECT_READ_VALUE,    // the value read
    TP_OBJECT_READ_METHOD,   // a function found through the object's class: it must be bound to the object
};

// tp_get of a string key of an object along its meta chain through the instruction's lookup site (no hook
// check). A method is left in *method.
tp_object_read _tp_object_get_chain(tp_machine* tp, tp_site* site, const tp_obj& object, const tp_obj& key, tp_obj* out,
                                    tp_obj* method);

// tp_get of a string key of an object, for the common case: no hook can exist, and the site knows the key
// is in the object's own table or in its class's. The other cases take _tp_object_get_chain. A value goes to
// *out (after object and key were read: out may be either); a method is left unbound in *method, for the
// caller to bind (or to call bound), and *out is not written.
inline tp_object_read _tp_object_get(tp_machine* tp, tp_site* site, const tp_obj& object, const tp_obj& key,
                                     tp_obj* out, tp_obj* method)
{
    if (_tp_object_hooks_possible(tp, object)) return TP_OBJECT_READ_GENERAL;
    const tp_dict_block* own = object.dict;
    if (site->level == 0 && _tp_dict_slot_holds(own, site->slot, key)) {
        *out = _tp_dict_value(own, site->slot);
        return TP_OBJECT_READ_VALUE;
    }
    const tp_obj& cls = own->meta;
    if (site->level == 1 && cls.type == TP_DICT && cls.kind != TP_DICT_OBJECT &&
        _tp_dict_slot_holds(cls.dict, site->slot, key)) {
        if (_tp_dict_probe_string(own, _tp_dict_hash_at(cls.dict, site->slot), key) < 0) {
            const tp_obj& val = _tp_dict_value(cls.dict, site->slot);
            if (val.type == TP_FNC) {
                *method = val;
                return TP_OBJECT_READ_METHOD;
            }
            *out = val;
            return TP_OBJECT_READ_VALUE;
        }
    }
    return _tp_object_get_chain(tp, site, object, key, out, method);
}

}  // namespace tinypy
