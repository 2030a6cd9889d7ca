// Resource files: a .glb read with tinygltf, checked, and turned into host records. Every
// accessor is checked against its buffer view and buffer before a byte is read.
#include <tiny_gltf.h>

#include <cmath>
#include <cstring>

#include "platform/nw4r/g3d/g3d_data.h"
#include "platform/os/os.h"

namespace nw4r {
namespace g3d {

namespace {

struct Fail {
    std::string msg;
};

[[noreturn]] void fail(const std::string& m) { throw Fail{m}; }

// The disc is the only source: a .glb never reads another file.
bool fsNoExists(const std::string&, void*) { return false; }
std::string fsExpand(const std::string& s, void*) { return s; }
bool fsNoRead(std::vector<unsigned char>*, std::string* err, const std::string& f, void*) {
    if (err) *err += "external file refused: " + f;
    return false;
}
bool fsNoWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }
bool noImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    return true;  // images are not used by the materials
}

using tinygltf::Value;

const Value* extra(const Value& ex, const char* key) {
    if (!ex.IsObject() || !ex.Has(key)) return nullptr;
    return &ex.Get(key);
}
f32 extraNum(const Value& ex, const char* key, f32 def) {
    const Value* v = extra(ex, key);
    return v && v->IsNumber() ? (f32)v->GetNumberAsDouble() : def;
}
bool extraBool(const Value& ex, const char* key, bool def) {
    const Value* v = extra(ex, key);
    if (!v) return def;
    if (v->IsBool()) return v->Get<bool>();
    if (v->IsNumber()) return v->GetNumberAsDouble() != 0.0;
    return def;
}
std::string extraStr(const Value& ex, const char* key, const char* def) {
    const Value* v = extra(ex, key);
    return v && v->IsString() ? v->Get<std::string>() : std::string(def);
}
u8 clampByte(double d) { return (u8)(d < 0 ? 0 : d > 255 ? 255 : std::lround(d)); }
GXColor extraColor(const Value& ex, const char* key, GXColor def) {
    const Value* v = extra(ex, key);
    if (!v || !v->IsArray() || v->ArrayLen() != 4) return def;
    u8 c[4];
    for (int i = 0; i < 4; i++) {
        const Value& e = v->Get(i);
        if (!e.IsNumber()) return def;
        c[i] = clampByte(e.GetNumberAsDouble());
    }
    return GXColor{c[0], c[1], c[2], c[3]};
}

// A checked view of an accessor's elements.
struct View {
    const u8* base = nullptr;
    size_t stride = 0, count = 0;
    int comp = 0, ncomp = 0;
    bool norm = false;
};

int compSize(int ct) {
    switch (ct) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
    }
}

View access(const tinygltf::Model& m, int ai, int wantComps, const char* what) {
    if (ai < 0 || (size_t)ai >= m.accessors.size()) fail(std::string("accessor missing for ") + what);
    const tinygltf::Accessor& a = m.accessors[ai];
    if (a.sparse.isSparse) fail(std::string("sparse accessor refused for ") + what);
    int nc = tinygltf::GetNumComponentsInType(a.type);
    int cs = compSize(a.componentType);
    if (nc <= 0 || cs == 0 || (wantComps && nc != wantComps)) fail(std::string("accessor of the wrong type for ") + what);
    if (a.bufferView < 0 || (size_t)a.bufferView >= m.bufferViews.size()) fail(std::string("accessor without data for ") + what);
    const tinygltf::BufferView& bv = m.bufferViews[a.bufferView];
    if (bv.buffer < 0 || (size_t)bv.buffer >= m.buffers.size()) fail(std::string("buffer view without buffer for ") + what);
    const std::vector<unsigned char>& buf = m.buffers[bv.buffer].data;
    const size_t elem = (size_t)nc * (size_t)cs;
    const size_t stride = bv.byteStride ? bv.byteStride : elem;
    if (stride < elem || stride > 255 || bv.byteOffset > buf.size() || bv.byteLength > buf.size() - bv.byteOffset)
        fail(std::string("buffer view outside the buffer for ") + what);
    if (a.count == 0 || a.count > (1u << 24)) fail(std::string("accessor count out of range for ") + what);
    const size_t need = a.byteOffset + stride * (a.count - 1) + elem;
    if (a.byteOffset > bv.byteLength || need > bv.byteLength) fail(std::string("accessor outside its buffer view for ") + what);
    View v;
    v.base = buf.data() + bv.byteOffset + a.byteOffset;
    v.stride = stride;
    v.count = a.count;
    v.comp = a.componentType;
    v.ncomp = nc;
    v.norm = a.normalized;
    return v;
}

f32 readF(const View& v, size_t i, int c) {
    const u8* p = v.base + v.stride * i;
    switch (v.comp) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: { f32 f; std::memcpy(&f, p + 4 * c, 4); return std::isfinite(f) ? f : 0.0f; }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return v.norm ? p[c] / 255.0f : p[c];
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: { u16 s; std::memcpy(&s, p + 2 * c, 2); return v.norm ? s / 65535.0f : s; }
    default: fail("component type not supported");
    }
}
u32 readU(const View& v, size_t i, int c) {
    const u8* p = v.base + v.stride * i;
    switch (v.comp) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return p[c];
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: { u16 s; std::memcpy(&s, p + 2 * c, 2); return s; }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: { u32 s; std::memcpy(&s, p + 4 * c, 4); return s; }
    default: fail("index type not supported");
    }
}

void readMaterial(const tinygltf::Material& gm, ResMatData& md) {
    md.name = gm.name;
    const Value& ex = gm.extras;
    const auto& bc = gm.pbrMetallicRoughness.baseColorFactor;
    GXColor base{255, 255, 255, 255};
    if (bc.size() == 4) base = GXColor{clampByte(bc[0] * 255), clampByte(bc[1] * 255), clampByte(bc[2] * 255), clampByte(bc[3] * 255)};
    MatState& s = md.init;
    std::memset(&s, 0, sizeof s);
    s.matColor = base;
    md.xlu = extraStr(ex, "pass", gm.alphaMode == "BLEND" ? "xlu" : "opa") == "xlu";
    std::string blend = extraStr(ex, "blend", md.xlu ? "alpha" : "none");
    if (blend == "alpha") {
        s.blendMode = GX_BM_BLEND, s.blendSrc = GX_BL_SRCALPHA, s.blendDst = GX_BL_INVSRCALPHA;
    } else if (blend == "add") {
        s.blendMode = GX_BM_BLEND, s.blendSrc = GX_BL_SRCALPHA, s.blendDst = GX_BL_ONE;
    } else {
        s.blendMode = GX_BM_NONE, s.blendSrc = GX_BL_ONE, s.blendDst = GX_BL_ZERO;
    }
    s.zCompare = extraBool(ex, "zcompare", true);
    s.zFunc = GX_LEQUAL;
    s.zUpdate = extraBool(ex, "zwrite", !md.xlu);
    s.dstAlphaOn = extraBool(ex, "dstalpha", false);
    s.dstAlpha = (u8)extraNum(ex, "dstalpha_value", 0);
    s.konst[3] = extraColor(ex, "konst3", GXColor{0, 0, 0, 255});
    s.reg[0] = extraColor(ex, "color0", GXColor{255, 255, 255, 255});
    s.reg[1] = extraColor(ex, "color1", GXColor{255, 255, 255, 255});
    md.lit = extraBool(ex, "lit", true);
    md.fog = extraBool(ex, "fog", false);
    md.falloff = extraBool(ex, "falloff", false);
    md.doubleSided = gm.doubleSided;
    std::string tev = extraStr(ex, "tev", "mat");
    md.tev = tev == "color0" ? MATTEV_C0 : tev == "color1" ? MATTEV_C1 : MATTEV_MAT;
}

void nodeTRS(const tinygltf::Node& gn, ResNodeData& nd) {
    if (!gn.matrix.empty()) fail("node '" + gn.name + "': matrices are not supported, use TRS");
    if (gn.translation.size() == 3) nd.t = Vec{(f32)gn.translation[0], (f32)gn.translation[1], (f32)gn.translation[2]};
    if (gn.rotation.size() == 4)
        nd.r = Quaternion{(f32)gn.rotation[0], (f32)gn.rotation[1], (f32)gn.rotation[2], (f32)gn.rotation[3]};
    if (gn.scale.size() == 3) nd.s = Vec{(f32)gn.scale[0], (f32)gn.scale[1], (f32)gn.scale[2]};
    nd.visible = extraBool(gn.extras, "visible", true);
}

void readMesh(const tinygltf::Model& m, const tinygltf::Mesh& mesh, u32 nodeId, const std::vector<int>& skinJoints,
              std::vector<int>& matMap, ResMdlData& md) {
    for (const tinygltf::Primitive& pr : mesh.primitives) {
        if (pr.mode != TINYGLTF_MODE_TRIANGLES && pr.mode != -1) fail("mesh '" + mesh.name + "': only triangles");
        Shape sh;
        sh.node = nodeId;
        if (pr.material < 0 || (size_t)pr.material >= m.materials.size()) fail("mesh '" + mesh.name + "' without material");
        if (matMap[pr.material] < 0) {
            ResMatData mat;
            readMaterial(m.materials[pr.material], mat);
            mat.id = (u32)md.mats.size();
            matMap[pr.material] = (int)md.mats.size();
            md.mats.push_back(mat);
        }
        sh.mat = (u32)matMap[pr.material];
        auto it = pr.attributes.find("POSITION");
        if (it == pr.attributes.end()) fail("mesh '" + mesh.name + "' without positions");
        View pv = access(m, it->second, 3, "POSITION");
        if (pv.comp != TINYGLTF_COMPONENT_TYPE_FLOAT) fail("positions must be floats");
        if (pv.count > 65535) fail("mesh '" + mesh.name + "' has too many vertices");
        sh.pos.resize(pv.count);
        for (size_t i = 0; i < pv.count; i++) sh.pos[i] = Vec{readF(pv, i, 0), readF(pv, i, 1), readF(pv, i, 2)};
        sh.nrm.assign(pv.count, Vec{0, 1, 0});
        it = pr.attributes.find("NORMAL");
        if (it != pr.attributes.end()) {
            View nv = access(m, it->second, 3, "NORMAL");
            if (nv.count != pv.count || nv.comp != TINYGLTF_COMPONENT_TYPE_FLOAT) fail("normals do not match positions");
            for (size_t i = 0; i < nv.count; i++) sh.nrm[i] = Vec{readF(nv, i, 0), readF(nv, i, 1), readF(nv, i, 2)};
        }
        auto ij = pr.attributes.find("JOINTS_0"), iw = pr.attributes.find("WEIGHTS_0");
        if ((ij != pr.attributes.end()) != (iw != pr.attributes.end())) fail("joints without weights");
        if (ij != pr.attributes.end()) {
            if (skinJoints.empty()) fail("mesh '" + mesh.name + "' has joints but its node no skin");
            View jv = access(m, ij->second, 4, "JOINTS_0"), wv = access(m, iw->second, 4, "WEIGHTS_0");
            if (jv.count != pv.count || wv.count != pv.count) fail("joints do not match positions");
            sh.skinned = true;
            sh.joints.resize(pv.count * 4);
            sh.weights.resize(pv.count * 4);
            for (size_t i = 0; i < pv.count; i++)
                for (int c = 0; c < 4; c++) {
                    u32 j = readU(jv, i, c);
                    if (j >= skinJoints.size()) fail("joint index outside the skin");
                    sh.joints[i * 4 + c] = (u8)skinJoints[j];
                    sh.weights[i * 4 + c] = readF(wv, i, c);
                }
        }
        if (pr.indices >= 0) {
            View iv = access(m, pr.indices, 1, "indices");
            for (size_t i = 0; i < iv.count; i++) {
                u32 x = readU(iv, i, 0);
                if (x >= pv.count) fail("index outside the vertices");
                sh.idx.push_back((u16)x);
            }
        } else {
            for (size_t i = 0; i < pv.count; i++) sh.idx.push_back((u16)i);
        }
        sh.idx.resize(sh.idx.size() / 3 * 3);
        md.tris += (u32)(sh.idx.size() / 3);
        md.shapes.push_back(std::move(sh));
    }
}

// One model per glTF scene: its nodes in depth-first order (parents first), ids 0, 1, 2 ...
ResMdlData* readModel(const tinygltf::Model& m, const tinygltf::Scene& sc, ResFileData* f) {
    auto* md = new ResMdlData;
    md->name = sc.name;
    md->file = f;
    std::vector<int> fileToModel(m.nodes.size(), -1);
    std::vector<std::pair<int, int>> stack;  // file node, parent model id
    for (auto it = sc.nodes.rbegin(); it != sc.nodes.rend(); ++it) stack.push_back({*it, -1});
    while (!stack.empty()) {
        auto [ni, parent] = stack.back();
        stack.pop_back();
        if (ni < 0 || (size_t)ni >= m.nodes.size()) fail("scene '" + sc.name + "' names a missing node");
        if (fileToModel[ni] >= 0) fail("node '" + m.nodes[ni].name + "' appears twice in scene '" + sc.name + "'");
        if (md->nodes.size() >= 255) fail("scene '" + sc.name + "' has too many nodes");
        ResNodeData nd;
        nd.name = m.nodes[ni].name;
        nd.id = (u32)md->nodes.size();
        nd.parent = parent;
        nd.mdl = md;
        nodeTRS(m.nodes[ni], nd);
        fileToModel[ni] = (int)nd.id;
        md->nodes.push_back(nd);
        const auto& kids = m.nodes[ni].children;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, (int)fileToModel[ni]});
    }
    std::vector<int> matMap(m.materials.size(), -1);
    for (size_t ni = 0; ni < m.nodes.size(); ni++) {
        if (fileToModel[ni] < 0) continue;
        const tinygltf::Node& gn = m.nodes[ni];
        if (gn.mesh < 0) continue;
        if ((size_t)gn.mesh >= m.meshes.size()) fail("node '" + gn.name + "' names a missing mesh");
        std::vector<int> joints;
        if (gn.skin >= 0) {
            if ((size_t)gn.skin >= m.skins.size()) fail("node '" + gn.name + "' names a missing skin");
            const tinygltf::Skin& sk = m.skins[gn.skin];
            View ib;
            if (sk.inverseBindMatrices >= 0) {
                ib = access(m, sk.inverseBindMatrices, 16, "inverseBindMatrices");
                if (ib.count != sk.joints.size() || ib.comp != TINYGLTF_COMPONENT_TYPE_FLOAT) fail("inverse bind matrices do not match joints");
            }
            for (size_t j = 0; j < sk.joints.size(); j++) {
                int fj = sk.joints[j];
                if (fj < 0 || (size_t)fj >= m.nodes.size() || fileToModel[fj] < 0) fail("skin joint outside the scene");
                int id = fileToModel[fj];
                joints.push_back(id);
                ResNodeData& nd = md->nodes[id];
                if (nd.hasInvBind) continue;
                nd.hasInvBind = true;
                PSMTXIdentity(nd.invBind);
                if (ib.base)  // column-major 4x4 to our 3x4
                    for (int r = 0; r < 3; r++)
                        for (int c = 0; c < 4; c++) nd.invBind[r][c] = readF(ib, j, c * 4 + r);
            }
        }
        readMesh(m, m.meshes[gn.mesh], (u32)fileToModel[ni], joints, matMap, *md);
    }
    return md;
}

void readTrackKeys(const tinygltf::Model& m, const tinygltf::AnimationSampler& s, int ncomp, std::vector<f32>& times,
                   std::vector<f32>& vals, bool& step, f32& maxFrame) {
    if (s.interpolation == "CUBICSPLINE") fail("cubic spline keys are not supported");
    step = s.interpolation == "STEP";
    View tv = access(m, s.input, 1, "animation input"), vv = access(m, s.output, ncomp, "animation output");
    if (tv.comp != TINYGLTF_COMPONENT_TYPE_FLOAT || vv.comp != TINYGLTF_COMPONENT_TYPE_FLOAT || vv.count != tv.count)
        fail("animation keys do not match their times");
    f32 prev = -1.0f;
    for (size_t i = 0; i < tv.count; i++) {
        f32 fr = readF(tv, i, 0) * G3D_ANM_FPS;
        if (fr < prev) fail("animation key times go backwards");
        prev = fr;
        if (fr > maxFrame) maxFrame = fr;
        times.push_back(fr);
        for (int c = 0; c < ncomp; c++) vals.push_back(readF(vv, i, c));
    }
}

ResAnmChrData* readAnim(const tinygltf::Model& m, const tinygltf::Animation& ga, ResFileData* f) {
    auto* ad = new ResAnmChrData;
    ad->name = ga.name;
    ad->file = f;
    f32 maxFrame = 0.0f;
    for (const tinygltf::AnimationChannel& ch : ga.channels) {
        if (ch.target_node < 0 || (size_t)ch.target_node >= m.nodes.size()) fail("animation '" + ga.name + "' targets a missing node");
        if (ch.sampler < 0 || (size_t)ch.sampler >= ga.samplers.size()) fail("animation '" + ga.name + "' names a missing sampler");
        const std::string& nn = m.nodes[ch.target_node].name;
        AnmTrack* tr = nullptr;
        for (AnmTrack& t : ad->tracks)
            if (t.node == nn) tr = &t;
        if (!tr) {
            ad->tracks.push_back(AnmTrack{});
            tr = &ad->tracks.back();
            tr->node = nn;
        }
        const tinygltf::AnimationSampler& s = ga.samplers[ch.sampler];
        if (ch.target_path == "translation") {
            if (!tr->tTime.empty()) fail("two translation channels for one node");
            readTrackKeys(m, s, 3, tr->tTime, tr->tVal, tr->tStep, maxFrame);
        } else if (ch.target_path == "rotation") {
            if (!tr->rTime.empty()) fail("two rotation channels for one node");
            readTrackKeys(m, s, 4, tr->rTime, tr->rVal, tr->rStep, maxFrame);
        } else if (ch.target_path == "scale") {
            if (!tr->sTime.empty()) fail("two scale channels for one node");
            readTrackKeys(m, s, 3, tr->sTime, tr->sVal, tr->sStep, maxFrame);
        }
    }
    ad->frames = extraNum(ga.extras, "frames", std::round(maxFrame));
    if (!(ad->frames >= 1.0f) || ad->frames > 100000.0f) fail("animation '" + ga.name + "' has no frames");
    std::string pol = extraStr(ga.extras, "policy", "once");
    if (pol != "once" && pol != "loop") fail("animation '" + ga.name + "' has an unknown policy");
    ad->policy = pol == "loop" ? ANM_POLICY_LOOP : ANM_POLICY_ONETIME;
    return ad;
}

void freeFile(ResFileData* f) {
    if (!f) return;
    for (ResMdlData* m : f->mdls) delete m;
    for (ResAnmChrData* a : f->anms) delete a;
    delete f;
}

}  // namespace

ResFileData* ResFile::Parse(const void* glb, u32 size, const char* fileName, std::string* err) {
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks(tinygltf::FsCallbacks{fsNoExists, fsExpand, fsNoRead, fsNoWrite, nullptr});
    loader.SetImageLoader(noImage, nullptr);
    tinygltf::Model m;
    std::string e, w;
    const char* nm = fileName ? fileName : "?";
    if (!glb || size < 20 || !loader.LoadBinaryFromMemory(&m, &e, &w, static_cast<const unsigned char*>(glb), size)) {
        if (err) *err = std::string(nm) + ": not a valid glTF binary" + (e.empty() ? "" : ": " + e);
        return nullptr;
    }
    auto* f = new ResFileData;
    f->name = nm;
    try {
        for (const tinygltf::Scene& sc : m.scenes) f->mdls.push_back(readModel(m, sc, f));
        for (const tinygltf::Animation& a : m.animations) f->anms.push_back(readAnim(m, a, f));
    } catch (const Fail& x) {
        if (err) *err = std::string(nm) + ": " + x.msg;
        freeFile(f);
        return nullptr;
    }
    return f;
}

ResFile ResFile::Open(const void* glb, u32 size, const char* fileName) {
    std::string err;
    ResFileData* f = Parse(glb, size, fileName, &err);
    if (!f) OSPanic("g3d", 0, "resource file broken: %s\n", err.c_str());
    return ResFile(f);
}

void ResFile::Release() {
    freeFile(p);
    p = nullptr;
}

const char* ResFile::GetName() const { return p ? p->name.c_str() : ""; }
ResMdl ResFile::GetResMdl(const char* name) const {
    if (p && name)
        for (ResMdlData* m : p->mdls)
            if (m->name == name) return ResMdl(m);
    return ResMdl();
}
ResMdl ResFile::GetResMdl(int i) const { return p && i >= 0 && (size_t)i < p->mdls.size() ? ResMdl(p->mdls[i]) : ResMdl(); }
u32 ResFile::GetResMdlNumEntries() const { return p ? (u32)p->mdls.size() : 0; }
ResAnmChr ResFile::GetResAnmChr(const char* name) const {
    if (p && name)
        for (ResAnmChrData* a : p->anms)
            if (a->name == name) return ResAnmChr(a);
    return ResAnmChr();
}
ResAnmChr ResFile::GetResAnmChr(int i) const { return p && i >= 0 && (size_t)i < p->anms.size() ? ResAnmChr(p->anms[i]) : ResAnmChr(); }
u32 ResFile::GetResAnmChrNumEntries() const { return p ? (u32)p->anms.size() : 0; }
ResMdl ResFile::MustGetResMdl(const char* name) const {
    ResMdl m = GetResMdl(name);
    if (!m.IsValid()) OSPanic("g3d", 0, "resource file %s has no model \"%s\"\n", GetName(), name ? name : "");
    return m;
}
ResAnmChr ResFile::MustGetResAnmChr(const char* name) const {
    ResAnmChr a = GetResAnmChr(name);
    if (!a.IsValid()) OSPanic("g3d", 0, "resource file %s has no animation \"%s\"\n", GetName(), name ? name : "");
    return a;
}

// ---- models, nodes, materials ---------------------------------------------------------------------
const char* ResMdl::GetName() const { return p ? p->name.c_str() : ""; }
const char* ResMdl::GetFileName() const { return p && p->file ? p->file->name.c_str() : ""; }
ResNode ResMdl::GetResNode(const char* name) const {
    if (p && name)
        for (ResNodeData& n : p->nodes)
            if (n.name == name) return ResNode(&n);
    return ResNode();
}
ResNode ResMdl::GetResNode(int id) const { return p && id >= 0 && (size_t)id < p->nodes.size() ? ResNode(&p->nodes[id]) : ResNode(); }
u32 ResMdl::GetResNodeNumEntries() const { return p ? (u32)p->nodes.size() : 0; }
ResMat ResMdl::GetResMat(const char* name) const {
    if (p && name)
        for (ResMatData& m : p->mats)
            if (m.name == name) return ResMat(&m);
    return ResMat();
}
ResMat ResMdl::GetResMat(int id) const { return p && id >= 0 && (size_t)id < p->mats.size() ? ResMat(&p->mats[id]) : ResMat(); }
u32 ResMdl::GetResMatNumEntries() const { return p ? (u32)p->mats.size() : 0; }
u32 ResMdl::GetNumTriangles() const { return p ? p->tris : 0; }

const char* ResNode::GetName() const { return p ? p->name.c_str() : ""; }
u32 ResNode::GetID() const { return p ? p->id : 0; }
int ResNode::GetParentID() const { return p ? p->parent : -1; }
void ResNode::SetRotate(const Vec& d) {
    if (!p) return;
    Mtx rx, ry, rz, m;
    PSMTXRotRad(rx, 'x', MTXDegToRad(d.x));
    PSMTXRotRad(ry, 'y', MTXDegToRad(d.y));
    PSMTXRotRad(rz, 'z', MTXDegToRad(d.z));
    PSMTXConcat(rz, ry, m);
    PSMTXConcat(m, rx, m);
    C_QUATMtx(&p->r, m);
}
void ResNode::GetRotate(Quaternion* q) const {
    if (p) *q = p->r;
}
void ResNode::GetTranslate(Vec* t) const {
    if (p) *t = p->t;
}
void ResNode::SetVisibility(bool v) {
    if (p) p->visible = v;
}
bool ResNode::IsVisible() const { return p && p->visible; }

const char* ResMat::GetName() const { return p ? p->name.c_str() : ""; }
u32 ResMat::GetID() const { return p ? p->id : 0; }
bool ResMat::IsXlu() const { return p && p->xlu; }

// ---- character animation resources ------------------------------------------------------------
namespace {
// Key search and interpolation of one channel at a frame (clamped to the keys).
void evalKeys(const std::vector<f32>& times, const std::vector<f32>& vals, int n, bool step, f32 fr, f32* out) {
    size_t k = times.size();
    if (fr <= times[0]) {
        for (int c = 0; c < n; c++) out[c] = vals[c];
        return;
    }
    if (fr >= times[k - 1]) {
        for (int c = 0; c < n; c++) out[c] = vals[(k - 1) * n + c];
        return;
    }
    size_t lo = 0, hi = k - 1;
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        (times[mid] <= fr ? lo : hi) = mid;
    }
    f32 span = times[hi] - times[lo];
    f32 t = (step || span <= 0.0f) ? 0.0f : (fr - times[lo]) / span;
    for (int c = 0; c < n; c++) out[c] = vals[lo * n + c] + (vals[hi * n + c] - vals[lo * n + c]) * t;
}
}  // namespace

void restResult(const ResNodeData& n, ChrAnmResult* r) {
    r->s = n.s;
    r->q = n.r;
    r->t = n.t;
}

void ChrAnmResult::GetRotTransMtx(Mtx rt) const {
    Quaternion u;
    PSQUATNormalize(&q, &u);
    PSMTXQuat(rt, &u);
    rt[0][3] = t.x, rt[1][3] = t.y, rt[2][3] = t.z;
}

const char* ResAnmChr::GetName() const { return p ? p->name.c_str() : ""; }
f32 ResAnmChr::GetNumFrame() const { return p ? p->frames : 0.0f; }
AnmPolicy ResAnmChr::GetAnmPolicy() const { return p ? p->policy : ANM_POLICY_ONETIME; }
int ResAnmChr::GetNodeAnmIndex(const char* name) const {
    if (p && name)
        for (size_t i = 0; i < p->tracks.size(); i++)
            if (p->tracks[i].node == name) return (int)i;
    return -1;
}
void ResAnmChr::GetAnmResult(ChrAnmResult* r, int idx, f32 fr) const {
    if (!p || idx < 0 || (size_t)idx >= p->tracks.size()) return;
    const AnmTrack& t = p->tracks[idx];
    if (fr < 0.0f) fr = 0.0f;
    if (fr > p->frames) fr = p->frames;
    f32 v[4];
    if (!t.tTime.empty()) evalKeys(t.tTime, t.tVal, 3, t.tStep, fr, v), r->t = Vec{v[0], v[1], v[2]};
    if (!t.sTime.empty()) evalKeys(t.sTime, t.sVal, 3, t.sStep, fr, v), r->s = Vec{v[0], v[1], v[2]};
    if (!t.rTime.empty()) {
        evalKeys(t.rTime, t.rVal, 4, t.rStep, fr, v);
        Quaternion q{v[0], v[1], v[2], v[3]}, u;
        if (PSQUATDotProduct(&q, &q) > 0.0f) PSQUATNormalize(&q, &u), r->q = u;
    }
}

}  // namespace g3d
}  // namespace nw4r
