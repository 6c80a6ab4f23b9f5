/*
 * Collects translations, one rotation or one scale as plain numbers that UpdateMatrix turns into
 * mMatrix on request; after MakeComplex, calls multiply straight into mMatrix instead, and
 * GetMatrix is current without another UpdateMatrix.
 */
#include "framework/widgets/Transform.h"

namespace Sexy {

void Transform::MakeComplex()
{
    if (mComplex) return;
    mComplex = true;
    mDirty = true;
    UpdateMatrix();
}

void Transform::UpdateMatrix()
{
    if (!mDirty) return;
    SexyMatrix3 middle;
    if (mScaled)
        middle = SexyMatrix3::Scaling(mScaleX, mScaleY);
    else if (mRotated)
        middle = SexyMatrix3::Rotation(mRotation);
    // The rightmost factor reaches a point first: pre-translation, then scale or rotation, then
    // post-translation.
    mMatrix =
        SexyMatrix3::Translation(mPostTransX, mPostTransY) * middle * SexyMatrix3::Translation(mPreTransX, mPreTransY);
    mDirty = false;
}

void Transform::Reset()
{
    *this = Transform();
}

void Transform::Translate(float dx, float dy)
{
    if (mComplex) {
        mMatrix.PremultiplyTranslate(dx, dy);
        return;
    }
    mDirty = true;
    if (mRotated || mScaled) {
        mPostTransX += dx;
        mPostTransY += dy;
    } else {
        mPreTransX += dx;
        mPreTransY += dy;
    }
}

void Transform::RotateRad(float angle)
{
    // UpdateMatrix applies either a scale or a rotation, so a scaled transform turns complex
    // before it rotates.
    if (!mComplex && mScaled) MakeComplex();
    if (mComplex) {
        mMatrix.PremultiplyRotate(angle);
        return;
    }
    mDirty = true;
    mRotated = true;
    mRotation += angle;
}

void Transform::RotateDeg(float angle)
{
    RotateRad(angle * 3.1415927f / 180.0f);
}

void Transform::Scale(float sx, float sy)
{
    if (!mComplex) {
        // A negative sx can stay simple only when the product is exactly -1: with mScaleX 1, -1
        // passes and -2 does not.
        const bool notAMirror = sx < 0.0f && sx * mScaleX != -1.0f;
        if (mRotated || mPreTransX != 0.0f || mPreTransY != 0.0f || notAMirror || sy < 0.0f) MakeComplex();
    }
    if (mComplex) {
        mMatrix = SexyMatrix3::Scaling(sx, sy) * mMatrix;
        return;
    }
    mDirty = true;
    mScaled = true;
    mScaleX *= sx;
    mScaleY *= sy;
}

}  // namespace Sexy
