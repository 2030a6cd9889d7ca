// Matrix and vector library: the conventions the graphics processor and the game rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/mtx/mtx.h"

namespace {

// Only the 3 x 4 part is compared, since an Mtx has no stored fourth row. EXPECT rather than
// ASSERT lets one call report each differing element.
void expectMtx(const Mtx a, const Mtx b, f32 eps = 1e-5f) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) EXPECT_NEAR(a[r][c], b[r][c], eps) << r << "," << c;
}

TEST(Mtx, NormalizeGivesNaNForAZeroVector) {
    // A zero vector has no direction, and callers get NaN in x, y and z rather than zeros, so they
    // have to test for zero length themselves.
    Vec z = {0, 0, 0}, n;
    PSVECNormalize(&z, &n);
    EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.y) && std::isnan(n.z));
    Vec v = {3, 0, 4};
    PSVECNormalize(&v, &v);  // in place
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    EXPECT_FLOAT_EQ(PSVECMag(&v), 1.0f);
}

TEST(Mtx, VectorOperations) {
    const Vec a = {1, 2, 3}, b = {4, -5, 6};
    Vec r;
    PSVECCrossProduct(&a, &b, &r);
    // x is 2*6 - 3*(-5) = 27, y is 3*4 - 1*6 = 6 and z is 1*(-5) - 2*4 = -13.
    EXPECT_FLOAT_EQ(r.x, 27);
    EXPECT_FLOAT_EQ(r.y, 6);
    EXPECT_FLOAT_EQ(r.z, -13);
    EXPECT_FLOAT_EQ(PSVECDotProduct(&a, &b), 12);
    EXPECT_FLOAT_EQ(PSVECSquareDistance(&a, &b), 9 + 49 + 9);
    // 2a - a gives a back, so z is 3; the subtraction also writes over its own first operand.
    PSVECScale(&a, &r, 2);
    PSVECSubtract(&r, &a, &r);
    EXPECT_FLOAT_EQ(r.z, 3);
}

TEST(Mtx, RotationsFollowTheRightHandRule) {
    struct Case {
        char axis;
        Vec in, out;
    };
    // A quarter turn takes y to z, z to x and x to y. The capital Z checks that the axis letter is
    // accepted in either case.
    const Case cases[] = {
        {'x', {0, 1, 0}, {0, 0, 1}},
        {'y', {0, 0, 1}, {1, 0, 0}},
        {'Z', {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Mtx m;
        PSMTXRotRad(m, c.axis, 3.14159265f / 2);
        Vec o;
        PSMTXMultVec(m, &c.in, &o);
        EXPECT_NEAR(o.x, c.out.x, 1e-6f) << c.axis;
        EXPECT_NEAR(o.y, c.out.y, 1e-6f) << c.axis;
        EXPECT_NEAR(o.z, c.out.z, 1e-6f) << c.axis;
        // the same turn as a quaternion and about an explicit axis
        const Vec ax = {c.axis == 'x' ? 1.f : 0.f, c.axis == 'y' ? 1.f : 0.f, c.axis == 'Z' ? 1.f : 0.f};
        Quaternion q;
        C_QUATRotAxisRad(&q, &ax, 3.14159265f / 2);
        Mtx mq, ma;
        PSMTXQuat(mq, &q);
        PSMTXRotAxisRad(ma, &ax, 3.14159265f / 2);
        expectMtx(m, mq);
        expectMtx(m, ma);
        Quaternion back;
        C_QUATMtx(&back, m);
        // q and -q describe the same rotation, so the dot product may come out as 1 or -1; only
        // its magnitude matters.
        EXPECT_NEAR(std::fabs(PSQUATDotProduct(&back, &q)), 1.0f, 1e-5f);
    }
}

TEST(Mtx, ConcatAndInverse) {
    Mtx r, t, s, m, inv, id, prod;
    PSMTXRotRad(r, 'y', 0.7f);
    PSMTXTrans(t, 1, 2, 3);
    PSMTXScale(s, 2, 3, 4);
    PSMTXConcat(t, r, m);
    PSMTXConcat(m, s, m);  // in place: translate * rotate * scale
    const Vec p = {1, 1, 1};
    Vec a, b;
    // The combined matrix must equal scaling first, then rotating, then adding (1, 2, 3), because
    // the rightmost factor acts first.
    PSMTXMultVec(m, &p, &a);
    PSMTXMultVec(s, &p, &b);
    PSMTXMultVec(r, &b, &b);
    EXPECT_NEAR(a.x, b.x + 1, 1e-5f);
    EXPECT_NEAR(a.y, b.y + 2, 1e-5f);
    EXPECT_NEAR(a.z, b.z + 3, 1e-5f);
    ASSERT_EQ(PSMTXInverse(m, inv), 1u);
    PSMTXConcat(inv, m, prod);
    PSMTXIdentity(id);
    expectMtx(prod, id);
    // An all-zero matrix is singular, so the inverse reports 0 instead of 1.
    Mtx zero = {};
    EXPECT_EQ(PSMTXInverse(zero, inv), 0u);
}

// Each element rounds as a0 b0 + a1 b1, + a2 b2, then + a3: the same bits on every host path,
// zeros keeping their sign, for products in place on either side.
TEST(Mtx, ConcatRoundsEachElementInOneFixedOrder) {
    u32 seed = 12345;
    // The fixed seed repeats the same inputs each run. The top byte picks the kind: below 8 a
    // signed zero, 8 to 11 a huge or tiny value, otherwise up to about 200 or down to about -0.2.
    // 1e30 squared overflows to infinity, but no product reaches minus infinity, so no NaN arises.
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        const u32 k = seed >> 24;
        if (k < 8) return k % 2 ? -0.0f : 0.0f;
        if (k < 12) return k % 2 ? 1e30f : -1e-30f;
        return f32(s32(seed >> 8) % 200000) / 997.0f * (k % 3 ? 1.0f : -0.001f);
    };
    // Comparing bits tells -0 from +0, which == treats as equal.
    auto bits = [](f32 v) {
        u32 u;
        std::memcpy(&u, &v, 4);
        return u;
    };
    for (int n = 0; n < 2000; n++) {
        Mtx a, b, want;
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 4; c++) a[r][c] = next(), b[r][c] = next();
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 4; c++) {
                // The volatile store rounds each partial sum to f32 before the next term is added.
                volatile f32 v = a[r][0] * b[0][c];
                v = v + a[r][1] * b[1][c];
                v = v + a[r][2] * b[2][c];
                // Adding a zero in the other columns would not be harmless: -0 + 0 is +0, which
                // changes the bits.
                if (c == 3) v = v + a[r][3];
                want[r][c] = v;
            }
        Mtx got, left, right;
        PSMTXConcat(a, b, got);
        // The copies keep a and b intact, as both are needed again after an in-place product
        // overwrites its operand.
        std::memcpy(left, a, sizeof(Mtx));
        PSMTXConcat(left, b, left);
        std::memcpy(right, b, sizeof(Mtx));
        PSMTXConcat(a, right, right);
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 4; c++) {
                ASSERT_EQ(bits(got[r][c]), bits(want[r][c])) << "case " << n << " at " << r << "," << c;
                ASSERT_EQ(bits(left[r][c]), bits(want[r][c])) << "in place on the left, case " << n;
                ASSERT_EQ(bits(right[r][c]), bits(want[r][c])) << "in place on the right, case " << n;
            }
    }
}

TEST(Mtx, LookAtPutsTheTargetOnTheNegativeZAxis) {
    const Vec eye = {10, 5, 10}, up = {0, 1, 0}, target = {0, 5, 0};
    Mtx m;
    C_MTXLookAt(m, &eye, &up, &target);
    Vec o;
    PSMTXMultVec(m, &target, &o);
    EXPECT_NEAR(o.x, 0, 1e-5f);
    EXPECT_NEAR(o.y, 0, 1e-5f);
    // The eye is (10, 0, 10) from the target, a distance of sqrt(200), about 14.14.
    EXPECT_NEAR(o.z, -std::sqrt(200.0f), 1e-4f);
    PSMTXMultVec(m, &eye, &o);
    EXPECT_NEAR(o.x, 0, 1e-5f);
    EXPECT_NEAR(o.z, 0, 1e-5f);
}

TEST(Mtx, ProjectionsMapNearToMinusOneAndFarToZero) {
    Mtx44 o;
    C_MTXOrtho(o, 0, 480, 0, 640, 0, 1);
    // (x, y, z) -> clip: left/top corner to (-1, 1), near plane to -1
    const f32 x = 0, y = 0, z = 0;
    EXPECT_FLOAT_EQ(o[0][0] * x + o[0][3], -1);
    EXPECT_FLOAT_EQ(o[1][1] * y + o[1][3], 1);
    EXPECT_FLOAT_EQ(o[2][2] * z + o[2][3], -1);
    EXPECT_FLOAT_EQ(o[0][0] * 640 + o[0][3], 1);
    EXPECT_FLOAT_EQ(o[1][1] * 480 + o[1][3], -1);
    // The far distance of 1 lies at z = -1, because the view looks down negative z.
    EXPECT_FLOAT_EQ(o[2][2] * -1 + o[2][3], 0);
    Mtx44 p;
    C_MTXPerspective(p, 60, 4.0f / 3.0f, 1, 100);
    struct Case {
        f32 ez, ndc;
    };
    for (Case c : {Case{-1, -1}, Case{-100, 0}}) {
        const Vec v = {0, 0, c.ez};
        Vec r;
        PSMTX44MultVec(p, &v, &r);
        // The result is already divided by w, so z can be compared with the depth directly.
        EXPECT_NEAR(r.z, c.ndc, 1e-5f) << c.ez;
    }
    // The 60 degrees are the full vertical angle, so the scale is 1 / tan(30 degrees), about
    // 1.732.
    EXPECT_NEAR(p[1][1], 1.0f / std::tan(3.14159265f / 6), 1e-5f);
    Mtx44 f;
    C_MTXFrustum(f, 1, -1, -1, 1, 1, 100);
    // The depth terms depend only on near and far, which match the perspective above, while the x
    // scale is 2*1 / (1 - (-1)) = 1.
    EXPECT_FLOAT_EQ(f[2][2], p[2][2]);
    EXPECT_FLOAT_EQ(f[0][0], 1);
}

}  // namespace
