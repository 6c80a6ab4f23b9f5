/*
 * Checks that a transform built up by calls equals the product of the matching matrices, and that
 * colours convert to and from packed integers. A Transform keeps a simple form while it can and
 * switches to a full matrix when a call no longer fits; IsComplex tells which is in use. The
 * result must be the same in both forms. The matrix is read only after UpdateMatrix, so each test
 * calls that before GetMatrix.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/widgets/Color.h"
#include "framework/widgets/Transform.h"

using Sexy::Color;
using Sexy::SexyMatrix3;
using Sexy::SexyVector3;
using Sexy::Transform;

namespace {

// The third component is 1 so that translations move the point; with 0 they would drop out of the
// product.
SexyVector3 Apply(Transform& t, float x, float y)
{
    t.UpdateMatrix();
    return t.GetMatrix() * SexyVector3{x, y, 1.0f};
}

void ExpectMatrixNear(const SexyMatrix3& a, const SexyMatrix3& b)
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << r << "," << c;
}

}  // namespace

TEST(TransformTest, NewTransformIsIdentity)
{
    Transform t;
    t.UpdateMatrix();
    ExpectMatrixNear(t.GetMatrix(), SexyMatrix3());
}

TEST(TransformTest, MirrorStaysSimpleAndDoubleMirrorIsIdentity)
{
    Transform t;
    t.Scale(-1.0f, 1.0f);
    EXPECT_FALSE(t.IsComplex());
    EXPECT_EQ(t.GetScaleX(), -1.0f);
    EXPECT_EQ(t.GetScaleY(), 1.0f);
    // The two mirrors multiply to (-1) * (-1) = 1, yet the second one still switches the form.
    // IsComplex therefore tells how the transform is stored, not whether its matrix is
    // complicated.
    t.Scale(-1.0f, 1.0f);
    EXPECT_TRUE(t.IsComplex());
    t.UpdateMatrix();
    ExpectMatrixNear(t.GetMatrix(), SexyMatrix3());
}

TEST(TransformTest, CallOrderIsKept)
{
    Transform t;
    t.Translate(10.0f, 0.0f);
    t.RotateDeg(90.0f);
    SexyVector3 p = Apply(t, 0.0f, 0.0f);
    // The origin first moves to (10, 0) and is then turned by 90 degrees to (0, -10), so a
    // positive angle takes +x towards -y.
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.y, -10.0f, 1e-4f);

    // A later translation acts last: R(p + (10, 0)) + (3, 4).
    t.Translate(3.0f, 4.0f);
    p = Apply(t, 0.0f, 0.0f);
    EXPECT_NEAR(p.x, 3.0f, 1e-4f);
    EXPECT_NEAR(p.y, -6.0f, 1e-4f);
}

TEST(TransformTest, SwitchesToFullMatrixWhenSimpleFormCannotHoldIt)
{
    // Rotation after a scale: R x S.
    Transform t;
    t.Scale(2.0f, 3.0f);
    t.RotateRad(0.5f);
    EXPECT_TRUE(t.IsComplex());
    t.UpdateMatrix();
    ExpectMatrixNear(t.GetMatrix(), SexyMatrix3::Rotation(0.5f) * SexyMatrix3::Scaling(2.0f, 3.0f));

    // A scale of -1, 1 is the mirror that the simple form can hold; -2, 1 and 1, -1 are not. A
    // scale that follows a translation must also scale the offset, here from (5, 7) to (10, 14).
    struct Case {
        const char* name;
        bool preTranslate;
        bool rotate;
        float sx, sy;
        bool complex;
    } cases[] = {
        {"plain scale", false, false, 2.0f, 2.0f, false},
        {"scale after rotation", false, true, 2.0f, 2.0f, true},
        {"scale after a translation", true, false, 2.0f, 2.0f, true},
        {"negative vertical scale", false, false, 1.0f, -1.0f, true},
        {"negative horizontal non-mirror", false, false, -2.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        Transform u;
        if (c.preTranslate) u.Translate(5.0f, 7.0f);
        if (c.rotate) u.RotateRad(0.3f);
        u.Scale(c.sx, c.sy);
        EXPECT_EQ(u.IsComplex(), c.complex) << c.name;
        // Whatever the form, the result is the product of the calls in order.
        SexyMatrix3 expected;
        // Each later call is multiplied on the left, because the matrix nearest the vector acts
        // first. Swapping the operands would reverse the call order.
        if (c.preTranslate) expected = SexyMatrix3::Translation(5.0f, 7.0f) * expected;
        if (c.rotate) expected = SexyMatrix3::Rotation(0.3f) * expected;
        expected = SexyMatrix3::Scaling(c.sx, c.sy) * expected;
        u.UpdateMatrix();
        ExpectMatrixNear(u.GetMatrix(), expected);
    }
}

TEST(TransformTest, ResetReturnsToIdentity)
{
    Transform t;
    t.RotateDeg(30.0f);
    t.Scale(2.0f, 2.0f);
    t.Reset();
    // A scale after a rotation had switched to the full matrix, so Reset has to clear that state
    // as well as the values.
    EXPECT_FALSE(t.IsComplex());
    t.UpdateMatrix();
    ExpectMatrixNear(t.GetMatrix(), SexyMatrix3());
}

TEST(ColorTest, PackedConversions)
{
    // The bytes are alpha, red, green and blue from the top. A zero alpha byte is read as opaque,
    // so 0x00FF0000 gives alpha 255, while an alpha of 1 is kept as it is.
    struct Case {
        uint32_t packed;
        Color expected;
    } cases[] = {
        {0x00FF0000u, Color(255, 0, 0, 255)},
        {0x80FF0000u, Color(255, 0, 0, 128)},
        {0x01020304u, Color(2, 3, 4, 1)},
        {0x00000000u, Color(0, 0, 0, 255)},
    };
    for (const Case& c : cases) EXPECT_EQ(Color::FromPacked(c.packed), c.expected) << std::hex << c.packed;
    // The top byte 0xAA is ignored and the alpha comes from the second argument.
    EXPECT_EQ(Color::FromPackedRGB(0xAA112233u, 7), Color(0x11, 0x22, 0x33, 7));
    EXPECT_EQ(Color(1, 2, 3, 4).ToPacked(), 0x04010203u);
    EXPECT_EQ(Color().ToPacked(), 0xFF000000u);
}
