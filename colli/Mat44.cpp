/*
 * Builds, combines, inverts and takes apart 4x4 transforms for row vectors: rows 0 to 2 hold the
 * rotation and any scale, row 3 the translation. Much of the rotation work is handed to the 3x3
 * functions by copying the upper block out and back. Several functions assume an affine matrix,
 * whose last column is 0, 0, 0, 1, or a rotation without scale, so the input has to match the
 * function chosen.
 */
#include "colli/Mat44.h"

#include <cmath>

#include "colli/Math.h"

namespace colli {

void Mat44_Init(_Mat44* m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m->m[i][j] = i == j ? 1.0f : 0.0f;
}

void Mat44_Init(_Mat44* m, const _Mat33* r, const _Vec3D* t) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m->m[i][j] = r->m[i][j];
        m->m[i][3] = 0.0f;
    }
    m->m[3][0] = t->x;
    m->m[3][1] = t->y;
    m->m[3][2] = t->z;
    m->m[3][3] = 1.0f;
}

static inline void Mat44_MulRow(f32 out[4], const f32 r[4], const _Mat44* b) {
    const f32(*m)[4] = b->m;
    f32 x = r[0] * m[0][0] + r[1] * m[1][0] + r[2] * m[2][0] + r[3] * m[3][0];
    f32 y = r[0] * m[0][1] + r[1] * m[1][1] + r[2] * m[2][1] + r[3] * m[3][1];
    f32 z = r[0] * m[0][2] + r[1] * m[1][2] + r[2] * m[2][2] + r[3] * m[3][2];
    f32 w = r[0] * m[0][3] + r[1] * m[1][3] + r[2] * m[2][3] + r[3] * m[3][3];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// Applies a first, then b. out may be a, because each row is read whole before it is written, but
// not b, whose rows are all needed for every output row.
void Mat44_Mul(_Mat44* out, const _Mat44* a, const _Mat44* b) {
    Mat44_MulRow(out->m[0], a->m[0], b);
    Mat44_MulRow(out->m[1], a->m[1], b);
    Mat44_MulRow(out->m[2], a->m[2], b);
    Mat44_MulRow(out->m[3], a->m[3], b);
}

// Each row of a is read whole before it is written, so a may be the output.
void Mat44_Mul(_Mat44* a, const _Mat44* b) {
    _Mat44 bb = *b; // b may be a as well
    for (int i = 0; i < 4; ++i) Mat44_MulRow(a->m[i], a->m[i], &bb);
}

void Mat44_MakeTransposeMat(_Mat44* out, const _Mat44* m) {
    _Mat33 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m->m[i][j];
    _Vec3D t = {m->m[3][0], m->m[3][1], m->m[3][2]};
    Mat44_MakeTransposeMat(out, &r, &t);
}

// Builds the inverse of a rotation followed by a move: the rotation is transposed and the
// translation becomes -t turned by that transpose. With the identity and t = (1, 2, 3), row 3 is
// (-1, -2, -3). It is an inverse only if r carries no scale or shear.
void Mat44_MakeTransposeMat(_Mat44* out, const _Mat33* r, const _Vec3D* t) {
    f32 tr[3];
    for (int j = 0; j < 3; ++j) tr[j] = -(r->m[j][0] * t->x + r->m[j][1] * t->y + r->m[j][2] * t->z);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out->m[i][j] = r->m[j][i];
        out->m[i][3] = 0.0f;
    }
    out->m[3][0] = tr[0];
    out->m[3][1] = tr[1];
    out->m[3][2] = tr[2];
    out->m[3][3] = 1.0f;
}

// Treats v as a point with w = 1 and ignores the last column, so there is no perspective divide.
// The result is written last, which lets out be v.
void Mat44_MulVec(_Vec3D* out, const _Mat44* mm, const _Vec3D* v) {
    const f32(*m)[4] = mm->m;
    f32 x = v->x * m[0][0] + v->y * m[1][0] + v->z * m[2][0] + m[3][0];
    f32 y = v->x * m[0][1] + v->y * m[1][1] + v->z * m[2][1] + m[3][1];
    f32 z = v->x * m[0][2] + v->y * m[1][2] + v->z * m[2][2] + m[3][2];
    *out = {x, y, z};
}
void Mat44_MulVec(_Vec3D* v, const _Mat44* m) { Mat44_MulVec(v, m, v); }
void Mat44_MulVec(_Vec3D* v, const _Mat44* m, int n) {
    for (int i = 0; i < n; ++i) Mat44_MulVec(&v[i], m, &v[i]);
}

void Mat44_MulVec(_Vec4D* out, const _Mat44* m, const _Vec4D* v) {
    f32 r[4] = {v->x, v->y, v->z, v->w};
    f32 o[4];
    Mat44_MulRow(o, r, m);
    *out = {o[0], o[1], o[2], o[3]};
}

// Leaves out row 3, as directions must turn without being moved.
void Mat44_RotVec(_Vec3D* out, const _Mat44* mm, const _Vec3D* v) {
    const f32(*m)[4] = mm->m;
    f32 x = v->x * m[0][0] + v->y * m[1][0] + v->z * m[2][0];
    f32 y = v->x * m[0][1] + v->y * m[1][1] + v->z * m[2][1];
    f32 z = v->x * m[0][2] + v->y * m[1][2] + v->z * m[2][2];
    *out = {x, y, z};
}
void Mat44_RotVec(_Vec3D* v, const _Mat44* m) { Mat44_RotVec(v, m, v); }

// Uses the transpose of the upper block, which is its inverse only while the rows are
// perpendicular and of unit length.
void Mat44_InvRotVec(_Vec3D* out, const _Mat44* mm, const _Vec3D* v) {
    const f32(*m)[4] = mm->m;
    f32 x = v->x * m[0][0] + v->y * m[0][1] + v->z * m[0][2];
    f32 y = v->x * m[1][0] + v->y * m[1][1] + v->z * m[1][2];
    f32 z = v->x * m[2][0] + v->y * m[2][1] + v->z * m[2][2];
    *out = {x, y, z};
}
void Mat44_InvRotVec(_Vec3D* v, const _Mat44* m) { Mat44_InvRotVec(v, m, v); }

void Mat44_NormalRotVec(_Mat44* out, const _Mat44* m) {
    if (out != m) *out = *m;
    Mat44_NormalRotVec(out);
}
// Brings each of the first three rows to unit length, which takes out scale but does not make
// skewed rows perpendicular. The translation is kept.
void Mat44_NormalRotVec(_Mat44* m) {
    for (int i = 0; i < 3; ++i) {
        _Vec3D r = {m->m[i][0], m->m[i][1], m->m[i][2]};
        Vec3D_Normal(&r);
        m->m[i][0] = r.x;
        m->m[i][1] = r.y;
        m->m[i][2] = r.z;
    }
}

bool Mat44_IsValid(const _Mat44* m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!Math_IsFiniteBits(m->m[i][j])) return false;
    return true;
}

// The 3x4 form is the transpose, with the translation in its last column. The fourth column of m
// is dropped here, and Mat34_ConvertMat44 fills in 0, 0, 0, 1 for it, so only affine matrices
// survive the round trip.
void Mat44_ConvertMat34(_Mat34* out, const _Mat44* m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out->m[r][c] = m->m[c][r];
}

void Mat34_ConvertMat44(_Mat44* m, const _Mat34* in) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m->m[c][r] = in->m[r][c];
    m->m[0][3] = m->m[1][3] = m->m[2][3] = 0.0f;
    m->m[3][3] = 1.0f;
}

// Starts from the identity, so an unknown letter yields the identity. For 'z' and a quarter turn,
// c is 0 and s is 1, so row 0 becomes (0, 1, 0) and x turns onto y. With 's', a is a uniform scale
// instead of an angle.
void Mat44_MakeMat(_Mat44* mm, char axis, f32 a) {
    Mat44_Init(mm);
    f32(*m)[4] = mm->m;
    switch (axis) {
    case 'x': case 'X': {
        f32 s = Math_PolySin(a), c = Math_PolyCos(a);
        m[1][1] = c; m[1][2] = s; m[2][1] = -s; m[2][2] = c;
        break;
    }
    case 'y': case 'Y': {
        f32 s = Math_PolySin(a), c = Math_PolyCos(a);
        m[0][0] = c; m[0][2] = -s; m[2][0] = s; m[2][2] = c;
        break;
    }
    case 'z': case 'Z': {
        f32 s = Math_PolySin(a), c = Math_PolyCos(a);
        m[0][0] = c; m[0][1] = s; m[1][0] = -s; m[1][1] = c;
        break;
    }
    case 's': case 'S':
        m[0][0] = m[1][1] = m[2][2] = a;
        break;
    default:
        break;
    }
}

void Mat44_MakeMat(_Mat44* m, char kind, f32 x, f32 y, f32 z) {
    Mat44_Init(m);
    if (kind == 's' || kind == 'S') {
        m->m[0][0] = x;
        m->m[1][1] = y;
        m->m[2][2] = z;
    } else if (kind == 't' || kind == 'T') {
        m->m[3][0] = x;
        m->m[3][1] = y;
        m->m[3][2] = z;
    }
}

void Mat44_MakeMat(_Mat44* m, char kind, const _Vec3D* v) { Mat44_MakeMat(m, kind, v->x, v->y, v->z); }

static void Mat44_SetRot(_Mat44* m, const _Mat33* r) {
    _Vec3D zero = {0.0f, 0.0f, 0.0f};
    Mat44_Init(m, r, &zero);
}

void Quater_MakeMat44(_Mat44* m, const _Vec4D* q) {
    _Mat33 r;
    Quater_MakeMat33(&r, q);
    Mat44_SetRot(m, &r);
}

void Mat44_MakeAxisAngle(_Mat44* m, const _Vec3D* axis, f32 angle) {
    _Mat33 r;
    Mat33_MakeAxisAngle(&r, axis, angle);
    Mat44_SetRot(m, &r);
}

// Expects a rotation without scale, since scale would distort the trace the conversion relies on.
void Mat44_MakeQuater(_Vec4D* q, const _Mat44* m) {
    _Mat33 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m->m[i][j];
    Mat33_MakeQuater(q, &r);
}

void Mat44_MakeFromToRot(_Mat44* mm, const _Vec3D* f, const _Vec3D* t) {
    _Vec3D v;
    Vec3D_Cross(&v, f, t);
    f32 e = Vec3D_Dot(f, t);
    _Mat33 r;
    if (std::fabs(e) > 0.999999f) {
        // Nearly parallel or opposite: reflect through the axis least aligned with from.
        _Vec3D a = {0.0f, 0.0f, 0.0f};
        // Picks the axis where f has its smallest component. f and t lie almost along one line
        // here, so a stays well apart from both and neither u nor w comes near zero length, which
        // c1 and c2 divide by.
        f32 ax = std::fabs(f->x), ay = std::fabs(f->y), az = std::fabs(f->z);
        if (ax < ay) a[ax < az ? 0 : 2] = 1.0f;
        else a[ay < az ? 1 : 2] = 1.0f;
        _Vec3D u, w;
        Vec3D_Sub(&u, &a, f);
        Vec3D_Sub(&w, &a, t);
        f32 c1 = 2.0f / Vec3D_Dot(&u, &u);
        f32 c2 = 2.0f / Vec3D_Dot(&w, &w);
        // The matrix is the product of two reflections, one swapping f with a and the other a with
        // t; two reflections together make a rotation. This holds for unit vectors f and t.
        f32 c3 = c1 * c2 * Vec3D_Dot(&u, &w);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = (i == j ? 1.0f : 0.0f) - c1 * u[i] * u[j] - c2 * w[i] * w[j] + c3 * w[i] * u[j];
    } else {
        // For unit vectors 1 / (1 + e) equals (1 - e) / |v|^2, which spares normalising the axis
        // v. It grows without bound as e nears -1, hence the separate branch above.
        f32 h = 1.0f / (1.0f + e);
        r.m[0][0] = e + h * v.x * v.x;
        r.m[0][1] = h * v.x * v.y - v.z;
        r.m[0][2] = h * v.x * v.z + v.y;
        r.m[1][0] = h * v.x * v.y + v.z;
        r.m[1][1] = e + h * v.y * v.y;
        r.m[1][2] = h * v.y * v.z - v.x;
        r.m[2][0] = h * v.x * v.z - v.y;
        r.m[2][1] = h * v.y * v.z + v.x;
        r.m[2][2] = e + h * v.z * v.z;
    }
    Mat44_SetRot(mm, &r);
}

// Each table row names the output slots of three angles and the matrix entries A to E they are
// read from. For type 0, a product of x, y and z turns as Mat44_MakeMat builds them, C is -sin(y),
// A / B is tan(z), D is sin(x)cos(y) and E is cos(x)cos(y). A type outside 0 to 5 leaves out
// unwritten.
void Mat44_GetEulerAngle(_Vec3D* out, const _Mat44* mm, MatMulType type) {
    struct Row { int i1, i2, i3; int a[2], b[2], c[2], d[2], e[2]; };
    static const Row table[6] = {
        {0, 1, 2, {0, 1}, {0, 0}, {0, 2}, {1, 2}, {2, 2}},
        {0, 2, 1, {0, 2}, {0, 0}, {0, 1}, {2, 1}, {1, 1}},
        {1, 0, 2, {1, 0}, {1, 1}, {1, 2}, {0, 2}, {2, 2}},
        {1, 2, 0, {1, 2}, {1, 1}, {1, 0}, {2, 0}, {0, 0}},
        {2, 0, 1, {2, 0}, {2, 2}, {2, 1}, {0, 1}, {1, 1}},
        {2, 1, 0, {2, 1}, {2, 2}, {2, 0}, {1, 0}, {0, 0}},
    };
    if (type < 0 || type > 5) return;
    const Row& r = table[type];
    const f32(*m)[4] = mm->m;
    f32 A = m[r.a[0]][r.a[1]], B = m[r.b[0]][r.b[1]], C = m[r.c[0]][r.c[1]];
    f32 D = m[r.d[0]][r.d[1]], E = m[r.e[0]][r.e[1]];
    (*out)[r.i3] = (A == 0.0f && B == 0.0f) ? 0.0f : std::atan2(A, B);
    // Rounding can push a sine slightly beyond 1, where asin would return NaN, so the ends are
    // handled apart.
    if (C < -1.0f) (*out)[r.i2] = MATH_HALF_PI;
    else if (C > 1.0f) (*out)[r.i2] = -MATH_HALF_PI;
    else (*out)[r.i2] = -std::asin(C);
    f32 c = Math_PolyCos((*out)[r.i2]);
    if (c == 0.0f) {
        (*out)[r.i3] = 0.0f;
        (*out)[r.i2] = MATH_HALF_PI;
    }
    f32 q = D / c;
    if (q < -1.0f) (*out)[r.i1] = -MATH_HALF_PI;
    else if (q > 1.0f) (*out)[r.i1] = MATH_HALF_PI;
    else (*out)[r.i1] = std::asin(q);
    // asin covers only a half turn. The middle angle's cosine is not negative, so a negative E
    // means the first angle lies in the other half: a sine of 0.5 then stands for 150 degrees, not
    // 30.
    if (E < 0.0f) (*out)[r.i1] = MATH_PI - (*out)[r.i1];
}

void Mat44_LookAt(_Mat44* m, const _Vec3D* pos, const _Vec3D* dir, const _Vec3D* up, LookAtType type) {
    _Vec3D F, U, S;
    if (dir) {
        Vec3D_Normal(&F, dir);
    } else if (type == 0 || type == 4) {
        F = {1.0f, 0.0f, 0.0f};
    } else if (type == 1 || type == 5) {
        F = {0.0f, 0.0f, -1.0f};
    } else {
        F = {0.0f, 0.0f, 1.0f};
    }
    if (up) Vec3D_Normal(&U, up);
    else U = {0.0f, 1.0f, 0.0f};
    Vec3D_Cross(&S, &F, &U);
    // A view direction along up gives no side vector. Rotating the components of F supplies
    // another up: F = (0, 1, 0) gives U = (1, 0, 0) and S = (0, 0, -1).
    if (Vec3D_Length(&S) < MATH_EPSILON) {
        U = {F.y, F.z, F.x};
        Vec3D_Cross(&S, &F, &U);
    }
    Vec3D_Normal(&S);
    // One vector is rebuilt so that all three are perpendicular. Types below 3 keep F exact and
    // tilt U; the others keep U exact and tilt F, so the result may not point quite along dir.
    if (type < 3) Vec3D_Cross(&U, &S, &F);
    else Vec3D_Cross(&F, &U, &S);
    Mat44_Init(m);
    auto setRow = [m](int i, const _Vec3D& v) {
        m->m[i][0] = v.x;
        m->m[i][1] = v.y;
        m->m[i][2] = v.z;
    };
    // The type decides which local axis follows F: x for 0 and 4, -z for 1 and 5, z for 2 and 6.
    // With type 1 and neither dir nor up, F is (0, 0, -1) and S is (1, 0, 0), which gives the
    // identity. Any other type leaves the rotation as the identity.
    if (type == 0 || type == 4) {
        setRow(0, F); setRow(1, U); setRow(2, S);
    } else if (type == 1 || type == 5) {
        _Vec3D nF;
        Vec3D_Neg(&nF, &F);
        setRow(0, S); setRow(1, U); setRow(2, nF);
    } else if (type == 2 || type == 6) {
        setRow(0, S); setRow(1, U); setRow(2, F);
    }
    if (pos) setRow(3, *pos);
}

void Mat44_LookAtTgt(_Mat44* m, const _Vec3D* pos, const _Vec3D* target, const _Vec3D* up, LookAtType type) {
    // Without both points there is no direction, and m is left unwritten.
    if (!pos || !target) return;
    _Vec3D dir;
    Vec3D_Sub(&dir, target, pos);
    Mat44_LookAt(m, pos, &dir, up, type);
}

// At or beyond either end the matrix is copied whole, scale included. In between, the rotation
// passes through quaternions and the translation is blended on its own, so a result inside the
// range has no scale. Both inputs are read before out is written, so out may be a or b.
void Mat44_Interpolate(_Mat44* out, const _Mat44* a, const _Mat44* b, f32 t) {
    if (t <= 0.0f) {
        *out = *a;
        return;
    }
    if (t >= 1.0f) {
        *out = *b;
        return;
    }
    _Vec4D qa, qb, q;
    Mat44_MakeQuater(&qa, a);
    Mat44_MakeQuater(&qb, b);
    Quater_Slerp(&q, &qa, &qb, t);
    _Vec3D ta = {a->m[3][0], a->m[3][1], a->m[3][2]};
    _Vec3D tb = {b->m[3][0], b->m[3][1], b->m[3][2]};
    _Vec3D tt;
    Vec3D_Interpolate(&tt, &ta, &tb, t);
    Quater_MakeMat44(out, &q);
    out->m[3][0] = tt.x;
    out->m[3][1] = tt.y;
    out->m[3][2] = tt.z;
}

} // namespace colli
