/*
 * Serves two kinds of surface, told apart by mTexture. A texture level holds a reference on its
 * texture and forwards size, description and locks to it, while a depth-stencil surface owns a
 * renderbuffer and is registered and counted with the device.
 */
#include "platform/d3d9/IDirect3DSurface9.h"

#include <GL/glext.h>

#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DTexture9.h"
#include "platform/window/GlApi.h"

IDirect3DSurface9::IDirect3DSurface9(IDirect3DTexture9* texture, UINT level) : mTexture(texture), mLevel(level)
{
    mTexture->AddRef();
}

IDirect3DSurface9::IDirect3DSurface9(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format, bool counted)
    : mDevice(device), mWidth(width), mHeight(height), mFormat(format), mCounted(counted)
{
    mDevice->renderer().flushDraws();
    const plat::GlApi& gl = plat::gl();
    gl.GenRenderbuffers(1, &mRenderbuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, mRenderbuffer);
    gl.RenderbufferStorage(GL_RENDERBUFFER, D3D9Formats::glDepthFormat(format), static_cast<GLsizei>(width),
                           static_cast<GLsizei>(height));
    mDevice->registerResource(this);
    // Counted as four bytes a texel whatever the format, so 640 x 480 adds 1,228,800; the
    // destructor subtracts the same sum.
    mDevice->noteTextureMemory(static_cast<int64_t>(width) * height * 4);
    if (mCounted) mDevice->noteDefaultPoolResource(1);
}

IDirect3DSurface9::~IDirect3DSurface9()
{
    if (mTexture) {
        // Release may drop the last reference, so the texture passes the news to the renderer
        // first.
        mTexture->surfaceGoing(this);
        mTexture->Release();
        return;
    }
    if (!mDevice) return;
    mDevice->renderer().surfaceGoing(this);
    // The device's counts are settled before detachFromDevice, which clears mDevice.
    mDevice->noteTextureMemory(-static_cast<int64_t>(mWidth) * mHeight * 4);
    if (mCounted) mDevice->noteDefaultPoolResource(-1);
    detachFromDevice();
}

void IDirect3DSurface9::detachFromDevice()
{
    if (!mDevice) return;
    if (mRenderbuffer) {
        // Draws gathered so far may still use the renderbuffer, so they are sent before it is
        // deleted.
        mDevice->renderer().flushDraws();
        plat::gl().DeleteRenderbuffers(1, &mRenderbuffer);
        mDevice->renderer().invalidate();
    }
    mRenderbuffer = 0;
    mDevice->forgetResource(this);
    mDevice = nullptr;
}

UINT IDirect3DSurface9::width() const
{
    return mTexture ? mTexture->width(mLevel) : mWidth;
}

UINT IDirect3DSurface9::height() const
{
    return mTexture ? mTexture->height(mLevel) : mHeight;
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    if (mTexture) return mTexture->GetLevelDesc(mLevel, desc);
    desc->Format = mFormat;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = D3DUSAGE_DEPTHSTENCIL;
    desc->Pool = D3DPOOL_DEFAULT;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = mWidth;
    desc->Height = mHeight;
    return D3D_OK;
}

HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* locked, const void* rect, DWORD flags)
{
    // Only a texture level has memory to lock; a depth-stencil surface refuses.
    if (!mTexture) return D3DERR_INVALIDCALL;
    return mTexture->LockRect(mLevel, locked, rect, flags);
}

HRESULT IDirect3DSurface9::UnlockRect()
{
    if (!mTexture) return D3DERR_INVALIDCALL;
    return mTexture->UnlockRect(mLevel);
}
