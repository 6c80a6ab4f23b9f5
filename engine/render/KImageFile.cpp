#include "engine/render/KImageFile.h"

#include <cstdio>

#include "engine/EngineLog.h"
#include "engine/image/KImage.h"

bool KImageFile::save(KImage* image, int32_t imageFormat, const char* path, const char* logPrefix,
                      const char* operation)
{
    unsigned char* buffer = nullptr;
    std::size_t size = 0;
    if (!image->encode(imageFormat, &buffer, &size, 94) || !buffer) {
        EngineLog("%sfailed to encode image in format %d for %s", logPrefix, imageFormat, operation);
        return false;
    }
    image->freePixels();
    bool written = false;
    if (FILE* file = path ? std::fopen(path, "wb") : nullptr) {
        written = std::fwrite(buffer, 1, size, file) == size;
        written = (std::fclose(file) == 0) && written;
    }
    delete[] buffer;
    if (!written) EngineLog("%scould not write '%s' for %s, ERROR", logPrefix, path ? path : "", operation);
    return written;
}
