// Number conversions: "float" (also "number"), "abs", "int" and "round".

#include "script/lib/BuiltinFunctions.h"

#include "script/vm/Tinypy.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tinypy {

namespace {

// Strings of more characters than this are not numbers.
constexpr int32_t kMaxNumberText = 31;

// The value of the next argument as a number; a string converts as a decimal real when it holds a '.',
// otherwise as an integer in the base given as the optional second argument (0: decimal, "0x" hexadecimal,
// leading "0" octal). Integers saturate at the 32-bit range, as the scripts were written against.
double NumberArgument(tp_machine* tp)
{
    tp_obj v = tp_next_param(tp);
    int base = 0;
    if (tp_params_left(tp) > 0) base = tp_int32(tp_next_param(tp, TP_NUMBER).num);
    if (v.type == TP_NUMBER) return v.num;
    if (v.type != TP_STRING || v.len > kMaxNumberText) tp_raise(tp, "(tp_float) TypeError: ?");
    char text[kMaxNumberText + 1];
    tp_cstr(tp, v, text, sizeof text);
    if (std::strchr(text, '.')) return std::strtod(text, nullptr);
    if (base != 0 && (base < 2 || base > 36)) return 0;
    long long n = std::strtoll(text, nullptr, base);
    if (n > INT32_MAX) n = INT32_MAX;
    if (n < INT32_MIN) n = INT32_MIN;
    return static_cast<double>(n);
}

}  // namespace

tp_obj tp_builtin_float(tp_machine* tp)
{
    return tp_number(NumberArgument(tp));
}

tp_obj tp_builtin_abs(tp_machine* tp)
{
    return tp_number(std::fabs(NumberArgument(tp)));
}

tp_obj tp_builtin_int(tp_machine* tp)
{
    return tp_number(std::trunc(NumberArgument(tp)));
}

tp_obj tp_builtin_round(tp_machine* tp)
{
    return tp_number(std::round(NumberArgument(tp)));
}

}  // namespace tinypy
