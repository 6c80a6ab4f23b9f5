#pragma once
// PNG pictures through libpng, from memory, Apple's CgBI variant included (converted before decoding).

#include "engine/image/KImageHandler.h"

class KImageHandlerPng : public KImageHandler {
public:
    bool decode(const unsigned char* data, size_t size, KImage* image) override;
    bool encode(unsigned char** outBuffer, size_t* outSize, KImage* image, int quality) override;
};
