#pragma once
// Item and attribute access. Reading the attribute "name" is reading the key that is the string "name".
// Dicts of the object kind route reads and writes through the "__get__"/"__set__" hooks of their class;
// lists and strings answer method names with bound methods and take slices (a list key).

#include "script/vm/TpSiteCache.h"
#include "script/vm/TpValue.h"

namespace tinypy {

tp_obj tp_get(tp_machine* tp, tp_obj container, tp_obj key);
void tp_set(tp_machine* tp, tp_obj container, tp_obj key, tp_obj value);
// Membership: number 1 or 0.
tp_obj tp_has(tp_machine* tp, tp_obj container, tp_obj key);
void tp_del(tp_machine* tp, tp_obj container, tp_obj key);

// Looks a key up in a dict and along its meta chain; functions found through the meta of an object come
// back bound to it. Raises "(tp_lookup) RuntimeError: maximum lookup depth exceeded" at depth 1.
bool tp_lookup(tp_machine* tp, const tp_obj& dict, const tp_obj& key, tp_obj* out, int depth);
// tp_lookup with depth 8.
bool tp_find_meta(tp_machine* tp, const tp_obj& dict, const tp_obj& key, tp_obj* out);

// For the interpreter's fast paths. Whether reads and writes of an object (a dict of the object kind) must
// look for the "__get__"/"__set__" hooks.
bool _tp_object_hooks_possible(tp_machine* tp, const tp_obj& object);
// tp_get of a string key of an object, for the common case, through the instruction's lookup site; false
// (nothing done) when tp_get must decide.
bool _tp_object_get(tp_machine* tp, tp_site* site, const tp_obj& object, const tp_obj& key, tp_obj* out);

} // namespace tinypy
