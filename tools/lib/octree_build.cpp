// Octree builder: triangles sorted into a cubic octree split evenly down to one depth, so that every
// leaf's face neighbours are leaves of its own size (the floor query walks down through them),
// written as one big-endian block.
#include "tools/lib/octree_build.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

namespace octb {

namespace {

using D3 = std::array<double, 3>;

D3 sub(const D3& a, const D3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
D3 cross(const D3& a, const D3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct Box {
    D3 mn, mx;
};

// Separating axes of a triangle and a box (boxes closed, grown by a hair so that a triangle lying
// on a boundary goes to both sides).
bool triBox(const D3 v[3], const Box& b) {
    const double eps = 1e-4;
    D3 c, h;
    for (int i = 0; i < 3; i++) c[i] = (b.mn[i] + b.mx[i]) * 0.5, h[i] = (b.mx[i] - b.mn[i]) * 0.5 + eps;
    // With the box centre moved to the origin, each axis test only has to compare the triangle's
    // extent with plus and minus the box's reach.
    const D3 p[3] = {sub(v[0], c), sub(v[1], c), sub(v[2], c)};
    for (int i = 0; i < 3; i++) {
        const double lo = std::min({p[0][i], p[1][i], p[2][i]}), hi = std::max({p[0][i], p[1][i], p[2][i]});
        if (lo > h[i] || hi < -h[i]) return false;
    }
    const D3 e[3] = {sub(p[1], p[0]), sub(p[2], p[1]), sub(p[0], p[2])};
    // Projects the corners and the half sizes on an axis of any length, since both sides scale
    // alike. An edge parallel to a box axis gives a zero cross product, for which everything is 0
    // and the strict comparisons report no separation, so such axes need no special case.
    auto sep = [&](const D3& ax) {
        const double r = h[0] * std::fabs(ax[0]) + h[1] * std::fabs(ax[1]) + h[2] * std::fabs(ax[2]);
        const double a = dot(p[0], ax), b2 = dot(p[1], ax), c2 = dot(p[2], ax);
        return std::min({a, b2, c2}) > r || std::max({a, b2, c2}) < -r;
    };
    // The triangle's plane normal; the box's own three axes were tested above, and the nine edge
    // pairs follow.
    if (sep(cross(e[0], e[1]))) return false;
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++) {
            D3 u{0, 0, 0};
            u[k] = 1;
            if (sep(cross(u, e[i]))) return false;
        }
    return true;
}

struct Node {
    Box box;
    int depth = 0;
    // 0 means no child: the root has index 0 and is never anyone's child.
    int child[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // Neighbours in the order +y, -y, +x, -x, +z, -z; 0 where the place lies outside the root.
    int next[6] = {0, 0, 0, 0, 0, 0};
    // Filled in leaves only, with indices into the triangle list; a triangle that touches several
    // leaves is listed in each.
    std::vector<uint16_t> polys;
};

struct Builder {
    // Held by reference, so the caller's list must outlive the builder and stay unchanged while it
    // splits.
    const std::vector<std::array<D3, 3>>& tri;
    Options opt;
    std::vector<Node> nodes;

    // Child c holds the points with (z > centre) + 2 (x > centre) + 4 (y > centre).
    static Box childBox(const Box& b, int c) {
        Box o = b;
        const int axisOfBit[3] = {2, 0, 1};
        for (int bit = 0; bit < 3; bit++) {
            const int a = axisOfBit[bit];
            const double mid = (b.mn[a] + b.mx[a]) * 0.5;
            if (c & (1 << bit)) o.mn[a] = mid;
            else o.mx[a] = mid;
        }
        return o;
    }

    // Splits down to opt.depth even where the list is empty, which keeps all leaves the same size.
    // Nodes are reached by index throughout, because push_back here and in the recursion may move
    // the vector and would leave references dangling.
    void split(int n, std::vector<uint16_t> list) {
        if (nodes[n].depth >= opt.depth) {
            nodes[n].polys = std::move(list);
            return;
        }
        const int first = (int)nodes.size();
        // Node numbers are stored in 16 bits. A full tree of depth 5 has 1 + 8 + 64 + 512 + 4096 +
        // 32768 = 37449 nodes and fits; depth 6 would need 299593 and throws here.
        if (first + 8 > 65535) throw std::runtime_error("more than 65,535 octree nodes");
        for (int c = 0; c < 8; c++) {
            Node ch;
            ch.box = childBox(nodes[n].box, c);
            ch.depth = nodes[n].depth + 1;
            nodes.push_back(ch);
            nodes[n].child[c] = first + c;
        }
        // All eight siblings are created before any of them is split, so they stay consecutive
        // from first.
        for (int c = 0; c < 8; c++) {
            std::vector<uint16_t> sub;
            for (uint16_t p : list)
                if (triBox(tri[p].data(), nodes[first + c].box)) sub.push_back(p);
            split(first + c, std::move(sub));
        }
    }

    // The node of the same size across a face, or the leaf of a larger size that holds that place.
    int neighbour(int n, int side) {
        const int axis = side < 2 ? 1 : (side < 4 ? 0 : 2);
        const double sign = (side & 1) ? -1.0 : 1.0;
        const Box& b = nodes[n].box;
        D3 probe;
        for (int i = 0; i < 3; i++) probe[i] = (b.mn[i] + b.mx[i]) * 0.5;
        probe[axis] += sign * (b.mx[axis] - b.mn[axis]);
        const Box& r = nodes[0].box;
        // Past the root there is no neighbour; 0 can stand for that because the root is not a
        // neighbour of any node.
        for (int i = 0; i < 3; i++)
            if (probe[i] < r.mn[i] || probe[i] > r.mx[i]) return 0;
        int m = 0;
        while (nodes[m].child[0] != 0 && nodes[m].depth < nodes[n].depth) {
            const Box& mb = nodes[m].box;
            D3 c;
            for (int i = 0; i < 3; i++) c[i] = (mb.mn[i] + mb.mx[i]) * 0.5;
            // Must number the halves as childBox does, z as 1, x as 2 and y as 4, or the walk ends
            // in the wrong node.
            m = nodes[m].child[(probe[2] > c[2]) + 2 * (probe[0] > c[0]) + 4 * (probe[1] > c[1])];
        }
        return m;
    }
};

// Writes in place, most significant byte first; the buffer must already reach at + 4.
void put32(std::vector<uint8_t>& o, size_t at, uint32_t v) {
    o[at] = uint8_t(v >> 24), o[at + 1] = uint8_t(v >> 16), o[at + 2] = uint8_t(v >> 8), o[at + 3] = uint8_t(v);
}
void put16(std::vector<uint8_t>& o, size_t at, uint16_t v) { o[at] = uint8_t(v >> 8), o[at + 1] = uint8_t(v); }
void putf(std::vector<uint8_t>& o, size_t at, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    put32(o, at, u);
}

}  // namespace

std::vector<uint8_t> buildOctree(const std::vector<Tri>& in, const Options& opt) {
    // Vertices and normals shared where equal; triangles without an area are left out.
    std::map<std::array<float, 3>, uint32_t> vmap, nmap;
    std::vector<std::array<float, 3>> verts, nmls;
    struct Poly {
        uint32_t v[3], n;
        float d;
        uint32_t attr;
    };
    std::vector<Poly> polys;
    std::vector<std::array<D3, 3>> tri;
    // Returns the index of an equal entry or appends a new one. The limit keeps the highest index
    // at 65534, so the 16-bit fields written later do not truncate it.
    auto vid = [&](std::map<std::array<float, 3>, uint32_t>& m, std::vector<std::array<float, 3>>& list,
                   const std::array<float, 3>& v, const char* what) {
        auto it = m.find(v);
        if (it != m.end()) return it->second;
        if (list.size() >= 65535) throw std::runtime_error(std::string("more than 65,535 ") + what);
        m[v] = (uint32_t)list.size();
        list.push_back(v);
        return (uint32_t)list.size() - 1;
    };
    for (const Tri& t : in) {
        std::array<D3, 3> d;
        for (int k = 0; k < 3; k++) d[k] = {t.v[k][0], t.v[k][1], t.v[k][2]};
        D3 n = cross(sub(d[1], d[0]), sub(d[2], d[0]));
        const double len = std::sqrt(dot(n, n));
        // Written as a negated comparison so that a NaN length is skipped too. Skipping comes
        // before the vertices are pooled, so dropped triangles do not stretch the bounds.
        if (!(len > 1e-9)) continue;
        for (double& c : n) c /= len;
        if (polys.size() >= 65535) throw std::runtime_error("more than 65,535 polygons");
        Poly p;
        for (int k = 0; k < 3; k++) p.v[k] = vid(vmap, verts, {t.v[k][0], t.v[k][1], t.v[k][2]}, "vertices");
        const std::array<float, 3> nf = {(float)n[0], (float)n[1], (float)n[2]};
        p.n = vid(nmap, nmls, nf, "normals");
        // Plane offset, so that normal · point + d = 0: an upward floor at y = 3 gets d = -3. It
        // uses the rounded normal because that is the one stored beside it.
        p.d = (float)-(nf[0] * (double)t.v[0][0] + nf[1] * (double)t.v[0][1] + nf[2] * (double)t.v[0][2]);
        p.attr = t.attr;
        polys.push_back(p);
        // Kept in step with polys, as one index serves both lists.
        tri.push_back(d);
    }
    if (polys.empty()) throw std::runtime_error("no triangle with an area");
    // The root: a cube around the mesh, reaching from just below its lowest point upwards, so that
    // whatever stands on the floor is inside.
    Box bb{{1e30, 1e30, 1e30}, {-1e30, -1e30, -1e30}};
    for (const auto& v : verts)
        for (int i = 0; i < 3; i++) bb.mn[i] = std::min(bb.mn[i], (double)v[i]), bb.mx[i] = std::max(bb.mx[i], (double)v[i]);
    double side = 0;
    for (int i = 0; i < 3; i++) side = std::max(side, bb.mx[i] - bb.mn[i]);
    // The extra 2 absorbs the rounding down of the centre and the floor below. For x from 0 to 9
    // as the longest side, side is 11 and the centre 4, giving -1.5 to 9.5.
    side = std::ceil(side + 2.0);
    Builder b{tri, opt, {}};
    Node root;
    for (int i : {0, 2}) {
        const double c = std::floor((bb.mn[i] + bb.mx[i]) * 0.5);
        root.box.mn[i] = c - side / 2, root.box.mx[i] = c + side / 2;
    }
    root.box.mn[1] = std::floor(bb.mn[1]) - 1.0, root.box.mx[1] = root.box.mn[1] + side;
    b.nodes.push_back(root);
    std::vector<uint16_t> all(polys.size());
    for (size_t i = 0; i < all.size(); i++) all[i] = (uint16_t)i;
    b.split(0, all);
    for (size_t n = 0; n < b.nodes.size(); n++)
        for (int s = 0; s < 6; s++) b.nodes[n].next[s] = b.neighbour((int)n, s);
    // Layout: header, nodes, index list, polygons, vertices, normals.
    size_t idxCount = 0;
    for (const Node& n : b.nodes) idxCount += n.polys.size();
    if (idxCount > 0xFFFFFFFFu / 2) throw std::runtime_error("index list too long");
    // Offsets from the block's start; only the 2-byte index list needs padding to reach a multiple
    // of 4. One triangle at depth 0 gives indices at 112, polygons at 116, vertices at 136,
    // normals at 172 and an end of 184.
    const size_t oNodes = 0x30, oIdx = oNodes + 64 * b.nodes.size(), oPolys = (oIdx + 2 * idxCount + 3) & ~size_t(3),
                 oVtx = oPolys + 20 * polys.size(), oNml = oVtx + 12 * verts.size(), end = oNml + 12 * nmls.size();
    std::vector<uint8_t> o(end, 0);
    put32(o, 0x00, 0x4F545245);
    o[4] = 1, o[5] = 2, o[6] = 2, o[7] = 0;
    put32(o, 0x08, (uint32_t)oNodes);
    put32(o, 0x0c, (uint32_t)b.nodes.size());
    put32(o, 0x10, (uint32_t)oIdx);
    put32(o, 0x14, (uint32_t)oPolys);
    put32(o, 0x18, (uint32_t)polys.size());
    put32(o, 0x1c, (uint32_t)oVtx);
    put32(o, 0x20, (uint32_t)verts.size());
    put32(o, 0x24, (uint32_t)oNml);
    put32(o, 0x28, (uint32_t)nmls.size());
    // Running position in the index list. Each node records it before adding its own entries, so
    // leaves with 3 and then 2 polygons start at 0 and 3.
    size_t first = 0;
    for (size_t i = 0; i < b.nodes.size(); i++) {
        const Node& n = b.nodes[i];
        const size_t at = oNodes + 64 * i;
        put32(o, at + 4, (uint32_t)n.polys.size());
        for (int k = 0; k < 3; k++) putf(o, at + 8 + 4 * k, (float)n.box.mn[k]), putf(o, at + 0x14 + 4 * k, (float)n.box.mx[k]);
        put32(o, at + 0x20, (uint32_t)(n.polys.empty() ? 0 : first));
        for (int c = 0; c < 8; c++) put16(o, at + 0x24 + 2 * c, (uint16_t)n.child[c]);
        for (int s = 0; s < 6; s++) put16(o, at + 0x34 + 2 * s, (uint16_t)n.next[s]);
        for (uint16_t p : n.polys) put16(o, oIdx + 2 * first++, p);
    }
    for (size_t i = 0; i < polys.size(); i++) {
        const size_t at = oPolys + 20 * i;
        for (int k = 0; k < 3; k++) put16(o, at + 4 + 2 * k, (uint16_t)polys[i].v[k]);
        put16(o, at + 0x0a, (uint16_t)polys[i].n);
        putf(o, at + 0x0c, polys[i].d);
        put32(o, at + 0x10, polys[i].attr);
    }
    for (size_t i = 0; i < verts.size(); i++)
        for (int k = 0; k < 3; k++) putf(o, oVtx + 12 * i + 4 * k, verts[i][k]);
    for (size_t i = 0; i < nmls.size(); i++)
        for (int k = 0; k < 3; k++) putf(o, oNml + 12 * i + 4 * k, nmls[i][k]);
    return o;
}

}  // namespace octb
