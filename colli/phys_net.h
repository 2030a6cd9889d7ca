// Goal nets: the two mass-spring nets behind the goals, their ball contact and the goal decision.
// The nets live in the 3D library's frame (y up); the ball's body is converted where it is read.
#pragma once
#include "colli/OBB.h"
#include "colli/Plane.h"
#include "colli/Triangle.h"
#include "colli/Vec3D.h"
#include "platform/types.h"

namespace colli {

struct _RigidBody;

// Net status bits.
enum : u16 {
    NET_USED = 0x0001,
    NET_REST_TAKEN = 0x0002,   // the frozen shape was captured into the rest positions
    NET_FROZEN = 0x0004,
    NET_TOUCH = 0x0008,
    NET_CARRY = 0x0010,        // carrying the caught ball
    NET_RESTING = 0x0020,      // caught ball resting (holdTimer running)
    NET_RELEASE = 0x0040,      // caught ball being let go
    NET_GOAL = 0x0080,
    NET_LINEOUT = 0x0100,
    NET_FROM_IN = 0x0200,
    NET_FROM_OUT = 0x0400,
    NET_REPLAY = 0x0800,
    NET_REPLAY_GOAL = 0x1000,
    NET_REPLAY_STICK = 0x2000,
    NET_CAUGHT = 0x4000,
    NET_HIDDEN = 0x8000,
};

// Vertex flags.
enum : u16 {
    NETV_USED = 0x0001,
    NETV_EMPTY = 0x0002,
    NETV_FIXED = 0x0004,
    NETV_HELD = 0x0008,
    NETV_TOUCHED = 0x0010,
    NETV_CONTACT = 0x0020,
    NETV_INSIDE = 0x0040,
    NETV_PUSH = 0x0080,
};

constexpr int NET_VERTEX_MAX = 420;
constexpr int NET_SPRING_MAX = 2940;

struct NetVertex {
    s16 flags;
    s8 part;          // 0 roof, 1 back, 2 left side, 3 right side
    u8 holdCount;     // contact tests a contact mark outlives the last touch
    f32 weight;
    f32 touchT;       // earliest capsule parameter of a touch in this step
    _Vec3D rest;
    _Vec3D pos;
    _Vec3D vel;
    _Vec3D dv;
    f32 u, v;
};

struct NetSpring {
    NetVertex* a;
    NetVertex* b;
    f32 restLength;
};

struct NetWork {
    s16 status;
    s16 vertexCount;
    s16 springCount;
    u8 partState[4];  // 0x01 touched in the current contact, 0x02 from the inside
    f32 stickSpeed;
    f32 decel;
    f32 holdTime;
    f32 contactTimer;
    f32 restTimer;
    f32 holdTimer;
    _Vec3D moveDir;
    _Vec3D gravity;
    f32 damping;
    f32 stiffness;
    f32 springDamping;
    _OBB nearBox;
    _OBB innerBox;
    _Plane plane[4];  // normals into the goal
    f32 band[4][2];
    NetSpring* partSpringStart[4];
    _Vec3D pushNormal;
    s16 partSpringCount[4];
    NetVertex vertex[NET_VERTEX_MAX];
    NetSpring spring[NET_SPRING_MAX];
    _Vec3D facing;    // out of the goal towards the pitch
    _Triangle mouth[2];
};

extern NetWork NetWorkBuff[2];

// Words of the game parameter block that hold the nets' seven parameters.
enum {
    GPARAM_NET_TEXSCALE = 1810,  // texture coordinates = position x 100 / value
    GPARAM_NET_STICKSPEED = 1811,
    GPARAM_NET_DECEL = 1812,
    GPARAM_NET_HOLDTIME = 1813,  // milliseconds
    GPARAM_NET_MOUTH_W = 1814,   // centimetres
    GPARAM_NET_MOUTH_H = 1815,
    GPARAM_NET_MOUTH_D = 1816,
};

void GoalNet_InitWorks();
void GoalNet_InitNet(float* pos, float angle);
void GoalNet_Restart();
void GoalNet_Exec(long mode);
bool GoalNet_ChkGoal(int i);
bool GoalNet_ChkLineOut(int i);
bool GoalNet_ChkStick(int i);
bool GoalNet_ChkTouch(int i);
void GoalNet_ClearGoal();
void GoalNet_HideNet(bool hide, int i, bool model);
void GoalNet_Draw();

void GoalNet_Update(NetWork* net, int i, long mode);
void GoalNet_CalcForce(NetWork* net, f32 h);
void GoalNet_CalcSpring(NetWork* net, f32 h);
void GoalNet_ChkGoalExec(NetWork* net);
void GoalNet_DrawNet(NetWork* net);
void GoalNet_ChkCollision(NetWork* net, f32 h);

} // namespace colli
