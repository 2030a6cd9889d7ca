/*
 * Advances a scene by one time step: it lists the enabled bodies, slows and integrates those
 * awake, then tests body pairs and finally the map. Contacts do not touch the momenta directly;
 * their impulses gather in the body's force and map accumulators. The map test runs through the
 * scene's callback, which picks a sphere or swept capsule test by the distance moved, merges the
 * hits, solves each one and returns the count used for averaging. A report hung on the body's user
 * work drives the bounce sound.
 */
#include "colli/phys_simple.h"

#include <algorithm>

#include "app/mchg.h"
#include "app/work.h"
#include "colli/Line.h"
#include "colli/Math.h"
#include "colli/OctTree.h"
#include "match/Result.h"
#include "training/training.h"

namespace colli {

void Physics_SimpleSimulation(_PhysScene* s, f32 dt) {
    // 1.
    s->activeCount = 0;
    // Stopped bodies are listed too, so that a moving one can still hit them. The cap matches the
    // size active was allocated with.
    for (_RigidBody* b = s->head; b != nullptr; b = b->next)
        if (RBody_IsEnable(b) && s->activeCount < s->maxBodies) s->active[s->activeCount++] = b;
    // 2.
    s->dt = dt;
    // 3.
    for (int i = 0; i < s->activeCount; i++) {
        _RigidBody* b = s->active[i];
        if (RBody_IsStop(b)) continue;
        if (!(s->flags & PHYS_FLAG_NOGRAVITY)) {
            _Vec3D g;
            Vec3D_Scale(&g, &s->gravity, dt * b->mass);
            RBody_AddForce(b, &g);
        }
        // Reads s->dt, so that must be set by now. Gravity was added to force and not to
        // linMoment, so the speed limit and the slowdown do not see this step's share.
        Physics_VelocityAdjustSimple(b, s);
        RBody_Update(b, dt, s->restTolerance);
    }
    // 4./5.
    Physics_CollisionBodyToBodySimple(s);
    Physics_CollisionBodyToMapSimple(s);
}

// The angular branch uses a fixed 0.1 for friction and drag; the stop tests use the speed after the
// limit and do not depend on the friction switch.
void Physics_VelocityAdjustSimple(_RigidBody* b, _PhysScene* s) {
    const f32 dt = s->dt, M = s->maxSpeed;
    // 1.
    _Vec3D L = b->angMoment;
    f32 v = b->invMass * Vec3D_Length(&L);
    if (v > M) {
        Vec3D_Scale(&L, M / v);
        v = M;
    }
    if (v <= 0.1f * dt) {
        L = {0.0f, 0.0f, 0.0f};
    } else {
        if (!(s->flags & PHYS_FLAG_NOFRICTION)) {
            _Vec3D n;
            Vec3D_Normal(&n, &L);
            Vec3D_Scale(&n, 0.1f * dt * b->mass);
            Vec3D_Sub(&L, &n);
        }
        if (!(s->flags & PHYS_FLAG_NODRAG)) {
            _Vec3D d;
            Vec3D_Scale(&d, &L, 0.1f * dt);
            Vec3D_Sub(&L, &d);
        }
    }
    b->angMoment = L;
    // 2.
    _Vec3D P = b->linMoment;
    v = b->invMass * Vec3D_Length(&P);
    if (v > M) {
        Vec3D_Scale(&P, M / v);
        v = M;
    }
    // The stop speed equals what friction takes off in a step, so friction cannot reverse the
    // motion. With dt 0.02 and friction 0.1 both are 0.002: a body at 0.001 stops, one at 0.005
    // drops to 0.003 before drag.
    if (v <= dt * s->friction) {
        P = {0.0f, 0.0f, 0.0f};
    } else {
        if (!(s->flags & PHYS_FLAG_NOFRICTION)) {
            _Vec3D n;
            Vec3D_Normal(&n, &P);
            Vec3D_Scale(&n, b->mass * dt * s->friction);
            Vec3D_Sub(&P, &n);
        }
        if (!(s->flags & PHYS_FLAG_NODRAG)) {
            _Vec3D d;
            Vec3D_Scale(&d, &P, dt * s->drag);
            Vec3D_Sub(&P, &d);
        }
    }
    b->linMoment = P;
}

void Physics_CollisionBodyToBodySimple(_PhysScene* s) {
    for (int i = 0; i + 1 < s->activeCount; i++)
        for (int j = i + 1; j < s->activeCount; j++) {
            _RigidBody* a = s->active[i];
            _RigidBody* b = s->active[j];
            // 1.
            if (!RBody_IsEnable(a) || !RBody_IsEnable(b)) continue;
            // Two sleepers are skipped, but a sleeper against a moving body is tested and both
            // receive the impulse.
            if (RBody_IsStop(a) && RBody_IsStop(b)) continue;
            // 2.
            for (_RigidBodyHit* ha = a->hitList; ha != nullptr; ha = ha->next)
                for (_RigidBodyHit* hb = b->hitList; hb != nullptr; hb = hb->next)
                    if (Gjk_IsOverlap(&ha->shape, &hb->shape) && Physics_BodyCollisionSimple(a, b, ha, hb, s)) {
                        a->state |= RBODY_STATE_HITBODY;
                        b->state |= RBODY_STATE_HITBODY;
                    }
        }
}

// Returns whether the shapes touch, not whether an impulse arose: a touching pair that is already
// moving apart yields true and is marked as hit without a push.
bool Physics_BodyCollisionSimple(_RigidBody* a, _RigidBody* b, _RigidBodyHit* ha, _RigidBodyHit* hb, _PhysScene* s) {
    // 1.
    _GjkSimplex simplex;
    Gjk_InitSimplex(&simplex, 0.001f);
    Gjk_CalcDist(&simplex, &ha->shape, &hb->shape);
    if (simplex.dist2 > 0.001f) return false;
    // 2.
    _Vec3D pa, pb;
    Gjk_GetWorldClosestPt(&simplex, &ha->shape, &hb->shape, &pa, &pb);
    // 3.
    _PhysContact c;
    c.p = {(pa.x + pb.x) * 0.5f, (pa.y + pb.y) * 0.5f, (pa.z + pb.z) * 0.5f};
    c.xa = a->pos;
    c.xb = b->pos;
    c.ma = a->invMass;
    c.mb = b->invMass;
    RBody_GetInertiaTensor(a, &c.Ia);
    RBody_GetInertiaTensor(b, &c.Ib);
    c.Pa = a->linMoment;
    c.Pb = b->linMoment;
    c.La = a->angMoment;
    c.Lb = b->angMoment;
    c.e = 0.5f * (a->reflection + b->reflection);
    c.friction = 0.5f * (a->friction + b->friction);
    c.dt = s->dt;
    // 4.
    if (Physics_CalcImpulse(&c)) {
        RBody_AddForce(a, &c.linA);
        RBody_AddForce(b, &c.linB);
        RBody_AddTorque(a, &c.angA);
        RBody_AddTorque(b, &c.angB);
    }
    // 5.
    return true;
}

void Physics_CollisionBodyToMapSimple(_PhysScene* s) {
    if (s->mapCallback == nullptr) return;
    for (int i = 0; i < s->activeCount; i++) {
        _RigidBody* b = s->active[i];
        if (RBody_IsStop(b)) continue;
        int n = 0;
        // Counts from all shapes are summed because their impulses gather in the same accumulators
        // and are averaged together.
        for (_RigidBodyHit* h = b->hitList; h != nullptr; h = h->next) n += int(s->mapCallback(b, h, s));
        RBody_UpdateMapForceTorque(b, n, s->restTolerance);
    }
}

// A sphere tested only at the end of the step could jump over a thin surface, so longer moves
// sweep a capsule from prevPos to pos. With a radius of 0.1 the switch comes above 0.095 per step.
long RBodyMapCollisionCallback(_RigidBody* b, _RigidBodyHit* hit, _PhysScene* s) {
    if (Vec3D_Distance(&b->pos, &b->prevPos) > 0.95f * hit->shape.size[0]) return rbhit_capsule(b, hit, s, RBHIT_MASK_REAL);
    return rbhit_sphere(b, hit, s, RBHIT_MASK_REAL);
}

long RBodyMapCollisionCallbackFuture(_RigidBody* b, _RigidBodyHit* hit, _PhysScene* s) {
    if (Vec3D_Distance(&b->pos, &b->prevPos) > 0.95f * hit->shape.size[0]) return rbhit_capsule(b, hit, s, RBHIT_MASK_FUTURE);
    return rbhit_sphere(b, hit, s, RBHIT_MASK_FUTURE);
}

namespace {

// One merged contact.
struct Contact {
    _Vec3D pos, normal;
    f32 depth, t;
    u32 attr;
};

// A further entry is the same contact as a kept one when their normals agree and their points lie
// within 0.9 r on every axis; the deeper of the two keeps its point (the kept normal stays).
int Merge(Contact* list, int n, const Contact& e, f32 r) {
    for (int i = 0; i < n; i++) {
        if (Vec3D_Dot(&list[i].normal, &e.normal) >= 0.999f && Vec3D_Same(&list[i].pos, &e.pos, 0.9f * r)) {
            if (e.depth > list[i].depth) {
                list[i].pos = e.pos;
                list[i].depth = e.depth;
                list[i].attr = e.attr;
            }
            return n;
        }
    }
    list[n] = e;
    return n + 1;
}

// The restitution of a surface and the kind it reports.
f32 Restitution(const _RigidBody* b, u32 attr, int* kind) {
    // The cap keeps the raised value at 1 or less: a reflection of 0.8 becomes 0.88, and 0.95
    // becomes 1 instead of 1.045.
    if (attr & 0x00400000) {
        *kind = 2;
        return std::min(1.1f * b->reflection, 1.0f);
    }
    *kind = 0;
    return b->reflection;
}

// The solver takes its normal from point to bodyPos; c.normal serves the push-out. Each contact is
// solved from the same incoming momenta, as the impulses only gather here. The push is stored even
// when the solver finds the body moving away, since it may still be sunk into the surface.
void ApplyContact(_RigidBody* b, _PhysScene* s, const Contact& c, const _Vec3D& point, const _Vec3D& bodyPos, f32 e) {
    _PhysContactMap m;
    m.p = point;
    m.unread = c.normal;
    m.x = bodyPos;
    m.q = point;
    m.m = b->invMass;
    m.I = b->invInertia;
    m.P = b->linMoment;
    m.L = b->angMoment;
    m.e = e;
    m.mu = b->friction;
    m.dt = s->dt;
    if (Physics_CalcImpulseMap(&m)) {
        RBody_AddMapForce(b, &m.J);
        RBody_AddMapTorque(b, &m.angJ);
    }
    _Vec3D push;
    Vec3D_Scale(&push, &c.normal, c.depth);
    RBody_AddStores(b, &push);
}

void ReportNoContact(_RigidBody* b) {
    auto* r = static_cast<_RBodyContactReport*>(RBody_GetUserWork(b));
    if (r == nullptr) return;
    // skipOnce lets one step pass with the report untouched, then clears itself.
    if (r->skipOnce) {
        r->skipOnce = 0;
        return;
    }
    r->inContact = r->newContact = 0;
}

void ReportContact(_RigidBody* b, int kind, const _Vec3D& sum, int count, const _Vec3D& normalSum) {
    auto* r = static_cast<_RBodyContactReport*>(RBody_GetUserWork(b));
    if (r == nullptr) return;
    if (r->skipOnce) {
        r->skipOnce = 0;
        return;
    }
    // Contact that lasts from an earlier step is not new, so position, speed and sound stay those
    // of the first touch.
    if (r->inContact == 1) {
        r->newContact = 0;
        return;
    }
    r->inContact = r->newContact = 1;
    r->kind = s8(kind);
    Vec3D_Scale(&r->contactPos, &sum, 1.0f / f32(count));
    Vec3D_Normal(&r->contactNormal, &normalSum);
    // This is the speed before the bounce, as linMoment has not taken the map impulses yet. A
    // speed of 2 gives the lowest volume, 38; 5 gives 64; 10 and above give 128.
    r->contactSpeed = Vec3D_Length(&b->linMoment) * b->invMass;
    const int volume = int(128.0f * Math_Clamp(r->contactSpeed / 10.0f, 0.3f, 1.0f));
    if (cur_maph == 5) trBallSePlay(kind, volume);
    else Replay_SeRegist(kind == 0 ? 141 : 150, volume);
}

// Whether each contact's successor lies behind or on its plane (else the pair counts as one).
bool PlanesHold(const Contact* list, int n) {
    // A floor contact at height 0 followed by a wall contact at height 0.1 fails, as the wall
    // point lies above the floor plane. The pair then counts as one, so its impulses are not
    // halved by the averaging. Two contacts on one flat floor pass and count as two.
    for (int j = 0; j + 1 < n; j++)
        if (Vec3D_Dot(&list[j].normal, &list[j + 1].pos) > Vec3D_Dot(&list[j].normal, &list[j].pos)) return false;
    return true;
}

}  // namespace

long rbhit_sphere(_RigidBody* b, _RigidBodyHit* hit, _PhysScene* s, unsigned long mask) {
    const f32 r = hit->shape.size[0];
    // 1.
    _Vec3D move;
    Vec3D_Sub(&move, &b->pos, &b->prevPos);
    const bool moved = Vec3D_Length(&move) >= 0.00001f;
    // 2.
    _ResultSphereWork res;
    if (CheckSphere(app_wk.colli_blk, nullptr, false, u32(mask), &b->pos, moved ? &move : nullptr, r, &res) == 0) {
        ReportNoContact(b);
        return 0;
    }
    // 3.
    Contact list[OCT_RESULT_MAX];
    int n = 0;
    for (int i = 0; i < res.count; i++) {
        const _ResultSphere& e = res.hit[i];
        n = Merge(list, n, Contact{e.pos, e.normal, e.depth, 0.0f, e.attr}, r);
    }
    // 4.
    _Vec3D sum = {0, 0, 0}, nsum = {0, 0, 0};
    int kind = 0;
    for (int i = 0; i < n; i++) {
        const Contact& c = list[i];
        int k;
        const f32 e = Restitution(b, c.attr, &k);
        kind = std::max(kind, k);
        // y is the centre pushed clear of the surface, so the solver's normal runs from the touch
        // point to where the body should stand.
        _Vec3D y;
        Vec3D_Scale(&y, &c.normal, c.depth);
        Vec3D_Add(&y, &b->pos);
        ApplyContact(b, s, c, c.pos, y, e);
        Vec3D_Add(&sum, &y);
        Vec3D_Add(&nsum, &c.normal);
    }
    // 5.
    ReportContact(b, kind, sum, n, nsum);
    // 6.
    if (n == 1) return 1;
    return PlanesHold(list, n) ? n : n - 1;
}

// Sweeps the whole move, keeps the contacts around the first impact and puts the body back there,
// so surfaces further along the path are not reached in this step.
long rbhit_capsule(_RigidBody* b, _RigidBodyHit* hit, _PhysScene* s, unsigned long mask) {
    const f32 r = hit->shape.size[0];
    // 1.
    _ResultCapsuleWork res;
    if (CheckCapsule(app_wk.colli_blk, nullptr, false, u32(mask), &b->prevPos, &b->pos, r, &res) == 0) {
        ReportNoContact(b);
        return 0;
    }
    // 2. First impact: the earliest contact that is not floor-like, else the latest of all.
    f32 first = 2.0f;
    bool wall = false;
    // Floor-like means a normal within about 3.6 degrees of straight up. A rolling ball can touch
    // its floor from the start of the move, which would otherwise hide a wall further on.
    for (int i = 0; i < res.count; i++)
        if (res.hit[i].normal.y < 0.998f && res.hit[i].t < first) {
            first = res.hit[i].t;
            wall = true;
        }
    if (!wall) {
        first = -1.0f;
        for (int i = 0; i < res.count; i++) first = std::max(first, res.hit[i].t);
    }
    // 3.
    Contact list[OCT_RESULT_MAX];
    int n = 0;
    for (int i = 0; i < res.count; i++) {
        const _ResultCapsule& e = res.hit[i];
        // With first at 0.4, a contact at 0.5 stays and one at 0.8 is dropped. The contact that
        // set first passes, so n is at least 1 and ReportContact can divide by it.
        if (!Math_Same(e.t, first, 0.2f)) continue;
        n = Merge(list, n, Contact{e.pos, e.normal, e.depth, e.t, e.attr}, r);
    }
    // 4.
    _Line line;
    Line_InitPos(&line, &b->prevPos, &b->pos);
    _Vec3D sum = {0, 0, 0}, nsum = {0, 0, 0};
    int kind = 0;
    for (int i = 0; i < n; i++) {
        const Contact& c = list[i];
        int k;
        const f32 e = Restitution(b, c.attr, &k);
        kind = std::max(kind, k);
        _Vec3D g, y;
        Line_CalcPos(&g, &line, c.t);
        Vec3D_Scale(&y, &c.normal, c.depth);
        Vec3D_Add(&y, &g);
        // With floor-like contacts alone, the centre on the path serves as the point, so for a
        // positive depth the solver's normal equals c.normal.
        const _Vec3D point = wall ? c.pos : g;
        ApplyContact(b, s, c, point, y, e);
        Vec3D_Add(&sum, &point);
        Vec3D_Add(&nsum, &c.normal);
    }
    // 5. Back to the first impact.
    Line_CalcPos(&b->pos, &line, first);
    // 6.
    ReportContact(b, kind, sum, n, nsum);
    // 7.
    if (n == 1) return 1;
    return (!wall || PlanesHold(list, n)) ? n : n - 1;
}

}  // namespace colli
