/*
 * Builds and multiplies the 3x3 transforms of the header. The static builders start from the
 * identity that a default matrix holds and overwrite only the entries they need; the
 * premultiplying helpers multiply such a matrix onto the left of the current one.
 */
#include "framework/widgets/SexyMatrix3.h"

#include <cmath>

namespace Sexy {

void SexyMatrix3::LoadIdentity()
{
    *this = SexyMatrix3();
}

SexyMatrix3 SexyMatrix3::operator*(const SexyMatrix3& right) const
{
    SexyMatrix3 result;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            result.m[r][c] = m[r][0] * right.m[0][c] + m[r][1] * right.m[1][c] + m[r][2] * right.m[2][c];
    return result;
}

SexyVector3 SexyMatrix3::operator*(const SexyVector3& v) const
{
    // A vector with z of 1 skips the bottom row and keeps z at exactly 1, which equals the full
    // product while that row is 0, 0, 1, as in the matrices built here.
    if (v.z == 1.0f)
        return SexyVector3{m[0][0] * v.x + m[0][1] * v.y + m[0][2], m[1][0] * v.x + m[1][1] * v.y + m[1][2], 1.0f};
    return SexyVector3{m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                       m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

void SexyMatrix3::PremultiplyTranslate(float x, float y)
{
    *this = Translation(x, y) * *this;
}

void SexyMatrix3::PremultiplyRotate(float angle)
{
    *this = Rotation(angle) * *this;
}

SexyMatrix3 SexyMatrix3::Translation(float x, float y)
{
    SexyMatrix3 t;
    t.m[0][2] = x;
    t.m[1][2] = y;
    return t;
}

SexyMatrix3 SexyMatrix3::Scaling(float sx, float sy)
{
    SexyMatrix3 s;
    s.m[0][0] = sx;
    s.m[1][1] = sy;
    return s;
}

SexyMatrix3 SexyMatrix3::Rotation(float angle)
{
    SexyMatrix3 r;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

}  // namespace Sexy
