/*
 * Collects triangles in system memory and draws them from a vertex buffer in as few calls as the
 * ring allows. After beginBatch, the add methods ask makeRoom for space and write at mRingStart +
 * mPending; endBatch copies that range to the same place in the buffer, draws it and moves the
 * ring on. Static meshes bypass this: they are locked, filled, unlocked and drawn directly. All
 * batches of one Shape share the window pointer and a registry, through which their buffers are
 * released and made again around a device loss.
 */
#pragma once
// The member definitions of KBatchD3DBody, included only where a device shape instantiates it.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/EngineLog.h"
#include "engine/render/KBatchGeometry.h"
#include "engine/render/d3d/KBatchD3DBody.h"
#include "engine/render/d3d/KGraphicD3DBody.h"
#include "platform/d3d9/IDirect3DVertexBuffer9.h"

namespace kbatchd3d {

// One row per kind; the stride must equal the size of the matching vertex struct below, because
// buffer offsets use one and offsets in the system copy the other.
struct Kind {
    const char* name;
    DWORD fvf;
    UINT stride;
    DWORD usage;
};

// Indexed by mKind, so the row order is fixed. The two ring kinds need D3DUSAGE_DYNAMIC for the
// discard and no-overwrite locks in endBatch; the static kind locks without flags.
constexpr Kind kKinds[3] = {
    {"DYNTL", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY},
    {"DYNL", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY},
    {"STAT3D", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32, D3DUSAGE_WRITEONLY},
};

// Copied to the buffer as raw bytes, so the field order must follow the vertex format: seven
// 4-byte fields make the 28-byte stride.
struct TransformedVertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};

struct PlainVertex {
    float x, y, z;
    DWORD color;
    float u, v;
};

// Eight floats, 32 bytes, with no colour field: a static mesh has normals instead.
struct StaticVertex {
    float x, y, z, nx, ny, nz, u, v;
};

// Channels are expected in 0 to 1. The fraction is cut off, so 0.5 gives 127, and the mask keeps
// the low eight bits without clamping.
inline DWORD argb(float red, float green, float blue, float alpha)
{
    auto channel = [](float v) { return static_cast<DWORD>(static_cast<int32_t>(v * 255.0f) & 0xFF); };
    return (channel(alpha) << 24) | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

}  // namespace kbatchd3d

template <class Shape>
typename Shape::Window* KBatchD3DBody<Shape>::sWindow = nullptr;

template <class Shape>
typename Shape::Device* KBatchD3DBody<Shape>::device()
{
    return sWindow ? sWindow->device() : nullptr;
}

template <class Shape>
bool KBatchD3DBody<Shape>::deviceLost()
{
    // Having no window counts as lost, so the drawing paths need only this one test.
    return !sWindow || sWindow->isResetting();
}

// Pictures and batches are made and deleted on the loader threads as well as the main thread: the
// registry's links change only under this lock, and the main thread's walks hold it too.
template <class Shape>
std::recursive_mutex& KBatchD3DBody<Shape>::registryLock()
{
    static std::recursive_mutex lock;
    return lock;
}

template <class Shape>
KList<KBatchD3DBody<Shape>>& KBatchD3DBody<Shape>::registry()
{
    static KList<KBatchD3DBody<Shape>> list;
    return list;
}

template <class Shape>
KBatchD3DBody<Shape>::KBatchD3DBody()
{
    {
        std::lock_guard<std::recursive_mutex> hold(registryLock());
        registry().append(this);
    }
}

template <class Shape>
KBatchD3DBody<Shape>::~KBatchD3DBody()
{
    freeBuffer();
    {
        std::lock_guard<std::recursive_mutex> hold(registryLock());
        registry().unlink(this);
    }
}

template <class Shape>
void KBatchD3DBody<Shape>::setDevice(Window* window)
{
    sWindow = window;
}

// Default-pool buffers must be gone before a Direct3D 9 device can be reset. Capacity, kind and
// the system copies stay, which is what lets restoreAll build the buffers again.
template <class Shape>
void KBatchD3DBody<Shape>::releaseAll()
{
    std::lock_guard<std::recursive_mutex> registryHold0(registryLock());
    for (KBatchD3DBody<Shape>* b = registry().head; b; b = KList<KBatchD3DBody<Shape>>::after(b)) {
        // Set whatever the kind; it matters for static meshes, whose vertices have no system copy
        // here and must be filled in again by their owner.
        b->mStaticLost = true;
        if (b->mLocked && b->mVertexBuffer) b->mVertexBuffer->Unlock();
        b->mLocked = nullptr;
        if (b->mVertexBuffer) b->mVertexBuffer->Release();
        b->mVertexBuffer = nullptr;
    }
}

// Brings back the buffers but not their contents: ring batches write new vertices anyway, and
// static ones report the loss through takeStaticLost.
template <class Shape>
void KBatchD3DBody<Shape>::restoreAll()
{
    std::lock_guard<std::recursive_mutex> registryHold1(registryLock());
    for (KBatchD3DBody<Shape>* b = registry().head; b; b = KList<KBatchD3DBody<Shape>>::after(b))
        b->createVertexBuffer();
}

// Moving the ring to 0 makes the next flush a discarding one. A batch still open here loses its
// pending vertices, so endBatch must come before the new frame.
template <class Shape>
void KBatchD3DBody<Shape>::newFrame()
{
    std::lock_guard<std::recursive_mutex> registryHold2(registryLock());
    for (KBatchD3DBody<Shape>* b = registry().head; b; b = KList<KBatchD3DBody<Shape>>::after(b)) {
        b->mRingStart = 0;
        b->mBegun = false;
    }
}

template <class Shape>
void KBatchD3DBody<Shape>::createVertexBuffer()
{
    // The kind is -1 until allocateVertices has accepted a request, and it serves as a table index
    // below.
    if (mCapacity == 0 || mKind < 0) return;
    if (mVertexBuffer) {
        if (mLocked) mVertexBuffer->Unlock();
        mLocked = nullptr;
        mVertexBuffer->Release();
        mVertexBuffer = nullptr;
    }
    if (!device()) return;
    const kbatchd3d::Kind& kind = kbatchd3d::kKinds[mKind];
    // The product fits in 32 bits because allocateVertices has already checked it.
    const HRESULT hr = Shape::createVertexBuffer(device(), static_cast<UINT>(mCapacity) * kind.stride, kind.usage,
                                                 kind.fvf, D3DPOOL_DEFAULT, &mVertexBuffer);
    // Without a buffer, beginBatch and drawStatic do nothing, so a failure here shows as missing
    // pictures and this log line.
    if (FAILED(hr)) {
        mVertexBuffer = nullptr;
        EngineLog("%sCreateVertexBuffer returned 0x%X for %d %s vertices, error", Shape::kLog,
                  static_cast<unsigned>(hr), mCapacity, kind.name);
    }
}

// True means the request was valid, not that a vertex buffer exists. The old buffer is freed even
// when the new request is refused. For kind 0 the size limit works out at 153391689 vertices of 28
// bytes.
template <class Shape>
bool KBatchD3DBody<Shape>::allocateVertices(int32_t count, int32_t kind)
{
    freeBuffer();
    if (kind < 0 || kind > 2 || count < 0) return false;
    // Capacity times the vertex size must stay within 32 bits.
    if (static_cast<uint64_t>(count) * kbatchd3d::kKinds[kind].stride > 0xFFFFFFFFu) return false;
    if (kind == 0) mTransformedCopy.assign(static_cast<std::size_t>(count) * sizeof(kbatchd3d::TransformedVertex), 0);
    if (kind == 1) mPlainCopy.assign(static_cast<std::size_t>(count) * sizeof(kbatchd3d::PlainVertex), 0);
    mCapacity = count;
    mKind = kind;
    mRingStart = mPending = 0;
    mBegun = false;
    createVertexBuffer();
    return true;
}

template <class Shape>
void KBatchD3DBody<Shape>::freeBuffer()
{
    if (mVertexBuffer) {
        if (mLocked) mVertexBuffer->Unlock();
        mVertexBuffer->Release();
    }
    mLocked = nullptr;
    mVertexBuffer = nullptr;
    mTransformedCopy.clear();
    mPlainCopy.clear();
    // clear alone would keep the memory reserved.
    mTransformedCopy.shrink_to_fit();
    mPlainCopy.shrink_to_fit();
}

template <class Shape>
void KBatchD3DBody<Shape>::beginBatch(KGraphic* picture)
{
    // The cast gives null for a null picture and for one that belongs to another back end; the
    // batch is then not opened.
    auto* d3d = dynamic_cast<Picture*>(picture);
    if (!d3d || !mVertexBuffer || !dynamic()) return;
    mPicture = d3d;
    mTextureWidth = d3d->getTextureWidth();
    mTextureHeight = d3d->getTextureHeight();
    // Factors that turn texel positions into 0 to 1 coordinates: on a 256 wide texture, 64 becomes
    // 0.25. An empty size falls back to 1 to avoid dividing by zero.
    mInverseWidth = mTextureWidth > 0 ? 1.0f / mTextureWidth : 1.0f;
    mInverseHeight = mTextureHeight > 0 ? 1.0f / mTextureHeight : 1.0f;
    // Vertices from an earlier begin that were never flushed are dropped here.
    mPending = 0;
    mPendingExact = true;
    mPendingOpaque = true;
    mBegun = true;
}

template <class Shape>
void KBatchD3DBody<Shape>::endBatch()
{
    // An open batch with nothing pending returns here and stays open.
    if (!mBegun || mPending <= 0) return;
    Picture::resetWorldIfChanged();
    // Pre-transformed vertices land on whole pixels unless the letterbox correction scales or shifts them.
    const bool unscaled = !Picture::screenCorrectionEnabled() ||
                          (Picture::screenCorrectionScale() == 1.0f &&
                           Picture::screenCorrectionOffsetX() == std::floor(Picture::screenCorrectionOffsetX()) &&
                           Picture::screenCorrectionOffsetY() == std::floor(Picture::screenCorrectionOffsetY()));
    // Transformed vertices land on whole pixels when the world view is plain.
    const bool plainView = Picture::window() && Picture::window()->drawsPixelExact();
    // One bind serves the whole draw call, so a single inexact or translucent primitive decides
    // for all the pending ones.
    mPicture->bindForBatch(mPendingExact && (mKind == 0 ? unscaled : plainView), mPendingOpaque);
    mPendingExact = true;
    mPendingOpaque = true;
    Device* d = device();
    if (mVertexBuffer && d && !deviceLost()) {
        const kbatchd3d::Kind& kind = kbatchd3d::kKinds[mKind];
        void* memory = nullptr;
        // Past the start, the no-overwrite lock promises to leave alone the vertices that earlier
        // draws may still be reading. At 0 the discard lock asks for fresh memory, so the card
        // need not be waited for.
        const DWORD flags = mRingStart > 0 ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
        if (SUCCEEDED(mVertexBuffer->Lock(0, 0, &memory, flags)) && memory) {
            const uint8_t* copy = mKind == 0 ? mTransformedCopy.data() : mPlainCopy.data();
            const std::size_t offset = static_cast<std::size_t>(mRingStart) * kind.stride;
            std::memcpy(static_cast<uint8_t*>(memory) + offset, copy + offset,
                        static_cast<std::size_t>(mPending) * kind.stride);
            mVertexBuffer->Unlock();
            if (!deviceLost()) {
                Shape::setVertexFormat(d, kind.fvf);
                Shape::setStreamSource(d, mVertexBuffer, kind.stride);
                d->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(mRingStart), static_cast<UINT>(mPending / 3));
            }
            // A flush that ends exactly at the capacity wraps to 0 and so discards next time: with
            // 12 places, start 6 and 6 pending, (6 + 6) % 12 = 0.
            mRingStart = (mRingStart + mPending) % mCapacity;
            mPending = 0;
        }
    }
    mBegun = false;
}

// Callers must work out their write position after this call, since a flush changes both
// mRingStart and mPending. A primitive larger than the whole buffer is refused.
template <class Shape>
bool KBatchD3DBody<Shape>::makeRoom(int32_t n)
{
    if (!mBegun || !dynamic()) return false;
    if (mCapacity < n) return false;
    if (mCapacity < mRingStart + mPending + n) {
        Picture* picture = mPicture;
        endBatch();
        // A draw call needs its vertices in one run, so the unused tail is skipped. With capacity
        // 10, start 6 and 3 pending, a quad would need 15 places: the 3 are drawn and the quad
        // starts at 0.
        mRingStart = 0;
        beginBatch(picture);
        if (!mBegun) return false;
    }
    return true;
}

// The index counts vertices in the system copy and is not checked; makeRoom must have granted the
// place first.
template <class Shape>
void KBatchD3DBody<Shape>::writeVertex(int32_t index, float x, float y, float z, float rhw, DWORD color, float u,
                                       float v)
{
    if ((color >> 24) != 0xFF) mPendingOpaque = false;
    // Texel centres meet pixel centres half a pixel up and left.
    x -= 0.5f;
    y -= 0.5f;
    if (mKind == 0) {
        if (Picture::screenCorrectionEnabled()) {
            // The half-pixel shift is scaled too: with scale 2 and offset 10, x = 100 becomes 2 *
            // 99.5 + 10 = 209.
            const float s = Picture::screenCorrectionScale();
            x = s * x + Picture::screenCorrectionOffsetX();
            y = s * y + Picture::screenCorrectionOffsetY();
        }
        const kbatchd3d::TransformedVertex vertex{x, y, z, rhw, color, u, v};
        std::memcpy(mTransformedCopy.data() + static_cast<std::size_t>(index) * sizeof vertex, &vertex, sizeof vertex);
    } else {
        // This kind stores y negated, so y = 20 ends up as -19.5. Its z is written as 0, and rhw
        // has no place in the layout.
        const kbatchd3d::PlainVertex vertex{x, -y, 0.0f, color, u, v};
        std::memcpy(mPlainCopy.data() + static_cast<std::size_t>(index) * sizeof vertex, &vertex, sizeof vertex);
    }
}

// Gives the values as stored, after the half-pixel shift, correction and negated y. The index must
// lie within the capacity; for kind 2 the outputs are left untouched.
template <class Shape>
void KBatchD3DBody<Shape>::vertexAt(int32_t index, float* xyzw, DWORD* color, float* uv) const
{
    if (mKind == 0) {
        kbatchd3d::TransformedVertex vertex;
        std::memcpy(&vertex, mTransformedCopy.data() + static_cast<std::size_t>(index) * sizeof vertex, sizeof vertex);
        xyzw[0] = vertex.x, xyzw[1] = vertex.y, xyzw[2] = vertex.z, xyzw[3] = vertex.rhw;
        *color = vertex.color;
        uv[0] = vertex.u, uv[1] = vertex.v;
    } else if (mKind == 1) {
        kbatchd3d::PlainVertex vertex;
        std::memcpy(&vertex, mPlainCopy.data() + static_cast<std::size_t>(index) * sizeof vertex, sizeof vertex);
        xyzw[0] = vertex.x, xyzw[1] = vertex.y, xyzw[2] = vertex.z, xyzw[3] = 0;
        *color = vertex.color;
        uv[0] = vertex.u, uv[1] = vertex.v;
    }
}

template <class Shape>
const KGraphicCommon* KBatchD3DBody<Shape>::boundPicture() const
{
    return mPicture;
}

template <class Shape>
void KBatchD3DBody<Shape>::addCorners(const KBatchQuad& quad, const Colour& colour)
{
    addQuadCorners(quad, kbatchd3d::argb(colour.r, colour.g, colour.b, colour.a));
}

template <class Shape>
void KBatchD3DBody<Shape>::addQuadCorners(const KBatchQuad& quad, DWORD color)
{
    if (!makeRoom(6)) return;
    if (!mBlitExact) mPendingExact = false;
    // (P1, P2, P4) and (P2, P3, P4).
    static const int kOrder[6] = {0, 1, 3, 1, 2, 3};
    // Read only after makeRoom, which may have flushed and moved the ring.
    const int32_t base = mRingStart + mPending;
    for (int i = 0; i < 6; ++i) {
        const KBatchCorner& c = quad.p[kOrder[i]];
        writeVertex(base + i, c.x, c.y, 0.0f, 1.0f, color, c.u, c.v);
    }
    mPending += 6;
}

template <class Shape>
void KBatchD3DBody<Shape>::addTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float red,
                                       float green, float blue, float alpha)
{
    // Alpha is tested first, so an invisible triangle never forces a flush.
    if (alpha <= 0.0f || !makeRoom(3)) return;
    mPendingExact = false;
    const DWORD color = kbatchd3d::argb(red, green, blue, alpha);
    const int32_t base = mRingStart + mPending;
    // All three corners share texture coordinate (0, 0), so no picture detail is spread over the
    // triangle.
    writeVertex(base, x1, y1, 0, 1, color, 0, 0);
    writeVertex(base + 1, x2, y2, 0, 1, color, 0, 0);
    writeVertex(base + 2, x3, y3, 0, 1, color, 0, 0);
    mPending += 3;
}

template <class Shape>
void KBatchD3DBody<Shape>::addRect(float x1, float y1, float x2, float y2, float red, float green, float blue,
                                   float alpha)
{
    if (alpha <= 0.0f) return;
    addQuadCorners(KBatchGeometry::rect(x1, y1, x2, y2), kbatchd3d::argb(red, green, blue, alpha));
}

template <class Shape>
void KBatchD3DBody<Shape>::addPerspectiveTriangle(const float* uv, const float* xyzw, const Colour* colours)
{
    // Both dynamic kinds take them: vertices that go through the device transforms keep x and y, as
    // OpenGL's triangles do. They carry no w, so there the texture is spread without perspective: exact for
    // the flat (w = 1) triangles the widgets draw into their quad batches.
    if (!makeRoom(3)) return;
    mPendingExact = false;
    const int32_t base = mRingStart + mPending;
    for (int i = 0; i < 3; ++i) {
        const float* p = xyzw + i * 4;
        // The device wants the reciprocal of w: both 2 and -2 give 0.5. A w of 0 has no finite
        // reciprocal, so callers must not pass it.
        const float rhw = std::fabs(1.0f / p[3]);
        // Here u and v arrive in texels and are scaled by the bound picture's size, while quad
        // corners are written as they come.
        writeVertex(base + i, p[0], p[1], p[2], rhw,
                    kbatchd3d::argb(colours[i].r, colours[i].g, colours[i].b, colours[i].a), uv[i * 2] * mInverseWidth,
                    uv[i * 2 + 1] * mInverseHeight);
    }
    mPending += 3;
}

// If the lock fails, mLocked stays null and setStaticVertex ignores its calls. While the lock is
// held, drawStatic draws nothing.
template <class Shape>
void KBatchD3DBody<Shape>::lockStatic()
{
    if (mKind != 2 || !mVertexBuffer || mLocked) return;
    void* memory = nullptr;
    if (SUCCEEDED(mVertexBuffer->Lock(0, 0, &memory, 0))) mLocked = static_cast<uint8_t*>(memory);
}

// Reversing each triangle flips its winding: indices 3, 4 and 5 go to places 5, 4 and 3. With a
// capacity of 4, index 3 would land on 5 and is dropped.
template <class Shape>
void KBatchD3DBody<Shape>::setStaticVertex(int32_t index, float x, float y, float z, float nx, float ny, float nz,
                                           float u, float v)
{
    if (index < 0 || index >= mCapacity || !mLocked) return;
    // The three vertices of each triangle are stored in reverse order.
    const int32_t position = 3 * (index / 3) + 2 - (index % 3);
    // In an incomplete last triangle the reversed place can lie past the buffer: nothing is written.
    if (position >= mCapacity) return;
    const kbatchd3d::StaticVertex vertex{x, y, z, nx, ny, nz, u, v};
    std::memcpy(mLocked + static_cast<std::size_t>(position) * sizeof vertex, &vertex, sizeof vertex);
}

template <class Shape>
void KBatchD3DBody<Shape>::unlockStatic()
{
    if (!mLocked) return;
    // A set mLocked implies a live buffer, since every place that drops the buffer clears both
    // pointers.
    mVertexBuffer->Unlock();
    mLocked = nullptr;
}

// Meant for kind 2 batches: format and stride come from that table row whatever mKind holds. first
// should be a multiple of 3, or the draw starts in the middle of a triangle.
template <class Shape>
void KBatchD3DBody<Shape>::drawStatic(int32_t first, int32_t count, KGraphic* picture)
{
    auto* d3d = dynamic_cast<Picture*>(picture);
    if (first < 0) first = 0;
    if (first >= mCapacity) return;
    // Trims the range to the buffer: with capacity 12, first 6 and count 9, 6 vertices remain,
    // which makes two triangles.
    if (first + count >= mCapacity) count = mCapacity - first;
    Device* d = device();
    if (!d || deviceLost() || mLocked || count < 1 || !mVertexBuffer || !d3d || count / 3 < 1) return;
    d3d->bindForBatch();
    Shape::setVertexFormat(d, kbatchd3d::kKinds[2].fvf);
    Shape::setStreamSource(d, mVertexBuffer, kbatchd3d::kKinds[2].stride);
    d->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(first), static_cast<UINT>(count / 3));
}

// Reading clears the flag, so a loss is reported once; a caller that gets true must fill the mesh
// again before drawing it.
template <class Shape>
bool KBatchD3DBody<Shape>::takeStaticLost()
{
    const bool lost = mStaticLost;
    mStaticLost = false;
    return lost;
}
