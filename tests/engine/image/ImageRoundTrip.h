#pragma once
// Writes a picture in a file format and reads the file back, as the encoder tests do.

#include "engine/image/KImage.h"

#include <cstddef>

// Encodes `source` and decodes the file into `back`; the file's size goes to *size. False when either
// step fails.
inline bool RoundTrip(KImage& source, int format, int quality, KImage& back, size_t* size = nullptr)
{
    unsigned char* file = nullptr;
    size_t fileSize = 0;
    if (!source.encode(format, &file, &fileSize, quality)) return false;
    if (size) *size = fileSize;
    const bool decoded = back.decode(format, file, fileSize);
    delete[] file;
    return decoded;
}
