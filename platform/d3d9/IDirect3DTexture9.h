#pragma once
// A texture of the Direct3D 9 shaped device. Managed and system-memory textures keep a copy of every
// level in system memory in the texture's own format: LockRect hands out that copy and UnlockRect
// uploads it to OpenGL (system-memory textures have no OpenGL side). Default-pool render targets live
// only in OpenGL and are drawn into through a framebuffer object; they cannot be locked.

#include <cstdint>
#include <vector>

#include <GL/gl.h>

#include "platform/d3d9/D3D9Resource.h"

class IDirect3DDevice9;
class IDirect3DSurface9;

class IDirect3DTexture9 : public D3D9Resource {
public:
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
    // Locks a whole level (rect must be null); flags D3DLOCK_READONLY skips the upload at unlock.
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const void* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);
    // A surface for one level; the surface keeps the texture alive.
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface);
    DWORD GetLevelCount() const { return static_cast<DWORD>(levels_.size()); }

    // For the device.
    D3DFORMAT format() const { return format_; }
    D3DPOOL pool() const { return pool_; }
    DWORD usage() const { return usage_; }
    bool isRenderTarget() const { return (usage_ & D3DUSAGE_RENDERTARGET) != 0; }
    UINT width(UINT level = 0) const { return levels_[level].width; }
    UINT height(UINT level = 0) const { return levels_[level].height; }
    GLuint glName() const { return glName_; }
    std::uint64_t memoryBytes() const { return memoryBytes_; }
    std::vector<std::uint8_t>& shadow(UINT level) { return levels_[level].shadow; }
    // Framebuffer object that draws into level 0 of a render target (made on first use).
    GLuint framebuffer();
    // Sampler parameters last sent to OpenGL for this texture, so a draw sends only what changed.
    GLint sentMinFilter = -1;
    GLint sentMagFilter = -1;
    GLint sentWrapS = -1;
    GLint sentWrapT = -1;
    // The device is going away: drop the OpenGL objects and forget it.
    void detachFromDevice() override;

private:
    friend class IDirect3DDevice9;
    struct Level {
        UINT width = 0;
        UINT height = 0;
        bool locked = false;
        DWORD lockFlags = 0;
        std::vector<std::uint8_t> shadow;
    };

    IDirect3DTexture9(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                      D3DPOOL pool);
    ~IDirect3DTexture9() override;
    // Makes the OpenGL texture with every level; false when OpenGL refused it.
    bool createGl();
    void uploadLevel(UINT level);

    IDirect3DDevice9* device_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    DWORD usage_;
    std::vector<Level> levels_;
    GLuint glName_ = 0;
    GLuint framebuffer_ = 0;
    std::uint64_t memoryBytes_ = 0;
    bool counted_ = false;  // made by the program in the default pool: blocks Reset while it lives
};
