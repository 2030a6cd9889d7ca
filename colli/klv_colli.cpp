#include "colli/klv_colli.h"

#include <cstdint>

#include "colli/Line.h"
#include "colli/Mat44.h"
#include "colli/Math.h"
#include "colli/OctTree.h"
#include "colli/Plane.h"
#include "library/klv_work.h"

namespace colli {

void CoordinateKlvToCollision(_Vec3D* out, const _Vec3D* in) { *out = {-in->x, in->z, in->y}; }
void CoordinateCollisionToKlv(_Vec3D* out, const _Vec3D* in) { *out = {-in->x, in->z, in->y}; }
void CoordinateKlvToNw4r(_Vec3D* out, const _Vec3D* in) { *out = {in->y, in->z, in->x}; }
void CoordinateNw4rToKlv(_Vec3D* out, const _Vec3D* in) { *out = {in->z, in->x, in->y}; }
void CoordinateNw4rToCollision(_Vec3D* out, const _Vec3D* in) { *out = {-in->z, in->y, in->x}; }
void CoordinateCollisionToNw4r(_Vec3D* out, const _Vec3D* in) { *out = {in->z, in->y, -in->x}; }

namespace {

struct ScreenCamera {
    _Vec3D eye, target; // 3D-library frame
    _Mat44 orient;
    f32 sinH, cosH;
    f32 halfW;
};

// The camera of klvwk in the 3D library's frame; false when eye and target coincide.
bool ScreenCamera_Init(ScreenCamera* c) {
    _Vec3D eye = {klvwk.cam_eye[0], klvwk.cam_eye[1], klvwk.cam_eye[2]};
    _Vec3D trg = {klvwk.cam_trg[0], klvwk.cam_trg[1], klvwk.cam_trg[2]};
    CoordinateKlvToNw4r(&c->eye, &eye);
    CoordinateKlvToNw4r(&c->target, &trg);
    f32 h = static_cast<f32>(klvwk.cam_fov) * 0.5f * MATH_PI / 180.0f;
    c->sinH = Math_PolySin(h);
    c->cosH = Math_PolyCos(h);
    c->halfW = klvwk.wide ? 426.0f : 320.0f;
    if (Vec3D_Distance(&c->eye, &c->target) < 1e-5f) return false;
    Mat44_LookAtTgt(&c->orient, &c->eye, &c->target, nullptr, LOOKAT_1);
    return true;
}

// Truncation towards zero; a crossing far off the screen (a line nearly parallel to the plane)
// would not fit the coordinate, so it is held at the limit instead of overflowing the cast.
s32 ScreenCoord(f32 v) {
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return static_cast<s32>(v);
}

} // namespace

int ScreenPosToWorldVec(_Vec3D* out, s32 sx, s32 sy) {
    ScreenCamera c;
    if (!ScreenCamera_Init(&c)) return 0;
    f32 nx = (static_cast<f32>(sx) - c.halfW) / c.halfW;
    f32 ny = (static_cast<f32>(sy) - 240.0f) / 240.0f;
    _Vec3D v = {klvwk.aspect * nx * c.sinH, -ny * c.sinH, -c.cosH}, w;
    Vec3D_Normal(&v);
    Mat44_RotVec(&w, &c.orient, &v);
    CoordinateNw4rToKlv(out, &w);
    return 1;
}

int WorldPosToScreenPos(const _Vec3D* point, s32* sx, s32* sy) {
    // 1. Everything in the 3D library's frame.
    ScreenCamera c;
    if (!ScreenCamera_Init(&c)) return 0;
    _Vec3D p;
    CoordinateKlvToNw4r(&p, point);
    if (Vec3D_Distance(&p, &c.eye) < 1e-5f) {
        *sx = static_cast<s32>(c.halfW);
        *sy = 240;
        return 1;
    }
    // 2. View direction and offset in camera space; the plane at the near distance along it.
    _Vec3D F, V, Fc, Vc;
    Vec3D_Sub(&F, &c.target, &c.eye);
    Vec3D_Sub(&V, &p, &c.eye);
    Mat44_InvRotVec(&Fc, &c.orient, &F);
    Mat44_InvRotVec(&Vc, &c.orient, &V);
    Vec3D_Normal(&Fc);
    f32 D = klvwk.cam_near;
    _Vec3D onPlane, origin = {0.0f, 0.0f, 0.0f}, hit;
    Vec3D_Scale(&onPlane, &Fc, D);
    _Plane plane;
    Plane_Init(&plane, &onPlane, &Fc);
    _Line line;
    Line_Init(&line, &origin, &Vc);
    if (!Plane_CalcLineInter(&hit, &plane, &line)) return 0;
    // 3. The sine of the half angle, not its tangent, scales the crossing onto the screen.
    f32 X = hit.x, Y = hit.y;
    *sx = ScreenCoord(c.halfW + (c.halfW * X / (klvwk.aspect * D * c.sinH) + 0.5f));
    *sy = ScreenCoord(240.0f - (240.0f * Y / (D * c.sinH) + 0.5f));
    return 1;
}

int GetScreenPosToMapHit(s32 sx, s32 sy, void* block, u32 mask, _ResultLine* result) {
    // 1.
    _Vec3D v;
    if (!ScreenPosToWorldVec(&v, sx, sy)) return 0;
    // 2.
    const _Vec3D eyeK = {klvwk.cam_eye[0], klvwk.cam_eye[1], klvwk.cam_eye[2]};
    _Vec3D eye, dir;
    CoordinateKlvToCollision(&eye, &eyeK);
    CoordinateKlvToCollision(&dir, &v);
    Vec3D_Scale(&dir, 10000.0f);
    _Line line;
    Line_Init(&line, &eye, &dir);
    // 3.
    if (block == nullptr) return 0;
    _OctTree* tree = static_cast<_OctTree*>(block);
    if (tree->nodeNum == 0u) return 0;
    _OctNode* root = OctTree_GetNode(tree, 0);
    _AABB box;
    const _Vec3D mn = {root->min[0], root->min[1], root->min[2]}, mx = {root->max[0], root->max[1], root->max[2]};
    AABB_Init(&box, &mn, &mx);
    if (!AABB_ChkLineSegment(&box, &line)) return 0;
    // 4.
    result->t = 3.4e38f;
    CheckLineSub(tree, OctTree_GetSerchID(tree), root, mask, &line, result);
    // 5.
    if (!(result->t >= 0.0f && result->t <= 1.0f)) return 0;
    const _Vec3D pos = result->pos, nml = result->normal;
    CoordinateCollisionToKlv(&result->pos, &pos);
    CoordinateCollisionToKlv(&result->normal, &nml);
    return 1;
}

} // namespace colli
