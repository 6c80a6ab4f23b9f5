/*
 * Collects coloured, textured vertices in system memory and draws them with one picture in as few
 * OpenGL calls as it can. beginBatch fixes the picture, the add functions append vertices, and
 * flushFor draws early when the next primitive does not fit or is of the other shape. endBatch
 * points OpenGL at the arrays and draws. Static batches go another way: lockStatic,
 * setStaticVertex, unlockStatic, then drawStatic. The picture module records which batch owns the
 * client array pointers, so the pointers are set again only after another user has taken them.
 */
#include "engine/render/gl/KBatchGL.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/render/KBatchGeometry.h"
#include "engine/render/gl/KGLCapabilities.h"
#include "engine/render/gl/KGraphicGL.h"
#include "engine/render/gl/KWindowGL.h"
#include "platform/window/GlApi.h"

namespace {

// Eight floats: position at byte 0, normal at byte 12, texture coordinates at byte 24.
// setStaticVertex writes this layout and drawStatic's pointers read it.
constexpr int32_t kStaticStride = 32;

using plat::gl;

}  // namespace

// Pictures and batches are made and deleted on the loader threads as well as the main thread: the
// registry's links change only under this lock, and the main thread's walks hold it too.
std::recursive_mutex& KBatchGL::registryLock()
{
    static std::recursive_mutex lock;
    return lock;
}

KList<KBatchGL>& KBatchGL::registry()
{
    static KList<KBatchGL> list;
    return list;
}

KBatchGL::KBatchGL()
{
    {
        std::lock_guard<std::recursive_mutex> hold(registryLock());
        registry().append(this);
    }
}

KBatchGL::~KBatchGL()
{
    freeBuffer();
    // freeBuffer gives up ownership only while a window exists, so the module's pointer to this
    // batch is cleared here for the other case.
    if (KGraphicGL::arrayOwner() == this) KGraphicGL::setArrayOwner(nullptr);
    {
        std::lock_guard<std::recursive_mutex> hold(registryLock());
        registry().unlink(this);
    }
}

// The batches stay registered but have no storage afterwards: beginBatch and drawStatic refuse
// them until allocateVertices is called again.
void KBatchGL::releaseAll()
{
    std::lock_guard<std::recursive_mutex> registryHold0(registryLock());
    for (KBatchGL* b = registry().head; b; b = KList<KBatchGL>::after(b)) b->freeBuffer();
}

// Kind 2 is the static kind, 0 and 1 share the pending arrays. The checks come before freeBuffer,
// so a refused request leaves the old storage in place. The largest count accepted is 134217727,
// since one more vertex at 32 bytes would need 2^32 bytes.
bool KBatchGL::allocateVertices(int32_t count, int32_t kind)
{
    if (kind < 0 || kind > 2 || count < 0) return false;
    // Capacity times the vertex size must stay within 32 bits.
    if (static_cast<uint64_t>(count) * kStaticStride > 0xFFFFFFFFu) return false;
    freeBuffer();
    mCapacity = count;
    mPendingQuads = mPendingTriangles = 0;
    if (kind == 2) {
        mStaticVertices.assign(static_cast<std::size_t>(count) * kStaticStride, 0);
        const KGLExtensions& e = glExtensions();
        // Without buffer objects mBufferObject stays -1 and drawStatic reads the vertices from
        // system memory.
        if (e.GenBuffersARB && KGraphicGL::window()) {
            GLuint name = 0;
            e.GenBuffersARB(1, &name);
            mBufferObject = static_cast<int32_t>(name);
        }
    } else {
        // Room for four floats a vertex serves both shapes: triangles use all four, quads pack two
        // a vertex into the first half.
        mPositions.assign(static_cast<std::size_t>(count) * 4, 0.0f);
        mTexCoords.assign(static_cast<std::size_t>(count) * 2, 0.0f);
        mColours.assign(static_cast<std::size_t>(count) * 4, 0.0f);
    }
    return true;
}

void KBatchGL::freeBuffer()
{
    if (mBufferObject != -1 && glExtensions().DeleteBuffersARB && KGraphicGL::window()) {
        const GLuint name = static_cast<GLuint>(mBufferObject);
        glExtensions().DeleteBuffersARB(1, &name);
    }
    mBufferObject = -1;
    if (KGraphicGL::arrayOwner() == this && KGraphicGL::window()) {
        // Its arrays are going away: the picture module takes the client arrays back.
        KGraphicGL::setArrayOwner(nullptr);
        gl().DisableClientState(GL_COLOR_ARRAY);
    }
    // Assigning an empty vector gives the memory back, where clear would keep it reserved.
    mPositions = std::vector<float>();
    mTexCoords = std::vector<float>();
    mColours = std::vector<float>();
    mStaticVertices = std::vector<uint8_t>();
    mStaticLocked = false;
    mBegun = false;
}

void KBatchGL::beginBatch(KGraphic* picture)
{
    auto* glPicture = dynamic_cast<KGraphicGL*>(picture);
    if (!glPicture || mPositions.empty()) return;
    mPicture = glPicture;
    // A GL_TEXTURE_2D texture is addressed from 0 to 1, so texel positions are divided by its
    // size. A rectangle texture is addressed in texels, hence the size of 1.
    const bool plain = glPicture->textureTarget(0) == GL_TEXTURE_2D;
    mTextureWidth = plain ? glPicture->getTextureWidth() : 1.0f;
    mTextureHeight = plain ? glPicture->getTextureHeight() : 1.0f;
    if (mTextureWidth <= 0) mTextureWidth = 1.0f;
    if (mTextureHeight <= 0) mTextureHeight = 1.0f;
    mInverseWidth = 1.0f / mTextureWidth;
    mInverseHeight = 1.0f / mTextureHeight;
    mPendingQuads = mPendingTriangles = 0;
    mPendingExact = true;
    mBegun = true;
}

void KBatchGL::endBatch()
{
    if (!mBegun || (mPendingQuads == 0 && mPendingTriangles == 0) || !KGraphicGL::window()) return;
    // The pointers stay valid between batches because the vectors are not resized until
    // allocateVertices, which gives up ownership through freeBuffer.
    if (KGraphicGL::arrayOwner() != this) {
        KGraphicGL::setArrayOwner(this);
        gl().EnableClientState(GL_COLOR_ARRAY);
        gl().TexCoordPointer(2, GL_FLOAT, 0, mTexCoords.data());
        gl().ColorPointer(4, GL_FLOAT, 0, mColours.data());
    }
    // One inexact quad or any triangle makes the whole draw use the picture's own filter.
    mPicture->bindForBatch(mPendingExact && mPendingTriangles == 0 && KGraphicGL::window()->drawsPixelExact());
    mPendingExact = true;
    // Drawing with a colour array leaves OpenGL's current colour undefined, so the next plain
    // picture must send white again.
    KGraphicGL::noteColourChanged();
    if (mPendingQuads > 0) {
        // The position pointer is set for each draw because quads and triangles differ in
        // components per vertex.
        gl().VertexPointer(2, GL_FLOAT, 0, mPositions.data());
        gl().DrawArrays(GL_QUADS, 0, mPendingQuads);
        mPendingQuads = 0;
    }
    if (mPendingTriangles > 0) {
        gl().VertexPointer(4, GL_FLOAT, 0, mPositions.data());
        gl().DrawArrays(GL_TRIANGLES, 0, mPendingTriangles);
        mPendingTriangles = 0;
    }
    mBegun = false;
}

// Makes room for n vertices of one shape. With a capacity of 6 and 4 quad vertices pending,
// another quad would need 8, so the first is drawn and the batch begun again with the same
// picture. Callers check that the capacity holds n, so a full batch has something pending to draw.
void KBatchGL::flushFor(bool quad, int32_t n)
{
    const bool full = quad ? (mPendingTriangles > 0 || mCapacity < mPendingQuads + n)
                           : (mPendingQuads > 0 || mCapacity < mPendingTriangles + n);
    if (!full) return;
    KGraphicGL* picture = mPicture;
    endBatch();
    beginBatch(picture);
}

void KBatchGL::putTexelAndColour(std::size_t vertex, float u, float v, const Colour& colour)
{
    mTexCoords[vertex * 2] = u;
    mTexCoords[vertex * 2 + 1] = v;
    mColours[vertex * 4] = colour.r;
    mColours[vertex * 4 + 1] = colour.g;
    mColours[vertex * 4 + 2] = colour.b;
    mColours[vertex * 4 + 3] = colour.a;
}

void KBatchGL::addCorners(const KBatchQuad& quad, const Colour& colour)
{
    if (!mBegun || mCapacity < 4) return;
    flushFor(true, 4);
    // The flush may have ended the batch without beginning it again.
    if (!mBegun) return;
    if (!mBlitExact) mPendingExact = false;
    const float h = KGraphicGL::heightBase();
    for (int i = 0; i < 4; ++i) {
        const std::size_t v = static_cast<std::size_t>(mPendingQuads + i);
        mPositions[v * 2] = quad.p[i].x;
        // With a height base of 600, y 10 from the top becomes 590 from the bottom.
        mPositions[v * 2 + 1] = h - quad.p[i].y;
        putTexelAndColour(v, quad.p[i].u, quad.p[i].v, colour);
    }
    mPendingQuads += 4;
}

const KGraphicCommon* KBatchGL::boundPicture() const
{
    return mPicture;
}

// Multiplying by w lets OpenGL's own division restore the screen position while texture
// coordinates are interpolated in perspective. With a height base of 600, the corner (100, 50,
// 0.25, 0.5) is stored as (50, 275, 0.375, 0.5), which divides back to x 100, y 550 and depth
// 0.75.
void KBatchGL::addPerspectiveTriangle(const float* uv, const float* xyzw, const Colour* colours)
{
    if (!mBegun || mCapacity < 3) return;
    flushFor(false, 3);
    if (!mBegun) return;
    mPendingExact = false;
    const float h = KGraphicGL::heightBase();
    for (int i = 0; i < 3; ++i) {
        const std::size_t v = static_cast<std::size_t>(mPendingTriangles + i);
        const float* p = xyzw + i * 4;
        const float w = std::fabs(p[3]);
        mPositions[v * 4] = p[0] * w;
        mPositions[v * 4 + 1] = (h - p[1]) * w;
        mPositions[v * 4 + 2] = (1.0f - p[2]) * w;
        mPositions[v * 4 + 3] = w;
        putTexelAndColour(v, uv[i * 2] / mTextureWidth, uv[i * 2 + 1] / mTextureHeight, colours[i]);
    }
    mPendingTriangles += 3;
}

void KBatchGL::addTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float red, float green,
                           float blue, float alpha)
{
    // Depth 1 and w 1 give a flat triangle at OpenGL depth 0.
    const float xyzw[12] = {x1, y1, 1, 1, x2, y2, 1, 1, x3, y3, 1, 1};
    const float uv[6] = {0, 0, 0, 0, 0, 0};
    const Colour c{red, green, blue, alpha};
    const Colour colours[3] = {c, c, c};
    addPerspectiveTriangle(uv, xyzw, colours);
}

void KBatchGL::addRect(float x1, float y1, float x2, float y2, float red, float green, float blue, float alpha)
{
    addCorners(KBatchGeometry::rect(x1, y1, x2, y2), Colour{red, green, blue, alpha});
}

void KBatchGL::lockStatic()
{
    if (!mStaticVertices.empty()) mStaticLocked = true;
}

void KBatchGL::setStaticVertex(int32_t index, float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    if (index < 0 || index >= mCapacity || !mStaticLocked) return;
    const float vertex[8] = {x, y, z, nx, ny, nz, u, v};
    std::memcpy(mStaticVertices.data() + static_cast<std::size_t>(index) * kStaticStride, vertex, sizeof vertex);
}

void KBatchGL::unlockStatic()
{
    const KGLExtensions& e = glExtensions();
    if (mStaticLocked && mBufferObject != -1 && e.BindBufferARB && KGraphicGL::window()) {
        e.BindBufferARB(GL_ARRAY_BUFFER, static_cast<GLuint>(mBufferObject));
        e.BufferDataARB(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mStaticVertices.size()), mStaticVertices.data(),
                        GL_STATIC_DRAW);
        // While a buffer is bound, OpenGL takes array pointers as offsets into it, so it is
        // unbound before client arrays are used again.
        e.BindBufferARB(GL_ARRAY_BUFFER, 0);
    }
    mStaticLocked = false;
}

void KBatchGL::drawStatic(int32_t first, int32_t count, KGraphic* picture)
{
    auto* glPicture = dynamic_cast<KGraphicGL*>(picture);
    if (mStaticVertices.empty() || !glPicture || !KGraphicGL::window()) return;
    // Only vertices that exist are drawn.
    first = std::max(first, 0);
    if (first >= mCapacity) return;
    // With 300 vertices, a request for 30 from 290 draws 10.
    count = std::min(count, mCapacity - first);
    if (count < 1) return;
    const KGLExtensions& e = glExtensions();
    const bool buffered = mBufferObject != -1 && e.BindBufferARB;
    // Claiming the arrays makes the next ordinary picture draw point OpenGL back at the module's
    // own.
    KGraphicGL::setArrayOwner(this);
    // From a buffer object the pointers are offsets into it.
    const auto at = [&](std::size_t offset) -> const void* {
        if (buffered) return reinterpret_cast<const void*>(offset);
        return mStaticVertices.data() + offset;
    };
    if (buffered) e.BindBufferARB(GL_ARRAY_BUFFER, static_cast<GLuint>(mBufferObject));
    gl().VertexPointer(3, GL_FLOAT, kStaticStride, at(0));
    gl().EnableClientState(GL_NORMAL_ARRAY);
    gl().NormalPointer(GL_FLOAT, kStaticStride, at(12));
    gl().DisableClientState(GL_COLOR_ARRAY);
    gl().TexCoordPointer(2, GL_FLOAT, kStaticStride, at(24));
    glPicture->bindForBatch();
    KGraphicGL::noteColourChanged();
    gl().DrawArrays(GL_TRIANGLES, first, count);
    gl().DisableClientState(GL_NORMAL_ARRAY);
    // A batch that owns the arrays leaves the colour array enabled. takeSharedArrays turns it off
    // when a picture takes over.
    gl().EnableClientState(GL_COLOR_ARRAY);
    if (buffered) e.BindBufferARB(GL_ARRAY_BUFFER, 0);
}

bool KBatchGL::takeStaticLost()
{
    // The vertices are kept in system memory, so they are not reported lost.
    return false;
}
