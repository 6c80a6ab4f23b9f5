/*
 * Turns drawing calls into corners or perspective triangles for a back end to store. Each drawing
 * method does nothing unless a batch is open, which also makes it valid to ask for the bound
 * picture. Flat shapes get their corners from KBatchGeometry and go to addCorners; triangles with
 * depth go to addPerspectiveTriangle. Colour starts from the picture's modulation, except for
 * solid rectangles, which bring their own.
 */
#include "engine/render/KBatchCommon.h"

#include <cmath>

#include "engine/render/KBatchGeometry.h"
#include "engine/render/KGraphicCommon.h"

// Reads the picture without a null test, so callers check mBegun first.
KBatchCommon::Colour KBatchCommon::pictureColour() const
{
    const KGraphicCommon* picture = boundPicture();
    return Colour{picture->modulationRed(), picture->modulationGreen(), picture->modulationBlue(),
                  picture->modulationAlpha()};
}

void KBatchCommon::addBlit(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX, bool flipY)
{
    if (!mBegun) return;
    auto whole = [](float v) { return v == std::floor(v); };
    // Fractions in any of the six numbers break the match of texels to pixels: 3.0 passes, 3.5
    // does not. The flag has to be set before addCorners, which is the call it describes.
    mBlitExact = whole(sx1) && whole(sy1) && whole(sx2) && whole(sy2) && whole(dx) && whole(dy);
    addCorners(KBatchGeometry::blit(sx1, sy1, sx2, sy2, dx, dy, flipX, flipY, mInverseWidth, mInverseHeight),
               pictureColour());
    // Cleared at once so that the next primitive, which may be scaled or turned, is not taken for
    // an exact blit.
    mBlitExact = false;
}

void KBatchCommon::addBlitRotated(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle,
                                  float scale, float alpha, bool flipX, bool flipY, float pivotX, float pivotY)
{
    // An invisible or vanishing blit is dropped before any geometry is worked out or room is taken
    // in the batch.
    if (!mBegun || alpha <= 0.0f || scale <= 0.0f) return;
    Colour c = pictureColour();
    // The call's alpha multiplies the picture's own: 0.5 on a picture at 0.5 gives 0.25. Red,
    // green and blue stay as they are.
    c.a *= alpha;
    addCorners(KBatchGeometry::blitRotated(sx1, sy1, sx2, sy2, dx, dy, angle, scale, flipX, flipY, pivotX, pivotY,
                                           mInverseWidth, mInverseHeight),
               c);
}

void KBatchCommon::addBlitScaled(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float scale,
                                 float alpha, float pivotX, float pivotY)
{
    if (!mBegun || alpha <= 0.0f || scale <= 0.0f) return;
    Colour c = pictureColour();
    c.a *= alpha;
    addCorners(
        KBatchGeometry::blitScaled(sx1, sy1, sx2, sy2, dx, dy, scale, pivotX, pivotY, mInverseWidth, mInverseHeight),
        c);
}

void KBatchCommon::addSolidRect(float x1, float y1, float x2, float y2, float texelX, float texelY, float red,
                                float green, float blue, float alpha)
{
    if (!mBegun) return;
    KBatchQuad quad = KBatchGeometry::rect(x1, y1, x2, y2);
    // All four corners get the same texture coordinate, so the whole rectangle samples one spot of
    // the texture. With a reciprocal width of 1/256, texel 8 becomes 0.03125.
    for (KBatchCorner& corner : quad.p) {
        corner.u = texelX * mInverseWidth;
        corner.v = texelY * mInverseHeight;
    }
    addCorners(quad, Colour{red, green, blue, alpha});
}

void KBatchCommon::addQuad(float su1, float sv1, float su2, float sv2, float su3, float sv3, float su4, float sv4,
                           float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4)
{
    if (!mBegun) return;
    // Source and destination corners are paired by position, so both lists must go round the shape
    // in the same order.
    const float source[8] = {su1, sv1, su2, sv2, su3, sv3, su4, sv4};
    const float destination[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    addCorners(KBatchGeometry::quad(source, destination, mInverseWidth, mInverseHeight), pictureColour());
}

void KBatchCommon::addTexturedTriangle(float su1, float sv1, float su2, float sv2, float su3, float sv3, float x1,
                                       float y1, float z1, float w1, float x2, float y2, float z2, float w2, float x3,
                                       float y3, float z3, float w3)
{
    if (!mBegun) return;
    // Passed on in texels, unlike the flat shapes: the back end applies the reciprocal texture
    // size itself, and scaling here as well would do it twice.
    const float uv[6] = {su1, sv1, su2, sv2, su3, sv3};
    // Four numbers per vertex, the layout addPerspectiveTriangle steps through. The Direct3D 9
    // back end takes the reciprocal of w, so w must not be 0.
    const float xyzw[12] = {x1, y1, z1, w1, x2, y2, z2, w2, x3, y3, z3, w3};
    const Colour c = pictureColour();
    const Colour colours[3] = {c, c, c};
    addPerspectiveTriangle(uv, xyzw, colours);
}

void KBatchCommon::addShadedTriangle(float su1, float sv1, float su2, float sv2, float su3, float sv3, float x1,
                                     float y1, float z1, float w1, float intensity1, float x2, float y2, float z2,
                                     float w2, float intensity2, float x3, float y3, float z3, float w3,
                                     float intensity3)
{
    if (!mBegun) return;
    const float uv[6] = {su1, sv1, su2, sv2, su3, sv3};
    const float xyzw[12] = {x1, y1, z1, w1, x2, y2, z2, w2, x3, y3, z3, w3};
    const Colour c = pictureColour();
    // Intensity dims the colour but not the alpha: red 0.8 at intensity 0.5 becomes 0.4, and the
    // triangle stays as opaque as the picture.
    const Colour colours[3] = {{c.r * intensity1, c.g * intensity1, c.b * intensity1, c.a},
                               {c.r * intensity2, c.g * intensity2, c.b * intensity2, c.a},
                               {c.r * intensity3, c.g * intensity3, c.b * intensity3, c.a}};
    addPerspectiveTriangle(uv, xyzw, colours);
}

void KBatchCommon::addColouredTriangle(float su1, float sv1, float su2, float sv2, float su3, float sv3, float x1,
                                       float y1, float z1, float w1, float r1, float g1, float b1, float x2, float y2,
                                       float z2, float w2, float r2, float g2, float b2, float x3, float y3, float z3,
                                       float w3, float r3, float g3, float b3)
{
    if (!mBegun) return;
    const float uv[6] = {su1, sv1, su2, sv2, su3, sv3};
    const float xyzw[12] = {x1, y1, z1, w1, x2, y2, z2, w2, x3, y3, z3, w3};
    const Colour c = pictureColour();
    // Here each channel has its own factor per vertex, so the light can be tinted; alpha again
    // comes from the picture alone.
    const Colour colours[3] = {
        {c.r * r1, c.g * g1, c.b * b1, c.a}, {c.r * r2, c.g * g2, c.b * b2, c.a}, {c.r * r3, c.g * g3, c.b * b3, c.a}};
    addPerspectiveTriangle(uv, xyzw, colours);
}
