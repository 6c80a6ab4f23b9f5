#pragma once
// Script lists and dicts built by native code from native values. A list or dict that native code fills
// holds values the collector cannot see from anywhere else, and every value made for it allocates: here
// the container, and each value until it is stored, stays rooted while the next one is made, so a
// collection during the build (even at every allocation, in the machine's stress mode) frees none of them.
// A list is made with room for every value, so filling it copies nothing however long it is.
//
// Native code that returns a list or a dict of values it makes one by one builds it here rather than with
// tp_make_list and tp_list_append, or tp_make_dict and tp_set, on a container of its own.

#include "script/vm/Tinypy.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace Sexy {

// A new list of `count` values (none for a negative count); make(i) gives the value at position i, in
// order, each once. make may allocate and may raise a script error, which leaves the half-built list to the
// collector.
tinypy::tp_obj MakeTpList(tinypy::tp_machine* tp, int32_t count, const std::function<tinypy::tp_obj(int32_t)>& make);

// A new list of a fixed few values ([name, subtype] and the like), each maker called in order.
tinypy::tp_obj MakeTpList(tinypy::tp_machine* tp, std::initializer_list<std::function<tinypy::tp_obj()>> makers);

// A new list of make(item) for each item of a native container, in order (MakeTpList makes them in order).
template <class Items, class Make>
tinypy::tp_obj ItemsToTpList(tinypy::tp_machine* tp, const Items& items, Make make)
{
    const int32_t count = items.size() > size_t(INT_MAX) ? INT_MAX : static_cast<int32_t>(items.size());
    auto next = items.begin();
    return MakeTpList(tp, count, [&](int32_t) { return make(*next++); });
}

// A new list of the texts, each a list of UTF-16 codes (WStringToTpList), in order.
tinypy::tp_obj WStringsToTpList(tinypy::tp_machine* tp, const std::vector<std::u16string>& texts);

// A new dict that fill(dict) fills; the dict stays rooted while fill runs. fill stores each value it makes
// before it makes the next one; an entry whose key is made too goes through SetMadeEntry.
tinypy::tp_obj MakeTpDict(tinypy::tp_machine* tp, const std::function<void(const tinypy::tp_obj& dict)>& fill);

// dict[key] = value() for a key made by the caller (a new string): the key stays rooted while the value is
// made. The dict must be rooted (as in MakeTpDict's fill).
void SetMadeEntry(tinypy::tp_machine* tp, const tinypy::tp_obj& dict, const tinypy::tp_obj& key,
                  const std::function<tinypy::tp_obj()>& value);

}  // namespace Sexy
