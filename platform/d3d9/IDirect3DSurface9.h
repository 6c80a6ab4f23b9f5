#pragma once
// A surface of the Direct3D 9 shaped device: one level of a texture (render targets, system-memory
// copies) or a depth-stencil buffer held in an OpenGL renderbuffer.

#include <GL/gl.h>

#include "platform/d3d9/D3D9Resource.h"

class IDirect3DDevice9;
class IDirect3DTexture9;

class IDirect3DSurface9 : public D3D9Resource {
public:
    HRESULT GetDesc(D3DSURFACE_DESC* desc);
    HRESULT LockRect(D3DLOCKED_RECT* locked, const void* rect, DWORD flags);
    HRESULT UnlockRect();

    // For the device.
    IDirect3DTexture9* texture() const { return texture_; }
    UINT level() const { return level_; }
    bool isDepth() const { return texture_ == nullptr; }
    GLuint renderbuffer() const { return renderbuffer_; }
    D3DFORMAT depthFormat() const { return format_; }
    UINT width() const;
    UINT height() const;
    void detachFromDevice() override;

private:
    friend class IDirect3DDevice9;
    friend class IDirect3DTexture9;
    // A level of a texture (takes a reference on it).
    IDirect3DSurface9(IDirect3DTexture9* texture, UINT level);
    // A depth-stencil surface.
    IDirect3DSurface9(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format, bool counted);
    ~IDirect3DSurface9() override;

    IDirect3DDevice9* device_ = nullptr;
    IDirect3DTexture9* texture_ = nullptr;
    UINT level_ = 0;
    UINT width_ = 0;
    UINT height_ = 0;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    GLuint renderbuffer_ = 0;
    bool counted_ = false;  // a default-pool resource that blocks Reset while it lives
};
