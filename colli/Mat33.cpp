/*
 * Implements 3x3 matrix arithmetic for row vectors, conversion to and from quaternions, and a
 * linear solver. Rotations can be undone cheaply with the transpose, while general matrices go
 * through Mat33_MakeInverseMat or the LU pair. For the latter, Mat33_LUfact overwrites the matrix
 * with its factors and records the row swaps, and Mat33_SolveLU then needs both for each
 * right-hand side.
 */
#include "colli/Mat33.h"

#include <cmath>

#include "colli/Math.h"

namespace colli {

void Mat33_Init(_Mat33* m) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m->m[i][j] = i == j ? 1.0f : 0.0f;
}

// With row vectors the product applies a first and b second. out must be neither a nor b, since
// entries are written while both are still being read.
void Mat33_Mul(_Mat33* out, const _Mat33* a, const _Mat33* b) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out->m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j];
}

void Mat33_MakeTransposeMat(_Mat33* out, const _Mat33* m) {
    _Mat33 t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.m[i][j] = m->m[j][i];
    *out = t;
}

void Mat33_MulVec(_Vec3D* out, const _Mat33* m, const _Vec3D* v) {
    f32 x = v->x * m->m[0][0] + v->y * m->m[1][0] + v->z * m->m[2][0];
    f32 y = v->x * m->m[0][1] + v->y * m->m[1][1] + v->z * m->m[2][1];
    f32 z = v->x * m->m[0][2] + v->y * m->m[1][2] + v->z * m->m[2][2];
    *out = {x, y, z};
}
void Mat33_MulVec(_Vec3D* v, const _Mat33* m) { Mat33_MulVec(v, m, v); }

// Multiplies by the transpose without building it, which undoes Mat33_MulVec when m is a pure
// rotation.
void Mat33_MulVecTransposeMat(_Vec3D* out, const _Mat33* m, const _Vec3D* v) {
    f32 x = v->x * m->m[0][0] + v->y * m->m[0][1] + v->z * m->m[0][2];
    f32 y = v->x * m->m[1][0] + v->y * m->m[1][1] + v->z * m->m[1][2];
    f32 z = v->x * m->m[2][0] + v->y * m->m[2][1] + v->z * m->m[2][2];
    *out = {x, y, z};
}

bool Mat33_MakeInverseMat(_Mat33* out, const _Mat33* mm) {
    const f32(*m)[3] = mm->m;
    f32 det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
              m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    bool ok = det != 0.0f;
    if (!ok) det = 1.0f; // a singular matrix yields its adjugate
    // The cofactors are gathered in a local matrix, so out may be the input itself.
    _Mat33 r;
    r.m[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    r.m[0][1] = -(m[0][1] * m[2][2] - m[0][2] * m[2][1]);
    r.m[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    r.m[1][0] = -(m[1][0] * m[2][2] - m[1][2] * m[2][0]);
    r.m[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    r.m[1][2] = -(m[0][0] * m[1][2] - m[0][2] * m[1][0]);
    r.m[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    r.m[2][1] = -(m[0][0] * m[2][1] - m[0][1] * m[2][0]);
    r.m[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out->m[i][j] = r.m[i][j] / det;
    return ok;
}

// n must have unit length; otherwise the result also stretches and is no rotation.
void Mat33_MakeAxisAngle(_Mat33* mm, const _Vec3D* n, f32 a) {
    f32 s = Math_PolySin(a), c = Math_PolyCos(a), t = 1.0f - c;
    f32 x = n->x, y = n->y, z = n->z;
    f32(*m)[3] = mm->m;
    m[0][0] = t * x * x + c;
    m[0][1] = t * x * y - z * s;
    m[0][2] = t * x * z + y * s;
    m[1][0] = t * x * y + z * s;
    m[1][1] = t * y * y + c;
    m[1][2] = t * y * z - x * s;
    m[2][0] = t * x * z - y * s;
    m[2][1] = t * y * z + x * s;
    m[2][2] = t * z * z + c;
}

// q must be a unit quaternion. For a quarter turn about z, z and w are both about 0.7071, so row 0
// becomes (0, 1, 0): the x axis is carried onto y.
void Quater_MakeMat33(_Mat33* m, const _Vec4D* q) {
    f32 x = q->x, y = q->y, z = q->z, w = q->w;
    f32* r0 = m->m[0];
    f32* r1 = m->m[1];
    f32* r2 = m->m[2];
    r0[0] = 1.0f - 2.0f * (y * y + z * z);
    r0[1] = 2.0f * (x * y + w * z);
    r0[2] = 2.0f * (x * z - w * y);
    r1[0] = 2.0f * (x * y - w * z);
    r1[1] = 1.0f - 2.0f * (x * x + z * z);
    r1[2] = 2.0f * (y * z + w * x);
    r2[0] = 2.0f * (x * z + w * y);
    r2[1] = 2.0f * (y * z - w * x);
    r2[2] = 1.0f - 2.0f * (x * x + y * y);
}

// Expects a pure rotation. The trace plus 1 equals 4*w*w, so s is 2w and f is 1 / (4w); the
// identity has trace 3, giving s = 2 and w = 1. This way is used only for a positive trace, where
// w is large enough to divide by.
void Mat33_MakeQuater(_Vec4D* q, const _Mat33* mm) {
    const f32(*m)[3] = mm->m;
    f32 tr = m[0][0] + m[1][1] + m[2][2];
    if (tr > 0.0f) {
        f32 s = Math_Sqrt1(tr + 1.0f);
        f32 f = 0.5f / s;
        q->w = 0.5f * s;
        q->x = (m[1][2] - m[2][1]) * f;
        q->y = (m[2][0] - m[0][2]) * f;
        q->z = (m[0][1] - m[1][0]) * f;
        return;
    }
    static const int nxt[3] = {1, 2, 0};
    // Otherwise the largest diagonal entry picks the largest of x, y and z, which keeps the
    // divisor s well away from zero. For the diagonal (1, -1, -1), i is 0, s is 2 and q is (1, 0,
    // 0) with w = 0.
    int i = m[1][1] > m[0][0] ? 1 : 0;
    if (m[2][2] > m[i][i]) i = 2;
    int j = nxt[i], k = nxt[j];
    f32 s = Math_Sqrt1(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
    (*q)[i] = 0.5f * s;
    f32 f = s != 0.0f ? 0.5f / s : 0.0f;
    q->w = (m[j][k] - m[k][j]) * f;
    (*q)[j] = (m[i][j] + m[j][i]) * f;
    (*q)[k] = (m[i][k] + m[k][i]) * f;
}

// Crout decomposition with implicit row scaling and partial pivoting, in place.
bool Mat33_LUfact(_Mat33* mm, int indx[3]) {
    f32(*a)[3] = mm->m;
    f32 scale[3];
    for (int i = 0; i < 3; ++i) {
        f32 big = 0.0f;
        for (int j = 0; j < 3; ++j) big = std::fmax(big, std::fabs(a[i][j]));
        // A row of zeros makes the matrix singular; the return comes before the matrix or indx is
        // changed.
        if (!(big > 0.0f)) return false;
        // Pivots are weighed against the largest entry of their own row, so a row is not preferred
        // merely for being scaled up.
        scale[i] = 1.0f / big;
    }
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < j; ++i) {
            f32 sum = a[i][j];
            for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        f32 big = 0.0f;
        int imax = j;
        for (int i = j; i < 3; ++i) {
            f32 sum = a[i][j];
            for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            f32 dum = scale[i] * std::fabs(sum);
            if (dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (imax != j) {
            for (int k = 0; k < 3; ++k) {
                f32 t = a[imax][k];
                a[imax][k] = a[j][k];
                a[j][k] = t;
            }
            // The row moved down takes its scale along. scale[j] needs no update, as later columns
            // look only at rows below j.
            scale[imax] = scale[j];
        }
        indx[j] = imax;
        // A zero pivot is replaced by a small number so that the division below and the later
        // solve stay finite.
        if (a[j][j] == 0.0f) a[j][j] = 0.00002f;
        if (j < 2) {
            f32 dum = 1.0f / a[j][j];
            for (int i = j + 1; i < 3; ++i) a[i][j] *= dum;
        }
    }
    return true;
}

void Mat33_SolveLU(const _Mat33* mm, _Vec3D* out, const _Vec3D* in, const int indx[3]) {
    const f32(*lu)[3] = mm->m;
    f32 b[3] = {in->x, in->y, in->z};
    // first marks the first non-zero entry of the right-hand side; the sums before it would only
    // subtract zeros and are skipped.
    int first = -1;
    for (int i = 0; i < 3; ++i) {
        // Repeats the row swaps of Mat33_LUfact in step with the forward substitution, so indx
        // must come from the same factorisation.
        int ip = indx[i];
        f32 sum = b[ip];
        b[ip] = b[i];
        if (first >= 0) {
            for (int k = first; k < i; ++k) sum -= lu[i][k] * b[k];
        } else if (sum != 0.0f) {
            first = i;
        }
        b[i] = sum;
    }
    // Back substitution runs from the last row up, since each unknown needs those after it.
    for (int i = 2; i >= 0; --i) {
        f32 sum = b[i];
        for (int k = i + 1; k < 3; ++k) sum -= lu[i][k] * b[k];
        b[i] = lu[i][i] != 0.0f ? sum / lu[i][i] : 0.0f;
    }
    *out = {b[0], b[1], b[2]};
}

} // namespace colli
