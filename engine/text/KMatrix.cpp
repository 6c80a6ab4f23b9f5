/*
 * Fills and multiplies 4 x 4 matrices, with results written in place or into a caller's matrix.
 */
#include "engine/text/KMatrix.h"

KMatrix& KMatrix::setIdentity()
{
    for (int i = 0; i < 16; i++) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return *this;
}

KMatrix& KMatrix::setTranslation(float x, float y, float z)
{
    setIdentity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return *this;
}

KMatrix* KMatrix::multiply(KMatrix* out, const KMatrix* other) const
{
    // Sums read both operands while out is being filled, so a shared matrix is refused and out
    // returned unchanged.
    if (!out || !other || out == this || out == other) return out;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += m[4 * r + k] * other->m[4 * k + c];
            out->m[4 * r + c] = sum;
        }
    }
    return out;
}
