#pragma once
// Script lists built by native code from native values. A list that native code fills holds values the
// collector cannot see from anywhere else, and every value made for it allocates: here the list, and
// each value until it is in the list, stays rooted while the next one is made, so a collection during
// the build (even at every allocation, in the machine's stress mode) frees none of them. The list is
// made with room for every value, so filling it copies nothing however long it is.
//
// Native code that returns a list of values it makes one by one builds it here rather than with
// tp_make_list and tp_list_append in a loop.

#include "script/vm/Tinypy.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Sexy {

// A new list of `count` values (none for a negative count); make(i) gives the value at position i, in
// order. make may allocate and may raise a script error, which leaves the half-built list to the
// collector.
tinypy::tp_obj MakeTpList(tinypy::tp_machine* tp, int32_t count, const std::function<tinypy::tp_obj(int32_t)>& make);

// A new list of the texts, each a list of UTF-16 codes (WStringToTpList), in order.
tinypy::tp_obj WStringsToTpList(tinypy::tp_machine* tp, const std::vector<std::u16string>& texts);

}  // namespace Sexy
