#pragma once
// Draws what the Direct3D 9 shaped device is asked to draw with the fixed-function OpenGL pipeline.
//
// Conventions that make OpenGL produce Direct3D 9 pixels:
// - Every target is a framebuffer object whose row 0 is the top row, so texture rows, read-backs and
//   render targets drawn as textures all stay top-down. Clip-space y is negated to get there (which also
//   reverses the winding that culling sees).
// - The back buffer may be the window itself (framebuffer 0, row 0 at the bottom): its clip origin is
//   then the upper left, which turns the picture, the windings and the rasterizer's edge rule exactly as
//   the negation does for a texture, and only viewport, scissor and read-back rows are counted from the
//   other end. A frame drawn there needs no copy at present.
// - Direct3D 9 samples pixels at integer positions, OpenGL at half-integers: all geometry moves half a
//   pixel right and down, so a quad placed at x - 0.5 covers exactly the pixels Direct3D 9 would fill.
// - Direct3D depth runs from 0 to 1 in clip space, OpenGL from -1 to 1: z is remapped.
// - Pre-transformed (XYZRHW) vertices are screen pixels of the whole target; the viewport clips them.
// Sent OpenGL state is cached, so repeated draws with unchanged states send nothing again.
// Consecutive triangle lists and strips drawn with the same states are gathered and drawn by one OpenGL call: the
// rasterizer pays its per-draw work (state checks, vertex upload, setup) once for the group. Triangles
// keep their order, so the pixels are those of separate draws. Every other use of OpenGL (clears,
// uploads, target changes, read-backs, presents, deletions) draws the gathered group first: whoever
// touches OpenGL beside the renderer calls flushDraws before.

#include <cstdint>
#include <vector>

#include <GL/gl.h>

#include "platform/d3d9/D3D9DeviceState.h"

class IDirect3DSurface9;
class IDirect3DTexture9;

namespace plat {
class GlContext;
}

class D3D9GlRenderer {
public:
    D3D9GlRenderer();

    // Draws the gathered triangles and forgets every cached OpenGL state (after OpenGL was used elsewhere, or
    // a reset).
    void invalidate();
    // Forgets every cached OpenGL state and goes on gathering: OpenGL was used elsewhere in a way no waiting
    // triangle depends on (a new texture made, storage no draw uses deleted). The group sends its state anew.
    void forgetSentState();
    // Texture bindings changed behind the renderer's back (uploads). The waiting triangles are not drawn:
    // whoever changes a texture they use draws them first (flushDrawsUsing).
    void invalidateTextures();

    // Draws the gathered triangles now.
    void flushDraws();
    // Draws the gathered triangles now when one of them samples the texture or draws into it: an upload,
    // clear or read-back of a texture no waiting triangle uses leaves the group gathering.
    void flushDrawsUsing(const IDirect3DTexture9* texture);
    // A surface is going away: the gathered triangles that draw to it are drawn first, while it stands.
    void surfaceGoing(const IDirect3DSurface9* surface);

    void clear(const D3D9DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z);
    void draw(const D3D9DeviceState& state, D3DPRIMITIVETYPE type, UINT vertexCount, const uint8_t* vertices,
              UINT stride);
    // Copies a colour target into memory in its own format, rows top to bottom, tightly packed.
    bool readPixels(IDirect3DSurface9* surface, uint8_t* out);
    // Shows the back buffer in the window (stretched to its drawable) and swaps. A back buffer that holds
    // only what one whole clear left is shown by clearing the window the same way: the window's first
    // frames (cleared black) are presented without the copy. A back buffer that is the window is swapped.
    void present(plat::GlContext& context, IDirect3DSurface9* backBuffer);
    // Whether a back buffer of this size and format can be the window's own buffer: the window has the
    // size and exactly its channels, and the driver can move the clip origin.
    static bool windowCanHold(plat::GlContext& context, UINT width, UINT height, D3DFORMAT format);
    // Copies what the window holds into level 0 of a render-target texture of its size (rows top-down).
    void copyWindowInto(IDirect3DTexture9* texture);

    // Number of vertices of a primitive list.
    static UINT vertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount);

private:
    struct StageCache {
        bool enabled = false;
        GLuint texture = 0;
        DWORD colorOp = 0, colorArg1 = 0, colorArg2 = 0;
        DWORD alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
        DWORD textureFactor = 0;
        int texCoordSet = -1;
    };

    // The states a triangle list's look depends on; draws with equal keys may share one OpenGL draw.
    struct DrawKey {
        IDirect3DSurface9* target;
        IDirect3DSurface9* depth;
        DWORD fvf;
        UINT stride;
        D3DVIEWPORT9 viewport;
        D3DMATRIX world, view, projection;  // zero for pre-transformed vertices
        DWORD renderStates[8];
        IDirect3DTexture9* textures[kD3DStageCount];
        GLuint names[kD3DStageCount];
        DWORD stages[kD3DStageCount][7];
        DWORD samplers[kD3DStageCount][5];
    };
    // Fills key; false when the draw cannot join a group (lit vertices).
    bool makeKey(const D3D9DeviceState& state, UINT stride, DrawKey* key) const;
    // Sends the state of a draw (everything but the vertex pointers); false when there is no target.
    bool applyDrawState(const D3D9DeviceState& state, UINT stride);
    // Points the arrays at vertices of the current draw's layout and draws them.
    void drawArrays(GLenum mode, const uint8_t* vertices, UINT vertexCount);
    void setScissor(GLint x, GLint y, GLsizei w, GLsizei h);
    void setScissorTest(bool on);
    void setViewport(GLint x, GLint y, GLsizei w, GLsizei h);
    void loadMatrix(GLenum mode, const D3DMATRIX& matrix, D3DMATRIX* sent, bool* known);
    void setClientArray(GLenum array, int* cache, bool on);
    bool bindTarget(const D3D9DeviceState& state);
    void applyViewportAndTransforms(const D3D9DeviceState& state, bool pretransformed);
    void applyRenderStates(const D3D9DeviceState& state, bool lit);
    void applyLighting(const D3D9DeviceState& state);
    void applyStages(const D3D9DeviceState& state, int texCoordSets);
    void applySampler(const D3D9DeviceState& state, int stage);
    void setCap(GLenum cap, bool on);
    // Row y of a rectangle of height h counted from the bound target's bottom (OpenGL's way) when it is
    // the window.
    GLint rowsFromBottom(long y, long h) const;
    // Draws the back buffer's texture over the whole window (width x height pixels).
    void drawToWindow(IDirect3DTexture9* texture, int width, int height);

    // Target currently bound and its size.
    GLuint mBoundFramebuffer = ~0u;
    GLuint mAttachedDepth = ~0u;
    bool mWindowTarget = false;
    // The clip origin last sent (-1: unknown).
    int mUpperLeftOrigin = -1;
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
    // Viewport, scissor, depth range and matrices as last sent (-1 / false: unknown).
    int mScissorTest = -1;
    GLint mScissor[4] = {-1, -1, -1, -1};
    GLint mViewport[4] = {-1, -1, -1, -1};
    float mDepthRange[2] = {-1.0f, -1.0f};
    D3DMATRIX mSentProjection{};
    D3DMATRIX mSentModelView{};
    bool mProjectionKnown = false;
    bool mModelViewKnown = false;
    int mVertexArray = -1;
    int mNormalArray = -1;
    int mColorArray = -1;
    // The current colour is opaque white (the colour of draws without vertex colours).
    bool mWhiteColour = false;
    int mClientUnit = -1;

    // Layout of the current draw's vertices, set by applyDrawState.
    struct Layout {
        UINT stride = 0;
        bool pretransformed = false;
        bool normals = false;
        int normalOffset = 0;
        bool diffuse = false;
        int diffuseOffset = 0;
        int texCoordOffset = 0;
        int texCoordSet[kD3DStageCount] = {};  // per stage: the set its coordinates come from, -1 none
    };
    Layout mLayout;

    // Where a draw can land on its target: its vertices' box in target pixels, or unknown (a vertex
    // behind the eye, or a coordinate that is not a number).
    struct ScreenBox {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool known = false;
        bool overlaps(const ScreenBox& other) const;
        void take(const ScreenBox& other);
    };
    static ScreenBox screenBox(const DrawKey& key, bool pretransformed, const uint8_t* vertices, UINT count,
                               UINT stride);
    // Gathered triangle lists waiting to be sent, in the order they go out, all to one target. A draw
    // joins the latest group of its key that no later group may overlap: draws that cover different
    // pixels give the same picture in either order, and each group is one OpenGL draw.
    struct DrawGroup {
        DrawKey key{};
        D3D9DeviceState state;
        UINT stride = 0;
        std::vector<uint8_t> vertices;
        UINT count = 0;
        ScreenBox box;
    };
    static constexpr size_t kMaxGroups = 64;       // more are sent first
    static constexpr size_t kGroupsSearched = 24;  // how far back a draw looks for its group
    std::vector<DrawGroup> mGroups;                // the first mGroupCount wait; the rest keep their memory
    size_t mGroupCount = 0;
    // A strip written out as its triangles.
    std::vector<uint8_t> mStripTriangles;
    std::vector<float> mScratch;
};
