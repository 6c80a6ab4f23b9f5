/*
 * Turns literal text into a double by picking hexadecimal, octal or decimal from its first
 * characters; the caller's value is written only on success.
 */
#include "script/lib/ScriptNumber.h"

#include "core/AvString.h"

#include <charconv>

namespace tinypy {

namespace {

bool ParseInBase(const std::string& digits, int base, double* value)
{
    if (digits.empty()) return false;
    double v = 0;
    for (char c : digits) {
        const int d = Sexy::HexDigitValue(c);
        if (d < 0 || d >= base) return false;
        // Accumulating in a double avoids integer overflow on long literals, but values past 2^53
        // may be rounded.
        v = v * base + d;
    }
    *value = v;
    return true;
}

bool ParseDecimal(const std::string& body, double* value)
{
    // The shape is checked first because from_chars would also take "1e5" or "inf".
    size_t i = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') i++;
    if (i == 0) return false;
    if (i < body.size()) {
        if (body[i] != '.') return false;
        for (size_t k = i + 1; k < body.size(); k++) {
            if (body[k] < '0' || body[k] > '9') return false;
        }
    }
    const auto result = std::from_chars(body.data(), body.data() + body.size(), *value);
    return result.ec == std::errc() && result.ptr == body.data() + body.size();
}

}  // namespace

bool ParseScriptNumber(const std::string& text, double* value)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string body = text.substr(negative ? 1 : 0);
    double v = 0;
    bool ok;
    // "0" alone fails the size tests and "0.5" has a point, so both go to the decimal branch;
    // "017" goes to octal and gives 1 * 8 + 7 = 15.
    if (body.size() > 1 && body[0] == '0' && body[1] == 'x')
        ok = ParseInBase(body.substr(2), 16, &v);
    else if (body.size() > 1 && body[0] == '0' && body.find('.') == std::string::npos)
        ok = ParseInBase(body.substr(1), 8, &v);
    else
        ok = ParseDecimal(body, &v);
    if (!ok) return false;
    *value = negative ? -v : v;
    return true;
}

}  // namespace tinypy
