// 2-D vectors of the collision library.
#pragma once
#include "platform/types.h"

namespace colli {

// Plain pair of floats with no initialiser, so a local one holds nothing defined until set.
struct _Vec2D {
    f32 x, y;
};
static_assert(sizeof(_Vec2D) == 8);

void Vec2D_Set(_Vec2D* v, f32 x, f32 y);
void Vec2D_SetZero(_Vec2D* v);
void Vec2D_Add(_Vec2D* a, const _Vec2D* b);
// out may be a or b, since each component depends only on its own.
inline void Vec2D_Sub(_Vec2D* out, const _Vec2D* a, const _Vec2D* b) {
    out->x = a->x - b->x;
    out->y = a->y - b->y;
}
inline f32 Vec2D_Dot(const _Vec2D* a, const _Vec2D* b) { return a->x * b->x + a->y * b->y; }
void Vec2D_Scalar(_Vec2D* v, f32 s);
void Vec2D_Scale(_Vec2D* v, f32 s);
void Vec2D_Neg(_Vec2D* v);
f32 Vec2D_Magnitude(const _Vec2D* v);
f32 Vec2D_Length(const _Vec2D* v);
// Skips the square root, which is enough for comparing lengths.
inline f32 Vec2D_SquareLength(const _Vec2D* v) { return v->x * v->x + v->y * v->y; }
// The vector must not have zero length.
void Vec2D_Normal(_Vec2D* v);
f32 Vec2D_GetAngle(const _Vec2D* a, const _Vec2D* b);
void Vec2D_Rot(_Vec2D* v, f32 angle);

} // namespace colli
