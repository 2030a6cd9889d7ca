/*
 * Prepares a loaded collision block for use in place and answers floor, sphere, capsule and
 * segment queries on it. OctTree_Init must come first: it checks offsets and indices and turns
 * offsets into addresses, which the accessors then use unchecked. A query finds a start node,
 * takes a new search number and walks child and neighbour links, stamping nodes and polygons with
 * that number so none is handled twice. The stamps live in the block itself, so two queries on the
 * same block must not be interleaved.
 */
#include "colli/OctTree.h"

#include <cmath>
#include <initializer_list>

#include "app/work.h"
#include "colli/Plane.h"
#include "colli/klv_colli.h"
#include "library/wii_debug.h"
#include "platform/addr.h"

namespace colli {

namespace {

// Above any accepted t, which ends at 1, so the first hit replaces it.
constexpr f32 FAR_T = 3.4e38f;

// The checks below carry on as if a failed test never comes back, so sys_err_prt must not return.
[[noreturn]] void Broken(int line, const char* what) {
    sys_err_prt("FAILED OctTree:%d Lines\noctree block broken : %s", line, what);
}

// One table of the block: its offset (from an offset or from an address already fixed) must leave
// room for n records of the given size.
u32 TableOffset(u32 value, bool fixed, const u8* base, u32 size, u64 n, u32 rec, const char* what, int line) {
    u64 off = value;
    if (fixed) {
        // An address below the block would wrap to a huge offset when subtracted, so it is refused
        // first.
        const u64 b = klvAddr(base);
        if (value < b) Broken(line, what);
        off = value - b;
    }
    // Testing off first keeps size - off from wrapping, and the 64-bit product can't overflow.
    // With size 100, offset 40 and 20-byte records, three fit and four are refused.
    if (off > size || n * rec > size - off) Broken(line, what);
    return static_cast<u32>(off);
}

// Every table, index and link of the block lies inside it; children come after their parent, so
// every descent ends.
void Validate(_OctTree* t, u32 size) {
    const u8* base = reinterpret_cast<const u8*>(t);
    // A block prepared earlier already holds addresses, and it must pass the same checks when it
    // is initialised again.
    const bool fixed = (t->flags & OCTTREE_FLAG_FIXED) != 0;
    const u32 nodeNum = t->nodeNum, polyNum = t->polyNum;
    const u32 nodes = TableOffset(t->nodes, fixed, base, size, nodeNum, sizeof(_OctNode), "node array", __LINE__);
    const u32 polys = TableOffset(t->polys, fixed, base, size, polyNum, sizeof(_ColiPoly), "polygon array", __LINE__);
    // A count of 0 checks only where the table starts. The extents of these three tables come from
    // the indices that refer to them, each checked below against the room left.
    const u32 idx = TableOffset(t->polyIdx, fixed, base, size, 0, 2, "polygon index list", __LINE__);
    const u32 vtx = TableOffset(t->vtx, fixed, base, size, 0, 12, "vertex array", __LINE__);
    const u32 nml = TableOffset(t->nml, fixed, base, size, 0, 12, "normal array", __LINE__);
    // Whole entries of three floats between the table's start and the end of the block.
    const u32 vtxRoom = (size - vtx) / 12, nmlRoom = (size - nml) / 12;
    const u32 idxRoom = (size - idx) / 2;
    u64 idxEnd = 0, vtxEnd = 0, nmlEnd = 0;  // entries used
    for (u32 i = 0; i < nodeNum; i++) {
        const _OctNode* n = reinterpret_cast<const _OctNode*>(base + nodes) + i;
        // Widened to 64 bits so that first + cnt can't wrap past the room check.
        const u64 first = n->first, cnt = n->polyNum;
        if (first + cnt > idxRoom) Broken(__LINE__, "node polygon list");
        // An empty list reads nothing, so its first must not stretch the used range.
        if (cnt != 0 && first + cnt > idxEnd) idxEnd = first + cnt;
        const be<u16>* list = reinterpret_cast<const be<u16>*>(base + idx);
        for (u64 k = 0; k < cnt; k++)
            if (list[first + k] >= polyNum) Broken(__LINE__, "polygon index");
        // Node 0 is the root and no node's child, so 0 can mean "no child". A leaf must have eight
        // zeros and an inner node eight real children, each with a higher number than its own:
        // node 3 may point to 4 but not to 3 or 2.
        const bool leaf = n->child[0] == 0;
        for (int c = 0; c < 8; c++) {
            const u32 ch = n->child[c];
            if (leaf ? ch != 0 : (ch <= i || ch >= nodeNum)) Broken(__LINE__, "child node index");
        }
        // Unlike children, neighbours may point backwards and form loops; the stamps stop the
        // queries there. The value 0, meaning none, passes this test.
        for (int s = 0; s < 6; s++)
            if (n->next[s] >= nodeNum) Broken(__LINE__, "neighbour node index");
    }
    for (u32 i = 0; i < polyNum; i++) {
        const _ColiPoly* p = reinterpret_cast<const _ColiPoly*>(base + polys) + i;
        for (int k = 0; k < 3; k++) {
            if (p->vtx[k] >= vtxRoom) Broken(__LINE__, "vertex index");
            if (p->vtx[k] + 1u > vtxEnd) vtxEnd = p->vtx[k] + 1u;
        }
        if (p->nml >= nmlRoom) Broken(__LINE__, "normal index");
        if (p->nml + 1u > nmlEnd) nmlEnd = p->nml + 1u;
    }
    // Queries write the stamps of nodes, polygons and the header's counter: those must not lie over
    // anything else the block holds.
    struct Range {
        u64 from, to;
    };
    // Byte ranges with the end excluded: a node array at 48 to 112 and polygons from 112 touch but
    // do not meet. An empty range meets nothing.
    const Range header = {0, sizeof(_OctTree)}, rn = {nodes, nodes + u64(nodeNum) * sizeof(_OctNode)},
                rp = {polys, polys + u64(polyNum) * sizeof(_ColiPoly)}, ri = {idx, idx + 2 * idxEnd},
                rv = {vtx, vtx + 12 * vtxEnd}, rm = {nml, nml + 12 * nmlEnd};
    auto meet = [](const Range& a, const Range& b) { return a.from < a.to && b.from < b.to && a.from < b.to && b.from < a.to; };
    for (const Range& w : {rn, rp})
        for (const Range& o : {header, ri, rv, rm})
            if (meet(w, o)) Broken(__LINE__, "tables overlap");
    if (meet(rn, rp)) Broken(__LINE__, "tables overlap");
}

// Goes through the accessors, so the table offsets must already be addresses. Zero matches no
// search, because search numbers start at 1.
void ClearStamps(_OctTree* t) {
    for (u32 i = 0; i < t->nodeNum; i++) OctTree_GetNode(t, i)->stamp = 0u;
    for (u32 i = 0; i < t->polyNum; i++) OctTree_GetColiPoly(t, i)->stamp = 0u;
}

void NodeBox(_AABB* box, const _OctNode* n) {
    _Vec3D mn = {n->min[0], n->min[1], n->min[2]}, mx = {n->max[0], n->max[1], n->max[2]};
    AABB_Init(box, &mn, &mx);
}

bool IsLeaf(const _OctNode* n) { return n->child[0] == 0; }

_OctNode* Root(const _OctTree* t) { return t->nodeNum == 0u ? nullptr : OctTree_GetNode(t, 0); }

// Copies the input first, so the conversion doesn't read components it has already overwritten.
void ToKlv(_Vec3D* v) {
    _Vec3D in = *v;
    CoordinateCollisionToKlv(v, &in);
}

}  // namespace

int OctTree_Init(void* block, u32 size) {
    // The size is checked before any header field is read.
    if (block == nullptr || size < sizeof(_OctTree)) return 0;
    _OctTree* t = static_cast<_OctTree*>(block);
    if (t->magic != OCTTREE_MAGIC || t->format[0] != 1 || t->format[1] != 2 || t->format[2] != 2) return 0;
    // Runs before the first write, while the flag still tells whether the tables hold offsets or
    // addresses.
    Validate(t, size);
    if (!(t->flags & OCTTREE_FLAG_FIXED)) {
        // The flag keeps a second call from adding the base address twice.
        t->flags = u8(t->flags | OCTTREE_FLAG_FIXED);
        const u32 base = klvAddr(block);
        t->nodes = t->nodes + base;
        t->polyIdx = t->polyIdx + base;
        t->polys = t->polys + base;
        t->vtx = t->vtx + base;
        t->nml = t->nml + base;
    }
    // Numbering restarts, so old stamps must go too, or a new search could take a node for one
    // already visited.
    t->serch = 0u;
    ClearStamps(t);
    return 1;
}

u32 OctTree_GetSerchID(_OctTree* tree) {
    u32 id = tree->serch + 1;
    // After 0xFFFFFFFF the counter wraps to 0, the cleared value. Wiping the stamps and going on
    // from 1 keeps leftovers of old searches from matching.
    if (id == 0) {
        ClearStamps(tree);
        id = 1;
    }
    tree->serch = id;
    return id;
}

_OctNode* OctTree_GetNode(const _OctTree* tree, u32 n) { return klvPtr<_OctNode>(tree->nodes) + n; }

// Nodes share one list of 16-bit polygon numbers; first is where a node's own run begins.
u32 OctTree_GetColiPolyNo(const _OctTree* tree, u32 first, u32 i) {
    return klvPtr<be<u16>>(tree->polyIdx)[first + i];
}

_ColiPoly* OctTree_GetColiPoly(const _OctTree* tree, u32 n) { return klvPtr<_ColiPoly>(tree->polys) + n; }

_Vec3D OctTree_GetNml(const _OctTree* tree, const _ColiPoly* poly) {
    // The index counts whole normals, so normal 5 starts at float 15.
    const be<f32>* v = klvPtr<be<f32>>(tree->nml) + 3 * u32(poly->nml);
    return {v[0], v[1], v[2]};
}

_Vec3D OctTree_GetVtx(const _OctTree* tree, u32 n) {
    const be<f32>* v = klvPtr<be<f32>>(tree->vtx) + 3 * n;
    return {v[0], v[1], v[2]};
}

void OctTree_GetTriangle(const _OctTree* tree, const _ColiPoly* poly, _Triangle* out) {
    out->a = OctTree_GetVtx(tree, poly->vtx[0]);
    out->b = OctTree_GetVtx(tree, poly->vtx[1]);
    out->c = OctTree_GetVtx(tree, poly->vtx[2]);
}

bool OctTree_ChkBBoxIn(const _OctNode* node, const _Vec3D* p) {
    // Points on a face count as inside. Written as a negated test, so a NaN coordinate is
    // rejected.
    for (int i = 0; i < 3; i++)
        if (!(node->min[i] <= (*p)[i] && (*p)[i] <= node->max[i])) return false;
    return true;
}

_OctNode* OctTree_SerchNode(const _OctTree* tree, _OctNode* node, const _Vec3D* p) {
    // With no node given the search starts at the root and fails outside its box. A node passed in
    // is not tested, so the caller must know that it holds the point.
    if (node == nullptr) {
        node = Root(tree);
        if (node == nullptr || !OctTree_ChkBBoxIn(node, p)) return nullptr;
    }
    while (!IsLeaf(node)) {
        const f32 cx = (node->min[0] + node->max[0]) * 0.5f, cy = (node->min[1] + node->max[1]) * 0.5f,
                  cz = (node->min[2] + node->max[2]) * 0.5f;
        // z adds 1, x adds 2 and y adds 4: a point above the centre in y and z but not in x goes
        // to child 5. A point exactly on the centre plane goes to the lower side.
        const int c = (p->z > cz) + 2 * (p->x > cx) + 4 * (p->y > cy);
        node = OctTree_GetNode(tree, node->child[c]);
    }
    return node;
}

bool OctTree_ChkLineInterPos(const _OctTree* tree, const _ColiPoly* poly, const _Line* line, f32* t) {
    _Triangle tri;
    OctTree_GetTriangle(tree, poly, &tri);
    f32 tt;
    if (!Triangle_ChkLineInterPos(&tri, line, &tt) || tt < 0.0f || tt > 1.0f) return false;
    *t = tt;
    return true;
}

int CheckFloor(void* block, f32 x, f32 y, f32 z, _ResultFloor* result) {
    if (block == nullptr) return 0;
    _OctTree* tree = static_cast<_OctTree*>(block);
    // 1.
    const _Vec3D p = {-x, z, y};
    // No floor is found for a point outside the root's box, even one directly above the mesh.
    _OctNode* node = OctTree_SerchNode(tree, nullptr, &p);
    if (node == nullptr) return 0;
    // 2.
    _Line line;
    const _Vec3D down = {0.0f, -10000.0f, 0.0f};
    Line_Init(&line, &p, &down);
    f32 best = FAR_T;
    const _ColiPoly* hitPoly = nullptr;
    _OctNode* hitNode = nullptr;
    _Vec3D hit = {0, 0, 0};
    // Taken only once a start node is known; the number must be new, or the walk below would stop
    // at once.
    const u32 stamp = OctTree_GetSerchID(tree);
    // 3./4. A node met twice ends the walk, so a loop of -Y links cannot hold it.
    while (node->stamp != stamp) {
        node->stamp = stamp;
        for (u32 i = 0; i < node->polyNum; i++) {
            _ColiPoly* poly = OctTree_GetColiPoly(tree, OctTree_GetColiPolyNo(tree, node->first, i));
            // A polygon can be listed in several nodes. If it was hit higher up, that hit is still
            // held in best and hitPoly.
            if (poly->stamp == stamp) continue;
            poly->stamp = stamp;
            const _Vec3D n = OctTree_GetNml(tree, poly);
            // The line points down, so this skips faces whose normal points down, such as
            // ceilings.
            if (Vec3D_Dot(&n, &line.dir) > 0.0f) continue;
            f32 t;
            if (OctTree_ChkLineInterPos(tree, poly, &line, &t) && t < best) {
                best = t;
                hitPoly = poly;
                hitNode = node;
                Line_CalcPos(&hit, &line, t);
            }
        }
        // A polygon listed here may be hit below this node's box, where a node further down could
        // hold a nearer one. The walk ends only when the best hit lies inside the current box.
        if (hitPoly != nullptr && OctTree_ChkBBoxIn(node, &hit)) break;
        const u32 below = node->next[OCT_NEXT_NY];
        if (below == 0) break;
        node = OctTree_GetNode(tree, below);
    }
    // 5.
    if (hitPoly == nullptr) return 0;
    // The same swap that converted the input also undoes it: (1, 2, 3) became (-1, 3, 2) and turns
    // back into (1, 2, 3).
    result->pos = {-hit.x, hit.z, hit.y};
    result->attr = hitPoly->attr;
    result->node = hitNode;
    return 1;
}

void CheckSphereSub(_OctTree* tree, u32 stamp, _OctNode* node, bool convert, u32 mask, const _Sphere* sphere,
                    const _Vec3D* direction, _ResultSphereWork* result) {
    // 1.
    if (node->stamp == stamp) return;
    // Set before the box test, so a node out of reach is also dismissed for good, and neighbours
    // that link back to each other can't recurse forever.
    node->stamp = stamp;
    _AABB box;
    NodeBox(&box, node);
    const f32 r = sphere->radius;
    if (AABB_CalcSquareDist(&box, &sphere->center) > r * r) return;
    // 2.
    if (!IsLeaf(node)) {
        // An inner node only passes the search on; polygons are tested at the leaves.
        for (int c = 0; c < 8; c++)
            if (node->child[c] != 0)
                CheckSphereSub(tree, stamp, OctTree_GetNode(tree, node->child[c]), convert, mask, sphere, direction, result);
        return;
    }
    // 3.
    for (u32 i = 0; i < node->polyNum; i++) {
        _ColiPoly* poly = OctTree_GetColiPoly(tree, OctTree_GetColiPolyNo(tree, node->first, i));
        if (poly->stamp == stamp) continue;
        // Marked before the filters, since their outcome is the same in whichever node the polygon
        // turns up.
        poly->stamp = stamp;
        const u32 attr = poly->attr;
        // A shared bit excludes the polygon, and bit 0 of the mask also excludes those with no
        // attributes. Mask 5 skips attributes 4 and 0 but keeps 2.
        if ((attr & mask) != 0 || ((mask & 1) != 0 && attr == 0)) continue;
        // A full list stops the work in this node, including its neighbours, so further contacts
        // are dropped.
        if (result->count >= OCT_RESULT_MAX) return;
        const _Vec3D n = OctTree_GetNml(tree, poly);
        // Skips faces whose normal points along the movement; without a direction both sides
        // count.
        if (direction != nullptr && Vec3D_Dot(&n, direction) > 0.0f) continue;
        // Signed distance from the plane, negative behind the face. It rejects far polygons before
        // the costlier closest-point search.
        const f32 s = Vec3D_Dot(&n, &sphere->center) + poly->d;
        if (s * s > r * r) continue;
        _Triangle tri;
        OctTree_GetTriangle(tree, poly, &tri);
        _Vec3D q;
        Triangle_CalcClosestPoint(&tri, &sphere->center, &q);
        if (Vec3D_SquareDistance(&sphere->center, &q) > r * r) continue;
        _ResultSphere& e = result->hit[result->count++];
        e.pos = q;
        e.normal = n;
        // With radius 2 and the nearest point 0.5 from a centre in front of the face, the depth is
        // 1.5.
        e.depth = r - Vec3D_Distance(&q, &sphere->center) + (s < 0.0f ? -s : 0.0f);
        e.attr = attr;
        e.node = node;
        if (convert) {
            ToKlv(&e.pos);
            ToKlv(&e.normal);
        }
    }
    // 4. Only towards the sides where the sphere leaves the box (axes in the neighbour order y, x, z).
    static const int axes[3] = {1, 0, 2};
    for (int k = 0; k < 3; k++) {
        const int a = axes[k];
        const f32 off = sphere->center[a] - box.center[a];
        // With half 5 and radius 1, an offset of 3 reaches 4 and stays inside, while 4.5 reaches
        // 5.5 and crosses.
        if (std::fabs(off) + r <= box.half[a]) continue;
        // Links come in pairs, positive side first: k 1 is x, so a negative offset picks entry 3,
        // the -X link.
        const u32 nx = node->next[2 * k + (off > 0.0f ? 0 : 1)];
        if (nx != 0) CheckSphereSub(tree, stamp, OctTree_GetNode(tree, nx), convert, mask, sphere, direction, result);
    }
}

namespace {

// The edge of the triangle nearest the capsule's axis within the radius: the largest (or smallest)
// axis parameter among the edges that count.
bool CapsuleEdge(const _Triangle* tri, const _Line* axis, f32 r, bool largest, f32* sOut, _Vec3D* qOut, _Vec3D* aOut) {
    const _Vec3D* v[3] = {&tri->a, &tri->b, &tri->c};
    bool found = false;
    // Both start values lie outside 0 to 1, so any point on the axis segment beats them.
    f32 best = largest ? -1.0f : 2.0f;
    for (int k = 0; k < 3; k++) {
        _Line edge;
        _Vec3D d;
        Vec3D_Sub(&d, v[(k + 1) % 3], v[k]);
        edge.start = *v[k];
        edge.delta = d;
        f32 s, u;
        Line_CalcClosestPoint(axis, &edge, &s, &u);
        _Vec3D a, q;
        Line_CalcPos(&a, axis, s);
        // The point kept is the one on the whole triangle nearest to a, which need not lie on this
        // edge.
        Triangle_CalcClosestPoint(tri, &a, &q);
        if (Vec3D_SquareDistance(&a, &q) > r * r) continue;
        if (largest ? s > best : s < best) {
            best = s;
            *qOut = q;
            *aOut = a;
            found = true;
        }
    }
    *sOut = best;
    // Without a match, qOut and aOut stay unwritten and sOut holds only the start value.
    return found;
}

}  // namespace

void CheckCapsuleSub(_OctTree* tree, u32 stamp, _OctNode* node, bool convert, u32 mask, const _Capsule* capsule,
                     _ResultCapsuleWork* result) {
    if (node->stamp == stamp) return;
    node->stamp = stamp;
    _AABB box;
    NodeBox(&box, node);
    // Ends the spread through neighbours, which below are followed on all sides without a test of
    // their own.
    if (!AABB_IsOverlap(&box, capsule)) return;
    if (!IsLeaf(node)) {
        for (int c = 0; c < 8; c++)
            if (node->child[c] != 0)
                CheckCapsuleSub(tree, stamp, OctTree_GetNode(tree, node->child[c]), convert, mask, capsule, result);
        return;
    }
    const f32 r = capsule->radius;
    _Line axis;
    Capsule_GetAxis(&axis, capsule);
    for (u32 i = 0; i < node->polyNum; i++) {
        _ColiPoly* poly = OctTree_GetColiPoly(tree, OctTree_GetColiPolyNo(tree, node->first, i));
        if (poly->stamp == stamp) continue;
        poly->stamp = stamp;
        const u32 attr = poly->attr;
        // Unlike the sphere query, polygons with no attributes are kept whatever the mask.
        if ((attr & mask) != 0) continue;
        if (result->count >= OCT_RESULT_MAX) return;
        const _Vec3D n = OctTree_GetNml(tree, poly);
        // delta runs from p0 to p1, so the order of the ends matters: faces pointing the same way
        // are skipped. A capsule of no length skips none.
        if (Vec3D_Dot(&n, &capsule->delta) > 0.0f) continue;
        const f32 pd = poly->d;
        const f32 d0 = Vec3D_Dot(&n, &capsule->p0) + pd, d1 = Vec3D_Dot(&n, &capsule->p1) + pd;
        _Triangle tri;
        OctTree_GetTriangle(tree, poly, &tri);
        _Vec3D point;
        f32 depth, t;
        // An end exactly on the plane makes the product 0 and is treated as a crossing.
        if (d0 * d1 > 0.0f) {
            // 1. Both ends on one side.
            if (std::fabs(d0) > r && std::fabs(d1) > r) continue;
            _Vec3D q;
            Triangle_CalcClosestPoint(&tri, &capsule->p1, &q);
            if (Vec3D_SquareDistance(&q, &capsule->p1) <= r * r) {
                point = q;
                // Measured from the plane at the far end: radius 1 and d1 0.4 give 0.6, and d1
                // -0.4 gives 1.4.
                depth = r - d1;
                t = 1.0f;
            } else {
                _Vec3D a;
                // The far end is out of reach, so the contact furthest along the axis is used, and
                // its depth is taken at that axis point.
                if (!CapsuleEdge(&tri, &axis, r, true, &t, &point, &a)) continue;
                depth = r - (Vec3D_Dot(&n, &a) + pd);
            }
        } else {
            // 2. The axis crosses the plane.
            _Plane plane;
            plane.point = tri.a;
            plane.normal = n;
            plane.d = pd;
            _Vec3D x;
            f32 tc;
            if (Plane_CalcLineInter3(&x, &tc, &plane, &axis) && Triangle_ChkInterPos(&tri, &x)) {
                point = x;
                t = tc;
            } else {
                _Vec3D a;
                // The axis passes the plane outside the triangle, so the edge contact earliest
                // along the axis is taken instead.
                if (!CapsuleEdge(&tri, &axis, r, false, &t, &point, &a)) continue;
            }
            // How far the far end must move back along the normal for its sphere to clear the
            // plane: radius 1 and d1 -0.5 give 1.5.
            depth = r + std::fabs(d1);
        }
        _ResultCapsule& e = result->hit[result->count++];
        e.pos = point;
        e.normal = n;
        e.depth = depth;
        e.t = t;
        e.attr = attr;
        e.node = node;
        if (convert) {
            ToKlv(&e.pos);
            ToKlv(&e.normal);
        }
    }
    for (int s = 0; s < 6; s++)
        if (node->next[s] != 0) CheckCapsuleSub(tree, stamp, OctTree_GetNode(tree, node->next[s]), convert, mask, capsule, result);
}

// The caller must set result->t to the furthest distance it accepts, since only a smaller t
// replaces it. That value carries through the whole walk, so the nearest hit remains whatever
// order the nodes are visited in.
void CheckLineSub(_OctTree* tree, u32 stamp, _OctNode* node, u32 mask, const _Line* line, _ResultLine* result) {
    if (node->stamp == stamp) return;
    node->stamp = stamp;
    _AABB box;
    NodeBox(&box, node);
    // A node the segment misses ends this branch, so only boxes along the segment pass the search
    // to their neighbours.
    if (!AABB_ChkLineSegment(&box, line)) return;
    if (!IsLeaf(node)) {
        for (int c = 0; c < 8; c++)
            if (node->child[c] != 0) CheckLineSub(tree, stamp, OctTree_GetNode(tree, node->child[c]), mask, line, result);
        return;
    }
    for (u32 i = 0; i < node->polyNum; i++) {
        _ColiPoly* poly = OctTree_GetColiPoly(tree, OctTree_GetColiPolyNo(tree, node->first, i));
        if (poly->stamp == stamp) continue;
        poly->stamp = stamp;
        const u32 attr = poly->attr;
        if ((attr & mask) != 0) continue;
        const _Vec3D n = OctTree_GetNml(tree, poly);
        if (Vec3D_Dot(&n, &line->dir) > 0.0f) continue;
        _Triangle tri;
        OctTree_GetTriangle(tree, poly, &tri);
        _Vec3D p;
        f32 t;
        if (Triangle_ChkLineInterPos(&tri, line, &p, &t) && t < result->t) {
            result->pos = p;
            result->normal = n;
            result->t = t;
            result->attr = attr;
        }
    }
    for (int s = 0; s < 6; s++)
        if (node->next[s] != 0) CheckLineSub(tree, stamp, OctTree_GetNode(tree, node->next[s]), mask, line, result);
}

namespace {

// The start hint when its box holds the point, else the leaf under the point.
_OctNode* StartNode(_OctTree* tree, _OctNode* start, const _Vec3D* p) {
    if (tree->nodeNum == 0u) return nullptr;
    // A hint left over from an earlier query is harmless once the point has left its box, but it
    // must belong to this tree.
    if (start != nullptr && OctTree_ChkBBoxIn(start, p)) return start;
    return OctTree_SerchNode(tree, nullptr, p);
}

}  // namespace

int CheckSphere(void* block, _OctNode* start, bool convert, u32 mask, const _Vec3D* centre, const _Vec3D* direction,
                f32 radius, _ResultSphereWork* result) {
    // Reset before the early returns, so the count is valid even when nothing is searched.
    result->count = 0;
    if (block == nullptr) return 0;
    _OctTree* tree = static_cast<_OctTree*>(block);
    _Sphere s;
    s.radius = radius;
    _Vec3D dir;
    if (convert) {
        CoordinateKlvToCollision(&s.center, centre);
        if (direction != nullptr) CoordinateKlvToCollision(&dir, direction);
    } else {
        s.center = *centre;
        if (direction != nullptr) dir = *direction;
    }
    _OctNode* node = StartNode(tree, start, &s.center);
    if (node == nullptr) return 0;
    const u32 stamp = OctTree_GetSerchID(tree);
    // dir is filled only when a direction was given; passing null otherwise keeps it from being
    // read.
    CheckSphereSub(tree, stamp, node, convert, mask, &s, direction != nullptr ? &dir : nullptr, result);
    return result->count;
}

int CheckCapsule(void* block, _OctNode* start, bool convert, u32 mask, const _Vec3D* first, const _Vec3D* second,
                 f32 radius, _ResultCapsuleWork* result) {
    result->count = 0;
    if (block == nullptr) return 0;
    _OctTree* tree = static_cast<_OctTree*>(block);
    _Vec3D a = *first, b = *second;
    if (convert) {
        CoordinateKlvToCollision(&a, first);
        CoordinateKlvToCollision(&b, second);
    }
    _Capsule cap;
    Capsule_InitPos(&cap, &a, &b, radius);
    // The search starts at the first end, which must lie inside the root's box; neighbour links
    // carry it along the rest of the capsule.
    _OctNode* node = StartNode(tree, start, &a);
    if (node == nullptr) return 0;
    const u32 stamp = OctTree_GetSerchID(tree);
    CheckCapsuleSub(tree, stamp, node, convert, mask, &cap, result);
    return result->count;
}

void* klvGworkAlloc(u32 size) { return MEMAlloc(size, 32, MEMAREA_GWORK, 14); }

void klvGworkFree(void*) {}

}  // namespace colli
