#pragma once
// What the Direct3D 9 and OpenGL batches share: the textured primitives in the bound picture's colour
// (blits, turned and scaled blits, mapped quads, the three perspective triangle kinds) worked out
// once, then handed to the back end as four corners or as one perspective triangle.

#include <cstdint>

#include "engine/KBatch.h"

class KGraphicCommon;
struct KBatchQuad;

class KBatchCommon : public KBatch {
public:
    bool allocateQuads(int32_t count) override { return allocateVertices(count * 6, 1); }
    void addBlit(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX, bool flipY) override;
    void addBlitRotated(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle, float scale,
                        float alpha, bool flipX, bool flipY, float pivotX, float pivotY) override;
    void addBlitScaled(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float scale, float alpha,
                       float pivotX, float pivotY) override;
    void addSolidRect(float x1, float y1, float x2, float y2, float texelX, float texelY, float red, float green,
                      float blue, float alpha) override;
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

    bool isBegun() const override { return mBegun; }

protected:
    struct Colour {
        float r, g, b, a;
    };

    // The picture of the open batch (valid while begun).
    virtual const KGraphicCommon* boundPicture() const = 0;
    // One four-cornered primitive in one colour.
    virtual void addCorners(const KBatchQuad& quad, const Colour& colour) = 0;
    // One perspective triangle: texels (u, v) and positions (x, y, z, w) of three vertices, a colour each.
    virtual void addPerspectiveTriangle(const float* uv, const float* xyzw, const Colour* colours) = 0;

    // The bound picture's modulation colour.
    Colour pictureColour() const;

    bool mBegun = false;
    // Set while addBlit hands over an unscaled blit at whole-pixel source and screen positions.
    bool mBlitExact = false;
    // Every primitive since the last flush was such a blit: it samples texel centres only, so nearest
    // sampling gives the same pixels as bilinear filtering at less cost.
    bool mPendingExact = true;
    // Reciprocal size of the bound texture, turning texels into texture coordinates.
    float mInverseWidth = 1.0f;
    float mInverseHeight = 1.0f;
};
