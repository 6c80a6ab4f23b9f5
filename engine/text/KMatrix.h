#pragma once
// The engine's 4 x 4 float matrix, row-major (element (r, c) at index 4r + c), applied to row
// vectors: translations live in the fourth row (indices 12, 13, 14).

class KMatrix {
public:
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    KMatrix& setIdentity();
    // The identity with the translation (x, y, z) in the fourth row.
    KMatrix& setTranslation(float x, float y, float z);
    // out = this x other; out must not be one of the two operands.
    KMatrix* multiply(KMatrix* out, const KMatrix* other) const;
};
