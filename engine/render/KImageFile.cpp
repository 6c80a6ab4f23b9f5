/*
 * Encodes an image into a memory buffer, then writes that buffer to disk; the file is opened only
 * after encoding succeeds, so a failed encode leaves an existing file at the path untouched.
 */
#include "engine/render/KImageFile.h"

#include "engine/EngineLog.h"
#include "engine/image/KImage.h"
#include "platform/system/File.h"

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
    plat::File file;
    if (file.open(path, plat::File::Mode::Write)) {
        written = file.write(buffer, size) == size;
        // close() stands left of && so that it runs even after a short write.
        written = file.close() && written;
    }
    delete[] buffer;
    if (!written) EngineLog("%scould not write '%s' for %s, ERROR", logPrefix, path ? path : "", operation);
    return written;
}
