#pragma once
// Little-endian byte writing shared by the fixtures that build media files in memory.

#include <cstdint>
#include <vector>

namespace fixturebytes {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

}  // namespace fixturebytes
