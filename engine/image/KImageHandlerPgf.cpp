#include "engine/image/KImageHandlerPgf.h"

#include "engine/EngineLog.h"
#include "engine/image/KImage.h"

#include <PGFimage.h>
#include <PGFstream.h>

#include <memory>

bool KImageHandlerPgf::decode(const unsigned char* data, size_t size, KImage* image)
{
    std::unique_ptr<uint32_t[]> pixels;
    int32_t width = 0, height = 0;
    bool alpha = false;
    try {
        // The stream only reads; libpgf's constructor merely wants a writable pointer type.
        CPGFMemoryStream stream(const_cast<UINT8*>(data), size);
        CPGFImage pgf;
        pgf.Open(&stream);
        if (pgf.Mode() == ImageModeBitmap || pgf.Mode() == ImageModeIndexedColor) return false;
        if (!KImage::isAcceptableSize(pgf.Width(), pgf.Height())) {
            EngineLog("Error: Opening and reading PGF image failed");
            return false;
        }
        pgf.Read(0);
        width = int32_t(pgf.Width());
        height = int32_t(pgf.Height());
        alpha = pgf.Channels() == 4;
        const size_t count = size_t(width) * size_t(height);
        pixels.reset(new uint32_t[count]);
        // Opaque unless the picture brings a fourth channel.
        for (size_t i = 0; i < count; i++) pixels[i] = 0xFF000000u;
        int channelMap[4] = {2, 1, 0, 3};
        pgf.GetBitmap(width * 4, reinterpret_cast<UINT8*>(pixels.get()), 32, channelMap);
    } catch (...) {
        EngineLog("Error: Opening and reading PGF image failed");
        return false;
    }
    image->setPixels(width, height, alpha, pixels.release());
    return true;
}

bool KImageHandlerPgf::encode(unsigned char**, size_t*, KImage*, int)
{
    EngineLog("PGF: encoding isn't supported yet");
    return false;
}
