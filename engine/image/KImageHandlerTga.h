#pragma once
// TGA pictures: read with the engine's own code (8-bit colour-mapped, 15/16, 24 and 32 bits, RLE);
// written as 24-bit, or 32-bit when the picture has alpha.

#include "engine/image/KImageHandler.h"

class KImageHandlerTga : public KImageHandler {
public:
    bool decode(const unsigned char* data, size_t size, KImage* image) override;
    bool encode(unsigned char** outBuffer, size_t* outSize, KImage* image, int quality) override;
};
