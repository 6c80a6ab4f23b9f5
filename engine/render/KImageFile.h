#pragma once
// Saving pictures and the back buffer: an image is encoded in a file format and written to a file.

#include <cstdint>

class KImage;

class KImageFile {
public:
    // Encodes the image (its pixels are freed once encoded) and writes it to path. A failure is logged
    // with the back end's prefix and the operation's name; a file that cannot be written is a failed
    // save, not a silent success.
    static bool save(KImage* image, int32_t imageFormat, const char* path, const char* logPrefix,
                     const char* operation);
};
