#pragma once
// GIF pictures: the first image of the file, read with the engine's own LZW decoder. Writing is refused.

#include "engine/image/KImageHandler.h"

class KImageHandlerGif : public KImageHandler {
public:
    bool decode(const unsigned char* data, size_t size, KImage* image) override;
    bool encode(unsigned char** outBuffer, size_t* outSize, KImage* image, int quality) override;
};
