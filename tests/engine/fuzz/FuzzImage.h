#pragma once
// Shared body of the image fuzz targets: decodes arbitrary bytes in one format; pictures that decode
// are resampled, written back in the same format and read again.

#include "engine/image/KImage.h"

#include <cstddef>
#include <cstdint>

inline int FuzzImageRoundTrip(int format, const uint8_t* data, size_t size)
{
    KImage image;
    if (!image.decode(format, data, size)) return 0;
    // Large pictures are decoded only: writing them back would just slow the search down.
    if (int64_t(image.getWidth()) * image.getHeight() > (1 << 20)) return 0;
    image.resample(image.getWidth() / 2 + 1, image.getHeight() / 3 + 1);
    unsigned char* file = nullptr;
    size_t fileSize = 0;
    if (image.encode(format, &file, &fileSize, 80)) {
        KImage again;
        again.decode(format, file, fileSize);
        delete[] file;
    }
    return 0;
}
