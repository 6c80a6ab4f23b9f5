#pragma once
// Number literals of the script language. The tokenizer takes any run of digits, the letters a to f and
// x, and a decimal fraction; only these forms are numbers: decimal digits with an optional fraction
// ("12", "1.5", "3."), hexadecimal after "0x" ("0x1f"), and octal after a leading zero ("010" is 8), the
// way the "float" builtin reads integers. An optional leading '-' comes from a folded negation.

#include <string>

namespace tinypy {

// False for anything else ("1e5", "12abc", "0x", "09", "0x1.5").
bool ParseScriptNumber(const std::string& text, double* value);

}  // namespace tinypy
