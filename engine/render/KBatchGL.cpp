/*
 * Collects quads and triangles in CPU-side arrays between beginBatch and endBatch and sends them
 * to OpenGL in one draw call, or keeps a fixed set of triangles for drawStatic. The kind given to
 * allocateVertices decides which set of vectors is filled, and the empty ones make the calls of
 * the other kind return early. The add methods go through flushFor, which draws and reopens the
 * batch when the new corners do not fit. Batches share OpenGL's client array state through
 * KGraphicGL's array owner: a batch that is not the owner must set its pointers again before
 * drawing.
 */
#include "engine/render/KBatchGL.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/KBatchGeometry.h"
#include "engine/render/KGLCapabilities.h"
#include "engine/render/KGraphicGL.h"
#include "engine/render/KWindowGL.h"
#include "platform/window/GlApi.h"

namespace {

// Eight floats of four bytes: position at byte 0, normal at 12, texture coordinates at 24.
// setStaticVertex and drawStatic both depend on this layout.
constexpr std::int32_t kStaticStride = 32;

const plat::GlApi& gl() { return plat::gl(); }

} // namespace

// The function-local list is built on first use, so a batch constructed during static
// initialisation finds it ready.
KList<KBatchGL>& KBatchGL::registry() {
    static KList<KBatchGL> list;
    return list;
}

KBatchGL::KBatchGL() { registry().append(this); }

KBatchGL::~KBatchGL() {
    freeBuffer();
    // freeBuffer gives up ownership only while a window exists. Without this line a batch
    // destroyed after the window would leave the picture module holding a dangling owner.
    if (KGraphicGL::arrayOwner() == this) KGraphicGL::setArrayOwner(nullptr);
    registry().unlink(this);
}

void KBatchGL::releaseAll() {
    // freeBuffer leaves the batch linked, so the list does not change during the walk.
    for (KBatchGL* b = registry().head; b; b = KList<KBatchGL>::after(b)) b->freeBuffer();
}

bool KBatchGL::allocateVertices(std::int32_t count, std::int32_t kind) {
    if (kind < 0 || kind > 2 || count < 0) return false;
    // Capacity times the vertex size must stay within 32 bits.
    if (static_cast<std::uint64_t>(count) * kStaticStride > 0xFFFFFFFFu) return false;
    // The old storage goes only after the arguments have passed, so a refused call leaves the
    // batch as it was.
    freeBuffer();
    capacity_ = count;
    pendingQuads_ = pendingTriangles_ = 0;
    // Kind 2 keeps interleaved bytes; kinds 0 and 1 keep separate float arrays. Without buffer
    // object support bufferObject_ stays -1 and drawStatic reads the vertices from memory.
    if (kind == 2) {
        staticVertices_.assign(static_cast<std::size_t>(count) * kStaticStride, 0);
        const KGLExtensions& e = glExtensions();
        if (e.GenBuffersARB && KGraphicGL::window()) {
            GLuint name = 0;
            e.GenBuffersARB(1, &name);
            bufferObject_ = static_cast<std::int32_t>(name);
        }
    } else {
        // Four floats per vertex suit the larger triangle layout; quads use two of them per vertex
        // and fill at most the first half.
        positions_.assign(static_cast<std::size_t>(count) * 4, 0.0f);
        texCoords_.assign(static_cast<std::size_t>(count) * 2, 0.0f);
        colours_.assign(static_cast<std::size_t>(count) * 4, 0.0f);
    }
    return true;
}

void KBatchGL::freeBuffer() {
    // OpenGL is called only while the window exists, but the name is forgotten either way, so a
    // stale one cannot be deleted later.
    if (bufferObject_ != -1 && glExtensions().DeleteBuffersARB && KGraphicGL::window()) {
        const GLuint name = static_cast<GLuint>(bufferObject_);
        glExtensions().DeleteBuffersARB(1, &name);
    }
    bufferObject_ = -1;
    if (KGraphicGL::arrayOwner() == this && KGraphicGL::window()) {
        // Its arrays are going away: the picture module takes the client arrays back.
        KGraphicGL::setArrayOwner(nullptr);
        gl().DisableClientState(GL_COLOR_ARRAY);
    }
    // Assigning a new vector gives the memory back, which clear() would not do. capacity_ keeps
    // its value, so later calls rely on the empty vectors and the cleared flags instead.
    positions_ = std::vector<float>();
    texCoords_ = std::vector<float>();
    colours_ = std::vector<float>();
    staticVertices_ = std::vector<std::uint8_t>();
    staticLocked_ = false;
    begun_ = false;
}

void KBatchGL::beginBatch(KGraphic* picture) {
    auto* glPicture = dynamic_cast<KGraphicGL*>(picture);
    if (!glPicture || positions_.empty()) return;
    picture_ = glPicture;
    // Other texture targets get a size of 1, so dividing by it leaves their coordinates in texels.
    const bool plain = glPicture->textureTarget(0) == GL_TEXTURE_2D;
    textureWidth_ = plain ? glPicture->getTextureWidth() : 1.0f;
    textureHeight_ = plain ? glPicture->getTextureHeight() : 1.0f;
    if (textureWidth_ <= 0) textureWidth_ = 1.0f;
    if (textureHeight_ <= 0) textureHeight_ = 1.0f;
    inverseWidth_ = 1.0f / textureWidth_;
    inverseHeight_ = 1.0f / textureHeight_;
    pendingQuads_ = pendingTriangles_ = 0;
    begun_ = true;
}

void KBatchGL::endBatch() {
    if (!begun_ || (pendingQuads_ == 0 && pendingTriangles_ == 0) || !KGraphicGL::window()) return;
    // Texture and colour arrays do not move while allocated, so their pointers are set only on a
    // change of owner. The vertex pointer is set at each draw because quads use two floats and
    // triangles four.
    if (KGraphicGL::arrayOwner() != this) {
        KGraphicGL::setArrayOwner(this);
        gl().EnableClientState(GL_COLOR_ARRAY);
        gl().TexCoordPointer(2, GL_FLOAT, 0, texCoords_.data());
        gl().ColorPointer(4, GL_FLOAT, 0, colours_.data());
    }
    picture_->bindForBatch();
    // Drawing with the colour array enabled leaves OpenGL's current colour undefined, so the
    // picture module is told not to rely on it.
    KGraphicGL::noteColourChanged();
    if (pendingQuads_ > 0) {
        gl().VertexPointer(2, GL_FLOAT, 0, positions_.data());
        gl().DrawArrays(GL_QUADS, 0, pendingQuads_);
        pendingQuads_ = 0;
    }
    if (pendingTriangles_ > 0) {
        gl().VertexPointer(4, GL_FLOAT, 0, positions_.data());
        gl().DrawArrays(GL_TRIANGLES, 0, pendingTriangles_);
        pendingTriangles_ = 0;
    }
    begun_ = false;
}

void KBatchGL::flushFor(bool quad, std::int32_t n) {
    // Both primitives write positions_ from vertex 0 in different layouts, so a change of kind
    // forces a draw. So does lack of room: with capacity 6 and 4 pending, another quad needs 8, so
    // the first is drawn and the new one starts at vertex 0.
    const bool full = quad ? (pendingTriangles_ > 0 || capacity_ < pendingQuads_ + n)
                           : (pendingQuads_ > 0 || capacity_ < pendingTriangles_ + n);
    if (!full) return;
    KGraphicGL* picture = picture_;
    endBatch();
    // beginBatch also zeroes the counts. When endBatch could not draw for want of a window, the
    // pending vertices are dropped here and the next write stays within capacity.
    beginBatch(picture);
}

void KBatchGL::putTexelAndColour(std::size_t vertex, float u, float v, const Colour& colour) {
    texCoords_[vertex * 2] = u;
    texCoords_[vertex * 2 + 1] = v;
    colours_[vertex * 4] = colour.r;
    colours_[vertex * 4 + 1] = colour.g;
    colours_[vertex * 4 + 2] = colour.b;
    colours_[vertex * 4 + 3] = colour.a;
}

void KBatchGL::addCorners(const KBatchQuad& quad, const Colour& colour) {
    // With room for fewer than four vertices even a flush could not make the quad fit.
    if (!begun_ || capacity_ < 4) return;
    flushFor(true, 4);
    if (!begun_) return;
    const float h = KGraphicGL::heightBase();
    for (int i = 0; i < 4; ++i) {
        const std::size_t v = static_cast<std::size_t>(pendingQuads_ + i);
        positions_[v * 2] = quad.p[i].x;
        // With a height base of 600, a corner at y 10 is stored as 590.
        positions_[v * 2 + 1] = h - quad.p[i].y;
        putTexelAndColour(v, quad.p[i].u, quad.p[i].v, colour);
    }
    pendingQuads_ += 4;
}

const KGraphicCommon* KBatchGL::boundPicture() const { return picture_; }

void KBatchGL::addPerspectiveTriangle(const float* uv, const float* xyzw, const Colour* colours) {
    if (!begun_ || capacity_ < 3) return;
    flushFor(false, 3);
    if (!begun_) return;
    const float h = KGraphicGL::heightBase();
    for (int i = 0; i < 3; ++i) {
        const std::size_t v = static_cast<std::size_t>(pendingTriangles_ + i);
        const float* p = xyzw + i * 4;
        // Positions are multiplied by w so that OpenGL's division restores them while texture
        // coordinates are interpolated in perspective. For x 100 and w 0.5, 50 is stored, and 50 /
        // 0.5 is 100 again.
        const float w = std::fabs(p[3]);
        positions_[v * 4] = p[0] * w;
        positions_[v * 4 + 1] = (h - p[1]) * w;
        positions_[v * 4 + 2] = (1.0f - p[2]) * w;
        positions_[v * 4 + 3] = w;
        putTexelAndColour(v, uv[i * 2] / textureWidth_, uv[i * 2 + 1] / textureHeight_, colours[i]);
    }
    pendingTriangles_ += 3;
}

void KBatchGL::addTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float red, float green,
                           float blue, float alpha) {
    // Depth 1 becomes 0 in addPerspectiveTriangle, and w 1 means no perspective. The zero texture
    // coordinates make the bound picture contribute one constant colour.
    const float xyzw[12] = {x1, y1, 1, 1, x2, y2, 1, 1, x3, y3, 1, 1};
    const float uv[6] = {0, 0, 0, 0, 0, 0};
    const Colour c{red, green, blue, alpha};
    const Colour colours[3] = {c, c, c};
    addPerspectiveTriangle(uv, xyzw, colours);
}

void KBatchGL::addRect(float x1, float y1, float x2, float y2, float red, float green, float blue, float alpha) {
    addCorners(KBatchGeometry::rect(x1, y1, x2, y2), Colour{red, green, blue, alpha});
}

void KBatchGL::lockStatic() {
    if (!staticVertices_.empty()) staticLocked_ = true;
}

void KBatchGL::setStaticVertex(std::int32_t index, float x, float y, float z, float nx, float ny, float nz, float u,
                               float v) {
    // Writes outside lockStatic and unlockStatic are ignored, since a change made there would not
    // reach the buffer object.
    if (index < 0 || index >= capacity_ || !staticLocked_) return;
    const float vertex[8] = {x, y, z, nx, ny, nz, u, v};
    std::memcpy(staticVertices_.data() + static_cast<std::size_t>(index) * kStaticStride, vertex, sizeof vertex);
}

void KBatchGL::unlockStatic() {
    const KGLExtensions& e = glExtensions();
    if (staticLocked_ && bufferObject_ != -1 && e.BindBufferARB && KGraphicGL::window()) {
        // The whole array is uploaded, however few vertices changed. Without a buffer object there
        // is nothing to send.
        e.BindBufferARB(GL_ARRAY_BUFFER, static_cast<GLuint>(bufferObject_));
        e.BufferDataARB(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staticVertices_.size()), staticVertices_.data(),
                        GL_STATIC_DRAW);
        // While a buffer is bound, array pointers are taken as offsets into it, so leaving it
        // bound would break the batches that draw from memory.
        e.BindBufferARB(GL_ARRAY_BUFFER, 0);
    }
    staticLocked_ = false;
}

void KBatchGL::drawStatic(std::int32_t first, std::int32_t count, KGraphic* picture) {
    auto* glPicture = dynamic_cast<KGraphicGL*>(picture);
    if (staticVertices_.empty() || !glPicture || !KGraphicGL::window()) return;
    // Only vertices that exist are drawn.
    first = std::max(first, 0);
    if (first >= capacity_) return;
    // With capacity 100, first 90 and count 20, ten vertices are drawn. A negative first has
    // become 0 by now, with count unchanged.
    count = std::min(count, capacity_ - first);
    if (count < 1) return;
    const KGLExtensions& e = glExtensions();
    const bool buffered = bufferObject_ != -1 && e.BindBufferARB;
    // The texture coordinate pointer is about to change, so other batches must see that they are
    // no longer the owner.
    KGraphicGL::setArrayOwner(this);
    // From a buffer object the pointers are offsets into it.
    const auto at = [&](std::size_t offset) -> const void* {
        if (buffered) return reinterpret_cast<const void*>(offset);
        return staticVertices_.data() + offset;
    };
    // The pointer calls below record the buffer bound at that moment, so binding has to come
    // first.
    if (buffered) e.BindBufferARB(GL_ARRAY_BUFFER, static_cast<GLuint>(bufferObject_));
    gl().VertexPointer(3, GL_FLOAT, kStaticStride, at(0));
    gl().EnableClientState(GL_NORMAL_ARRAY);
    gl().NormalPointer(GL_FLOAT, kStaticStride, at(12));
    // Static vertices carry no colour. The array is switched on again after the draw, because a
    // batch that still owns the arrays does not enable it itself.
    gl().DisableClientState(GL_COLOR_ARRAY);
    gl().TexCoordPointer(2, GL_FLOAT, kStaticStride, at(24));
    glPicture->bindForBatch();
    KGraphicGL::noteColourChanged();
    gl().DrawArrays(GL_TRIANGLES, first, count);
    gl().DisableClientState(GL_NORMAL_ARRAY);
    gl().EnableClientState(GL_COLOR_ARRAY);
    if (buffered) e.BindBufferARB(GL_ARRAY_BUFFER, 0);
}

bool KBatchGL::takeStaticLost() { return false; }
