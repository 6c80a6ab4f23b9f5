#pragma once
// One image file format: decodes a whole file held in memory into a KImage and writes a KImage back
// into a file image. A handler serves a single call, so handlers share no state between calls and
// images can be decoded on several threads at once.

#include "engine/KObjectBase.h"

#include <cstddef>

class KImage;

class KImageHandler : public KObjectBase {
public:
    ~KImageHandler() override = default;

    // Decodes the data into the image (through KImage::setPixels); false, with a log line, when the
    // data cannot be decoded. The image then has no new pixels.
    virtual bool decode(const unsigned char* data, size_t size, KImage* image) = 0;

    // Writes the image as a whole file into a new array (released by the caller with delete[]).
    virtual bool encode(unsigned char** outBuffer, size_t* outSize, KImage* image, int quality) = 0;
};
