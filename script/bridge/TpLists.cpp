#include "script/bridge/TpLists.h"

#include "script/bridge/TpStrings.h"

#include <climits>

namespace Sexy {

using namespace tinypy;

tp_obj MakeTpList(tp_machine* tp, int32_t count, const std::function<tp_obj(int32_t)>& make)
{
    if (count < 0) count = 0;
    const tp_obj list = tp_make_list_room(tp, count);
    TpRootGuard keepList(tp, list);
    TpRootGuard keepItem(tp, tp_None);
    for (int32_t i = 0; i < count; ++i) {
        const tp_obj value = make(i);
        // The append itself allocates nothing while there is room; the value stays rooted regardless.
        keepItem.Set(value);
        tp_list_append(tp, list, value);
    }
    return list;
}

tp_obj WStringsToTpList(tp_machine* tp, const std::vector<std::u16string>& texts)
{
    const int32_t count = texts.size() > size_t(INT_MAX) ? INT_MAX : static_cast<int32_t>(texts.size());
    return MakeTpList(tp, count, [&](int32_t i) { return WStringToTpList(tp, texts[size_t(i)]); });
}

}  // namespace Sexy
