#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Dicts: open-addressed hash tables from values to values with linear probing. Slot order is what a
// for-loop over a dict visits, so the probing, growth and deletion rules here are part of what scripts see.
// The table's slots hold a state and a hash; keys and values are entries in an array of their own that grows
// with the keys, not with the table, and keeps its place when the table is rebuilt.

#include "script/vm/TpHash.h"
#include "script/vm/private/TpLayout.h"
#include "script/vm/private/TpValue.h"

#include <cstring>

namespace tinypy {

// A zero-filled (empty) slot array of cap slots, and its release (small arrays come from the machine's pools;
// with a null machine, from the general allocator).
tp_dict_slot* tp_alloc_dict_slots(tp_machine* tp, int32_t cap);
void tp_free_dict_slots(tp_machine* tp, tp_dict_slot* slots, int32_t cap);
// Room for at least n entries, as the entries of a dict grow: each size fills the pool's block it takes.
int32_t tp_dict_entry_room(int32_t n);
// An entry array of that room (not zero-filled), and its release.
tp_dict_entry* tp_alloc_dict_entries(tp_machine* tp, int32_t room);
void tp_free_dict_entries(tp_machine* tp, tp_dict_entry* entries, int32_t room);

// The hash of a key as tp_hash gives it; texts and numbers, most keys, are hashed in line.
inline int32_t _tp_key_hash(tp_machine* tp, const tp_obj& key)
{
    if (key.type == TP_STRING) return HashBytes(key.chars, key.len);
    if (key.type == TP_NUMBER) return HashBytes(&key.num, sizeof key.num);
    return tp_hash(tp, key);
}
// Slot holding the key, or -1.
int32_t _tp_dict_probe(tp_machine* tp, tp_dict_block* d, int32_t hash, const tp_obj& key);
int32_t _tp_dict_slot_of(tp_machine* tp, tp_dict_block* d, const tp_obj& key);
// The same for a string key (the common case of globals and attributes), without the general comparison.
inline int32_t _tp_dict_slot_of_string(const tp_dict_block* d, const tp_obj& key);
// _tp_dict_probe for a string key with its hash.
inline int32_t _tp_dict_probe_string(const tp_dict_block* d, int32_t hash, const tp_obj& key);
// Stores into the first slot from the hash's home that is not live; returns that slot.
int32_t _tp_dict_hash_set(tp_machine* tp, tp_dict_block* d, int32_t hash, const tp_obj& key, const tp_obj& val);
// Rebuilds the table with a new capacity (at least 8), re-storing live slots in old slot order; the entries
// stay where they are.
void _tp_dict_resize(tp_machine* tp, tp_dict_block* d, int32_t cap);
// Sets a key: replaces the value of a present key, otherwise grows or cleans the table first as needed.
// Returns the key's slot.
int32_t _tp_dict_put(tp_machine* tp, tp_dict_block* d, const tp_obj& key, const tp_obj& val);
// The same, then greys key and value.
int32_t _tp_dict_put_grey(tp_machine* tp, tp_dict_block* d, const tp_obj& key, const tp_obj& val);
// The value of a present key; a missing key writes a dump of the dict to the log and raises
// "(_tp_dict_get) KeyError: " followed by the key's text.
tp_obj _tp_dict_get(tp_machine* tp, tp_dict_block* d, const tp_obj& key);
// Deletes a present key; a missing key raises "(_tp_dict_del) KeyError: " followed by its text.
void _tp_dict_del(tp_machine* tp, tp_dict_block* d, const tp_obj& key);
// Advances the dict's cursor to the next live slot and returns it; an empty dict raises.
int32_t _tp_dict_next(tp_machine* tp, tp_dict_block* d);

// A new empty plain dict for a maker that fills it only through the dict functions that grey what they store
// (or greys what it writes itself): tracked without a trip through the collector's grey list
// (tp_track_empty).
tp_obj _tp_make_empty_dict(tp_machine* tp);
// The same with room for `room` values in its own block (tp_dict_inline_room; 0 makes it as
// _tp_make_empty_dict does), for an instance whose layout will store them there. The room counts for the
// collector's pacing as a values array of that size would.
tp_obj _tp_make_empty_dict_with_room(tp_machine* tp, int32_t room);

// A new plain dict with the same slots, counters, cursor and meta.
tp_obj tp_dict_clone(tp_machine* tp, const tp_obj& dict);

// A slot's parts, whether the dict keeps a table of its own or a layout (TpLayout.h): every reader of a dict's
// slots outside TpDict.cpp and TpLayout.cpp goes through these. A live slot's value may be replaced with
// _tp_dict_set_value; a key is added or taken away only by the dict functions above.
inline bool _tp_dict_live(const tp_dict_block* d, int32_t slot);
// TP_SLOT_LIVE, TP_SLOT_EMPTY or TP_SLOT_DELETED.
inline int32_t _tp_dict_slot_state(const tp_dict_block* d, int32_t slot);
inline const tp_obj& _tp_dict_key(const tp_dict_block* d, int32_t slot);
inline int32_t _tp_dict_hash_at(const tp_dict_block* d, int32_t slot);
inline const tp_obj& _tp_dict_value(const tp_dict_block* d, int32_t slot);

// Every write of a key or a value into a dict's entries tells the dict of it here: one that refers to a block
// takes the dict's TP_DICT_NO_BLOCKS mark away, so that the collector traces its entries again (a value only a
// skipped dict held would be freed under it). The write barrier's greying is the writer's own.
inline void _tp_dict_note_stored(tp_dict_block* d, const tp_obj& v)
{
    if (tp_refers_to_block(v)) d->reach &= ~TP_DICT_NO_BLOCKS;
}
// Replaces the value of a live slot (the value is not greyed).
inline void _tp_dict_set_value(tp_dict_block* d, int32_t slot, const tp_obj& v);

// Inline definitions.

// Equal texts of the same length: the same pointer (often, for names from the same code), or the same bytes,
// compared a word at a time without reading past either text.
__attribute__((always_inline)) inline bool _tp_same_text(const char* a, const char* b, int32_t n)
{
    if (a == b) return true;
    if (n >= 8) {
        uint64_t x, y;
        for (int32_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y) return false;
        }
        std::memcpy(&x, a + n - 8, 8);
        std::memcpy(&y, b + n - 8, 8);
        return x == y;
    }
    if (n >= 4) {
        uint32_t x0, y0, x1, y1;
        std::memcpy(&x0, a, 4);
        std::memcpy(&y0, b, 4);
        std::memcpy(&x1, a + n - 4, 4);
        std::memcpy(&y1, b + n - 4, 4);
        return x0 == y0 && x1 == y1;
    }
    // Up to three bytes: the first, the middle and the last cover them all.
    const int32_t mid = n >> 1;
    return n == 0 || (a[0] == b[0] && a[mid] == b[mid] && a[n - 1] == b[n - 1]);
}

// A string key's slot in a layout's table (which has no deleted slots), or -1.
inline int32_t _tp_layout_probe(const tp_layout* layout, int32_t hash, const tp_obj& key)
{
    const uint32_t mask = static_cast<uint32_t>(layout->cap - 1);
    const tp_layout_slot* slots = layout->slots;
    uint32_t i = static_cast<uint32_t>(hash);
    for (int32_t left = layout->cap; left > 0; left--, i++) {
        const tp_layout_slot& slot = slots[i & mask];
        if (slot.index < 0) return -1;
        if (slot.hash == hash && slot.key.len == key.len && _tp_same_text(slot.key.chars, key.chars, key.len))
            return static_cast<int32_t>(i & mask);
    }
    return -1;
}

inline int32_t _tp_dict_probe_string(const tp_dict_block* d, int32_t hash, const tp_obj& key)
{
    if (d->cap == 0) return -1;
    if (d->layout) return _tp_layout_probe(d->layout, hash, key);
    const uint32_t mask = static_cast<uint32_t>(d->mask);
    const tp_dict_slot* slots = d->slots;
    const tp_dict_entry* entries = d->entries - TP_SLOT_LIVE;  // indexed by a live slot's state
    uint32_t i = static_cast<uint32_t>(hash);
    for (int32_t left = d->cap; left > 0; left--, i++) {
        const tp_dict_slot& slot = slots[i & mask];
        if (slot.state == TP_SLOT_EMPTY) return -1;
        if (slot.hash != hash || slot.state < TP_SLOT_LIVE) continue;
        const tp_obj& held = entries[slot.state].key;
        if (held.type == TP_STRING && held.len == key.len && _tp_same_text(held.chars, key.chars, key.len))
            return static_cast<int32_t>(i & mask);
    }
    return -1;
}

// The slot holds the string key (a live string key of the same text).
inline bool _tp_dict_slot_holds(const tp_dict_block* d, int32_t slot, const tp_obj& key)
{
    if (static_cast<uint32_t>(slot) >= static_cast<uint32_t>(d->cap)) return false;
    if (const tp_layout* layout = d->layout) {
        const tp_layout_slot& s = layout->slots[slot];
        return s.index >= 0 && s.key.len == key.len && _tp_same_text(s.key.chars, key.chars, key.len);
    }
    const int32_t state = d->slots[slot].state;
    if (state < TP_SLOT_LIVE) return false;
    const tp_obj& held = d->entries[state - TP_SLOT_LIVE].key;
    return held.type == TP_STRING && held.len == key.len && _tp_same_text(held.chars, key.chars, key.len);
}

inline int32_t _tp_dict_slot_of_string(const tp_dict_block* d, const tp_obj& key)
{
    if (d->cap == 0) return -1;
    return _tp_dict_probe_string(d, HashBytes(key.chars, key.len), key);
}

inline bool _tp_dict_live(const tp_dict_block* d, int32_t slot)
{
    if (d->layout) return d->layout->slots[slot].index >= 0;
    return d->slots[slot].state >= TP_SLOT_LIVE;
}

inline int32_t _tp_dict_slot_state(const tp_dict_block* d, int32_t slot)
{
    if (d->layout) return d->layout->slots[slot].index >= 0 ? TP_SLOT_LIVE : TP_SLOT_EMPTY;
    const int32_t state = d->slots[slot].state;
    return state > TP_SLOT_LIVE ? TP_SLOT_LIVE : state;
}

// The entry of a live slot of a dict that keeps a table.
inline tp_dict_entry& _tp_dict_entry_at(const tp_dict_block* d, int32_t slot)
{
    return d->entries[d->slots[slot].state - TP_SLOT_LIVE];
}

inline const tp_obj& _tp_dict_key(const tp_dict_block* d, int32_t slot)
{
    return d->layout ? d->layout->slots[slot].key : _tp_dict_entry_at(d, slot).key;
}

inline int32_t _tp_dict_hash_at(const tp_dict_block* d, int32_t slot)
{
    return d->layout ? d->layout->slots[slot].hash : d->slots[slot].hash;
}

inline const tp_obj& _tp_dict_value(const tp_dict_block* d, int32_t slot)
{
    return d->layout ? d->values[d->layout->slots[slot].index] : _tp_dict_entry_at(d, slot).val;
}

inline void _tp_dict_set_value(tp_dict_block* d, int32_t slot, const tp_obj& v)
{
    if (d->layout) {
        d->values[d->layout->slots[slot].index] = v;  // a layout's dict is never marked
        return;
    }
    _tp_dict_entry_at(d, slot).val = v;
    _tp_dict_note_stored(d, v);
}

}  // namespace tinypy
