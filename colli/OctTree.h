// The stadium's collision mesh: a triangle octree loaded as one big-endian block and used in place,
// with its floor, sphere, capsule and segment queries (layout: colli/FORMAT.md).
#pragma once
#include "colli/AABB.h"
#include "colli/Capsule.h"
#include "colli/Line.h"
#include "colli/Sphere.h"
#include "colli/Triangle.h"
#include "colli/Vec3D.h"
#include "platform/endian.h"
#include "platform/types.h"

namespace colli {

constexpr u32 OCTTREE_MAGIC = 0x4F545245;  // "OTRE"
constexpr u8 OCTTREE_FLAG_FIXED = 0x80;    // offsets already turned into addresses
constexpr int OCT_RESULT_MAX = 32;

struct _OctTree {
    be<u32> magic;
    u8 format[3];  // 1, 2, 2
    u8 flags;
    be<u32> nodes;     // offset, then address
    be<u32> nodeNum;
    be<u32> polyIdx;   // offset, then address
    be<u32> polys;     // offset, then address
    be<u32> polyNum;
    be<u32> vtx;       // offset, then address
    be<u32> vtxNum;    // not read by the game
    be<u32> nml;       // offset, then address
    be<u32> nmlNum;    // not read by the game
    be<u32> serch;     // search stamp counter
};
static_assert(sizeof(_OctTree) == 0x30);

struct _OctNode {
    be<u32> stamp;
    be<u32> polyNum;
    be<f32> min[3];
    be<f32> max[3];
    be<u32> first;
    be<u16> child[8];
    be<u16> next[6];  // +Y, -Y, +X, -X, +Z, -Z; 0 = none
};
static_assert(sizeof(_OctNode) == 64);

enum { OCT_NEXT_PY, OCT_NEXT_NY, OCT_NEXT_PX, OCT_NEXT_NX, OCT_NEXT_PZ, OCT_NEXT_NZ };

struct _ColiPoly {
    be<u32> stamp;
    be<u16> vtx[3];
    be<u16> nml;
    be<f32> d;
    be<u32> attr;
};
static_assert(sizeof(_ColiPoly) == 20);

struct _ResultFloor {
    _Vec3D pos;
    u32 attr;
    _OctNode* node;
};

struct _ResultSphere {
    _Vec3D pos;
    _Vec3D normal;
    f32 depth;
    u32 attr;
    _OctNode* node;
};
struct _ResultSphereWork {
    s32 count;
    _ResultSphere hit[OCT_RESULT_MAX];
};

struct _ResultCapsule {
    _Vec3D pos;
    _Vec3D normal;
    f32 depth;
    f32 t;
    u32 attr;
    _OctNode* node;
};
struct _ResultCapsuleWork {
    s32 count;
    _ResultCapsule hit[OCT_RESULT_MAX];
};

struct _ResultLine {
    _Vec3D pos;
    _Vec3D normal;
    f32 t;
    u32 attr;
};

// Prepares a loaded block of `size` bytes: 0 for a wrong magic or format; a block whose tables
// leave it is a fatal error. Running it again only clears the stamps.
int OctTree_Init(void* block, u32 size);
u32 OctTree_GetSerchID(_OctTree* tree);
_OctNode* OctTree_GetNode(const _OctTree* tree, u32 n);
u32 OctTree_GetColiPolyNo(const _OctTree* tree, u32 first, u32 i);
_ColiPoly* OctTree_GetColiPoly(const _OctTree* tree, u32 n);
_Vec3D OctTree_GetNml(const _OctTree* tree, const _ColiPoly* poly);
_Vec3D OctTree_GetVtx(const _OctTree* tree, u32 n);
void OctTree_GetTriangle(const _OctTree* tree, const _ColiPoly* poly, _Triangle* out);
bool OctTree_ChkBBoxIn(const _OctNode* node, const _Vec3D* p);
_OctNode* OctTree_SerchNode(const _OctTree* tree, _OctNode* node, const _Vec3D* p);
bool OctTree_ChkLineInterPos(const _OctTree* tree, const _ColiPoly* poly, const _Line* line, f32* t);

// Library frame in and out.
int CheckFloor(void* tree, f32 x, f32 y, f32 z, _ResultFloor* result);
// convert: points and vectors in and out are in the library frame. start may be null.
int CheckSphere(void* tree, _OctNode* start, bool convert, u32 mask, const _Vec3D* centre,
                const _Vec3D* direction, f32 radius, _ResultSphereWork* result);
int CheckCapsule(void* tree, _OctNode* start, bool convert, u32 mask, const _Vec3D* first,
                 const _Vec3D* second, f32 radius, _ResultCapsuleWork* result);
void CheckSphereSub(_OctTree* tree, u32 stamp, _OctNode* node, bool convert, u32 mask, const _Sphere* sphere,
                    const _Vec3D* direction, _ResultSphereWork* result);
void CheckCapsuleSub(_OctTree* tree, u32 stamp, _OctNode* node, bool convert, u32 mask, const _Capsule* capsule,
                     _ResultCapsuleWork* result);
void CheckLineSub(_OctTree* tree, u32 stamp, _OctNode* node, u32 mask, const _Line* line, _ResultLine* result);

// The collision library's allocations come from the per-program work pool; nothing is given back.
void* klvGworkAlloc(u32 size);
void klvGworkFree(void* p);

}  // namespace colli
