#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// The collected blocks that strings, lists, dicts, functions and data values point at (the value itself is
// public, in Tinypy.h), and the making of a value from its parts.

#include "script/vm/Tinypy.h"

#include <cstdint>

namespace tinypy {

// Every block starts with the reach flag the collector owns: bit 0 tells whether the block was reached this
// cycle. Which value of the bit means reached changes from each cycle to the next (tp_machine::reached_mark),
// so that the sweep unmarks what it keeps without writing to it, and need not even read the blocks made during
// the cycle, which were marked when they were made. Bit 1 marks a code string whose function bodies have method-call tables
// (TpMethodCalls.h), bit 2 one whose bodies have entries (TpEntry.h), bit 3 one whose instructions lookup
// sites remember (TpSiteCache.h): all three go when the block is freed. Bit 4 marks a dict that sites know as
// a class (TpSiteCache.h): freeing it voids what they know of meta chains. Bit 5 marks a dict whose entries
// hold no block (TP_DICT_NO_BLOCKS). A dict's bits from 8 up tell the room for values in its own block and,
// for a class, its instances' (tp_dict_inline_room below).
struct tp_block_head {
    int32_t reach;
};

enum : int32_t {
    TP_REACHED = 1,  // the mark bit
    TP_HAS_METHOD_CALLS = 2,
    TP_HAS_ENTRIES = 4,
    TP_HAS_SITES = 8,
    TP_SITE_CLASS = 16,  // a dict an object site knows as its objects' class (tp_site::cls)
    // A dict that keeps a table, whose keys and values the collector found to be numbers and nones alone: its
    // tracing skips them (a big dict of numbers costs nothing to trace) until a key or value that refers to a
    // block is written into it (_tp_dict_note_stored takes the mark away). Never set on a dict that keeps a
    // layout.
    TP_DICT_NO_BLOCKS = 32,
};

// Owned text: the header is followed by len bytes and a zero byte. A block made with room to grow (by
// concatenation) keeps the base-2 logarithm of its allocation size in bits 8 to 15 of reach; 0 there means
// the block is exactly as large as its text needs.
struct tp_string_block {
    int32_t reach;
    int32_t len;
    char* text() { return reinterpret_cast<char*>(this + 1); }
    int32_t room_log2() const { return (reach >> 8) & 0xff; }
};

struct tp_list_block {
    int32_t reach;
    tp_obj* items;  // the first item
    int32_t len;
    int32_t cap;  // room for items from the first one on
    // Free places before the first item, left by taking items from the front (a parameter list gives up its
    // arguments one by one from the front): the allocation starts at items - front.
    int32_t front;
    // 0 while no item refers to a collected block, so the collector need not look at the items (a long list
    // of numbers costs nothing to trace); set by every store of such a value. Items are stored through the
    // list functions, which keep this (storing none or a number directly is harmless).
    int32_t holds_blocks;
    // A list of numbers made by "range" keeps no items until something changes it or needs them in place:
    // while items is null and len is not 0 (which no other list has), item i is range_start + i * range_step.
    // Readers take items with _tp_list_item; everything else calls _tp_list_own_items first.
    int32_t range_start;
    int32_t range_step;
};

// The list keeps its items as a range of numbers, not in an array.
inline bool tp_list_is_range(const tp_list_block* list)
{
    return !list->items && list->len > 0;
}

// The value refers to a collected block (what the collector has to reach).
inline bool tp_refers_to_block(const tp_obj& v)
{
    return v.type >= TP_STRING && v.type <= TP_DATA && v.block;
}

// A slot of a dict's table: its state and the hash of the key it holds. The keys and values themselves are in
// the dict's entries, in the order they were added, so a table of several times as many slots as keys (which
// open addressing needs) costs 8 bytes a slot beyond the entries, not a key and a value.
enum : int32_t {
    TP_SLOT_DELETED = -1,
    TP_SLOT_EMPTY = 0,  // never used (a zero-filled table is empty)
    TP_SLOT_LIVE = 1,   // and above: live, its entry TP_SLOT_LIVE below the state
};

// The keys number of every dict changed after the machine ran out of numbers: it names no set of keys.
constexpr uint32_t TP_KEYS_UNKNOWN = 0xfffffffeu;

struct tp_dict_slot {
    int32_t state;  // TP_SLOT_EMPTY, TP_SLOT_DELETED, or TP_SLOT_LIVE + the key's entry
    int32_t hash;
};

// A key and its value. The entry of a deleted key holds none twice until the entries are packed again.
struct tp_dict_entry {
    tp_obj key;
    tp_obj val;
};

struct tp_layout;

// The fields freeing a dict reads (its arrays and their sizes) come first, beside reach, so that the sweep finds
// them in the cache line it reads reach from.
struct tp_dict_block {
    int32_t reach;
    int32_t cap;         // slots: 0, or a power of two of at least 8
    int32_t room;        // values: room for this many
    int32_t entry_room;  // entries there is room for
    tp_dict_slot* slots;
    tp_dict_entry* entries;
    // An instance whose string keys fit a layout shared with other instances (TpLayout.h) keeps the layout
    // and its values, in the order its keys came, instead of a table of its own: slots and entries are null
    // then, and len, cap, mask and used are the layout's, as the table would have them. Null for every other
    // dict.
    tp_obj* values;
    tp_layout* layout;
    int32_t len;     // live keys
    int32_t cursor;  // slot where iteration stands
    int32_t mask;    // cap - 1
    int32_t used;    // live or deleted slots
    // Names the keys the dict holds and their slots: a new number from the machine at every key added or taken
    // away and at every new table (tp_dict_keys_changed), so two dicts with the same number hold the same keys
    // in the same slots. 0 for a dict that never held a key; TP_KEYS_UNKNOWN once the machine ran out of
    // numbers.
    uint32_t keys;
    int32_t filled;  // entries written: the live ones and those of deleted keys
    tp_obj meta;     // none, or the dict lookups fall back to
};

// An instance may be made with room for its first values in its own block, right after the dict's fields
// (NewInstance): one block to take, fill and give back instead of two, and values in the cache lines beside
// the fields that reach them. Bits 8 to 15 of its reach hold that room (0: a dict of its own size only);
// values stored there are not freed on their own. Bits 16 to 23 of a class's reach hold the most room any of
// its instances asked for when it outgrew its values, bits 24 to 27 the room its next instances are made with
// (that room as a pooled block holds it, or 0 when it is more than TP_DICT_INLINE_ROOM_MOST).
constexpr int32_t TP_DICT_INLINE_ROOM_MOST = 4;
constexpr int32_t TP_DICT_INLINE_SHIFT = 8;
constexpr int32_t TP_CLASS_ROOM_SHIFT = 16;
constexpr int32_t TP_CLASS_INLINE_SHIFT = 24;
static_assert(sizeof(tp_dict_block) + sizeof(tp_obj) * TP_DICT_INLINE_ROOM_MOST == 192,
              "an instance with the most values of its own fills a 192-byte pooled block");

inline int32_t tp_dict_inline_room(const tp_dict_block* d)
{
    return (d->reach >> TP_DICT_INLINE_SHIFT) & 0xff;
}

inline tp_obj* tp_dict_inline_values(tp_dict_block* d)
{
    return reinterpret_cast<tp_obj*>(d + 1);
}

// The room a new instance of the class is made with in its own block.
inline int32_t tp_class_instance_room(const tp_dict_block* cls)
{
    return (cls->reach >> TP_CLASS_INLINE_SHIFT) & 0xf;
}

// The size a dict's block was allocated with.
inline size_t tp_dict_block_size(const tp_dict_block* d)
{
    return sizeof(tp_dict_block) + sizeof(tp_obj) * static_cast<size_t>(tp_dict_inline_room(d));
}

struct tp_func_block {
    int32_t reach;
    // Where the machine's table of entries (TpEntry.h) held the entry of the code when it was last looked
    // up, plus one; 0 while unknown. Only a hint: the place is checked at each use.
    int32_t entry_at;
    tp_obj self;
    tp_obj globals;
    tp_obj code;
};

struct tp_data_block {
    int32_t reach;
    tp_release_fn release;
};

// A value from its parts: type, the 32-bit field after it, the block (or first payload word) and the last
// word, written as tp_write_head describes.
inline tp_obj tp_value(int32_t type, int32_t field, const void* block, const void* last)
{
    tp_obj r;
    tp_write_head(r, type, field, reinterpret_cast<uintptr_t>(block));
    r.ptr = const_cast<void*>(last);
    return r;
}

}  // namespace tinypy
