#pragma once
// A vertex batch drawn with OpenGL client-side vertex arrays: four-cornered primitives as GL_QUADS with
// two-float positions, triangles as GL_TRIANGLES with homogeneous four-float positions (never pending
// together), y turned to OpenGL's direction with the picture module's height base. The static kind keeps
// 32-byte vertices with normals, uploaded to a buffer object when the driver has them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/KList.h"
#include "engine/render/KBatchCommon.h"

class KGraphicGL;
struct KBatchQuad;

class KBatchGL : public KBatchCommon {
public:
    KBatchGL();
    ~KBatchGL() override;

    bool allocateVertices(std::int32_t count, std::int32_t kind) override;
    void freeBuffer() override;
    void beginBatch(KGraphic* picture) override;
    void endBatch() override;
    void addTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float red, float green, float blue,
                     float alpha) override;
    void addRect(float x1, float y1, float x2, float y2, float red, float green, float blue, float alpha) override;
    void lockStatic() override;
    void setStaticVertex(std::int32_t index, float x, float y, float z, float nx, float ny, float nz, float u,
                         float v) override;
    void unlockStatic() override;
    void drawStatic(std::int32_t first, std::int32_t count, KGraphic* picture) override;
    bool takeStaticLost() override;

    // For tests.
    std::int32_t capacity() const { return capacity_; }
    std::int32_t pendingQuadVertices() const { return pendingQuads_; }
    std::int32_t pendingTriangleVertices() const { return pendingTriangles_; }
    const float* positions() const { return positions_.data(); }

    static KList<KBatchGL>& registry();
    // Frees every batch's storage (the OpenGL window is going away).
    static void releaseAll();

protected:
    const KGraphicCommon* boundPicture() const override;
    void addCorners(const KBatchQuad& quad, const Colour& colour) override;
    void addPerspectiveTriangle(const float* uv, const float* xyzw, const Colour* colours) override;

private:
    void flushFor(bool quad, std::int32_t n);
    // Texture coordinates and colour of a pending vertex.
    void putTexelAndColour(std::size_t vertex, float u, float v, const Colour& colour);

    std::int32_t capacity_ = 0;
    std::vector<float> positions_;
    std::vector<float> texCoords_;
    std::vector<float> colours_;
    std::vector<std::uint8_t> staticVertices_;
    bool staticLocked_ = false;
    std::int32_t bufferObject_ = -1;
    KGraphicGL* picture_ = nullptr;
    float textureWidth_ = 1.0f;
    float textureHeight_ = 1.0f;
    std::int32_t pendingQuads_ = 0;
    std::int32_t pendingTriangles_ = 0;
};
