#include "script/vm/private/TpDict.h"

#include "engine/EngineLog.h"
#include "script/vm/TpHash.h"
#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpList.h"
#include "script/vm/private/TpMachine.h"
#include "script/vm/private/TpMemory.h"
#include "script/vm/private/TpOperators.h"
#include "script/vm/private/TpSiteCache.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tinypy {

namespace {

tp_obj DictValue(tp_dict_block* block, int32_t kind)
{
    return tp_value(TP_DICT, kind, block, nullptr);
}

// Identity hash: the low 32 bits of an address, hashed as four little-endian bytes.
int32_t HashAddress(const void* p)
{
    const uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    const unsigned char bytes[4] = {static_cast<unsigned char>(low), static_cast<unsigned char>(low >> 8),
                                    static_cast<unsigned char>(low >> 16), static_cast<unsigned char>(low >> 24)};
    return HashBytes(bytes, 4);
}

// Before a missing key is raised, the log gets the dict's address and, for a string key, every live entry.
void LogMissingKey(tp_machine* tp, tp_dict_block* d, const tp_obj& key)
{
    EngineLog("BAD_ERROR:   %llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(d)));
    if (key.type != TP_STRING) return;
    EngineLog("  k=%.*s", key.len, key.chars);
    if (!d) return;
    EngineLog("  self not null");
    for (int32_t i = 0; i < d->len; i++) {
        const int32_t n = _tp_dict_next(tp, d);
        tp_value_text k(_tp_dict_key(d, n));
        const tp_obj& val = _tp_dict_value(d, n);
        switch (val.type) {
        case TP_NUMBER: EngineLog("\t    %.*s - %d", k.len, k.text, tp_int32(val.num)); break;
        case TP_STRING: EngineLog("\t    %.*s - '%.*s'", k.len, k.text, val.len, val.chars); break;
        default: EngineLog("\t    %.*s - type %d", k.len, k.text, val.type); break;
        }
    }
}

// The keys "__get__" and "__set__" make instance hooks possible from then on (_tp_object_hooks_possible).
void NoteHookKey(tp_machine* tp, const tp_obj& key)
{
    if (key.type == TP_STRING && key.len == 7 && key.chars[0] == '_' &&
        (std::memcmp(key.chars, "__get__", 7) == 0 || std::memcmp(key.chars, "__set__", 7) == 0)) {
        tp->object_hooks = true;
        tp_sites_forget_metas(tp);
    }
}

// Pairs up to this many go through PlacePairs (its work tables live on the stack).
constexpr int32_t kMaxPairsPlaced = 64;

// Fills a new empty dict with n pairs (keys at even places, values at odd ones), leaving it exactly as n
// _tp_dict_put calls in order would: the same table size, each key in the same slot (and so the same order
// a loop visits), a repeated key holding its last value. The puts' steps are replayed on tables of pair
// numbers alone, growing from 8 slots and re-storing in slot order as _tp_dict_resize does; only the final
// table is allocated and written. A new dict has no deleted slots, so only the growth rule applies.
void PlacePairs(tp_machine* tp, tp_dict_block* d, int32_t n, const tp_obj* pairs)
{
    constexpr int32_t kMaxCap = 4 * kMaxPairsPlaced;  // the table the largest count can grow to
    int32_t hashes[kMaxPairsPlaced];
    int32_t valueOf[kMaxPairsPlaced];  // the pair whose value the key of pair i holds (a later repeat's)
    int16_t tables[2][kMaxCap];        // pair numbers by slot, -1 where empty: the table now and the next
    int32_t cap = 0, len = 0, now = 0;
    for (int32_t i = 0; i < n; i++) {
        const tp_obj& key = pairs[2 * i];
        const int32_t hash = _tp_key_hash(tp, key);
        hashes[i] = hash;
        valueOf[i] = i;
        int32_t found = -1;
        for (int32_t k = 0; k < cap; k++) {
            const int32_t held = tables[now][((hash & (cap - 1)) + k) & (cap - 1)];
            if (held < 0) break;
            if (hashes[held] != hash) continue;
            const tp_obj& other = pairs[2 * held];
            const bool same = key.type == TP_STRING ? other.type == TP_STRING && other.len == key.len &&
                                                          _tp_same_text(other.chars, key.chars, key.len)
                                                    : tp_equal(tp, key, other);
            if (same) {
                found = held;
                break;
            }
        }
        if (found >= 0) {
            valueOf[found] = i;
            continue;
        }
        if (len >= cap / 2) {
            const int32_t grown = cap == 0 ? 8 : cap * 2;
            int16_t* next = tables[1 - now];
            for (int32_t k = 0; k < grown; k++) next[k] = -1;
            for (int32_t k = 0; k < cap; k++) {
                const int16_t held = tables[now][k];
                if (held < 0) continue;
                int32_t at = hashes[held] & (grown - 1);
                while (next[at] >= 0) at = (at + 1) & (grown - 1);
                next[at] = held;
            }
            cap = grown;
            now = 1 - now;
        }
        int32_t at = hash & (cap - 1);
        while (tables[now][at] >= 0) at = (at + 1) & (cap - 1);
        tables[now][at] = static_cast<int16_t>(i);
        len++;
    }
    // Entries in the order the keys first came, as the puts would have added them.
    int32_t entryOf[kMaxPairsPlaced];
    int32_t filled = 0;
    for (int32_t k = 0; k < cap; k++) {
        if (tables[now][k] >= 0) entryOf[tables[now][k]] = 0;
    }
    const int32_t room = tp_dict_entry_room(len);
    tp_dict_entry* entries = tp_alloc_dict_entries(tp, room);
    tp_dict_slot* slots = nullptr;
    try {
        slots = tp_alloc_dict_slots(tp, cap);
    } catch (...) {
        tp_free_dict_entries(tp, entries, room);
        throw;
    }
    int32_t placed[kMaxPairsPlaced];
    int32_t count = 0;
    for (int32_t k = 0; k < cap; k++) {
        if (tables[now][k] >= 0) placed[count++] = tables[now][k];
    }
    // Pair numbers of the keys in the order they came (a key's first pair), then their entries.
    for (int32_t a = 1; a < count; a++) {
        const int32_t p = placed[a];
        int32_t b = a;
        for (; b > 0 && placed[b - 1] > p; b--) placed[b] = placed[b - 1];
        placed[b] = p;
    }
    for (int32_t a = 0; a < count; a++) entryOf[placed[a]] = filled++;
    for (int32_t k = 0; k < cap; k++) {
        const int16_t held = tables[now][k];
        if (held < 0) continue;
        tp_dict_slot& slot = slots[k];
        tp_dict_entry& entry = entries[entryOf[held]];
        slot.state = TP_SLOT_LIVE + entryOf[held];
        slot.hash = hashes[held];
        entry.key = pairs[2 * held];
        entry.val = pairs[2 * valueOf[held] + 1];  // a new dict carries no mark of holding no block
        NoteHookKey(tp, entry.key);
    }
    d->slots = slots;
    d->entries = entries;
    d->filled = filled;
    d->entry_room = room;
    d->cap = cap;
    d->mask = cap - 1;
    d->len = len;
    d->used = len;
    tp_dict_keys_changed(tp, d);
}

}  // namespace

tp_dict_slot* tp_alloc_dict_slots(tp_machine* tp, int32_t cap)
{
    const size_t size = sizeof(tp_dict_slot) * static_cast<size_t>(cap);
    if (!tp) return static_cast<tp_dict_slot*>(tp_malloc(tp, size));
    // Empty slots are zero: a large table comes zero-filled from the system without a pass over it.
    tp_gc_count_bytes(tp, size);
    return static_cast<tp_dict_slot*>(tp_alloc_block(tp, size));
}

void tp_free_dict_slots(tp_machine* tp, tp_dict_slot* slots, int32_t cap)
{
    if (!slots) return;
    if (tp)
        tp_free_block(tp, slots, sizeof(tp_dict_slot) * static_cast<size_t>(cap));
    else
        std::free(slots);
}

int32_t tp_dict_entry_room(int32_t n)
{
    constexpr size_t kEntry = sizeof(tp_dict_entry);
    constexpr int32_t kPooledMost = int32_t((size_t(1) << 20) / kEntry);  // the largest pooled block's
    if (n <= 4) return 4;
    if (n <= 8) return 8;
    if (n <= kPooledMost) {
        // As many as fill the pooled block that n of them take.
        return static_cast<int32_t>(tp_pool_size(tp_pool_class(kEntry * static_cast<size_t>(n))) / kEntry);
    }
    // Beyond the pools the array grows in place by halves (a big dict's entries are never held twice).
    int64_t room = kPooledMost;
    while (room < n) room += room / 2;
    return room < INT32_MAX ? static_cast<int32_t>(room) : INT32_MAX;
}

tp_dict_entry* tp_alloc_dict_entries(tp_machine* tp, int32_t room)
{
    const size_t size = sizeof(tp_dict_entry) * static_cast<size_t>(room);
    if (!tp) return static_cast<tp_dict_entry*>(tp_malloc(tp, size));
    return static_cast<tp_dict_entry*>(tp_alloc_array(tp, size));
}

void tp_free_dict_entries(tp_machine* tp, tp_dict_entry* entries, int32_t room)
{
    if (!entries) return;
    if (tp)
        tp_free_block(tp, entries, sizeof(tp_dict_entry) * static_cast<size_t>(room));
    else
        std::free(entries);
}

namespace {

// Packs the live entries to the front in slot order, leaving out those of deleted keys, into an array of
// the same room. The dict is unchanged when the array cannot be had.
void PackEntries(tp_machine* tp, tp_dict_block* d)
{
    tp_dict_entry* packed = tp_alloc_dict_entries(tp, d->entry_room);
    int32_t filled = 0;
    for (int32_t i = 0; i < d->cap; i++) {
        tp_dict_slot& slot = d->slots[i];
        if (slot.state < TP_SLOT_LIVE) continue;
        packed[filled] = d->entries[slot.state - TP_SLOT_LIVE];
        slot.state = TP_SLOT_LIVE + filled++;
    }
    tp_free_dict_entries(tp, d->entries, d->entry_room);
    d->entries = packed;
    d->filled = filled;
}

// Makes room for one more entry: packs the entries when a quarter of the room is taken by deleted keys,
// otherwise grows the array (in place beyond the pools). Raises a MemoryError with the dict unchanged.
void MakeEntryRoom(tp_machine* tp, tp_dict_block* d)
{
    if (d->filled < d->entry_room) return;
    if ((d->filled - d->len) * 4 >= d->entry_room && d->filled > d->len) {
        PackEntries(tp, d);
        return;
    }
    const int32_t room = tp_dict_entry_room(d->entry_room + 1);
    const size_t oldSize = sizeof(tp_dict_entry) * static_cast<size_t>(d->entry_room);
    const size_t size = sizeof(tp_dict_entry) * static_cast<size_t>(room);
    if (tp && d->entries && tp_is_big_block(oldSize)) {
        d->entries = static_cast<tp_dict_entry*>(tp_grow_big_block(tp, d->entries, oldSize, size));
        tp_gc_count_bytes(tp, size - oldSize);
        d->entry_room = room;
        return;
    }
    tp_dict_entry* entries = tp_alloc_dict_entries(tp, room);
    if (d->filled > 0)
        std::memcpy(static_cast<void*>(entries), d->entries, sizeof(tp_dict_entry) * static_cast<size_t>(d->filled));
    tp_free_dict_entries(tp, d->entries, d->entry_room);
    d->entries = entries;
    d->entry_room = room;
}

}  // namespace

tp_obj tp_make_dict(tp_machine* tp)
{
    void* block = tp ? tp_alloc_block(tp, sizeof(tp_dict_block)) : std::calloc(1, sizeof(tp_dict_block));
    if (!block) tp_fatal(nullptr, "tinypy: out of memory");
    tp_obj r = DictValue(static_cast<tp_dict_block*>(block), TP_DICT_PLAIN);
    if (tp) tp_track(tp, r);
    return r;
}

tp_obj _tp_make_empty_dict(tp_machine* tp)
{
    tp_obj r = DictValue(static_cast<tp_dict_block*>(tp_alloc_block(tp, sizeof(tp_dict_block))), TP_DICT_PLAIN);
    tp_track_empty(tp, r);
    return r;
}

tp_obj _tp_make_empty_dict_with_room(tp_machine* tp, int32_t room)
{
    if (room <= 0) return _tp_make_empty_dict(tp);
    const size_t values = sizeof(tp_obj) * static_cast<size_t>(room);
    // The values are written before they are read (the layout's length says how many are there): only the
    // dict's own fields need clearing.
    auto* d = static_cast<tp_dict_block*>(tp_alloc_block_unzeroed(tp, sizeof(tp_dict_block) + values));
    // Cleared 16 bytes at a time: a memset of a size known only here may become a string instruction, whose
    // start costs more than the stores.
    typedef uint64_t Pair __attribute__((vector_size(16)));
    const Pair zero = {0, 0};
    static_assert(sizeof(tp_dict_block) % sizeof(Pair) == 0, "the dict's fields are cleared in pairs of words");
    char* fields = reinterpret_cast<char*>(d);
    std::memcpy(fields, &zero, sizeof zero);
    std::memcpy(fields + 16, &zero, sizeof zero);
    std::memcpy(fields + 32, &zero, sizeof zero);
    std::memcpy(fields + 48, &zero, sizeof zero);
    std::memcpy(fields + 64, &zero, sizeof zero);
    std::memcpy(fields + 80, &zero, sizeof zero);
    static_assert(sizeof(tp_dict_block) == 96, "six pairs of words clear the dict's fields");
    d->reach = room << TP_DICT_INLINE_SHIFT;
    d->values = tp_dict_inline_values(d);
    d->room = room;
    constexpr size_t kUnit = size_t(1) << TP_TICK_BYTES_LOG2;
    tp_gc_count_bytes(tp, (values + kUnit - 1) & ~(kUnit - 1));
    tp_obj r = DictValue(d, TP_DICT_PLAIN);
    tp_track_empty(tp, r);
    return r;
}

tp_obj tp_make_dict_n(tp_machine* tp, int32_t n, const tp_obj* pairs)
{
    tp_obj r = tp_make_dict(tp);
    if (n <= 0) return r;
    if (!tp || n > kMaxPairsPlaced) {
        for (int32_t i = 0; i < n; i++) _tp_dict_put_grey(tp, r.dict, pairs[2 * i], pairs[2 * i + 1]);
        return r;
    }
    PlacePairs(tp, r.dict, n, pairs);
    for (int32_t i = 0; i < 2 * n; i++) tp_grey_value(tp, pairs[i]);
    return r;
}

int32_t tp_hash(tp_machine* tp, const tp_obj& v)
{
    switch (v.type) {
    case TP_NONE: return 0;
    case TP_NUMBER: return HashBytes(&v.num, sizeof(double));
    case TP_STRING: return HashBytes(v.chars, v.len);
    case TP_DICT:
    case TP_FNC: return HashAddress(v.block);
    case TP_LIST: {
        uint32_t h = static_cast<uint32_t>(v.list->len);
        for (int32_t i = 0; i < v.list->len; i++) {
            const tp_obj item = _tp_list_item(v.list, i);
            h += static_cast<uint32_t>(item.type == TP_LIST ? HashAddress(item.list) : tp_hash(tp, item));
        }
        return static_cast<int32_t>(h);
    }
    case TP_DATA: return HashAddress(v.ptr);
    default: tp_raise(tp, "(tp_hash) TypeError: value unhashable");
    }
}

namespace {

// Whether a key a dict holds equals the one looked up, as tp_equal says; texts and numbers, most keys, are
// compared in line.
inline bool SameKey(tp_machine* tp, const tp_obj& key, const tp_obj& held)
{
    if (key.type == TP_NUMBER) return held.type == TP_NUMBER && held.num == key.num;
    if (key.type == TP_STRING)
        return held.type == TP_STRING && held.len == key.len && _tp_same_text(held.chars, key.chars, key.len);
    return tp_equal(tp, key, held);
}

// _tp_dict_probe of a dict that keeps a table, which also gives, when the key is missing, the first slot from
// the hash's home that is not live (-1 when there is none): where _tp_dict_hash_set puts the key while the
// table stays as it is.
inline int32_t ProbeTable(tp_machine* tp, const tp_dict_block* d, int32_t hash, const tp_obj& key, int32_t* vacant)
{
    *vacant = -1;
    if (d->cap == 0) return -1;
    const uint32_t mask = static_cast<uint32_t>(d->mask);
    const tp_dict_slot* slots = d->slots;
    const tp_dict_entry* entries = d->entries - TP_SLOT_LIVE;  // indexed by a live slot's state
    uint32_t i = static_cast<uint32_t>(hash);
    for (int32_t left = d->cap; left > 0; left--, i++) {
        const tp_dict_slot& slot = slots[i & mask];
        if (slot.state < TP_SLOT_LIVE) {
            if (*vacant < 0) *vacant = static_cast<int32_t>(i & mask);
            if (slot.state == TP_SLOT_EMPTY) return -1;
            continue;
        }
        if (slot.hash == hash && SameKey(tp, key, entries[slot.state].key)) return static_cast<int32_t>(i & mask);
    }
    return -1;
}

// Stores a new key and its value into a slot that is not live.
int32_t StoreAt(tp_machine* tp, tp_dict_block* d, int32_t at, int32_t hash, const tp_obj& k, const tp_obj& v)
{
    MakeEntryRoom(tp, d);  // moves no slot
    tp_dict_slot& slot = d->slots[at];
    if (slot.state == TP_SLOT_EMPTY) d->used++;
    NoteHookKey(tp, k);
    tp_dict_entry& entry = d->entries[d->filled];
    entry.key = k;
    entry.val = v;
    _tp_dict_note_stored(d, k);
    _tp_dict_note_stored(d, v);
    slot.state = TP_SLOT_LIVE + d->filled++;
    slot.hash = hash;
    d->len++;
    tp_dict_keys_changed(tp, d);
    return at;
}

}  // namespace

int32_t _tp_dict_probe(tp_machine* tp, tp_dict_block* d, int32_t hash, const tp_obj& key)
{
    if (d->cap == 0) return -1;
    if (key.type == TP_STRING) return _tp_dict_probe_string(d, hash, key);
    if (d->layout) return -1;  // a layout holds string keys only
    int32_t vacant;
    return ProbeTable(tp, d, hash, key, &vacant);
}

int32_t _tp_dict_slot_of(tp_machine* tp, tp_dict_block* d, const tp_obj& key)
{
    if (key.type == TP_STRING) return _tp_dict_slot_of_string(d, key);
    return _tp_dict_probe(tp, d, _tp_key_hash(tp, key), key);
}

int32_t _tp_dict_hash_set(tp_machine* tp, tp_dict_block* d, int32_t hash, const tp_obj& key, const tp_obj& val)
{
    const tp_obj k = key, v = val;  // the arguments may point into the entries that grow
    const int32_t home = hash & d->mask;
    for (int32_t i = home; i < home + d->cap; i++) {
        if (d->slots[i & d->mask].state < TP_SLOT_LIVE) return StoreAt(tp, d, i & d->mask, hash, k, v);
    }
    tp_raise(tp, "(_tp_dict_hash_set) RuntimeError: ?");
}

void _tp_dict_resize(tp_machine* tp, tp_dict_block* d, int32_t cap)
{
    if (cap < 8) cap = 8;
    if (cap > (1 << 26)) tp_raise(tp, "(tp_malloc) MemoryError: out of memory");
    tp_dict_slot* old = d->slots;
    const int32_t oldCap = d->cap;
    tp_dict_slot* slots = tp_alloc_dict_slots(tp, cap);
    const uint32_t mask = static_cast<uint32_t>(cap - 1);
    for (int32_t i = 0; i < oldCap; i++) {
        if (old[i].state < TP_SLOT_LIVE) continue;
        uint32_t at = static_cast<uint32_t>(old[i].hash) & mask;
        while (slots[at].state != TP_SLOT_EMPTY) at = (at + 1) & mask;
        slots[at] = old[i];
    }
    d->slots = slots;
    d->cap = cap;
    d->mask = cap - 1;
    d->used = d->len;
    tp_dict_keys_changed(tp, d);
    tp_free_dict_slots(tp, old, oldCap);
}

int32_t _tp_dict_put(tp_machine* tp, tp_dict_block* d, const tp_obj& key, const tp_obj& val)
{
    const tp_obj k = key, v = val;  // the arguments may point into the slots that a resize replaces
    const int32_t hash = _tp_key_hash(tp, k);
    // The probe that misses the key also finds where it goes, unless the table changes first.
    int32_t vacant = -1;
    const int32_t n = d->layout ? _tp_dict_probe(tp, d, hash, k) : ProbeTable(tp, d, hash, k, &vacant);
    if (n != -1) {
        _tp_dict_set_value(d, n, v);
        return n;
    }
    if (d->layout) {
        const int32_t added = _tp_dict_layout_add(tp, d, k, hash, v);
        if (added >= 0) return added;
        _tp_dict_own_table(tp, d);
    }
    if (d->len >= d->cap / 2)
        _tp_dict_resize(tp, d, d->cap * 2);
    else if (d->used >= d->cap * 3 / 4)
        _tp_dict_resize(tp, d, d->cap);  // clears the deleted slots
    else if (vacant >= 0)
        return StoreAt(tp, d, vacant, hash, k, v);
    return _tp_dict_hash_set(tp, d, hash, k, v);
}

int32_t _tp_dict_put_grey(tp_machine* tp, tp_dict_block* d, const tp_obj& key, const tp_obj& val)
{
    const tp_obj k = key, v = val;
    const int32_t n = _tp_dict_put(tp, d, k, v);
    tp_grey_value(tp, k);
    tp_grey_value(tp, v);
    return n;
}

tp_obj _tp_dict_get(tp_machine* tp, tp_dict_block* d, const tp_obj& key)
{
    const int32_t n = _tp_dict_slot_of(tp, d, key);
    if (n != -1) return _tp_dict_value(d, n);
    LogMissingKey(tp, d, key);
    tp_raise_value(tp, "(_tp_dict_get) KeyError: ", key);
}

void _tp_dict_del(tp_machine* tp, tp_dict_block* d, const tp_obj& key)
{
    const int32_t n = _tp_dict_slot_of(tp, d, key);
    if (n == -1) tp_raise_value(tp, "(_tp_dict_del) KeyError: ", key);
    if (d->layout) _tp_dict_own_table(tp, d);  // a layout has no deleted slots
    tp_dict_entry& entry = _tp_dict_entry_at(d, n);
    entry.key = tp_None;  // nothing for the collector to reach any more
    entry.val = tp_None;
    d->slots[n].state = TP_SLOT_DELETED;
    d->len--;
    tp_dict_keys_changed(tp, d);
}

int32_t _tp_dict_next(tp_machine* tp, tp_dict_block* d)
{
    if (d->len <= 0) tp_raise(tp, "(_tp_dict_next) RuntimeError");
    do {
        d->cursor = (d->cursor + 1) & d->mask;
    } while (!_tp_dict_live(d, d->cursor));
    return d->cursor;
}

tp_obj tp_dict_clone(tp_machine* tp, const tp_obj& source)
{
    const tp_dict_block* src = source.dict;
    tp_dict_block* block = static_cast<tp_dict_block*>(tp_alloc_block(tp, sizeof(tp_dict_block)));
    *block = *src;
    // The clone holds the same keys and values: blocks or none, as the source does.
    block->reach = src->reach & TP_DICT_NO_BLOCKS;
    block->slots = nullptr;
    block->entries = nullptr;
    block->filled = 0;
    block->entry_room = 0;
    block->layout = nullptr;  // the clone keeps a table of its own
    block->values = nullptr;
    block->room = 0;
    block->cap = 0;  // empty until the slots are there
    block->len = 0;
    // The clone's keys get a number of their own: one number names one dict's keys, whose entries lookup
    // sites find by it, and the clone packs its entries in another order.
    if (src->keys != 0) tp_dict_keys_changed(tp, block);
    tp_obj r = DictValue(block, TP_DICT_PLAIN);
    tp_track(tp, r);  // from here on the collector frees what the block holds, should an allocation raise
    if (src->cap == 0) return r;
    if (src->layout) {
        _tp_dict_layout_table(tp, src, block);
        return r;
    }
    // The same slots; the entries packed in slot order.
    tp_dict_slot* slots = tp_alloc_dict_slots(tp, src->cap);
    block->slots = slots;
    block->cap = src->cap;
    if (src->len > 0) {
        block->entry_room = tp_dict_entry_room(src->len);
        block->entries = tp_alloc_dict_entries(tp, block->entry_room);
    }
    for (int32_t i = 0; i < src->cap; i++) {
        const tp_dict_slot& from = src->slots[i];
        slots[i] = from;
        if (from.state < TP_SLOT_LIVE) continue;
        block->entries[block->filled] = src->entries[from.state - TP_SLOT_LIVE];
        slots[i].state = TP_SLOT_LIVE + block->filled++;
    }
    block->len = src->len;
    return r;
}

tp_obj tp_copy(tp_machine* tp, const tp_obj& v)
{
    if (v.type == TP_LIST) return tp_list_clone(tp, v);
    if (v.type == TP_DICT) return tp_dict_clone(tp, v);
    tp_raise(tp, "(tp_copy) TypeError: ?");
}

}  // namespace tinypy
