/*
 * Gathers 2D triangles in a system-memory copy, then uploads and draws them through a Direct3D 9
 * vertex buffer; a third kind of batch holds fixed 3D geometry written straight into its buffer. A
 * dynamic batch runs beginBatch, the add calls, then endBatch, and successive batches move through
 * the buffer as a ring until it is full or newFrame rewinds it. A static batch runs lockStatic,
 * setStaticVertex, unlockStatic, then drawStatic. Batches share one window pointer and one
 * registry, through which releaseAll and restoreAll drop and remake the buffers around a device
 * reset.
 */
#include "engine/render/d3d9/KBatchD3D9.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/EngineLog.h"
#include "engine/render/KBatchGeometry.h"
#include "engine/render/d3d9/KGraphicD3D9.h"
#include "engine/render/d3d9/KWindowD3D9.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DVertexBuffer9.h"

namespace {

// One row per batch kind, indexed by mKind; the name is used only in the log.
struct Kind {
    const char* name;
    DWORD fvf;
    UINT stride;
    DWORD usage;
};

// Each stride must equal the size of the matching vertex struct below: 28, 24 and 32 bytes. Kinds
// 0 and 1 are refilled while drawing, hence dynamic; kind 2 is filled once and drawn many times.
const Kind kKinds[3] = {
    {"DYNTL", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY},
    {"DYNL", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY},
    {"STAT3D", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32, D3DUSAGE_WRITEONLY},
};

// The vertex format fixes the field order: position, rhw, colour, texture coordinates. Having rhw
// makes Direct3D take the position as screen pixels and skip its transforms.
struct TransformedVertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};

// Without rhw, these positions still pass through the device's world, view and projection
// transforms.
struct PlainVertex {
    float x, y, z;
    DWORD color;
    float u, v;
};

struct StaticVertex {
    float x, y, z, nx, ny, nz, u, v;
};

KWindowD3D9* gWindow = nullptr;

IDirect3DDevice9* device()
{
    return gWindow ? gWindow->device() : nullptr;
}

// Having no window counts as lost, so drawing stops both before setDevice and during a reset.
bool deviceLost()
{
    return !gWindow || gWindow->isResetting();
}

// Channels are expected in 0 to 1. The product is truncated and masked, not clamped: 0.5 gives
// 127, while 1.5 gives 382 and wraps to 126.
DWORD argb(float red, float green, float blue, float alpha)
{
    auto channel = [](float v) { return static_cast<DWORD>(static_cast<int32_t>(v * 255.0f) & 0xFF); };
    return (channel(alpha) << 24) | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

}  // namespace

// Pictures and batches are made and deleted on the loader threads as well as the main thread: the
// registry's links change only under this lock, and the main thread's walks hold it too.
std::recursive_mutex& KBatchD3D9::registryLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Like the lock, the list is built on first use, so a batch constructed during static
// initialisation already finds it.
KList<KBatchD3D9>& KBatchD3D9::registry()
{
    static KList<KBatchD3D9> list;
    return list;
}

KBatchD3D9::KBatchD3D9()
{
    {
        std::lock_guard<std::recursive_mutex> hold(registryLock());
        registry().append(this);
    }
}

KBatchD3D9::~KBatchD3D9()
{
    freeBuffer();
    {
        std::lock_guard<std::recursive_mutex> hold(registryLock());
        registry().unlink(this);
    }
}

// Makes no buffers itself: a batch allocated while there was no device gets its buffer from
// restoreAll.
void KBatchD3D9::setDevice(KWindowD3D9* window)
{
    gWindow = window;
}

// Buffers in the default pool must all be released before the device can be reset. The
// system-memory copies stay, but static vertices exist only in the buffer, so the lost flag tells
// their owner to write them again.
void KBatchD3D9::releaseAll()
{
    std::lock_guard<std::recursive_mutex> registryHold0(registryLock());
    for (KBatchD3D9* b = registry().head; b; b = KList<KBatchD3D9>::after(b)) {
        b->mStaticLost = true;
        if (b->mLocked && b->mVertexBuffer) b->mVertexBuffer->Unlock();
        b->mLocked = nullptr;
        if (b->mVertexBuffer) b->mVertexBuffer->Release();
        b->mVertexBuffer = nullptr;
    }
}

// The new buffers come back empty; a static batch must be refilled before it is drawn.
void KBatchD3D9::restoreAll()
{
    std::lock_guard<std::recursive_mutex> registryHold1(registryLock());
    for (KBatchD3D9* b = registry().head; b; b = KList<KBatchD3D9>::after(b)) b->createVertexBuffer();
}

// Rewinding to 0 makes the next upload discard the old buffer contents. A batch still open is
// closed without being drawn, and its vertices are forgotten at the next beginBatch.
void KBatchD3D9::newFrame()
{
    std::lock_guard<std::recursive_mutex> registryHold2(registryLock());
    for (KBatchD3D9* b = registry().head; b; b = KList<KBatchD3D9>::after(b)) {
        b->mRingStart = 0;
        b->mBegun = false;
    }
}

void KBatchD3D9::createVertexBuffer()
{
    // A batch that has never been given a size and kind has nothing to create.
    if (mCapacity == 0 || mKind < 0) return;
    if (mVertexBuffer) {
        if (mLocked) mVertexBuffer->Unlock();
        mLocked = nullptr;
        mVertexBuffer->Release();
        mVertexBuffer = nullptr;
    }
    if (!device()) return;
    const Kind& kind = kKinds[mKind];
    const HRESULT hr = device()->CreateVertexBuffer(static_cast<UINT>(mCapacity) * kind.stride, kind.usage, kind.fvf,
                                                    D3DPOOL_DEFAULT, &mVertexBuffer, nullptr);
    if (FAILED(hr)) {
        mVertexBuffer = nullptr;
        EngineLog("D3D9: CreateVertexBuffer returned 0x%X for %d %s vertices, error", static_cast<unsigned>(hr),
                  mCapacity, kind.name);
    }
}

// True means the size and kind were accepted, not that a buffer exists: without a device, or when
// creation fails, the batch stays undrawable until restoreAll succeeds.
bool KBatchD3D9::allocateVertices(int32_t count, int32_t kind)
{
    freeBuffer();
    if (kind < 0 || kind > 2 || count < 0) return false;
    // Capacity times the vertex size must stay within 32 bits.
    if (static_cast<uint64_t>(count) * kKinds[kind].stride > 0xFFFFFFFFu) return false;
    // Dynamic vertices are composed here and copied over in endBatch, so vertexAt never has to
    // read the write-only buffer. Kind 2 has no such copy.
    if (kind == 0) mTransformedCopy.assign(static_cast<std::size_t>(count) * sizeof(TransformedVertex), 0);
    if (kind == 1) mPlainCopy.assign(static_cast<std::size_t>(count) * sizeof(PlainVertex), 0);
    mCapacity = count;
    mKind = kind;
    mRingStart = mPending = 0;
    mBegun = false;
    createVertexBuffer();
    return true;
}

void KBatchD3D9::freeBuffer()
{
    if (mVertexBuffer) {
        if (mLocked) mVertexBuffer->Unlock();
        mVertexBuffer->Release();
    }
    mLocked = nullptr;
    mVertexBuffer = nullptr;
    mTransformedCopy.clear();
    mPlainCopy.clear();
    mTransformedCopy.shrink_to_fit();
    mPlainCopy.shrink_to_fit();
}

// With a picture of another back end, no buffer or a static kind, nothing is opened and later add
// calls are dropped. The picture must live until endBatch, which binds it.
void KBatchD3D9::beginBatch(KGraphic* picture)
{
    auto* d3d = dynamic_cast<KGraphicD3D9*>(picture);
    if (!d3d || !mVertexBuffer || !dynamic()) return;
    mPicture = d3d;
    mTextureWidth = d3d->getTextureWidth();
    mTextureHeight = d3d->getTextureHeight();
    // A zero size falls back to 1 to avoid dividing by zero.
    mInverseWidth = mTextureWidth > 0 ? 1.0f / mTextureWidth : 1.0f;
    mInverseHeight = mTextureHeight > 0 ? 1.0f / mTextureHeight : 1.0f;
    mPending = 0;
    mPendingExact = true;
    mBegun = true;
}

void KBatchD3D9::endBatch()
{
    if (!mBegun || mPending <= 0) return;
    KGraphicD3D9::resetWorldIfChanged();
    // Pre-transformed vertices land on whole pixels unless the letterbox correction scales or shifts them.
    const bool unscaled =
        !KGraphicD3D9::screenCorrectionEnabled() ||
        (KGraphicD3D9::screenCorrectionScale() == 1.0f &&
         KGraphicD3D9::screenCorrectionOffsetX() == std::floor(KGraphicD3D9::screenCorrectionOffsetX()) &&
         KGraphicD3D9::screenCorrectionOffsetY() == std::floor(KGraphicD3D9::screenCorrectionOffsetY()));
    // Transformed vertices land on whole pixels when the world view is plain.
    const bool plainView = KGraphicD3D9::window() && KGraphicD3D9::window()->drawsPixelExact();
    // One inexact primitive makes the whole upload inexact. The kind decides which second
    // condition counts, since only kind 0 bypasses the view.
    mPicture->bindForBatch(mPendingExact && (mKind == 0 ? unscaled : plainView));
    mPendingExact = true;
    IDirect3DDevice9* d = device();
    if (mVertexBuffer && d && !deviceLost()) {
        const Kind& kind = kKinds[mKind];
        void* memory = nullptr;
        // NOOVERWRITE promises to leave vertices the GPU may still be reading alone, which holds
        // because writing starts after them. At position 0 that promise would fail, so DISCARD
        // asks for fresh memory instead.
        const DWORD flags = mRingStart > 0 ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
        if (SUCCEEDED(mVertexBuffer->Lock(0, 0, &memory, flags)) && memory) {
            const uint8_t* copy = mKind == 0 ? mTransformedCopy.data() : mPlainCopy.data();
            // The copy and the buffer share one layout, so a single offset serves both.
            const std::size_t offset = static_cast<std::size_t>(mRingStart) * kind.stride;
            std::memcpy(static_cast<uint8_t*>(memory) + offset, copy + offset,
                        static_cast<std::size_t>(mPending) * kind.stride);
            mVertexBuffer->Unlock();
            if (!deviceLost()) {
                d->SetFVF(kind.fvf);
                d->SetStreamSource(0, mVertexBuffer, 0, kind.stride);
                d->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(mRingStart), static_cast<UINT>(mPending / 3));
            }
            // Filling the buffer exactly wraps to 0: with capacity 600, 594 + 6 gives 0, and the
            // next lock discards.
            mRingStart = (mRingStart + mPending) % mCapacity;
            mPending = 0;
        }
    }
    mBegun = false;
}

// Call before computing a write position, because it may flush and move the ring. With capacity
// 100, start 90 and 6 pending, asking for 6 more needs 102, so the pending vertices are drawn and
// the batch reopens at 0 with the same picture.
bool KBatchD3D9::makeRoom(int32_t n)
{
    if (!mBegun || !dynamic()) return false;
    if (mCapacity < n) return false;
    if (mCapacity < mRingStart + mPending + n) {
        KGraphicD3D9* picture = mPicture;
        endBatch();
        mRingStart = 0;
        beginBatch(picture);
        if (!mBegun) return false;
    }
    return true;
}

// The index counts from the start of the copy and is not checked; makeRoom must have granted the
// space.
void KBatchD3D9::writeVertex(int32_t index, float x, float y, float z, float rhw, DWORD color, float u, float v)
{
    // Texel centres meet pixel centres half a pixel up and left.
    x -= 0.5f;
    y -= 0.5f;
    if (mKind == 0) {
        // The correction follows the half-pixel shift: with scale 2 and offset 10, x = 100 becomes
        // 99.5 and then 209.
        if (KGraphicD3D9::screenCorrectionEnabled()) {
            const float s = KGraphicD3D9::screenCorrectionScale();
            x = s * x + KGraphicD3D9::screenCorrectionOffsetX();
            y = s * y + KGraphicD3D9::screenCorrectionOffsetY();
        }
        const TransformedVertex vertex{x, y, z, rhw, color, u, v};
        std::memcpy(mTransformedCopy.data() + static_cast<std::size_t>(index) * sizeof vertex, &vertex, sizeof vertex);
    } else {
        // Screen y grows downwards and world y upwards, hence the sign change; the given z and rhw
        // are not stored.
        const PlainVertex vertex{x, -y, 0.0f, color, u, v};
        std::memcpy(mPlainCopy.data() + static_cast<std::size_t>(index) * sizeof vertex, &vertex, sizeof vertex);
    }
}

// Returns vertices as stored, so after the half-pixel shift and any correction or y flip. Kind 1
// reports 0 for w, and kind 2 leaves the outputs untouched.
void KBatchD3D9::vertexAt(int32_t index, float* xyzw, DWORD* color, float* uv) const
{
    if (mKind == 0) {
        TransformedVertex vertex;
        std::memcpy(&vertex, mTransformedCopy.data() + static_cast<std::size_t>(index) * sizeof vertex, sizeof vertex);
        xyzw[0] = vertex.x, xyzw[1] = vertex.y, xyzw[2] = vertex.z, xyzw[3] = vertex.rhw;
        *color = vertex.color;
        uv[0] = vertex.u, uv[1] = vertex.v;
    } else if (mKind == 1) {
        PlainVertex vertex;
        std::memcpy(&vertex, mPlainCopy.data() + static_cast<std::size_t>(index) * sizeof vertex, sizeof vertex);
        xyzw[0] = vertex.x, xyzw[1] = vertex.y, xyzw[2] = vertex.z, xyzw[3] = 0;
        *color = vertex.color;
        uv[0] = vertex.u, uv[1] = vertex.v;
    }
}

// Still names the last picture after endBatch, until another beginBatch replaces it.
const KGraphicCommon* KBatchD3D9::boundPicture() const
{
    return mPicture;
}

void KBatchD3D9::addCorners(const KBatchQuad& quad, const Colour& colour)
{
    addQuadCorners(quad, argb(colour.r, colour.g, colour.b, colour.a));
}

void KBatchD3D9::addQuadCorners(const KBatchQuad& quad, DWORD color)
{
    if (!makeRoom(6)) return;
    if (!mBlitExact) mPendingExact = false;
    // (P1, P2, P4) and (P2, P3, P4).
    static const int kOrder[6] = {0, 1, 3, 1, 2, 3};
    // Taken only after makeRoom, which may have moved mRingStart and emptied mPending.
    const int32_t base = mRingStart + mPending;
    for (int i = 0; i < 6; ++i) {
        const KBatchCorner& c = quad.p[kOrder[i]];
        writeVertex(base + i, c.x, c.y, 0.0f, 1.0f, color, c.u, c.v);
    }
    mPending += 6;
}

void KBatchD3D9::addTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float red, float green,
                             float blue, float alpha)
{
    // Testing alpha first keeps an invisible triangle from causing a flush.
    if (alpha <= 0.0f || !makeRoom(3)) return;
    mPendingExact = false;
    const DWORD color = argb(red, green, blue, alpha);
    const int32_t base = mRingStart + mPending;
    writeVertex(base, x1, y1, 0, 1, color, 0, 0);
    writeVertex(base + 1, x2, y2, 0, 1, color, 0, 0);
    writeVertex(base + 2, x3, y3, 0, 1, color, 0, 0);
    mPending += 3;
}

void KBatchD3D9::addRect(float x1, float y1, float x2, float y2, float red, float green, float blue, float alpha)
{
    if (alpha <= 0.0f) return;
    addQuadCorners(KBatchGeometry::rect(x1, y1, x2, y2), argb(red, green, blue, alpha));
}

// Needs kind 0, the only format that stores rhw. Each w must be non-zero: -4 gives an rhw of 0.25.
// Texture coordinates arrive in texels, so 64 on a picture 256 wide becomes 0.25.
void KBatchD3D9::addPerspectiveTriangle(const float* uv, const float* xyzw, const Colour* colours)
{
    if (mKind != 0 || !makeRoom(3)) return;
    mPendingExact = false;
    const int32_t base = mRingStart + mPending;
    for (int i = 0; i < 3; ++i) {
        const float* p = xyzw + i * 4;
        const float rhw = std::fabs(1.0f / p[3]);
        writeVertex(base + i, p[0], p[1], p[2], rhw, argb(colours[i].r, colours[i].g, colours[i].b, colours[i].a),
                    uv[i * 2] * mInverseWidth, uv[i * 2 + 1] * mInverseHeight);
    }
    mPending += 3;
}

// The memory stays mapped until unlockStatic, and drawStatic refuses to draw meanwhile.
void KBatchD3D9::lockStatic()
{
    if (mKind != 2 || !mVertexBuffer || mLocked) return;
    void* memory = nullptr;
    if (SUCCEEDED(mVertexBuffer->Lock(0, 0, &memory, 0))) mLocked = static_cast<uint8_t*>(memory);
}

// Works only between lockStatic and unlockStatic. Reversing each triple flips its winding but
// keeps the triangle's place: indices 3, 4, 5 go to 5, 4, 3. With capacity 4, index 3 would land
// at 5 and is skipped.
void KBatchD3D9::setStaticVertex(int32_t index, float x, float y, float z, float nx, float ny, float nz, float u,
                                 float v)
{
    if (index < 0 || index >= mCapacity || !mLocked) return;
    // The three vertices of each triangle are stored in reverse order.
    const int32_t position = 3 * (index / 3) + 2 - (index % 3);
    // In an incomplete last triangle the reversed place can lie past the buffer: nothing is written.
    if (position >= mCapacity) return;
    const StaticVertex vertex{x, y, z, nx, ny, nz, u, v};
    std::memcpy(mLocked + static_cast<std::size_t>(position) * sizeof vertex, &vertex, sizeof vertex);
}

void KBatchD3D9::unlockStatic()
{
    if (!mLocked) return;
    mVertexBuffer->Unlock();
    mLocked = nullptr;
}

void KBatchD3D9::drawStatic(int32_t first, int32_t count, KGraphic* picture)
{
    auto* d3d = dynamic_cast<KGraphicD3D9*>(picture);
    if (first < 0) first = 0;
    if (first >= mCapacity) return;
    // Trims the range to the buffer: capacity 10, first 6 and count 9 leave 4 vertices, which draw
    // one triangle.
    if (first + count >= mCapacity) count = mCapacity - first;
    IDirect3DDevice9* d = device();
    if (!d || deviceLost() || mLocked || count < 1 || !mVertexBuffer || !d3d || count / 3 < 1) return;
    d3d->bindForBatch();
    d->SetFVF(kKinds[2].fvf);
    d->SetStreamSource(0, mVertexBuffer, 0, kKinds[2].stride);
    d->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(first), static_cast<UINT>(count / 3));
}

// Reading clears the flag, so each loss is reported to one caller only.
bool KBatchD3D9::takeStaticLost()
{
    const bool lost = mStaticLost;
    mStaticLost = false;
    return lost;
}
