// Cloth of character models: capes as sheets of hanging chains tied by springs, pushed out of the
// wearer's collision spheres and drawn by a scene procedure of their own. World positions in the 3D
// library's frame (y up).
#pragma once
#include "colli/Vec3D.h"
#include "platform/types.h"

struct _PDISP;
namespace nw4r { namespace g3d { class ScnProc; } }

namespace colli {

struct CMPKHeader;

enum : s16 {
    CLOTH_USED = 0x01,
    CLOTH_PLACED = 0x02,
    CLOTH_INEXT = 0x04,      // chains keep their lengths after each step
    CLOTH_KEEP = 0x10,       // keeps updating while the goal cut-scene runs
    CLOTH_SHADOW = 0x20,     // drawn into the projected-shadow texture
};
enum : u32 { CLOTHV_ATTACHED = 0x2 };

constexpr int CLOTH_WORK_MAX = 21;
constexpr int CLOTH_VERTEX_MAX = 64;
constexpr int CLOTH_SPRING_MAX = 448;
constexpr int CLOTH_LINK_MAX = 64;
constexpr u32 CLOTH_PROC_TAG = 0x4D414E54;  // "MANT"

struct ClothVertex {
    u32 flags;
    u32 node;
    f32 invMass;
    f32 hang;  // offset below the node at placement (<= 0)
    _Vec3D pos;
    _Vec3D vel;
    _Vec3D dv;
    _Vec3D normal;
    f32 u, v;
};

struct ClothSpring {
    u32 kind;  // 0 along a chain or straight across, 1 diagonal
    ClothVertex* a;
    ClothVertex* b;
    f32 restLength;
};

struct ClothLink {
    ClothVertex* a;
    ClothVertex* b;
    f32 restLength;
};

struct ClothWork {
    s16 flags;
    s16 chainCount;
    s16 chainLength;
    s16 vertexCount;
    s16 springCount;
    s16 linkCount;
    _Vec3D gravity;
    f32 damping;
    f32 stiffness;
    f32 springDamping;
    f32 factor;  // not read by the simulation
    _PDISP* disp;
    _PDISP* owner;
    CMPKHeader* pack;
    ClothVertex vertex[CLOTH_VERTEX_MAX];
    ClothSpring spring[CLOTH_SPRING_MAX];
    ClothLink link[CLOTH_LINK_MAX];
};

// The user data of a cloth's scene procedure.
struct ClothProcData {
    u32 tag;
    ClothWork* work;
};

extern ClothWork ClothWorkBuff[CLOTH_WORK_MAX];
extern u8 UpdateFlag;

void Cloth_InitWorks();
bool Cloth_InitCloth(_PDISP* disp, bool inextensible, bool keepUpdating);
void Cloth_Cleanup(_PDISP* p);
void Cloth_Restart();
void Cloth_EnableUpdate();
void Cloth_DisableUpdate();
void Cloth_Exec();
void Cloth_Draw(nw4r::g3d::ScnProc* proc, bool opaque);
void Cloth_DrawBBCircle(_Vec3D* centre, float r);

void Cloth_Update(ClothWork* cw);
void Cloth_Init(ClothWork* cw);
void Cloth_CalcForce(ClothWork* cw, f32 h);
void Cloth_CalcSpring(ClothWork* cw, f32 h);
void Cloth_CalcPos(ClothWork* cw, f32 h);
void Cloth_ChkCollision(ClothWork* cw, int i);
void Cloth_CalcNormal(ClothWork* cw);

} // namespace colli
