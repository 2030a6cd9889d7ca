/*
 * Keeps fixed pools of scenes, bodies and shape records, links bodies into scenes, and solves the
 * impulse at a single contact. Physics_Init has to succeed before the allocators can return a
 * record, and Physics_InitScene has to prepare a scene before bodies are registered in it. The two
 * solvers stand apart from the pools: the caller fills a contact record with positions, momenta,
 * inverse masses and inverse inertias, then reads the impulses from that record and applies them
 * itself.
 */
#include "colli/phys_scene.h"

#include <cmath>

#include "colli/Math.h"
#include "colli/OctTree.h"
#include "library/wii_debug.h"

namespace colli {

StackBuff<_PhysScene> SceneBuff;
StackBuff<_RigidBody> BodyBuff;
StackBuff<_RigidBodyHit> BodyHitBuff;

namespace {

// The old arrays are given back and the fields cleared first, so a failed allocation leaves an
// empty pool that BuffAlloc refuses to serve. Records taken before a second call become stale.
template <class T> bool BuffInit(StackBuff<T>* b, int n) {
    klvGworkFree(b->stack);
    klvGworkFree(b->records);
    b->stack = nullptr;
    b->records = nullptr;
    b->used = 0;
    b->capacity = 0;
    auto* stack = static_cast<T**>(klvGworkAlloc(u32(n) * u32(sizeof(T*))));
    auto* records = static_cast<T*>(klvGworkAlloc(u32(n) * u32(sizeof(T))));
    if (stack == nullptr || records == nullptr) {
        klvGworkFree(stack);
        klvGworkFree(records);
        return false;
    }
    b->stack = stack;
    b->records = records;
    b->capacity = n;
    for (int i = 0; i < n; i++) stack[i] = &records[i];
    return true;
}

template <class T> T* BuffAlloc(StackBuff<T>* b) {
    if (b->stack == nullptr || b->records == nullptr || b->used >= b->capacity) return nullptr;
    return b->stack[b->used++];
}

// The record is the next one handed out: with used at 3, p lands in stack[2] and BuffAlloc returns
// it next. Nothing checks p, so it must come from this pool and be given back once.
template <class T> void BuffFree(StackBuff<T>* b, T* p) {
    if (b->stack == nullptr || b->records == nullptr || b->used <= 0) return;
    b->stack[--b->used] = p;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// Low requests are raised so that a scene of the smallest size, 16 bodies, can be filled with one
// shape per body: (0, 4, 0) gives 1, 16 and 16.
bool Physics_Init(int nScene, int nBody, int nHit, int) {
    if (nScene <= 0) nScene = 1;
    if (nBody < 16) nBody = 16;
    if (nHit < nBody) nHit = nBody;
    if (!BuffInit(&SceneBuff, nScene)) return false;
    if (!BuffInit(&BodyBuff, nBody)) return false;
    return BuffInit(&BodyHitBuff, nHit);
}

_PhysScene* Physics_AllocScene() {
    _PhysScene* s = BuffAlloc(&SceneBuff);
    if (s == nullptr) cprintf("Physics_AllocScene error\n");
    return s;
}

_RigidBody* Physics_AllocBody() {
    _RigidBody* b = BuffAlloc(&BodyBuff);
    if (b == nullptr) cprintf("Physics_AllocBody error\n");
    return b;
}

_RigidBodyHit* Physics_AllocBodyHit() { return BuffAlloc(&BodyHitBuff); }

void Physics_FreeBodyHit(_RigidBodyHit* hit) { BuffFree(&BodyHitBuff, hit); }

bool Physics_InitScene(_PhysScene* s, int maxBodies, int reserve) {
    // Clamped before the cast, since 70000 would otherwise wrap to 4464 instead of stopping at
    // 65535.
    s->maxBodies = u16(Clamp(maxBodies, 16, 65535));
    s->reserve = u16(Clamp(reserve, 0, 65535));
    s->gravity = {0.0f, -9.8f, 0.0f};
    s->drag = 0.1f;
    s->friction = 0.1f;
    s->restTolerance = 0.005f;
    s->maxSpeed = 10.0f;
    // The list has to be empty before the allocation below, because its failure path walks the
    // list from head.
    s->head = s->tail = nullptr;
    s->count = 0;
    s->mapCallback = nullptr;
    s->active = static_cast<_RigidBody**>(klvGworkAlloc(u32(s->maxBodies) * u32(sizeof(_RigidBody*))));
    if (s->active == nullptr) {
        Physics_CleanUpScene(s);
        return false;
    }
    s->flags = 0;
    return true;
}

void Physics_CleanUpScene(_PhysScene* s) {
    // Physics_ReleaseScene moves head on and so ends the loop. This relies on count matching the
    // list, as a count of 0 would leave head in place.
    while (s->head != nullptr) {
        _RigidBody* b = s->head;
        RBody_CleanUp(b);
        Physics_ReleaseScene(s, b);
        BuffFree(&BodyBuff, b);
    }
    klvGworkFree(s->active);
    s->active = nullptr;
    s->head = s->tail = nullptr;
    s->count = s->maxBodies = s->reserve = 0;
}

// Appends at the tail, so bodies are stepped and paired in order of registration. The links live
// in the body, which can therefore be in one scene at a time.
bool Physics_RegistScene(_PhysScene* s, _RigidBody* b) {
    if (s->count >= s->maxBodies) {
        cprintf("Physics_ReleaseScene regist body over\n");
        return false;
    }
    s->count++;
    b->prev = s->tail;
    b->next = nullptr;
    if (s->tail != nullptr) s->tail->next = b;
    else s->head = b;
    s->tail = b;
    return true;
}

bool Physics_ReleaseScene(_PhysScene* s, _RigidBody* b) {
    if (s->count == 0) {
        cprintf("Physics_ReleaseScene no regist body\n");
        return false;
    }
    s->count--;
    if (b->prev != nullptr) b->prev->next = b->next;
    else s->head = b->next;
    if (b->next != nullptr) b->next->prev = b->prev;
    else s->tail = b->prev;
    return true;
}

// The bits mean off, so the zero flags of a fresh scene leave gravity, drag and friction on.
void Physics_EnableGravity(_PhysScene* s) { s->flags = u8(s->flags & ~PHYS_FLAG_NOGRAVITY); }
void Physics_DisableGravity(_PhysScene* s) { s->flags |= PHYS_FLAG_NOGRAVITY; }
void Physics_EnableDrag(_PhysScene* s) { s->flags = u8(s->flags & ~PHYS_FLAG_NODRAG); }
void Physics_DisableDrag(_PhysScene* s) { s->flags |= PHYS_FLAG_NODRAG; }
void Physics_EnableFriction(_PhysScene* s) { s->flags = u8(s->flags & ~PHYS_FLAG_NOFRICTION); }
void Physics_DisableFriction(_PhysScene* s) { s->flags |= PHYS_FLAG_NOFRICTION; }
void Physics_SetGravity(_PhysScene* s, const _Vec3D* g) { s->gravity = *g; }
void Physics_SetDrag(_PhysScene* s, f32 drag) { s->drag = drag; }
void Physics_SetFriction(_PhysScene* s, f32 friction) { s->friction = friction; }
void Physics_SetMapCollisionCB(_PhysScene* s, PhysMapCallback cb) { s->mapCallback = cb; }

// n points from B to A, so a negative vn means the bodies approach. With both inverse masses 1, e
// 0.5, vn -2 and a hit through the centres, j is 1.5 * 2 / 2 = 1.5, and the relative speed becomes
// -2 + 3 = 1. A false return leaves the impulses zero.
bool Physics_CalcImpulse(_PhysContact* c) {
    // 1.
    const _Vec3D zero = {0.0f, 0.0f, 0.0f};
    c->linA = c->linB = c->angA = c->angB = zero;
    // 2.
    if (Vec3D_Same(&c->xa, &c->xb, 0.00001f)) return false;
    // 3.
    Vec3D_Sub(&c->n, &c->xa, &c->xb);
    Vec3D_Normal(&c->n);
    // 4.
    _Vec3D w, t;
    Vec3D_Sub(&c->ra, &c->p, &c->xa);
    Mat33_MulVec(&w, &c->Ia, &c->La);
    Vec3D_Cross(&c->va, &w, &c->ra);
    Vec3D_Scale(&t, &c->Pa, c->ma);
    Vec3D_Add(&c->va, &t);
    Vec3D_Sub(&c->rb, &c->p, &c->xb);
    Mat33_MulVec(&w, &c->Ib, &c->Lb);
    Vec3D_Cross(&c->vb, &w, &c->rb);
    Vec3D_Scale(&t, &c->Pb, c->mb);
    Vec3D_Add(&c->vb, &t);
    // 5.
    Vec3D_Sub(&c->vrel, &c->va, &c->vb);
    c->vn = Vec3D_Dot(&c->vrel, &c->n);
    if (c->vn >= 0.0f) return false;
    // 6.
    auto term = [&](const _Vec3D& r, const _Mat33& I) {
        // The share of the body's turning in how easily p gives way along n. It is zero when the
        // arm is parallel to n.
        _Vec3D a, b, d;
        Vec3D_Cross(&a, &r, &c->n);
        Mat33_MulVec(&b, &I, &a);
        Vec3D_Cross(&d, &b, &r);
        return Vec3D_Dot(&d, &c->n);
    };
    const f32 ta = term(c->ra, c->Ia), tb = term(c->rb, c->Ib);
    // 7.
    const f32 j = -(1.0f + c->e) * c->vn / (c->ma + c->mb + ta + tb);
    // 8.
    Vec3D_Scale(&c->linA, &c->n, j);
    Vec3D_Scale(&c->linB, &c->n, -j);
    Vec3D_Cross(&c->angA, &c->ra, &c->linA);
    Vec3D_Cross(&c->angB, &c->rb, &c->linB);
    return true;
}

// Solves for the impulse that stops sliding at p and turns the normal speed into -e * vn, then
// limits the tangential part by friction. The map adds no mass or velocity terms, so it acts as
// immovable.
bool Physics_CalcImpulseMap(_PhysContactMap* c) {
    // 1.
    c->J = c->angJ = {0.0f, 0.0f, 0.0f};
    if (Math_Same(c->x.x, c->q.x, 0.00001f) && Math_Same(c->x.y, c->q.y, 0.00001f) && Math_Same(c->x.z, c->q.z, 0.00001f))
        return false;
    // 2.
    Vec3D_Sub(&c->d, &c->x, &c->q);
    Vec3D_Normal(&c->n, &c->d);
    Vec3D_Sub(&c->r, &c->p, &c->x);
    _Vec3D w, t;
    Mat33_MulVec(&w, &c->I, &c->L);
    Vec3D_Cross(&c->u, &w, &c->r);
    Vec3D_Scale(&t, &c->P, c->m);
    Vec3D_Add(&c->u, &t);
    c->vn = Vec3D_Dot(&c->u, &c->n);
    if (c->vn >= 0.0f) return false;
    // 3. The axis of n's smallest component.
    const _Vec3D& n = c->n;
    _Vec3D a;
    // Crossing n with this axis keeps t1 well away from zero length. For a floor normal (0, 1, 0),
    // a is z, t1 is (1, 0, 0) and t2 is (0, 0, -1).
    if (std::fabs(n.x) <= std::fabs(n.y)) a = std::fabs(n.z) <= std::fabs(n.x) ? _Vec3D{0, 0, 1} : _Vec3D{1, 0, 0};
    else a = std::fabs(n.z) <= std::fabs(n.y) ? _Vec3D{0, 0, 1} : _Vec3D{0, 1, 0};
    _Vec3D t1, t2;
    Vec3D_Cross(&t1, &n, &a);
    Vec3D_Normal(&t1);
    Vec3D_Cross(&t2, &n, &t1);
    // 4.
    const _Vec3D* dirs[3] = {&t1, &t2, &n};
    _Vec3D K[3];
    for (int k = 0; k < 3; k++) {
        _Vec3D rk, ik;
        Vec3D_Cross(&rk, &c->r, dirs[k]);
        Mat33_MulVec(&ik, &c->I, &rk);
        Vec3D_Cross(&K[k], &ik, &c->r);
    }
    // 5. M[i][j] = K(column j) . (row i), plus m on the diagonal.
    _Mat33 M;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) M.m[i][j] = Vec3D_Dot(&K[j], dirs[i]) + (i == j ? c->m : 0.0f);
    // 6.
    _Mat33 lu = M;
    // The factorisation works on a copy because step 8 still reads M.
    int indx[3];
    if (!Mat33_LUfact(&lu, indx)) return false;
    // 7.
    const _Vec3D rhs = {-Vec3D_Dot(&c->u, &t1), -Vec3D_Dot(&c->u, &t2), -(1.0f + c->e) * c->vn};
    _Vec3D j;
    Mat33_SolveLU(&lu, &j, &rhs, indx);
    c->J = {j.x * t1.x + j.y * t2.x + j.z * n.x, j.x * t1.y + j.y * t2.y + j.z * n.y, j.x * t1.z + j.y * t2.z + j.z * n.z};
    // 8. Friction cone; the normal part is recomputed with the t2 coupling term only.
    _Vec3D jxn, Jt;
    // n x (J x n) is J without its normal part. With a normal part of 4, mu 0.5 and a tangential
    // part of 3, the limit is 2, so the tangential part is cut to 2 in the same direction.
    Vec3D_Cross(&jxn, &c->J, &n);
    Vec3D_Cross(&Jt, &n, &jxn);
    const f32 limit = std::fabs(Vec3D_Dot(&c->J, &n)) * c->mu;
    const f32 jt = Vec3D_Length(&Jt);
    if (jt >= limit) {
        Vec3D_Scale(&c->J, &n, (-(1.0f + c->e) * c->vn - M.m[2][1] * limit) / M.m[2][2]);
        // Without a tangential part (and no friction) there is no direction to add along.
        if (jt > 0.0f) {
            _Vec3D dir;
            Vec3D_Scale(&dir, &Jt, limit / jt);
            Vec3D_Add(&c->J, &dir);
        }
    }
    // 9.
    Vec3D_Cross(&c->angJ, &c->r, &c->J);
    return true;
}

}  // namespace colli
