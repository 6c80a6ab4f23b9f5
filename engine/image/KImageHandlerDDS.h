#pragma once
// DDS pictures: DXT1, DXT3 and DXT5 blocks kept compressed for the renderer. Writing is refused.

#include "engine/image/KImageHandler.h"

class KImageHandlerDDS : public KImageHandler {
public:
    bool decode(const unsigned char* data, size_t size, KImage* image) override;
    bool encode(unsigned char** outBuffer, size_t* outSize, KImage* image, int quality) override;
};
