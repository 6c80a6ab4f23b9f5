/*
 * Collects triangles in CPU memory and draws them in runs from a Direct3D vertex buffer used as a
 * ring. Between beginBatch and endBatch the add methods ask makeRoom for space, writeVertex fills
 * the CPU copy from mRingStart + mPending on, and endBatch copies just those vertices to the
 * device and draws them with the begun picture. Static vertices take another path: lockStatic,
 * setStaticVertex, unlockStatic, then drawStatic. Batches link themselves into a registry, through
 * which buffers are released before a device reset and created again afterwards.
 */
#include "engine/render/d3d8/KBatchD3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/EngineLog.h"
#include "engine/render/KBatchGeometry.h"
#include "engine/render/d3d8/KGraphicD3D.h"
#include "engine/render/d3d8/KWindowD3D.h"
#include "platform/d3d8/IDirect3DDevice8.h"
#include "platform/d3d9/IDirect3DVertexBuffer9.h"

namespace {

// Ties a batch kind to its vertex format. The stride must equal the size of the matching struct
// below, because writeVertex places vertices by sizeof while endBatch copies and draws by stride.
struct Kind {
    const char* name;
    DWORD fvf;
    UINT stride;
    DWORD usage;
};

const Kind kKinds[3] = {
    {"DYNTL", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY},
    {"DYNL", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY},
    {"STAT3D", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32, D3DUSAGE_WRITEONLY},
};

// Kind 0, already in screen space: 16 bytes of position, 4 of colour and 8 of texture coordinates
// make the stride of 28. The field order is the one Direct3D fixes for this format.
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

struct StaticVertex {
    float x, y, z, nx, ny, nz, u, v;
};

KWindowD3D* gWindow = nullptr;

IDirect3DDevice8* device()
{
    return gWindow ? gWindow->device() : nullptr;
}

// Having no window counts as lost, so one test is enough before drawing.
bool deviceLost()
{
    return !gWindow || gWindow->isResetting();
}

// Packs a colour as 0xAARRGGBB. Fractions are cut off, so 0.5 gives 127, and the mask wraps
// instead of clamping: 2.0 gives 510, which becomes 254.
DWORD argb(float red, float green, float blue, float alpha)
{
    auto channel = [](float v) { return static_cast<DWORD>(static_cast<int32_t>(v * 255.0f) & 0xFF); };
    return (channel(alpha) << 24) | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

}  // namespace

// The list is built on first use, so a batch constructed during static initialisation still finds
// it ready.
KList<KBatchD3D>& KBatchD3D::registry()
{
    static KList<KBatchD3D> list;
    return list;
}

KBatchD3D::KBatchD3D()
{
    registry().append(this);
}

KBatchD3D::~KBatchD3D()
{
    freeBuffer();
    registry().unlink(this);
}

void KBatchD3D::setDevice(KWindowD3D* window)
{
    gWindow = window;
}

// Direct3D refuses a Reset while default-pool buffers exist, so they go here. Capacity, kind and
// CPU copies stay, which lets restoreAll build the same buffers again. The contents of static
// buffers are gone, and mStaticLost tells their owner to refill them.
void KBatchD3D::releaseAll()
{
    for (KBatchD3D* b = registry().head; b; b = KList<KBatchD3D>::after(b)) {
        b->mStaticLost = true;
        if (b->mLocked && b->mVertexBuffer) b->mVertexBuffer->Unlock();
        b->mLocked = nullptr;
        if (b->mVertexBuffer) b->mVertexBuffer->Release();
        b->mVertexBuffer = nullptr;
    }
}

void KBatchD3D::restoreAll()
{
    for (KBatchD3D* b = registry().head; b; b = KList<KBatchD3D>::after(b)) b->createVertexBuffer();
}

// Rewinding the ring makes the next endBatch lock with DISCARD. A batch still open loses its
// pending vertices, since adding needs a new beginBatch and that zeroes mPending.
void KBatchD3D::newFrame()
{
    for (KBatchD3D* b = registry().head; b; b = KList<KBatchD3D>::after(b)) {
        b->mRingStart = 0;
        b->mBegun = false;
    }
}

// Does nothing for a batch that was never allocated. Without a device the buffer stays null, and
// beginBatch and drawStatic then refuse to work until restoreAll succeeds.
void KBatchD3D::createVertexBuffer()
{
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
                                                    D3DPOOL_DEFAULT, &mVertexBuffer);
    if (FAILED(hr)) {
        mVertexBuffer = nullptr;
        EngineLog("D3D8: CreateVertexBuffer returned 0x%X for %d %s vertices, error", static_cast<unsigned>(hr),
                  mCapacity, kind.name);
    }
}

// Drops the old buffer before checking the arguments, so a refused request also loses the previous
// contents. True means the request was accepted, not that the device made a buffer.
bool KBatchD3D::allocateVertices(int32_t count, int32_t kind)
{
    freeBuffer();
    if (kind < 0 || kind > 2 || count < 0) return false;
    // Capacity times the vertex size must stay within 32 bits.
    if (static_cast<uint64_t>(count) * kKinds[kind].stride > 0xFFFFFFFFu) return false;
    if (kind == 0) mTransformedCopy.assign(static_cast<std::size_t>(count) * sizeof(TransformedVertex), 0);
    if (kind == 1) mPlainCopy.assign(static_cast<std::size_t>(count) * sizeof(PlainVertex), 0);
    mCapacity = count;
    mKind = kind;
    mRingStart = mPending = 0;
    mBegun = false;
    createVertexBuffer();
    return true;
}

void KBatchD3D::freeBuffer()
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

// Vertices still pending from an earlier begin are discarded. The inverse sizes turn texel
// coordinates into 0 to 1; an empty texture uses 1 to avoid dividing by zero.
void KBatchD3D::beginBatch(KGraphic* picture)
{
    auto* d3d = dynamic_cast<KGraphicD3D*>(picture);
    if (!d3d || !mVertexBuffer || !dynamic()) return;
    mPicture = d3d;
    mTextureWidth = d3d->getTextureWidth();
    mTextureHeight = d3d->getTextureHeight();
    mInverseWidth = mTextureWidth > 0 ? 1.0f / mTextureWidth : 1.0f;
    mInverseHeight = mTextureHeight > 0 ? 1.0f / mTextureHeight : 1.0f;
    mPending = 0;
    mPendingExact = true;
    mBegun = true;
}

// Draws what is pending and closes the batch, so each further run needs its own beginBatch. On a
// lost device nothing is drawn and the ring position stays where it was.
void KBatchD3D::endBatch()
{
    if (!mBegun || mPending <= 0) return;
    KGraphicD3D::resetWorldIfChanged();
    // Pre-transformed vertices land on whole pixels unless the letterbox correction scales or shifts them.
    const bool unscaled =
        !KGraphicD3D::screenCorrectionEnabled() ||
        (KGraphicD3D::screenCorrectionScale() == 1.0f &&
         KGraphicD3D::screenCorrectionOffsetX() == std::floor(KGraphicD3D::screenCorrectionOffsetX()) &&
         KGraphicD3D::screenCorrectionOffsetY() == std::floor(KGraphicD3D::screenCorrectionOffsetY()));
    // Transformed vertices land on whole pixels when the world view is plain.
    const bool plainView = KGraphicD3D::window() && KGraphicD3D::window()->drawsPixelExact();
    // One binding serves the whole run, so a single vertex group that is not pixel exact decides
    // the choice for all of them.
    mPicture->bindForBatch(mPendingExact && (mKind == 0 ? unscaled : plainView));
    mPendingExact = true;
    IDirect3DDevice8* d = device();
    if (mVertexBuffer && d && !deviceLost()) {
        const Kind& kind = kKinds[mKind];
        void* memory = nullptr;
        // NOOVERWRITE promises not to touch vertices the device may still be reading, which holds
        // because the ring only moves forward. At position 0 old vertices would be overwritten, so
        // DISCARD asks for fresh memory.
        const DWORD flags = mRingStart > 0 ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
        if (SUCCEEDED(mVertexBuffer->Lock(0, 0, &memory, flags)) && memory) {
            const uint8_t* copy = mKind == 0 ? mTransformedCopy.data() : mPlainCopy.data();
            const std::size_t offset = static_cast<std::size_t>(mRingStart) * kind.stride;
            std::memcpy(static_cast<uint8_t*>(memory) + offset, copy + offset,
                        static_cast<std::size_t>(mPending) * kind.stride);
            mVertexBuffer->Unlock();
            if (!deviceLost()) {
                d->SetVertexShader(kind.fvf);
                d->SetStreamSource(0, mVertexBuffer, kind.stride);
                d->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(mRingStart), static_cast<UINT>(mPending / 3));
            }
            // A run that ends exactly at the end wraps: with capacity 12, start 6 and 6 pending,
            // the next start is 0.
            mRingStart = (mRingStart + mPending) % mCapacity;
            mPending = 0;
        }
    }
    mBegun = false;
}

bool KBatchD3D::makeRoom(int32_t n)
{
    if (!mBegun || !dynamic()) return false;
    if (mCapacity < n) return false;
    // With capacity 100, start 90 and 6 pending, 6 more would reach 102, so the pending run is
    // drawn and the ring restarts at 0. The picture is saved first because the batch has to be
    // begun again with it.
    if (mCapacity < mRingStart + mPending + n) {
        KGraphicD3D* picture = mPicture;
        endBatch();
        mRingStart = 0;
        beginBatch(picture);
        if (!mBegun) return false;
    }
    return true;
}

void KBatchD3D::writeVertex(int32_t index, float x, float y, float z, float rhw, DWORD color, float u, float v)
{
    // Texel centres meet pixel centres half a pixel up and left.
    x -= 0.5f;
    y -= 0.5f;
    // The half pixel is taken off before the screen correction, so it is scaled too: x = 10 with
    // scale 2 and offset 5 gives 2 * 9.5 + 5 = 24. The other kind negates y, because the world
    // view has y pointing up, and ignores z and rhw.
    if (mKind == 0) {
        if (KGraphicD3D::screenCorrectionEnabled()) {
            const float s = KGraphicD3D::screenCorrectionScale();
            x = s * x + KGraphicD3D::screenCorrectionOffsetX();
            y = s * y + KGraphicD3D::screenCorrectionOffsetY();
        }
        const TransformedVertex vertex{x, y, z, rhw, color, u, v};
        std::memcpy(mTransformedCopy.data() + static_cast<std::size_t>(index) * sizeof vertex, &vertex, sizeof vertex);
    } else {
        const PlainVertex vertex{x, -y, 0.0f, color, u, v};
        std::memcpy(mPlainCopy.data() + static_cast<std::size_t>(index) * sizeof vertex, &vertex, sizeof vertex);
    }
}

// Reads the CPU copy, as the device buffer is write-only. The index must lie within the capacity;
// for static batches the outputs are left untouched.
void KBatchD3D::vertexAt(int32_t index, float* xyzw, DWORD* color, float* uv) const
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

const KGraphicCommon* KBatchD3D::boundPicture() const
{
    return mPicture;
}

void KBatchD3D::addCorners(const KBatchQuad& quad, const Colour& colour)
{
    addQuadCorners(quad, argb(colour.r, colour.g, colour.b, colour.a));
}

void KBatchD3D::addQuadCorners(const KBatchQuad& quad, DWORD color)
{
    if (!makeRoom(6)) return;
    if (!mBlitExact) mPendingExact = false;
    // (P1, P2, P4) and (P2, P3, P4).
    static const int kOrder[6] = {0, 1, 3, 1, 2, 3};
    const int32_t base = mRingStart + mPending;
    for (int i = 0; i < 6; ++i) {
        const KBatchCorner& c = quad.p[kOrder[i]];
        writeVertex(base + i, c.x, c.y, 0.0f, 1.0f, color, c.u, c.v);
    }
    mPending += 6;
}

void KBatchD3D::addTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float red, float green,
                            float blue, float alpha)
{
    if (alpha <= 0.0f || !makeRoom(3)) return;
    mPendingExact = false;
    const DWORD color = argb(red, green, blue, alpha);
    const int32_t base = mRingStart + mPending;
    writeVertex(base, x1, y1, 0, 1, color, 0, 0);
    writeVertex(base + 1, x2, y2, 0, 1, color, 0, 0);
    writeVertex(base + 2, x3, y3, 0, 1, color, 0, 0);
    mPending += 3;
}

void KBatchD3D::addRect(float x1, float y1, float x2, float y2, float red, float green, float blue, float alpha)
{
    if (alpha <= 0.0f) return;
    addQuadCorners(KBatchGeometry::rect(x1, y1, x2, y2), argb(red, green, blue, alpha));
}

// Takes texture coordinates in texels and scales them by the begun picture's size: u = 128 on a
// 256 wide texture gives 0.5. Only kind 0 carries rhw, which makes the device interpolate in
// perspective; w = 4 gives 0.25.
void KBatchD3D::addPerspectiveTriangle(const float* uv, const float* xyzw, const Colour* colours)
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

void KBatchD3D::lockStatic()
{
    if (mKind != 2 || !mVertexBuffer || mLocked) return;
    void* memory = nullptr;
    if (SUCCEEDED(mVertexBuffer->Lock(0, 0, &memory, 0))) mLocked = static_cast<uint8_t*>(memory);
}

void KBatchD3D::setStaticVertex(int32_t index, float x, float y, float z, float nx, float ny, float nz, float u,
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

void KBatchD3D::unlockStatic()
{
    if (!mLocked) return;
    mVertexBuffer->Unlock();
    mLocked = nullptr;
}

// Clamps the range to the buffer: with capacity 12, first 6 and count 9 leave 6 vertices, or two
// triangles. A buffer that is still locked is not drawn, so unlockStatic must come first.
void KBatchD3D::drawStatic(int32_t first, int32_t count, KGraphic* picture)
{
    auto* d3d = dynamic_cast<KGraphicD3D*>(picture);
    if (first < 0) first = 0;
    if (first >= mCapacity) return;
    if (first + count >= mCapacity) count = mCapacity - first;
    IDirect3DDevice8* d = device();
    if (!d || deviceLost() || mLocked || count < 1 || !mVertexBuffer || !d3d || count / 3 < 1) return;
    d3d->bindForBatch();
    d->SetVertexShader(kKinds[2].fvf);
    d->SetStreamSource(0, mVertexBuffer, kKinds[2].stride);
    d->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(first), static_cast<UINT>(count / 3));
}

// Reading clears the flag, so each loss is reported once and the caller must refill the buffer on
// that answer.
bool KBatchD3D::takeStaticLost()
{
    const bool lost = mStaticLost;
    mStaticLost = false;
    return lost;
}
