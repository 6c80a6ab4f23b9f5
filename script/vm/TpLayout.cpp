#include "script/vm/private/TpLayout.h"

#include "script/vm/private/TpDict.h"
#include "script/vm/private/TpMachine.h"
#include "script/vm/private/TpMemory.h"

#include <cstdlib>
#include <cstring>

namespace tinypy {

namespace {

// The hooks' keys switch the machine's hook search on when a table stores them (_tp_dict_hash_set), so an
// instance given one takes a table.
bool LayoutMayHold(const tp_obj& key)
{
    if (key.type != TP_STRING) return false;
    return !(key.len == 7 && key.chars[0] == '_' &&
             (std::memcmp(key.chars, "__get__", 7) == 0 || std::memcmp(key.chars, "__set__", 7) == 0));
}

// Puts a key into the first empty slot from its hash's home, as _tp_dict_hash_set does in a table without
// deleted slots; the table has an empty slot.
int32_t Place(tp_layout_slot* slots, int32_t cap, int32_t hash, const tp_obj& key, int32_t index)
{
    const uint32_t mask = static_cast<uint32_t>(cap - 1);
    for (uint32_t i = static_cast<uint32_t>(hash);; i++) {
        tp_layout_slot& slot = slots[i & mask];
        if (slot.index >= 0) continue;
        slot.index = index;
        slot.hash = hash;
        slot.key = key;
        return static_cast<int32_t>(i & mask);
    }
}

// The child of from that adds the key, or null.
tp_layout* FindNext(const tp_layout* from, const tp_obj& key, int32_t hash)
{
    for (int32_t i = 0; i < from->next_len; i++) {
        tp_layout* next = from->next[i];
        const tp_layout_slot& added = next->slots[next->added];
        if (added.hash == hash && added.key.len == key.len && _tp_same_text(added.key.chars, key.chars, key.len))
            return next;
    }
    return nullptr;
}

void FreeLayout(tp_layout* layout)
{
    for (int32_t i = 0; i < layout->next_len; i++) FreeLayout(layout->next[i]);
    std::free(layout->next);
    std::free(layout->slots);
    std::free(layout->text);
    std::free(layout);
}

// A new layout one key further than from. Its table is the one a dict holding from's keys turns into when the
// key is put (_tp_dict_put): doubled, re-storing the keys in slot order, once it is half full. Null when no
// memory is left: the instance takes a table then, which fails or not on its own.
tp_layout* MakeNext(tp_machine* tp, tp_layout* from, const tp_obj& key, int32_t hash)
{
    const int32_t cap = from->len >= from->cap / 2 ? (from->cap > 4 ? from->cap * 2 : 8) : from->cap;
    auto* layout = static_cast<tp_layout*>(std::calloc(1, sizeof(tp_layout)));
    auto* slots = static_cast<tp_layout_slot*>(std::malloc(sizeof(tp_layout_slot) * static_cast<size_t>(cap)));
    auto* text = static_cast<char*>(std::malloc(static_cast<size_t>(key.len) + 1));
    if (from->next_len == from->next_cap) {
        const int32_t room = from->next_cap ? from->next_cap * 2 : 2;
        void* next = std::realloc(from->next, sizeof(tp_layout*) * static_cast<size_t>(room));
        if (next) {
            from->next = static_cast<tp_layout**>(next);
            from->next_cap = room;
        }
    }
    if (!layout || !slots || !text || from->next_len == from->next_cap) {
        std::free(layout);
        std::free(slots);
        std::free(text);
        return nullptr;
    }
    for (int32_t i = 0; i < cap; i++) slots[i].index = -1;
    if (cap == from->cap) {
        std::memcpy(static_cast<void*>(slots), from->slots, sizeof(tp_layout_slot) * static_cast<size_t>(cap));
    } else {
        for (int32_t i = 0; i < from->cap; i++) {
            const tp_layout_slot& old = from->slots[i];
            if (old.index >= 0) Place(slots, cap, old.hash, old.key, old.index);
        }
    }
    std::memcpy(text, key.chars, static_cast<size_t>(key.len));
    text[key.len] = 0;
    layout->parent = from;
    layout->slots = slots;
    layout->len = from->len + 1;
    layout->cap = cap;
    layout->added = Place(slots, cap, hash, tp_make_string_n(text, key.len), from->len);
    layout->extent = layout->len;
    layout->text = text;
    from->next[from->next_len++] = layout;
    // A parent's extent is never below a child's, so the walk ends at the first that already has room.
    for (tp_layout* up = from; up && up->extent < layout->len; up = up->parent) up->extent = layout->len;
    tp->layout_count++;
    return layout;
}

// The room new values get on reaching the layout: what instances that went this way before needed, but at
// most twice the keys (or eight), so that classes whose first keys agree do not make each other's
// instances much larger.
int32_t RoomFor(const tp_layout* layout)
{
    const int32_t most = layout->len > 4 ? layout->len * 2 : 8;
    return layout->extent < most ? layout->extent : most;
}

// The class's next instances are made with room for as many values in their own blocks (NewInstance) as
// the most any of them asked for, when that is few: the room a pooled block of that size holds (at most 192
// bytes, which the pools serve exactly; below that, a class 16 bytes apart).
void LearnInstanceRoom(tp_dict_block* cls, int32_t room)
{
    const int32_t known = (cls->reach >> TP_CLASS_ROOM_SHIFT) & 0xff;
    if (room <= known || room > 0xff) return;
    int32_t inlined = 0;
    if (room <= TP_DICT_INLINE_ROOM_MOST) {
        const size_t needed = sizeof(tp_dict_block) + sizeof(tp_obj) * static_cast<size_t>(room);
        const size_t size = needed <= 160 ? tp_pool_size(tp_pool_class(needed)) : 192;
        inlined = static_cast<int32_t>((size - sizeof(tp_dict_block)) / sizeof(tp_obj));
    }
    constexpr int32_t kFields = (0xff << TP_CLASS_ROOM_SHIFT) | (0xf << TP_CLASS_INLINE_SHIFT);
    cls->reach = (cls->reach & ~kFields) | (room << TP_CLASS_ROOM_SHIFT) | (inlined << TP_CLASS_INLINE_SHIFT);
}

}  // namespace

tp_layout* tp_layout_root(tp_machine* tp)
{
    if (!tp->layouts) {
        tp->layouts = static_cast<tp_layout*>(std::calloc(1, sizeof(tp_layout)));
        if (tp->layouts) tp->layout_count = 1;
    }
    return tp->layouts;
}

tp_layout* tp_layout_next(tp_machine* tp, tp_layout* from, const tp_obj& key, int32_t hash)
{
    if (!LayoutMayHold(key)) return nullptr;
    if (tp_layout* next = FindNext(from, key, hash)) return next;
    if (from->len >= TP_LAYOUT_MAX_KEYS || tp->layout_count >= TP_LAYOUT_MAX) return nullptr;
    return MakeNext(tp, from, key, hash);
}

void tp_layout_free_all(tp_machine* tp)
{
    if (tp->layouts) FreeLayout(tp->layouts);
    tp->layouts = nullptr;
    tp->layout_count = 0;
}

void _tp_dict_give_layout(tp_machine* tp, tp_dict_block* d)
{
    d->layout = tp_layout_root(tp);
}

void _tp_dict_free_values(tp_machine* tp, tp_dict_block* d)
{
    if (d->values && d->values != tp_dict_inline_values(d))
        tp_free_block(tp, d->values, sizeof(tp_obj) * static_cast<size_t>(d->room));
    d->values = nullptr;
    d->room = 0;
}

namespace {

// Stores the value of the key the layout adds and makes the layout the instance's.
inline void Enter(tp_machine* tp, tp_dict_block* d, tp_layout* next, const tp_obj& val)
{
    d->values[next->len - 1] = val;
    tp_dict_keys_changed(tp, d);
    d->layout = next;
    d->len = next->len;
    d->used = next->len;
    d->cap = next->cap;
    d->mask = next->cap - 1;
}

// Enters a layout with more keys than the instance has room for values. Apart from the common way: most
// instances enter all their layouts with the room they were made with, and their way then keeps no registers
// across a call.
__attribute__((noinline)) void GrowAndEnter(tp_machine* tp, tp_dict_block* d, tp_layout* next, const tp_obj& val)
{
    const int32_t room = RoomFor(next);
    const size_t size = sizeof(tp_obj) * static_cast<size_t>(room);
    auto* values = static_cast<tp_obj*>(tp_alloc_array(tp, size));
    // The collector's pacing counts whole units of bytes (tp_alloc_array): a few values alone would count
    // nothing, and short-lived instances would wait far longer for collection than when each had a table.
    // The part of a unit left over counts as a whole one.
    constexpr size_t kUnit = size_t(1) << TP_TICK_BYTES_LOG2;
    if (size % kUnit) tp_gc_count_bytes(tp, kUnit);
    if (d->len > 0) std::memcpy(static_cast<void*>(values), d->values, sizeof(tp_obj) * static_cast<size_t>(d->len));
    _tp_dict_free_values(tp, d);
    d->values = values;
    d->room = room;
    if (d->meta.type == TP_DICT && d->meta.dict) LearnInstanceRoom(d->meta.dict, room);
    Enter(tp, d, next, val);
}

}  // namespace

void _tp_dict_layout_enter(tp_machine* tp, tp_dict_block* d, tp_layout* next, const tp_obj& val)
{
    if (next->len > d->room) {
        GrowAndEnter(tp, d, next, val);
        return;
    }
    Enter(tp, d, next, val);
}

int32_t _tp_dict_layout_add(tp_machine* tp, tp_dict_block* d, const tp_obj& key, int32_t hash, const tp_obj& val)
{
    tp_layout* next = tp_layout_next(tp, d->layout, key, hash);
    if (!next) return -1;
    _tp_dict_layout_enter(tp, d, next, val);
    return next->added;
}

bool _tp_dict_layout_add_at(tp_machine* tp, tp_dict_block* d, int32_t slot, const tp_obj& key, const tp_obj& val)
{
    const tp_layout* from = d->layout;
    for (int32_t i = 0; i < from->next_len; i++) {
        tp_layout* next = from->next[i];
        if (next->added != slot) continue;
        const tp_obj& added = next->slots[slot].key;
        if (added.len != key.len || !_tp_same_text(added.chars, key.chars, key.len)) continue;
        _tp_dict_layout_enter(tp, d, next, val);
        return true;
    }
    return false;
}

void _tp_dict_layout_table(tp_machine* tp, const tp_dict_block* from, tp_dict_block* to)
{
    const int32_t room = tp_dict_entry_room(from->len);
    tp_dict_entry* entries = tp_alloc_dict_entries(tp, room);
    tp_dict_slot* slots = nullptr;
    try {
        slots = tp_alloc_dict_slots(tp, from->cap);
    } catch (...) {
        tp_free_dict_entries(tp, entries, room);
        throw;
    }
    // The entries in the order of the values, which is the order the keys came. (Neither dict is marked as
    // holding no block: a dict that keeps a layout never is, nor is a new clone of one.)
    for (int32_t i = 0; i < from->cap; i++) {
        const tp_layout_slot& slot = from->layout->slots[i];
        if (slot.index < 0) continue;
        slots[i].state = TP_SLOT_LIVE + slot.index;
        slots[i].hash = slot.hash;
        entries[slot.index].key = slot.key;
        entries[slot.index].val = from->values[slot.index];
    }
    const int32_t len = from->len, cap = from->cap;
    to->slots = slots;
    to->entries = entries;
    to->entry_room = room;
    to->filled = len;
    to->len = len;
    to->used = len;
    to->cap = cap;
    to->mask = cap - 1;
}

void _tp_dict_own_table(tp_machine* tp, tp_dict_block* d)
{
    if (d->cap > 0) _tp_dict_layout_table(tp, d, d);
    _tp_dict_free_values(tp, d);
    d->layout = nullptr;
}

}  // namespace tinypy
