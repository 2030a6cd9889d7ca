// The training stages' ground height and segment test.
#include "training/tr_colli.h"

#include <cmath>

#include "app/work.h"
#include "colli/AABB.h"
#include "colli/Plane.h"
#include "colli/klv_colli.h"

namespace colli {

namespace {
// This height is both the lower end of the ground probe and the answer for no ground, so callers
// compare against -200 to spot a miss.
constexpr f32 kNoGround = -200.0f;
constexpr f32 kTop = 2000.0f;
constexpr u32 kNotGround = 0x400000;
}  // namespace

f32 trGetGroundHigh(f32 x, f32 y) {
    _Vec3D a = {x, y, kNoGround}, b = {x, y, kTop};
    static _ResultCapsuleWork res;
    // With convert on, the probe goes in and the hit comes back in the library frame, where z is
    // up. The result block is static and overwritten by the next call, so only the height leaves
    // the function.
    if (trCheckLine(app_wk.colli_blk, nullptr, true, kNotGround, &a, &b, &res) > 0) return res.hit[0].pos.z;
    return kNoGround;
}

int trCheckLine(void* octree, _OctNode* startNode, bool convert, unsigned long excludeMask, _Vec3D* start, _Vec3D* end,
                _ResultCapsuleWork* result) {
    // Cleared ahead of every early return, so a null or empty octree leaves a result that reads as
    // no hits.
    result->count = 0;
    if (octree == nullptr) return 0;
    _OctTree* tree = static_cast<_OctTree*>(octree);
    _Vec3D a = *start, b = *end;
    if (convert) {
        CoordinateKlvToCollision(&a, start);
        CoordinateKlvToCollision(&b, end);
    }
    if (tree->nodeNum == 0u) return 0;
    _OctNode* node = OctTree_GetNode(tree, 0);
    // The start node is only a hint: it serves when its box holds the segment's start, otherwise
    // the tree is searched for the node that does. Without a hint the walk begins at node 0.
    if (startNode != nullptr) node = OctTree_ChkBBoxIn(startNode, &a) ? startNode : OctTree_SerchNode(tree, nullptr, &a);
    if (node == nullptr) return 0;
    _Capsule seg;
    Capsule_InitPos(&seg, &a, &b, 0.0f);
    CheckLineSub(tree, OctTree_GetSerchID(tree), node, convert, excludeMask, &seg, result);
    return result->count;
}

void CheckLineSub(void* octree, unsigned long searchId, _OctNode* node, bool convert, unsigned long excludeMask,
                  _Capsule* segment, _ResultCapsuleWork* result) {
    _OctTree* tree = static_cast<_OctTree*>(octree);
    const u32 stamp = u32(searchId);
    // Neighbour links can lead back to a node already walked; the query's stamp ends that
    // recursion. Polygons carry the same stamp, so one listed in several leaves is tested once.
    if (node->stamp == stamp) return;
    node->stamp = stamp;
    _Vec3D mn = {node->min[0], node->min[1], node->min[2]}, mx = {node->max[0], node->max[1], node->max[2]};
    _AABB box;
    AABB_Init(&box, &mn, &mx);
    if (!AABB_IsOverlap(&box, segment)) return;
    // The first child slot alone tells an inner node from a leaf, index 0 meaning no child. Inner
    // nodes pass the query down and return; only leaves test polygons and follow neighbours.
    if (node->child[0] != 0) {
        for (int c = 0; c < 8; c++)
            if (node->child[c] != 0) CheckLineSub(tree, searchId, OctTree_GetNode(tree, node->child[c]), convert, excludeMask, segment, result);
        return;
    }
    for (u32 i = 0; i < node->polyNum; i++) {
        _ColiPoly* poly = OctTree_GetColiPoly(tree, OctTree_GetColiPolyNo(tree, node->first, i));
        if (poly->stamp == stamp) continue;
        poly->stamp = stamp;
        const u32 attr = poly->attr;
        if ((attr & excludeMask) != 0) continue;
        // SetLineResult appends without a bounds check, so the full array has to be caught here.
        if (result->count >= OCT_RESULT_MAX) return;
        _Vec3D n = OctTree_GetNml(tree, poly);
        const f32 d = poly->d;
        const f32 s1 = Vec3D_Dot(&n, &segment->p0) + d, s2 = Vec3D_Dot(&n, &segment->p1) + d;
        // Signed distances of both ends from the face's plane: 3 and 1 multiply to 3, the same
        // side, skipped; 3 and -1 give -3, a crossing. A zero product, an end on the plane, goes
        // on to the triangle test.
        if (s1 * s2 > 0.0f) continue;
        _Triangle tri;
        OctTree_GetTriangle(tree, poly, &tri);
        _Plane plane;
        plane.point = tri.a;
        plane.normal = n;
        plane.d = d;
        _Line line;
        Line_Init(&line, &segment->p0, &segment->delta);
        _Vec3D x;
        f32 t;
        if (!Plane_CalcLineInter3(&x, &t, &plane, &line) || !Triangle_ChkInterPos(&tri, &x)) continue;
        SetLineResult(convert, result, &x, &n, segment->radius + std::fabs(s2), t, attr, node);
    }
    for (int s = 0; s < 6; s++)
        if (node->next[s] != 0) CheckLineSub(tree, searchId, OctTree_GetNode(tree, node->next[s]), convert, excludeMask, segment, result);
}

void SetLineResult(bool convert, _ResultCapsuleWork* result, _Vec3D* hit, _Vec3D* normal, f32 distance, f32 parameter,
                   unsigned long attribute, _OctNode* node) {
    if (result->count > 0) {
        // The first hit is kept in the library frame when converted: compare in the collision frame.
        _Vec3D first = result->hit[0].pos;
        if (convert) CoordinateKlvToCollision(&first, &result->hit[0].pos);
        // The comparison is with the first hit, not the highest so far: after hits at 2 and 5, one
        // at 3 is still recorded, and one at 1 is dropped.
        if (hit->y < first.y) return;
    }
    _ResultCapsule& e = result->hit[result->count];
    e.pos = *hit;
    e.normal = *normal;
    if (convert) {
        CoordinateCollisionToKlv(&e.pos, hit);
        CoordinateCollisionToKlv(&e.normal, normal);
    }
    e.depth = distance;
    e.t = parameter;
    e.attr = u32(attribute);
    e.node = node;
    result->count++;
}

}  // namespace colli
