// Physics pools (scenes, bodies, shape records in the per-program work pool), scenes with their
// gravity, drag and friction, and the body-against-body and body-against-map impulse solvers.
#pragma once
#include "colli/Mat33.h"
#include "colli/Vec3D.h"
#include "colli/phys_rbody.h"
#include "platform/types.h"

namespace colli {

// A fixed pool: records are taken from stack[used++] and given back to stack[--used].
template <class T> struct StackBuff {
    T** stack;
    T* records;
    s32 used;
    s32 capacity;
};

enum : u8 {
    PHYS_FLAG_NOGRAVITY = 0x04,
    PHYS_FLAG_NOFRICTION = 0x08,
    PHYS_FLAG_NODRAG = 0x10,
};

struct _PhysScene;
typedef long (*PhysMapCallback)(_RigidBody*, _RigidBodyHit*, _PhysScene*);

struct _PhysScene {
    _RigidBody* head;
    _RigidBody* tail;
    u16 count;
    u16 maxBodies;
    u16 reserve;
    _RigidBody** active;   // the enabled bodies of the current step
    u16 activeCount;
    u8 flags;
    _Vec3D gravity;
    f32 drag;
    f32 friction;
    f32 restTolerance;
    f32 maxSpeed;
    PhysMapCallback mapCallback;
    f32 dt;
};

extern StackBuff<_PhysScene> SceneBuff;
extern StackBuff<_RigidBody> BodyBuff;
extern StackBuff<_RigidBodyHit> BodyHitBuff;

// Body against body at one contact point (frictionless).
struct _PhysContact {
    _Vec3D p;
    _Vec3D xa, xb;
    f32 ma, mb;          // inverse masses
    _Mat33 Ia, Ib;       // world inverse inertias
    _Vec3D Pa, Pb, La, Lb;
    f32 e;
    f32 friction;        // not used by the solver
    f32 dt;              // not used by the solver
    _Vec3D linA, linB, angA, angB;  // impulses out
    _Vec3D va, vb, n, ra, rb, vrel;  // work
    f32 vn;
};

// Body against a fixed map point, with a friction cone.
struct _PhysContactMap {
    _Vec3D p;
    _Vec3D unread;       // the callers' normal or a fixed vector; the solver does not read it
    _Vec3D x;
    _Vec3D q;
    f32 m;
    _Mat33 I;
    _Vec3D P, L;
    f32 e;
    f32 mu;
    f32 dt;              // not used by the solver
    _Vec3D J, angJ;      // impulses out
    _Vec3D d, n, r, u;   // work
    f32 vn;
};

bool Physics_Init(int nScene, int nBody, int nHit, int = 0);
_PhysScene* Physics_AllocScene();
_RigidBody* Physics_AllocBody();
_RigidBodyHit* Physics_AllocBodyHit();
void Physics_FreeBodyHit(_RigidBodyHit* hit);
bool Physics_InitScene(_PhysScene* s, int maxBodies, int reserve);
void Physics_CleanUpScene(_PhysScene* s);
bool Physics_RegistScene(_PhysScene* s, _RigidBody* b);
bool Physics_ReleaseScene(_PhysScene* s, _RigidBody* b);
void Physics_EnableGravity(_PhysScene* s);
void Physics_DisableGravity(_PhysScene* s);
void Physics_EnableDrag(_PhysScene* s);
void Physics_DisableDrag(_PhysScene* s);
void Physics_EnableFriction(_PhysScene* s);
void Physics_DisableFriction(_PhysScene* s);
void Physics_SetGravity(_PhysScene* s, const _Vec3D* g);
void Physics_SetDrag(_PhysScene* s, f32 drag);
void Physics_SetFriction(_PhysScene* s, f32 friction);
void Physics_SetMapCollisionCB(_PhysScene* s, PhysMapCallback cb);
bool Physics_CalcImpulse(_PhysContact* c);
bool Physics_CalcImpulseMap(_PhysContactMap* c);

}  // namespace colli
