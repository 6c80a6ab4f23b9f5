#pragma once
// A number worked out in 64 bits and held at the 32-bit limits: for the sums and differences of
// coordinates and sizes that data files and scripts give, where a wrapped result would be undefined and
// would put things anywhere.

#include <cstdint>
#include <limits>

namespace Sexy {

inline int32_t HoldInt32(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

}  // namespace Sexy
