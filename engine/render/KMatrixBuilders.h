#pragma once
// 4x4 float matrices for row vectors (a point is transformed as p x M, translations in the last row),
// stored row-major: element (row r, column c) at index 4r + c. Two families with the same definitions:
// the plain one (clears the matrix first; its product must not write into an operand) and the Direct3D 9
// one (writes every element; its product accepts any aliasing and returns out).

// Plain family.
void matrixSetIdentity(float* m);
void matrixSetOrtho(float* m, float width, float height, float zNear, float zFar);
void matrixSetTranslation(float* m, float x, float y, float z);
void matrixSetScaling(float* m, float x, float y, float z);
void matrixSetRotationZ(float* m, float angleRadians);
// out = a x b; out must be neither a nor b.
void matrixMultiply(float* out, const float* a, const float* b);

// Direct3D 9 family.
float* matrixScalingD3D9(float* out, float x, float y, float z);
float* matrixTranslationD3D9(float* out, float x, float y, float z);
float* matrixRotationZD3D9(float* out, float angleRadians);
float* matrixOrthoD3D9(float* out, float width, float height, float zNear, float zFar);
// out = a x b, correct whichever of a and b out is.
float* matrixMultiplyD3D9(float* out, const float* a, const float* b);
