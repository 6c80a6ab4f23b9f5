#pragma once
#ifndef TINYPY_INTERNAL
#error "A header private to the script machine: code outside script/vm includes script/vm/Tinypy.h"
#endif
// Per-instruction lookup caches. Reading an attribute, a global or a method looks a string key up in a dict
// and possibly along its meta chain; the same instruction nearly always finds it in the same place (the same
// slot of dicts built alike). A site remembers that place for the instruction, and the next lookup only
// verifies it: the remembered slot must hold the key (compared by its text, so the site is right whatever
// dict, code or key it was filled for), and every dict before it in the chain must lack the key (probed with
// the hash stored in that slot). A failed check just means the full lookup, which refills the site. So a
// site's slot and level can never give an answer the full lookup would not give, and they need no
// invalidating. One field does: `at`, the instruction a global site was verified for, which lets that
// instruction skip the key's text compare. An address says nothing once its code is freed (new code may
// come at the same place), so freeing a code string that sites remember clears every site's `at`
// (tp_sites_forget_code); the site then checks by text again until the instruction fills it anew.

#include "script/vm/private/TpDict.h"
#include "script/vm/private/TpValue.h"

#include <cstdint>
#include <cstring>

namespace tinypy {

constexpr int TP_SITES = 2048;  // a power of two

// A site's keys numbers when it knows none (no dict's keys ever have this number).
constexpr uint32_t TP_SITE_KEYS_NONE = 0xffffffffu;

struct tp_site {
    int32_t slot;   // the slot where the key was found
    int32_t level;  // in the start dict (0) or that many steps down its meta chain
    // A global found in the builtins (level 1): the keys numbers (tp_dict_block::keys) of the builtins when
    // the key was found at the slot and of a globals dict seen without that key. While the builtins keep
    // their number, the slot holds the same key; a globals dict with the other number lacks it, so the
    // lookup needs no probe of the globals. TP_SITE_KEYS_NONE for every other site.
    uint32_t within;
    uint32_t absent;
    // The instruction whose key is a text of its code (STRING right before it) that the slot was verified
    // for, or null. A global site with it knows more: found in the globals (level 0), within is the keys
    // number the globals had then, and while they keep it the slot holds that key, and absent is the entry
    // that holds its value (a keys number names one dict's keys, which keep their entries until the number
    // changes); found in the builtins, the numbers above hold as ever. So such an instruction compares no
    // text. The code string is marked
    // (TP_HAS_SITES), and freeing it forgets every site's instruction, since new code may come at its place.
    const void* at;
    // An attribute read of an object that keeps a layout (TpLayout.h), with the instruction above: the name,
    // a text of that instruction's code (the same place holds the same bytes while the code lives; a slice
    // of it may start there too, hence its length), and the layout the object had. A layout names its keys and their slots, so any object with it holds the name
    // at the slot (level 0; absent is then where the object keeps the value) or lacks it (level 1: found in
    // the class at the slot, within the class's keys number then, and absent 1 when a method found there may
    // wait for its call at this instruction, else 0). Null for every other site.
    const char* name;
    int32_t name_len;
    // With the layout: the meta numbers (tp_machine::meta_epoch) when the site learnt the instruction, and
    // the class (a plain dict) the object had then. Its meta chain was too short for the "__get__"/"__set__"
    // search to matter, and no hook key existed; while the machine keeps that number, no meta was set, no
    // hook key came and no class a site knows was freed, so an object with the same class needs no walk of
    // its chain.
    uint32_t epoch;
    const tp_layout* layout;
    // An attribute store to an object that keeps a layout, with the instruction, name and layout above: at
    // level 0 the object holds the name (absent is where it keeps the value); at level TP_SITE_GROWS it lacks
    // it, and the store leads to this layout, one key further. A layout's
    // children live as long as the machine, so the store needs no search for them.
    tp_layout* grown;
    const tp_dict_block* cls;
};

// The level of a store site whose object lacks the name it stores (see tp_site::grown).
constexpr int32_t TP_SITE_GROWS = 2;

// Remembers where the key was found (the site knows no globals dict without it).
inline void tp_site_fill(tp_site* site, int32_t slot, int32_t level)
{
    site->slot = slot;
    site->level = level;
    site->within = TP_SITE_KEYS_NONE;
    site->absent = TP_SITE_KEYS_NONE;
    site->at = nullptr;
    site->layout = nullptr;
}

// After the global at the site's slot was found (or stored) for the instruction at `at`, whose key is a text
// of its code: the site remembers the instruction, and for a global of the globals dict their keys number.
inline void tp_site_remember_at(tp_site* site, const void* at, const tp_dict_block* globals, tp_string_block* code)
{
    if (!code) return;
    if (site->level == 0) {
        // A dict that keeps a layout has no entries of its own: its globals are looked up by text.
        if (globals->keys == TP_KEYS_UNKNOWN || globals->layout) return;
        site->within = globals->keys;
        site->absent = static_cast<uint32_t>(globals->slots[site->slot].state - TP_SLOT_LIVE);
    } else if (site->level != 1 || site->within == TP_SITE_KEYS_NONE) {
        return;
    }
    site->at = at;
    code->reach |= TP_HAS_SITES;
}

// Whether the site knows, for the instruction at `at`, that the key is in the globals dict at its slot (and
// its value in the entry tp_site_global_value gives).
inline bool tp_site_global_here(const tp_site* site, const void* at, const tp_dict_block* globals)
{
    return site->at == at && site->level == 0 && site->within == globals->keys;
}

// The value of the global a site knows for the instruction (tp_site_global_here), and its replacement (the
// value is not greyed).
inline const tp_obj& tp_site_global_value(const tp_site* site, const tp_dict_block* globals)
{
    return globals->entries[site->absent].val;
}
inline void tp_site_set_global(const tp_site* site, tp_dict_block* globals, const tp_obj& value)
{
    globals->entries[site->absent].val = value;
    _tp_dict_note_stored(globals, value);
}

// A code string marked TP_HAS_SITES is freed: no site keeps an instruction.
void tp_sites_forget_code(tp_machine* tp);

// A meta was set, a hook key came, or a class a site knows (TP_SITE_CLASS) is freed: the object sites'
// knowledge of meta chains is void (a new meta number).
void tp_sites_forget_metas(tp_machine* tp);

// The head word (type and kind) of a plain dict value, the only kind of class the object sites learn.
constexpr uint64_t TP_PLAIN_DICT_HEAD = uint64_t(uint32_t(TP_DICT)) | uint64_t(uint32_t(TP_DICT_PLAIN)) << 32;

inline uint64_t tp_head_word(const tp_obj& v)
{
    uint64_t w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

// After a lookup found the key in the builtins at the site's slot and not in the globals: remembers both
// dicts' keys numbers (unless either dict has run out of numbers).
inline void tp_site_note_absent(tp_site* site, const tp_dict_block* builtins, const tp_dict_block* globals)
{
    if (builtins->keys == TP_KEYS_UNKNOWN || globals->keys == TP_KEYS_UNKNOWN) return;
    site->within = builtins->keys;
    site->absent = globals->keys;
}

// Whether the site knows that the globals lack the key its builtins slot holds (the slot's key must still be
// compared with the one looked up).
inline bool tp_site_knows_absent(const tp_site* site, const tp_dict_block* builtins, const tp_dict_block* globals)
{
    return site->level == 1 && site->within == builtins->keys && site->absent == globals->keys;
}

// The site of an instruction (a position in its code); tag tells apart several sites of one instruction.
inline tp_site* tp_site_of(tp_site* sites, const void* pos, int tag = 0)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(pos) >> 2;
    return &sites[(at + static_cast<uintptr_t>(tag) * 977) & (TP_SITES - 1)];
}

// Looks a string key up in a dict and along its meta chain as tp_lookup does with the given depth, without
// binding and without raising: the level where it was found (its value in *out), or -1 when the general
// lookup must decide (the key is missing, the chain ends in the depth error, or a dict of the object kind
// further down the chain would bind what it finds).
int tp_site_find_in_chain_slow(tp_machine* tp, tp_site* site, const tp_obj& dict, const tp_obj& key, int depth,
                               tp_obj* out);
inline int tp_site_find_in_chain(tp_machine* tp, tp_site* site, const tp_obj& dict, const tp_obj& key, int depth,
                                 tp_obj* out)
{
    // The site knows the key is in the dict itself or one step down (a class's method, the object base's
    // "__new__"): checked here; every other case, and any doubt, takes the general way.
    const tp_dict_block* own = dict.dict;
    if (site->level == 0 && _tp_dict_slot_holds(own, site->slot, key)) {
        *out = _tp_dict_value(own, site->slot);
        return 0;
    }
    if (site->level == 1 && depth > 1 && dict.kind != TP_DICT_RAW) {
        const tp_obj& meta = own->meta;
        if (meta.type == TP_DICT && meta.kind != TP_DICT_OBJECT && _tp_dict_slot_holds(meta.dict, site->slot, key) &&
            _tp_dict_probe_string(own, _tp_dict_hash_at(meta.dict, site->slot), key) < 0) {
            *out = _tp_dict_value(meta.dict, site->slot);
            return 1;
        }
    }
    return tp_site_find_in_chain_slow(tp, site, dict, key, depth, out);
}

// The slot of a string key in the dict's own table, or -1 when it is not there.
int32_t tp_site_find_own(tp_site* site, const tp_dict_block* d, const tp_obj& key);
// The slot of a string key in the dict's own table when the site knows it, else -1 (without a search).
int32_t tp_site_check_own(const tp_site* site, const tp_dict_block* d, const tp_obj& key);
// Remembers the slot where the instruction just stored its key.
inline void tp_site_remember_own(tp_site* site, int32_t slot)
{
    tp_site_fill(site, slot, 0);
}

// A global as GGET reads it when the key is a string: the globals dict's own table, then the builtins' own
// table. False when the general path must decide (missing from both).
bool tp_site_find_global(tp_machine* tp, tp_site* site, const tp_dict_block* globals, const tp_obj& key, tp_obj* out);

}  // namespace tinypy
