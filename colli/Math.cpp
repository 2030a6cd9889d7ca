/*
 * Computes lengths from an approximate reciprocal root, brings angles back to half a turn either
 * side of zero by whole turns, and folds sine and cosine onto one quarter-turn polynomial each.
 * The functions keep no state and can be called in any order. Results are approximate, so compare
 * them through Math_Same with a tolerance instead of for equality.
 */
#include "colli/Math.h"

#include <cmath>
#include <cstring>

namespace colli {

bool Math_Same(f32 a, f32 b, f32 eps) { return std::fabs(a - b) < eps; }
bool Math_Same(f32 a, f32 b) { return Math_Same(a, b, MATH_EPSILON); }

f32 Math_Clamp(f32 v, f32 lo, f32 hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// Reciprocal-root estimate refined by one Newton step. The host has no 12-bit estimate
// instruction in portable code, so the estimate is the exact reciprocal root (better precision).
static f32 Math_BitLength(f32 s) {
    s32 bits;
    std::memcpy(&bits, &s, sizeof bits);
    // Shifting the bits halves the exponent, so this subtraction gives a rough 1/sqrt(s), which
    // the two steps below sharpen. For s = 0 the estimate stays finite and s * y returns 0.
    s32 i = 0x5F3759DF - (bits >> 1);
    f32 y;
    std::memcpy(&y, &i, sizeof y);
    y = y * (1.5f - 0.5f * s * y * y);
    y = y * (1.5f - 0.5f * s * y * y);
    return s * y;
}

f32 Math_Length(f32 x, f32 y) { return Math_BitLength(x * x + y * y); }
f32 Math_Length(f32 x, f32 y, f32 z) { return Math_BitLength(x * x + y * y + z * z); }

f32 Math_Interpolate(f32 a, f32 b, f32 t) { return a + (b - a) * t; }

f32 Math_SphereInterpolate(f32 a, f32 b, f32 t) {
    f32 u = Math_Clamp(t, 0.0f, 1.0f);
    return a + (b - a) * Math_PolySin(u * MATH_HALF_PI);
}

f32 Math_InterpolateRadian(f32 a, f32 b, f32 t) {
    f32 d = b - a;
    if (std::fabs(d) > MATH_PI) {
        // Takes the short way round: from 3 to -3 the plain difference is -6, so d becomes -3 +
        // 6.283 - 3 = 0.283. One turn is enough while both angles lie within half a turn of zero.
        if (a < 0.0f) d = b - (a + MATH_2PI);
        else d = (b + MATH_2PI) - a;
    }
    f32 r = a + t * d;
    if (r > MATH_PI) {
        while (r > MATH_PI) r -= MATH_2PI;
    } else {
        while (r < -MATH_PI) r += MATH_2PI;
    }
    return r;
}

f32 Math_NormalizeRadian(f32 a) {
    if (a > MATH_PI) {
        while (a > MATH_PI) a -= MATH_2PI;
    } else {
        while (a < -MATH_PI) a += MATH_2PI;
    }
    return a;
}

f32 Math_RemainderDegree(f32 a, f32 b) {
    f32 d = b - a;
    if (std::fabs(d) <= 180.0f) return d;
    if (a < 0.0f) return b - (a + 360.0f);
    return (b + 360.0f) - a;
}

f32 Math_NormalizeDegree(f32 a) {
    if (a > 180.0f) {
        while (a > 180.0f) a -= 360.0f;
    } else {
        while (a < -180.0f) a += 360.0f;
    }
    return a;
}

static inline f32 PolyS(f32 u) {
    f32 u2 = u * u;
    return ((0.00761f * u2 - 0.16605f) * u2 + 1.0f) * u;
}
static inline f32 PolyC(f32 u) {
    f32 u2 = u * u;
    return (0.03705f * u2 - 0.4967f) * u2 + 1.0f;
}

// Quadrants are chosen by comparisons, not by wrapping: callers keep angles near [0, 2pi).
f32 Math_PolySin(f32 x) {
    if (x <= MATH_PI) {
        // The second quadrant is mirrored about a quarter turn: x = 2 evaluates PolyS(1.1416).
        // Small negative angles work too, because PolyS is odd.
        if (x <= MATH_HALF_PI) return PolyS(x);
        return PolyS(MATH_HALF_PI - (x - MATH_HALF_PI));
    }
    if (x < MATH_PI3_2) return -PolyS(x - MATH_PI);
    return -PolyS(MATH_HALF_PI - (x - MATH_PI3_2));
}

f32 Math_PolyCos(f32 x) {
    if (x <= MATH_PI) {
        if (x <= MATH_HALF_PI) return PolyC(x);
        return -PolyC(MATH_HALF_PI - (x - MATH_HALF_PI));
    }
    if (x < MATH_PI3_2) return -PolyC(x - MATH_PI);
    return PolyC(MATH_HALF_PI - (x - MATH_PI3_2));
}

} // namespace colli
