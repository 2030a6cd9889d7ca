// Resource files: a .glb read with tinygltf, checked, and turned into host records. Every
// accessor is checked against its buffer view and buffer before a byte is read.
#include <png.h>
#include <tiny_gltf.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/nw4r/g3d/g3d_data.h"
#include "platform/mem/mem.h"
#include "platform/os/os.h"

namespace nw4r {
namespace g3d {

namespace {

// Carries the reason a resource is refused out of nested readers. Parse is the one place that
// catches it, puts the file name in front of msg and frees the half-built file.
struct Fail {
    std::string msg;
};

// Being noreturn, it lets readF and readU end their switches in a failing default without a value
// to return.
[[noreturn]] void fail(const std::string& m) { throw Fail{m}; }

// A name looked for in a list: its length taken once and each entry's length compared before its
// bytes, so that most entries are passed over without a call. Some of these look-ups run every
// frame, and a string compare is a checked call in the sanitizer build.
struct Sought {
    // Keeps the caller's pointer, not a copy, so the name must outlive the object. strlen needs a
    // non-null name, which is why the look-ups test it before building one.
    explicit Sought(const char* n) : s(n), len(std::strlen(n)) {}
    bool is(const std::string& name) const { return name.size() == len && std::memcmp(name.data(), s, len) == 0; }
    const char* s;
    size_t len;
};

// The disc is the only source: a .glb never reads another file.
bool fsNoExists(const std::string&, void*) { return false; }
std::string fsExpand(const std::string& s, void*) { return s; }
// The message is appended, so what the loader already wrote stays. It reaches the user through
// parseKept's e and then Parse's err.
bool fsNoRead(std::vector<unsigned char>*, std::string* err, const std::string& f, void*) {
    if (err) *err += "external file refused: " + f;
    return false;
}
bool fsNoWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }
// Largest texture side the graphics processor takes.
constexpr int kMaxTexSide = 1024;

// Each byte is widened to u32 before the shift, as a first byte of 0x80 or more would not fit a
// signed int when shifted by 24. The bytes 00 00 04 00 give 1024.
u32 be32(const unsigned char* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }

// The PNG signature and a sound IHDR chunk (its CRC, a known kind of pixel); the picture's size.
bool pngHeader(const unsigned char* b, size_t size, u32* w, u32* h) {
    // The eight bytes that open a PNG stream. They are compared as a whole, before the chunk
    // fields are looked at.
    static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 33 bytes are the signature (8), the chunk length (4), its type (4), the IHDR data (13) and
    // the CRC (4). The size is tested first because all the fixed offsets below rely on it.
    if (size < 33 || std::memcmp(b, kSig, 8) != 0 || be32(b + 8) != 13 || std::memcmp(b + 12, "IHDR", 4) != 0)
        return false;
    // The CRC covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, and is stored
    // right behind them at 12 + 17 = 29. The inner call with Z_NULL yields zlib's starting value.
    if (crc32(crc32(0L, Z_NULL, 0), b + 12, 17) != be32(b + 29)) return false;
    // From here on offsets are within the IHDR data: width at 0, height at 4, then one byte each
    // for depth, colour kind, compression, filter and interlacing. The size is written before the
    // last checks, so it means nothing when the result is false.
    const unsigned char* d = b + 16;
    *w = be32(d), *h = be32(d + 4);
    const u8 depth = d[8], kind = d[9];
    bool known;
    // The allowed depths hang on the colour kind: grey takes the five sizes from 1 to 16, a
    // palette stops at 8, and colour or alpha pictures take 8 or 16.
    switch (kind) {
    case 0: known = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
    case 3: known = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
    case 2:
    case 4:
    case 6: known = depth == 8 || depth == 16; break;
    default: known = false;
    }
    // PNG sides are 31-bit numbers above zero. Compression and filter have one defined method, 0,
    // and interlacing is 0 or 1.
    return known && *w != 0 && *h != 0 && *w <= 0x7FFFFFFFu && *h <= 0x7FFFFFFFu && d[10] == 0 && d[11] == 0 && d[12] <= 1;
}

// Images are PNG pictures inside the file. Only the header is read here: a file with a picture
// that is not a PNG, or is larger than the graphics processor takes, is refused; the pixels are
// decoded when the texture is first used.
bool pngImage(tinygltf::Image* img, const int, std::string* err, std::string*, int, int, const unsigned char* bytes,
              int size, void*) {
    // Left unset on purpose: they are read only after pngHeader has returned true, and by then it
    // has filled both.
    u32 w, h;
    if (!bytes || size <= 0 || !pngHeader(bytes, (size_t)size, &w, &h)) {
        if (err) *err += "image '" + img->name + "' is not a PNG picture";
        return false;
    }
    // Compared as unsigned and before the casts to int below, so a huge side is refused here and
    // the casts are exact.
    if (w > (u32)kMaxTexSide || h > (u32)kMaxTexSide) {
        if (err) *err += "image '" + img->name + "' is larger than 1024 on a side";
        return false;
    }
    // What is stored is the compressed file, not pixels. readTextures copies these bytes and
    // pngDecode unpacks them later.
    img->image.assign(bytes, bytes + size);
    // readTextures takes this flag as the sign that the picture passed through this loader; an
    // image without it is refused there.
    img->as_is = true;
    img->width = (int)w, img->height = (int)h;
    // These describe the RGBA pixels pngDecode will make, not the bytes now held in image, so
    // width * height * component is not the length of image.
    img->component = 4, img->bits = 8, img->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    return true;
}

// The whole picture as RGBA 8 bits per channel, rows top down; "" or what is wrong with it.
std::string pngDecode(const std::vector<u8>& png, u32 w, u32 h, std::vector<u8>* rgba) {
    png_image pi;
    // libpng's simplified interface wants the structure cleared and its version set before the
    // first call.
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    if (png.empty() || !png_image_begin_read_from_memory(&pi, png.data(), png.size())) return "not a PNG picture";
    // The size from the header check must hold for the real decode too: Texels walks w by h pixels
    // of the result, and a smaller picture would be read past its end.
    if (pi.width != w || pi.height != h) {
        // Gives back the decoder state that begin_read set up, since no finish_read will follow on
        // this path.
        png_image_free(&pi);
        return "a PNG picture of another size";
    }
    // Must be set before PNG_IMAGE_SIZE, which works out the bytes per pixel from it. A 16 x 8
    // picture then takes 16 * 8 * 4 = 512 bytes.
    pi.format = PNG_FORMAT_RGBA;
    rgba->assign(PNG_IMAGE_SIZE(pi), 0);
    // A row stride of 0 means rows packed without gaps. No background colour is needed because the
    // alpha channel is kept, and no colour map because the format has none.
    if (!png_image_finish_read(&pi, nullptr, rgba->data(), 0, nullptr)) {
        png_image_free(&pi);
        return "a broken PNG picture";
    }
    return "";
}

using tinygltf::Value;

// Null stands for both a missing key and extras that are not an object, so callers need a single
// test. The pointer goes into the given Value and lives as long as the model does.
const Value* extra(const Value& ex, const char* key) {
    if (!ex.IsObject() || !ex.Has(key)) return nullptr;
    return &ex.Get(key);
}
// A value of the wrong kind counts as missing and yields the default; it does not refuse the file.
f32 extraNum(const Value& ex, const char* key, f32 def) {
    const Value* v = extra(ex, key);
    return v && v->IsNumber() ? (f32)v->GetNumberAsDouble() : def;
}
// Takes true and false as well as numbers, where anything but 0 is true. Other kinds, such as the
// string "true", give the default.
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
// Limits before rounding, so lround sees only values from 0 to 255: -3 gives 0, 127.5 gives 128
// and 300 gives 255.
u8 clampByte(double d) { return (u8)(d < 0 ? 0 : d > 255 ? 255 : std::lround(d)); }
// All or nothing: the array must hold exactly four numbers on the 0 to 255 scale, or the whole
// default is used. [300, 0, 10.6, 255] becomes 255, 0, 11, 255.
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
    // Points into the model's buffer, so a View must not outlive the model. It is null until
    // access fills it, which readModel uses to tell that a skin has no matrices.
    const u8* base = nullptr;
    // stride is the distance in bytes between the starts of two elements and may be larger than an
    // element when attributes are interleaved.
    size_t stride = 0, count = 0;
    // comp is one of tinygltf's component type constants, ncomp the number of components in an
    // element.
    int comp = 0, ncomp = 0;
    bool norm = false;
};

// An unknown type gives 0, which access turns into a refusal.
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

// Follows accessor, buffer view and buffer, testing each index before using it, and fails with
// what in the message. Once it returns, all elements below count lie inside the buffer, so readF
// and readU need no checks of their own. A wantComps of 0 takes any number of components.
View access(const tinygltf::Model& m, int ai, int wantComps, const char* what) {
    if (ai < 0 || (size_t)ai >= m.accessors.size()) fail(std::string("accessor missing for ") + what);
    const tinygltf::Accessor& a = m.accessors[ai];
    if (a.sparse.isSparse) fail(std::string("sparse accessor refused for ") + what);
    int nc = tinygltf::GetNumComponentsInType(a.type);
    int cs = compSize(a.componentType);
    // GetNumComponentsInType gives a negative number for a type it does not know, hence the test
    // for nc <= 0 before nc is turned into a size.
    if (nc <= 0 || cs == 0 || (wantComps && nc != wantComps)) fail(std::string("accessor of the wrong type for ") + what);
    if (a.bufferView < 0 || (size_t)a.bufferView >= m.bufferViews.size()) fail(std::string("accessor without data for ") + what);
    const tinygltf::BufferView& bv = m.bufferViews[a.bufferView];
    if (bv.buffer < 0 || (size_t)bv.buffer >= m.buffers.size()) fail(std::string("buffer view without buffer for ") + what);
    const std::vector<unsigned char>& buf = m.buffers[bv.buffer].data;
    const size_t elem = (size_t)nc * (size_t)cs;
    // A byteStride of 0 means that elements follow each other directly: three floats then have a
    // stride of 12.
    const size_t stride = bv.byteStride ? bv.byteStride : elem;
    // The offset is compared first so that the subtraction cannot go below zero. Adding offset and
    // length instead could wrap round and slip past the test.
    if (stride < elem || stride > 255 || bv.byteOffset > buf.size() || bv.byteLength > buf.size() - bv.byteOffset)
        fail(std::string("buffer view outside the buffer for ") + what);
    // Zero must go before count - 1 is formed below. With a stride of at most 255, the upper limit
    // keeps the product under 2^32.
    if (a.count == 0 || a.count > (1u << 24)) fail(std::string("accessor count out of range for ") + what);
    // The last element needs only its own bytes, not a full stride: 3 elements of 12 bytes with
    // stride 16 take 16 * 2 + 12 = 44 bytes, not 48.
    const size_t need = a.byteOffset + stride * (a.count - 1) + elem;
    // byteOffset is also tested by itself, because a huge one could make need wrap round to a
    // small number.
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

// i and c are not checked: callers must stay below the view's count and ncomp.
f32 readF(const View& v, size_t i, int c) {
    const u8* p = v.base + v.stride * i;
    switch (v.comp) {
    // Copied with memcpy because file data need not be aligned for a float. NaN and infinities
    // become 0, so they do not spread into positions or matrices.
    case TINYGLTF_COMPONENT_TYPE_FLOAT: { f32 f; std::memcpy(&f, p + 4 * c, 4); return std::isfinite(f) ? f : 0.0f; }
    // Normalized bytes are mapped to 0 to 1 (255 gives 1.0); others keep their whole value.
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return v.norm ? p[c] / 255.0f : p[c];
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: { u16 s; std::memcpy(&s, p + 2 * c, 2); return v.norm ? s / 65535.0f : s; }
    default: fail("component type not supported");
    }
}
// For indices and joints: gives the raw number whatever the normalized flag says. Signed and float
// components are refused.
u32 readU(const View& v, size_t i, int c) {
    const u8* p = v.base + v.stride * i;
    switch (v.comp) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return p[c];
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: { u16 s; std::memcpy(&s, p + 2 * c, 2); return s; }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: { u32 s; std::memcpy(&s, p + 4 * c, 4); return s; }
    default: fail("index type not supported");
    }
}

// Turns the glTF material and its extras into the model's record. Unknown words in the extras fall
// back to a default; the one thing that refuses the file is a texture index out of range.
void readMaterial(const tinygltf::Material& gm, ResMatData& md, size_t numTex) {
    md.name = gm.name;
    const Value& ex = gm.extras;
    const auto& bc = gm.pbrMetallicRoughness.baseColorFactor;
    GXColor base{255, 255, 255, 255};
    // glTF factors run from 0 to 1 and the record from 0 to 255: 0.5 * 255 = 127.5 is stored as
    // 128.
    if (bc.size() == 4) base = GXColor{clampByte(bc[0] * 255), clampByte(bc[1] * 255), clampByte(bc[2] * 255), clampByte(bc[3] * 255)};
    MatState& s = md.init;
    // Fields not set below, such as konst[0] to konst[2], thereby start at zero.
    std::memset(&s, 0, sizeof s);
    s.matColor = base;
    // The extras' "pass" wins over alphaMode. Any word but "xlu" means opaque, and so does the
    // alphaMode MASK when there is no "pass".
    md.xlu = extraStr(ex, "pass", gm.alphaMode == "BLEND" ? "xlu" : "opa") == "xlu";
    // Must follow md.xlu, which picks the default: translucent materials blend by alpha and opaque
    // ones not at all.
    std::string blend = extraStr(ex, "blend", md.xlu ? "alpha" : "none");
    if (blend == "alpha") {
        s.blendMode = GX_BM_BLEND, s.blendSrc = GX_BL_SRCALPHA, s.blendDst = GX_BL_INVSRCALPHA;
    } else if (blend == "add") {
        s.blendMode = GX_BM_BLEND, s.blendSrc = GX_BL_SRCALPHA, s.blendDst = GX_BL_ONE;
    } else {
        // Reached by "none" and by any other word too, so a misspelt blend draws opaque and is not
        // reported.
        s.blendMode = GX_BM_NONE, s.blendSrc = GX_BL_ONE, s.blendDst = GX_BL_ZERO;
    }
    s.zCompare = extraBool(ex, "zcompare", true);
    s.zFunc = GX_LEQUAL;
    // Translucent materials leave the depth buffer alone by default, so that one surface does not
    // hide another drawn after it.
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
    // Any word other than "color0" and "color1" selects MATTEV_MAT.
    md.tev = tev == "color0" ? MATTEV_C0 : tev == "color1" ? MATTEV_C1 : MATTEV_MAT;
    const int ti = gm.pbrMetallicRoughness.baseColorTexture.index;
    if (ti >= 0) {
        // readTextures makes one record for each glTF texture in the same order, so an index that
        // passes here is also an index into the file's texs.
        if ((size_t)ti >= numTex) fail("material '" + gm.name + "' names a missing texture");
        md.tex = (s16)ti;
    }
    // Taken from md.tex after the branch above, so the initial state and the material agree with
    // or without a texture.
    s.tex = md.tex;
}

// Parts the node does not state keep the values ResNodeData starts with. A matrix is refused, not
// taken apart.
void nodeTRS(const tinygltf::Node& gn, ResNodeData& nd) {
    if (!gn.matrix.empty()) fail("node '" + gn.name + "': matrices are not supported, use TRS");
    if (gn.translation.size() == 3) nd.t = Vec{(f32)gn.translation[0], (f32)gn.translation[1], (f32)gn.translation[2]};
    // glTF stores quaternions as x, y, z, w.
    if (gn.rotation.size() == 4)
        nd.r = Quaternion{(f32)gn.rotation[0], (f32)gn.rotation[1], (f32)gn.rotation[2], (f32)gn.rotation[3]};
    if (gn.scale.size() == 3) nd.s = Vec{(f32)gn.scale[0], (f32)gn.scale[1], (f32)gn.scale[2]};
    nd.visible = extraBool(gn.extras, "visible", true);
}

// Adds one Shape for each primitive. skinJoints turns a joint number of the skin into a model node
// id; matMap turns a file material into a model material id, -1 until first used, and is shared by
// all meshes of the model.
void readMesh(const tinygltf::Model& m, const tinygltf::Mesh& mesh, u32 nodeId, const std::vector<int>& skinJoints,
              std::vector<int>& matMap, ResMdlData& md) {
    for (const tinygltf::Primitive& pr : mesh.primitives) {
        // -1 is tinygltf's mark for a mode that was not given, and glTF's default is triangles.
        if (pr.mode != TINYGLTF_MODE_TRIANGLES && pr.mode != -1) fail("mesh '" + mesh.name + "': only triangles");
        Shape sh;
        sh.node = nodeId;
        if (pr.material < 0 || (size_t)pr.material >= m.materials.size()) fail("mesh '" + mesh.name + "' without material");
        // Materials are read at first use, so the model lists only those its meshes need, numbered
        // in that order. Primitives using file materials 4, 1, 4 get the ids 0, 1, 0.
        if (matMap[pr.material] < 0) {
            ResMatData mat;
            readMaterial(m.materials[pr.material], mat, m.textures.size());
            // The id equals the place in md.mats, which GetResMat(int) relies on.
            mat.id = (u32)md.mats.size();
            matMap[pr.material] = (int)md.mats.size();
            md.mats.push_back(mat);
        }
        sh.mat = (u32)matMap[pr.material];
        auto it = pr.attributes.find("POSITION");
        if (it == pr.attributes.end()) fail("mesh '" + mesh.name + "' without positions");
        View pv = access(m, it->second, 3, "POSITION");
        if (pv.comp != TINYGLTF_COMPONENT_TYPE_FLOAT) fail("positions must be floats");
        // Shape keeps indices as u16. This limit makes the narrowing casts at the end of the loop
        // exact.
        if (pv.count > 65535) fail("mesh '" + mesh.name + "' has too many vertices");
        sh.pos.resize(pv.count);
        for (size_t i = 0; i < pv.count; i++) sh.pos[i] = Vec{readF(pv, i, 0), readF(pv, i, 1), readF(pv, i, 2)};
        // Every vertex gets an upward normal first, so a mesh without normals still has one for
        // each position.
        sh.nrm.assign(pv.count, Vec{0, 1, 0});
        it = pr.attributes.find("NORMAL");
        if (it != pr.attributes.end()) {
            View nv = access(m, it->second, 3, "NORMAL");
            if (nv.count != pv.count || nv.comp != TINYGLTF_COMPONENT_TYPE_FLOAT) fail("normals do not match positions");
            for (size_t i = 0; i < nv.count; i++) sh.nrm[i] = Vec{readF(nv, i, 0), readF(nv, i, 1), readF(nv, i, 2)};
        }
        it = pr.attributes.find("TEXCOORD_0");
        // Without coordinates sh.uv stays empty; with them it holds two floats for each vertex.
        if (it != pr.attributes.end()) {
            View tv = access(m, it->second, 2, "TEXCOORD_0");
            if (tv.count != pv.count || tv.comp != TINYGLTF_COMPONENT_TYPE_FLOAT) fail("texture coordinates do not match positions");
            sh.uv.resize(pv.count * 2);
            for (size_t i = 0; i < tv.count; i++) sh.uv[i * 2] = readF(tv, i, 0), sh.uv[i * 2 + 1] = readF(tv, i, 1);
        }
        auto ij = pr.attributes.find("JOINTS_0"), iw = pr.attributes.find("WEIGHTS_0");
        // True when exactly one of the two attributes is present; they are usable only as a pair.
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
                    // Compared with the skin's joint count before it serves as an index into
                    // skinJoints.
                    u32 j = readU(jv, i, c);
                    if (j >= skinJoints.size()) fail("joint index outside the skin");
                    // Stores the model's node id, not the joint number in the skin. It fits a u8
                    // because readModel allows 255 nodes, ids 0 to 254.
                    sh.joints[i * 4 + c] = (u8)skinJoints[j];
                    // Weights are stored as read: nothing here scales the four to a sum of 1.
                    sh.weights[i * 4 + c] = readF(wv, i, c);
                }
        }
        if (pr.indices >= 0) {
            View iv = access(m, pr.indices, 1, "indices");
            for (size_t i = 0; i < iv.count; i++) {
                u32 x = readU(iv, i, 0);
                // Tested at full width, before the cast to u16 could turn a large index into a
                // small valid one.
                if (x >= pv.count) fail("index outside the vertices");
                sh.idx.push_back((u16)x);
            }
        } else {
            // Without indices the vertices are used in order, three to a triangle.
            for (size_t i = 0; i < pv.count; i++) sh.idx.push_back((u16)i);
        }
        // Whole-number division drops an unfinished last triangle: 8 indices become 8 / 3 * 3 = 6.
        sh.idx.resize(sh.idx.size() / 3 * 3);
        // readMesh runs for each node that has a mesh, so a mesh shared by two nodes counts twice.
        md.tris += (u32)(sh.idx.size() / 3);
        md.shapes.push_back(std::move(sh));
    }
}

// One model per glTF scene: its nodes in depth-first order (parents first), ids 0, 1, 2 ...
ResMdlData* readModel(const tinygltf::Model& m, const tinygltf::Scene& sc, ResFileData* f) {
    // Owned here until it is returned: a refused scene must not leak it.
    std::unique_ptr<ResMdlData> owner(new ResMdlData);
    // Borrowed for the work below; owner still deletes the model if any step throws.
    ResMdlData* md = owner.get();
    md->name = sc.name;
    md->file = f;
    // File node number to model id. -1 means not reached, so the table tells both which nodes
    // belong to this scene and whether one has been visited.
    std::vector<int> fileToModel(m.nodes.size(), -1);
    std::vector<std::pair<int, int>> stack;  // file node, parent model id
    // Pushed in reverse because the stack gives back the last entry first: the scene's first root
    // is then handled first.
    for (auto it = sc.nodes.rbegin(); it != sc.nodes.rend(); ++it) stack.push_back({*it, -1});
    while (!stack.empty()) {
        auto [ni, parent] = stack.back();
        stack.pop_back();
        if (ni < 0 || (size_t)ni >= m.nodes.size()) fail("scene '" + sc.name + "' names a missing node");
        // Besides shared nodes this stops a loop in the children lists, which would otherwise keep
        // the walk going.
        if (fileToModel[ni] >= 0) fail("node '" + m.nodes[ni].name + "' appears twice in scene '" + sc.name + "'");
        // Ids must fit the u8 joint entries of a Shape.
        if (md->nodes.size() >= 255) fail("scene '" + sc.name + "' has too many nodes");
        ResNodeData nd;
        nd.name = m.nodes[ni].name;
        // The id is the place in md->nodes, and GetResNode(int) depends on that. A parent is added
        // before its children, so its id is always the smaller one.
        nd.id = (u32)md->nodes.size();
        nd.parent = parent;
        nd.mdl = md;
        nodeTRS(m.nodes[ni], nd);
        fileToModel[ni] = (int)nd.id;
        md->nodes.push_back(nd);
        const auto& kids = m.nodes[ni].children;
        // For children A, B the stack receives B, then A, so A and its whole subtree are done
        // before B.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, (int)fileToModel[ni]});
    }
    std::vector<int> matMap(m.materials.size(), -1);
    // A second pass in file order, after all nodes have their ids: a skin may name joints anywhere
    // in the scene. No node is added from here on, so references into md->nodes stay valid.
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
                // One matrix is needed for each joint, since joint j reads element j below.
                if (ib.count != sk.joints.size() || ib.comp != TINYGLTF_COMPONENT_TYPE_FLOAT) fail("inverse bind matrices do not match joints");
            }
            for (size_t j = 0; j < sk.joints.size(); j++) {
                int fj = sk.joints[j];
                // A joint outside this scene has no model id and could not be posed.
                if (fj < 0 || (size_t)fj >= m.nodes.size() || fileToModel[fj] < 0) fail("skin joint outside the scene");
                int id = fileToModel[fj];
                // Must come before the continue below: each joint needs its entry, or later joint
                // numbers would point to the wrong node.
                joints.push_back(id);
                ResNodeData& nd = md->nodes[id];
                // A node holds a single inverse bind matrix. When several skins name it, the first
                // one read sets the matrix.
                if (nd.hasInvBind) continue;
                nd.hasInvBind = true;
                // Stays as it is when the skin brings no matrices.
                PSMTXIdentity(nd.invBind);
                // Row r, column c of a column-major matrix is element c * 4 + r: invBind[1][3],
                // the y shift, comes from element 13. The fourth row is dropped.
                if (ib.base)  // column-major 4x4 to our 3x4
                    for (int r = 0; r < 3; r++)
                        for (int c = 0; c < 4; c++) nd.invBind[r][c] = readF(ib, j, c * 4 + r);
            }
        }
        readMesh(m, m.meshes[gn.mesh], (u32)fileToModel[ni], joints, matMap, *md);
    }
    // Only now does ownership pass to the caller, which puts the model into the file's list.
    return owner.release();
}

// Reads one channel. Times are turned from seconds into frames, and maxFrame is raised to the
// latest key, so that the caller can pass the same variable for all channels of an animation.
void readTrackKeys(const tinygltf::Model& m, const tinygltf::AnimationSampler& s, int ncomp, std::vector<f32>& times,
                   std::vector<f32>& vals, bool& step, f32& maxFrame) {
    if (s.interpolation == "CUBICSPLINE") fail("cubic spline keys are not supported");
    // Whatever is neither CUBICSPLINE nor STEP is treated as linear.
    step = s.interpolation == "STEP";
    View tv = access(m, s.input, 1, "animation input"), vv = access(m, s.output, ncomp, "animation output");
    if (tv.comp != TINYGLTF_COMPONENT_TYPE_FLOAT || vv.comp != TINYGLTF_COMPONENT_TYPE_FLOAT || vv.count != tv.count)
        fail("animation keys do not match their times");
    f32 prev = -1.0f;
    for (size_t i = 0; i < tv.count; i++) {
        f32 fr = readF(tv, i, 0) * G3D_ANM_FPS;
        // Equal times are let through: evalKeys then jumps from one value to the next.
        if (fr < prev) fail("animation key times go backwards");
        prev = fr;
        if (fr > maxFrame) maxFrame = fr;
        times.push_back(fr);
        // Component c of key i lies at i * ncomp + c, the layout evalKeys reads.
        for (int c = 0; c < ncomp; c++) vals.push_back(readF(vv, i, c));
    }
}

// Gathers an animation's channels into one track for each node name. Tracks go by name, not by
// node number, so they can be looked up for any model whose nodes bear the same names.
ResAnmChrData* readAnim(const tinygltf::Model& m, const tinygltf::Animation& ga, ResFileData* f) {
    std::unique_ptr<ResAnmChrData> owner(new ResAnmChrData);
    ResAnmChrData* ad = owner.get();
    ad->name = ga.name;
    ad->file = f;
    f32 maxFrame = 0.0f;
    for (const tinygltf::AnimationChannel& ch : ga.channels) {
        if (ch.target_node < 0 || (size_t)ch.target_node >= m.nodes.size()) fail("animation '" + ga.name + "' targets a missing node");
        if (ch.sampler < 0 || (size_t)ch.sampler >= ga.samplers.size()) fail("animation '" + ga.name + "' names a missing sampler");
        const std::string& nn = m.nodes[ch.target_node].name;
        AnmTrack* tr = nullptr;
        // Looked up again for each channel, as adding a track can move the others in memory and
        // leave an older pointer dangling.
        for (AnmTrack& t : ad->tracks)
            if (t.node == nn) tr = &t;
        if (!tr) {
            ad->tracks.push_back(AnmTrack{});
            tr = &ad->tracks.back();
            tr->node = nn;
        }
        const tinygltf::AnimationSampler& s = ga.samplers[ch.sampler];
        if (ch.target_path == "translation") {
            // An empty list means not yet read. This holds because access refuses an accessor
            // without elements, so a channel that was read has at least one key.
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
    // The extras may state the length; otherwise it is the last key's frame, rounded because
    // seconds times the frame rate is seldom whole: 29.98 becomes 30.
    ad->frames = extraNum(ga.extras, "frames", std::round(maxFrame));
    // Written as a negation so that NaN is refused too. An animation whose only keys are at frame
    // 0 needs "frames" in its extras to pass.
    if (!(ad->frames >= 1.0f) || ad->frames > 100000.0f) fail("animation '" + ga.name + "' has no frames");
    std::string pol = extraStr(ga.extras, "policy", "once");
    if (pol != "once" && pol != "loop") fail("animation '" + ga.name + "' has an unknown policy");
    ad->policy = pol == "loop" ? ANM_POLICY_LOOP : ANM_POLICY_ONETIME;
    return owner.release();
}

// ---- the extras' animations (FORMAT.md): keys are arrays [frame, value...] in frames ----------
constexpr size_t kMaxKeys = 4096;

// Fills a curve of n values for each key. A null v, a quantity the file does not give, leaves an
// empty curve, whose Eval does nothing. With n = 4, the key [10, 255, 0, 0, 255] adds the time 10
// and four values.
void readCurve(const Value* v, int n, bool step, AnmCurve& c, f32& maxFrame, const std::string& what) {
    c = AnmCurve{};
    c.n = n;
    c.step = step;
    if (!v) return;
    if (!v->IsArray() || v->ArrayLen() == 0 || v->ArrayLen() > kMaxKeys) fail(what + ": keys must be a list of 1 to 4096 keys");
    f32 prev = -1.0f;
    for (size_t k = 0; k < v->ArrayLen(); k++) {
        const Value& key = v->Get((int)k);
        if (!key.IsArray() || key.ArrayLen() != (size_t)n + 1) fail(what + ": a key must be [frame" + (n > 1 ? ", values]" : ", value]"));
        // Holds the frame and the values, so n may be at most 7; the largest in use is the 5 of
        // texsrt.
        f32 e[8];
        for (int i = 0; i <= n; i++) {
            const Value& x = key.Get(i);
            // Anything that is not a number becomes NAN, so the next line refuses it together with
            // NaN, infinities and numbers that are too large.
            const double d = x.IsNumber() ? x.GetNumberAsDouble() : NAN;
            if (!std::isfinite(d) || std::fabs(d) > 1e7) fail(what + ": keys must be finite numbers");
            e[i] = (f32)d;
        }
        // Two keys on the same frame are allowed and make a sudden change.
        if (e[0] < prev || e[0] < 0.0f) fail(what + ": key frames go backwards");
        prev = e[0];
        if (e[0] > maxFrame) maxFrame = e[0];
        c.time.push_back(e[0]);
        for (int i = 1; i <= n; i++) c.val.push_back(e[i]);
    }
}

// Length and policy of an animation from its extras ("frames", "policy").
template <class D>
void readLength(const Value& ex, const std::string& name, f32 maxFrame, D& d) {
    // Must run after all curves are read, as the default length is the last key's frame. The same
    // limits apply as in readAnim.
    d.frames = extraNum(ex, "frames", std::round(maxFrame));
    if (!(d.frames >= 1.0f) || d.frames > 100000.0f) fail("animation '" + name + "' has no frames");
    std::string pol = extraStr(ex, "policy", "once");
    if (pol != "once" && pol != "loop") fail("animation '" + name + "' has an unknown policy");
    d.policy = pol == "loop" ? ANM_POLICY_LOOP : ANM_POLICY_ONETIME;
}

// The order sets the index in AnmClrTrack::target and the bit in the mask of
// ResAnmClr::GetAnmResult: "konst0" is index 4, bit 0x10.
const char* const kClrTargets[MATCLR_TARGET_NUM] = {"mat", "color0", "color1", "color2", "konst0", "konst1", "konst2", "konst3"};

// The visibility, material colour and texture-pattern animations: the root's extras "anim", a list
// of animations, each holding any of the three kinds under its name.
void readExtraAnims(const tinygltf::Model& m, ResFileData* f) {
    const Value* list = extra(m.extras, "anim");
    if (!list) return;
    if (!list->IsArray() || list->ArrayLen() > 256) fail("anim must be a list of animations");
    for (size_t i = 0; i < list->ArrayLen(); i++) {
        const Value& ex = list->Get((int)i);
        if (!ex.IsObject()) fail("anim entries must be objects");
        const std::string nm = extraStr(ex, "name", "");
        // The kinds are tested one after another, not as alternatives: an entry with several of
        // them yields one resource of each kind, all with the same name.
        if (const Value* v = extra(ex, "visanm")) {
            if (!v->IsObject()) fail("animation '" + nm + "': visanm must map node names to keys");
            auto* d = new ResAnmVisData;
            // Put into the file before anything is read into it, so that freeFile deletes it if a
            // later check throws. The other kinds below do the same.
            f->vis.push_back(d);
            d->name = nm, d->file = f;
            f32 mx = 0.0f;
            for (const std::string& k : v->Keys()) {
                d->tracks.push_back(AnmVisTrack{k, {}});
                // Stepped, so visibility switches on a key and takes no values in between. The
                // node name is not compared with any model.
                readCurve(&v->Get(k), 1, true, d->tracks.back().vis, mx, "animation '" + nm + "' visanm '" + k + "'");
            }
            // mx covers this kind's keys alone. Without "frames", the visibility and colour parts
            // of one entry can differ in length.
            readLength(ex, nm, mx, *d);
        }
        if (const Value* v = extra(ex, "matclr")) {
            if (!v->IsObject()) fail("animation '" + nm + "': matclr must map material names to colours");
            auto* d = new ResAnmClrData;
            f->clrs.push_back(d);
            d->name = nm, d->file = f;
            f32 mx = 0.0f;
            for (const std::string& k : v->Keys()) {
                const Value& mv = v->Get(k);
                if (!mv.IsObject()) fail("animation '" + nm + "' matclr '" + k + "' must map targets to keys");
                // The targets are checked first because the loop below asks only for known names
                // and would pass over a misspelt one in silence.
                for (const std::string& t : mv.Keys()) {
                    bool known = false;
                    for (const char* kt : kClrTargets) known |= t == kt;
                    if (!known) fail("animation '" + nm + "' matclr '" + k + "': unknown target '" + t + "'");
                }
                d->tracks.push_back(AnmClrTrack{});
                AnmClrTrack& tr = d->tracks.back();
                tr.mat = k;
                // All targets are visited: for one without keys, extra gives null and readCurve an
                // empty curve, which GetAnmResult leaves out of its mask.
                for (int t = 0; t < MATCLR_TARGET_NUM; t++)
                    readCurve(extra(mv, kClrTargets[t]), 4, false, tr.target[t], mx, "animation '" + nm + "' matclr '" + k + "'");
            }
            readLength(ex, nm, mx, *d);
        }
        if (const Value* v = extra(ex, "texpat")) {
            if (!v->IsObject()) fail("animation '" + nm + "': texpat must map material names to keys");
            auto* d = new ResAnmTexPatData;
            f->texpats.push_back(d);
            d->name = nm, d->file = f;
            f32 mx = 0.0f;
            for (const std::string& k : v->Keys()) {
                d->tracks.push_back(AnmTexPatTrack{k, {}});
                AnmCurve& c = d->tracks.back().tex;
                // Stepped, because the values are texture numbers and a blend of two would name a
                // third.
                readCurve(&v->Get(k), 1, true, c, mx, "animation '" + nm + "' texpat '" + k + "'");
                // With 3 textures only 0, 1 and 2 pass; 1.5 fails the floor test. This makes the
                // cast to int in ResAnmTexPat::GetAnmResult exact.
                for (f32 t : c.val)
                    if (t < 0.0f || t >= (f32)m.textures.size() || t != std::floor(t))
                        fail("animation '" + nm + "' texpat '" + k + "' names a missing texture");
            }
            readLength(ex, nm, mx, *d);
        }
        if (const Value* v = extra(ex, "texsrt")) {
            if (!v->IsObject()) fail("animation '" + nm + "': texsrt must map material names to keys");
            auto* d = new ResAnmTexSrtData;
            f->texsrts.push_back(d);
            d->name = nm, d->file = f;
            f32 mx = 0.0f;
            for (const std::string& k : v->Keys()) {
                d->tracks.push_back(AnmTexSrtTrack{k, {}});
                // Five values for each key, in the order in which GetAnmResult fills a TexSrt.
                readCurve(&v->Get(k), 5, false, d->tracks.back().srt, mx, "animation '" + nm + "' texsrt '" + k + "'");
            }
            readLength(ex, nm, mx, *d);
        }
    }
}

// The number of the scene object that an entry drives: a whole number from 0 to limit - 1. A
// missing or non-numeric "ref" counts as 0.
u32 refNumber(const Value& o, const std::string& what, u32 limit) {
    const double d = extra(o, "ref") && extra(o, "ref")->IsNumber() ? extra(o, "ref")->GetNumberAsDouble() : 0.0;
    // The first test is negated so that NaN fails it, and the range is settled before the cast to
    // u32.
    if (!(d >= 0.0 && d < limit) || d != std::floor(d)) fail(what + ": ref out of range");
    return (u32)d;
}

// Scene animations: the root's extras "scene_anim", a list of animations.
void readScnAnims(const tinygltf::Model& m, ResFileData* f) {
    const Value* list = extra(m.extras, "scene_anim");
    if (!list) return;
    if (!list->IsArray() || list->ArrayLen() > 256) fail("scene_anim must be a list of scene animations");
    for (size_t i = 0; i < list->ArrayLen(); i++) {
        const Value& a = list->Get((int)i);
        if (!a.IsObject()) fail("scene_anim entries must be objects");
        auto* d = new ResAnmScnData;
        // As in readExtraAnims, the file owns the animation before reading starts, so a failure
        // does not leak it.
        f->scns.push_back(d);
        d->name = extraStr(a, "name", "");
        d->file = f;
        const std::string w = "scene animation '" + d->name + "'";
        // One maximum for all cameras, lights, ambient lights and fogs, since they share the
        // length set at the end.
        f32 mx = 0.0f;
        // Null when the list is missing, and then the kind is skipped; a list that is too long or
        // not an array refuses the file.
        auto objs = [&](const char* key) -> const Value* {
            const Value* v = extra(a, key);
            if (v && (!v->IsArray() || v->ArrayLen() > 32)) fail(w + ": " + key + " must be a list of at most 32");
            return v;
        };
        if (const Value* v = objs("cameras"))
            for (size_t k = 0; k < v->ArrayLen(); k++) {
                const Value& o = v->Get((int)k);
                AnmScnCamera c;
                c.ref = refNumber(o, w + " camera", G3D_NUM_CAMERA);
                // Without "mode" the camera aims at a point; any other word selects the rotation
                // instead. The curves for both are read in either case.
                c.aim = extraStr(o, "mode", "aim") == "aim";
                readCurve(extra(o, "pos"), 3, false, c.pos, mx, w + " camera pos");
                readCurve(extra(o, "aim"), 3, false, c.aimAt, mx, w + " camera aim");
                readCurve(extra(o, "rot"), 3, false, c.rot, mx, w + " camera rot");
                readCurve(extra(o, "twist"), 1, false, c.twist, mx, w + " camera twist");
                readCurve(extra(o, "fovy"), 1, false, c.fovy, mx, w + " camera fovy");
                readCurve(extra(o, "near"), 1, false, c.nearZ, mx, w + " camera near");
                readCurve(extra(o, "far"), 1, false, c.farZ, mx, w + " camera far");
                d->cams.push_back(std::move(c));
            }
        if (const Value* v = objs("lights"))
            for (size_t k = 0; k < v->ArrayLen(); k++) {
                const Value& o = v->Get((int)k);
                AnmScnLight l;
                l.ref = refNumber(o, w + " light", 32);
                // Stepped like visibility: a light is on or off, not in between.
                readCurve(extra(o, "enable"), 1, true, l.enable, mx, w + " light enable");
                readCurve(extra(o, "color"), 4, false, l.color, mx, w + " light color");
                readCurve(extra(o, "pos"), 3, false, l.pos, mx, w + " light pos");
                readCurve(extra(o, "dir"), 3, false, l.dir, mx, w + " light dir");
                d->lights.push_back(std::move(l));
            }
        if (const Value* v = objs("ambient"))
            for (size_t k = 0; k < v->ArrayLen(); k++) {
                const Value& o = v->Get((int)k);
                AnmScnAmb l;
                l.ref = refNumber(o, w + " ambient light", 32);
                readCurve(extra(o, "color"), 4, false, l.color, mx, w + " ambient color");
                d->ambs.push_back(std::move(l));
            }
        if (const Value* v = objs("fog"))
            for (size_t k = 0; k < v->ArrayLen(); k++) {
                const Value& o = v->Get((int)k);
                AnmScnFog g;
                g.ref = refNumber(o, w + " fog", G3D_NUM_FOG);
                const std::string t = extraStr(o, "type", "none");
                // An unknown word also ends up as GX_FOG_NONE here, so the next line compares the
                // word itself to tell it from a wanted "none".
                g.type = t == "linear" ? GX_FOG_PERSP_LIN : t == "exp" ? GX_FOG_PERSP_EXP : t == "exp2" ? GX_FOG_PERSP_EXP2 : GX_FOG_NONE;
                if (t != "none" && g.type == GX_FOG_NONE) fail(w + ": unknown fog type '" + t + "'");
                readCurve(extra(o, "start"), 1, false, g.start, mx, w + " fog start");
                readCurve(extra(o, "end"), 1, false, g.end, mx, w + " fog end");
                readCurve(extra(o, "color"), 4, false, g.color, mx, w + " fog color");
                d->fogs.push_back(std::move(g));
            }
        readLength(a, d->name, mx, *d);
    }
}

// Textures: each glTF texture's picture, decoded on first use (ResTexData::Texels).
void readTextures(const tinygltf::Model& m, ResFileData* f) {
    // Makes one record for each texture, in order and without gaps: materials and texture-pattern
    // keys refer to them by number.
    for (const tinygltf::Texture& gt : m.textures) {
        if (gt.source < 0 || (size_t)gt.source >= m.images.size()) fail("texture '" + gt.name + "' without image");
        const tinygltf::Image& im = m.images[gt.source];
        // pngImage has checked the size of what it took; testing again here also makes the casts
        // to u16 below exact.
        if (!im.as_is || im.width <= 0 || im.height <= 0 || im.width > kMaxTexSide || im.height > kMaxTexSide)
            fail("texture '" + gt.name + "' has no picture");
        auto* t = new ResTexData;
        f->texs.push_back(t);
        t->name = !gt.name.empty() ? gt.name : im.name;
        // Both names are kept for the message Texels gives if the picture turns out to be broken.
        t->file = f->name, t->image = im.name;
        t->w = (u16)im.width, t->h = (u16)im.height;
        // A copy of the compressed bytes, because the parse they come from may be dropped while
        // this file is still open.
        t->png = im.image;
    }
}

// Raised when Parse succeeds and lowered by Release, so a refused file is never counted.
u32 g_liveFiles = 0;  // read by Parse, not yet released

// Deletes the file with all it owns. It leaves g_liveFiles alone, because Parse also calls it for
// a file that was not counted yet.
void freeFile(ResFileData* f) {
    if (!f) return;
    for (ResMdlData* m : f->mdls) delete m;
    for (ResAnmChrData* a : f->anms) delete a;
    for (ResAnmVisData* a : f->vis) delete a;
    for (ResAnmClrData* a : f->clrs) delete a;
    for (ResAnmTexPatData* a : f->texpats) delete a;
    for (ResAnmTexSrtData* a : f->texsrts) delete a;
    for (ResAnmScnData* a : f->scns) delete a;
    for (ResTexData* t : f->texs) delete t;
    delete f;
}

}  // namespace

namespace {

// The game opens the same few files again and again (every player's body and head, a special move's
// models each time it plays: some 25 different files in 300 opens of a match). A file's glTF parse
// depends on its bytes alone, so the parses are kept, in the host's memory, each beside a copy of
// the bytes it came from; a file whose bytes equal a kept one's takes that parse. The resource
// objects are still built anew from it for every open.
struct KeptParse {
    // The whole .glb, as parseKept compares it byte for byte; no hash is involved, so two
    // different files cannot be mixed up.
    std::vector<u8> bytes;
    tinygltf::Model model;
};
// 16 MiB. Only the .glb bytes count towards it; the parsed models take further memory.
constexpr size_t kKeptBytes = 16u << 20;  // bytes of the files kept; the oldest go first past it
// Shared: a parse in use stays while a later open lets it go.
std::vector<std::shared_ptr<const KeptParse>> kept;
// The sum of the sizes in kept; every insertion and removal must change both.
size_t keptBytes = 0;

// The parse of glb, kept or new; null when the bytes are not a glTF binary (e says why).
std::shared_ptr<const KeptParse> parseKept(const u8* glb, u32 size, std::string& e) {
    // The sizes are compared first, so unequal files seldom cost a memcmp. A hit does not move the
    // entry, so the oldest means the first parsed, not the longest unused.
    for (const auto& k : kept)
        if (k->bytes.size() == size && std::memcmp(k->bytes.data(), glb, size) == 0) return k;
    MEMHostNewScope host;  // the parse and its copy are the host's, outside the console's heaps
    auto k = std::make_shared<KeptParse>();
    tinygltf::TinyGLTF loader;
    // With these callbacks the loader finds and writes no files, so a .glb that refers to an
    // outside buffer or image fails to load.
    loader.SetFsCallbacks(tinygltf::FsCallbacks{fsNoExists, fsExpand, fsNoRead, fsNoWrite, nullptr});
    loader.SetImageLoader(pngImage, nullptr);
    std::string w;
    // A failed parse is not kept, and a repeated open of the same bad bytes is parsed again.
    // Warnings in w are dropped.
    if (!loader.LoadBinaryFromMemory(&k->model, &e, &w, glb, size)) return nullptr;
    k->bytes.assign(glb, glb + size);
    // Counted before the loop so that room is made for the newcomer: with 10 and 4 MiB kept, a new
    // 5 MiB file makes 19, and dropping the first leaves 9.
    keptBytes += size;
    // The test for an empty list ends the loop for a file that is larger than the limit by itself.
    // It is then kept alone until the next new parse pushes it out.
    while (!kept.empty() && keptBytes > kKeptBytes) {
        keptBytes -= kept.front()->bytes.size();
        kept.erase(kept.begin());
    }
    kept.push_back(k);
    return k;
}

}  // namespace

// Builds a new set of records that the caller owns and gives back with Release. On failure the
// result is null and err, if given, starts with the file name. Use this where a broken file must
// be survived; Open stops the program instead.
ResFileData* ResFile::Parse(const void* glb, u32 size, const char* fileName, std::string* err) {
    std::string e;
    const char* nm = fileName ? fileName : "?";
    // 20 bytes are the 12-byte glb header and the 8-byte header of the first chunk. Holding the
    // shared pointer keeps the model alive until the records are built.
    const std::shared_ptr<const KeptParse> parsed =
        glb && size >= 20 ? parseKept(static_cast<const u8*>(glb), size, e) : nullptr;
    if (!parsed) {
        if (err) *err = std::string(nm) + ": not a valid glTF binary" + (e.empty() ? "" : ": " + e);
        return nullptr;
    }
    const tinygltf::Model& m = parsed->model;
    auto* f = new ResFileData;
    f->name = nm;
    // The readers report errors by throwing Fail. Whatever was already attached to f is freed in
    // the handler, so no half-built file gets out.
    try {
        readTextures(m, f);
        for (const tinygltf::Scene& sc : m.scenes) f->mdls.push_back(readModel(m, sc, f));
        for (const tinygltf::Animation& a : m.animations) f->anms.push_back(readAnim(m, a, f));
        readExtraAnims(m, f);
        readScnAnims(m, f);
    } catch (const Fail& x) {
        if (err) *err = std::string(nm) + ": " + x.msg;
        freeFile(f);
        return nullptr;
    }
    g_liveFiles++;
    return f;
}

u32 ResFile::GetLiveNum() { return g_liveFiles; }

// For files the game cannot do without: the caller has no error to handle, as a broken file ends
// in OSPanic with the reason.
ResFile ResFile::Open(const void* glb, u32 size, const char* fileName) {
    std::string err;
    ResFileData* f = Parse(glb, size, fileName, &err);
    if (!f) OSPanic("g3d", 0, "resource file broken: %s\n", err.c_str());
    return ResFile(f);
}

void ResFile::Release() {
    // Must come before the records go: texture data cached from their memory would otherwise still
    // be used once that memory holds something else. Files without textures skip the cost.
    if (p && !p->texs.empty()) GXInvalidateTexAll();  // decoded copies of the freed texels
    if (p) g_liveFiles--;
    freeFile(p);
    // Clears this handle only. Models, nodes, animations and textures taken from the file point
    // into the freed records and must not be used afterwards.
    p = nullptr;
}

// The text belongs to the record and is gone after Release. An empty handle gives "".
const char* ResFile::GetName() const { return p ? p->name.c_str() : ""; }
// When names repeat, the first model in scene order wins. A null or unknown name gives an empty
// handle, which the caller can test with IsValid.
ResMdl ResFile::GetResMdl(const char* name) const {
    if (p && name) {
        const Sought n(name);
        for (ResMdlData* m : p->mdls)
            if (n.is(m->name)) return ResMdl(m);
    }
    return ResMdl();
}
// A negative or too large number gives an empty handle, not an error.
ResMdl ResFile::GetResMdl(int i) const { return p && i >= 0 && (size_t)i < p->mdls.size() ? ResMdl(p->mdls[i]) : ResMdl(); }
u32 ResFile::GetResMdlNumEntries() const { return p ? (u32)p->mdls.size() : 0; }
ResAnmChr ResFile::GetResAnmChr(const char* name) const {
    if (p && name) {
        const Sought n(name);
        for (ResAnmChrData* a : p->anms)
            if (n.is(a->name)) return ResAnmChr(a);
    }
    return ResAnmChr();
}
ResAnmChr ResFile::GetResAnmChr(int i) const { return p && i >= 0 && (size_t)i < p->anms.size() ? ResAnmChr(p->anms[i]) : ResAnmChr(); }
u32 ResFile::GetResAnmChrNumEntries() const { return p ? (u32)p->anms.size() : 0; }
// For models that must be there: the program stops with the file's and the model's name, so
// callers need not test the handle.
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
// The handle points at an element of the nodes vector. That works because the vector no longer
// grows once readModel is done.
ResNode ResMdl::GetResNode(const char* name) const {
    if (p && name) {
        const Sought s(name);
        for (ResNodeData& n : p->nodes)
            if (s.is(n.name)) return ResNode(&n);
    }
    return ResNode();
}
// The id doubles as the index, as readModel numbers the nodes in the order it stores them.
ResNode ResMdl::GetResNode(int id) const { return p && id >= 0 && (size_t)id < p->nodes.size() ? ResNode(&p->nodes[id]) : ResNode(); }
u32 ResMdl::GetResNodeNumEntries() const { return p ? (u32)p->nodes.size() : 0; }
ResMat ResMdl::GetResMat(const char* name) const {
    if (p && name) {
        const Sought n(name);
        for (ResMatData& m : p->mats)
            if (n.is(m.name)) return ResMat(&m);
    }
    return ResMat();
}
// Ids follow the first use by a mesh, not the order of materials in the file.
ResMat ResMdl::GetResMat(int id) const { return p && id >= 0 && (size_t)id < p->mats.size() ? ResMat(&p->mats[id]) : ResMat(); }
u32 ResMdl::GetResMatNumEntries() const { return p ? (u32)p->mats.size() : 0; }
u32 ResMdl::GetNumTriangles() const { return p ? p->tris : 0; }

const char* ResNode::GetName() const { return p ? p->name.c_str() : ""; }
u32 ResNode::GetID() const { return p ? p->id : 0; }
// -1 is given for a root node and for an empty handle alike.
int ResNode::GetParentID() const { return p ? p->parent : -1; }
// Takes angles in degrees, turning about x first, then y, then z (the product rz * ry * rx), and
// stores a quaternion. Changing the order of the products changes the pose whenever two angles are
// not zero.
void ResNode::SetRotate(const Vec& d) {
    if (!p) return;
    Mtx rx, ry, rz, m;
    PSMTXRotRad(rx, 'x', MTXDegToRad(d.x));
    PSMTXRotRad(ry, 'y', MTXDegToRad(d.y));
    PSMTXRotRad(rz, 'z', MTXDegToRad(d.z));
    PSMTXConcat(rz, ry, m);
    // The result goes into one of its own inputs, which PSMTXConcat allows.
    PSMTXConcat(m, rx, m);
    C_QUATMtx(&p->r, m);
}
// With an empty handle the output is left as it was; GetTranslate and GetScale do the same.
void ResNode::GetRotate(Quaternion* q) const {
    if (p) *q = p->r;
}
void ResNode::GetTranslate(Vec* t) const {
    if (p) *t = p->t;
}
// Writes into the loaded record itself, so every handle to this node sees the change.
void ResNode::SetTranslate(const Vec& t) {
    if (p) p->t = t;
}
void ResNode::GetScale(Vec* s) const {
    if (p) *s = p->s;
}
void ResNode::SetScale(const Vec& s) {
    if (p) p->s = s;
}
void ResNode::SetVisibility(bool v) {
    if (p) p->visible = v;
}
// An empty handle counts as hidden.
bool ResNode::IsVisible() const { return p && p->visible; }

const char* ResMat::GetName() const { return p ? p->name.c_str() : ""; }
u32 ResMat::GetID() const { return p ? p->id : 0; }
bool ResMat::IsXlu() const { return p && p->xlu; }

// ---- character animation resources ------------------------------------------------------------
namespace {
// Key search and interpolation of one channel at a frame (clamped to the keys).
void evalKeys(const std::vector<f32>& times, const std::vector<f32>& vals, int n, bool step, f32 fr, f32* out) {
    // The list must not be empty, since times[0] is read at once; the callers test that. vals
    // holds n numbers for each key.
    size_t k = times.size();
    if (fr <= times[0]) {
        for (int c = 0; c < n; c++) out[c] = vals[c];
        return;
    }
    // Past these two tests fr lies between the first and the last key, so there are at least two
    // keys and lo and hi differ.
    if (fr >= times[k - 1]) {
        for (int c = 0; c < n; c++) out[c] = vals[(k - 1) * n + c];
        return;
    }
    // Binary search that keeps times[lo] <= fr < times[hi]. For times 0, 10, 20, 30 and frame 12:
    // mid 1 moves lo to 1, mid 2 moves hi to 2, and the frame lies between keys 1 and 2.
    size_t lo = 0, hi = k - 1;
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        (times[mid] <= fr ? lo : hi) = mid;
    }
    f32 span = times[hi] - times[lo];
    // The share of the way from lo to hi: frame 12 between 10 and 20 gives 0.2. A step curve uses
    // 0 and so holds the value of key lo until the next key.
    f32 t = (step || span <= 0.0f) ? 0.0f : (fr - times[lo]) / span;
    for (int c = 0; c < n; c++) out[c] = vals[lo * n + c] + (vals[hi * n + c] - vals[lo * n + c]) * t;
}
}  // namespace

// GetAnmResult writes only the parts that have keys, so a result filled here beforehand keeps the
// node's rest pose for the others.
void restResult(const ResNodeData& n, ChrAnmResult* r) {
    r->s = n.s;
    r->q = n.r;
    r->t = n.t;
}

// Rotation and translation only; the scale s is left out and must be applied by the caller. The
// quaternion is normalized into a copy, so q itself stays unchanged.
void ChrAnmResult::GetRotTransMtx(Mtx rt) const {
    Quaternion u;
    PSQUATNormalize(&q, &u);
    PSMTXQuat(rt, &u);
    rt[0][3] = t.x, rt[1][3] = t.y, rt[2][3] = t.z;
}

const char* ResAnmChr::GetName() const { return p ? p->name.c_str() : ""; }
f32 ResAnmChr::GetNumFrame() const { return p ? p->frames : 0.0f; }
AnmPolicy ResAnmChr::GetAnmPolicy() const { return p ? p->policy : ANM_POLICY_ONETIME; }
// Lets a caller look the name up once and pass the index to GetAnmResult for each frame. -1 is a
// valid argument there and changes nothing.
int ResAnmChr::GetNodeAnmIndex(const char* name) const {
    if (p && name) {
        const Sought n(name);
        for (size_t i = 0; i < p->tracks.size(); i++)
            if (n.is(p->tracks[i].node)) return (int)i;
    }
    return -1;
}
// Changes only the parts of r that have keys. The frame is limited to the animation's length, so
// looping must be worked out beforehand, as PlayPolicy_Loop does.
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
        // Blending two unit quaternions component by component gives a shorter one, so it is
        // normalized. One of length zero has no direction, and r->q then keeps its value.
        if (PSQUATDotProduct(&q, &q) > 0.0f) PSQUATNormalize(&q, &u), r->q = u;
    }
}


// ---- the extras' animation resources ------------------------------------------------------------
void AnmCurve::Eval(f32 frame, f32* out) const {
    if (time.empty()) return;
    evalKeys(time, val, n, step, frame, out);
}

f32 PlayPolicy_Onetime(f32 start, f32 end, f32 f) { return f < start ? start : f > end ? end : f; }
// Brings f into the range from start up to, but not including, end. With start 10 and end 40,
// frame 45 gives 15 and frame 5 gives 35.
f32 PlayPolicy_Loop(f32 start, f32 end, f32 f) {
    const f32 len = end - start;
    // An empty or reversed range would make fmod divide by zero or a negative length, and an
    // infinite frame would make it return NaN; both cases give start.
    if (!(len > 0.0f) || !std::isfinite(f)) return start;
    if (f >= start && f < end) return f;
    f32 r = std::fmod(f - start, len);
    // fmod keeps the sign of its first argument, so a frame before start leaves a negative rest.
    if (r < 0.0f) r += len;
    // Adding len to a tiny negative rest can round up to len itself, which would return end.
    if (r >= len) r = 0.0f;
    return start + r;
}
PlayPolicyFunc GetAnmPlayPolicy(AnmPolicy p) { return p == ANM_POLICY_LOOP ? PlayPolicy_Loop : PlayPolicy_Onetime; }

namespace {
// Works for any animation record with a frames member and keeps a frame from 0 to that length.
template <class D>
f32 clampFrame(const D* d, f32 fr) { return fr < 0.0f ? 0.0f : fr > d->frames ? d->frames : fr; }
// Colour keys are on the 0 to 255 scale. Blended values are rounded and limited to a byte.
GXColor colorOf(const f32* v) { return GXColor{clampByte(v[0]), clampByte(v[1]), clampByte(v[2]), clampByte(v[3])}; }
// One search for all track kinds; key says which member holds the name. The first match wins, and
// a null name gives -1.
template <class T>
int trackIndex(const std::vector<T>& tracks, std::string T::*key, const char* name) {
    if (name) {
        const Sought n(name);
        for (size_t i = 0; i < tracks.size(); i++)
            if (n.is(tracks[i].*key)) return (int)i;
    }
    return -1;
}
}  // namespace

const char* ResAnmVis::GetName() const { return p ? p->name.c_str() : ""; }
f32 ResAnmVis::GetNumFrame() const { return p ? p->frames : 0.0f; }
AnmPolicy ResAnmVis::GetAnmPolicy() const { return p ? p->policy : ANM_POLICY_ONETIME; }
int ResAnmVis::GetNodeAnmIndex(const char* name) const { return p ? trackIndex(p->tracks, &AnmVisTrack::node, name) : -1; }
// A node without a track is visible, so an animation needs to list only the nodes it hides.
bool ResAnmVis::GetAnmResult(int i, f32 fr) const {
    if (!p || i < 0 || (size_t)i >= p->tracks.size()) return true;
    f32 v = 1.0f;
    p->tracks[i].vis.Eval(clampFrame(p, fr), &v);
    return v != 0.0f;
}

const char* ResAnmClr::GetName() const { return p ? p->name.c_str() : ""; }
f32 ResAnmClr::GetNumFrame() const { return p ? p->frames : 0.0f; }
AnmPolicy ResAnmClr::GetAnmPolicy() const { return p ? p->policy : ANM_POLICY_ONETIME; }
int ResAnmClr::GetMatAnmIndex(const char* name) const { return p ? trackIndex(p->tracks, &AnmClrTrack::mat, name) : -1; }
// Bit t of the result says that out[t] was written; the other colours keep the caller's values.
// Keys for "color0" and "konst0" give 0x02 | 0x10 = 0x12.
u32 ResAnmClr::GetAnmResult(GXColor out[MATCLR_TARGET_NUM], int i, f32 fr) const {
    if (!p || i < 0 || (size_t)i >= p->tracks.size()) return 0;
    u32 mask = 0;
    for (int t = 0; t < MATCLR_TARGET_NUM; t++) {
        const AnmCurve& c = p->tracks[i].target[t];
        if (!c.IsAnimated()) continue;
        f32 v[4];
        c.Eval(clampFrame(p, fr), v);
        out[t] = colorOf(v);
        mask |= 1u << t;
    }
    return mask;
}

const char* ResAnmTexPat::GetName() const { return p ? p->name.c_str() : ""; }
f32 ResAnmTexPat::GetNumFrame() const { return p ? p->frames : 0.0f; }
AnmPolicy ResAnmTexPat::GetAnmPolicy() const { return p ? p->policy : ANM_POLICY_ONETIME; }
int ResAnmTexPat::GetMatAnmIndex(const char* name) const { return p ? trackIndex(p->tracks, &AnmTexPatTrack::mat, name) : -1; }
// The number of a texture in the file, or -1 when the material has no track.
int ResAnmTexPat::GetAnmResult(int i, f32 fr) const {
    if (!p || i < 0 || (size_t)i >= p->tracks.size()) return -1;
    f32 v = -1.0f;
    p->tracks[i].tex.Eval(clampFrame(p, fr), &v);
    return (int)v;
}

const char* ResAnmTexSrt::GetName() const { return p ? p->name.c_str() : ""; }
f32 ResAnmTexSrt::GetNumFrame() const { return p ? p->frames : 0.0f; }
AnmPolicy ResAnmTexSrt::GetAnmPolicy() const { return p ? p->policy : ANM_POLICY_ONETIME; }
int ResAnmTexSrt::GetMatAnmIndex(const char* name) const { return p ? trackIndex(p->tracks, &AnmTexSrtTrack::mat, name) : -1; }
// Unlike the camera and light results, this sets the whole of out when it returns true and nothing
// when it returns false.
bool ResAnmTexSrt::GetAnmResult(TexSrt* out, int i, f32 fr) const {
    if (!p || i < 0 || (size_t)i >= p->tracks.size()) return false;
    f32 v[5] = {1, 1, 0, 0, 0};
    p->tracks[i].srt.Eval(clampFrame(p, fr), v);
    *out = TexSrt{v[0], v[1], v[2], v[3], v[4]};
    return true;
}

const char* ResAnmScn::GetName() const { return p ? p->name.c_str() : ""; }
f32 ResAnmScn::GetNumFrame() const { return p ? p->frames : 0.0f; }
AnmPolicy ResAnmScn::GetAnmPolicy() const { return p ? p->policy : ANM_POLICY_ONETIME; }
// Counts the entries in the animation. GetCameraResult takes a ref, not a place in this list, and
// the two need not agree.
u32 ResAnmScn::GetResCameraNumEntries() const { return p ? (u32)p->cams.size() : 0; }
u32 ResAnmScn::GetResLightNumEntries() const { return p ? (u32)p->lights.size() : 0; }
u32 ResAnmScn::GetResAmbLightNumEntries() const { return p ? (u32)p->ambs.size() : 0; }
u32 ResAnmScn::GetResFogNumEntries() const { return p ? (u32)p->fogs.size() : 0; }

// Quantities without keys keep the result's value: callers fill it with the object's current one.
bool ResAnmScn::GetCameraResult(CameraAnmResult* r, u32 ref, f32 fr) const {
    if (!p || !r) return false;
    for (const AnmScnCamera& c : p->cams) {
        // The first entry with this ref is used; later ones with the same ref have no effect.
        if (c.ref != ref) continue;
        fr = clampFrame(p, fr);
        // Set even without keys, since the aim mode belongs to the entry and not to a curve.
        r->flags = c.aim ? CameraAnmResult::FLAG_AIM : 0;
        f32 v[3];
        if (c.pos.IsAnimated()) c.pos.Eval(fr, v), r->pos = Vec{v[0], v[1], v[2]};
        if (c.aimAt.IsAnimated()) c.aimAt.Eval(fr, v), r->aim = Vec{v[0], v[1], v[2]};
        if (c.rot.IsAnimated()) c.rot.Eval(fr, v), r->rot = Vec{v[0], v[1], v[2]};
        // Single values are evaluated straight into the result: Eval leaves them alone when there
        // are no keys, so no test is needed.
        c.twist.Eval(fr, &r->twist);
        c.fovy.Eval(fr, &r->fovy);
        c.nearZ.Eval(fr, &r->nearZ);
        c.farZ.Eval(fr, &r->farZ);
        return true;
    }
    return false;
}
bool ResAnmScn::GetLightResult(LightAnmResult* r, u32 ref, f32 fr) const {
    if (!p || !r) return false;
    for (const AnmScnLight& l : p->lights) {
        if (l.ref != ref) continue;
        fr = clampFrame(p, fr);
        // A light without "enable" keys counts as switched on. The array has room for four values
        // because the colour uses it next.
        f32 v[4] = {1.0f, 0, 0, 0};
        l.enable.Eval(fr, v);
        r->flags = v[0] != 0.0f ? LightAnmResult::FLAG_ENABLE : 0;
        if (l.color.IsAnimated()) l.color.Eval(fr, v), r->color = colorOf(v);
        if (l.pos.IsAnimated()) l.pos.Eval(fr, v), r->pos = Vec{v[0], v[1], v[2]};
        if (l.dir.IsAnimated()) l.dir.Eval(fr, v), r->dir = Vec{v[0], v[1], v[2]};
        return true;
    }
    return false;
}
bool ResAnmScn::GetAmbLightResult(AmbLightAnmResult* r, u32 ref, f32 fr) const {
    if (!p || !r) return false;
    // An entry with this ref but no colour keys still returns true and leaves the colour as the
    // caller set it.
    for (const AnmScnAmb& a : p->ambs) {
        if (a.ref != ref) continue;
        f32 v[4];
        if (a.color.IsAnimated()) a.color.Eval(clampFrame(p, fr), v), r->color = colorOf(v);
        return true;
    }
    return false;
}
bool ResAnmScn::GetFogResult(FogAnmResult* r, u32 ref, f32 fr) const {
    if (!p || !r) return false;
    for (const AnmScnFog& g : p->fogs) {
        if (g.ref != ref) continue;
        fr = clampFrame(p, fr);
        // The type is fixed for the whole animation and always overwritten, while start, end and
        // colour change only if they have keys.
        r->type = g.type;
        g.start.Eval(fr, &r->start);
        g.end.Eval(fr, &r->end);
        f32 v[4];
        if (g.color.IsAnimated()) g.color.Eval(fr, v), r->color = colorOf(v);
        return true;
    }
    return false;
}

// Defines the look-up by name, the look-up by number and the count for one kind of animation, with
// the same rules as for models: the first match wins, and a miss gives an empty handle.
#define G3D_LOOKUP(Kind, Data, list)                                                                  \
    Kind ResFile::Get##Kind(const char* name) const {                                                 \
        if (p && name) {                                                                              \
            const Sought n(name);                                                                     \
            for (Data* a : p->list)                                                                   \
                if (n.is(a->name)) return Kind(a);                                                    \
        }                                                                                             \
        return Kind();                                                                                \
    }                                                                                                 \
    Kind ResFile::Get##Kind(int i) const {                                                            \
        return p && i >= 0 && (size_t)i < p->list.size() ? Kind(p->list[i]) : Kind();                \
    }                                                                                                 \
    u32 ResFile::Get##Kind##NumEntries() const { return p ? (u32)p->list.size() : 0; }
G3D_LOOKUP(ResAnmVis, ResAnmVisData, vis)
G3D_LOOKUP(ResAnmClr, ResAnmClrData, clrs)
G3D_LOOKUP(ResAnmTexPat, ResAnmTexPatData, texpats)
G3D_LOOKUP(ResAnmTexSrt, ResAnmTexSrtData, texsrts)
G3D_LOOKUP(ResAnmScn, ResAnmScnData, scns)
#undef G3D_LOOKUP
// As GX RGBA8: 4 x 4 tiles of 16 AR pairs, then 16 GB pairs.
const u8* ResTexData::Texels() const {
    // The stop comes after the once-call: an exit handler that unwinds (a test's) must not unwind
    // through it.
    std::string why;
    // Decoding happens once, even when several threads ask at the same time. why belongs to the
    // calling function, so only the call that did the decoding sees the error; after a failure
    // texels stays empty and later calls return null.
    std::call_once(decoded, [this, &why] {
        std::vector<u8> rgba;
        why = pngDecode(png, w, h, &rgba);
        if (!why.empty()) return;
        // Rounded up, so that sides which are not a multiple of 4 get a partly filled tile: a
        // width of 10 needs 3 tiles.
        const int tw = (w + 3) / 4, th = (h + 3) / 4;
        // 16 pixels of 4 bytes make 64 bytes a tile, so a 10 x 6 picture takes 3 * 2 * 64 = 384
        // bytes. Pixels of a tile beyond the picture's edge stay 0.
        texels.assign((size_t)tw * th * 64, 0);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const u8* px = &rgba[((size_t)y * w + x) * 4];
                // Tiles are stored row by row. In a picture 10 wide, pixel x = 5, y = 2 is in tile
                // 1, which starts at byte 64.
                u8* tile = &texels[((size_t)(y / 4) * tw + x / 4) * 64];
                // The place within the tile, 0 to 15: the same pixel has 2 * 4 + 1 = 9. Its alpha
                // and red go to bytes 64 + 18 and 64 + 19, its green and blue to 64 + 50 and 64 +
                // 51.
                const int i = (y % 4) * 4 + x % 4;
                tile[i * 2] = px[3], tile[i * 2 + 1] = px[0];
                tile[32 + i * 2] = px[1], tile[32 + i * 2 + 1] = px[2];
            }
    });
    if (!why.empty())
        OSPanic("g3d", 0, "resource file broken: %s: image '%s' is %s\n", file.c_str(), image.c_str(), why.c_str());
    // The pointer stays valid until the file is released, as texels is not changed after the one
    // decoding.
    return texels.empty() ? nullptr : texels.data();
}

const char* ResTex::GetName() const { return p ? p->name.c_str() : ""; }
// The first call for a texture decodes its picture and may therefore take longer. Outputs the
// caller does not want may be null; when false is returned none of them is written.
bool ResTex::GetTexObjParam(void** image, u16* w, u16* h, GXTexFmt* fmt, GXBool* mipmap) const {
    const u8* texels = p ? p->Texels() : nullptr;
    if (!texels) return false;
    // The const is cast away only to fit the void pointer of the interface. The texels are shared
    // by all users of the texture and are not to be written to.
    if (image) *image = const_cast<u8*>(texels);
    if (w) *w = p->w;
    if (h) *h = p->h;
    if (fmt) *fmt = GX_TF_RGBA8;
    if (mipmap) *mipmap = GX_FALSE;
    return true;
}
ResTex ResFile::GetResTex(const char* name) const {
    if (p && name) {
        const Sought n(name);
        for (ResTexData* t : p->texs)
            if (n.is(t->name)) return ResTex(t);
    }
    return ResTex();
}
u32 ResFile::GetResTexNumEntries() const { return p ? (u32)p->texs.size() : 0; }
// An empty string means a number out of range or a texture without a name; GetResTexNumEntries
// gives the limit.
const char* ResFile::GetResTexName(int i) const {
    return p && i >= 0 && (size_t)i < p->texs.size() ? p->texs[i]->name.c_str() : "";
}

}  // namespace g3d
}  // namespace nw4r
