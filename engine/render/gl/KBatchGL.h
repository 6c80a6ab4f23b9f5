#pragma once
// A vertex batch drawn with OpenGL client-side vertex arrays: four-cornered primitives as GL_QUADS with
// two-float positions, triangles as GL_TRIANGLES with homogeneous four-float positions (never pending
// together), y turned to OpenGL's direction with the picture module's height base. The static kind keeps
// 32-byte vertices with normals, uploaded to a buffer object when the driver has them.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/KList.h"
#include "engine/render/KBatchCommon.h"

class KGraphicGL;
struct KBatchQuad;

class KBatchGL : public KBatchCommon {
public:
    KBatchGL();
    ~KBatchGL() override;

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

    // For tests.
    int32_t capacity() const { return mCapacity; }
    int32_t pendingQuadVertices() const { return mPendingQuads; }
    int32_t pendingTriangleVertices() const { return mPendingTriangles; }
    const float* positions() const { return mPositions.data(); }

    static KList<KBatchGL>& registry();

    static std::recursive_mutex& registryLock();
    // Frees every batch's storage (the OpenGL window is going away).
    static void releaseAll();

protected:
    const KGraphicCommon* boundPicture() const override;
    void addCorners(const KBatchQuad& quad, const Colour& colour) override;
    void addPerspectiveTriangle(const float* uv, const float* xyzw, const Colour* colours) override;

private:
    void flushFor(bool quad, int32_t n);
    // Texture coordinates and colour of a pending vertex.
    void putTexelAndColour(std::size_t vertex, float u, float v, const Colour& colour);

    int32_t mCapacity = 0;
    std::vector<float> mPositions;
    std::vector<float> mTexCoords;
    std::vector<float> mColours;
    std::vector<uint8_t> mStaticVertices;
    bool mStaticLocked = false;
    int32_t mBufferObject = -1;
    KGraphicGL* mPicture = nullptr;
    float mTextureWidth = 1.0f;
    float mTextureHeight = 1.0f;
    int32_t mPendingQuads = 0;
    int32_t mPendingTriangles = 0;
};
