#pragma once
// The plain matrix builders in the chaining form the transform code of the Direct3D 8 window and
// pictures is written in: each fills out and returns it; products may name out as an operand.

#include <cstring>

#include "engine/render/KMatrixBuilders.h"

namespace plainsteps {

inline float* scaling(float* out, float x, float y, float z)
{
    matrixSetScaling(out, x, y, z);
    return out;
}

inline float* translation(float* out, float x, float y, float z)
{
    matrixSetTranslation(out, x, y, z);
    return out;
}

inline float* rotationZ(float* out, float angleRadians)
{
    matrixSetRotationZ(out, angleRadians);
    return out;
}

inline float* ortho(float* out, float width, float height, float zNear, float zFar)
{
    matrixSetOrtho(out, width, height, zNear, zFar);
    return out;
}

inline float* multiply(float* out, const float* a, const float* b)
{
    float product[16];
    matrixMultiply(product, a, b);
    std::memcpy(out, product, sizeof product);
    return out;
}

}  // namespace plainsteps
