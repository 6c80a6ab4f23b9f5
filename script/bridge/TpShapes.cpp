/*
 * Converts cells, points, rectangles and sizes to script dicts, and cells and points back again.
 * The builders all end in NumberDict; the readers fetch each number through NumberField, which
 * raises for a missing key or a value that is not a number. The GetTP readers first consume the
 * native call's next parameter, so they must be called in parameter order.
 */
#include "script/bridge/TpShapes.h"

#include "script/bridge/TpFields.h"
#include "script/vm/Tinypy.h"

#include <initializer_list>
#include <utility>

namespace Sexy {

using namespace tinypy;

namespace {

// A dict of n static keys and number values, set in the order given.
tp_obj NumberDict(tp_machine* tp, std::initializer_list<std::pair<const char*, double>> entries)
{
    // Room for four entries of one key and one value each, which a rectangle fills exactly; a
    // shape with a fifth entry needs a larger array. Row 2, col 3 gives "col", 3, "row", 2 with n
    // = 2.
    tp_obj pairs[8];
    int32_t n = 0;
    for (const auto& entry : entries) {
        pairs[2 * n] = tp_make_string(entry.first);
        pairs[2 * n + 1] = tp_number(entry.second);
        n++;
    }
    return tp_make_dict_n(tp, n, pairs);
}

double NumberField(tp_machine* tp, const tp_obj& dict, const char* name)
{
    return tp_type(tp, TP_NUMBER, tp_get(tp, dict, tp_make_string(name))).num;
}

}  // namespace

tp_obj CreateTPCell(tp_machine* tp, int row, int col)
{
    return NumberDict(tp, {{"col", col}, {"row", row}});
}

tp_obj CreateTPPoint(tp_machine* tp, int x, int y)
{
    return NumberDict(tp, {{"x", x}, {"y", y}});
}

tp_obj CreateTPPoint(tp_machine* tp, const TPoint<int>& point)
{
    return CreateTPPoint(tp, point.x, point.y);
}

tp_obj CreateTPRect(tp_machine* tp, int x, int y, int w, int h)
{
    return NumberDict(tp, {{"x", x}, {"y", y}, {"w", w}, {"h", h}});
}

tp_obj CreateTPRect(tp_machine* tp, const TRect<int>& rect)
{
    return CreateTPRect(tp, rect.x, rect.y, rect.width, rect.height);
}

tp_obj CreateTPSize(tp_machine* tp, int w, int h)
{
    return NumberDict(tp, {{"w", w}, {"h", h}});
}

NCell TpGetCell(tp_machine* tp, const tp_obj& value)
{
    if (value.type != TP_DICT) return NCell(0, 0);
    // Truncation makes a "row" of 2.9 into 2 and one of -2.9 into -2.
    const int32_t row = tp_int32(NumberField(tp, value, "row"));
    const int32_t col = tp_int32(NumberField(tp, value, "col"));
    return NCell(row, col);
}

NCell GetTPCell(tp_machine* tp)
{
    const tp_obj value = tp_next_param(tp);
    // TpGetCell would give (0, 0) for none as well, but silently; this branch adds the log entry.
    if (value.type == TP_NONE) {
        ReportNoneParameter(tp, "GetTPCell");
        return NCell(0, 0);
    }
    return TpGetCell(tp, value);
}

TPoint<int> GetTPPoint(tp_machine* tp)
{
    const tp_obj value = tp_next_param(tp);
    // There is no early return as in GetTPCell: reading "y" from none raises, so the caller gets
    // no point.
    if (value.type == TP_NONE) ReportNoneParameter(tp, "GetTPPoint");
    const int32_t y = tp_int32(NumberField(tp, value, "y"));
    const int32_t x = tp_int32(NumberField(tp, value, "x"));
    return TPoint<int>(x, y);
}

TPoint<float> GetTPPointF(tp_machine* tp)
{
    const tp_obj value = tp_next_param(tp);
    if (value.type == TP_NONE) ReportNoneParameter(tp, "GetTPPointF");
    // "y" is read first, so a dict lacking both keys fails on "y".
    const double y = NumberField(tp, value, "y");
    const double x = NumberField(tp, value, "x");
    return TPoint<float>(static_cast<float>(x), static_cast<float>(y));
}

}  // namespace Sexy
