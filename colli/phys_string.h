// Hair and ribbon strings of character models: chains of two to four bones simulated as point masses
// on springs, kept out of the character's collision spheres and written back into the bones'
// rotations. World frame of the 3D library (y up).
#pragma once
#include "colli/Vec3D.h"
#include "platform/types.h"

struct _PDISP;
struct _PWORK;

namespace colli {

struct CMPKHeader;

enum : u8 {
    STRING_USED = 0x1,
    STRING_PLACED = 0x2,     // node positions read from the model
    STRING_REST = 0x4,       // rest frames computed
    STRING_INEXT = 0x8,      // links keep their lengths
    STRING_KEEP = 0x20,      // keeps running during the goal cut-scene
    STRING_OFF = 0x40,       // switched off for this character
};
enum : s16 { STRINGN_ROOT = 0x2 };

constexpr int STRING_WORK_MAX = 104;
constexpr int STRING_NODE_MAX = 4;

// Words of the game parameter block the strings read.
enum {
    GPARAM_STRING_PUSH = 0x1C08 / 4,  // strength of the collision spheres' push
    GPARAM_STRING_BEND = 0x1C10 / 4,  // strength of the bending spring
};

struct StringNode {
    s16 flags;
    s8 kind;
    s8 group;
    u32 bone;
    const char* name;
    f32 invMass;
    f32 neck;
    _Vec3D pos, vel, force;
    _Vec3D axis[3];      // current X, Y, Z, relative to the parent bone
    _Vec3D restAxis[3];  // the same in the rest pose
    _Vec3D restRot;      // the bone's resource rotation, degrees
};

struct StringLink {
    StringNode* a;
    StringNode* b;
    f32 rest;
};

struct _StringWork {
    u8 flags;
    s8 nodeCount;
    s16 key;
    _Vec3D gravity;
    f32 damping;
    f32 stiffness;
    f32 linkDamping;
    _PDISP* disp;
    _PDISP* link;
    CMPKHeader* pack;
    StringNode node[STRING_NODE_MAX];
    StringLink links[STRING_NODE_MAX - 1];
};

extern _StringWork StringWorkBuff[STRING_WORK_MAX];
extern u32 LineColor;

void String_InitWorks();
int String_InitString(int key, _PDISP* display, bool inextensible, bool keepRunning);
void String_Exec();
void String_EnableUpdate();
void String_DisableUpdate();
void String_EnableUpdate(_PWORK* character);
void String_DisableUpdate(_PWORK* character);
void String_InitResNode(int key);
void String_InitResNode(_StringWork* record);
void String_Cleanup(_PDISP* display);
void String_SetGravity(_PDISP* display, const _Vec3D* gravity);

void String_Update(_StringWork* s);
void String_Init(_StringWork* s);
void String_CalcForce(_StringWork* s, f32 dt);
void String_CalcSpring(_StringWork* s, f32 dt);
void String_CalcPos(_StringWork* s, f32 dt);
void String_ChkCollision(_StringWork* s);
void String_ChkNeckConstraint(_StringWork* s);
void String_UpdateNode(_StringWork* s);

} // namespace colli
