/*
 * Reports video memory as unknown, without asking the system.
 */
#include "engine/render/KVideoMemory.h"

uint32_t getAvailableVideoMemory()
{
    return 0;
}
