/*
 * Makes a bitmap from shared pixels, then a texture from that bitmap, and keeps all three
 * together. Either the constructor completes with both device objects or it throws and leaves
 * neither behind.
 */
#include "platform/particles/EmitterTexture.h"

#include <utility>

#include "platform/particles/CPyroException.h"

namespace PyroParticles {

EmitterTexture::EmitterTexture(PyroGraphics::IDevice* device, std::shared_ptr<const std::vector<uint32_t>> pixels,
                               int32_t width, int32_t height, const std::string& fileName)
    : mPixels(std::move(pixels))
{
    if (device->CreateBitmap(&mBitmap, mPixels->data(), width, height, 0) != 0 || mBitmap == nullptr) {
        mBitmap = nullptr;
        throw CPyroException(fileName + ": the device made no bitmap");
    }
    if (device->CreateTexture(&mTexture, mBitmap, 0) != 0 || mTexture == nullptr) {
        mTexture = nullptr;
        // The destructor does not run when a constructor throws, so the bitmap must be deleted by
        // hand.
        delete mBitmap;
        throw CPyroException(fileName + ": the device made no texture");
    }
}

EmitterTexture::~EmitterTexture()
{
    // Freed in reverse order of making: texture, bitmap, and last the pixels, whose member is
    // released after this body.
    delete mTexture;
    delete mBitmap;
}

PyroGraphics::ITexture* EmitterTexture::GetTexture() const
{
    return mTexture;
}

}  // namespace PyroParticles
