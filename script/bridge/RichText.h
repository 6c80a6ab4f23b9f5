#pragma once
// Rich texts: how scripts describe the texts the widgets show. A rich-text value is none (the empty
// text), a string (plain text, or the flat form when it begins with "#"), or a list of items:
//   "space" " "   "newline" a line break   "comma" ","   "playername" the current player's name
//   ["text", id] the language text of id ("__unit_name__" stands for "GENERAL_IDLE"; "" gives nothing)
//   ["textline", id] the same with every backslash-n removed   ["digit", n] n truncated toward zero
//   ["image", name] "|name|"   ["debug", text] the text itself   (the one-word kinds also as ["space"] ...)
// Anything else adds nothing. At the end every backslash-n becomes a line break. A value of any other
// type gives the text "not_a_list".
//
// The flat form joins one "#"-led piece per item: a string s as "#s", a list as "#kind" followed, for
// "text", "digit" and "image", by "#value". Reading it back, a kind that takes a value takes the next
// piece; one left without a piece at the end adds nothing.

#include "core/AvString.h"
#include "script/vm/Tinypy.h"

#include <string>

namespace Sexy {

std::u16string CreateStrFromTP(tinypy::tp_machine* tp, const tinypy::tp_obj& value);
// Empty for none or the empty string; the flat form read back for a string beginning with "#";
// otherwise the bytes widened one to one.
std::u16string RichStringToText(const tinypy::tp_obj& value);
std::u16string RichCodeToText(AvString code);
// None gives the empty string, a string itself, a list its flat form (a new string); anything else the
// string "not_a_list".
tinypy::tp_obj RichListToCode(tinypy::tp_machine* tp, const tinypy::tp_obj& value);
// The flat form of a list, as native text.
std::string RichListToCodeText(tinypy::tp_machine* tp, const tinypy::tp_obj& list);

}  // namespace Sexy
