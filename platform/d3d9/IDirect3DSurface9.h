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
    IDirect3DTexture9* texture() const { return mTexture; }
    UINT level() const { return mLevel; }
    bool isDepth() const { return mTexture == nullptr; }
    GLuint renderbuffer() const { return mRenderbuffer; }
    D3DFORMAT depthFormat() const { return mFormat; }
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

    IDirect3DDevice9* mDevice = nullptr;
    IDirect3DTexture9* mTexture = nullptr;
    UINT mLevel = 0;
    UINT mWidth = 0;
    UINT mHeight = 0;
    D3DFORMAT mFormat = D3DFMT_UNKNOWN;
    GLuint mRenderbuffer = 0;
    bool mCounted = false;  // a default-pool resource that blocks Reset while it lives
};
