#include "platform/d3d9/IDirect3DTexture9.h"

#include <algorithm>

#include <GL/glext.h>

#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DSurface9.h"
#include "platform/window/GlApi.h"

namespace {

// The largest lock memory a device keeps for the next lock (a 512 x 512 level of four bytes a texel): the
// many small pictures and levels reuse it; a larger level's memory goes back to the allocator at once, where
// the rest of the program takes it, rather than being held for the device's life beside what it takes.
constexpr size_t kLockScratchLimit = size_t(1) << 20;
// The rectangles a stale level remembers; an upload past them clears the rest of the level at once.
constexpr size_t kWrittenLimit = 64;

// The parts of a width x height level that none of the rectangles covers, as rectangles: the level cut
// into bands at every rectangle's top and bottom, each band's gaps between the rectangles that span it.
std::vector<D3DRECT> Uncovered(UINT width, UINT height, const std::vector<D3DRECT>& covered)
{
    std::vector<int32_t> edges{0, static_cast<int32_t>(height)};
    for (const D3DRECT& r : covered) {
        edges.push_back(r.y1);
        edges.push_back(r.y2);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<D3DRECT> gaps;
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const int32_t top = edges[i];
        const int32_t bottom = edges[i + 1];
        spans.clear();
        for (const D3DRECT& r : covered)
            if (r.y1 <= top && r.y2 >= bottom) spans.emplace_back(r.x1, r.x2);
        std::sort(spans.begin(), spans.end());
        int32_t x = 0;
        for (const auto& [left, right] : spans) {
            if (left > x) gaps.push_back(D3DRECT{x, top, left, bottom});
            x = std::max(x, right);
        }
        if (x < static_cast<int32_t>(width)) gaps.push_back(D3DRECT{x, top, static_cast<int32_t>(width), bottom});
    }
    return gaps;
}

}  // namespace

IDirect3DTexture9::IDirect3DTexture9(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool)
    : mDevice(device), mFormat(format), mPool(pool), mUsage(usage)
{
    UINT w = width;
    UINT h = height;
    for (UINT i = 0; i < levels; ++i) {
        Level level;
        level.width = w;
        level.height = h;
        // System-memory textures keep their one copy for their whole life; managed ones only while locked.
        if (pool == D3DPOOL_SYSTEMMEM || (pool == D3DPOOL_MANAGED && D3D9Formats::isCompressed(format)))
            level.shadow.assign(D3D9Formats::levelBytes(format, w, h), 0);
        mMemoryBytes += D3D9Formats::levelBytes(format, w, h);
        mLevels.push_back(std::move(level));
        w = std::max<UINT>(w / 2, 1);
        h = std::max<UINT>(h / 2, 1);
    }
    if (mPool == D3DPOOL_SYSTEMMEM) mMemoryBytes = 0;
    if (mDevice) {
        mDevice->registerResource(this);
        mDevice->noteTextureMemory(static_cast<int64_t>(mMemoryBytes));
    }
}

IDirect3DTexture9::~IDirect3DTexture9()
{
    if (!mDevice) return;
    mDevice->noteTextureMemory(-static_cast<int64_t>(mMemoryBytes));
    if (mCounted) mDevice->noteDefaultPoolResource(-1);
    // The draws gathered so far that use this texture are drawn while it stands; the others go on gathering.
    mDevice->renderer().flushDrawsUsing(this);
    if (mGlName && poolable()) {
        mDevice->keepTextureStorage(poolShape(), D3D9TexturePool::Storage{mGlName, mFramebuffer}, mMemoryBytes);
        mGlName = 0;
        mFramebuffer = 0;
    }
    detachFromDevice();
}

void IDirect3DTexture9::detachFromDevice()
{
    if (!mDevice) return;
    mDevice->renderer().flushDrawsUsing(this);
    const plat::GlApi& gl = plat::gl();
    if (mFramebuffer) gl.DeleteFramebuffers(1, &mFramebuffer);
    if (mGlName) gl.DeleteTextures(1, &mGlName);
    if (mFramebuffer || mGlName) mDevice->renderer().forgetSentState();
    mFramebuffer = 0;
    mGlName = 0;
    mDevice->forgetResource(this);
    mDevice = nullptr;
}

void IDirect3DTexture9::surfaceGoing(const IDirect3DSurface9* surface)
{
    if (mDevice) mDevice->renderer().surfaceGoing(surface);
}

D3D9TexturePool::Shape IDirect3DTexture9::poolShape() const
{
    return D3D9TexturePool::Shape{width(), height(), static_cast<UINT>(mLevels.size()), mFormat, isRenderTarget()};
}

bool IDirect3DTexture9::poolable() const
{
    if (mDrawsToWindow) return false;
    if (mPool == D3DPOOL_MANAGED) return !D3D9Formats::isCompressed(mFormat);
    return mPool == D3DPOOL_DEFAULT && isRenderTarget();
}

bool IDirect3DTexture9::createGl()
{
    if (mPool == D3DPOOL_SYSTEMMEM) return true;
    // No waiting draw uses this texture yet (kept storage left its last texture once that one's draws were
    // drawn): the draws gathered so far go on gathering.
    const plat::GlApi& gl = plat::gl();
    const D3D9GlFormat format = D3D9Formats::glFormat(mFormat);
    gl.GetError();
    const D3D9TexturePool::Storage kept =
        mDevice && poolable() ? mDevice->takeTextureStorage(poolShape()) : D3D9TexturePool::Storage{};
    if (kept.texture) return adoptKeptStorage(kept);
    gl.GenTextures(1, &mGlName);
    gl.BindTexture(GL_TEXTURE_2D, mGlName);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(mLevels.size()) - 1);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (UINT i = 0; i < mLevels.size(); ++i) {
        const Level& level = mLevels[i];
        const GLsizei w = static_cast<GLsizei>(level.width);
        const GLsizei h = static_cast<GLsizei>(level.height);
        if (format.compressed) {
            // Compressed levels are given whole; a new texture starts as zeroed blocks.
            const std::vector<uint8_t> zero(D3D9Formats::levelBytes(mFormat, level.width, level.height), 0);
            gl.CompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLenum>(format.internalFormat), w,
                                    h, 0, static_cast<GLsizei>(zero.size()),
                                    level.shadow.empty() ? zero.data() : level.shadow.data());
        } else {
            gl.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), format.internalFormat, w, h, 0, format.format,
                          format.type, level.shadow.empty() ? nullptr : level.shadow.data());
        }
    }
    if (!format.compressed && !isRenderTarget()) {
        D3D9TestHooks::spoilNewStorage(width(), height(), static_cast<UINT>(mLevels.size()), mFormat);
        for (Level& level : mLevels) level.stale = level.shadow.empty();
    }
    resetSampler();
    if (mDevice) mDevice->renderer().invalidateTextures();
    if (gl.GetError() != GL_NO_ERROR) return false;
    return !isRenderTarget() || clearTarget();
}

bool IDirect3DTexture9::adoptKeptStorage(const D3D9TexturePool::Storage& kept)
{
    const plat::GlApi& gl = plat::gl();
    mGlName = kept.texture;
    mFramebuffer = kept.framebuffer;
    gl.BindTexture(GL_TEXTURE_2D, mGlName);
    resetSampler();
    mDevice->renderer().invalidateTextures();
    if (!isRenderTarget()) {
        // The levels hold another texture's texels, or what the driver left in storage made ahead: cleared
        // where no upload wrote before they are read.
        for (Level& level : mLevels) {
            level.stale = true;
            level.written.clear();
        }
        return gl.GetError() == GL_NO_ERROR;
    }
    return clearTarget();
}

bool IDirect3DTexture9::clearTarget()
{
    // A new render target is black and transparent, whatever its storage held.
    if (!framebuffer()) return false;
    const plat::GlApi& gl = plat::gl();
    gl.BindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    if (mDevice) mDevice->renderer().forgetSentState();
    return gl.GetError() == GL_NO_ERROR;
}

void IDirect3DTexture9::clearUnwrittenLevels()
{
    if (!mGlName || !mDevice) return;
    for (UINT i = 0; i < mLevels.size(); ++i) clearStaleLevel(i);
}

void IDirect3DTexture9::clearStaleLevel(UINT level)
{
    Level& l = mLevels[level];
    if (!l.stale || !mGlName || !mDevice) return;
    mDevice->renderer().flushDrawsUsing(this);
    for (const D3DRECT& gap : Uncovered(l.width, l.height, l.written)) clearRect(level, gap);
    l.stale = false;
    std::vector<D3DRECT>().swap(l.written);
    mDevice->renderer().invalidateTextures();
}

void IDirect3DTexture9::clearRect(UINT level, const D3DRECT& rect)
{
    const plat::GlApi& gl = plat::gl();
    const D3D9GlFormat format = D3D9Formats::glFormat(mFormat);
    const UINT width = static_cast<UINT>(rect.x2 - rect.x1);
    const UINT height = static_cast<UINT>(rect.y2 - rect.y1);
    if (mDevice->driverClearsTextures()) {
        // No data: zeros.
        gl.ClearTexSubImage(mGlName, static_cast<GLint>(level), rect.x1, rect.y1, 0, static_cast<GLsizei>(width),
                            static_cast<GLsizei>(height), 1, format.format, format.type, nullptr);
        return;
    }
    // Stale storage is never block-compressed (see createGl): rows of texels, cleared a band at a time.
    const size_t rowBytes = D3D9Formats::pitch(mFormat, width);
    const UINT bandRows =
        static_cast<UINT>(std::min<size_t>(height, std::max<size_t>(1, kLockScratchLimit / rowBytes)));
    D3D9LockBytes zero;
    zero.swap(mDevice->mLockScratch);
    zero.assign(rowBytes * bandRows, uint8_t(0));
    gl.BindTexture(GL_TEXTURE_2D, mGlName);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (UINT top = 0; top < height; top += bandRows) {
        const UINT rows = std::min(bandRows, height - top);
        gl.TexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), rect.x1, rect.y1 + static_cast<GLint>(top),
                         static_cast<GLsizei>(width), static_cast<GLsizei>(rows), format.format, format.type,
                         zero.data());
    }
    giveBackLockMemory(zero);
}

void IDirect3DTexture9::noteWritten(UINT level, const D3DRECT& rect)
{
    Level& l = mLevels[level];
    if (!l.stale) return;
    l.written.push_back(rect);
    if (l.written.size() >= kWrittenLimit) clearStaleLevel(level);
}

void IDirect3DTexture9::resetSampler()
{
    const plat::GlApi& gl = plat::gl();
    // Direct3D samplers start with point filtering and wrapping.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    sentMinFilter = sentMagFilter = GL_NEAREST;
    sentWrapS = sentWrapT = GL_REPEAT;
}

GLuint IDirect3DTexture9::framebuffer()
{
    if (mFramebuffer || !isRenderTarget() || !mGlName) return mFramebuffer;
    if (mDevice) mDevice->renderer().flushDrawsUsing(this);
    const plat::GlApi& gl = plat::gl();
    gl.GenFramebuffers(1, &mFramebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mGlName, 0);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl.DeleteFramebuffers(1, &mFramebuffer);
        mFramebuffer = 0;
    }
    if (mDevice) mDevice->renderer().forgetSentState();
    return mFramebuffer;
}

HRESULT IDirect3DTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= mLevels.size() || !desc) return D3DERR_INVALIDCALL;
    desc->Format = mFormat;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = mUsage;
    desc->Pool = mPool;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = mLevels[level].width;
    desc->Height = mLevels[level].height;
    return D3D_OK;
}

HRESULT IDirect3DTexture9::LockRect(UINT level, D3DLOCKED_RECT* locked, const void* rect, DWORD flags)
{
    if (level >= mLevels.size() || !locked) return D3DERR_INVALIDCALL;
    Level& l = mLevels[level];
    // Default-pool textures (render targets) have no memory copy and cannot be locked.
    if (mPool == D3DPOOL_DEFAULT || l.locked) return D3DERR_INVALIDCALL;
    UINT left = 0;
    UINT top = 0;
    UINT width = l.width;
    UINT height = l.height;
    if (rect) {
        // A rectangle inside the level, not empty; block-compressed levels are locked whole.
        const D3DRECT& r = *static_cast<const D3DRECT*>(rect);
        if (D3D9Formats::isCompressed(mFormat) || r.x1 < 0 || r.y1 < 0 || r.x2 <= r.x1 || r.y2 <= r.y1 ||
            static_cast<UINT>(r.x2) > l.width || static_cast<UINT>(r.y2) > l.height)
            return D3DERR_INVALIDCALL;
        left = static_cast<UINT>(r.x1);
        top = static_cast<UINT>(r.y1);
        width = static_cast<UINT>(r.x2 - r.x1);
        height = static_cast<UINT>(r.y2 - r.y1);
    }
    const bool whole = width == l.width && height == l.height;
    l.lockLeft = left;
    l.lockTop = top;
    l.lockWidth = width;
    l.lockHeight = height;
    // A level held whole in memory (or one that keeps its copy) hands out its rectangle inside that copy.
    l.rectShadow = !whole && l.shadow.empty() && !keepsShadowUnlocked();
    if (l.rectShadow)
        fetchRect(level, flags);
    else if (l.shadow.empty())
        fetchLevel(level, whole ? flags : flags & ~static_cast<DWORD>(D3DLOCK_DISCARD));
    l.locked = true;
    l.lockFlags = flags;
    if (l.rectShadow) {
        locked->Pitch = static_cast<int32_t>(D3D9Formats::pitch(mFormat, width));
        locked->pBits = l.shadow.data();
        return D3D_OK;
    }
    const size_t pitch = D3D9Formats::pitch(mFormat, l.width);
    locked->Pitch = static_cast<int32_t>(pitch);
    locked->pBits = l.shadow.data() + top * pitch + static_cast<size_t>(left) * D3D9Formats::bytesPerTexel(mFormat);
    return D3D_OK;
}

HRESULT IDirect3DTexture9::UnlockRect(UINT level)
{
    if (level >= mLevels.size() || !mLevels[level].locked) return D3DERR_INVALIDCALL;
    Level& l = mLevels[level];
    l.locked = false;
    if (!(l.lockFlags & D3DLOCK_READONLY)) uploadLevel(level);
    dropShadowIfUploaded(level);
    return D3D_OK;
}

bool IDirect3DTexture9::keepsShadowUnlocked() const
{
    // Compressed levels would need a compressed read back; the device's OpenGL side can go away.
    return mPool != D3DPOOL_MANAGED || D3D9Formats::isCompressed(mFormat) || !mGlName || !mDevice;
}

void IDirect3DTexture9::fetchLevel(UINT level, DWORD flags)
{
    Level& l = mLevels[level];
    const size_t bytes = D3D9Formats::levelBytes(mFormat, l.width, l.height);
    if (keepsShadowUnlocked()) {
        l.shadow.assign(bytes, 0);
        return;
    }
    if (!borrowLockMemory(l, bytes, flags)) return;
    clearStaleLevel(level);
    mDevice->renderer().flushDrawsUsing(this);
    const plat::GlApi& gl = plat::gl();
    const D3D9GlFormat format = D3D9Formats::glFormat(mFormat);
    gl.BindTexture(GL_TEXTURE_2D, mGlName);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.GetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), format.format, format.type, l.shadow.data());
    mDevice->renderer().invalidateTextures();
}

bool IDirect3DTexture9::borrowLockMemory(Level& l, size_t bytes, DWORD flags)
{
    // The copy goes once OpenGL holds the level again: it borrows the device's scratch memory, already in the
    // process, rather than fresh pages that are faulted in and given back for every picture. What the scratch
    // held is not wanted: emptied first, it is not copied into new memory when the level is larger, and growing
    // it writes nothing.
    l.shadow.swap(mDevice->mLockScratch);
    l.shadow.clear();
    l.shadow.resize(bytes);
    // A discarding lock is written whole by its caller: nothing to clear or read back. A level never written
    // reads as zeros.
    if ((flags & D3DLOCK_DISCARD) && !(flags & D3DLOCK_READONLY)) return false;
    if (!l.uploaded) {
        std::fill(l.shadow.begin(), l.shadow.end(), uint8_t(0));
        return false;
    }
    return true;
}

void IDirect3DTexture9::fetchRect(UINT level, DWORD flags)
{
    Level& l = mLevels[level];
    // A lock that reads sees zeros where nothing was written; a discarding one writes its rectangle whole,
    // and the rest of a stale level is cleared once it is read (noteWritten keeps the rectangle).
    if (!(flags & D3DLOCK_DISCARD) || (flags & D3DLOCK_READONLY)) clearStaleLevel(level);
    const size_t rowBytes = D3D9Formats::pitch(mFormat, l.lockWidth);
    if (!borrowLockMemory(l, rowBytes * l.lockHeight, flags)) return;
    // The level read back whole, its rectangle's rows taken from it.
    mDevice->renderer().flushDrawsUsing(this);
    const plat::GlApi& gl = plat::gl();
    const D3D9GlFormat format = D3D9Formats::glFormat(mFormat);
    const size_t levelPitch = D3D9Formats::pitch(mFormat, l.width);
    D3D9LockBytes all(D3D9Formats::levelBytes(mFormat, l.width, l.height));
    gl.BindTexture(GL_TEXTURE_2D, mGlName);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.GetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), format.format, format.type, all.data());
    const size_t leftBytes = static_cast<size_t>(l.lockLeft) * D3D9Formats::bytesPerTexel(mFormat);
    for (UINT row = 0; row < l.lockHeight; ++row)
        std::copy_n(all.data() + (l.lockTop + row) * levelPitch + leftBytes, rowBytes,
                    l.shadow.data() + row * rowBytes);
    mDevice->renderer().invalidateTextures();
}

void IDirect3DTexture9::giveBackLockMemory(D3D9LockBytes& bytes)
{
    // Within the limit, the larger memory serves the next lock; the other goes back to the allocator.
    if (bytes.capacity() <= kLockScratchLimit && bytes.capacity() >= mDevice->mLockScratch.capacity())
        bytes.swap(mDevice->mLockScratch);
    D3D9LockBytes().swap(bytes);
}

void IDirect3DTexture9::dropShadowIfUploaded(UINT level)
{
    Level& l = mLevels[level];
    // A rectangle's copy goes whatever the lock was: the level is whole in OpenGL or in no copy at all.
    if (!l.rectShadow && (!l.uploaded || keepsShadowUnlocked())) return;
    l.rectShadow = false;
    // The OpenGL texture holds the level: a managed texture keeps no second copy in system memory
    // (a lock reads it back), and the OpenGL context outlives a device reset. The memory serves the next lock.
    giveBackLockMemory(l.shadow);
}

void IDirect3DTexture9::uploadLevel(UINT level)
{
    if (!mGlName || !mDevice) return;
    const plat::GlApi& gl = plat::gl();
    const Level& l = mLevels[level];
    if (l.shadow.empty()) return;
    mDevice->renderer().flushDrawsUsing(this);
    const D3D9GlFormat format = D3D9Formats::glFormat(mFormat);
    gl.BindTexture(GL_TEXTURE_2D, mGlName);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (format.compressed) {
        gl.CompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLenum>(format.internalFormat),
                                static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height), 0,
                                static_cast<GLsizei>(l.shadow.size()), l.shadow.data());
    } else if (l.rectShadow) {
        gl.TexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(l.lockLeft),
                         static_cast<GLint>(l.lockTop), static_cast<GLsizei>(l.lockWidth),
                         static_cast<GLsizei>(l.lockHeight), format.format, format.type, l.shadow.data());
    } else {
        gl.TexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(l.width),
                         static_cast<GLsizei>(l.height), format.format, format.type, l.shadow.data());
    }
    mDevice->renderer().invalidateTextures();
    Level& done = mLevels[level];
    done.uploaded = true;
    if (!done.rectShadow) {
        done.stale = false;
        std::vector<D3DRECT>().swap(done.written);
        return;
    }
    const auto left = static_cast<int32_t>(done.lockLeft);
    const auto top = static_cast<int32_t>(done.lockTop);
    noteWritten(level, D3DRECT{left, top, left + static_cast<int32_t>(done.lockWidth),
                               top + static_cast<int32_t>(done.lockHeight)});
}

HRESULT IDirect3DTexture9::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    if (level >= mLevels.size() || !surface) return D3DERR_INVALIDCALL;
    *surface = new IDirect3DSurface9(this, level);
    return D3D_OK;
}
