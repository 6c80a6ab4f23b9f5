#pragma once
// Draws what the Direct3D 9 shaped device is asked to draw with the fixed-function OpenGL pipeline.
//
// Conventions that make OpenGL produce Direct3D 9 pixels:
// - Every target, the back buffer included, is a framebuffer object whose row 0 is the top row, so
//   texture rows, read-backs and render targets drawn as textures all stay top-down. Clip-space y is
//   negated to get there (which also reverses the winding that culling sees).
// - Direct3D 9 samples pixels at integer positions, OpenGL at half-integers: all geometry moves half a
//   pixel right and down, so a quad placed at x - 0.5 covers exactly the pixels Direct3D 9 would fill.
// - Direct3D depth runs from 0 to 1 in clip space, OpenGL from -1 to 1: z is remapped.
// - Pre-transformed (XYZRHW) vertices are screen pixels of the whole target; the viewport clips them.
// Sent OpenGL state is cached, so repeated draws with unchanged states send nothing again.

#include <cstdint>
#include <vector>

#include <GL/gl.h>

#include "platform/d3d9/D3D9DeviceState.h"

class IDirect3DSurface9;

namespace plat {
class GlContext;
}

class D3D9GlRenderer {
public:
    D3D9GlRenderer();

    // Forgets every cached OpenGL state (after OpenGL was used elsewhere, or a reset).
    void invalidate();
    // Texture bindings changed behind the renderer's back (uploads).
    void invalidateTextures();

    void clear(const D3D9DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z);
    void draw(const D3D9DeviceState& state, D3DPRIMITIVETYPE type, UINT vertexCount, const uint8_t* vertices,
              UINT stride);
    // Copies a colour target into memory in its own format, rows top to bottom, tightly packed.
    bool readPixels(IDirect3DSurface9* surface, uint8_t* out);
    // Shows the back buffer in the window (stretched to its drawable) and swaps. A back buffer that holds
    // only what one whole clear left is shown by clearing the window the same way: the window's first
    // frames (cleared black) are presented without the copy, whose first use costs the rasterizer a shader
    // compile.
    void present(plat::GlContext& context, IDirect3DSurface9* backBuffer);

    // Number of vertices of a primitive list.
    static UINT vertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount);

private:
    struct StageCache {
        bool enabled = false;
        GLuint texture = 0;
        DWORD colorOp = 0, colorArg1 = 0, colorArg2 = 0;
        DWORD alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
        int texCoordSet = -1;
    };

    bool bindTarget(const D3D9DeviceState& state);
    void applyViewportAndTransforms(const D3D9DeviceState& state, bool pretransformed);
    void applyRenderStates(const D3D9DeviceState& state, bool lit);
    void applyLighting(const D3D9DeviceState& state);
    void applyStages(const D3D9DeviceState& state, const uint8_t* vertices, UINT stride, int texCoordSets,
                     int texCoordOffset);
    void applySampler(const D3D9DeviceState& state, int stage);
    void setCap(GLenum cap, bool on);

    // Target currently bound and its size.
    GLuint mBoundFramebuffer = ~0u;
    GLuint mAttachedDepth = ~0u;
    // The target whose every pixel holds mSolidColor, as its last whole clear left it (0: none).
    GLuint mSolidFramebuffer = 0;
    float mSolidColor[4] = {};
    UINT mTargetWidth = 0;
    UINT mTargetHeight = 0;

    int mUnits = 2;
    StageCache mStages[kD3DStageCount];
    int mActiveUnit = -1;
    int mBlendCache = -1;
    GLenum mSrcBlend = 0;
    GLenum mDstBlend = 0;
    int mDepthTest = -1;
    int mDepthWrite = -1;
    GLenum mDepthFunc = 0;
    int mCull = -1;
    GLenum mFrontFace = 0;
    int mLighting = -1;
    unsigned mLightingGeneration = ~0u;
    std::vector<float> mScratch;
};
