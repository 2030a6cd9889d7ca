// Inside of the 3D library stand-in: resources as read from a .glb, in host records.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "platform/nw4r/g3d/g3d.h"

namespace nw4r {
namespace g3d {

// Kinds of colour combination a material asks for (FORMAT.md, "tev").
enum MatTev : u8 { MATTEV_MAT = 0, MATTEV_C0, MATTEV_C1 };

struct ResNodeData {
    std::string name;
    u32 id = 0;
    int parent = -1;
    Vec t{0, 0, 0};
    Quaternion r{0, 0, 0, 1};
    Vec s{1, 1, 1};
    bool visible = true;
    bool hasInvBind = false;
    Mtx invBind;
    ResMdlData* mdl = nullptr;
};

struct ResMatData {
    std::string name;
    u32 id = 0;
    MatState init;
    bool xlu = false;
    bool lit = true;
    bool fog = false;
    bool falloff = false;  // konst colour 3 is added at half strength
    bool doubleSided = false;
    u8 tev = MATTEV_MAT;
    s16 tex = -1;  // the file's texture sampled with the colour, -1 none
};

struct Shape {
    u32 mat = 0;
    u32 node = 0;  // the node it hangs under (rigid shapes)
    bool skinned = false;
    std::vector<Vec> pos, nrm;
    std::vector<u16> idx;  // triangles
    std::vector<u8> joints;  // 4 model node ids per vertex (skinned)
    std::vector<f32> weights;  // 4 per vertex
    std::vector<f32> uv;  // 2 per vertex (TEXCOORD_0), empty when the primitive has none
};

struct ResMdlData {
    std::string name;
    ResFileData* file = nullptr;
    std::vector<ResNodeData> nodes;  // parents before children
    std::vector<ResMatData> mats;
    std::vector<Shape> shapes;
    u32 tris = 0;
};

struct AnmTrack {
    std::string node;
    // keys: frame, then 3 (translate, scale) or 4 (rotate) values; empty = rest value
    std::vector<f32> tTime, tVal, rTime, rVal, sTime, sVal;
    bool tStep = false, rStep = false, sStep = false;
};

struct ResAnmChrData {
    std::string name;
    ResFileData* file = nullptr;
    f32 frames = 0;
    AnmPolicy policy = ANM_POLICY_ONETIME;
    std::vector<AnmTrack> tracks;
};

// One animated quantity of the extras' animations: keys of frame and n values.
struct AnmCurve {
    int n = 0;  // values per key; 0: not animated
    bool step = false;
    std::vector<f32> time, val;
    bool IsAnimated() const { return !time.empty(); }
    void Eval(f32 frame, f32* out) const;  // clamped to the first and last keys
};

struct AnmVisTrack {
    std::string node;
    AnmCurve vis;  // 1 value, step keys: non-zero shows the node
};
struct ResAnmVisData {
    std::string name;
    ResFileData* file = nullptr;
    f32 frames = 0;
    AnmPolicy policy = ANM_POLICY_ONETIME;
    std::vector<AnmVisTrack> tracks;
};

// Material colour targets, in the order of MatClrTarget.
struct AnmClrTrack {
    std::string mat;
    AnmCurve target[MATCLR_TARGET_NUM];  // 4 values each (r, g, b, a 0-255)
};
struct ResAnmClrData {
    std::string name;
    ResFileData* file = nullptr;
    f32 frames = 0;
    AnmPolicy policy = ANM_POLICY_ONETIME;
    std::vector<AnmClrTrack> tracks;
};

struct AnmTexPatTrack {
    std::string mat;
    AnmCurve tex;  // 1 value, step keys: the file's texture index
};
struct ResAnmTexPatData {
    std::string name;
    ResFileData* file = nullptr;
    f32 frames = 0;
    AnmPolicy policy = ANM_POLICY_ONETIME;
    std::vector<AnmTexPatTrack> tracks;
};

struct AnmTexSrtTrack {
    std::string mat;
    AnmCurve srt;  // 5 values, linear keys: scale s, t, rotation (degrees), translation s, t
};
struct ResAnmTexSrtData {
    std::string name;
    ResFileData* file = nullptr;
    f32 frames = 0;
    AnmPolicy policy = ANM_POLICY_ONETIME;
    std::vector<AnmTexSrtTrack> tracks;
};

struct AnmScnCamera {
    u32 ref = 0;
    bool aim = true;
    AnmCurve pos, aimAt, rot, twist, fovy, nearZ, farZ;
};
struct AnmScnLight {
    u32 ref = 0;
    AnmCurve enable, color, pos, dir;
};
struct AnmScnAmb {
    u32 ref = 0;
    AnmCurve color;
};
struct AnmScnFog {
    u32 ref = 0;
    u32 type = GX_FOG_NONE;
    AnmCurve start, end, color;
};
struct ResAnmScnData {
    std::string name;
    ResFileData* file = nullptr;
    f32 frames = 0;
    AnmPolicy policy = ANM_POLICY_ONETIME;
    std::vector<AnmScnCamera> cams;
    std::vector<AnmScnLight> lights;
    std::vector<AnmScnAmb> ambs;
    std::vector<AnmScnFog> fogs;
};

// A texture of the file: its PNG picture, whose header was checked when the file was read, is
// decoded into GX RGBA8 tiles when the texture is first used (most resident textures never are,
// and decoding them all made up most of reading the file).
struct ResTexData {
    std::string name;
    std::string file, image;  // the file's and the picture's names, for the message of a broken one
    u16 w = 0, h = 0;
    std::vector<u8> png;
    // The tiles. A picture that does not decode stops the game as a broken file, as it would have
    // when the file was read.
    const u8* Texels() const;

private:
    mutable std::once_flag decoded;
    mutable std::vector<u8> texels;
};

struct ResFileData {
    std::string name;
    std::vector<ResMdlData*> mdls;
    std::vector<ResAnmChrData*> anms;
    std::vector<ResAnmVisData*> vis;
    std::vector<ResAnmClrData*> clrs;
    std::vector<ResAnmTexPatData*> texpats;
    std::vector<ResAnmTexSrtData*> texsrts;
    std::vector<ResAnmScnData*> scns;
    std::vector<ResTexData*> texs;
};

// Frames per second of the key times in a file (glTF times are seconds).
constexpr f32 G3D_ANM_FPS = 30.0f;

// The rest transform of a node as an animation result.
void restResult(const ResNodeData& n, ChrAnmResult* r);

}  // namespace g3d
}  // namespace nw4r
