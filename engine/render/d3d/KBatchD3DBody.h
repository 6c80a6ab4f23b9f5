#pragma once
// A vertex batch on a Direct3D device of either shape (the traits type Shape names the device and the
// calls that differ; each shape keeps its own registry): primitives are written to a copy in system memory and copied
// into a dynamic vertex buffer used as a ring (the first flush of a frame discards, later ones append),
// one draw call per flush. Kind 0 holds pre-transformed screen vertices (letterbox-corrected), kind 1
// vertices that go through the device transforms, kind 2 a static mesh with normals.

#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/KList.h"
#include "engine/render/KBatchCommon.h"
#include "platform/d3d9/D3D9Types.h"

class IDirect3DVertexBuffer9;
template <class Shape>
class KGraphicD3DBody;
struct KBatchQuad;

template <class Shape>
class KBatchD3DBody : public KBatchCommon {
public:
    using Window = typename Shape::Window;
    using Device = typename Shape::Device;
    using Picture = KGraphicD3DBody<Shape>;

    KBatchD3DBody();
    ~KBatchD3DBody() override;

    bool allocateVertices(int32_t count, int32_t kind) override;
    void freeBuffer() override;
    void beginBatch(KGraphic* picture) override;
    void endBatch() override;
    void addTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float red, float green, float blue,
                     float alpha) override;
    void addRect(float x1, float y1, float x2, float y2, float red, float green, float blue, float alpha) override;
    void lockStatic() override;
    void setStaticVertex(int32_t index, float x, float y, float z, float nx, float ny, float nz, float u,
                         float v) override;
    void unlockStatic() override;
    void drawStatic(int32_t first, int32_t count, KGraphic* picture) override;
    bool takeStaticLost() override;

    // For tests: state of the ring.
    int32_t capacity() const { return mCapacity; }
    int32_t pending() const { return mPending; }
    int32_t ringStart() const { return mRingStart; }
    bool hasVertexBuffer() const { return mVertexBuffer != nullptr; }
    // Vertex i of the system copy as (x, y, z, rhw or 0, colour, u, v) for tests.
    void vertexAt(int32_t index, float* xyzw, DWORD* color, float* uv) const;

    static KList<KBatchD3DBody>& registry();

    static std::recursive_mutex& registryLock();
    static void setDevice(Window* window);
    static void releaseAll();
    static void restoreAll();
    static void newFrame();

protected:
    const KGraphicCommon* boundPicture() const override;
    void addCorners(const KBatchQuad& quad, const Colour& colour) override;
    void addPerspectiveTriangle(const float* uv, const float* xyzw, const Colour* colours) override;

private:
    static Device* device();
    static bool deviceLost();
    void createVertexBuffer();
    // Makes room for n vertices (flushing when full); false when the primitive is to be ignored.
    bool makeRoom(int32_t n);
    void writeVertex(int32_t index, float x, float y, float z, float rhw, DWORD color, float u, float v);
    void addQuadCorners(const KBatchQuad& quad, DWORD color);
    bool dynamic() const { return mKind == 0 || mKind == 1; }

    int32_t mCapacity = 0;
    int32_t mKind = -1;
    IDirect3DVertexBuffer9* mVertexBuffer = nullptr;
    std::vector<uint8_t> mTransformedCopy;  // kind 0: 28-byte vertices
    std::vector<uint8_t> mPlainCopy;        // kind 1: 24-byte vertices
    uint8_t* mLocked = nullptr;
    Picture* mPicture = nullptr;
    float mTextureWidth = 1.0f;
    float mTextureHeight = 1.0f;
    int32_t mRingStart = 0;
    int32_t mPending = 0;
    bool mPendingOpaque = true;  // every pending vertex is opaque
    bool mStaticLost = false;

    static Window* sWindow;
};
