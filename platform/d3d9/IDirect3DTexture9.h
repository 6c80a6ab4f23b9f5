#pragma once
// A texture of the Direct3D 9 shaped device. A locked level is a copy in system memory in the texture's
// own format: LockRect hands out that copy and UnlockRect uploads it to OpenGL. System-memory textures
// (no OpenGL side) keep the copy for good; managed ones drop it once OpenGL holds the level, and a later
// lock reads the level back (block-compressed managed textures keep theirs). Default-pool render targets live
// only in OpenGL and are drawn into through a framebuffer object; they cannot be locked. A back buffer may
// instead be the window's own drawing buffer, with no texture at all.

#include <cstdint>
#include <vector>

#include "platform/d3d9/D3D9Types.h"

#include <GL/gl.h>

#include "platform/d3d9/D3D9LockBytes.h"
#include "platform/d3d9/D3D9Resource.h"
#include "platform/d3d9/D3D9TexturePool.h"

class IDirect3DDevice9;
class IDirect3DSurface9;

class IDirect3DTexture9 : public D3D9Resource {
public:
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
    // Locks a whole level (rect null) or a rectangle of it (a D3DRECT: left, top, right, bottom); flags
    // D3DLOCK_READONLY skips the upload at unlock, and D3DLOCK_DISCARD promises that the caller writes every
    // byte of what it locked (the old contents are not read). A rectangle of an uncompressed managed level
    // held only by OpenGL is a copy of that rectangle alone, uploaded alone: a large picture written in bands
    // goes through the device's kept lock memory instead of a fresh copy of the whole level.
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const void* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);
    // A surface for one level; the surface keeps the texture alive.
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface);
    DWORD GetLevelCount() const { return static_cast<DWORD>(mLevels.size()); }

    // For the device.
    D3DFORMAT format() const { return mFormat; }
    D3DPOOL pool() const { return mPool; }
    DWORD usage() const { return mUsage; }
    bool isRenderTarget() const { return (mUsage & D3DUSAGE_RENDERTARGET) != 0; }
    UINT width(UINT level = 0) const { return mLevels[level].width; }
    UINT height(UINT level = 0) const { return mLevels[level].height; }
    GLuint glName() const { return mGlName; }
    uint64_t memoryBytes() const { return mMemoryBytes; }
    D3D9LockBytes& shadow(UINT level) { return mLevels[level].shadow; }
    // Framebuffer object that draws into level 0 of a render target (made on first use).
    GLuint framebuffer();
    // A back buffer that is the window's drawing buffer (framebuffer 0) rather than a texture.
    bool drawsToWindow() const { return mDrawsToWindow; }
    // Sampler parameters last sent to OpenGL for this texture, so a draw sends only what changed.
    GLint sentMinFilter = -1;
    GLint sentMagFilter = -1;
    GLint sentWrapS = -1;
    GLint sentWrapT = -1;
    // The device is going away: drop the OpenGL objects and forget it.
    void detachFromDevice() override;
    // A surface of this texture is going away (see D3D9GlRenderer::surfaceGoing).
    void surfaceGoing(const IDirect3DSurface9* surface);
    // Zeros where no upload wrote yet in the levels that hold what new or kept storage held (see createGl).
    void clearUnwrittenLevels();

private:
    friend class IDirect3DDevice9;
    struct Level {
        UINT width = 0;
        UINT height = 0;
        bool locked = false;
        bool uploaded = false;  // OpenGL holds what was last written
        // On storage that holds whatever the driver or the storage's last texture left there: outside the
        // rectangles written since (`written`), the level is cleared before anything reads it.
        bool stale = false;
        std::vector<D3DRECT> written;
        DWORD lockFlags = 0;
        // The locked rectangle, and whether the shadow holds that rectangle alone (rows of its own width)
        // rather than the whole level.
        UINT lockLeft = 0;
        UINT lockTop = 0;
        UINT lockWidth = 0;
        UINT lockHeight = 0;
        bool rectShadow = false;
        D3D9LockBytes shadow;
    };

    IDirect3DTexture9(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                      D3DPOOL pool);
    ~IDirect3DTexture9() override;
    // Makes the OpenGL texture with every level, on the storage a released texture of the same shape left in
    // the device's pool when there is one; false when OpenGL refused it. A render target is cleared. A
    // picture's levels are stale: what new storage holds is the driver's (zeros on some, old memory on
    // others), what kept storage holds is another texture's. Each is cleared where no upload wrote before it
    // is read (SetTexture, a lock that reads): a picture's upload pays only for the texels beside it.
    bool createGl();
    D3D9TexturePool::Shape poolShape() const;
    // Whether the storage may serve another texture once this one is released: managed pictures (not
    // block-compressed ones, whose levels are given whole anyway) and render targets.
    bool poolable() const;
    // Takes kept storage of this texture's shape as its own; false when OpenGL refused it.
    bool adoptKeptStorage(const D3D9TexturePool::Storage& kept);
    // A render target's storage black and transparent; false without a framebuffer.
    bool clearTarget();
    // Point filtering and wrapping, as Direct3D samplers start, bound texture's parameters and the record.
    void resetSampler();
    void uploadLevel(UINT level);
    // Whether a level's system-memory copy stays after its lock ends.
    bool keepsShadowUnlocked() const;
    // The copy for a lock: read back from OpenGL when the level was written before, zeros for a level never
    // written, left as it is for a discarding write lock (D3DLOCK_DISCARD: the caller writes the whole level).
    void fetchLevel(UINT level, DWORD flags);
    // The copy of the locked rectangle alone, in the device's lock memory: left as it is for a discarding lock,
    // read back from OpenGL when the level was written before, zeros otherwise. A level on kept storage is
    // cleared first, since the rest of it is not written by this lock.
    void fetchRect(UINT level, DWORD flags);
    // Gives the level the device's lock memory, of the bytes asked; answers whether what the lock shows must
    // still be read back from OpenGL (not for a discarding lock, nor for a level never written: zeros).
    bool borrowLockMemory(Level& level, size_t bytes, DWORD flags);
    // Memory a lock or a clear used, kept by the device for the next lock when it fits, else freed; `bytes`
    // is left empty.
    void giveBackLockMemory(D3D9LockBytes& bytes);
    // Zeros into a stale level where no upload wrote since its storage came.
    void clearStaleLevel(UINT level);
    // Zeros into a rectangle of a level: the driver's clear where it has one, else uploaded in bands through
    // the lock memory.
    void clearRect(UINT level, const D3DRECT& rect);
    // The rectangle an upload wrote into a stale level; many of them clear the rest at once.
    void noteWritten(UINT level, const D3DRECT& rect);
    void dropShadowIfUploaded(UINT level);

    IDirect3DDevice9* mDevice;
    D3DFORMAT mFormat;
    D3DPOOL mPool;
    DWORD mUsage;
    std::vector<Level> mLevels;
    GLuint mGlName = 0;
    GLuint mFramebuffer = 0;
    uint64_t mMemoryBytes = 0;
    bool mDrawsToWindow = false;
    bool mCounted = false;  // made by the program in the default pool: blocks Reset while it lives
};
