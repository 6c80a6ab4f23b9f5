/*
 * Copies dictionaries in both directions between native containers and script dicts. Towards
 * scripts, each entry's key is made first and SetMadeEntry keeps it rooted while its value is
 * made. Towards native code, ForEachEntry walks the slots and text is type-checked before Insert;
 * a check that raises midway leaves the earlier entries in the target.
 */
#include "script/bridge/TpDicts.h"

#include "script/bridge/TpLists.h"
#include "script/bridge/TpStrings.h"
#include "script/bridge/TpVariant.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

using namespace tinypy;

namespace {

// Calls f(key, value) for every live slot of a dict, in slot order, without touching its cursor.
template <class F>
void ForEachEntry(const tp_obj& dict, F&& f)
{
    tp_obj key, val;
    // The position is a local, so several walks over the same dict can be in progress without
    // disturbing each other.
    for (int32_t place = 0; tp_dict_next(dict, &place, &key, &val);) f(key, val);
}

template <class Dict>
tp_obj StringDictToTp(tp_machine* tp, const Dict* dict)
{
    return MakeTpDict(tp, [&](const tp_obj& result) {
        if (!dict) return;
        // The value is made in a lambda because, as a plain argument, it could be allocated while
        // the new key was still unrooted.
        for (const auto& entry : *dict)
            SetMadeEntry(tp, result, StdStringToTp(tp, entry.first), [&] { return StdStringToTp(tp, entry.second); });
    });
}

template <class Dict, class Key>
void TpDictToStringDict(tp_machine* tp, const tp_obj& value, Dict* out)
{
    if (value.type != TP_DICT || !out) return;
    // If the target holds "a" = "1", a script dict {"a": "2", "b": "3"} leaves "a" = "1" and adds
    // "b" = "3".
    ForEachEntry(value, [&](const tp_obj& key, const tp_obj& val) {
        const std::string k = TpStringToStd(tp_type(tp, TP_STRING, key));
        const std::string v = TpStringToStd(tp_type(tp, TP_STRING, val));
        out->Insert(Key(k), v);
    });
}

}  // namespace

tp_obj StrDictToTp(tp_machine* tp, const StrDict* dict)
{
    return StringDictToTp(tp, dict);
}

tp_obj AvStrDictToTp(tp_machine* tp, const AvStrDict* dict)
{
    return StringDictToTp(tp, dict);
}

tp_obj ArrayStrDictToTp(tp_machine* tp, const AvArray<StrDict>* array)
{
    if (!array) return tp_make_list(tp);
    return ItemsToTpList(tp, *array, [&](const StrDict& dict) { return StrDictToTp(tp, &dict); });
}

tp_obj VariantDictToTp(tp_machine* tp, const VariantDict* dict)
{
    return MakeTpDict(tp, [&](const tp_obj& result) {
        if (!dict) return;
        for (const auto& entry : *dict)
            SetMadeEntry(tp, result, StdStringToTp(tp, entry.first), [&] { return VariantToTp(tp, &entry.second); });
    });
}

void TpDictToStrDict(tp_machine* tp, const tp_obj& value, StrDict* out)
{
    TpDictToStringDict<StrDict, std::string>(tp, value, out);
}

void TpDictToAvStrDict(tp_machine* tp, const tp_obj& value, AvStrDict* out)
{
    TpDictToStringDict<AvStrDict, AvString>(tp, value, out);
}

void TpDictToVariantDict(tp_machine* tp, const tp_obj& value, VariantDict* out)
{
    if (value.type != TP_DICT || !out) return;
    ForEachEntry(value, [&](const tp_obj& key, const tp_obj& val) {
        VariantType converted;
        // Converted before the key is checked, so a key that is not a string raises after this
        // work, with nothing inserted for its entry.
        TpToVariant(tp, val, &converted);
        out->Insert(TpToAvString(tp_type(tp, TP_STRING, key)), converted);
    });
}

void TPToArrayStrDict(tp_machine* tp, const tp_obj& list, AvArray<StrDict>* out)
{
    tp_type(tp, TP_LIST, list);
    const int32_t n = tp_len_raw(tp, list);
    for (int32_t i = 0; i < n; i++) {
        StrDict dict;
        // Filling a local dict means the types are checked even when out is null, and an item that
        // raises is not appended, though earlier ones stay.
        TpDictToStrDict(tp, tp_list_get(tp, list, i), &dict);
        if (out) out->Add(dict);
    }
}

}  // namespace Sexy
