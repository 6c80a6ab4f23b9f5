#pragma once
// JPEG pictures through libjpeg-turbo, from memory and into a growing memory buffer.

#include "engine/image/KImageHandler.h"

class KImageHandlerJpg : public KImageHandler {
public:
    bool decode(const unsigned char* data, size_t size, KImage* image) override;
    bool encode(unsigned char** outBuffer, size_t* outSize, KImage* image, int quality) override;
};
