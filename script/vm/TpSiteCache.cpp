#include "script/vm/private/TpSiteCache.h"

#include "script/vm/TpHash.h"
#include "script/vm/private/TpDict.h"
#include "script/vm/private/TpMachine.h"

namespace tinypy {

namespace {

// Chains longer than this are looked up without a site.
constexpr int kMaxLevel = 8;

// The dict one step down the chain from v, or null where tp_lookup would stop (a raw table, no dict meta)
// or where a site must not go (a dict of the object kind binds what is found in it).
inline const tp_obj* NextInChain(const tp_obj& v)
{
    if (v.kind == TP_DICT_RAW) return nullptr;
    const tp_obj& meta = v.dict->meta;
    if (meta.type != TP_DICT || meta.kind == TP_DICT_OBJECT) return nullptr;
    return &meta;
}

// The remembered place, verified: the level's dict holds the key at the slot, and no dict before it does.
bool FindAtSite(const tp_site* site, const tp_obj& start, const tp_obj& key, int depth, tp_obj* out)
{
    const int level = site->level;
    if (level < 0 || level >= depth || level >= kMaxLevel) return false;
    const tp_dict_block* chain[kMaxLevel];
    const tp_obj* v = &start;
    chain[0] = start.dict;
    for (int i = 1; i <= level; i++) {
        v = NextInChain(*v);
        if (!v) return false;
        chain[i] = v->dict;
    }
    const tp_dict_block* holder = chain[level];
    if (!_tp_dict_slot_holds(holder, site->slot, key)) return false;
    const int32_t hash = _tp_dict_hash_at(holder, site->slot);
    for (int i = 0; i < level; i++) {
        if (_tp_dict_probe_string(chain[i], hash, key) >= 0) return false;
    }
    *out = _tp_dict_value(holder, site->slot);
    return true;
}

}  // namespace

int tp_site_find_in_chain_slow(tp_machine*, tp_site* site, const tp_obj& start, const tp_obj& key, int depth,
                               tp_obj* out)
{
    if (FindAtSite(site, start, key, depth, out)) return site->level;
    const int32_t hash = HashBytes(key.chars, key.len);
    const tp_obj* v = &start;
    for (int level = 0; level < kMaxLevel; level++) {
        const int32_t n = _tp_dict_probe_string(v->dict, hash, key);
        if (n >= 0) {
            tp_site_fill(site, n, level);
            *out = _tp_dict_value(v->dict, n);
            return level;
        }
        if (depth - level <= 1) return -1;  // the depth error
        v = NextInChain(*v);
        if (!v) return -1;
    }
    return -1;
}

int32_t tp_site_find_own(tp_site* site, const tp_dict_block* d, const tp_obj& key)
{
    if (site->level == 0 && _tp_dict_slot_holds(d, site->slot, key)) return site->slot;
    const int32_t n = _tp_dict_slot_of_string(d, key);
    if (n >= 0) tp_site_fill(site, n, 0);
    return n;
}

int32_t tp_site_check_own(const tp_site* site, const tp_dict_block* d, const tp_obj& key)
{
    return site->level == 0 && _tp_dict_slot_holds(d, site->slot, key) ? site->slot : -1;
}

void tp_sites_forget_code(tp_machine* tp)
{
    for (tp_site& site : tp->sites) site.at = nullptr;
}

void tp_sites_forget_metas(tp_machine* tp)
{
    // After four billion changes the numbers come round again: no site may then know an old one.
    if (++tp->meta_epoch == 0) {
        for (tp_site& site : tp->sites) site.cls = nullptr;
    }
}

bool tp_site_find_global(tp_machine* tp, tp_site* site, const tp_dict_block* globals, const tp_obj& key, tp_obj* out)
{
    const tp_dict_block* builtins = tp->builtins.dict;
    if (site->level == 0 && _tp_dict_slot_holds(globals, site->slot, key)) {
        *out = _tp_dict_value(globals, site->slot);
        return true;
    }
    if (site->level == 1 && _tp_dict_slot_holds(builtins, site->slot, key)) {
        if (tp_site_knows_absent(site, builtins, globals)) {
            *out = _tp_dict_value(builtins, site->slot);
            return true;
        }
        if (_tp_dict_probe_string(globals, _tp_dict_hash_at(builtins, site->slot), key) < 0) {
            tp_site_note_absent(site, builtins, globals);
            *out = _tp_dict_value(builtins, site->slot);
            return true;
        }
    }
    const int32_t hash = HashBytes(key.chars, key.len);
    int32_t n = _tp_dict_probe_string(globals, hash, key);
    if (n >= 0) {
        tp_site_fill(site, n, 0);
        *out = _tp_dict_value(globals, n);
        return true;
    }
    n = _tp_dict_probe_string(builtins, hash, key);
    if (n < 0) return false;
    tp_site_fill(site, n, 1);
    tp_site_note_absent(site, builtins, globals);
    *out = _tp_dict_value(builtins, n);
    return true;
}

}  // namespace tinypy
