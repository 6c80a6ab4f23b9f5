/*
 * Collects vertices in memory and draws them through Direct3D 9 vertex buffers. In the two dynamic
 * kinds, primitives are written to a memory copy, and endBatch moves the waiting part to the same
 * place in the buffer, draws it and advances a ring position. The static kind is filled between
 * lockStatic and unlockStatic and drawn by drawStatic. All batches share one window and sit in a
 * registry, so that their buffers can be released before a device reset and created again
 * afterwards.
 */
#include "engine/render/KBatchD3D9.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/EngineLog.h"
#include "engine/render/KBatchGeometry.h"
#include "engine/render/KGraphicD3D9.h"
#include "engine/render/KWindowD3D9.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DVertexBuffer9.h"

namespace {

// The stride and vertex format must agree with the vertex structures below, since vertices are
// copied as plain bytes.
struct Kind {
    const char* name;
    DWORD fvf;
    UINT stride;
    DWORD usage;
};

// Indexed by the batch's kind. The dynamic usage is what permits the discard and no-overwrite
// locks in endBatch.
const Kind kKinds[3] = {
    {"DYNTL", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY},
    {"DYNL", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY},
    {"STAT3D", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32, D3DUSAGE_WRITEONLY},
};

// Sixteen bytes of position, four of colour and eight of texture coordinates make the 28 of the
// first kind. The field order is fixed by Direct3D.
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

// Shared by all batches and not owned here.
KWindowD3D9* gWindow = nullptr;

IDirect3DDevice9* device() { return gWindow ? gWindow->device() : nullptr; }

// Having no window counts as lost, so drawing is skipped in both cases.
bool deviceLost() { return !gWindow || gWindow->isResetting(); }

// Expects channels from 0 to 1. The fraction is cut off, so 0.5 gives 127 and 1.0 gives 255.
DWORD argb(float red, float green, float blue, float alpha) {
    auto channel = [](float v) { return static_cast<DWORD>(static_cast<std::int32_t>(v * 255.0f) & 0xFF); };
    return (channel(alpha) << 24) | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

} // namespace

KList<KBatchD3D9>& KBatchD3D9::registry() {
    // Built on first use, so a batch that is itself a global object can register whatever the
    // order of initialisation.
    static KList<KBatchD3D9> list;
    return list;
}

KBatchD3D9::KBatchD3D9() { registry().append(this); }

KBatchD3D9::~KBatchD3D9() {
    freeBuffer();
    registry().unlink(this);
}

void KBatchD3D9::setDevice(KWindowD3D9* window) { gWindow = window; }

// Buffers in the default pool must be gone before the device can be reset. Capacity and kind are
// kept, and restoreAll uses them to create the buffers anew.
void KBatchD3D9::releaseAll() {
    for (KBatchD3D9* b = registry().head; b; b = KList<KBatchD3D9>::after(b)) {
        // New buffers come back without their contents; this mark lets the owner of static
        // vertices learn that they must be filled in again.
        b->staticLost_ = true;
        if (b->locked_ && b->vertexBuffer_) b->vertexBuffer_->Unlock();
        b->locked_ = nullptr;
        if (b->vertexBuffer_) b->vertexBuffer_->Release();
        b->vertexBuffer_ = nullptr;
    }
}

void KBatchD3D9::restoreAll() {
    for (KBatchD3D9* b = registry().head; b; b = KList<KBatchD3D9>::after(b)) b->createVertexBuffer();
}

void KBatchD3D9::newFrame() {
    for (KBatchD3D9* b = registry().head; b; b = KList<KBatchD3D9>::after(b)) {
        // Starting at 0 makes the frame's first lock a discarding one. A batch still open is
        // dropped without being drawn.
        b->ringStart_ = 0;
        b->begun_ = false;
    }
}

void KBatchD3D9::createVertexBuffer() {
    // Batches that never got an allocation are in the registry too and are passed over here.
    if (capacity_ == 0 || kind_ < 0) return;
    if (vertexBuffer_) {
        if (locked_) vertexBuffer_->Unlock();
        locked_ = nullptr;
        vertexBuffer_->Release();
        vertexBuffer_ = nullptr;
    }
    if (!device()) return;
    const Kind& kind = kKinds[kind_];
    const HRESULT hr = device()->CreateVertexBuffer(static_cast<UINT>(capacity_) * kind.stride, kind.usage, kind.fvf,
                                                    D3DPOOL_DEFAULT, &vertexBuffer_, nullptr);
    if (FAILED(hr)) {
        // A null buffer is the sign of failure: beginBatch then refuses to open, and lockStatic
        // and drawStatic do nothing.
        vertexBuffer_ = nullptr;
        EngineLog("D3D9: CreateVertexBuffer returned 0x%X for %d %s vertices, error", static_cast<unsigned>(hr),
                  capacity_, kind.name);
    }
}

bool KBatchD3D9::allocateVertices(std::int32_t count, std::int32_t kind) {
    freeBuffer();
    if (kind < 0 || kind > 2 || count < 0) return false;
    // Capacity times the vertex size must stay within 32 bits.
    if (static_cast<std::uint64_t>(count) * kKinds[kind].stride > 0xFFFFFFFFu) return false;
    // The copy is as large as the whole buffer, so one vertex index serves both.
    if (kind == 0) transformedCopy_.assign(static_cast<std::size_t>(count) * sizeof(TransformedVertex), 0);
    if (kind == 1) plainCopy_.assign(static_cast<std::size_t>(count) * sizeof(PlainVertex), 0);
    capacity_ = count;
    kind_ = kind;
    ringStart_ = pending_ = 0;
    begun_ = false;
    createVertexBuffer();
    // True means the request was accepted. The buffer may still be absent, for instance with no
    // device yet, and restoreAll can create it later.
    return true;
}

void KBatchD3D9::freeBuffer() {
    if (vertexBuffer_) {
        if (locked_) vertexBuffer_->Unlock();
        vertexBuffer_->Release();
    }
    locked_ = nullptr;
    vertexBuffer_ = nullptr;
    transformedCopy_.clear();
    plainCopy_.clear();
    // Clearing alone would keep the memory reserved.
    transformedCopy_.shrink_to_fit();
    plainCopy_.shrink_to_fit();
}

void KBatchD3D9::beginBatch(KGraphic* picture) {
    auto* d3d = dynamic_cast<KGraphicD3D9*>(picture);
    // A null picture or one of another back end fails the cast, and the batch is not opened.
    if (!d3d || !vertexBuffer_ || !dynamic()) return;
    picture_ = d3d;
    textureWidth_ = d3d->getTextureWidth();
    textureHeight_ = d3d->getTextureHeight();
    // An empty texture gets the factor 1 in place of a division by zero.
    inverseWidth_ = textureWidth_ > 0 ? 1.0f / textureWidth_ : 1.0f;
    inverseHeight_ = textureHeight_ > 0 ? 1.0f / textureHeight_ : 1.0f;
    // The ring position is left alone, so this batch's vertices follow those already drawn in the
    // frame.
    pending_ = 0;
    begun_ = true;
}

void KBatchD3D9::endBatch() {
    if (!begun_ || pending_ <= 0) return;
    KGraphicD3D9::resetWorldIfChanged();
    picture_->bindForBatch();
    IDirect3DDevice9* d = device();
    if (vertexBuffer_ && d && !deviceLost()) {
        const Kind& kind = kKinds[kind_];
        void* memory = nullptr;
        // At position 0 the driver may hand out fresh memory. Further on, no-overwrite promises
        // that vertices the graphics card may still be reading are left untouched, which holds
        // because the copy below writes only from ringStart_ on.
        const DWORD flags = ringStart_ > 0 ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
        if (SUCCEEDED(vertexBuffer_->Lock(0, 0, &memory, flags)) && memory) {
            const std::uint8_t* copy = kind_ == 0 ? transformedCopy_.data() : plainCopy_.data();
            // The lock covers the whole buffer, so the offset applies to both sides of the copy.
            const std::size_t offset = static_cast<std::size_t>(ringStart_) * kind.stride;
            std::memcpy(static_cast<std::uint8_t*>(memory) + offset, copy + offset,
                        static_cast<std::size_t>(pending_) * kind.stride);
            vertexBuffer_->Unlock();
            if (!deviceLost()) {
                d->SetFVF(kind.fvf);
                d->SetStreamSource(0, vertexBuffer_, 0, kind.stride);
                d->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(ringStart_), static_cast<UINT>(pending_ / 3));
            }
            // With capacity 600, position 594 and 6 vertices drawn, the position returns to 0 and
            // the next lock discards.
            ringStart_ = (ringStart_ + pending_) % capacity_;
            pending_ = 0;
        }
    }
    begun_ = false;
}

bool KBatchD3D9::makeRoom(std::int32_t n) {
    if (!begun_ || !dynamic()) return false;
    if (capacity_ < n) return false;
    // With capacity 12, 6 vertices drawn and 6 waiting, another 6 would end at 18. The waiting
    // ones are drawn and the batch opens again at position 0 with the same picture.
    if (capacity_ < ringStart_ + pending_ + n) {
        KGraphicD3D9* picture = picture_;
        endBatch();
        ringStart_ = 0;
        beginBatch(picture);
        if (!begun_) return false;
    }
    return true;
}

void KBatchD3D9::writeVertex(std::int32_t index, float x, float y, float z, float rhw, DWORD color, float u, float v) {
    // Texel centres meet pixel centres half a pixel up and left.
    x -= 0.5f;
    y -= 0.5f;
    if (kind_ == 0) {
        // The correction applies to positions already in screen pixels and comes after the
        // half-pixel shift, so the shift is scaled too.
        if (KGraphicD3D9::screenCorrectionEnabled()) {
            const float s = KGraphicD3D9::screenCorrectionScale();
            x = s * x + KGraphicD3D9::screenCorrectionOffsetX();
            y = s * y + KGraphicD3D9::screenCorrectionOffsetY();
        }
        const TransformedVertex vertex{x, y, z, rhw, color, u, v};
        std::memcpy(transformedCopy_.data() + static_cast<std::size_t>(index) * sizeof vertex, &vertex, sizeof vertex);
    } else {
        // This kind passes through the device's transforms, with y pointing up: a corner at (10,
        // 20) is stored as (9.5, -19.5). Depth and rhw are not kept.
        const PlainVertex vertex{x, -y, 0.0f, color, u, v};
        std::memcpy(plainCopy_.data() + static_cast<std::size_t>(index) * sizeof vertex, &vertex, sizeof vertex);
    }
}

// Returns the values as stored, so after the half-pixel shift and, for kind 1, with y negated and
// 0 as the fourth number. For the static kind the outputs are left unwritten.
void KBatchD3D9::vertexAt(std::int32_t index, float* xyzw, DWORD* color, float* uv) const {
    if (kind_ == 0) {
        TransformedVertex vertex;
        std::memcpy(&vertex, transformedCopy_.data() + static_cast<std::size_t>(index) * sizeof vertex, sizeof vertex);
        xyzw[0] = vertex.x, xyzw[1] = vertex.y, xyzw[2] = vertex.z, xyzw[3] = vertex.rhw;
        *color = vertex.color;
        uv[0] = vertex.u, uv[1] = vertex.v;
    } else if (kind_ == 1) {
        PlainVertex vertex;
        std::memcpy(&vertex, plainCopy_.data() + static_cast<std::size_t>(index) * sizeof vertex, sizeof vertex);
        xyzw[0] = vertex.x, xyzw[1] = vertex.y, xyzw[2] = vertex.z, xyzw[3] = 0;
        *color = vertex.color;
        uv[0] = vertex.u, uv[1] = vertex.v;
    }
}

const KGraphicCommon* KBatchD3D9::boundPicture() const { return picture_; }

void KBatchD3D9::addCorners(const KBatchQuad& quad, const Colour& colour) {
    addQuadCorners(quad, argb(colour.r, colour.g, colour.b, colour.a));
}

void KBatchD3D9::addQuadCorners(const KBatchQuad& quad, DWORD color) {
    if (!makeRoom(6)) return;
    // (P1, P2, P4) and (P2, P3, P4).
    static const int kOrder[6] = {0, 1, 3, 1, 2, 3};
    // Taken after makeRoom, which may have drawn the batch and moved the ring position.
    const std::int32_t base = ringStart_ + pending_;
    for (int i = 0; i < 6; ++i) {
        const KBatchCorner& c = quad.p[kOrder[i]];
        writeVertex(base + i, c.x, c.y, 0.0f, 1.0f, color, c.u, c.v);
    }
    pending_ += 6;
}

void KBatchD3D9::addTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float red, float green,
                             float blue, float alpha) {
    // Alpha is tested first, so an invisible triangle cannot force the batch to be drawn early.
    if (alpha <= 0.0f || !makeRoom(3)) return;
    const DWORD color = argb(red, green, blue, alpha);
    const std::int32_t base = ringStart_ + pending_;
    writeVertex(base, x1, y1, 0, 1, color, 0, 0);
    writeVertex(base + 1, x2, y2, 0, 1, color, 0, 0);
    writeVertex(base + 2, x3, y3, 0, 1, color, 0, 0);
    pending_ += 3;
}

void KBatchD3D9::addRect(float x1, float y1, float x2, float y2, float red, float green, float blue, float alpha) {
    if (alpha <= 0.0f) return;
    addQuadCorners(KBatchGeometry::rect(x1, y1, x2, y2), argb(red, green, blue, alpha));
}

void KBatchD3D9::addPerspectiveTriangle(const float* uv, const float* xyzw, const Colour* colours) {
    // Only the first kind stores rhw, which Direct3D needs to interpolate the texture in
    // perspective.
    if (kind_ != 0 || !makeRoom(3)) return;
    const std::int32_t base = ringStart_ + pending_;
    for (int i = 0; i < 3; ++i) {
        const float* p = xyzw + i * 4;
        // The sign is dropped, so w of 2 and of -2 both give 0.5. w must not be 0.
        const float rhw = std::fabs(1.0f / p[3]);
        writeVertex(base + i, p[0], p[1], p[2], rhw, argb(colours[i].r, colours[i].g, colours[i].b, colours[i].a),
                    uv[i * 2] * inverseWidth_, uv[i * 2 + 1] * inverseHeight_);
    }
    pending_ += 3;
}

void KBatchD3D9::lockStatic() {
    if (kind_ != 2 || !vertexBuffer_ || locked_) return;
    void* memory = nullptr;
    // If the lock fails, locked_ stays null and setStaticVertex ignores its calls.
    if (SUCCEEDED(vertexBuffer_->Lock(0, 0, &memory, 0))) locked_ = static_cast<std::uint8_t*>(memory);
}

// Reversing each triangle flips its winding: indices 3, 4 and 5 go to places 5, 4 and 3. With a
// capacity of 4, index 3 would go to place 5 and is skipped.
void KBatchD3D9::setStaticVertex(std::int32_t index, float x, float y, float z, float nx, float ny, float nz, float u,
                                 float v) {
    if (index < 0 || index >= capacity_ || !locked_) return;
    // The three vertices of each triangle are stored in reverse order.
    const std::int32_t position = 3 * (index / 3) + 2 - (index % 3);
    // In an incomplete last triangle the reversed place can lie past the buffer: nothing is written.
    if (position >= capacity_) return;
    const StaticVertex vertex{x, y, z, nx, ny, nz, u, v};
    std::memcpy(locked_ + static_cast<std::size_t>(position) * sizeof vertex, &vertex, sizeof vertex);
}

void KBatchD3D9::unlockStatic() {
    // Also covers a buffer released while locked, as releaseAll has then unlocked it and cleared
    // the pointer.
    if (!locked_) return;
    vertexBuffer_->Unlock();
    locked_ = nullptr;
}

void KBatchD3D9::drawStatic(std::int32_t first, std::int32_t count, KGraphic* picture) {
    auto* d3d = dynamic_cast<KGraphicD3D9*>(picture);
    if (first < 0) first = 0;
    if (first >= capacity_) return;
    // With capacity 90, first 60 and count 60, the count drops to 30, which makes 10 triangles.
    // Vertices left over after whole triangles are not drawn.
    if (first + count >= capacity_) count = capacity_ - first;
    IDirect3DDevice9* d = device();
    // A buffer that is still locked is not drawn, so unlockStatic has to come first.
    if (!d || deviceLost() || locked_ || count < 1 || !vertexBuffer_ || !d3d || count / 3 < 1) return;
    d3d->bindForBatch();
    d->SetFVF(kKinds[2].fvf);
    d->SetStreamSource(0, vertexBuffer_, 0, kKinds[2].stride);
    d->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(first), static_cast<UINT>(count / 3));
}

// Reading clears the mark, so a loss is reported once and the caller must refill the vertices
// then.
bool KBatchD3D9::takeStaticLost() {
    const bool lost = staticLost_;
    staticLost_ = false;
    return lost;
}
