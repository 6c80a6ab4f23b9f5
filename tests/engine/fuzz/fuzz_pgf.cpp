// Decodes arbitrary bytes as a PGF picture; pictures that decode are resampled (PGF is not written).

#include "engine/fuzz/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzImageRoundTrip(K_IMAGE_PGF, data, size);
}
