#pragma once
// Cells, points, rectangles and sizes as scripts see them: plain dicts with static keys and number
// values - cell {"col", "row"}, point {"x", "y"}, rectangle {"x", "y", "w", "h"}, size {"w", "h"}.
// Readers truncate numbers toward zero (or narrow them to float) and type-check what they read.

#include "core/NCell.h"
#include "core/TPoint.h"
#include "core/TRect.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

tinypy::tp_obj CreateTPCell(tinypy::tp_machine* tp, int row, int col);
tinypy::tp_obj CreateTPPoint(tinypy::tp_machine* tp, int x, int y);
tinypy::tp_obj CreateTPPoint(tinypy::tp_machine* tp, const TPoint<int>& point);
tinypy::tp_obj CreateTPRect(tinypy::tp_machine* tp, int x, int y, int w, int h);
tinypy::tp_obj CreateTPRect(tinypy::tp_machine* tp, const TRect<int>& rect);
tinypy::tp_obj CreateTPSize(tinypy::tp_machine* tp, int w, int h);

// (0, 0) for a value that is not a dict; otherwise "row" and "col" (both must exist and be numbers).
NCell TpGetCell(tinypy::tp_machine* tp, const tinypy::tp_obj& value);

// Readers of the next parameter of the native call being served. GetTPCell reports a none parameter and
// gives (0, 0); the point readers report it and then fail on reading "y" as the machine does.
NCell GetTPCell(tinypy::tp_machine* tp);
TPoint<int> GetTPPoint(tinypy::tp_machine* tp);
TPoint<float> GetTPPointF(tinypy::tp_machine* tp);

}  // namespace Sexy
