// Scalar, vector, quaternion and matrix maths, checked against Eigen over seeded random cases.
#include <gtest/gtest.h>

#include <eigen3/Eigen/Dense>
#include <random>

#include "colli/Mat33.h"
#include "colli/Mat44.h"
#include "colli/Math.h"
#include "colli/Quater.h"
#include "colli/Vec2D.h"
#include "colli/Vec3D.h"

using namespace colli;

namespace {

// The polynomial sine/cosine are good to about 1e-3 over [-pi/2, 5pi/2].
constexpr float kPolyTol = 2e-3f;
constexpr int kCases = 300;

// One generator with a fixed seed serves every test here, so the values a test draws depend on
// which tests ran before it. A filtered run sees other cases than a full one.
std::mt19937 rng(12345);
float U(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

// Elements keep their row and column, with no transposition. Matrix products can therefore be
// compared directly, while points have to be multiplied from the left as row vectors.
Eigen::Matrix4f ToEigen(const _Mat44& m) {
    Eigen::Matrix4f e;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) e(i, j) = m.m[i][j];
    return e;
}
Eigen::Matrix3f ToEigen(const _Mat33& m) {
    Eigen::Matrix3f e;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) e(i, j) = m.m[i][j];
    return e;
}
_Mat44 RandomMat44() {
    _Mat44 m;
    for (auto& r : m.m)
        for (float& v : r) v = U(-2, 2);
    return m;
}
// Normalising four draws gives a unit quaternion whose w may be negative. Since q and -q are the
// same rotation, the tests that convert or interpolate align the signs before they compare.
_Vec4D RandomUnitQuat() {
    Eigen::Quaternionf q(U(-1, 1), U(-1, 1), U(-1, 1), U(-1, 1));
    q.normalize();
    return {q.x(), q.y(), q.z(), q.w()};
}
// Eigen's constructor takes w first, while _Vec4D is filled as x, y, z, w.
Eigen::Quaternionf ToEigen(const _Vec4D& q) { return Eigen::Quaternionf(q.w, q.x, q.y, q.z); }

} // namespace

TEST(Scalar, ExactEdgeCases) {
    // The two cases bracket the tolerance. As floats, 1.00001f lies 84 steps of 2^-23 above 1,
    // about 1.0014e-5, and 1.000009f lies 75 steps above, about 8.94e-6.
    EXPECT_FALSE(Math_Same(1.0f, 1.00001f));
    EXPECT_TRUE(Math_Same(1.0f, 1.000009f));
    // The short way through +-pi lands exactly on the single-precision pi, which is not wrapped.
    EXPECT_EQ(Math_InterpolateRadian(3.0f, -3.0f, 0.5f), 3.1415927f);
    EXPECT_NEAR(Math_NormalizeRadian(7.0f), 7.0f - 6.2831855f, 1e-6f);
    EXPECT_NEAR(Math_NormalizeDegree(-190.0f), 170.0f, 1e-4f);
    // The result is the short way from the first angle to the second: -170 - 170 = -340, plus 360
    // gives 20. Swapping the arguments flips the sign.
    EXPECT_FLOAT_EQ(Math_RemainderDegree(170.0f, -170.0f), 20.0f);
    EXPECT_FLOAT_EQ(Math_RemainderDegree(-170.0f, 170.0f), -20.0f);
    EXPECT_EQ(Math_Clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(Math_Sqrt1(0.0f), 0.0f);
    EXPECT_EQ(Math_Length(0.0f, 0.0f, 0.0f), 0.0f);
    // A factor beyond 1 is held at 1, so 2.0 must give exactly the end result.
    EXPECT_EQ(Math_SphereInterpolate(2.0f, 4.0f, 2.0f), Math_SphereInterpolate(2.0f, 4.0f, 1.0f));
}

TEST(Scalar, RootsAndPolynomialTrigAgainstLibm) {
    for (int i = 0; i < kCases; ++i) {
        float x = U(1e-4f, 1e4f);
        EXPECT_NEAR(Math_Sqrt1(x), std::sqrt(x), std::sqrt(x) * 1e-6f);
        float a = U(-100, 100), b = U(-100, 100), c = U(-100, 100);
        float len = std::sqrt(a * a + b * b + c * c);
        EXPECT_NEAR(Math_Length(a, b, c), len, len * 1e-5f);
        // The range stays just inside [-pi/2, 5pi/2], about -1.571 to 7.854, where the polynomials
        // keep their tolerance.
        float t = U(-1.5f, 7.8f);
        EXPECT_NEAR(Math_PolySin(t), std::sin(t), kPolyTol) << t;
        EXPECT_NEAR(Math_PolyCos(t), std::cos(t), kPolyTol) << t;
        float r = U(-20, 20);
        float n = Math_NormalizeRadian(r);
        EXPECT_LE(std::fabs(n), 3.1415927f);
        // The normalised angle may differ from the input only by whole turns. std::remainder gives
        // the signed distance to the nearest multiple of 2 pi, so no turn count is needed.
        EXPECT_NEAR(std::remainder(n - r, 2 * M_PI), 0.0, 1e-4);
    }
}

TEST(Vectors, AxesAnglesAndValidity) {
    _Vec3D v = {1, 1, 0};
    // Ties go to the later axis: x and y equal gives 1, all three equal gives 2. The smallest-axis
    // query below settles its tie between x and y the same way.
    EXPECT_EQ(Vec3D_DominantAxis(&v), 1);
    v = {1, 1, 1};
    EXPECT_EQ(Vec3D_DominantAxis(&v), 2);
    v = {0, 0, 1};
    EXPECT_EQ(Vec3D_InferiorityAxis(&v), 1);

    // Angles are signed from a to b, positive from +x towards +y, and the lengths do not matter.
    // Opposite vectors give +pi rather than -pi, and a zero vector gives pi/2.
    struct { _Vec2D a, b; float ang; } angles[] = {
        {{1, 0}, {0, 1}, 1.5707964f}, {{1, 0}, {0, -1}, -1.5707964f}, {{1, 0}, {2, 0}, 0.0f},
        {{1, 0}, {-3, 0}, 3.1415927f}, {{0, 0}, {1, 0}, 1.5707964f},
    };
    for (auto& c : angles) EXPECT_NEAR(Vec2D_GetAngle(&c.a, &c.b), c.ang, 1e-6f);

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {inf, -inf, nan}) {
        _Vec3D b = {0, bad, 0};
        EXPECT_FALSE(Vec3D_IsValid(&b));
    }
    _Vec3D big = {std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), 0};
    // The largest finite value and the smallest denormal both pass, so extreme size alone does not
    // make a vector invalid; infinities and NaN do.
    EXPECT_TRUE(Vec3D_IsValid(&big));
}

TEST(Vectors, CurvesMatchTheirBases) {
    _Vec3D p0 = {0, 0, 0}, p3 = {3, 0, 0}, p1 = {1, 2, 0}, p2 = {2, 2, 0}, out;
    Vec3D_CalcBezier(&out, 0.0f, &p0, &p3, &p1, &p2);
    EXPECT_TRUE(Vec3D_Same(&out, &p0));
    Vec3D_CalcBezier(&out, 1.0f, &p0, &p3, &p1, &p2);
    EXPECT_TRUE(Vec3D_Same(&out, &p3));
    Vec3D_CalcBezier(&out, 0.5f, &p0, &p3, &p1, &p2);
    // The end points come before the control points in the argument list. At 0.5 the weights are
    // 1/8 for each end and 3/8 for each control point: x = 0.375 + 0.75 + 0.375 = 1.5 and y = 0.75
    // + 0.75 = 1.5.
    EXPECT_NEAR(out.x, 1.5f, 1e-6f);
    EXPECT_NEAR(out.y, 1.5f, 1e-6f);
    // Hermite: tangents are point differences a - p0 and p1 - b, not scaled.
    _Vec3D a = {1, 1, 0}, b = {2, -1, 0};
    Vec3D_CalcHermite(&out, 0.5f, &p0, &p3, &a, &b);
    // w = (0.5, 0.5, 0.125, -0.125): 1.5 + 0.125*(1,1) - 0.125*(1,1)
    EXPECT_NEAR(out.x, 1.5f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
}

TEST(Quaternions, ProductsRotationsAndSlerpAgainstEigen) {
    for (int i = 0; i < kCases; ++i) {
        _Vec4D a = RandomUnitQuat(), b = RandomUnitQuat(), ab;
        Quater_Mul(&ab, &a, &b);
        Eigen::Quaternionf eab = ToEigen(a) * ToEigen(b);
        EXPECT_NEAR(ab.x, eab.x(), 1e-5f);
        EXPECT_NEAR(ab.w, eab.w(), 1e-5f);

        _Vec3D v = {U(-5, 5), U(-5, 5), U(-5, 5)}, r, back;
        Quater_RotVec(&r, &a, &v);
        Eigen::Vector3f er = ToEigen(a) * Eigen::Vector3f(v.x, v.y, v.z);
        EXPECT_NEAR(r.x, er.x(), 1e-4f);
        EXPECT_NEAR(r.y, er.y(), 1e-4f);
        EXPECT_NEAR(r.z, er.z(), 1e-4f);
        Quater_InvRotVec(&back, &a, &r);
        EXPECT_TRUE(Vec3D_Same(&back, &v, 1e-4f));

        // The matrix of q gives the same rotation with p.M (Eigen's matrix transposed).
        _Mat33 m;
        Quater_MakeMat33(&m, &a);
        EXPECT_TRUE(ToEigen(m).isApprox(ToEigen(a).toRotationMatrix().transpose(), 1e-5f));
        _Vec4D q2;
        Mat33_MakeQuater(&q2, &m);
        // The way back from the matrix may return -q. A negative dot product with the original
        // shows that, and the sign is turned before the components are compared.
        float sign = (q2.w * a.w + q2.x * a.x + q2.y * a.y + q2.z * a.z) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(q2.x * sign, a.x, 1e-4f);
        EXPECT_NEAR(q2.w * sign, a.w, 1e-4f);

        float t = U(0, 1);
        _Vec4D s;
        Quater_Slerp(&s, &a, &b, t);
        Eigen::Quaternionf es = ToEigen(a).slerp(t, ToEigen(b));
        float sg = (s.w * es.w() + s.x * es.x() + s.y * es.y() + s.z * es.z()) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(s.x * sg, es.x(), 1e-2f);
        EXPECT_NEAR(s.w * sg, es.w(), 1e-2f);

        _Vec3D axis = {U(-1, 1), U(-1, 1), U(-1, 1)};
        float ang = U(-3, 3);
        _Vec4D qa;
        // The axis is passed without being normalised, while Eigen gets a unit axis, so the
        // function has to normalise it itself for the two to agree.
        Quater_MakeAxisAngle(&qa, &axis, ang);
        Eigen::Quaternionf eqa(Eigen::AngleAxisf(ang, Eigen::Vector3f(axis.x, axis.y, axis.z).normalized()));
        EXPECT_NEAR(qa.x, eqa.x(), kPolyTol);
        EXPECT_NEAR(qa.w, eqa.w(), kPolyTol);
    }
}

TEST(Quaternions, SlerpEndsAndOppositeVectors) {
    _Vec4D a = {0, 0, 0, 1}, b = {0, 0.6f, 0, -0.8f}, out;
    Quater_Slerp(&out, &a, &b, 0.0f);
    EXPECT_FLOAT_EQ(out.w, 1.0f);
    Quater_Slerp(&out, &a, &b, 1.0f);
    EXPECT_NEAR(out.y, -0.6f, 1e-6f); // -b, as a.b < 0
    EXPECT_NEAR(out.w, 0.8f, 1e-6f);

    _Vec3D from = {1, 0, 0}, to = {-1, 0, 0}, r;
    _Vec4D q;
    // Opposite vectors have a zero cross product, which gives no axis. Any axis perpendicular to
    // from is right, so the test checks the perpendicularity and the rotated vector instead of one
    // fixed quaternion.
    Quater_MakeVecNorm(&q, &from, &to);
    EXPECT_NEAR(std::fabs(q.w), 0.0f, kPolyTol); // a half turn, never the identity
    _Vec3D axis = {q.x, q.y, q.z};
    EXPECT_NEAR(Vec3D_Dot(&axis, &from), 0.0f, 1e-6f);
    Quater_RotVec(&r, &q, &from);
    EXPECT_NEAR(r.x, -1.0f, 1e-2f);

    _Vec3D f2 = {0, 2, 0}, t2 = {0, 0, 3};
    // The lengths 2 and 3 differ on purpose: the quaternion only turns, so f2 lands on +z with its
    // own length 2 and not with that of t2.
    Quater_MakeVec(&q, &f2, &t2);
    Quater_RotVec(&r, &q, &f2);
    EXPECT_NEAR(r.z, 2.0f, 1e-2f);
}

TEST(Matrices, ProductsTransformsAndInversesAgainstEigen) {
    for (int i = 0; i < kCases; ++i) {
        _Mat44 a = RandomMat44(), b = RandomMat44(), ab;
        Mat44_Mul(&ab, &a, &b);
        EXPECT_TRUE(ToEigen(ab).isApprox(ToEigen(a) * ToEigen(b), 1e-5f));
        _Mat44 inplace = a;
        Mat44_Mul(&inplace, &b);
        EXPECT_TRUE(ToEigen(inplace).isApprox(ToEigen(ab), 1e-6f));

        _Vec3D p = {U(-3, 3), U(-3, 3), U(-3, 3)}, out;
        Mat44_MulVec(&out, &a, &p);
        // A point is a row vector with w = 1 on the left of the matrix, which is why translations
        // sit in row 3.
        Eigen::RowVector4f ep = Eigen::RowVector4f(p.x, p.y, p.z, 1.0f) * ToEigen(a);
        EXPECT_NEAR(out.x, ep(0), 1e-4f);
        EXPECT_NEAR(out.z, ep(2), 1e-4f);

        // Rigid transform inverse.
        _Vec4D q = RandomUnitQuat();
        _Mat44 rt, inv, prod;
        Quater_MakeMat44(&rt, &q);
        rt.m[3][0] = U(-5, 5);
        rt.m[3][1] = U(-5, 5);
        rt.m[3][2] = U(-5, 5);
        // Transposing stands in for a general inverse, which holds only for a rotation plus a
        // translation. That is why rt is built from a unit quaternion and not from random
        // elements.
        Mat44_MakeTransposeMat(&inv, &rt);
        Mat44_Mul(&prod, &inv, &rt);
        EXPECT_TRUE(ToEigen(prod).isApprox(Eigen::Matrix4f::Identity(), 1e-4f));
        EXPECT_TRUE(ToEigen(inv).isApprox(ToEigen(rt).inverse(), 1e-4f));

        _Mat33 m3;
        for (auto& r : m3.m)
            for (float& v : r) v = U(-2, 2);
        _Mat33 i3;
        // Near-singular draws are left out because their rounding errors would grow past the
        // tolerances, so fewer than kCases matrices may reach these checks.
        if (std::fabs(ToEigen(m3).determinant()) > 0.05f) {
            EXPECT_TRUE(Mat33_MakeInverseMat(&i3, &m3));
            EXPECT_TRUE(ToEigen(i3).isApprox(ToEigen(m3).inverse(), 1e-3f));
            // LU solve of A.x = b.
            _Mat33 lu = m3;
            int indx[3];
            // The factorisation overwrites lu and records its row swaps in indx; the solver needs
            // both. m3 stays untouched for Eigen's reference solution.
            ASSERT_TRUE(Mat33_LUfact(&lu, indx));
            _Vec3D rhs = {U(-3, 3), U(-3, 3), U(-3, 3)}, x;
            Mat33_SolveLU(&lu, &x, &rhs, indx);
            Eigen::Vector3f ex = ToEigen(m3).partialPivLu().solve(Eigen::Vector3f(rhs.x, rhs.y, rhs.z));
            // The margin is absolute near zero and grows with the value: an expected 9 allows 0.1.
            EXPECT_NEAR(x.x, ex(0), 1e-2f * (1 + std::fabs(ex(0))));
            EXPECT_NEAR(x.y, ex(1), 1e-2f * (1 + std::fabs(ex(1))));
            EXPECT_NEAR(x.z, ex(2), 1e-2f * (1 + std::fabs(ex(2))));
        }
    }
}

TEST(Matrices, AxisAngleTurnsByMinusAngleAndMakeMatConventions) {
    for (int i = 0; i < kCases; ++i) {
        _Vec3D n = {U(-1, 1), U(-1, 1), U(-1, 1)};
        Vec3D_Normal(&n);
        float a = U(0, 3);
        _Mat33 m;
        Mat33_MakeAxisAngle(&m, &n, a);
        // The transposition brings Eigen's column-vector matrix into p.M form. The stored elements
        // thus equal the usual column-vector matrix for +a, but used as p.M they turn a point by
        // -a.
        Eigen::Matrix3f r = Eigen::AngleAxisf(-a, Eigen::Vector3f(n.x, n.y, n.z)).toRotationMatrix();
        EXPECT_TRUE(ToEigen(m).isApprox(r.transpose(), 4e-3f));
    }
    _Mat44 z, Z, q;
    Mat44_MakeMat(&z, 'z', 0.7f);
    Mat44_MakeMat(&Z, 'Z', 0.7f);
    Mat44_MakeMat(&q, 'q', 0.7f);
    EXPECT_EQ(ToEigen(z), ToEigen(Z));
    // An unknown letter leaves the identity, and upper and lower case of a known one give exactly
    // the same matrix.
    EXPECT_EQ(ToEigen(q), Eigen::Matrix4f::Identity());
    _Vec3D x = {1, 0, 0}, out;
    Mat44_MulVec(&out, &z, &x);
    EXPECT_GT(out.y, 0.6f); // x turns towards +y
    _Mat44 t;
    Mat44_MakeMat(&t, 't', 1, 2, 3);
    Mat44_MulVec(&out, &t, &x);
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(out.z, 3.0f);
}

TEST(Matrices, EulerAnglesRoundTrip) {
    for (int i = 0; i < kCases; ++i) {
        // All angles stay below pi/2 in size, so the middle angle never reaches the point where
        // the other two cannot be told apart, and the angles found are the ones put in.
        float ax = U(-1.2f, 1.2f), ay = U(-1.2f, 1.2f), az = U(-1.2f, 1.2f);
        _Mat44 mx, my, mz, m;
        Mat44_MakeMat(&mx, 'x', ax);
        Mat44_MakeMat(&my, 'y', ay);
        Mat44_MakeMat(&mz, 'z', az);
        // With p.M the leftmost factor acts first, so this product turns about x, then y, then z.
        // The order constant passed below has to name the same sequence.
        Mat44_Mul(&m, &mx, &my);
        Mat44_Mul(&m, &mz);
        _Vec3D e;
        Mat44_GetEulerAngle(&e, &m, MATMUL_XYZ);
        EXPECT_NEAR(e.x, ax, 1e-2f);
        EXPECT_NEAR(e.y, ay, 1e-2f);
        EXPECT_NEAR(e.z, az, 1e-2f);
        // Z.X.Y order.
        Mat44_Mul(&m, &mz, &mx);
        Mat44_Mul(&m, &my);
        Mat44_GetEulerAngle(&e, &m, MATMUL_ZXY);
        EXPECT_NEAR(e.x, ax, 1e-2f);
        EXPECT_NEAR(e.y, ay, 1e-2f);
        EXPECT_NEAR(e.z, az, 1e-2f);
    }
}

TEST(Matrices, LUEdgeCasesAndSingularInverse) {
    _Mat33 zeroRow = {{{1, 2, 3}, {0, 0, 0}, {4, 5, 6}}};
    _Mat33 copy = zeroRow;
    int indx[3];
    // A zero row is refused before anything is written, so the matrix must still equal its
    // original exactly.
    EXPECT_FALSE(Mat33_LUfact(&copy, indx));
    EXPECT_EQ(ToEigen(copy), ToEigen(zeroRow));
    // Singular but no zero row: the zero pivot becomes 0.00002.
    _Mat33 sing = {{{1, 2, 3}, {2, 4, 6}, {1, 0, 1}}};
    EXPECT_TRUE(Mat33_LUfact(&sing, indx));
    bool tiny = false;
    for (int i = 0; i < 3; ++i) tiny |= sing.m[i][i] == 0.00002f;
    EXPECT_TRUE(tiny);
    _Mat33 inv;
    // The factorisation has overwritten sing, so the inverse needs a fresh copy. It reports
    // failure and yet fills inv with the undivided adjugate: 4 * 1 - 6 * 0 = 4.
    _Mat33 s2 = {{{1, 2, 3}, {2, 4, 6}, {1, 0, 1}}};
    EXPECT_FALSE(Mat33_MakeInverseMat(&inv, &s2));
    EXPECT_FLOAT_EQ(inv.m[0][0], 4.0f); // the adjugate: m11 m22 - m12 m21
    // A swap in the factorisation still solves like Cramer's rule.
    _Mat33 a = {{{0, 1, 1}, {2, 0, 1}, {1, 3, 0}}};
    _Mat33 lu = a;
    // The first element of the first row is zero, so a row swap is needed. The solution is (1, 1,
    // 1): 1 + 1 = 2, 2 + 1 = 3 and 1 + 3 = 4.
    ASSERT_TRUE(Mat33_LUfact(&lu, indx));
    _Vec3D b = {2, 3, 4}, x;
    Mat33_SolveLU(&lu, &x, &b, indx);
    _Vec3D chk;
    Mat33_MulVecTransposeMat(&chk, &a, &x);
    EXPECT_TRUE(Vec3D_Same(&chk, &b, 1e-5f));
}

TEST(Matrices, LookAtFromToAndInterpolate) {
    _Vec3D pos = {1, 2, 3}, dir = {0, 1, 0};
    _Mat44 m;
    // No up vector is given and the direction is straight up +y, so the test asks for an
    // orthonormal basis and a fixed row 2, not for particular side vectors.
    Mat44_LookAt(&m, &pos, &dir, nullptr, LOOKAT_1);
    Eigen::Matrix3f r = ToEigen(m).topLeftCorner<3, 3>();
    EXPECT_TRUE((r * r.transpose()).isApprox(Eigen::Matrix3f::Identity(), 1e-5f));
    EXPECT_NEAR(m.m[2][1], -1.0f, 1e-6f); // row 2 = -F
    EXPECT_EQ(m.m[3][2], 3.0f);

    for (int i = 0; i < 50; ++i) {
        _Vec3D f = {U(-1, 1), U(-1, 1), U(-1, 1)}, t = {U(-1, 1), U(-1, 1), U(-1, 1)}, out;
        Vec3D_Normal(&f);
        Vec3D_Normal(&t);
        Mat44_MakeFromToRot(&m, &f, &t);
        Mat44_MulVec(&out, &m, &t); // p.M carries t onto f
        EXPECT_TRUE(Vec3D_Same(&out, &f, 1e-4f));
    }

    _Mat44 a, b, half;
    Mat44_Init(&a);
    Mat44_MakeMat(&b, 'y', 3.1415927f);
    b.m[3][0] = 4;
    // A half turn can be halved in two directions of nearly equal length, and the comparison with
    // +90 degrees fixes which one is taken. The translation is blended linearly: 4 becomes 2.
    Mat44_Interpolate(&half, &a, &b, 0.5f);
    _Mat44 quarter;
    Mat44_MakeMat(&quarter, 'y', 1.5707964f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(half.m[i][j], quarter.m[i][j], 1e-2f); // the same turn, not its mirror
    EXPECT_FLOAT_EQ(half.m[3][0], 2.0f);

    _Mat34 m34;
    _Mat44 src = RandomMat44(), back;
    // A 3x4 matrix has no room for the last column, so it must be 0, 0, 0, 1 for the round trip to
    // be exact. The 3x4 form is also transposed: row 3 becomes column 3.
    for (int i = 0; i < 3; ++i) src.m[i][3] = 0;
    src.m[3][3] = 1;
    Mat44_ConvertMat34(&m34, &src);
    EXPECT_EQ(m34.m[0][3], src.m[3][0]);
    Mat34_ConvertMat44(&back, &m34);
    EXPECT_EQ(ToEigen(back), ToEigen(src));
}
