#pragma once
// The framework's hash of byte blocks is the script machine's string hash: one function for both.

#include <cstdint>

#include "script/vm/TpHash.h"

namespace Sexy {

inline int32_t HashBytes(const void* data, int32_t length)
{
    return tinypy::HashBytes(data, length);
}

}  // namespace Sexy
