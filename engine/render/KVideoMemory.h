#pragma once
// Total video memory as the display driver reports it, in bytes; 0 when it cannot be read. This
// platform has no such query, so the answer is 0 and the Direct3D window judges by the texture memory
// its device reports instead.

#include <cstdint>

uint32_t getAvailableVideoMemory();
