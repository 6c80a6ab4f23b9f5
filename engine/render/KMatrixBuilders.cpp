/*
 * Fills 4x4 float matrices stored row by row for row vectors, with the translation in elements 12
 * to 14, so a product a * b applies a first and then b. The D3D9 variants return out, which lets a
 * call be nested as an argument of another. matrixMultiplyD3D9 also accepts out being a, b or
 * both, which matrixMultiply does not.
 */
#include "engine/render/KMatrixBuilders.h"

#include <cmath>
#include <cstring>

void matrixSetIdentity(float* m)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Depth zNear maps to 0 and zFar to 1: with 1 and 101, m[10] is 0.01 and m[14] is -0.01, so z =
// 101 gives 1.01 - 0.01 = 1. Width, height and zFar - zNear must not be zero.
void matrixSetOrtho(float* m, float width, float height, float zNear, float zFar)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = 2.0f / width;
    m[5] = 2.0f / height;
    m[10] = 1.0f / (zFar - zNear);
    m[14] = zNear / (zNear - zFar);
    m[15] = 1.0f;
}

void matrixSetTranslation(float* m, float x, float y, float z)
{
    matrixSetIdentity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

void matrixSetScaling(float* m, float x, float y, float z)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = x;
    m[5] = y;
    m[10] = z;
    m[15] = 1.0f;
}

void matrixSetRotationZ(float* m, float angleRadians)
{
    std::memset(m, 0, 16 * sizeof(float));
    const float c = std::cos(angleRadians);
    const float s = std::sin(angleRadians);
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    m[10] = 1.0f;
    m[15] = 1.0f;
}

// out must be a separate array: out[0] is written before a[0] is read again for the next column.
void matrixMultiply(float* out, const float* a, const float* b)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
    }
}

float* matrixScalingD3D9(float* out, float x, float y, float z)
{
    matrixSetScaling(out, x, y, z);
    return out;
}

float* matrixTranslationD3D9(float* out, float x, float y, float z)
{
    matrixSetTranslation(out, x, y, z);
    return out;
}

float* matrixRotationZD3D9(float* out, float angleRadians)
{
    matrixSetRotationZ(out, angleRadians);
    return out;
}

float* matrixOrthoD3D9(float* out, float width, float height, float zNear, float zFar)
{
    matrixSetOrtho(out, width, height, zNear, zFar);
    return out;
}

float* matrixMultiplyD3D9(float* out, const float* a, const float* b)
{
    float copy[16];
    // When all three are one array, the row path below would overwrite rows of b that later rows
    // still need, so b is copied first.
    if (out == a && out == b) {
        std::memcpy(copy, b, sizeof copy);
        b = copy;
    }
    if (out == a) {
        // Row by row: each row of a is read whole before it is overwritten.
        for (int r = 0; r < 4; ++r) {
            float row[4];
            std::memcpy(row, a + r * 4, sizeof row);
            for (int c = 0; c < 4; ++c)
                out[r * 4 + c] = row[0] * b[c] + row[1] * b[4 + c] + row[2] * b[8 + c] + row[3] * b[12 + c];
        }
        return out;
    }
    // Column by column: each column of b is read whole before it is overwritten (out may be b).
    for (int c = 0; c < 4; ++c) {
        const float column[4] = {b[c], b[4 + c], b[8 + c], b[12 + c]};
        for (int r = 0; r < 4; ++r)
            out[r * 4 + c] =
                a[r * 4] * column[0] + a[r * 4 + 1] * column[1] + a[r * 4 + 2] * column[2] + a[r * 4 + 3] * column[3];
    }
    return out;
}
