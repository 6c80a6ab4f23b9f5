#pragma once
// Text between native code and scripts: narrow strings, wide strings (UTF-16, travelling as lists of
// character codes), string arrays, and the wide replace-all the rich texts use.
//
// Every value read is type-checked: a wrong type raises the machine's "(tp_type) TypeError: unexpected
// type" where a machine is given; the machine-less readers give an empty text instead.

#include "core/AvArray.h"
#include "core/AvString.h"
#include "script/vm/Tinypy.h"

#include <string>

namespace Sexy {

// A new string with a copy of the bytes; the empty text gives the block-less empty string (no allocation).
tinypy::tp_obj StdStringToTp(tinypy::tp_machine* tp, const std::string& text);
// A copy of a string value's bytes; empty for any other value.
std::string TpStringToStd(const tinypy::tp_obj& value);
// Empty for none (and any other non-string value); otherwise a copy of the string's bytes.
AvString TpToAvString(const tinypy::tp_obj& value);

// One UTF-16 unit per list item: the item's number truncated toward zero, low 16 bits. A none item is
// reported ("TpToSexyString parameter is None") and gives the code 0. The value must be a list of numbers.
std::u16string TpToSexyString(tinypy::tp_machine* tp, const tinypy::tp_obj& list);
// A new list holding one number per UTF-16 unit, in order.
tinypy::tp_obj WStringToTpList(tinypy::tp_machine* tp, std::u16string text);

// A new list holding a copy of each element (none for a null array gives an empty list).
tinypy::tp_obj StrArrayToTp(tinypy::tp_machine* tp, const AvArray<AvString>* array);
// Appends a copy of each item of a list of strings to out; existing elements stay.
void TpListToStrArray(tinypy::tp_machine* tp, const tinypy::tp_obj& list, AvArray<AvString>* out);

// Replaces every occurrence of from by to, left to right. When to does not contain from, passes repeat
// until no occurrence is left (occurrences that a replacement forms are replaced too); when it does, one
// pass is made. An empty from, or from equal to to, changes nothing. Repeated passes stop after a fixed
// number, or once the text has grown past a million units, so no input can make it run away.
void WStringReplaceAll(std::u16string& text, const std::u16string& from, const std::u16string& to);

}  // namespace Sexy
