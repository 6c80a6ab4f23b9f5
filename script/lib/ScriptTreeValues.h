#pragma once
// Tokens and syntax trees as script values, the shape the "tokenize", "parse" and "encode" modules hand
// to and take from scripts: a dict per token with "pos" (a list [line, column]), "type", "val" and
// "items" (a list of tokens, or None).

#include "script/lib/ScriptToken.h"
#include "script/vm/Tinypy.h"

#include <vector>

namespace tinypy {

tp_obj ScriptTokenToValue(tp_machine* tp, const ScriptToken& token);
tp_obj ScriptTokensToValue(tp_machine* tp, const std::vector<ScriptToken>& tokens);

// Raises "(<what>) TypeError: bad token" for a value that is not a token of that shape (or nests too
// deeply).
ScriptToken ScriptTokenFromValue(tp_machine* tp, const tp_obj& value, const char* what);
std::vector<ScriptToken> ScriptTokensFromValue(tp_machine* tp, const tp_obj& list, const char* what);

}  // namespace tinypy
