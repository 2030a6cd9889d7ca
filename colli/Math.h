// Scalar maths of the collision library: tolerant compares, fast roots, angle wrapping and the
// polynomial sine/cosine pair that the vector and matrix code uses in place of the C library.
#pragma once
#include <cmath>

#include "platform/types.h"

namespace colli {

constexpr f32 MATH_PI = 3.1415927f;
constexpr f32 MATH_HALF_PI = 1.5707964f;
constexpr f32 MATH_PI3_2 = 4.712389f;
constexpr f32 MATH_2PI = 6.2831855f;
constexpr f32 MATH_EPSILON = 0.00001f;
constexpr f32 MATH_NEAR_ZERO = 1e-11f;

bool Math_Same(f32 a, f32 b, f32 eps);
bool Math_Same(f32 a, f32 b);
f32 Math_Clamp(f32 v, f32 lo, f32 hi);
// Square root by one refined estimate of its reciprocal (inline: the collision loops call it most).
inline f32 Math_Sqrt1(f32 x) {
    if (x == 0.0f) return 0.0f;  // the estimate would be infinite and the product not a number
    f32 e = 1.0f / std::sqrt(x);
    f32 r = e * 0.5f * (3.0f - x * e * e);
    return x * r;
}
f32 Math_Length(f32 x, f32 y);
f32 Math_Length(f32 x, f32 y, f32 z);
f32 Math_Interpolate(f32 a, f32 b, f32 t);
f32 Math_SphereInterpolate(f32 a, f32 b, f32 t);
f32 Math_InterpolateRadian(f32 a, f32 b, f32 t);
f32 Math_NormalizeRadian(f32 a);
f32 Math_RemainderDegree(f32 a, f32 b);
f32 Math_NormalizeDegree(f32 a);
f32 Math_PolySin(f32 x);
f32 Math_PolyCos(f32 x);

} // namespace colli
