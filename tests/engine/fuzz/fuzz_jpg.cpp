// Decodes arbitrary bytes as a JPG picture; pictures that decode are written back and read again.

#include "engine/image/KImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KImage image;
    if (!image.decode(K_IMAGE_JPG, data, size))
        return 0;
    // Large pictures are decoded only: writing them back would just slow the search down.
    if (int64_t(image.getWidth()) * image.getHeight() > (1 << 20))
        return 0;
    image.resample(image.getWidth() / 2 + 1, image.getHeight() / 3 + 1);
    unsigned char* file = nullptr;
    size_t fileSize = 0;
    if (image.encode(K_IMAGE_JPG, &file, &fileSize, 80)) {
        KImage again;
        again.decode(K_IMAGE_JPG, file, fileSize);
        delete[] file;
    }
    return 0;
}
