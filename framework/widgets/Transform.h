#pragma once
// A 2D affine transform that stays in a cheap simple form (translations around one rotation or one
// scale) as long as it can, and switches to a full 3x3 matrix when a call cannot be expressed that way.
// Calls keep their order: translations made before a rotation or scale act first on the points, later
// ones act last. With y down on screen, positive angles turn counter-clockwise.

#include "framework/widgets/SexyMatrix3.h"

namespace Sexy {

class Transform {
public:
    Transform() = default;
    virtual ~Transform() = default;

    virtual void MakeComplex();
    virtual void UpdateMatrix();
    virtual void Reset();
    virtual void Translate(float dx, float dy);
    virtual void RotateRad(float angle);
    virtual void RotateDeg(float angle);
    virtual void Scale(float sx, float sy);

    // The matrix as of the last UpdateMatrix (or of the last change, once complex).
    const SexyMatrix3& GetMatrix() const { return mMatrix; }
    bool IsComplex() const { return mComplex; }
    float GetScaleX() const { return mScaleX; }
    float GetScaleY() const { return mScaleY; }

private:
    SexyMatrix3 mMatrix;
    bool mDirty = true;
    bool mComplex = false;
    bool mRotated = false;
    bool mScaled = false;
    float mPreTransX = 0.0f;
    float mPreTransY = 0.0f;
    float mPostTransX = 0.0f;
    float mPostTransY = 0.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mRotation = 0.0f;
};

}  // namespace Sexy
