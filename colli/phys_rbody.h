// Rigid bodies (the ball): the body and shape records, set-up, pushes, the Runge-Kutta step, the
// folding of map contacts and the rest check. Collision frame (y up); metres, kilograms, seconds.
#pragma once
#include "colli/AABB.h"
#include "colli/GJK.h"
#include "colli/Mat33.h"
#include "colli/Mat44.h"
#include "colli/Quater.h"
#include "colli/Vec3D.h"
#include "platform/types.h"

namespace colli {

struct _RigidBodyHit;

enum : u8 { RBODY_CONFIG_ENABLE = 0x01 };
enum : u8 {
    RBODY_STATE_STOP = 0x01,      // asleep
    RBODY_STATE_HITBODY = 0x02,   // touched another body in this step
    RBODY_STATE_HITMAP = 0x04,    // touched the map in this step
    RBODY_STATE_SMALLMOVE = 0x08, // moved less than the rest tolerance in this step
    RBODY_STATE_INERTIA = 0x10,   // world inverse inertia cached
};

struct _RigidBody {
    _RigidBody* prev;
    _RigidBody* next;
    _RigidBodyHit* hitList;
    u8 config;
    u8 state;
    f32 mass;
    f32 invMass;
    _Mat33 inertia;
    _Mat33 invInertia;
    _Vec3D massCenter;
    f32 reflection;
    f32 friction;
    _Vec3D force;      // linear impulse for the next step
    _Vec3D torque;     // angular impulse for the next step
    _Vec3D mapForce;   // this step's map impulses, averaged later
    _Vec3D mapTorque;
    _Vec3D pos;
    _Vec4D rot;
    _Vec3D linMoment;
    _Vec3D angMoment;
    _Vec3D prevPos;
    _Vec4D prevRot;
    _Vec3D stores;     // push-out of this step's map contacts
    f32 restTime;
    f32 linMomentLimit;
    f32 angMomentLimit;
    _Mat33 worldInvInertia;
    void* userWork;
};

struct _RigidBodyHit {
    _RigidBodyHit* next;
    _Mat44 local;  // the shape's pose in the body frame
    _Gjk shape;
};

void RBody_InitWork(_RigidBody* b);
void RBody_InitParam(_RigidBody* b, f32 mass, const _Vec3D* massCenter, const _Mat33* inertia, f32 reflection,
                     f32 friction);
void RBody_InitPosRot(_RigidBody* b, const _Vec3D* pos, const _Mat33* rot);
void RBody_RegistBodyHit(_RigidBody* b, _RigidBodyHit* hit);
void RBody_CleanUp(_RigidBody* b);
void RBody_CopyParam(_RigidBody* dst, const _RigidBody* src);
void RBody_SetLinMomentLimit(_RigidBody* b, f32 v);
void RBody_SetAngMomentLimit(_RigidBody* b, f32 v);
void RBody_SetReflection(_RigidBody* b, f32 e);
void RBody_SetUserWork(_RigidBody* b, void* work);
void* RBody_GetUserWork(const _RigidBody* b);
void RBody_SetLinMoment(_RigidBody* b, const _Vec3D* v);
void RBody_SetAngMoment(_RigidBody* b, const _Vec3D* v);
void RBody_GetLinMoment(const _RigidBody* b, _Vec3D* out);
void RBody_GetAngMoment(const _RigidBody* b, _Vec3D* out);
void RBody_GetWorldPos(const _RigidBody* b, _Vec3D* out);
bool RBody_IsEnable(const _RigidBody* b);
bool RBody_IsStop(const _RigidBody* b);

void RBody_AddForce(_RigidBody* b, const _Vec3D* j);
void RBody_AddTorque(_RigidBody* b, const _Vec3D* j);
void RBody_AddMapForce(_RigidBody* b, const _Vec3D* j);
void RBody_AddMapTorque(_RigidBody* b, const _Vec3D* j);
void RBody_AddStores(_RigidBody* b, const _Vec3D* d);

// The world inverse inertia (cached for the step).
void RBody_GetInertiaTensor(_RigidBody* b, _Mat33* out);
bool RBody_MakeAABB(const _RigidBody* b, _AABB* out);
void RBody_Update(_RigidBody* b, f32 dt, f32 tolerance);
void RBody_RungeKutta(_RigidBody* b, f32 dt);
void RBody_UpdateMapForceTorque(_RigidBody* b, int contacts, f32 tolerance);
void RBody_Interpolate(_RigidBody* b, f32 t, _Vec3D* outPos, _Vec4D* outRot);
// Places the shapes at the body's pose.
void RBody_UpdatePose(_RigidBody* b);

f32 Physics_CalcMassSphere(f32 r, f32 density);
void Physics_CalcTensorSphere(_Mat33* out, f32 r, f32 mass);
void Physics_MassCenterSphere(_Vec3D* out, f32 r);

}  // namespace colli
