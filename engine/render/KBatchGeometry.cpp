/*
 * Computes the corners of a quad from a source rectangle and a destination, without touching a
 * graphics interface. The upright shapes go through box, which fixes the corner order; blitRotated
 * starts from blitScaled and then changes texture coordinates and positions in place, while quad
 * takes its corners as given.
 */
#include "engine/render/KBatchGeometry.h"

#include <cmath>
#include <utility>

namespace {

KBatchQuad box(float left, float top, float right, float bottom, float uLeft, float vTop, float uRight, float vBottom)
{
    return KBatchQuad{{{left, top, uLeft, vTop},
                       {right, top, uRight, vTop},
                       {right, bottom, uRight, vBottom},
                       {left, bottom, uLeft, vBottom}}};
}

}  // namespace

KBatchQuad KBatchGeometry::rect(float x1, float y1, float x2, float y2)
{
    // The zero texture coordinates give the four corners the same texel position, for plain
    // coloured rectangles.
    return box(x1, y1, x2, y2, 0, 0, 0, 0);
}

KBatchQuad KBatchGeometry::blit(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX, bool flipY,
                                float invWidth, float invHeight)
{
    float uLeft = sx1 * invWidth;
    float uRight = sx2 * invWidth;
    float vTop = sy1 * invHeight;
    float vBottom = sy2 * invHeight;
    // Flips exchange texture coordinates and leave the positions alone, so the picture is mirrored
    // in place.
    if (flipX) std::swap(uLeft, uRight);
    if (flipY) std::swap(vTop, vBottom);
    return box(dx, dy, dx + (sx2 - sx1), dy + (sy2 - sy1), uLeft, vTop, uRight, vBottom);
}

KBatchQuad KBatchGeometry::blitScaled(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float scale,
                                      float pivotX, float pivotY, float invWidth, float invHeight)
{
    const float w = sx2 - sx1;
    const float h = sy2 - sy1;
    const float px = w / 2 + pivotX;
    const float py = h / 2 + pivotY;
    // The pivot is an offset from the rectangle's centre, and that point stays fixed. With width
    // 100, dx 10, pivot 0 and scale 0.5, left is 10 + 50 * 0.5 = 35 and right is 85, still centred
    // on 60.
    const float left = dx + px * (1 - scale);
    const float top = dy + py * (1 - scale);
    return box(left, top, left + w * scale, top + h * scale, sx1 * invWidth, sy1 * invHeight, sx2 * invWidth,
               sy2 * invHeight);
}

KBatchQuad KBatchGeometry::blitRotated(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle,
                                       float scale, bool flipX, bool flipY, float pivotX, float pivotY, float invWidth,
                                       float invHeight)
{
    KBatchQuad q = blitScaled(sx1, sy1, sx2, sy2, dx, dy, scale, pivotX, pivotY, invWidth, invHeight);
    if (flipX) {
        std::swap(q.p[0].u, q.p[1].u);
        std::swap(q.p[3].u, q.p[2].u);
    }
    if (flipY) {
        std::swap(q.p[0].v, q.p[3].v);
        std::swap(q.p[1].v, q.p[2].v);
    }
    if (angle != 0.0f) {
        const float theta = angle * 0.017453292f;
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        // Opposite corners average to the centre, which scaling about an off-centre pivot may have
        // moved.
        const float cx = (q.p[0].x + q.p[2].x) / 2;
        const float cy = (q.p[0].y + q.p[2].y) / 2;
        for (KBatchCorner& corner : q.p) {
            const float ex = corner.x - cx;
            const float ey = corner.y - cy;
            // With y down these signs turn counter-clockwise: at 90 degrees a point left of the
            // centre moves below it.
            corner.x = cx + ex * c + ey * s;
            corner.y = cy - ex * s + ey * c;
        }
    }
    return q;
}

KBatchQuad KBatchGeometry::quad(const float source[8], const float destination[8], float invWidth, float invHeight)
{
    KBatchQuad q;
    for (int i = 0; i < 4; ++i)
        q.p[i] = KBatchCorner{destination[i * 2], destination[i * 2 + 1], source[i * 2] * invWidth,
                              source[i * 2 + 1] * invHeight};
    return q;
}
