#pragma once
// A vertex batch: many small primitives drawn from one picture's first texture in few draw calls. Allocate
// storage once; then per group beginBatch(picture), add primitives, endBatch(). A full batch flushes by
// itself. A batch can also hold a static triangle mesh with normals, written once and drawn many times.
// Callers get one from createBatch(). Coordinates are floats in screen pixels, y down; source
// coordinates are texels of the picture's first texture; colours are floats 0..1.

#include <cstdint>

#include "engine/KObjectListable.h"

class KGraphic;

// Vertex kinds of allocateVertices.
enum KBatchVertexKind : int32_t {
    K_BATCH_DYNAMIC_TRANSFORMED = 0,  // pre-transformed screen pixels ("DYNTL")
    K_BATCH_DYNAMIC = 1,              // through the device transforms ("DYNL")
    K_BATCH_STATIC_3D = 2,            // static mesh with normals ("STAT3D")
};

class KBatch : public KObjectListable {
public:
    // Releases the storage and leaves the back end's registry.
    ~KBatch() override = default;

    // count four-cornered primitives: count * 6 vertices of kind 1.
    virtual bool allocateQuads(int32_t count) = 0;
    virtual bool allocateVertices(int32_t count, int32_t kind) = 0;
    virtual void freeBuffer() = 0;
    virtual void beginBatch(KGraphic* picture) = 0;
    // Whether a group is open (beginBatch takes only pictures of the batch's back end, and only while the
    // batch has storage).
    virtual bool isBegun() const = 0;
    virtual void endBatch() = 0;
    virtual void addTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float red, float green,
                             float blue, float alpha) = 0;
    virtual void addRect(float x1, float y1, float x2, float y2, float red, float green, float blue, float alpha) = 0;
    // A rectangle in one colour whose every corner samples the same texel position (texels) of the bound
    // picture: with an opaque white texel there, a fill drawn in a textured batch.
    virtual void addSolidRect(float x1, float y1, float x2, float y2, float texelX, float texelY, float red,
                              float green, float blue, float alpha) = 0;
    virtual void addBlit(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX, bool flipY) = 0;
    virtual void addBlitRotated(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle,
                                float scale, float alpha, bool flipX, bool flipY, float pivotX, float pivotY) = 0;
    virtual void addBlitScaled(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float scale, float alpha,
                               float pivotX, float pivotY) = 0;
    virtual void addQuad(float su1, float sv1, float su2, float sv2, float su3, float sv3, float su4, float sv4,
                         float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) = 0;
    // Perspective-correct triangles: source texels, then per vertex x, y, z, w (and its factors).
    virtual void addTexturedTriangle(float su1, float sv1, float su2, float sv2, float su3, float sv3, float x1,
                                     float y1, float z1, float w1, float x2, float y2, float z2, float w2, float x3,
                                     float y3, float z3, float w3) = 0;
    virtual void addShadedTriangle(float su1, float sv1, float su2, float sv2, float su3, float sv3, float x1, float y1,
                                   float z1, float w1, float intensity1, float x2, float y2, float z2, float w2,
                                   float intensity2, float x3, float y3, float z3, float w3, float intensity3) = 0;
    virtual void addColouredTriangle(float su1, float sv1, float su2, float sv2, float su3, float sv3, float x1,
                                     float y1, float z1, float w1, float r1, float g1, float b1, float x2, float y2,
                                     float z2, float w2, float r2, float g2, float b2, float x3, float y3, float z3,
                                     float w3, float r3, float g3, float b3) = 0;
    virtual void lockStatic() = 0;
    virtual void setStaticVertex(int32_t index, float x, float y, float z, float nx, float ny, float nz, float u,
                                 float v) = 0;
    virtual void unlockStatic() = 0;
    virtual void drawStatic(int32_t first, int32_t count, KGraphic* picture) = 0;
    // True once after a device loss dropped the static contents.
    virtual bool takeStaticLost() = 0;
};
