/*
 * Builds script lists and dicts from values that callbacks make one at a time, keeping the
 * container rooted meanwhile. The other list builders end up in the counted MakeTpList. These
 * roots end on return, so a caller that goes on allocating must root the result itself.
 */
#include "script/bridge/TpLists.h"

#include "script/bridge/TpStrings.h"

namespace Sexy {

using namespace tinypy;

tp_obj MakeTpList(tp_machine* tp, int32_t count, const std::function<tp_obj(int32_t)>& make)
{
    if (count < 0) count = 0;
    const tp_obj list = tp_make_list_room(tp, count);
    TpRootGuard keepList(tp, list);
    // One guard serves all items in turn: when Set drops a value, the list already holds it.
    TpRootGuard keepItem(tp, tp_None);
    for (int32_t i = 0; i < count; ++i) {
        const tp_obj value = make(i);
        // The append itself allocates nothing while there is room; the value stays rooted regardless.
        keepItem.Set(value);
        tp_list_append(tp, list, value);
    }
    return list;
}

tp_obj MakeTpList(tp_machine* tp, std::initializer_list<std::function<tp_obj()>> makers)
{
    const std::function<tp_obj()>* first = makers.begin();
    return MakeTpList(tp, static_cast<int32_t>(makers.size()), [&](int32_t i) { return first[i](); });
}

tp_obj WStringsToTpList(tp_machine* tp, const std::vector<std::u16string>& texts)
{
    return ItemsToTpList(tp, texts, [&](const std::u16string& text) { return WStringToTpList(tp, text); });
}

tp_obj MakeTpDict(tp_machine* tp, const std::function<void(const tp_obj& dict)>& fill)
{
    const tp_obj dict = tp_make_dict(tp);
    TpRootGuard keep(tp, dict);
    fill(dict);
    return dict;
}

void SetMadeEntry(tp_machine* tp, const tp_obj& dict, const tp_obj& key, const std::function<tp_obj()>& value)
{
    TpRootGuard keepKey(tp, key);
    // value() runs before tp_set is entered, so a script error raised in it leaves the dict
    // without this entry.
    tp_set(tp, dict, key, value());
}

}  // namespace Sexy
