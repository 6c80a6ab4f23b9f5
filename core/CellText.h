#pragma once
// The text form of a map cell: column, ';', row, both decimal ("12;7" is column 12, row 7).

#include "core/AvString.h"
#include "core/NCell.h"

#include <string>

namespace Sexy {

// Reads "column;row". Parts that are empty or not numbers read as 0 without failing the parse. An
// empty text or a text without ';' gives false and a zero cell.
bool ParseCellText(const std::string& text, NCell& out);

AvString FormatCellText(const NCell& cell);

}  // namespace Sexy
