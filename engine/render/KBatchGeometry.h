#pragma once
// Corner positions and texture coordinates of the four-cornered batch primitives, shared by the
// Direct3D 9 and OpenGL batches. Corners run P1 top left, P2 top right, P3 bottom right, P4 bottom left
// (addQuad keeps the caller's order). Positions are screen pixels, y down; texture coordinates are
// texels times the reciprocal texture size.

struct KBatchCorner {
    float x, y, u, v;
};

struct KBatchQuad {
    KBatchCorner p[4];
};

class KBatchGeometry {
public:
    static KBatchQuad rect(float x1, float y1, float x2, float y2);
    static KBatchQuad blit(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool flipX, bool flipY,
                           float invWidth, float invHeight);
    static KBatchQuad blitScaled(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float scale,
                                 float pivotX, float pivotY, float invWidth, float invHeight);
    // Scaled about the pivot, then turned counter-clockwise on screen about the scaled rectangle's centre
    // (no turn at all for an angle of exactly 0).
    static KBatchQuad blitRotated(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle,
                                  float scale, bool flipX, bool flipY, float pivotX, float pivotY, float invWidth,
                                  float invHeight);
    static KBatchQuad quad(const float source[8], const float destination[8], float invWidth, float invHeight);
};
