#include "engine/render/KVideoMemory.h"

std::uint32_t getAvailableVideoMemory() { return 0; }
