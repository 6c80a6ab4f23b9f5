/*
 * Converts a map cell to and from its text, which puts the column first although NCell puts the
 * row first. Parsing cuts at the first ';' and reads each half by itself, so a bad half becomes 0
 * while the other keeps its value.
 */
#include "core/CellText.h"
#include "core/AvString.h"

#include <cstdio>

namespace Sexy {

namespace {

// Decimal, optionally led by '-', or hexadecimal after "0x"/"0X". Anything else gives 0. Values wrap
// in 32 bits like the framework's integer reader.
int32_t ReadInteger(const std::string& text)
{
    std::size_t i = 0;
    uint32_t value = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        for (i = 2; i < text.size(); ++i) {
            const int digit = HexDigitValue(text[i]);
            if (digit < 0) return 0;
            value = value * 16u + uint32_t(digit);
        }
        return int32_t(value);
    }
    const bool negative = !text.empty() && text[0] == '-';
    for (i = negative ? 1 : 0; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10u + uint32_t(text[i] - '0');
    }
    // Negating while still unsigned keeps the wrap defined: "-2147483648" gives 0x80000000, where
    // negating an int32_t of that value would overflow.
    return int32_t(negative ? 0u - value : value);
}

}  // namespace

bool ParseCellText(const std::string& text, NCell& out)
{
    const std::size_t semicolon = text.find(';');
    if (text.empty() || semicolon == std::string::npos) {
        out = NCell();
        return false;
    }
    out.col = ReadInteger(text.substr(0, semicolon));
    // A second ';' stays in this part and makes it 0: "3;4;5" gives column 3, row 0.
    out.row = ReadInteger(text.substr(semicolon + 1));
    return true;
}

AvString FormatCellText(const NCell& cell)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%i;%i", cell.col, cell.row);
    return AvString(buffer);
}

}  // namespace Sexy
