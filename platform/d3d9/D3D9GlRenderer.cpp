/*
 * Turns the device's remembered state into fixed-function OpenGL calls and leaves out many whose
 * value OpenGL already holds. draw either sends a draw at once or copies its vertices into a group
 * of draws with equal state; flushDraws later sends the groups in order, running applyDrawState
 * and then drawArrays, which depends on the layout the first one leaves behind. Clearing, reading
 * back and presenting flush first, so they see what was drawn before them. The cached values hold
 * only while no other code changes OpenGL's state; code that does must have them forgotten through
 * invalidate.
 */
#include "platform/d3d9/D3D9GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <GL/glext.h>

#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/d3d9/IDirect3DSurface9.h"
#include "platform/d3d9/IDirect3DTexture9.h"
#include "platform/window/GlApi.h"
#include "platform/window/GlContext.h"

namespace {

GLenum glBlend(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum glCompare(DWORD func)
{
    switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    case D3DCMP_ALWAYS: return GL_ALWAYS;
    default: return GL_LEQUAL;
    }
}

GLenum glPrimitive(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

GLint glWrap(DWORD address)
{
    switch (address) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// Source of a texture-stage argument and its operand.
void stageArgument(DWORD argument, bool forAlpha, GLenum* source, GLenum* operand)
{
    // D3DTA_CURRENT takes the default. On the first stage GL_PREVIOUS is the vertex colour, which
    // is what Direct3D's current colour means there too.
    switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: *source = GL_PRIMARY_COLOR; break;
    case D3DTA_TEXTURE: *source = GL_TEXTURE; break;
    case D3DTA_TFACTOR: *source = GL_CONSTANT; break;
    default: *source = GL_PREVIOUS; break;
    }
    const bool complement = (argument & D3DTA_COMPLEMENT) != 0;
    // OpenGL accepts only alpha operands for the alpha half. For the colour half, alpha replicate
    // picks the same operand, so an argument with alpha 0.25 enters as 0.25 in red, green and
    // blue.
    if (forAlpha || (argument & D3DTA_ALPHAREPLICATE)) {
        *operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    } else {
        *operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    }
}

// One half (colour or alpha) of a texture stage as an OpenGL combiner.
void applyCombiner(const plat::GlApi& gl, bool alpha, DWORD op, DWORD arg1, DWORD arg2)
{
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum source0 = alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB;
    const GLenum source1 = alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB;
    const GLenum operand0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB;
    const GLenum operand1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
    const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    // An op without a case runs as a plain modulate. The 2X and 4X forms keep that mode and raise
    // only the scale: 0.5 x 0.5 with factor 2 gives 0.5.
    GLenum mode = GL_MODULATE;
    GLint factor = 1;
    DWORD first = arg1;
    DWORD second = arg2;
    switch (op) {
    case D3DTOP_SELECTARG1: mode = GL_REPLACE; break;
    case D3DTOP_SELECTARG2:
        mode = GL_REPLACE;
        first = arg2;
        break;
    case D3DTOP_MODULATE2X: factor = 2; break;
    case D3DTOP_MODULATE4X: factor = 4; break;
    case D3DTOP_ADD: mode = GL_ADD; break;
    case D3DTOP_SUBTRACT: mode = GL_SUBTRACT; break;
    case D3DTOP_DISABLE:
        // Alpha switched off while colour runs: the alpha passes through unchanged.
        mode = GL_REPLACE;
        first = D3DTA_CURRENT;
        break;
    default: break;
    }
    GLenum source = 0;
    GLenum operand = 0;
    gl.TexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
    stageArgument(first, alpha, &source, &operand);
    gl.TexEnvi(GL_TEXTURE_ENV, source0, static_cast<GLint>(source));
    gl.TexEnvi(GL_TEXTURE_ENV, operand0, static_cast<GLint>(operand));
    stageArgument(second, alpha, &source, &operand);
    gl.TexEnvi(GL_TEXTURE_ENV, source1, static_cast<GLint>(source));
    gl.TexEnvi(GL_TEXTURE_ENV, operand1, static_cast<GLint>(operand));
    // Sent even when it is 1, since a stage that last ran a 4X modulate would otherwise keep
    // multiplying by four.
    gl.TexEnvi(GL_TEXTURE_ENV, scale, factor);
}

// Row-vector product out = a x b.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX out{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    }
    return out;
}

// Stores the rectangle in sent; false when sent held it already.
bool replaceRect(GLint sent[4], GLint x, GLint y, GLsizei w, GLsizei h)
{
    if (sent[0] == x && sent[1] == y && sent[2] == w && sent[3] == h) return false;
    sent[0] = x;
    sent[1] = y;
    sent[2] = w;
    sent[3] = h;
    return true;
}

void colorFloats(D3DCOLOR color, float out[4])
{
    // A D3DCOLOR packs alpha, red, green and blue from the top byte down: 0x80FF0000 becomes red
    // 1, green 0, blue 0 and alpha 128 / 255, about 0.5.
    out[0] = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(color & 0xFF) / 255.0f;
    out[3] = static_cast<float>((color >> 24) & 0xFF) / 255.0f;
}

}  // namespace

D3D9GlRenderer::D3D9GlRenderer() = default;

UINT D3D9GlRenderer::vertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount)
{
    // Strips and fans share vertices between neighbours, so 4 triangles take 6 vertices instead of
    // a list's 12. An unknown type gives 0, a count at which draw returns at once.
    switch (type) {
    case D3DPT_POINTLIST: return primitiveCount;
    case D3DPT_LINELIST: return primitiveCount * 2;
    case D3DPT_LINESTRIP: return primitiveCount + 1;
    case D3DPT_TRIANGLELIST: return primitiveCount * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitiveCount + 2;
    default: return 0;
    }
}

void D3D9GlRenderer::invalidate()
{
    // The flush comes first because it fills the caches again; forgetting before it would leave
    // them holding values the caller wants dropped.
    flushDraws();
    forgetSentState();
}

void D3D9GlRenderer::forgetSentState()
{
    // For the framebuffer and the depth attachment the unknown mark is ~0u, not 0: 0 names the
    // window in the one and means no attachment in the other, so it would pass for a state already
    // set.
    mBoundFramebuffer = ~0u;
    mAttachedDepth = ~0u;
    mUpperLeftOrigin = -1;
    // Framebuffer names are reused once deleted.
    mSolidFramebuffer = 0;
    invalidateTextures();
    mBlendCache = -1;
    mSrcBlend = mDstBlend = 0;
    mDepthTest = mDepthWrite = -1;
    mDepthFunc = 0;
    mCull = -1;
    mFrontFace = 0;
    mLighting = -1;
    mLightingGeneration = ~0u;
    mScissorTest = -1;
    std::fill(std::begin(mScissor), std::end(mScissor), -1);
    std::fill(std::begin(mViewport), std::end(mViewport), -1);
    mDepthRange[0] = mDepthRange[1] = -1.0f;
    mProjectionKnown = mModelViewKnown = false;
    mVertexArray = mNormalArray = mColorArray = -1;
    mWhiteColour = false;
    // The 2 stands if the query writes nothing. The clamp keeps stage numbers within the per-stage
    // arrays of D3D9DeviceState.
    GLint units = 2;
    plat::gl().GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    mUnits = std::clamp(static_cast<int>(units), 1, kD3DStageCount);
}

void D3D9GlRenderer::invalidateTextures()
{
    for (StageCache& stage : mStages) stage = StageCache{};
    // Marks the stage as unknown rather than off: applyStages tests for this value and then sends
    // the disable calls even to a stage without a texture.
    for (StageCache& stage : mStages) stage.colorOp = ~0u;
    mActiveUnit = -1;
    mClientUnit = -1;
}

void D3D9GlRenderer::setScissorTest(bool on)
{
    if (mScissorTest == (on ? 1 : 0)) return;
    setCap(GL_SCISSOR_TEST, on);
    mScissorTest = on ? 1 : 0;
}

void D3D9GlRenderer::setScissor(GLint x, GLint y, GLsizei w, GLsizei h)
{
    setScissorTest(true);
    if (replaceRect(mScissor, x, y, w, h)) plat::gl().Scissor(x, y, w, h);
}

void D3D9GlRenderer::setViewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    if (replaceRect(mViewport, x, y, w, h)) plat::gl().Viewport(x, y, w, h);
}

void D3D9GlRenderer::loadMatrix(GLenum mode, const D3DMATRIX& matrix, D3DMATRIX* sent, bool* known)
{
    if (*known && std::memcmp(sent, &matrix, sizeof matrix) == 0) return;
    const plat::GlApi& gl = plat::gl();
    gl.MatrixMode(mode);
    // No transposing is needed: Direct3D stores rows and multiplies from the left, OpenGL reads
    // columns and multiplies from the right, so the same sixteen floats mean the same transform,
    // with the translation in elements 12 to 14.
    gl.LoadMatrixf(&matrix.m[0][0]);
    *sent = matrix;
    *known = true;
}

void D3D9GlRenderer::setClientArray(GLenum array, int* cache, bool on)
{
    // A cache of -1 means unknown and matches neither value, which forces the call. Texture
    // coordinate arrays exist once per client texture unit, so applyStages looks after them
    // instead.
    if (*cache == (on ? 1 : 0)) return;
    if (on)
        plat::gl().EnableClientState(array);
    else
        plat::gl().DisableClientState(array);
    *cache = on ? 1 : 0;
}

void D3D9GlRenderer::setCap(GLenum cap, bool on)
{
    if (on)
        plat::gl().Enable(cap);
    else
        plat::gl().Disable(cap);
}

// Makes the state's target the one OpenGL draws to and records its size and whether it is the
// window. rowsFromBottom, clear and applyViewportAndTransforms work from those records, so this
// has to run before them. A false result means there is nothing to draw into, and the caller then
// drops its draw or clear.
bool D3D9GlRenderer::bindTarget(const D3D9DeviceState& state)
{
    const plat::GlApi& gl = plat::gl();
    IDirect3DSurface9* target = state.renderTarget;
    if (!target || !target->texture()) return false;
    IDirect3DTexture9* texture = target->texture();
    const bool window = texture->drawsToWindow();
    const GLuint framebuffer = window ? 0 : texture->framebuffer();
    if (!framebuffer && !window) return false;
    if (framebuffer != mBoundFramebuffer) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        mBoundFramebuffer = framebuffer;
        // A depth attachment belongs to the framebuffer object, so a newly bound one may carry
        // any. ~0u forces the attach below, while the window gets 0, which turns depth tests and
        // depth clears off.
        mAttachedDepth = window ? 0 : ~0u;
    }
    mWindowTarget = window;
    // Direct3D's row 0 is the top row. In a texture it is stored as OpenGL's lowest row; for the
    // window the upper-left origin turns the picture over, so the same matrices serve both.
    const int upperLeft = window ? 1 : 0;
    if (upperLeft != mUpperLeftOrigin && gl.ClipControl) {
        gl.ClipControl(window ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
        mUpperLeftOrigin = upperLeft;
    }
    mTargetWidth = texture->width();
    mTargetHeight = texture->height();
    // The window has no depth buffer of its own (the device makes one only as a renderbuffer).
    if (window) return true;
    // A depth buffer smaller than the target cannot be used with it.
    GLuint depth = 0;
    // A 512 x 512 depth buffer with an 800 x 600 target leaves depth at 0: the attachment is
    // removed and the draw runs without a depth test.
    if (state.depthStencil && state.depthStencil->width() >= mTargetWidth &&
        state.depthStencil->height() >= mTargetHeight) {
        depth = state.depthStencil->renderbuffer();
    }
    if (depth != mAttachedDepth) {
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        mAttachedDepth = depth;
    }
    return true;
}

GLint D3D9GlRenderer::rowsFromBottom(long y, long h) const
{
    // Scissor and viewport boxes count from the window's bottom whatever the clip origin is. In a
    // window 600 high, a box at y 100 and 200 high starts at 600 - 100 - 200 = 300; in a texture y
    // stays as it is.
    return static_cast<GLint>(mWindowTarget ? static_cast<long>(mTargetHeight) - y - h : y);
}

void D3D9GlRenderer::clear(const D3D9DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                           float z)
{
    flushDraws();
    if (!bindTarget(state)) return;
    const plat::GlApi& gl = plat::gl();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        colorFloats(color, c);
        gl.ClearColor(c[0], c[1], c[2], c[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_ZBUFFER) && mAttachedDepth != 0) {
        gl.ClearDepth(z);
        // OpenGL's depth mask also blocks glClear, so writing is switched on for it. The cache
        // becomes unknown so that the next draw sends its own setting.
        gl.DepthMask(GL_TRUE);
        mDepthWrite = -1;
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (!mask) return;
    const D3DVIEWPORT9& vp = state.viewport;
    if (flags & D3DCLEAR_TARGET) {
        // A clear that covers the whole target leaves it in one colour, which present can then
        // show by clearing the window instead of copying. One rectangle at least as large as the
        // viewport counts as whole; several are not added up and end the record for this target.
        const bool wholeViewport = count == 0 || !rects ||
                                   (count == 1 && rects[0].x1 <= long(vp.X) && rects[0].y1 <= long(vp.Y) &&
                                    rects[0].x2 >= long(vp.X + vp.Width) && rects[0].y2 >= long(vp.Y + vp.Height));
        const bool wholeTarget =
            wholeViewport && vp.X == 0 && vp.Y == 0 && vp.Width >= mTargetWidth && vp.Height >= mTargetHeight;
        if (wholeTarget) {
            mSolidFramebuffer = mBoundFramebuffer;
            colorFloats(color, mSolidColor);
        } else if (mSolidFramebuffer == mBoundFramebuffer) {
            mSolidFramebuffer = 0;
        }
    }
    // glClear ignores the viewport but obeys the scissor box, so the area is cut to the viewport
    // here. With a 640 x 480 viewport at 0,0, a rectangle from 600,400 to 700,500 clears 40 x 80
    // pixels; one wholly outside clears nothing.
    auto clearArea = [&](long x1, long y1, long x2, long y2) {
        x1 = std::max<long>(x1, vp.X);
        y1 = std::max<long>(y1, vp.Y);
        x2 = std::min<long>(x2, static_cast<long>(vp.X + vp.Width));
        y2 = std::min<long>(y2, static_cast<long>(vp.Y + vp.Height));
        if (x2 <= x1 || y2 <= y1) return;
        setScissor(static_cast<GLint>(x1), rowsFromBottom(y1, y2 - y1), static_cast<GLsizei>(x2 - x1),
                   static_cast<GLsizei>(y2 - y1));
        gl.Clear(mask);
    };
    if (count == 0 || !rects) {
        clearArea(vp.X, vp.Y, static_cast<long>(vp.X + vp.Width), static_cast<long>(vp.Y + vp.Height));
    } else {
        for (DWORD i = 0; i < count; ++i) clearArea(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
}

void D3D9GlRenderer::applyViewportAndTransforms(const D3D9DeviceState& state, bool pretransformed)
{
    const D3DVIEWPORT9& vp = state.viewport;
    // Direct3D clips every draw to the viewport.
    setScissor(static_cast<GLint>(vp.X), rowsFromBottom(vp.Y, vp.Height), static_cast<GLsizei>(vp.Width),
               static_cast<GLsizei>(vp.Height));
    if (mDepthRange[0] != vp.MinZ || mDepthRange[1] != vp.MaxZ) {
        plat::gl().DepthRange(vp.MinZ, vp.MaxZ);
        mDepthRange[0] = vp.MinZ;
        mDepthRange[1] = vp.MaxZ;
    }
    D3DMATRIX projection{};
    D3DMATRIX modelView = D3D9DeviceState::identity();
    if (pretransformed) {
        // Screen pixels of the whole target, sampled at pixel centres, rows from the top.
        const float w = static_cast<float>(std::max<UINT>(mTargetWidth, 1));
        const float h = static_cast<float>(std::max<UINT>(mTargetHeight, 1));
        // These positions count from the target's corner, not the viewport's, so OpenGL's viewport
        // spans the whole target and only the scissor box holds the draw inside the Direct3D
        // viewport.
        setViewport(0, 0, static_cast<GLsizei>(mTargetWidth), static_cast<GLsizei>(mTargetHeight));
        projection.m[0][0] = 2.0f / w;
        projection.m[1][1] = 2.0f / h;
        projection.m[2][2] = 2.0f;
        // The 1 / w moves the point half a pixel: in a target 800 wide, x = 0 becomes 0.00125 - 1
        // = -0.99875, the centre of the first pixel.
        projection.m[3][0] = 1.0f / w - 1.0f;
        projection.m[3][1] = 1.0f / h - 1.0f;
        projection.m[3][2] = -1.0f;
        projection.m[3][3] = 1.0f;
    } else {
        setViewport(static_cast<GLint>(vp.X), rowsFromBottom(vp.Y, vp.Height), static_cast<GLsizei>(vp.Width),
                    static_cast<GLsizei>(vp.Height));
        // After the device's projection: half a pixel right and down, y negated for top-down rows,
        // z from 0..1 to -1..1.
        D3DMATRIX adjust{};
        adjust.m[0][0] = 1.0f;
        // One pixel is 2 / Width in clip units, so 1 / Width is half of one. Standing in row 3, it
        // is multiplied by the point's w and comes out of the perspective divide as the same
        // shift.
        adjust.m[3][0] = 1.0f / static_cast<float>(std::max<DWORD>(vp.Width, 1));
        adjust.m[1][1] = -1.0f;
        adjust.m[3][1] = 1.0f / static_cast<float>(std::max<DWORD>(vp.Height, 1));
        adjust.m[2][2] = 2.0f;
        adjust.m[3][2] = -1.0f;
        adjust.m[3][3] = 1.0f;
        projection = multiply(state.projection, adjust);
        modelView = multiply(state.world, state.view);
    }
    loadMatrix(GL_PROJECTION, projection, &mSentProjection, &mProjectionKnown);
    loadMatrix(GL_MODELVIEW, modelView, &mSentModelView, &mModelViewKnown);
}

void D3D9GlRenderer::applyRenderStates(const D3D9DeviceState& state, bool lit)
{
    const plat::GlApi& gl = plat::gl();
    const DWORD* rs = state.renderStates;
    const int blend = rs[D3DRS_ALPHABLENDENABLE] ? 1 : 0;
    if (blend != mBlendCache) {
        setCap(GL_BLEND, blend != 0);
        mBlendCache = blend;
    }
    if (blend) {
        const GLenum src = glBlend(rs[D3DRS_SRCBLEND]);
        const GLenum dst = glBlend(rs[D3DRS_DESTBLEND]);
        if (src != mSrcBlend || dst != mDstBlend) {
            gl.BlendFunc(src, dst);
            mSrcBlend = src;
            mDstBlend = dst;
        }
    }
    const int depthTest = (rs[D3DRS_ZENABLE] && mAttachedDepth != 0) ? 1 : 0;
    if (depthTest != mDepthTest) {
        setCap(GL_DEPTH_TEST, depthTest != 0);
        mDepthTest = depthTest;
    }
    const int depthWrite = rs[D3DRS_ZWRITEENABLE] ? 1 : 0;
    if (depthWrite != mDepthWrite) {
        gl.DepthMask(depthWrite ? GL_TRUE : GL_FALSE);
        mDepthWrite = depthWrite;
    }
    const GLenum func = glCompare(rs[D3DRS_ZFUNC]);
    if (func != mDepthFunc) {
        gl.DepthFunc(func);
        mDepthFunc = func;
    }
    // Direct3D names the winding it culls as seen on screen, y down. Window rows here run top-down too,
    // and OpenGL counts windings with y up: what the screen shows clockwise, OpenGL calls
    // counter-clockwise.
    const DWORD cullMode = rs[D3DRS_CULLMODE];
    const int cull = cullMode == D3DCULL_NONE ? 0 : 1;
    if (cull != mCull) {
        setCap(GL_CULL_FACE, cull != 0);
        mCull = cull;
    }
    if (cull) {
        // Back faces are dropped, so the front is the winding to keep. D3DCULL_CW drops what the
        // screen shows clockwise, which OpenGL calls counter-clockwise, and therefore the front is
        // GL_CW.
        const GLenum front = cullMode == D3DCULL_CW ? GL_CW : GL_CCW;
        if (front != mFrontFace) {
            gl.CullFace(GL_BACK);
            gl.FrontFace(front);
            mFrontFace = front;
        }
    }
    const int lighting = lit ? 1 : 0;
    if (lighting != mLighting) {
        setCap(GL_LIGHTING, lit);
        mLighting = lighting;
        mLightingGeneration = ~0u;
    }
    if (lit) applyLighting(state);
}

// Sends ambient light, material and the eight lights, but only when the state's generation differs
// from the one sent last. A change to one of them that does not bump lightingGeneration would not
// reach OpenGL while lighting stays on.
void D3D9GlRenderer::applyLighting(const D3D9DeviceState& state)
{
    if (state.lightingGeneration == mLightingGeneration) return;
    mLightingGeneration = state.lightingGeneration;
    const plat::GlApi& gl = plat::gl();
    float ambient[4];
    colorFloats(state.renderStates[D3DRS_AMBIENT], ambient);
    gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    const D3DMATERIAL9& m = state.material;
    gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &m.Specular.r);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_SHININESS, &m.Power);
    // Light positions are given in world space: OpenGL takes them through the modelview, so the view
    // alone is loaded while they are sent.
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadMatrixf(&state.view.m[0][0]);
    // The modelview now holds the view alone. Marking it unknown makes applyViewportAndTransforms
    // load the draw's own matrix, even one equal to what was sent before.
    mModelViewKnown = false;
    for (int i = 0; i < 8; ++i) {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + i);
        setCap(light, state.lightEnabled[i]);
        if (!state.lightEnabled[i]) continue;
        const D3DLIGHT9& l = state.lights[i];
        gl.Lightfv(light, GL_DIFFUSE, &l.Diffuse.r);
        gl.Lightfv(light, GL_SPECULAR, &l.Specular.r);
        gl.Lightfv(light, GL_AMBIENT, &l.Ambient.r);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            // Direct3D gives the way the light travels, OpenGL wants the way back to it, marked by
            // w = 0: light falling along (0, -1, 0) is sent as (0, 1, 0, 0).
            const float towardLight[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            gl.Lightfv(light, GL_POSITION, towardLight);
        } else {
            const float position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
            gl.Lightfv(light, GL_POSITION, position);
        }
        gl.Lightf(light, GL_CONSTANT_ATTENUATION, l.Attenuation0);
        gl.Lightf(light, GL_LINEAR_ATTENUATION, l.Attenuation1);
        gl.Lightf(light, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
    }
}

// Sends the filters and address modes of the texture bound to the active unit, so applyStages
// binds first and calls this only with a texture present. OpenGL keeps these parameters in the
// texture object, which is why the last sent values sit in the texture and not in the stage cache.
void D3D9GlRenderer::applySampler(const D3D9DeviceState& state, int stage)
{
    const plat::GlApi& gl = plat::gl();
    IDirect3DTexture9* texture = state.textures[stage];
    const DWORD* s = state.samplerStates[stage];
    const bool linearMin = s[D3DSAMP_MINFILTER] == D3DTEXF_LINEAR;
    GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    // A mipmap filter is chosen only if there is a second level to read. Linear minification with
    // a point mip filter, for example, becomes GL_LINEAR_MIPMAP_NEAREST.
    if (texture->GetLevelCount() > 1 && s[D3DSAMP_MIPFILTER] != D3DTEXF_NONE) {
        const bool linearMip = s[D3DSAMP_MIPFILTER] == D3DTEXF_LINEAR;
        if (linearMin)
            minFilter = linearMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
        else
            minFilter = linearMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    }
    const GLint magFilter = s[D3DSAMP_MAGFILTER] == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    const GLint wrapS = glWrap(s[D3DSAMP_ADDRESSU]);
    const GLint wrapT = glWrap(s[D3DSAMP_ADDRESSV]);
    if (texture->sentMinFilter != minFilter) {
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        texture->sentMinFilter = minFilter;
    }
    if (texture->sentMagFilter != magFilter) {
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
        texture->sentMagFilter = magFilter;
    }
    if (texture->sentWrapS != wrapS) {
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
        texture->sentWrapS = wrapS;
    }
    if (texture->sentWrapT != wrapT) {
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
        texture->sentWrapT = wrapT;
    }
}

// Sets up texture, sampler, combiner and coordinate array for the units in use, stage n on unit n.
// For drawArrays it records which coordinate set a stage reads, with -1 where there is none.
void D3D9GlRenderer::applyStages(const D3D9DeviceState& state, int texCoordSets)
{
    const plat::GlApi& gl = plat::gl();
    bool running = true;
    for (int stage = 0; stage < mUnits; ++stage) {
        mLayout.texCoordSet[stage] = -1;
        const DWORD* s = state.stageStates[stage];
        // Direct3D ends the chain at the first stage whose colour op is disabled. running does not
        // turn true again, so textures still set on later stages are left out.
        if (s[D3DTSS_COLOROP] == D3DTOP_DISABLE) running = false;
        IDirect3DTexture9* texture = running ? state.textures[stage] : nullptr;
        const bool enabled = texture && texture->glName() != 0;
        StageCache& cache = mStages[stage];
        if (mActiveUnit != stage) {
            gl.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
            mActiveUnit = stage;
        }
        if (mClientUnit != stage) {
            gl.ClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
            mClientUnit = stage;
        }
        if (!enabled) {
            // A stage without a texture passes the colour on, as a white texture would.
            if (cache.enabled || cache.colorOp == ~0u) {
                gl.Disable(GL_TEXTURE_2D);
                gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
                cache = StageCache{};
            }
            continue;
        }
        if (!cache.enabled) gl.Enable(GL_TEXTURE_2D);
        // Only a changed name is bound, so code that leaves another texture bound must call
        // invalidateTextures, or the stage would draw with that one.
        if (!cache.enabled || cache.texture != texture->glName()) gl.BindTexture(GL_TEXTURE_2D, texture->glName());
        cache.enabled = true;
        cache.texture = texture->glName();
        applySampler(state, stage);
        if (cache.colorOp != s[D3DTSS_COLOROP] || cache.colorArg1 != s[D3DTSS_COLORARG1] ||
            cache.colorArg2 != s[D3DTSS_COLORARG2] || cache.alphaOp != s[D3DTSS_ALPHAOP] ||
            cache.alphaArg1 != s[D3DTSS_ALPHAARG1] || cache.alphaArg2 != s[D3DTSS_ALPHAARG2] ||
            cache.textureFactor != state.renderStates[D3DRS_TEXTUREFACTOR]) {
            gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            applyCombiner(gl, false, s[D3DTSS_COLOROP], s[D3DTSS_COLORARG1], s[D3DTSS_COLORARG2]);
            applyCombiner(gl, true, s[D3DTSS_ALPHAOP], s[D3DTSS_ALPHAARG1], s[D3DTSS_ALPHAARG2]);
            float factor[4];
            colorFloats(state.renderStates[D3DRS_TEXTUREFACTOR], factor);
            gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            cache.colorOp = s[D3DTSS_COLOROP];
            cache.colorArg1 = s[D3DTSS_COLORARG1];
            cache.colorArg2 = s[D3DTSS_COLORARG2];
            cache.alphaOp = s[D3DTSS_ALPHAOP];
            cache.alphaArg1 = s[D3DTSS_ALPHAARG1];
            cache.alphaArg2 = s[D3DTSS_ALPHAARG2];
            cache.textureFactor = state.renderStates[D3DRS_TEXTUREFACTOR];
        }
        // Only the low 16 bits number the set. A number the vertex format does not reach, such as
        // set 1 with one set present, switches the array off instead of pointing past the
        // coordinates.
        const int set = static_cast<int>(s[D3DTSS_TEXCOORDINDEX] & 0xFFFF);
        if (set < texCoordSets) {
            gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
            cache.texCoordSet = set;
            mLayout.texCoordSet[stage] = set;
        } else {
            gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
            cache.texCoordSet = -1;
        }
    }
}

// Gathers what decides how an unlit draw looks, so that draws with equal keys can be sent as one.
// Lit draws get no key, because lights and material are not part of it. A further state that
// applyDrawState comes to use has to be added here too, or draws that differ in it would be
// joined.
bool D3D9GlRenderer::makeKey(const D3D9DeviceState& state, UINT stride, DrawKey* key) const
{
    const bool pretransformed = (state.fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    const DWORD* rs = state.renderStates;
    if (!pretransformed && rs[D3DRS_LIGHTING]) return false;
    // Zeroed padding lets keys compare as bytes.
    std::memset(static_cast<void*>(key), 0, sizeof *key);
    key->target = state.renderTarget;
    key->depth = state.depthStencil;
    key->fvf = state.fvf;
    key->stride = stride;
    key->viewport = state.viewport;
    // Transforms do not touch pre-transformed vertices. Leaving them zero lets such draws join
    // even if a matrix changed in between.
    if (!pretransformed) {
        key->world = state.world;
        key->view = state.view;
        key->projection = state.projection;
    }
    const DWORD renderStates[8] = {rs[D3DRS_ALPHABLENDENABLE], rs[D3DRS_SRCBLEND],     rs[D3DRS_DESTBLEND],
                                   rs[D3DRS_ZENABLE],          rs[D3DRS_ZWRITEENABLE], rs[D3DRS_ZFUNC],
                                   rs[D3DRS_CULLMODE],         rs[D3DRS_TEXTUREFACTOR]};
    std::copy(std::begin(renderStates), std::end(renderStates), key->renderStates);
    static const D3DTEXTURESTAGESTATETYPE kStageStates[7] = {D3DTSS_COLOROP,      D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                                             D3DTSS_ALPHAOP,      D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2,
                                                             D3DTSS_TEXCOORDINDEX};
    static const D3DSAMPLERSTATETYPE kSamplerStates[5] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER,
                                                          D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV};
    for (int stage = 0; stage < mUnits; ++stage) {
        IDirect3DTexture9* texture = state.textures[stage];
        key->textures[stage] = texture;
        // The pointer lets flushDrawsUsing find the texture, the name is what gets bound; both
        // have to match for a join.
        key->names[stage] = texture ? texture->glName() : 0;
        for (int i = 0; i < 7; ++i) key->stages[stage][i] = state.stageStates[stage][kStageStates[i]];
        for (int i = 0; i < 5; ++i) key->samplers[stage][i] = state.samplerStates[stage][kSamplerStates[i]];
    }
    return true;
}

// Draws at once or lets the draw wait in a group. Strips and lists that makeKey accepts wait as
// plain triangles; anything else flushes and goes straight out. A waiting state holds its textures
// and surfaces as bare pointers, so surfaceGoing and flushDrawsUsing have to be called before one
// of them goes or changes.
void D3D9GlRenderer::draw(const D3D9DeviceState& state, D3DPRIMITIVETYPE type, UINT vertexCount,
                          const uint8_t* vertices, UINT stride)
{
    if (vertexCount == 0 || !vertices) return;
    DrawKey key;
    const bool strip = type == D3DPT_TRIANGLESTRIP && vertexCount >= 3;
    // An incomplete triangle is kept out of the groups: with 4 vertices, the leftover one would
    // shift the corners of whatever is appended after it.
    const bool list = type == D3DPT_TRIANGLELIST && vertexCount % 3 == 0;
    const bool joins = (strip || list) && D3D9TestHooks::settings().gatherDraws && makeKey(state, stride, &key);
    if (joins && strip) {
        // A strip is the list of its triangles with the vertex order OpenGL gives each (odd triangles
        // start from their second vertex), so the rasterizer sets up exactly the same triangles.
        const UINT triangles = vertexCount - 2;
        // 5 vertices make 3 triangles and so 9 list vertices: 0 1 2, then 2 1 3, then 2 3 4.
        mStripTriangles.resize(static_cast<size_t>(triangles) * 3 * stride);
        uint8_t* out = mStripTriangles.data();
        for (UINT i = 0; i < triangles; ++i) {
            const UINT order[3] = {(i & 1) ? i + 1 : i, (i & 1) ? i : i + 1, i + 2};
            for (UINT corner : order) {
                std::memcpy(out, vertices + static_cast<size_t>(corner) * stride, stride);
                out += stride;
            }
        }
        vertices = mStripTriangles.data();
        vertexCount = triangles * 3;
    }
    if (!joins) {
        flushDraws();
        if (applyDrawState(state, stride)) drawArrays(glPrimitive(type), vertices, vertexCount);
        return;
    }
    // A draw to another target goes after everything drawn so far: that target may be sampled by, or
    // sample, what waits.
    if (mGroupCount > 0 && (mGroups[0].key.target != key.target || mGroups[0].key.depth != key.depth)) flushDraws();
    const size_t bytes = static_cast<size_t>(vertexCount) * stride;
    const bool pretransformed = (state.fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    const ScreenBox box = screenBox(key, pretransformed, vertices, vertexCount, stride);
    // The caller's vertices may change once it returns: a group keeps a copy.
    for (size_t i = mGroupCount; i-- > 0 && mGroupCount - i <= kGroupsSearched;) {
        // The search runs from the newest group back. Joining an older group puts this draw ahead
        // of the groups in between, which changes nothing on screen only if it overlaps none of
        // them. Say A and B wait and a third draw has A's key: it joins A when it lies clear of B,
        // otherwise it starts a group of its own. The newest group overtakes nothing, so it needs
        // no known box.
        DrawGroup& group = mGroups[i];
        if ((i + 1 == mGroupCount || box.known) && std::memcmp(&key, &group.key, sizeof key) == 0) {
            group.vertices.insert(group.vertices.end(), vertices, vertices + bytes);
            group.count += vertexCount;
            group.box.take(box);
            return;
        }
        if (group.box.overlaps(box)) break;
    }
    if (mGroupCount == kMaxGroups) flushDraws();
    // Slots outlive a flush, so their vertex memory is used again.
    if (mGroups.size() == mGroupCount) mGroups.emplace_back();
    DrawGroup& group = mGroups[mGroupCount++];
    group.key = key;
    group.state = state;
    group.stride = stride;
    group.vertices.assign(vertices, vertices + bytes);
    group.count = vertexCount;
    group.box = box;
}

void D3D9GlRenderer::surfaceGoing(const IDirect3DSurface9* surface)
{
    // The waiting groups share one target and one depth surface, because draw flushes before
    // either changes; the first group therefore speaks for them all. Flushing while the surface
    // still exists keeps the groups from using its pointer later.
    if (mGroupCount > 0 && (mGroups[0].key.target == surface || mGroups[0].key.depth == surface)) flushDraws();
}

bool D3D9GlRenderer::ScreenBox::overlaps(const ScreenBox& other) const
{
    // A pixel away counts as touching: the rasterizer's rules and the half-pixel placement move edges
    // by less than that.
    if (!known || !other.known) return true;
    // Right edge 10 against left edge 10.5 gives 11 < 10.5, which is false, so the boxes count as
    // touching; a left edge of 12 sets them apart. An unknown box overlaps everything, which at
    // worst costs a separate draw.
    return !(x1 + 1.0f < other.x0 || other.x1 + 1.0f < x0 || y1 + 1.0f < other.y0 || other.y1 + 1.0f < y0);
}

void D3D9GlRenderer::ScreenBox::take(const ScreenBox& other)
{
    known = known && other.known;
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
}

// Finds the bounds of a draw's vertices in target pixels, for deciding whether draws may change
// places. One vertex that cannot be placed makes the whole box unknown, since bounds taken from
// the rest could be too small.
D3D9GlRenderer::ScreenBox D3D9GlRenderer::screenBox(const DrawKey& key, bool pretransformed, const uint8_t* vertices,
                                                    UINT count, UINT stride)
{
    ScreenBox box;
    box.x0 = box.y0 = std::numeric_limits<float>::max();
    box.x1 = box.y1 = -std::numeric_limits<float>::max();
    // Pre-transformed vertices hold their target position; others go through world, view and projection
    // (row vectors, as Direct3D multiplies) and the viewport.
    const auto transform = [&key](const float* p, float* out) {
        float a[4], b[4], c[4];
        const float v[4] = {p[0], p[1], p[2], 1.0f};
        const auto times = [](const float* in, const D3DMATRIX& m, float* result) {
            for (int col = 0; col < 4; ++col)
                result[col] = in[0] * m.m[0][col] + in[1] * m.m[1][col] + in[2] * m.m[2][col] + in[3] * m.m[3][col];
        };
        times(v, key.world, a);
        times(a, key.view, b);
        times(b, key.projection, c);
        // A point at or behind the eye has no usable screen position, and edges to it run out of
        // the box of the other points. Written as a negated greater-than, the test also catches
        // NaN.
        if (!(c[3] > 1e-6f)) return false;
        // Clip x of 0 in a viewport 640 wide at X = 0 gives (0 + 1) x 0.5 x 640 = 320. For y the
        // sign is turned, because clip y runs up and rows run down.
        out[0] = float(key.viewport.X) + (c[0] / c[3] + 1.0f) * 0.5f * float(key.viewport.Width);
        out[1] = float(key.viewport.Y) + (1.0f - c[1] / c[3]) * 0.5f * float(key.viewport.Height);
        return true;
    };
    for (UINT i = 0; i < count; ++i) {
        float p[3];
        std::memcpy(p, vertices + static_cast<size_t>(i) * stride, sizeof p);
        float at[2] = {p[0], p[1]};
        if (!pretransformed && !transform(p, at)) return ScreenBox();
        // A NaN could slip through std::min and std::max, leaving a box that misses its vertex.
        if (!std::isfinite(at[0]) || !std::isfinite(at[1])) return ScreenBox();
        box.x0 = std::min(box.x0, at[0]);
        box.y0 = std::min(box.y0, at[1]);
        box.x1 = std::max(box.x1, at[0]);
        box.y1 = std::max(box.y1, at[1]);
    }
    box.known = count > 0;
    return box;
}

void D3D9GlRenderer::flushDraws()
{
    if (mGroupCount == 0) return;
    const size_t count = mGroupCount;
    // Set to zero before the loop, so a flush reached from inside it finds nothing waiting and
    // sends no group twice.
    mGroupCount = 0;
    for (size_t i = 0; i < count; ++i) {
        DrawGroup& group = mGroups[i];
        if (applyDrawState(group.state, group.stride)) drawArrays(GL_TRIANGLES, group.vertices.data(), group.count);
    }
}

// Sends the waiting draws if one of them draws into the texture or samples it, so that its pixels
// can be changed afterwards. All groups go, not just those using it, which keeps the drawing
// order.
void D3D9GlRenderer::flushDrawsUsing(const IDirect3DTexture9* texture)
{
    for (size_t i = 0; i < mGroupCount; ++i) {
        const DrawKey& key = mGroups[i].key;
        bool uses = key.target && key.target->texture() == texture;
        for (int stage = 0; stage < kD3DStageCount && !uses; ++stage) uses = key.textures[stage] == texture;
        if (uses) {
            flushDraws();
            return;
        }
    }
}

// Brings OpenGL to the state of one draw and works out from the vertex format where the parts of a
// vertex lie. The target comes first, as the depth test, the boxes and the matrices depend on it.
// Returns false if there is no target to bind, and drawArrays must not follow then.
bool D3D9GlRenderer::applyDrawState(const D3D9DeviceState& state, UINT stride)
{
    if (!bindTarget(state)) return false;
    // Drawing ends the target's time as a single colour, so present has to copy it again.
    if (mBoundFramebuffer == mSolidFramebuffer) mSolidFramebuffer = 0;
    const plat::GlApi& gl = plat::gl();
    const DWORD fvf = state.fvf;
    Layout& layout = mLayout;
    layout.stride = stride;
    layout.pretransformed = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    // The parts of a vertex follow in a fixed order. XYZ with normal, diffuse and texture
    // coordinates gives the normal at 12, diffuse at 24 and coordinates at 28; XYZRHW with diffuse
    // has the colour at 16 and coordinates at 20.
    int offset = layout.pretransformed ? 16 : 12;
    layout.normals = (fvf & D3DFVF_NORMAL) != 0;
    layout.normalOffset = offset;
    if (layout.normals) offset += 12;
    layout.diffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    layout.diffuseOffset = offset;
    if (layout.diffuse) offset += 4;
    if (fvf & D3DFVF_SPECULAR) offset += 4;
    layout.texCoordOffset = offset;
    const int texCoordSets = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);

    const bool lit = !layout.pretransformed && state.renderStates[D3DRS_LIGHTING] != 0;
    // Lights are placed through the view alone: they go before the draw's own modelview.
    applyRenderStates(state, lit);
    applyViewportAndTransforms(state, layout.pretransformed);
    if (lit) {
        const bool vertexColour = state.renderStates[D3DRS_COLORVERTEX] && layout.diffuse;
        setCap(GL_COLOR_MATERIAL, vertexColour);
        if (vertexColour) gl.ColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    }
    setClientArray(GL_VERTEX_ARRAY, &mVertexArray, true);
    setClientArray(GL_NORMAL_ARRAY, &mNormalArray, layout.normals);
    setClientArray(GL_COLOR_ARRAY, &mColorArray, layout.diffuse);
    // Direct3D takes vertices without a diffuse colour as opaque white. mWhiteColour remembers
    // that this is already the current colour.
    if (!layout.diffuse && !mWhiteColour) {
        gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
        mWhiteColour = true;
    }
    applyStages(state, texCoordSets);
    return true;
}

// Points OpenGL at the vertices in memory and draws. It uses the layout of the last
// applyDrawState, which must belong to these vertices. The arrays are read during glDrawArrays, so
// the memory may change after the return.
void D3D9GlRenderer::drawArrays(GLenum mode, const uint8_t* vertices, UINT vertexCount)
{
    const plat::GlApi& gl = plat::gl();
    const Layout& layout = mLayout;
    const UINT stride = layout.stride;
    // Positions: pre-transformed vertices with a perspective rhw go to OpenGL as homogeneous points
    // (x/rhw, y/rhw, z/rhw, 1/rhw), which keeps texturing perspective-correct.
    bool perspective = false;
    if (layout.pretransformed) {
        // One vertex with an rhw other than 1 is enough; while all are 1, the vertices go out
        // without a copy.
        for (UINT i = 0; i < vertexCount && !perspective; ++i) {
            float rhw;
            std::memcpy(&rhw, vertices + i * stride + 12, sizeof rhw);
            perspective = rhw != 1.0f;
        }
    }
    if (perspective) {
        mScratch.resize(static_cast<size_t>(vertexCount) * 4);
        for (UINT i = 0; i < vertexCount; ++i) {
            float v[4];
            std::memcpy(v, vertices + i * stride, sizeof v);
            // For rhw 0.5, w is 2 and x = 100 is stored as 200; OpenGL's divide by w brings back
            // 100. An rhw of 0 has no reciprocal, so w becomes 1.
            const float w = v[3] != 0.0f ? 1.0f / v[3] : 1.0f;
            mScratch[i * 4 + 0] = v[0] * w;
            mScratch[i * 4 + 1] = v[1] * w;
            mScratch[i * 4 + 2] = v[2] * w;
            mScratch[i * 4 + 3] = w;
        }
        gl.VertexPointer(4, GL_FLOAT, 0, mScratch.data());
    } else {
        gl.VertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), vertices);
    }
    if (layout.normals) gl.NormalPointer(GL_FLOAT, static_cast<GLsizei>(stride), vertices + layout.normalOffset);
    // D3DCOLOR in memory is blue, green, red, alpha.
    if (layout.diffuse)
        gl.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride), vertices + layout.diffuseOffset);
    for (int stage = 0; stage < mUnits; ++stage) {
        const int set = layout.texCoordSet[stage];
        if (set < 0) continue;
        if (mClientUnit != stage) {
            gl.ClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
            mClientUnit = stage;
        }
        // A set is two floats, so set 1 starts 8 bytes after set 0.
        gl.TexCoordPointer(2, GL_FLOAT, static_cast<GLsizei>(stride), vertices + layout.texCoordOffset + set * 8);
    }
    gl.DrawArrays(mode, 0, static_cast<GLsizei>(vertexCount));
    // The current colour is undefined after a draw from a colour array.
    if (layout.diffuse) mWhiteColour = false;
    ++D3D9TestHooks::counters().glDraws;
}

// Copies the whole surface to out, top row first and rows packed without padding, so out must hold
// width x height x bytes per texel. Returns false and leaves out untouched if there is no
// framebuffer to read or the format has no transfer format.
bool D3D9GlRenderer::readPixels(IDirect3DSurface9* surface, uint8_t* out)
{
    flushDraws();
    if (!surface || !surface->texture()) return false;
    IDirect3DTexture9* texture = surface->texture();
    const bool window = texture->drawsToWindow();
    const GLuint framebuffer = window ? 0 : texture->framebuffer();
    const D3D9GlFormat format = D3D9Formats::glFormat(texture->format());
    if ((!framebuffer && !window) || format.compressed || !format.format) return false;
    const plat::GlApi& gl = plat::gl();
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    mBoundFramebuffer = framebuffer;
    mAttachedDepth = ~0u;
    if (window) gl.ReadBuffer(GL_BACK);
    // With OpenGL's usual alignment of 4, rows of 3 R5G6B5 texels would take 8 bytes each instead
    // of 6.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    const UINT width = texture->width();
    const UINT height = texture->height();
    gl.ReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), format.format, format.type, out);
    if (window) {
        // The window's rows come bottom first.
        const size_t row = D3D9Formats::levelBytes(texture->format(), width, 1);
        // Rows are swapped from both ends towards the middle: of 3 rows, 0 and 2 change places and
        // 1 stays.
        for (UINT top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(out + top * row, out + (top + 1) * row, out + bottom * row);
    }
    return true;
}

// Tells whether frames can be drawn straight into the window instead of a texture. The window then
// has to behave like that texture: same size, same channel bits, and rows that ClipControl can
// turn over.
bool D3D9GlRenderer::windowCanHold(plat::GlContext& context, UINT width, UINT height, D3DFORMAT format)
{
    const plat::GlApi& gl = plat::gl();
    if (!gl.ClipControl || !gl.hasFramebuffers() || format != D3DFMT_X8R8G8B8) return false;
    int drawableWidth = 0;
    int drawableHeight = 0;
    context.drawableSize(&drawableWidth, &drawableHeight);
    if (static_cast<UINT>(drawableWidth) != width || static_cast<UINT>(drawableHeight) != height) return false;
    // A name alone does not say the driver has it.
    const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    int major = 0;
    int minor = 0;
    // The version becomes one number: "4.6.0" gives 46 and passes, "3.3" gives 33 and needs the
    // extension. A text that does not start with two numbers needs it as well.
    const bool modern = version && std::sscanf(version, "%d.%d", &major, &minor) == 2 && major * 10 + minor >= 45;
    if (!modern && !(extensions && std::strstr(extensions, "GL_ARB_clip_control"))) return false;
    // The texture the window replaces keeps 8 bits of red, green and blue and no alpha.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint bits[4] = {};
    const GLenum names[4] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS};
    for (int i = 0; i < 4; ++i) gl.GetIntegerv(names[i], &bits[i]);
    // Alpha bits would keep values that the texture's format does not, and blending with
    // destination alpha would then come out differently.
    return bits[0] == 8 && bits[1] == 8 && bits[2] == 8 && bits[3] == 0;
}

void D3D9GlRenderer::copyWindowInto(IDirect3DTexture9* texture)
{
    flushDraws();
    const plat::GlApi& gl = plat::gl();
    const GLint w = static_cast<GLint>(texture->width());
    const GLint h = static_cast<GLint>(texture->height());
    // The scissor box also cuts a framebuffer blit, so a box left by an earlier draw would let
    // only part of the picture through.
    setScissorTest(false);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, texture->framebuffer());
    // The window's top row becomes the texture's row 0.
    gl.BlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Reading and drawing are now bound to different framebuffers, which one cached name cannot
    // express; the next bindTarget binds afresh.
    mBoundFramebuffer = ~0u;
    mAttachedDepth = ~0u;
}

// Brings the back buffer into the window by one of three ways and swaps: nothing to do if the
// frame was drawn there, a plain clear if the target is still one colour, a textured quad
// otherwise. Without a back buffer it returns before the swap.
void D3D9GlRenderer::present(plat::GlContext& context, IDirect3DSurface9* backBuffer)
{
    flushDraws();
    if (!backBuffer || !backBuffer->texture()) return;
    const plat::GlApi& gl = plat::gl();
    IDirect3DTexture9* texture = backBuffer->texture();
    int width = 0;
    int height = 0;
    context.drawableSize(&width, &height);
    // The clear and the quad below have to reach the whole window, not just the last viewport.
    setScissorTest(false);
    if (texture->drawsToWindow()) {
        // The frame is already in the window.
    } else if (mSolidFramebuffer != 0 && texture->framebuffer() == mSolidFramebuffer) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.ClearColor(mSolidColor[0], mSolidColor[1], mSolidColor[2], mSolidColor[3]);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    } else {
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        drawToWindow(texture, width, height);
    }
    context.swapBuffers();
    // The window was bound here past the cache, so the next draw must bind its target again.
    mBoundFramebuffer = ~0u;
    mAttachedDepth = ~0u;
}

// Calls here go to OpenGL directly, past the caches, and the invalidate at the end makes up for
// it. The window's framebuffer must be bound already, as present does.
void D3D9GlRenderer::drawToWindow(IDirect3DTexture9* texture, int width, int height)
{
    // A textured quad through the pipeline the frame's own draws use, not a framebuffer blit: the
    // rasterizer builds a copy program of its own for a blit, which stays in memory for the process's life.
    const plat::GlApi& gl = plat::gl();
    if (gl.ClipControl && mUpperLeftOrigin != 0) gl.ClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    gl.Viewport(0, 0, width, height);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_LIGHTING);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    // Counting down leaves unit 0 selected for the calls after the loop.
    for (int unit = mUnits - 1; unit >= 0; --unit) {
        gl.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        gl.ClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        gl.Disable(GL_TEXTURE_2D);
        gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gl.Enable(GL_TEXTURE_2D);
    gl.BindTexture(GL_TEXTURE_2D, texture->glName());
    // The same size is copied pixel for pixel, another one is stretched smoothly.
    const GLint filter = (static_cast<int>(texture->width()) == width && static_cast<int>(texture->height()) == height)
                             ? GL_NEAREST
                             : GL_LINEAR;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // invalidate does not reach the values kept in the texture, so they are corrected here;
    // otherwise applySampler would skip a filter that has in fact changed.
    texture->sentMinFilter = texture->sentMagFilter = filter;
    texture->sentWrapS = texture->sentWrapT = GL_CLAMP_TO_EDGE;
    // The texel goes out unchanged. This mode takes the combiner's place on unit 0, and
    // applyStages sends the combiner again because invalidate makes its cache unknown.
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Row 0 of the back buffer is its top row: it goes to the top of the window (OpenGL's y runs up).
    static const float corners[] = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0};
    gl.DisableClientState(GL_COLOR_ARRAY);
    gl.DisableClientState(GL_NORMAL_ARRAY);
    gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    // A corner is x, y, u, v, so a vertex is four floats and its texture coordinates start two
    // floats in. The lower left corner, -1,-1, has v = 1, the last row.
    gl.VertexPointer(2, GL_FLOAT, 4 * sizeof(float), corners);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.TexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), corners + 2);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Every cached state the copy touched is sent again by the next draw; the solid target stays known.
    const GLuint solid = mSolidFramebuffer;
    const float solidColor[4] = {mSolidColor[0], mSolidColor[1], mSolidColor[2], mSolidColor[3]};
    invalidate();
    // forgetSentState drops the record, but the copy only read from a texture, so a target that
    // was one colour still is.
    mSolidFramebuffer = solid;
    std::copy(solidColor, solidColor + 4, mSolidColor);
}
