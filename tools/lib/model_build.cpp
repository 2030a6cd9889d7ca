// Model builder: description text to a glTF 2.0 binary.
#include "tools/lib/model_build.h"
#include "tools/lib/octree_build.h"

#include <png.h>
#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace mdlb {

namespace {

// Ends the work by exception; the callers add no recovery, so the first bad line of the text stops
// the whole parse. Being noreturn, it lets the lookup lambdas of parseModelDesc end in a call to
// it without a return value.
[[noreturn]] void bad(int line, const std::string& m) {
    throw std::runtime_error("line " + std::to_string(line) + ": " + m);
}

// Rotation x, then y, then z, in degrees, as a quaternion (x, y, z, w).
void quatOf(V3 d, float q[4]) {
    // Half of the degree-to-radian factor, since a quaternion holds the sine and cosine of half
    // the angle. A turn of 90 about x gives sx = cx = 0.7071 and so (0.7071, 0, 0, 0.7071).
    const double k = M_PI / 360.0;
    const double cx = std::cos(d.x * k), sx = std::sin(d.x * k), cy = std::cos(d.y * k), sy = std::sin(d.y * k),
                 cz = std::cos(d.z * k), sz = std::sin(d.z * k);
    // qz * qy * qx
    q[0] = (float)(sx * cy * cz - cx * sy * sz);
    q[1] = (float)(cx * sy * cz + sx * cy * sz);
    q[2] = (float)(cx * cy * sz - sx * sy * cz);
    q[3] = (float)(cx * cy * cz + sx * sy * sz);
}

// Turns v in place by the same x, y, z order as quatOf, so that geometry baked here agrees with
// rotations exported as quaternions. Changing the order in one of the two would break that.
// Example: d = (0, 90, 0) takes (1, 0, 0) to (0, 0, -1).
void rotate(V3 d, V3& v) {
    const double k = M_PI / 180.0;
    double x = v.x, y = v.y, z = v.z;
    double c = std::cos(d.x * k), s = std::sin(d.x * k);
    double y1 = y * c - z * s, z1 = y * s + z * c;
    // The new y and z are assigned together after both are computed, because each needs the old
    // value of the other. The y and z turns below follow the same pattern.
    y = y1, z = z1;
    c = std::cos(d.y * k), s = std::sin(d.y * k);
    double x2 = x * c + z * s, z2 = -x * s + z * c;
    x = x2, z = z2;
    c = std::cos(d.z * k), s = std::sin(d.z * k);
    double x3 = x * c - y * s, y3 = x * s + y * c;
    v = V3{(float)x3, (float)y3, (float)z};
}

// Collects the bytes of the file's single binary buffer and registers views and accessors in the
// model as it goes. m must be set before the first call and outlive this object. Indices returned
// stay valid because nothing is removed from the lists.
struct Buf {
    std::vector<unsigned char> data;
    tinygltf::Model* m;
    // Appends n bytes as a new buffer view and returns its index. The offset is taken after the
    // padding loop: with 10 bytes present, two zeros are added and the view starts at 12. glTF
    // wants accessor data aligned to its component size, and 4 covers the floats, shorts and bytes
    // written here.
    int add(const void* p, size_t n, int target) {
        while (data.size() % 4) data.push_back(0);
        tinygltf::BufferView bv;
        bv.buffer = 0;
        bv.byteOffset = data.size();
        bv.byteLength = n;
        // A target of 0 leaves the field unset, as for images, animation data and bind matrices,
        // which are neither vertex nor index data.
        if (target) bv.target = target;
        data.insert(data.end(), (const unsigned char*)p, (const unsigned char*)p + n);
        m->bufferViews.push_back(bv);
        return (int)m->bufferViews.size() - 1;
    }
    // Stores count tightly packed elements in a view of their own and returns the accessor's
    // index. elemBytes has to match comp and type, for instance 12 for a VEC3 of floats; nothing
    // here checks it. mn and mx stay empty except where glTF demands bounds: positions and key
    // times.
    int accessor(const void* p, size_t count, int comp, int type, size_t elemBytes, int target,
                 const std::vector<double>& mn = {}, const std::vector<double>& mx = {}) {
        tinygltf::Accessor a;
        a.bufferView = add(p, count * elemBytes, target);
        a.componentType = comp;
        a.type = type;
        a.count = count;
        a.minValues = mn;
        a.maxValues = mx;
        m->accessors.push_back(a);
        return (int)m->accessors.size() - 1;
    }
};

// Model-space matrices of the nodes (rest pose), for the skin's inverse bind matrices.
void restWorld(const Model& md, std::vector<std::array<float, 16>>& w) {
    // Sized up front so that a child can read its parent's finished matrix by index while the loop
    // runs.
    w.resize(md.nodes.size());
    for (size_t i = 0; i < md.nodes.size(); i++) {
        const Node& n = md.nodes[i];
        float q[4];
        quatOf(n.rotDeg, q);
        const float x = q[0], y = q[1], z = q[2], s = q[3];
        // Rotation matrix of the unit quaternion with the translation in the last four entries.
        // The initialiser looks transposed on the page because each source row is one column of
        // the matrix.
        float l[16] = {1 - 2 * (y * y + z * z), 2 * (x * y + s * z), 2 * (x * z - s * y), 0,
                       2 * (x * y - s * z), 1 - 2 * (x * x + z * z), 2 * (y * z + s * x), 0,
                       2 * (x * z + s * y), 2 * (y * z - s * x), 1 - 2 * (x * x + y * y), 0,
                       n.t.x, n.t.y, n.t.z, 1};  // column-major
        // A root's local matrix already is its model-space matrix.
        if (n.parent < 0) {
            std::memcpy(w[i].data(), l, sizeof l);
            continue;
        }
        // Relies on the parent standing before the child in the list, otherwise its matrix would
        // not be filled in yet. The parser guarantees this, because a node line can name only a
        // parent already defined.
        const auto& p = w[n.parent];
        for (int c = 0; c < 4; c++)
            for (int r = 0; r < 4; r++) {
                float v = 0;
                // World = parent * local. With column-major storage, row r of column c lies at c *
                // 4 + r, so this sums row r of the parent against column c of the local matrix.
                for (int k = 0; k < 4; k++) v += p[k * 4 + r] * l[c * 4 + k];
                w[i][c * 4 + r] = v;
            }
    }
}

// Inverse of a rigid column-major matrix (rotation and translation only).
std::array<float, 16> invRigid(const std::array<float, 16>& m) {
    std::array<float, 16> o{};
    // The inverse of a pure rotation is its transpose. This would be wrong with scale, which the
    // nodes do not have.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) o[c * 4 + r] = m[r * 4 + c];
    // The translation becomes -(R transposed * t), using the rotation part just written, so this
    // must follow the loop above. For an unrotated node at (0, 10, 0) the result is (0, -10, 0).
    for (int r = 0; r < 3; r++) o[12 + r] = -(o[r] * m[12] + o[4 + r] * m[13] + o[8 + r] * m[14]);
    o[15] = 1;
    return o;
}

// Applies rotation and translation, for positions. The bottom row is taken to be 0 0 0 1 and is
// not read.
V3 mulPoint(const std::array<float, 16>& m, V3 p) {
    return V3{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
              m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}
// Rotation without the translation, for normals. With no scale in the matrices a unit normal stays
// a unit normal, so nothing is renormalised.
V3 mulDir(const std::array<float, 16>& m, V3 p) {
    return V3{m[0] * p.x + m[4] * p.y + m[8] * p.z, m[1] * p.x + m[5] * p.y + m[9] * p.z, m[2] * p.x + m[6] * p.y + m[10] * p.z};
}

// Vertices of a box (24, outward normals, counter-clockwise from outside) or a quad (4, +y).
// Texture coordinates run 0-1 across each face.
void partGeometry(const Part& p, std::vector<V3>& pos, std::vector<V3>& nrm, std::vector<unsigned short>& idx,
                  std::vector<float>& uv) {
    // Appends one face as a grid of d * d cells: n is the normal, u and v the half-extents along
    // the face, c its centre, all before the part's own rotation. The index order below needs u x
    // v to point along -n; the calls in this function all keep to that, and a new face must too.
    auto face = [&](V3 n, V3 u, V3 v, V3 c) {
        // Index of this face's first vertex, so that the faces of several parts can share one set
        // of arrays. It has 16 bits: a box of div 64 takes 6 * 65 * 65 = 25350 vertices and three
        // of them pass the limit, which writeGlb rejects after gathering a group.
        unsigned short b = (unsigned short)pos.size();
        // Values below 1 count as an undivided face.
        const int d = p.div < 1 ? 1 : p.div;
        V3 nn = n;
        rotate(p.rotDeg, nn);
        for (int j = 0; j <= d; j++)
            for (int i = 0; i <= d; i++) {
                // Grid steps mapped to -1 .. 1; d = 2 gives -1, 0 and 1. Both ends are hit
                // exactly, so neighbouring faces meet at their edges.
                const float a = -1.0f + 2.0f * i / d, e = -1.0f + 2.0f * j / d;
                V3 q{c.x + u.x * a + v.x * e, c.y + u.y * a + v.y * e, c.z + u.z * a + v.z * e};
                // The part turns about its own centre first and is moved to its place afterwards.
                // Swapping the two would swing it around the node's origin.
                rotate(p.rotDeg, q);
                pos.push_back(V3{q.x + p.at.x, q.y + p.at.y, q.z + p.at.z});
                nrm.push_back(nn);
                uv.push_back((a + 1.0f) / 2.0f);
                uv.push_back((e + 1.0f) / 2.0f);
            }
        for (int j = 0; j < d; j++)
            for (int i = 0; i < d; i++) {
                // Corners of one cell, q0 to q3 going round it. Rows are d + 1 vertices long: with
                // b = 0, d = 2, i = 0 and j = 1 they are q0 = 3, q1 = 4, q2 = 7, q3 = 6.
                const unsigned short q0 = (unsigned short)(b + j * (d + 1) + i), q1 = (unsigned short)(q0 + 1),
                                     q3 = (unsigned short)(q0 + d + 1), q2 = (unsigned short)(q3 + 1);
                // Two triangles sharing the diagonal q0-q2. For the +y face, (q2 - q0) x (q1 - q0)
                // points along +y, which makes the outside the front.
                for (unsigned short k : {q0, q2, q1, q0, q3, q2}) idx.push_back(k);
            }
    };
    // Half sizes, so that size is the full edge length and the part is centred on its position.
    const float hx = p.size.x / 2, hy = p.size.y / 2, hz = p.size.z / 2;
    // A quad is a single face through the part's centre, so size.y has no effect on it.
    if (p.quad) {
        face({0, 1, 0}, {hx, 0, 0}, {0, 0, hz}, {0, 0, 0});
        return;
    }
    face({0, 1, 0}, {hx, 0, 0}, {0, 0, hz}, {0, hy, 0});
    face({0, -1, 0}, {hx, 0, 0}, {0, 0, -hz}, {0, -hy, 0});
    face({1, 0, 0}, {0, 0, hz}, {0, hy, 0}, {hx, 0, 0});
    face({-1, 0, 0}, {0, 0, -hz}, {0, hy, 0}, {-hx, 0, 0});
    face({0, 0, 1}, {hx, 0, 0}, {0, -hy, 0}, {0, 0, hz});
    face({0, 0, -1}, {-hx, 0, 0}, {0, -hy, 0}, {0, 0, -hz});
}

// Paints the texture into an RGBA pixel array and encodes it as PNG in memory. Explicit pixels
// take precedence over the plain or checkered colour.
std::vector<unsigned char> pngOf(const Texture& t) {
    std::vector<unsigned char> px((size_t)t.w * t.h * 4);
    for (int y = 0; y < t.h; y++)
        for (int x = 0; x < t.w; x++) {
            // The parity of the square's column plus row picks the colour. With squares of 8,
            // pixel (8, 0) gives 1 + 0 and takes color2, while (8, 8) gives 1 + 1 and takes color
            // again. A checker of 0 leaves one plain colour and also keeps the division from being
            // reached.
            const bool second = t.checker > 0 && ((x / t.checker + y / t.checker) & 1);
            for (int c = 0; c < 4; c++) px[((size_t)y * t.w + x) * 4 + c] = (unsigned char)(second ? t.color2[c] : t.color[c]);
            // Pixels are used when there is exactly one per texel; any other count falls back to
            // the painted colour. Red sits in the top byte: 0x11223344 becomes the bytes 11 22 33
            // 44.
            if (t.rgba.size() == (size_t)t.w * t.h)
                for (int c = 0; c < 4; c++) px[((size_t)y * t.w + x) * 4 + c] = (unsigned char)(t.rgba[(size_t)y * t.w + x] >> (24 - 8 * c));
        }
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    pi.width = (png_uint_32)t.w, pi.height = (png_uint_32)t.h;
    pi.format = PNG_FORMAT_RGBA;
    png_alloc_size_t n = 0;
    // With no memory given, libpng only reports the size needed in n. The second call then writes
    // into a buffer of that size.
    if (!png_image_write_to_memory(&pi, nullptr, &n, 0, px.data(), 0, nullptr)) throw std::runtime_error("texture " + t.name + ": PNG writer failed");
    std::vector<unsigned char> out(n);
    if (!png_image_write_to_memory(&pi, out.data(), &n, 0, px.data(), 0, nullptr)) throw std::runtime_error("texture " + t.name + ": PNG writer failed");
    // The second call sets n to the bytes really written, so the buffer is cut to that.
    out.resize(n);
    return out;
}

// A curve becomes a list of flat lists, the frame first and the key's values behind it: a colour
// key at frame 10 reads [10, r, g, b, a]. Readers tell the number of values from the length of the
// inner list.
tinygltf::Value curveValue(const Curve& c) {
    tinygltf::Value::Array keys;
    for (const VKey& k : c) {
        tinygltf::Value::Array a{tinygltf::Value((double)k.frame)};
        for (float v : k.v) a.push_back(tinygltf::Value((double)v));
        keys.push_back(tinygltf::Value(a));
    }
    return tinygltf::Value(keys);
}
// An object with one curve per name, used for node, material and colour target names alike.
tinygltf::Value curvesValue(const std::map<std::string, Curve>& m) {
    tinygltf::Value::Object o;
    for (const auto& [k, c] : m) o[k] = curveValue(c);
    return tinygltf::Value(o);
}

// The scene animations as the root's extras.
tinygltf::Value scenesValue(const std::vector<SceneAnim>& scenes) {
    // Each animation becomes an object with name, frames and policy, plus one list per kind of
    // object it has. A kind without objects gets no entry.
    tinygltf::Value::Array list;
    for (const SceneAnim& sa : scenes) {
        tinygltf::Value::Object a;
        a["name"] = tinygltf::Value(sa.name);
        a["frames"] = tinygltf::Value((double)sa.frames);
        a["policy"] = tinygltf::Value(std::string(sa.loop ? "loop" : "once"));
        std::map<std::string, tinygltf::Value::Array> groups;
        for (const SceneObj& o : sa.objs) {
            tinygltf::Value::Object v;
            v["ref"] = tinygltf::Value(o.ref);
            // The one mode field serves two kinds: aim or rot for a camera, the fog curve for fog.
            // Lights and ambients write neither.
            if (o.kind == "camera") v["mode"] = tinygltf::Value(o.mode);
            if (o.kind == "fog") v["type"] = tinygltf::Value(o.mode);
            // Curves lie beside ref, mode and type in the same object. The quantity names accepted
            // by skey do not clash with those three; a new one must not either.
            for (const auto& [k, c] : o.keys) v[k] = curveValue(c);
            // Cameras and lights go under plural names, ambient and fog under the kind itself.
            groups[o.kind == "camera" ? "cameras" : o.kind == "light" ? "lights" : o.kind].push_back(tinygltf::Value(v));
        }
        for (auto& [k, arr] : groups) a[k] = tinygltf::Value(arr);
        list.push_back(tinygltf::Value(a));
    }
    return tinygltf::Value(list);
}

}  // namespace

// Writes one File as a binary glTF: textures first, then for each model a scene with its nodes,
// materials, meshes, skin and animations. What glTF has no place for goes into extras. All models
// share the global lists, so model-local indices are shifted by a base before use. Throws on
// unknown names, exceeded limits and writer failures.
std::vector<unsigned char> writeGlb(const File& f) {
    tinygltf::Model m;
    m.asset.version = "2.0";
    m.asset.generator = "mkmodel";
    Buf buf{{}, &m};
    for (const Texture& t : f.textures) {
        std::vector<unsigned char> png = pngOf(t);
        tinygltf::Image im;
        im.name = t.name;
        im.mimeType = "image/png";
        // Images are embedded as buffer views, so the result needs no files beside it.
        im.bufferView = buf.add(png.data(), png.size(), 0);
        m.images.push_back(im);
        tinygltf::Texture gt;
        gt.name = t.name;
        // Images and textures are pushed in step, so a texture has the same index in f.textures,
        // m.images and m.textures. Both texIndex and the pattern keys, which store a position in
        // the file's texture list, depend on it.
        gt.source = (int)m.images.size() - 1;
        m.textures.push_back(gt);
    }
    auto texIndex = [&](const std::string& n) {
        for (size_t i = 0; i < f.textures.size(); i++)
            if (f.textures[i].name == n) return (int)i;
        throw std::runtime_error("no texture " + n);
    };
    tinygltf::Value::Object rootExtras;
    tinygltf::Value::Array extraAnims;  // visibility, colour and pattern animations (FORMAT.md)
    if (!f.scenes.empty()) rootExtras["scene_anim"] = scenesValue(f.scenes);
    for (const Model& md : f.models) {
        tinygltf::Scene sc;
        sc.name = md.name;
        // Index of this model's first node in the file. Nodes are pushed in model order, so model
        // node i is base + i from here on.
        const int base = (int)m.nodes.size();
        for (const Node& n : md.nodes) {
            tinygltf::Node gn;
            gn.name = n.name;
            gn.translation = {n.t.x, n.t.y, n.t.z};
            float q[4];
            quatOf(n.rotDeg, q);
            gn.rotation = {q[0], q[1], q[2], q[3]};
            // Core glTF nodes have no visibility flag, so a hidden node is marked in its extras.
            // Visible nodes get no entry.
            if (!n.visible) {
                tinygltf::Value::Object o;
                o["visible"] = tinygltf::Value(false);
                gn.extras = tinygltf::Value(o);
            }
            m.nodes.push_back(gn);
        }
        // Nodes without a parent become roots of the scene; the others are listed under their
        // parent, as glTF stores the hierarchy downwards.
        for (size_t i = 0; i < md.nodes.size(); i++) {
            if (md.nodes[i].parent < 0) sc.nodes.push_back(base + (int)i);
            else m.nodes[base + md.nodes[i].parent].children.push_back(base + (int)i);
        }
        // Turns the material number of a part into an index in the whole file, as base does for
        // nodes.
        const int matBase = (int)m.materials.size();
        for (const Material& mt : md.mats) {
            tinygltf::Material gm;
            gm.name = mt.name;
            gm.pbrMetallicRoughness.baseColorFactor = {mt.color[0], mt.color[1], mt.color[2], mt.color[3]};
            gm.doubleSided = mt.doubleSided;
            // Other passes keep glTF's default alpha mode, OPAQUE; the exact pass name is kept in
            // the extras below.
            if (mt.pass == "xlu") gm.alphaMode = "BLEND";
            if (!mt.tex.empty()) gm.pbrMetallicRoughness.baseColorTexture.index = texIndex(mt.tex);
            // Material settings without a glTF field, written for each material whether or not
            // they differ from the defaults.
            tinygltf::Value::Object o;
            o["tev"] = tinygltf::Value(mt.tev);
            o["pass"] = tinygltf::Value(mt.pass);
            o["falloff"] = tinygltf::Value(mt.falloff);
            o["lit"] = tinygltf::Value(mt.lit);
            o["fog"] = tinygltf::Value(mt.fog);
            o["dstalpha"] = tinygltf::Value(mt.dstalpha);
            auto arr = [](const int* c) {
                tinygltf::Value::Array a;
                for (int i = 0; i < 4; i++) a.push_back(tinygltf::Value(c[i]));
                return tinygltf::Value(a);
            };
            o["color0"] = arr(mt.color0);
            o["color1"] = arr(mt.color1);
            gm.extras = tinygltf::Value(o);
            m.materials.push_back(gm);
        }
        std::vector<std::array<float, 16>> world;
        restWorld(md, world);
        // Parts grouped by (material, skinned, node) into one primitive each.
        bool anySkin = false;
        // Parts that are not drawn do not count, so a collision part marked skin causes no skin to
        // be written.
        for (const Part& p : md.parts) anySkin |= p.skin && p.draw;
        // Indexed by model node number. The parser allows 250 nodes per model, which keeps the
        // index inside the array.
        tinygltf::Mesh rigidMeshes[256];
        tinygltf::Mesh skinMesh;
        skinMesh.name = md.name + "_skin";
        // The key -1 gathers the skinned parts of all nodes into one mesh, since their joints are
        // stored per vertex. Rigid parts stay apart by node, because each node moves its own mesh.
        std::map<std::pair<int, int>, std::vector<const Part*>> groups;  // (node or -1 skinned, mat)
        for (const Part& p : md.parts)
            if (p.draw) groups[{p.skin ? -1 : p.node, p.mat}].push_back(&p);
        for (auto& [key, parts] : groups) {
            std::vector<V3> pos, nrm;
            std::vector<unsigned short> idx;
            std::vector<unsigned char> joints;
            std::vector<float> weights, uv;
            for (const Part* p : parts) {
                // The arrays hold the whole group; from marks where this part's vertices begin, so
                // that the transform below touches each vertex once.
                size_t from = pos.size();
                partGeometry(*p, pos, nrm, idx, uv);
                for (size_t v = from; v < pos.size(); v++) {
                    // Rigid vertices stay in the space of their node, whose transform places them
                    // when drawn.
                    if (!p->skin) continue;
                    // skinned vertices are stored in model space at rest
                    pos[v] = mulPoint(world[p->node], pos[v]);
                    nrm[v] = mulDir(world[p->node], nrm[v]);
                    // A single joint with full weight, so a part follows its node rigidly although
                    // it is in the skinned mesh. The joint number is the model's node index and
                    // must fit a byte, which the limit of 250 nodes ensures.
                    joints.insert(joints.end(), {(unsigned char)p->node, 0, 0, 0});
                    weights.insert(weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
                }
            }
            // Index 65535 is reserved in glTF for primitive restart, so 65535 vertices with a
            // highest index of 65534 are the most allowed. The check comes after the geometry,
            // when indices may already have wrapped, but before they are written.
            if (pos.size() > 65535)
                throw std::runtime_error("model " + md.name + ": more than 65535 vertices of one material on one node");
            // glTF requires bounds for POSITION. The start values lie far outside the range of
            // parsed coordinates, so the first vertex replaces them.
            std::vector<double> mn{1e30, 1e30, 1e30}, mx{-1e30, -1e30, -1e30};
            for (V3 v : pos) {
                const float c[3] = {v.x, v.y, v.z};
                for (int k = 0; k < 3; k++) mn[k] = std::min(mn[k], (double)c[k]), mx[k] = std::max(mx[k], (double)c[k]);
            }
            tinygltf::Primitive pr;
            pr.mode = TINYGLTF_MODE_TRIANGLES;
            pr.material = matBase + key.second;
            pr.attributes["POSITION"] = buf.accessor(pos.data(), pos.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, 12, TINYGLTF_TARGET_ARRAY_BUFFER, mn, mx);
            pr.attributes["NORMAL"] = buf.accessor(nrm.data(), nrm.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, 12, TINYGLTF_TARGET_ARRAY_BUFFER);
            // Texture coordinates are always generated but written only if the material has a
            // texture.
            if (!md.mats[key.second].tex.empty())
                pr.attributes["TEXCOORD_0"] = buf.accessor(uv.data(), pos.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, 8, TINYGLTF_TARGET_ARRAY_BUFFER);
            if (key.first < 0) {
                pr.attributes["JOINTS_0"] = buf.accessor(joints.data(), pos.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4, 4, TINYGLTF_TARGET_ARRAY_BUFFER);
                pr.attributes["WEIGHTS_0"] = buf.accessor(weights.data(), pos.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, 16, TINYGLTF_TARGET_ARRAY_BUFFER);
            }
            // Indices count from the start of this group's vertices, matching the accessors
            // written just above.
            pr.indices = buf.accessor(idx.data(), idx.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, 2, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
            (key.first < 0 ? skinMesh : rigidMeshes[key.first]).primitives.push_back(pr);
        }
        // One mesh per node, with a primitive for each material used on it. Nodes that draw
        // nothing rigid get no mesh.
        for (size_t i = 0; i < md.nodes.size() && i < 256; i++) {
            if (rigidMeshes[i].primitives.empty()) continue;
            rigidMeshes[i].name = md.nodes[i].name;
            m.meshes.push_back(rigidMeshes[i]);
            m.nodes[base + i].mesh = (int)m.meshes.size() - 1;
        }
        if (anySkin) {
            // The skin: every node is a joint (joint index = model node index); the mesh hangs on the root.
            tinygltf::Skin sk;
            // Sixteen floats per joint, in the same order as sk.joints, because glTF pairs the two
            // by position. Each is the inverse of the node's rest matrix, so in the rest pose the
            // product of the two leaves a vertex where it was stored.
            std::vector<float> inv;
            for (size_t i = 0; i < md.nodes.size(); i++) {
                sk.joints.push_back(base + (int)i);
                auto w = invRigid(world[i]);
                inv.insert(inv.end(), w.begin(), w.end());
            }
            sk.inverseBindMatrices = buf.accessor(inv.data(), md.nodes.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, 64, 0);
            m.skins.push_back(sk);
            m.meshes.push_back(skinMesh);
            // The skinned mesh hangs on a node of its own after the skeleton.
            tinygltf::Node holder;
            holder.name = md.name + "_skin";
            holder.mesh = (int)m.meshes.size() - 1;
            holder.skin = (int)m.skins.size() - 1;
            // This adds a node that md.nodes does not have. The next model is still numbered
            // correctly because its base is read from m.nodes.size() afterwards.
            m.nodes.push_back(holder);
            sc.nodes.push_back((int)m.nodes.size() - 1);
        }
        m.scenes.push_back(sc);
        for (const Anim& an : md.anims) {
            tinygltf::Animation ga;
            ga.name = an.name;
            for (const Track& tr : an.tracks) {
                // Looks the track's node up by name within this model. The parser has checked the
                // name already, so the error concerns a File filled in another way.
                int node = -1;
                for (size_t i = 0; i < md.nodes.size(); i++)
                    if (md.nodes[i].name == tr.node) node = base + (int)i;
                if (node < 0) throw std::runtime_error("animation " + an.name + ": no node " + tr.node);
                // Writes one sampler and one channel for a key list, rotation as quaternions or
                // translation as vectors. An empty list adds nothing, so a track may have just one
                // of the two.
                auto channel = [&](const std::vector<Key>& keys, bool rot) {
                    if (keys.empty()) return;
                    std::vector<float> t, v;
                    for (const Key& k : keys) {
                        // Frames run at 30 per second and glTF counts seconds: frame 15 becomes
                        // 0.5.
                        t.push_back(k.frame / 30.0f);
                        if (rot) {
                            float q[4];
                            // q and -q are the same rotation, but interpolating between opposite
                            // signs goes the long way. From 0 to 350 degrees about x the second
                            // key is (0.087, 0, 0, -0.996); its product with the first is
                            // negative, so it is negated and the motion is 10 degrees backwards. A
                            // larger turn therefore needs keys less than 180 degrees apart.
                            quatOf(k.v, q);
                            // keep neighbouring keys in one hemisphere
                            if (v.size() >= 4 && q[0] * v[v.size() - 4] + q[1] * v[v.size() - 3] + q[2] * v[v.size() - 2] + q[3] * v[v.size() - 1] < 0)
                                for (float& c : q) c = -c;
                            v.insert(v.end(), q, q + 4);
                        } else {
                            v.insert(v.end(), {k.v.x, k.v.y, k.v.z});
                        }
                    }
                    // First and last key give the bounds, which holds because the keys are in
                    // ascending order; the parser enforces it. glTF requires them on a sampler's
                    // input.
                    double tmin = t.front(), tmax = t.back();
                    tinygltf::AnimationSampler s;
                    s.input = buf.accessor(t.data(), t.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR, 4, 0, {tmin}, {tmax});
                    s.output = buf.accessor(v.data(), keys.size(), TINYGLTF_COMPONENT_TYPE_FLOAT, rot ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, rot ? 16 : 12, 0);
                    s.interpolation = "LINEAR";
                    ga.samplers.push_back(s);
                    tinygltf::AnimationChannel c;
                    c.sampler = (int)ga.samplers.size() - 1;
                    c.target_node = node;
                    c.target_path = rot ? "rotation" : "translation";
                    ga.channels.push_back(c);
                };
                channel(tr.trans, false);
                channel(tr.rot, true);
            }
            tinygltf::Value::Object o;
            // Length and policy are not derivable from the channels: the last key may lie before
            // the end of the animation.
            o["frames"] = tinygltf::Value((double)an.frames);
            o["policy"] = tinygltf::Value(std::string(an.loop ? "loop" : "once"));
            // A negative contact means that there is none, and it is then left out.
            if (an.contact >= 0) o["contact"] = tinygltf::Value(an.contact);
            ga.extras = tinygltf::Value(o);
            // glTF does not allow an animation without channels. One that changes just visibility,
            // colours, patterns or texture transforms appears solely in the root's extras.
            if (!ga.channels.empty()) m.animations.push_back(ga);
            if (an.vis.empty() && an.pattern.empty() && an.color.empty() && an.srt.empty()) continue;
            // The same object is reused as the record for the root's extras. The frames and policy
            // stay, the contact frame does not belong there, and the name links the record to the
            // animation above.
            o.erase("contact");
            o["name"] = tinygltf::Value(an.name);
            if (!an.vis.empty()) o["visanm"] = curvesValue(an.vis);
            if (!an.pattern.empty()) o["texpat"] = curvesValue(an.pattern);
            if (!an.srt.empty()) o["texsrt"] = curvesValue(an.srt);
            if (!an.color.empty()) {
                tinygltf::Value::Object c;
                // Nested one level deeper than the others: material, then colour target, then the
                // curve.
                for (const auto& [mat, targets] : an.color) c[mat] = curvesValue(targets);
                o["matclr"] = tinygltf::Value(c);
            }
            extraAnims.push_back(tinygltf::Value(o));
        }
    }
    // Counted over all models of the file, not for each one.
    if (extraAnims.size() > 256) throw std::runtime_error("more than 256 visibility, colour or pattern animations in a file");
    if (!extraAnims.empty()) rootExtras["anim"] = tinygltf::Value(extraAnims);
    if (!rootExtras.empty()) m.extras = tinygltf::Value(rootExtras);
    if (!buf.data.empty()) {  // a binary chunk of no bytes is not valid
        // The file's only buffer, index 0, which the views have named since they were made. It is
        // filled last because each view adds to the bytes.
        tinygltf::Buffer b;
        b.data = buf.data;
        m.buffers.push_back(b);
    }
    tinygltf::TinyGLTF w;
    std::ostringstream os;
    // The flags ask for no pretty printing and for the binary form, that is JSON and data in one
    // stream.
    if (!w.WriteGltfSceneToStream(&m, os, false, true)) throw std::runtime_error("glb writer failed");
    const std::string s = os.str();
    return std::vector<unsigned char>(s.begin(), s.end());
}

// ---- the description -------------------------------------------------------------------------------
std::vector<File> parseModelText(const std::string& text) { return parseModelDesc(text).files; }

// Collects the collision triangles of all models placed by an octree, in world space. Geometry
// goes from node space to the model's rest pose, then through the rotation and position of the
// use. Animation and the skin option play no part. A model may be used several times and is then
// added once for each use.
std::vector<ColliTri> collisionTriangles(const Desc& d, const OctreeDesc& o) {
    std::vector<ColliTri> out;
    for (const Use& u : o.uses) {
        // The search does not stop at a hit, so the last model of that name wins. That matters
        // after a `file ... like ...`, where the copy holds models of the same name and may have
        // added to them.
        const Model* md = nullptr;
        for (const File& f : d.files)
            for (const Model& m : f.models)
                if (m.name == u.model) md = &m;
        if (md == nullptr) throw std::runtime_error("octree " + o.name + ": no model " + u.model);
        std::vector<std::array<float, 16>> world;
        restWorld(*md, world);
        for (const Part& p : md->parts) {
            // Parts that are just drawn contribute nothing.
            if (!p.colli) continue;
            std::vector<V3> pos, nrm;
            std::vector<unsigned short> idx;
            std::vector<float> uv;
            partGeometry(p, pos, nrm, idx, uv);
            for (size_t v = 0; v < pos.size(); v++) {
                // The order is fixed: node matrix, rotation of the use, then its offset. Normals
                // take the same turns without the offset.
                pos[v] = mulPoint(world[p.node], pos[v]);
                nrm[v] = mulDir(world[p.node], nrm[v]);
                rotate(u.rotDeg, pos[v]);
                rotate(u.rotDeg, nrm[v]);
                pos[v] = V3{pos[v].x + u.at.x, pos[v].y + u.at.y, pos[v].z + u.at.z};
            }
            for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                ColliTri t;
                t.v[0] = pos[idx[i]], t.v[1] = pos[idx[i + 1]], t.v[2] = pos[idx[i + 2]];
                t.attr = p.attr;
                // front side towards the face's normal
                const V3 a = t.v[0], b = t.v[1], c = t.v[2], n = nrm[idx[i]];
                // The cross product of two edges gives the side the winding faces. A quad with
                // size.x = -4 has hx = -2, which reverses the winding while the normal stays +y;
                // the product with the normal is then negative and swapping two corners puts it
                // right.
                const V3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
                const V3 x{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
                if (x.x * n.x + x.y * n.y + x.z * n.z < 0) std::swap(t.v[1], t.v[2]);
                out.push_back(t);
            }
        }
    }
    return out;
}

// Reads the text line by line: the first word picks the branch, and the rest of the line is read
// by the small lambdas below. Lines build on what came before, adding to the last file, model,
// octree, animation or scene animation. Names of nodes, materials and textures must be defined
// before use. Throws with the line number at the first error.
Desc parseModelDesc(const std::string& text) {
    Desc desc;
    std::vector<File>& files = desc.files;
    std::istringstream in(text);
    std::string line;
    int ln = 0;
    // The animation and scene animation that key lines add to; at most one is set. They point into
    // vectors inside files, so they are cleared or set again wherever a push_back could move their
    // target, and a new branch that grows those vectors must do the same.
    Anim* anim = nullptr;
    SceneAnim* scene = nullptr;
    // The model being built is the last one of the last file. Fetched anew on each call, since
    // references do not survive a push_back.
    auto model = [&]() -> Model& {
        if (files.empty() || files.back().models.empty()) bad(ln, "no model yet");
        return files.back().models.back();
    };
    // Finds nodes defined so far in the current model. That is what forces parents to come before
    // children, on which restWorld relies.
    auto nodeIndex = [&](const std::string& n) {
        Model& md = model();
        for (size_t i = 0; i < md.nodes.size(); i++)
            if (md.nodes[i].name == n) return (int)i;
        bad(ln, "no node " + n);
    };
    auto matIndex = [&](const std::string& n) {
        Model& md = model();
        for (size_t i = 0; i < md.mats.size(); i++)
            if (md.mats[i].name == n) return (int)i;
        bad(ln, "no material " + n);
    };
    while (std::getline(in, line)) {
        ln++;
        // Cut before the character check, so comments may hold any characters, while no name can
        // contain '#'.
        if (auto h = line.find('#'); h != std::string::npos) line.resize(h);
        // A carriage return is let through for text with CRLF line ends; the stream extraction
        // below skips it as white space.
        for (unsigned char c : line)
            if ((c < 0x20 && c != '\t' && c != '\r') || c > 0x7E) bad(ln, "names and numbers are printable ASCII");
        std::istringstream ls(line);
        std::string kw;
        if (!(ls >> kw)) continue;
        // The test is phrased as "not within range" so that a NaN fails it as well. The bound also
        // lets callers cast to int without overflow, and a float holds whole numbers of that size
        // exactly.
        auto num = [&]() {
            float v;
            if (!(ls >> v)) bad(ln, "number expected");
            if (!(v >= -1e7f && v <= 1e7f)) bad(ln, "numbers run from -10000000 to 10000000");
            return v;
        };
        // Key frames: from 0 on, never before the curve's previous key.
        auto frameAfter = [&](float prev) {
            // An empty curve is passed as 0. A frame equal to the previous one is accepted, an
            // earlier one is not.
            const float f = num();
            if (f < 0.0f || f < prev) bad(ln, "key frames start at 0 and go forwards");
            return f;
        };
        auto v3 = [&]() { V3 v; v.x = num(), v.y = num(), v.z = num(); return v; };
        // Four components including alpha, on a scale of 0 to 255. Used where the range is fixed;
        // the color option of a material goes through num and has no such limit.
        auto color4 = [&]() {
            std::vector<float> c(4);
            for (float& x : c) {
                x = num();
                if (x < 0 || x > 255) bad(ln, "colours run 0-255");
            }
            return c;
        };
        auto word = [&](const char* what) {
            std::string w;
            if (!(ls >> w)) bad(ln, std::string(what) + " expected");
            return w;
        };
        if (kw == "file") {
            File f;
            if (!(ls >> f.name)) bad(ln, "file name expected");
            // `like OTHER.glb`: the file starts as a copy of an earlier one, and what follows adds to
            // its last model.
            std::string like;
            if (ls >> like) {
                std::string other;
                if (like != "like" || !(ls >> other)) bad(ln, "file NAME.glb [like OTHER.glb] expected");
                const File* src = nullptr;
                // The copy is made before the new file is pushed, because src points into files
                // and the push may move them.
                for (const File& g : files)
                    if (g.name == other) src = &g;
                if (src == nullptr) bad(ln, "no earlier file " + other);
                const std::string name = f.name;
                // The assignment replaces the name too, so it is saved before and put back after.
                f = *src;
                f.name = name;
            }
            files.push_back(f);
            anim = nullptr, scene = nullptr;
        } else if (kw == "model") {
            if (files.empty()) bad(ln, "model before file");
            Model md;
            if (!(ls >> md.name)) bad(ln, "model name expected");
            files.back().models.push_back(md);
            anim = nullptr, scene = nullptr;
        } else if (kw == "tex") {
            if (files.empty()) bad(ln, "tex before file");
            Texture t;
            t.name = word("texture name");
            // Fractions are dropped by the cast, so 64.9 gives 64, and the range is tested on the
            // result.
            t.w = (int)num(), t.h = (int)num();
            if (t.w < 1 || t.h < 1 || t.w > 1024 || t.h > 1024) bad(ln, "texture sides run 1-1024");
            std::vector<float> c = color4();
            for (int i = 0; i < 4; i++) t.color[i] = (int)c[i];
            std::string opt;
            while (ls >> opt) {
                if (opt != "checker") bad(ln, "unknown texture option " + opt);
                t.checker = (int)num();
                if (t.checker < 1) bad(ln, "checker squares of 1 pixel or more");
                c = color4();
                for (int i = 0; i < 4; i++) t.color2[i] = (int)c[i];
            }
            files.back().textures.push_back(t);
        } else if (kw == "srt") {
            if (!anim) bad(ln, kw + " outside an animation");
            std::string target = word("material");
            // Called for its error alone: an unknown material stops here instead of quietly
            // getting a curve.
            matIndex(target);
            Curve& curve = anim->srt[target];
            if (curve.size() >= 4096) bad(ln, "at most 4096 keys in a list");
            VKey k{frameAfter(curve.empty() ? 0.0f : curve.back().frame), {}};
            // Five values per key, kept in the order given and passed on to texsrt unchanged.
            for (int i = 0; i < 5; i++) k.v.push_back(num());
            curve.push_back(k);
        } else if (kw == "vis" || kw == "color" || kw == "pattern") {
            if (!anim) bad(ln, kw + " outside an animation");
            std::string target = word(kw == "vis" ? "node" : "material");
            if (kw == "vis") nodeIndex(target);
            else matIndex(target);
            std::string clr;
            if (kw == "color") {
                clr = word("colour target");
                // The colour targets accepted; the name becomes a key of the matclr record in the
                // output.
                static const char* const known[] = {"mat", "color0", "color1", "color2", "konst0", "konst1", "konst2", "konst3"};
                bool ok = false;
                for (const char* k : known) ok |= clr == k;
                if (!ok) bad(ln, "unknown colour target " + clr);
            }
            Curve& curve = kw == "vis" ? anim->vis[target] : kw == "color" ? anim->color[target][clr] : anim->pattern[target];
            if (curve.size() >= 4096) bad(ln, "at most 4096 keys in a list");
            VKey k{frameAfter(curve.empty() ? 0.0f : curve.back().frame), {}};
            if (kw == "vis") {
                // Any value but zero is stored as 1, so the curve holds just 0 and 1.
                k.v.push_back(num() != 0.0f ? 1.0f : 0.0f);
                curve.push_back(k);
            } else if (kw == "color") {
                k.v = color4();
                curve.push_back(k);
            } else {
                const std::string tn = word("texture name");
                int ti = -1;
                const auto& texs = files.back().textures;
                for (size_t i = 0; i < texs.size(); i++)
                    if (texs[i].name == tn) ti = (int)i;
                if (ti < 0) bad(ln, "no texture " + tn);
                // Stores the texture's position in the file's list, which writeGlb keeps as its
                // texture index. Inserting a texture before existing ones would shift such keys.
                k.v.push_back((float)ti);
                curve.push_back(k);
            }
        } else if (kw == "scene") {
            if (files.empty()) bad(ln, "scene before file");
            SceneAnim sa;
            sa.name = word("scene animation name");
            sa.frames = num();
            if (sa.frames < 1.0f || sa.frames > 100000.0f) bad(ln, "an animation has 1 to 100000 frames");
            if (files.back().scenes.size() >= 256) bad(ln, "at most 256 scene animations in a file");
            std::string opt;
            while (ls >> opt) {
                if (opt == "loop") sa.loop = true;
                else bad(ln, "unknown scene animation option " + opt);
            }
            // Scene animations belong to the file, not to a model, so one may stand before the
            // first model line.
            files.back().scenes.push_back(sa);
            scene = &files.back().scenes.back();
            anim = nullptr;
        } else if (kw == "camera" || kw == "light" || kw == "ambient" || kw == "fog") {
            if (!scene) bad(ln, kw + " outside a scene animation");
            SceneObj o;
            o.kind = kw;
            // The number by which skey lines find this object, together with its kind.
            o.ref = (int)num();
            if (o.ref < 0 || o.ref > 31) bad(ln, "reference numbers run 0-31");
            if (kw == "camera") {
                o.mode = word("aim or rot");
                if (o.mode != "aim" && o.mode != "rot") bad(ln, "aim or rot expected");
            } else if (kw == "fog") {
                o.mode = word("fog type");
                if (o.mode != "none" && o.mode != "linear" && o.mode != "exp" && o.mode != "exp2") bad(ln, "unknown fog type " + o.mode);
            }
            int same = 0;
            // Limits each kind separately: 32 cameras and 32 lights may stand side by side.
            for (const SceneObj& x : scene->objs) same += x.kind == kw;
            if (same >= 32) bad(ln, "at most 32 of a kind in a scene animation");
            scene->objs.push_back(o);
        } else if (kw == "skey") {
            if (!scene) bad(ln, "skey outside a scene animation");
            const std::string kind = word("camera, light, ambient or fog");
            const int ref = (int)num();
            const std::string what = word("quantity");
            SceneObj* obj = nullptr;
            for (SceneObj& o : scene->objs)
                if (o.kind == kind && o.ref == ref) obj = &o;
            if (!obj) bad(ln, "no " + kind + " " + std::to_string(ref) + " in this scene animation");
            // Number of values the quantity takes for this kind, with 0 meaning that the kind does
            // not have it. The line `skey camera 0 fovy 10 45` gives n = 1 and stores the value 45
            // at frame 10.
            int n = 0;
            if (kind == "camera") n = what == "pos" || what == "aim" || what == "rot" ? 3 : what == "twist" || what == "fovy" || what == "near" || what == "far" ? 1 : 0;
            else if (kind == "light") n = what == "enable" ? 1 : what == "color" ? 4 : what == "pos" || what == "dir" ? 3 : 0;
            else if (kind == "ambient") n = what == "color" ? 4 : 0;
            else if (kind == "fog") n = what == "color" ? 4 : what == "start" || what == "end" ? 1 : 0;
            if (!n) bad(ln, "a " + kind + " has no " + what);
            Curve& curve = obj->keys[what];
            if (curve.size() >= 4096) bad(ln, "at most 4096 keys in a list");
            VKey k{frameAfter(curve.empty() ? 0.0f : curve.back().frame), {}};
            // Four values mean a colour throughout the table above, so they get the 0-255 check. A
            // new quantity of four other values would need its own case.
            if (n == 4) k.v = color4();
            else
                for (int i = 0; i < n; i++) k.v.push_back(num());
            curve.push_back(k);
        } else if (kw == "node") {
            Node n;
            std::string parent;
            if (!(ls >> n.name >> parent)) bad(ln, "node NAME PARENT expected");
            // A dash makes a root; any other name must be a node already defined.
            n.parent = parent == "-" ? -1 : nodeIndex(parent);
            n.t = v3();
            std::string opt;
            while (ls >> opt) {
                if (opt == "rot") n.rotDeg = v3();
                else if (opt == "hidden") n.visible = false;
                else bad(ln, "unknown node option " + opt);
            }
            // Keeps node numbers within the byte used for joints and the 256 meshes of writeGlb.
            if (model().nodes.size() >= 250) bad(ln, "too many nodes");
            model().nodes.push_back(n);
        } else if (kw == "mat") {
            Material mt;
            if (!(ls >> mt.name)) bad(ln, "material name expected");
            std::string opt;
            // Options come in any order, and each reads its own arguments from the line. An option
            // given twice takes the later values.
            while (ls >> opt) {
                if (opt == "color") for (float& c : mt.color) c = num();
                else if (opt == "tev") ls >> mt.tev;
                else if (opt == "xlu") mt.pass = "xlu";
                else if (opt == "falloff") mt.falloff = true;
                else if (opt == "unlit") mt.lit = false;
                else if (opt == "fog") mt.fog = true;
                else if (opt == "dstalpha") mt.dstalpha = true;
                else if (opt == "twosided") mt.doubleSided = true;
                else if (opt == "color0") for (int& c : mt.color0) c = (int)num();
                else if (opt == "color1") for (int& c : mt.color1) c = (int)num();
                else if (opt == "tex") mt.tex = word("texture name");
                else bad(ln, "unknown material option " + opt);
            }
            model().mats.push_back(mt);
        } else if (kw == "box" || kw == "quad" || kw == "cbox" || kw == "cquad") {
            Part p;
            p.quad = kw == "quad" || kw == "cquad";
            std::string node, mat;
            auto attr = [&]() {
                std::string a;
                if (!(ls >> a)) bad(ln, "attribute expected");
                size_t used = 0;
                unsigned long v = 0;
                try {
                    // Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0: 16, 0x10
                    // and 020 are the same.
                    v = std::stoul(a, &used, 0);
                } catch (const std::exception&) {
                    used = 0;
                }
                // The whole word must have been used: for 12x just two of three characters are,
                // which is an error. A failed conversion sets used to 0 and ends here too, as the
                // word is not empty.
                if (used != a.size() || v > 0xFFFFFFFFul) bad(ln, "bad attribute " + a);
                return (unsigned)v;
            };
            // The c forms are collision shapes that are not drawn, so they take an attribute in
            // place of a material.
            if (kw[0] == 'c') {
                if (!(ls >> node)) bad(ln, kw + " NODE ATTR expected");
                p.node = nodeIndex(node);
                p.draw = false;
                p.colli = true;
                p.attr = attr();
            } else {
                if (!(ls >> node >> mat)) bad(ln, kw + " NODE MATERIAL expected");
                p.node = nodeIndex(node);
                p.mat = matIndex(mat);
            }
            p.size = v3();
            std::string opt;
            // On a drawn part, colli ATTR makes the same shape serve for collision too. On the c
            // forms it is rejected as an unknown option.
            while (ls >> opt) {
                if (opt == "at") p.at = v3();
                else if (opt == "rot") p.rotDeg = v3();
                else if (opt == "skin") p.skin = true;
                else if (opt == "div") {
                    p.div = (int)num();
                    if (p.div < 1 || p.div > 64) bad(ln, "div runs 1-64");
                }
                else if (opt == "colli" && p.draw) p.colli = true, p.attr = attr();
                else bad(ln, "unknown part option " + opt);
            }
            model().parts.push_back(p);
        } else if (kw == "octree") {
            OctreeDesc o;
            if (!(ls >> o.name)) bad(ln, "octree file name expected");
            std::string opt;
            while (ls >> opt) {
                if (opt == "depth") o.depth = (int)num();
                else bad(ln, "unknown octree option " + opt);
            }
            // Tested after the options, so a default depth passes through the same check.
            if (o.depth < 0 || o.depth > 5) bad(ln, "octree depth 0-5 expected");
            desc.octrees.push_back(o);
            anim = nullptr;
        } else if (kw == "use") {
            if (desc.octrees.empty()) bad(ln, "use before octree");
            Use u;
            if (!(ls >> u.model)) bad(ln, "use MODEL expected");
            std::string opt;
            while (ls >> opt) {
                if (opt == "at") u.at = v3();
                else if (opt == "rot") u.rotDeg = v3();
                else bad(ln, "unknown use option " + opt);
            }
            // The model name is not looked up here but in collisionTriangles, so a use may name a
            // model defined further down.
            desc.octrees.back().uses.push_back(u);
        } else if (kw == "anim") {
            Anim a;
            if (!(ls >> a.name)) bad(ln, "animation name expected");
            a.frames = num();
            if (a.frames < 1.0f || a.frames > 100000.0f) bad(ln, "an animation has 1 to 100000 frames");
            std::string opt;
            while (ls >> opt) {
                if (opt == "loop") a.loop = true;
                else if (opt == "contact") a.contact = (int)num();
                else bad(ln, "unknown animation option " + opt);
            }
            model().anims.push_back(a);
            // Taken after the push_back, which may have moved the earlier animations.
            anim = &model().anims.back();
            scene = nullptr;
        } else if (kw == "key") {
            if (!anim) bad(ln, "key outside an animation");
            std::string node, what;
            if (!(ls >> node >> what)) bad(ln, "key NODE trans|rot FRAME X Y Z expected");
            // Checked for the error alone; the track stores the name, and writeGlb turns it into
            // an index.
            nodeIndex(node);
            if (what != "trans" && what != "rot") bad(ln, "trans or rot expected");
            Track* tr = nullptr;
            for (Track& t : anim->tracks)
                if (t.node == node) tr = &t;
            if (!tr) {
                // The first key for a node creates its track; later ones find it by name, so keys
                // of several nodes may be mixed.
                anim->tracks.push_back(Track{node, {}, {}});
                tr = &anim->tracks.back();
            }
            // Translation and rotation keep separate lists, and the order of frames is checked
            // within each.
            std::vector<Key>& keys = what == "trans" ? tr->trans : tr->rot;
            Key k;
            k.frame = frameAfter(keys.empty() ? 0.0f : keys.back().frame);
            k.v = v3();
            keys.push_back(k);
        } else {
            bad(ln, "unknown keyword " + kw);
        }
    }
    return desc;
}

// Turns the placed triangles into the octree builder's form and builds the tree. The depth comes
// from the argument; o.depth is not read here, so a caller wanting the described depth passes it
// in.
std::vector<unsigned char> buildCollisionOctree(const Desc& d, const OctreeDesc& o, int depth) {
    std::vector<octb::Tri> tris;
    for (const ColliTri& t : collisionTriangles(d, o)) {
        octb::Tri c;
        // Maps (x, y, z) to (-z, y, x), so (1, 2, 3) becomes (-3, 2, 1). This is a quarter turn
        // about y and not a mirroring, so the winding set in collisionTriangles still faces the
        // right way.
        for (int k = 0; k < 3; k++) c.v[k][0] = -t.v[k].z, c.v[k][1] = t.v[k].y, c.v[k][2] = t.v[k].x;
        c.attr = t.attr;
        tris.push_back(c);
    }
    octb::Options opt;
    opt.depth = depth;
    return octb::buildOctree(tris, opt);
}

}  // namespace mdlb
