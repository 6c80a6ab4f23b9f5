#pragma once
// Lists: growable arrays of values, and the list methods scripts call ("append", "pop", "remove", "index",
// "sort", "extend", "insert").

#include "script/vm/TpValue.h"

namespace tinypy {

// A new empty list (no item array yet). Tracked.
tp_obj tp_make_list(tp_machine* tp);
// A new list holding copies of the n values, capacity max(n, 1). Tracked; every item greyed.
tp_obj tp_make_list_n(tp_machine* tp, int32_t n, const tp_obj* values);

// Store without greying (for lists the collector does not trace, such as its own).
void _tp_list_insert_raw(tp_machine* tp, tp_list_block* list, int32_t pos, const tp_obj& v);
void _tp_list_append_raw(tp_machine* tp, tp_list_block* list, const tp_obj& v);
// Store, then grey the value.
void _tp_list_insert_grey(tp_machine* tp, tp_list_block* list, int32_t pos, const tp_obj& v);
void _tp_list_append_grey(tp_machine* tp, tp_list_block* list, const tp_obj& v);

// Bounds-checked access; a position outside 0 .. len - 1 raises the KeyError of each operation.
tp_obj _tp_list_get(tp_machine* tp, tp_list_block* list, int32_t pos);
void _tp_list_set(tp_machine* tp, tp_list_block* list, int32_t pos, const tp_obj& v);
tp_obj _tp_list_pop(tp_machine* tp, tp_list_block* list, int32_t pos);
// Position of the first item equal to the value (tp_equal), or -1.
int32_t _tp_list_search(tp_machine* tp, tp_list_block* list, const tp_obj& v);
// A new list with the same items; its capacity is its length.
tp_obj tp_list_clone(tp_machine* tp, const tp_obj& list);
// Sorts the items in place in ascending tp_cmp order (not stable).
void tp_list_sort(tp_machine* tp, tp_list_block* list);

// The list methods, as native functions whose first parameter is the list.
tp_obj tp_list_append_method(tp_machine* tp);
tp_obj tp_list_pop_method(tp_machine* tp);
tp_obj tp_list_remove_method(tp_machine* tp);
tp_obj tp_list_index_method(tp_machine* tp);
tp_obj tp_list_sort_method(tp_machine* tp);
tp_obj tp_list_extend_method(tp_machine* tp);
tp_obj tp_list_insert_method(tp_machine* tp);

// Appends every item of src to dst (greyed); src may be dst itself.
void tp_list_extend(tp_machine* tp, tp_list_block* dst, tp_list_block* src);

} // namespace tinypy
