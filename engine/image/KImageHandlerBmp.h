#pragma once
// BMP pictures: read with the engine's own code (1 to 32 bits, RLE4, RLE8, bit fields, OS/2 headers);
// written as 24-bit, or 32-bit when the picture has alpha.

#include "engine/image/KImageHandler.h"

class KImageHandlerBmp : public KImageHandler {
public:
    bool decode(const unsigned char* data, size_t size, KImage* image) override;
    bool encode(unsigned char** outBuffer, size_t* outSize, KImage* image, int quality) override;
};
