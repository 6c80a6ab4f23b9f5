#include "platform/d3d9/D3D9TexturePool.h"

#include <GL/glext.h>

#include "platform/window/GlApi.h"

D3D9TexturePool::Storage D3D9TexturePool::take(const Shape& shape)
{
    for (size_t i = mEntries.size(); i-- > 0;) {
        if (!(mEntries[i].shape == shape)) continue;
        const Storage storage = mEntries[i].storage;
        mBytes -= mEntries[i].bytes;
        mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(i));
        return storage;
    }
    return Storage{};
}

bool D3D9TexturePool::keep(const Shape& shape, Storage storage, uint64_t bytes)
{
    if (bytes > mLimit) {
        destroy(storage);
        return true;
    }
    const size_t before = mEntries.size();
    while (mBytes + bytes > mLimit) dropOldest();
    mEntries.push_back(Entry{shape, storage, bytes, mPresents});
    mBytes += bytes;
    return mEntries.size() <= before;
}

bool D3D9TexturePool::presented()
{
    ++mPresents;
    const size_t before = mEntries.size();
    while (!mEntries.empty() && mPresents - mEntries.front().keptAt >= mKeptPresents) dropOldest();
    return mEntries.size() != before;
}

void D3D9TexturePool::clear()
{
    while (!mEntries.empty()) dropOldest();
}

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
