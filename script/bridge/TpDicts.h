#pragma once
// Dictionaries between native code and scripts: string dictionaries (hash and ordered), arrays of them,
// and dictionaries of tagged values. Script dicts are read slot by slot without moving their iteration
// cursor; an entry whose key is already in the target keeps the target's value. Keys and values read
// from scripts are type-checked (a wrong type raises "(tp_type) TypeError: unexpected type").

#include "core/AvArray.h"
#include "core/AvDictionary.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "core/VariantType.h"
#include "script/vm/Tinypy.h"

#include <string>

namespace Sexy {

using StrDict = AvHashDict<std::string, std::string>;
using AvStrDict = AvDictionary<AvString, AvString>;
using VariantDict = AvDictionary<AvString, VariantType>;

// New dicts with copies of the keys and values (a null source gives an empty dict).
tinypy::tp_obj StrDictToTp(tinypy::tp_machine* tp, const StrDict* dict);
tinypy::tp_obj AvStrDictToTp(tinypy::tp_machine* tp, const AvStrDict* dict);
// A new list holding one new dict per element, in order.
tinypy::tp_obj ArrayStrDictToTp(tinypy::tp_machine* tp, const AvArray<StrDict>* array);
tinypy::tp_obj VariantDictToTp(tinypy::tp_machine* tp, const VariantDict* dict);

// Copies a dict of strings into the target; a value that is not a dict adds nothing.
void TpDictToStrDict(tinypy::tp_machine* tp, const tinypy::tp_obj& value, StrDict* out);
void TpDictToAvStrDict(tinypy::tp_machine* tp, const tinypy::tp_obj& value, AvStrDict* out);
// Values converted with TpToVariant.
void TpDictToVariantDict(tinypy::tp_machine* tp, const tinypy::tp_obj& value, VariantDict* out);
// Appends one dictionary per item of a list (an item that is not a dict gives an empty one).
void TPToArrayStrDict(tinypy::tp_machine* tp, const tinypy::tp_obj& list, AvArray<StrDict>* out);

}  // namespace Sexy
