#pragma once
// A vertex batch drawn with OpenGL client-side vertex arrays: four-cornered primitives as GL_QUADS with
// two-float positions, triangles as GL_TRIANGLES with homogeneous four-float positions (never pending
// together), y turned to OpenGL's direction with the picture module's height base. The static kind keeps
// 32-byte vertices with normals, uploaded to a buffer object when the driver has them.

#include <cstdint>
#include <vector>

#include "engine/KList.h"
#include "engine/render/KBatch.h"

class KGraphicGL;
struct KBatchQuad;

class KBatchGL : public KBatch {
public:
    KBatchGL();
    ~KBatchGL() override;

    bool allocateQuads(std::int32_t count) override;
    bool allocateVertices(std::int32_t count, std::int32_t kind) override;
    void freeBuffer() override;
    void beginBatch(KGraphic* picture) override;
    void endBatch() override;
    void addTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float red, float green, float blue,
                     float alpha) override;
    void addRect(float x1, float y1, float x2, float y2, float red, float green, float blue, float alpha) override;
    void addBlit(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX, bool flipY) override;
    void addBlitRotated(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle, float scale,
                        float alpha, bool flipX, bool flipY, float pivotX, float pivotY) override;
    void addBlitScaled(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float scale, float alpha,
                       float pivotX, float pivotY) override;
    void addQuad(float su1, float sv1, float su2, float sv2, float su3, float sv3, float su4, float sv4, float x1,
                 float y1, float x2, float y2, float x3, float y3, float x4, float y4) override;
    void addTexturedTriangle(float su1, float sv1, float su2, float sv2, float su3, float sv3, float x1, float y1,
                             float z1, float w1, float x2, float y2, float z2, float w2, float x3, float y3, float z3,
                             float w3) override;
    void addShadedTriangle(float su1, float sv1, float su2, float sv2, float su3, float sv3, float x1, float y1,
                           float z1, float w1, float intensity1, float x2, float y2, float z2, float w2,
                           float intensity2, float x3, float y3, float z3, float w3, float intensity3) override;
    void addColouredTriangle(float su1, float sv1, float su2, float sv2, float su3, float sv3, float x1, float y1,
                             float z1, float w1, float r1, float g1, float b1, float x2, float y2, float z2, float w2,
                             float r2, float g2, float b2, float x3, float y3, float z3, float w3, float r3, float g3,
                             float b3) override;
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
    bool isBegun() const { return begun_; }
    const float* positions() const { return positions_.data(); }

    static KList<KBatchGL>& registry();
    // Frees every batch's storage (the OpenGL window is going away).
    static void releaseAll();

private:
    struct Colour {
        float r, g, b, a;
    };

    void flushFor(bool quad, std::int32_t n);
    void addCorners(const KBatchQuad& quad, const Colour& colour);
    void addTriangleVertices(const float* xyzw, const float* uv, const Colour* colours);
    Colour pictureColour() const;

    std::int32_t capacity_ = 0;
    std::vector<float> positions_;
    std::vector<float> texCoords_;
    std::vector<float> colours_;
    std::vector<std::uint8_t> staticVertices_;
    bool begun_ = false;
    bool staticLocked_ = false;
    std::int32_t bufferObject_ = -1;
    KGraphicGL* picture_ = nullptr;
    float textureWidth_ = 1.0f;
    float textureHeight_ = 1.0f;
    std::int32_t pendingQuads_ = 0;
    std::int32_t pendingTriangles_ = 0;
};
