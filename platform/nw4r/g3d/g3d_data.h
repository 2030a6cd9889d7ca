// Inside of the 3D library stand-in: resources as read from a .glb, in host records.
#pragma once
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
};

struct Shape {
    u32 mat = 0;
    u32 node = 0;  // the node it hangs under (rigid shapes)
    bool skinned = false;
    std::vector<Vec> pos, nrm;
    std::vector<u16> idx;  // triangles
    std::vector<u8> joints;  // 4 model node ids per vertex (skinned)
    std::vector<f32> weights;  // 4 per vertex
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

struct ResFileData {
    std::string name;
    std::vector<ResMdlData*> mdls;
    std::vector<ResAnmChrData*> anms;
};

// Frames per second of the key times in a file (glTF times are seconds).
constexpr f32 G3D_ANM_FPS = 30.0f;

// The rest transform of a node as an animation result.
void restResult(const ResNodeData& n, ChrAnmResult* r);

}  // namespace g3d
}  // namespace nw4r
