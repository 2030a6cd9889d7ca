/*
 * Moves rigid bodies by momentum and keeps their collision shapes in step with them. Impulses
 * collect in force and torque between steps; RBody_Update folds them into the momenta, caps those,
 * integrates position and rotation, and re-poses the shapes. Map contacts gather in separate sums,
 * which RBody_UpdateMapForceTorque averages and turns into a position correction plus impulses for
 * the next step. The state bits it leaves behind feed the rest check at the start of the following
 * RBody_Update, so contact handling belongs between two updates. A body is set up with
 * RBody_InitWork, then RBody_InitParam, then RBody_InitPosRot.
 */
#include "colli/phys_rbody.h"

#include "colli/Math.h"
#include "colli/phys_scene.h"

namespace colli {

namespace {

// Bits that describe a single step and are dropped at the end of RBody_Update. RBODY_STATE_STOP is
// left out on purpose: a resting body keeps it until a force or torque is added.
constexpr u8 STEP_STATES = RBODY_STATE_HITBODY | RBODY_STATE_HITMAP | RBODY_STATE_SMALLMOVE | RBODY_STATE_INERTIA;

// One stage of the integrator: x, q, P, L.
struct Stage {
    _Vec3D x;
    _Vec4D q;
    _Vec3D P, L;
};
// Time derivatives of the Stage fields, in the same order.
struct Rate {
    _Vec3D v;
    _Vec4D dq;
    _Vec3D dP, dL;
};

// The rate of a stage. The stage quaternion is normalised in place; the momenta's rates are the
// body's own stored momenta.
void Derive(const _RigidBody* b, Stage* s, Rate* r) {
    // 1.
    Vec3D_Scale(&r->v, &s->P, b->invMass);
    // 2.
    _Vec4D& q = s->q;
    // Advance adds a straight step to q, which takes it off unit length. Without this scaling the
    // matrix below would not be a pure rotation, and its transpose would not be its inverse.
    const f32 k = 1.0f / Math_Sqrt1(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    q.x *= k, q.y *= k, q.z *= k, q.w *= k;
    // 3.
    _Mat33 R, Rt, t, W;
    Quater_MakeMat33(&R, &q);
    Mat33_MakeTransposeMat(&Rt, &R);
    Mat33_Mul(&t, &R, &b->invInertia);
    // The inverse inertia is stored in body axes while L is in world axes, so it is turned into
    // the world as R * invInertia * Rt before it multiplies L.
    Mat33_Mul(&W, &t, &Rt);
    _Vec3D w;
    Mat33_MulVec(&w, &W, &s->L);
    // 4.
    r->dq.x = 0.5f * (w.x * q.w + w.y * q.z - w.z * q.y);
    // These lines form half the product of (w, 0) and q, with w first because it is a world-space
    // turn rate. For q = (0, 0, 0, 1) and w = (0, 0, 2) the rate is (0, 0, 1, 0).
    r->dq.y = 0.5f * (w.y * q.w + w.z * q.x - w.x * q.z);
    r->dq.z = 0.5f * (w.z * q.w + w.x * q.y - w.y * q.x);
    r->dq.w = -0.5f * (w.x * q.x + w.y * q.y + w.z * q.z);
    // 5.
    r->dP = b->linMoment;
    r->dL = b->angMoment;
}

// Steps from the start state s0, not from the previous stage. The resulting q is not unit length;
// Derive normalises it when the stage is evaluated.
void Advance(Stage* out, const Stage& s0, const Rate& r, f32 h) {
    out->x = {s0.x.x + h * r.v.x, s0.x.y + h * r.v.y, s0.x.z + h * r.v.z};
    out->q = {s0.q.x + h * r.dq.x, s0.q.y + h * r.dq.y, s0.q.z + h * r.dq.z, s0.q.w + h * r.dq.w};
    out->P = {s0.P.x + h * r.dP.x, s0.P.y + h * r.dP.y, s0.P.z + h * r.dP.z};
    out->L = {s0.L.x + h * r.dL.x, s0.L.y + h * r.dL.y, s0.L.z + h * r.dL.z};
}

// The caller passes the length in, so nothing is measured here. A length of 300 with a limit of
// 200 scales the vector by 2/3 and keeps its direction.
void LimitLength(_Vec3D* v, f32 len, f32 limit) {
    if (len > limit) Vec3D_Scale(v, limit / len);
}

}  // namespace

// Drops the hit list without freeing it, so a body that owns hits has to go through RBody_CleanUp
// first. Mass, momenta and limits are not set here.
void RBody_InitWork(_RigidBody* b) {
    b->prev = b->next = nullptr;
    b->hitList = nullptr;
    b->config = RBODY_CONFIG_ENABLE;
    b->state = 0;
    b->pos = {0.0f, 0.0f, 0.0f};
    b->prevPos = b->pos;
    Quater_Init(&b->rot);
    Quater_Init(&b->prevRot);
    b->userWork = nullptr;
}

// A negative mass is replaced by 1. The limits start at 100 times the mass, so linear speed is
// capped at 100 whatever the mass: mass 2 gives a limit of 200, and 200 / 2 = 100.
void RBody_InitParam(_RigidBody* b, f32 mass, const _Vec3D* massCenter, const _Mat33* inertia, f32 reflection,
                     f32 friction) {
    if (mass < 0.0f) mass = 1.0f;
    b->mass = mass;
    b->invMass = 1.0f / mass;
    b->inertia = *inertia;
    Mat33_MakeInverseMat(&b->invInertia, inertia);
    b->massCenter = *massCenter;
    b->reflection = reflection;
    b->friction = friction;
    b->linMomentLimit = b->angMomentLimit = 100.0f * mass;
}

// Places the body at rest, with pending impulses and contact sums cleared. It needs massCenter
// from RBody_InitParam, since the pose is built around it, and it poses just the hits registered
// so far.
void RBody_InitPosRot(_RigidBody* b, const _Vec3D* pos, const _Mat33* rot) {
    b->pos = *pos;
    Mat33_MakeQuater(&b->rot, rot);
    const _Vec3D zero = {0.0f, 0.0f, 0.0f};
    b->linMoment = b->angMoment = b->force = b->torque = b->mapForce = b->mapTorque = b->stores = zero;
    b->prevPos = b->pos;
    b->prevRot = b->rot;
    b->restTime = 0.0f;
    RBody_UpdatePose(b);
}

// Appends at the tail, so hits keep their registration order. Clearing hit->next means the hit
// must not be linked into another list.
void RBody_RegistBodyHit(_RigidBody* b, _RigidBodyHit* hit) {
    hit->next = nullptr;
    _RigidBodyHit** link = &b->hitList;
    while (*link != nullptr) link = &(*link)->next;
    *link = hit;
}

void RBody_CleanUp(_RigidBody* b) {
    for (_RigidBodyHit* h = b->hitList; h != nullptr;) {
        // The link is read before the hit is freed, as h may not be touched afterwards.
        _RigidBodyHit* next = h->next;
        Physics_FreeBodyHit(h);
        h = next;
    }
    b->hitList = nullptr;
}

// Copies the physical state but not the list links, hit list, config, state bits or user work. The
// shapes of dst keep their old pose until RBody_UpdatePose runs on it.
void RBody_CopyParam(_RigidBody* dst, const _RigidBody* src) {
    dst->mass = src->mass;
    dst->invMass = src->invMass;
    dst->inertia = src->inertia;
    dst->invInertia = src->invInertia;
    dst->massCenter = src->massCenter;
    dst->reflection = src->reflection;
    dst->friction = src->friction;
    dst->force = src->force;
    dst->torque = src->torque;
    dst->mapForce = src->mapForce;
    dst->mapTorque = src->mapTorque;
    dst->pos = src->pos;
    dst->rot = src->rot;
    dst->linMoment = src->linMoment;
    dst->angMoment = src->angMoment;
    dst->prevPos = src->prevPos;
    dst->prevRot = src->prevRot;
    dst->stores = src->stores;
    dst->restTime = src->restTime;
    dst->linMomentLimit = src->linMomentLimit;
    dst->angMomentLimit = src->angMomentLimit;
    dst->worldInvInertia = src->worldInvInertia;
}

// The argument is a speed; multiplying by the mass turns it into a momentum. The mass must
// therefore be set first, and a later RBody_InitParam overwrites the limit.
void RBody_SetLinMomentLimit(_RigidBody* b, f32 v) { b->linMomentLimit = v * b->mass; }
void RBody_SetAngMomentLimit(_RigidBody* b, f32 v) { b->angMomentLimit = v * b->mass; }
void RBody_SetReflection(_RigidBody* b, f32 e) { b->reflection = e; }
void RBody_SetUserWork(_RigidBody* b, void* work) { b->userWork = work; }
void* RBody_GetUserWork(const _RigidBody* b) { return b->userWork; }
void RBody_SetLinMoment(_RigidBody* b, const _Vec3D* v) { b->linMoment = *v; }
void RBody_SetAngMoment(_RigidBody* b, const _Vec3D* v) { b->angMoment = *v; }
void RBody_GetLinMoment(const _RigidBody* b, _Vec3D* out) { *out = b->linMoment; }
void RBody_GetAngMoment(const _RigidBody* b, _Vec3D* out) { *out = b->angMoment; }
void RBody_GetWorldPos(const _RigidBody* b, _Vec3D* out) { *out = b->pos; }
// Accepts a null body and reports it as not enabled.
bool RBody_IsEnable(const _RigidBody* b) { return b != nullptr && (b->config & RBODY_CONFIG_ENABLE) != 0; }
bool RBody_IsStop(const _RigidBody* b) { return (b->state & RBODY_STATE_STOP) != 0; }

// j is an impulse: RBody_Update adds it to the momentum without multiplying by dt. With mass 2, j
// = 4 along an axis changes the speed by 2. Clearing the two bits wakes a stopped body and breaks
// its rest count.
void RBody_AddForce(_RigidBody* b, const _Vec3D* j) {
    Vec3D_Add(&b->force, j);
    b->state = u8(b->state & ~(RBODY_STATE_STOP | RBODY_STATE_SMALLMOVE));
}

void RBody_AddTorque(_RigidBody* b, const _Vec3D* j) {
    Vec3D_Add(&b->torque, j);
    b->state = u8(b->state & ~(RBODY_STATE_STOP | RBODY_STATE_SMALLMOVE));
}

// The map sums do not wake the body. They wait until RBody_UpdateMapForceTorque divides them by
// the number of contacts.
void RBody_AddMapForce(_RigidBody* b, const _Vec3D* j) { Vec3D_Add(&b->mapForce, j); }
void RBody_AddMapTorque(_RigidBody* b, const _Vec3D* j) { Vec3D_Add(&b->mapTorque, j); }
void RBody_AddStores(_RigidBody* b, const _Vec3D* d) { Vec3D_Add(&b->stores, d); }

// Hands out the inverse inertia in world axes. It is computed on the first request and reused
// until RBody_Update clears the bit, because the step changes the rotation.
void RBody_GetInertiaTensor(_RigidBody* b, _Mat33* out) {
    if (!(b->state & RBODY_STATE_INERTIA)) {
        _Mat33 R, Rt, t;
        Quater_MakeMat33(&R, &b->rot);
        Mat33_MakeTransposeMat(&Rt, &R);
        Mat33_Mul(&t, &R, &b->invInertia);
        Mat33_Mul(&b->worldInvInertia, &t, &Rt);
        b->state |= RBODY_STATE_INERTIA;
    }
    *out = b->worldInvInertia;
}

// Returns false and leaves out untouched when the body has no hits. The boxes come from the shapes
// as last posed.
bool RBody_MakeAABB(const _RigidBody* b, _AABB* out) {
    if (b->hitList == nullptr) return false;
    bool first = true;
    for (const _RigidBodyHit* h = b->hitList; h != nullptr; h = h->next) {
        _AABB box;
        if (h->shape.type == GJK_SPHERE) AABB_Init(&box, &h->shape.bound);
        else AABB_Init(&box, &h->shape.box);
        // The first box seeds the result, since out holds nothing valid to merge with yet.
        if (first) *out = box;
        else AABB_Merge(out, &box);
        first = false;
    }
    return true;
}

// Vectors are rows here, so the factors apply left to right and pos is where the mass centre ends
// up. With massCenter (0, 1, 0), no rotation and pos (5, 0, 0), the model origin lands at (5, -1,
// 0).
void RBody_UpdatePose(_RigidBody* b) {
    // 1. W = T(-massCenter) . R . T(pos)
    _Mat44 W, R, T, t;
    Mat44_Init(&W);
    W.m[3][0] = -b->massCenter.x, W.m[3][1] = -b->massCenter.y, W.m[3][2] = -b->massCenter.z;
    Quater_MakeMat44(&R, &b->rot);
    Mat44_MakeMat(&T, 't', &b->pos);
    Mat44_Mul(&t, &W, &R);
    Mat44_Mul(&W, &t, &T);
    // 2.
    for (_RigidBodyHit* h = b->hitList; h != nullptr; h = h->next) {
        _Mat44 m;
        // The hit's own offset applies first, then the body's pose.
        Mat44_Mul(&m, &h->local, &W);
        Gjk_SetPosRot(&h->shape, &m);
    }
}

void RBody_Update(_RigidBody* b, f32 dt, f32) {
    // 1.
    if (!(b->config & RBODY_CONFIG_ENABLE)) return;
    // 2. Rest check on what the previous step's collisions left.
    if ((b->state & (RBODY_STATE_HITMAP | RBODY_STATE_SMALLMOVE)) == (RBODY_STATE_HITMAP | RBODY_STATE_SMALLMOVE)) {
        // Time counts while each step both touched the map and barely moved; one step without
        // either bit starts the second over.
        b->restTime += dt;
        // One second of steps: sixty float 1/60ths add up to 3e-7 short of it.
        if (b->restTime >= 1.0f - 1e-5f) {
            const _Vec3D zero = {0.0f, 0.0f, 0.0f};
            b->linMoment = b->angMoment = b->force = b->torque = zero;
            b->state |= RBODY_STATE_STOP;
            b->restTime = 0.0f;
        }
    } else {
        b->restTime = 0.0f;
    }
    // 3.
    if (!(b->state & RBODY_STATE_STOP)) {
        // 4.
        b->prevPos = b->pos;
        // 5.
        Vec3D_Add(&b->angMoment, &b->torque);
        Vec3D_Add(&b->linMoment, &b->force);
        // Impulses act once, so they are cleared as soon as the momenta have taken them in.
        b->force = b->torque = {0.0f, 0.0f, 0.0f};
        // 6. Both lengths are taken before either is scaled.
        const f32 l = Vec3D_Length(&b->angMoment), p = Vec3D_Length(&b->linMoment);
        LimitLength(&b->angMoment, l, b->angMomentLimit);
        LimitLength(&b->linMoment, p, b->linMomentLimit);
        // 7.
        RBody_RungeKutta(b, dt);
        // 8.
        RBody_UpdatePose(b);
    }
    // 9.
    b->state = u8(b->state & ~STEP_STATES);
}

// Classical fourth-order stages over (x, q, P, L) with the body's quirks kept: the momenta's rates
// are the stored momenta themselves, so a free body moves v dt (1 + dt / 2) per step.
void RBody_RungeKutta(_RigidBody* b, f32 dt) {
    Stage s0 = {b->pos, b->rot, b->linMoment, b->angMoment}, s;
    Rate k1, k2, k3, k4;
    Derive(b, &s0, &k1);  // normalises q0 as well
    const f32 h = dt * 0.5f;
    Advance(&s, s0, k1, h);
    Derive(b, &s, &k2);
    Advance(&s, s0, k2, h);
    Derive(b, &s, &k3);
    // The last stage looks a full dt ahead; the two before it used half of it.
    Advance(&s, s0, k3, dt);
    Derive(b, &s, &k4);
    // The weights 1/6, 1/3, 1/3, 1/6 add up to 1.
    const f32 w3 = 1.0f / 3.0f, w6 = 1.0f / 6.0f;
    _Vec3D dx = {k1.v.x * w6, k1.v.y * w6, k1.v.z * w6};
    dx.x += k2.v.x * w3, dx.y += k2.v.y * w3, dx.z += k2.v.z * w3;
    dx.x += k3.v.x * w3, dx.y += k3.v.y * w3, dx.z += k3.v.z * w3;
    dx.x += k4.v.x * w6, dx.y += k4.v.y * w6, dx.z += k4.v.z * w6;
    _Vec4D dq = {k1.dq.x * w6, k1.dq.y * w6, k1.dq.z * w6, k1.dq.w * w6};
    dq.x += k2.dq.x * w3, dq.y += k2.dq.y * w3, dq.z += k2.dq.z * w3, dq.w += k2.dq.w * w3;
    dq.x += k3.dq.x * w3, dq.y += k3.dq.y * w3, dq.z += k3.dq.z * w3, dq.w += k3.dq.w * w3;
    dq.x += k4.dq.x * w6, dq.y += k4.dq.y * w6, dq.z += k4.dq.z * w6, dq.w += k4.dq.w * w6;
    // Position and rotation are the sole results written to the body; its momenta stay as they
    // were, which RBody_Interpolate relies on.
    b->pos = {s0.x.x + dt * dx.x, s0.x.y + dt * dx.y, s0.x.z + dt * dx.z};
    _Vec4D q = {s0.q.x + dt * dq.x, s0.q.y + dt * dq.y, s0.q.z + dt * dq.z, s0.q.w + dt * dq.w};
    Quater_Normal(&b->rot, &q);
}

// Averages the contact sums so that several contacts on one surface don't multiply the response.
// Two contacts that each store a push of 0.1 sum to 0.2, and s = 0.5 moves the body by 0.1. With
// no contacts nothing changes and the map bit stays unset.
void RBody_UpdateMapForceTorque(_RigidBody* b, int contacts, f32 tolerance) {
    // 1.
    if (contacts < 1) return;
    // 2.
    const f32 s = 1.0f / f32(contacts);
    b->state |= RBODY_STATE_HITMAP;
    // 3./4.
    Vec3D_Scale(&b->stores, s);
    Vec3D_Add(&b->pos, &b->stores);
    // The shapes must follow the corrected position, or later tests would use the pose from before
    // the push.
    RBody_UpdatePose(b);
    b->stores = {0.0f, 0.0f, 0.0f};
    // 5.
    Vec3D_Scale(&b->mapForce, s);
    Vec3D_Add(&b->force, &b->mapForce);
    Vec3D_Scale(&b->mapTorque, s);
    Vec3D_Add(&b->torque, &b->mapTorque);
    b->mapForce = b->mapTorque = {0.0f, 0.0f, 0.0f};
    // 6. prevRot is refreshed only when the body is placed, so e is the turn since then.
    _Vec3D d;
    // prevPos was taken before integration, so d holds the step's movement together with the
    // contact correction.
    Vec3D_Sub(&d, &b->pos, &b->prevPos);
    _Vec4D e;
    Quater_Sub(&e, &b->prevRot, &b->rot);
    if (Vec3D_Length(&d) < tolerance && Quater_Magnitude(&e) < tolerance) b->state |= RBODY_STATE_SMALLMOVE;
}

// Predicts the pose t ahead by running the integrator on the body itself and then restoring pos
// and rot. Impulses not yet folded in are ignored, the shapes are not moved, and either output may
// be null.
void RBody_Interpolate(_RigidBody* b, f32 t, _Vec3D* outPos, _Vec4D* outRot) {
    const _Vec3D pos = b->pos;
    const _Vec4D rot = b->rot;
    RBody_RungeKutta(b, t);
    if (outPos != nullptr) *outPos = b->pos;
    if (outRot != nullptr) *outRot = b->rot;
    b->pos = pos;
    b->rot = rot;
}

// The factor is 4/3 pi, so doubling the radius makes the mass eight times as large.
f32 Physics_CalcMassSphere(f32 r, f32 density) { return 4.1887903f * r * r * r * density; }

void Physics_CalcTensorSphere(_Mat33* out, f32 r, f32 mass) {
    Mat33_Init(out);
    // A solid sphere has 2/5 m r² about every axis through its centre: mass 2 and radius 0.5 give
    // 0.2.
    const f32 k = 0.4f * mass * r * r;
    out->m[0][0] = out->m[1][1] = out->m[2][2] = k;
}

void Physics_MassCenterSphere(_Vec3D* out, f32) { *out = {0.0f, 0.0f, 0.0f}; }

}  // namespace colli
