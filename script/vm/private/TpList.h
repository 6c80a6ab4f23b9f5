#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Lists: growable arrays of values, and the list methods scripts call ("append", "pop", "remove", "index",
// "sort", "extend", "insert").

#include "script/vm/private/TpValue.h"

namespace tinypy {

// Makes the items of a range list (a no-op for every other list), which may raise a MemoryError. Every
// change of a list, and every reader of its item array, goes through this first.
void _tp_list_own_items_slow(tp_machine* tp, tp_list_block* list);
inline void _tp_list_own_items(tp_machine* tp, tp_list_block* list)
{
    if (tp_list_is_range(list)) _tp_list_own_items_slow(tp, list);
}
// Item i (0 <= i < len) of any list, a range list included.
inline tp_obj _tp_list_item(const tp_list_block* list, int32_t i)
{
    if (list->items) return list->items[i];
    return tp_number(static_cast<double>(int64_t(list->range_start) + int64_t(i) * list->range_step));
}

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

// Frees a list's item array (the list is left empty, without one).
void _tp_list_free_items(tp_machine* tp, tp_list_block* list);
// The item array as allocated (the free places before the first item included).
inline tp_obj* _tp_list_allocation(const tp_list_block* list)
{
    return list->items - list->front;
}
// Empties a list and leaves one free place before its first item (when it has room at all), so that a
// parameter list can take a bound method's self in front of its arguments without moving them.
inline void _tp_list_clear_for_params(tp_list_block* list)
{
    const int32_t room = list->cap + list->front;
    list->len = 0;
    if (room < 2) return;
    list->items = _tp_list_allocation(list) + 1;
    list->front = 1;
    list->cap = room - 1;
}
// Empties a parameter list as _tp_list_clear_for_params does, with room for n arguments after the free
// place (grown when needed).
void _tp_list_prepare_params(tp_machine* tp, tp_list_block* list, int32_t n);
// Takes the first item of a non-empty list that owns its items without moving the others.
inline tp_obj _tp_list_take_front(tp_list_block* list)
{
    const tp_obj r = list->items[0];
    list->items++;
    list->front++;
    list->cap--;
    list->len--;
    return r;
}

}  // namespace tinypy
