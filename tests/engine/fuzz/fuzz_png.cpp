// Decodes arbitrary bytes as a PNG picture; pictures that decode are written back and read again.

#include "engine/fuzz/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzImageRoundTrip(K_IMAGE_PNG, data, size);
}
