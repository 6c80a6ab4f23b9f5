/*
 * Converts tagged native values to script values and back, recursing through lists in both
 * directions. VariantToTp chooses by the variant's tag, and TpToVariant hands over to ToVariant,
 * which chooses by the script type and counts the nesting. A round trip need not restore the
 * original: a float 2.5 comes back as the integer 2, and a point becomes a dict, which the way
 * back does not convert.
 */
#include "script/bridge/TpVariant.h"

#include "script/bridge/TpLists.h"
#include "script/bridge/TpShapes.h"
#include "script/bridge/TpStrings.h"
#include "script/vm/Tinypy.h"

#include <cstring>

namespace Sexy {

using namespace tinypy;

namespace {

constexpr int kMaxListDepth = 32;

tp_obj PointToTp(tp_machine* tp, const TPoint<float>& p)
{
    // Keys and values alternate in the array, and the count passed on is that of pairs, so 2
    // stands for four elements.
    const tp_obj pairs[] = {tp_make_string("x"), tp_number(p.x), tp_make_string("y"), tp_number(p.y)};
    return tp_make_dict_n(tp, 2, pairs);
}

void ToVariant(tp_machine* tp, const tp_obj& value, VariantType* out, int depth)
{
    switch (value.type) {
    case TP_NONE: out->type = VariantType::None; return;
    case TP_NUMBER:
        out->type = VariantType::Int;
        out->scalar.intValue = tp_int32(value.num);
        return;
    case TP_STRING:
        out->type = VariantType::String;
        out->str = TpToAvString(value);
        return;
    case TP_LIST: {
        // The outermost list has depth 0, so 32 nested lists pass and the 33rd raises. Scalars
        // inside the 32nd still convert, since only lists are tested.
        if (depth >= kMaxListDepth) tp_raise(tp, "(TpToVariant) RuntimeError: lists nested too deeply");
        out->type = VariantType::List;
        out->list.clear();
        const int32_t n = tp_len_raw(tp, value);
        for (int32_t i = 0; i < n; i++) {
            // A fresh child per item keeps one item's data out of the next. An item of an
            // unconverted type still takes a slot, so indexes match the script list.
            VariantType child;
            ToVariant(tp, tp_list_get(tp, value, i), &child, depth + 1);
            out->list.push_back(child);
        }
        return;
    }
    default: return;
    }
}

}  // namespace

tp_obj VariantToTp(tp_machine* tp, const VariantType* value)
{
    if (!value) return tp_None;
    switch (value->type) {
    case VariantType::Bool: {
        // The scalar's first byte decides, whatever wrote it.
        unsigned char first = 0;
        std::memcpy(&first, &value->scalar, 1);
        return tp_number(first ? 1 : 0);
    }
    case VariantType::Int: return tp_number(value->scalar.intValue);
    case VariantType::Float: return tp_number(value->scalar.floatValue);
    case VariantType::String: return StdStringToTp(tp, value->str);
    case VariantType::Point: return PointToTp(tp, value->point);
    case VariantType::Cell: return CreateTPCell(tp, value->cell.row, value->cell.col);
    case VariantType::List:
        return ItemsToTpList(tp, value->list, [&](const VariantType& child) { return VariantToTp(tp, &child); });
    default: return tp_None;
    }
}

void TpToVariant(tp_machine* tp, const tp_obj& value, VariantType* out)
{
    // Without a target nothing is walked, so even a list nested too deeply raises no error.
    if (out) ToVariant(tp, value, out, 0);
}

}  // namespace Sexy
