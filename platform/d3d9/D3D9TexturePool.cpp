/*
 * Keeps released texture storage in mEntries, ordered by when it was kept, with mBytes as the sum
 * of the entries' bytes. Storage enters at the back through keep; take searches from the back,
 * while the byte limit and the age limit remove from the front. The static functions touch no pool
 * state, so another thread with its own current context can call them.
 */
#include "platform/d3d9/D3D9TexturePool.h"

#include <GL/glext.h>

#include <algorithm>

#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/window/GlApi.h"

D3D9TexturePool::Storage D3D9TexturePool::take(const Shape& shape)
{
    // Counting down finds the newest match first, and the test before the decrement keeps the
    // unsigned index from wrapping on an empty pool.
    for (size_t i = mEntries.size(); i-- > 0;) {
        if (!(mEntries[i].shape == shape)) continue;
        const Storage storage = mEntries[i].storage;
        mBytes -= mEntries[i].bytes;
        mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(i));
        return storage;
    }
    return Storage{};
}

bool D3D9TexturePool::keep(const Shape& shape, Storage storage, uint64_t bytes, bool madeAhead)
{
    // Storage over the limit would empty the pool and still not fit. Past this test the eviction
    // loop must end, at the latest when nothing is kept.
    if (bytes > mLimit) {
        destroy(storage);
        return true;
    }
    const size_t before = mEntries.size();
    while (mBytes + bytes > mLimit) dropOldest();
    mEntries.push_back(Entry{shape, storage, bytes, mPresents, madeAhead});
    mBytes += bytes;
    // One entry was added, so the size grows unless something was dropped: 5 becomes 6 with no
    // eviction, and stays 5 after one.
    return mEntries.size() <= before;
}

bool D3D9TexturePool::presented()
{
    // With a limit of 3 presents, storage kept at present 10 goes at present 13. Entries are in
    // order of keptAt, so looking at the front is enough.
    ++mPresents;
    const size_t before = mEntries.size();
    while (!mEntries.empty() && mPresents - mEntries.front().keptAt >= mKeptPresents) dropOldest();
    return mEntries.size() != before;
}

bool D3D9TexturePool::setAside(const Shape& shape)
{
    for (size_t i = mEntries.size(); i-- > 0;) {
        // Entries already marked are passed over, so two textures to come need two separate
        // entries. Marking changes neither position nor age.
        if (mEntries[i].madeAhead || !(mEntries[i].shape == shape)) continue;
        mEntries[i].madeAhead = true;
        return true;
    }
    return false;
}

bool D3D9TexturePool::dropMadeAhead()
{
    const size_t before = mEntries.size();
    // Going backwards, an erase shifts only entries already visited.
    for (size_t i = mEntries.size(); i-- > 0;) {
        if (!mEntries[i].madeAhead) continue;
        destroy(mEntries[i].storage);
        mBytes -= mEntries[i].bytes;
        mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return mEntries.size() != before;
}

void D3D9TexturePool::clear()
{
    while (!mEntries.empty()) dropOldest();
}

// Needs at least one entry; the callers' loops make sure of that.
void D3D9TexturePool::dropOldest()
{
    destroy(mEntries.front().storage);
    mBytes -= mEntries.front().bytes;
    mEntries.erase(mEntries.begin());
}

void D3D9TexturePool::destroy(const Storage& storage)
{
    const plat::GlApi& gl = plat::gl();
    if (storage.framebuffer) gl.DeleteFramebuffers(1, &storage.framebuffer);
    if (storage.texture) gl.DeleteTextures(1, &storage.texture);
}

D3D9TexturePool::Storage D3D9TexturePool::allocate(const Shape& shape)
{
    const D3D9GlFormat format = D3D9Formats::glFormat(shape.format);
    // Zero levels would also set the maximum level below to -1.
    if (format.compressed || shape.levels == 0) return Storage{};
    const plat::GlApi& gl = plat::gl();
    // Reads off an error left by earlier calls, which the check at the end would take for a failed
    // allocation.
    gl.GetError();
    Storage storage;
    gl.GenTextures(1, &storage.texture);
    gl.BindTexture(GL_TEXTURE_2D, storage.texture);
    // Three levels give a maximum of 2. With OpenGL's default of 1000, a chain that stops before
    // 1x1 would be incomplete for mipmapped filtering.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(shape.levels) - 1);
    UINT w = shape.width;
    UINT h = shape.height;
    for (UINT i = 0; i < shape.levels; ++i) {
        gl.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), format.internalFormat, static_cast<GLsizei>(w),
                      static_cast<GLsizei>(h), 0, format.format, format.type, nullptr);
        w = std::max<UINT>(w / 2, 1);
        h = std::max<UINT>(h / 2, 1);
    }
    D3D9TestHooks::spoilNewStorage(shape.width, shape.height, shape.levels, shape.format);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    if (gl.GetError() != GL_NO_ERROR) {
        destroy(storage);
        return Storage{};
    }
    // The framebuffer is still 0 here, for render target shapes too.
    return storage;
}

// Uses the same halving as allocate, so a 4x4 shape of 3 levels adds up 4x4, 2x2 and 1x1.
uint64_t D3D9TexturePool::bytesOf(const Shape& shape)
{
    uint64_t bytes = 0;
    UINT w = shape.width;
    UINT h = shape.height;
    for (UINT i = 0; i < shape.levels; ++i) {
        bytes += D3D9Formats::levelBytes(shape.format, w, h);
        w = std::max<UINT>(w / 2, 1);
        h = std::max<UINT>(h / 2, 1);
    }
    return bytes;
}
