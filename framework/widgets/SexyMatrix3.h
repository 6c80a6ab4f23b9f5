#pragma once
// A 3x3 matrix of floats, row-major. A point (x, y) is the column vector (x, y, 1):
// x' = m00 x + m01 y + m02, y' = m10 x + m11 y + m12. The premultiplying helpers put the new
// operation on the left, so it acts after what the matrix already does.

namespace Sexy {

struct SexyVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 1.0f;
};

struct SexyMatrix3 {
    float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

    void LoadIdentity();
    SexyMatrix3 operator*(const SexyMatrix3& right) const;
    SexyVector3 operator*(const SexyVector3& vector) const;
    // this = T(x, y) x this
    void PremultiplyTranslate(float x, float y);
    // this = R(angle) x this, R(a) = [[cos a, sin a, 0], [-sin a, cos a, 0], [0, 0, 1]]
    void PremultiplyRotate(float angle);

    static SexyMatrix3 Translation(float x, float y);
    static SexyMatrix3 Scaling(float sx, float sy);
    static SexyMatrix3 Rotation(float angle);
};

}  // namespace Sexy
