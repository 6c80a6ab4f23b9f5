#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Layouts of instances: the string keys an instance holds, shared by every instance that was given the same
// keys in the same order, so that an instance keeps only its values (24 bytes each) instead of a table of
// 48-byte slots, eight of them at least. A layout's table is laid out exactly as the slots of a dict given
// those keys in that order (the same capacity, each key in the same slot), so slot numbers, the order a
// for-loop or a native walk visits, the lookup sites' remembered slots and a saved game's bytes are the same
// whichever way an instance keeps its keys. The layouts of a machine form a tree from the empty one, each a
// key further than its parent; they are the machine's own (not collected) and go with it.
//
// What a layout cannot express sends the instance back to a table of its own (_tp_dict_own_table), for
// good: deleting a key, a key that is not a string, the "__get__" and "__set__" hooks, more than
// TP_LAYOUT_MAX_KEYS keys, or a machine that already made TP_LAYOUT_MAX layouts (a script that names its
// attributes from data).

#include "script/vm/private/TpValue.h"

#include <cstdint>

namespace tinypy {

constexpr int32_t TP_LAYOUT_MAX_KEYS = 64;
constexpr int32_t TP_LAYOUT_MAX = 4096;

struct tp_layout_slot {
    int32_t index;  // where an instance keeps the key's value, or -1 for an empty slot
    int32_t hash;
    tp_obj key;  // a block-less string over the layout's own copy of the text
};

struct tp_layout {
    tp_layout* parent;
    tp_layout_slot* slots;  // cap of them (null while cap is 0)
    int32_t len;            // keys
    int32_t cap;            // 0, or a power of two of at least 8, as a dict's table would be
    int32_t added;          // the slot of the key that leads here from the parent
    // The most keys of any layout made from this one on: the room a new instance's values get when they first
    // reach this layout, so that later instances of a class grow their values once.
    int32_t extent;
    tp_layout** next;  // the layouts one key further
    int32_t next_len;
    int32_t next_cap;
    char* text;  // the added key's text (a zero byte follows it)
};

// The empty layout every new instance starts with (made on first use; null when no memory is left).
tp_layout* tp_layout_root(tp_machine* tp);
// The layout one string key (with its hash) further than from, made on first use; null when the layout
// cannot take the key (see above).
tp_layout* tp_layout_next(tp_machine* tp, tp_layout* from, const tp_obj& key, int32_t hash);
// Frees every layout of the machine (when the machine goes).
void tp_layout_free_all(tp_machine* tp);

// An instance dict's start: the empty layout (or a table of its own when no layout can be had).
void _tp_dict_give_layout(tp_machine* tp, tp_dict_block* d);
// Adds a string key missing from a dict that keeps a layout: the slot it went to, or -1 when the layout
// cannot take it (the dict is unchanged then). Raises a MemoryError, leaving the dict unchanged, when its
// values cannot grow.
int32_t _tp_dict_layout_add(tp_machine* tp, tp_dict_block* d, const tp_obj& key, int32_t hash, const tp_obj& val);
// For a store whose lookup site saw its key added at that slot: the key is missing from the dict (which keeps
// a layout), and the layout one key further adds it at the slot already exists. Adds it there as
// _tp_dict_layout_add would, without hashing it; false when that layout does not exist.
bool _tp_dict_layout_add_at(tp_machine* tp, tp_dict_block* d, int32_t slot, const tp_obj& key, const tp_obj& val);
// Adds the key that leads from the layout the dict keeps to next (one of its children), with its value: the
// store of a site that saw that key added to an instance with the same keys. Raises a MemoryError, leaving
// the dict unchanged, when its values cannot grow.
void _tp_dict_layout_enter(tp_machine* tp, tp_dict_block* d, tp_layout* next, const tp_obj& val);
// A dict that keeps a layout gets a table of its own, the very table it would have had without one; its
// layout is dropped for good. Raises a MemoryError, leaving the dict unchanged, when no table can be had.
void _tp_dict_own_table(tp_machine* tp, tp_dict_block* d);
// Gives back the values of a dict that keeps a layout.
void _tp_dict_free_values(tp_machine* tp, tp_dict_block* d);
// Gives the dict `to` a table of from's capacity holding from's keys and values (from keeps a layout; it may
// be `to` itself, whose layout and values are left to the caller). Raises a MemoryError with `to` unchanged.
void _tp_dict_layout_table(tp_machine* tp, const tp_dict_block* from, tp_dict_block* to);

}  // namespace tinypy
