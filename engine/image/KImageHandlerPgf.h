#pragma once
// PGF pictures through libpgf, from memory. Writing is refused.

#include "engine/image/KImageHandler.h"

class KImageHandlerPgf : public KImageHandler {
public:
    bool decode(const unsigned char* data, size_t size, KImage* image) override;
    bool encode(unsigned char** outBuffer, size_t* outSize, KImage* image, int quality) override;
};
