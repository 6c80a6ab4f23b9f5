#include "platform/d3d9/IDirect3DSurface9.h"

#include <GL/glext.h>

#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DTexture9.h"
#include "platform/window/GlApi.h"

IDirect3DSurface9::IDirect3DSurface9(IDirect3DTexture9* texture, UINT level) : texture_(texture), level_(level) {
    texture_->AddRef();
}

IDirect3DSurface9::IDirect3DSurface9(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format,
                                     bool counted)
    : device_(device), width_(width), height_(height), format_(format), counted_(counted) {
    const plat::GlApi& gl = plat::gl();
    gl.GenRenderbuffers(1, &renderbuffer_);
    gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    gl.RenderbufferStorage(GL_RENDERBUFFER, D3D9Formats::glDepthFormat(format), static_cast<GLsizei>(width),
                           static_cast<GLsizei>(height));
    device_->registerResource(this);
    device_->noteTextureMemory(static_cast<std::int64_t>(width) * height * 4);
    if (counted_) device_->noteDefaultPoolResource(1);
}

IDirect3DSurface9::~IDirect3DSurface9() {
    if (texture_) {
        texture_->Release();
        return;
    }
    if (!device_) return;
    device_->noteTextureMemory(-static_cast<std::int64_t>(width_) * height_ * 4);
    if (counted_) device_->noteDefaultPoolResource(-1);
    detachFromDevice();
}

void IDirect3DSurface9::detachFromDevice() {
    if (!device_) return;
    if (renderbuffer_) {
        plat::gl().DeleteRenderbuffers(1, &renderbuffer_);
        device_->renderer().invalidate();
    }
    renderbuffer_ = 0;
    device_->forgetResource(this);
    device_ = nullptr;
}

UINT IDirect3DSurface9::width() const { return texture_ ? texture_->width(level_) : width_; }

UINT IDirect3DSurface9::height() const { return texture_ ? texture_->height(level_) : height_; }

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    if (texture_) return texture_->GetLevelDesc(level_, desc);
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = D3DUSAGE_DEPTHSTENCIL;
    desc->Pool = D3DPOOL_DEFAULT;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = width_;
    desc->Height = height_;
    return D3D_OK;
}

HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* locked, const void* rect, DWORD flags) {
    if (!texture_) return D3DERR_INVALIDCALL;
    return texture_->LockRect(level_, locked, rect, flags);
}

HRESULT IDirect3DSurface9::UnlockRect() {
    if (!texture_) return D3DERR_INVALIDCALL;
    return texture_->UnlockRect(level_);
}
