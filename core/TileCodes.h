#pragma once
// Level files store each map row's per-cell values as run-length codes: pairs of characters, a value
// digit and a repeat count less one, digits in base 36 ("0"-"9", "A"-"Z").

#include "core/AvArray.h"
#include "core/AvString.h"

#include <cstdint>

namespace Sexy {

// Writes the decoded values into `tiles` from index `start` on. The array's size never changes:
// decoding stops at its end, and positions before 0 are skipped. A final value without a count
// character is written once.
void DecodeRleTiles(int32_t start, AvArray<int>& tiles, const AvString& code);

}  // namespace Sexy
