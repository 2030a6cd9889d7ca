// One step of a physics scene (gravity, speed limits, friction and drag, integration, body and map
// contacts) and the ball's callbacks against the stadium octree for the real and the prediction scene.
#pragma once
#include "colli/phys_rbody.h"
#include "colli/phys_scene.h"
#include "platform/types.h"

namespace colli {

// Octree masks of the two ball scenes: the prediction also passes the polygons of bit 22.
constexpr u32 RBHIT_MASK_REAL = 0x03800000;
constexpr u32 RBHIT_MASK_FUTURE = 0x03C00000;

// The ball's contact report (its body's user record; owned by the ball control).
struct _RBodyContactReport {
    u8 skipOnce;
    u8 inContact;
    u8 newContact;
    s8 kind;  // 0 ordinary surface, 2 a polygon of attribute bit 22 (1: a goal-net hit, the ball's own)
    _Vec3D contactPos;
    _Vec3D contactNormal;
    f32 contactSpeed;
};

void Physics_SimpleSimulation(_PhysScene* s, f32 dt);
void Physics_VelocityAdjustSimple(_RigidBody* b, _PhysScene* s);
void Physics_CollisionBodyToBodySimple(_PhysScene* s);
bool Physics_BodyCollisionSimple(_RigidBody* a, _RigidBody* b, _RigidBodyHit* ha, _RigidBodyHit* hb, _PhysScene* s);
void Physics_CollisionBodyToMapSimple(_PhysScene* s);

long RBodyMapCollisionCallback(_RigidBody* b, _RigidBodyHit* hit, _PhysScene* s);
long RBodyMapCollisionCallbackFuture(_RigidBody* b, _RigidBodyHit* hit, _PhysScene* s);
long rbhit_sphere(_RigidBody* b, _RigidBodyHit* hit, _PhysScene* s, unsigned long mask);
long rbhit_capsule(_RigidBody* b, _RigidBodyHit* hit, _PhysScene* s, unsigned long mask);

}  // namespace colli
