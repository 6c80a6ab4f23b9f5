#pragma once
// Tagged values (`Sexy::VariantType`) and script values. Into the machine: empty -> none, boolean -> 1 or
// 0, integer and float -> number, string -> new string, point -> {"x", "y"}, cell -> {"col", "row"},
// list -> new list of the converted children. Back: none -> empty, number -> integer (truncated toward
// zero), string -> string, list -> list; dicts, functions and data leave the target as it was.

#include "core/VariantType.h"
#include "script/vm/Tinypy.h"

namespace Sexy {

tinypy::tp_obj VariantToTp(tinypy::tp_machine* tp, const VariantType* value);
// Lists nested deeper than a fixed limit (a list that holds itself, for one) raise
// "(TpToVariant) RuntimeError: lists nested too deeply".
void TpToVariant(tinypy::tp_machine* tp, const tinypy::tp_obj& value, VariantType* out);

}  // namespace Sexy
