// Ball controller: the ball as a rigid sphere in the real scene, its copy run 90 steps ahead in the
// prediction scene, placements and launches, bounces and net hits, node attachment, the save image.
#include "match/ballctrl.h"

#include <cstring>

#include "app/work.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "colli/GJK.h"
#include "colli/Mat33.h"
#include "colli/Mat44.h"
#include "colli/Quater.h"
#include "colli/klv_colli.h"
#include "colli/phys_rbody.h"
#include "colli/phys_scene.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/nw4r/g3d/g3d.h"

using namespace colli;

BCTRL_WORK bctrl;

namespace {

constexpr f32 kDrag = 0.3f;
constexpr f32 kFriction = 0.3f;
constexpr f32 kSpeedLimit = 100.0f;
constexpr int kSceneBodies = 100;
constexpr f32 kDensity = 0.45f;
constexpr f32 kReflection = 0.6f;
constexpr f32 kBodyFriction = 1.0f;
constexpr f32 kMomentLimit = 50.0f;
constexpr f32 kFutureStep = 1.0f / 30.0f;
constexpr f32 kZero = 0.00001f;
constexpr f32 kHalfPi = 1.5707963267948966f;

_Vec3D vec(const float* v) { return {v[0], v[1], v[2]}; }
void put(float* out, const _Vec3D& v) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }

// The prediction's body after each of its steps. When the next frame's prediction starts from the
// state this one had after its first step (in the same scene, over the same stadium), its steps are
// this one's from the second on: they are moved down and only the last step is run.
struct FutureStepState {
    _RigidBody body;
    _RigidBodyHit hit;
};
struct FutureRun {
    bool valid = false;
    _PhysScene scene;  // its constants; the step's own fields are cleared
    void* map = nullptr;
    int first = 0;  // ring index of the state after step 1
    FutureStepState after[BCTRL_FUTURE_NUM];
    f32 pos[BCTRL_FUTURE_NUM][3];  // the table it wrote, which a placement overwrites
};
FutureRun future_run;

// A quaternion turned a quarter turn (forward +1, back -1) about the collision frame's up axis:
// the display rotation is the body's turned forward.
_Vec4D quarter_turn(const _Vec4D& q, f32 sign) {
    const _Vec3D up = {0.0f, 1.0f, 0.0f};
    _Vec4D t, out;
    Quater_MakeAxisAngle(&t, &up, sign * kHalfPi);
    Quater_Rot(&out, &q, &t);
    return out;
}

// Steps 2 of the initialisation: one scene's constants and its stadium callback.
void setup_scene(_PhysScene* s, PhysMapCallback cb, bool init) {
    if (s == nullptr) return;
    if (init) Physics_InitScene(s, kSceneBodies, 0);
    const _Vec3D g = {0.0f, -9.8f, 0.0f};
    Physics_SetGravity(s, &g);
    Physics_SetDrag(s, kDrag);
    Physics_SetFriction(s, kFriction);
    s->maxSpeed = kSpeedLimit;
    Physics_SetMapCollisionCB(s, cb);
}

void scenes_gravity(bool on) {
    for (_PhysScene* s : {bctrl.scene, bctrl.fscene}) {
        if (s == nullptr) continue;
        if (on) Physics_EnableGravity(s);
        else Physics_DisableGravity(s);
    }
    bctrl.gravity_on = on ? 1 : 0;
}

void scenes_friction(bool on) {
    for (_PhysScene* s : {bctrl.scene, bctrl.fscene}) {
        if (s == nullptr) continue;
        if (on) {
            Physics_EnableFriction(s);
            Physics_EnableDrag(s);
        } else {
            Physics_DisableFriction(s);
            Physics_DisableDrag(s);
        }
    }
    bctrl.friction_on = on ? 1 : 0;
}

// Step 4 of the initialisation (and of the re-initialisation, which keeps the character link).
void reset_record(bool keep_pw) {
    std::memset(bctrl.future_pos, 0, sizeof bctrl.future_pos);
    std::memset(bctrl.last_pos, 0, sizeof bctrl.last_pos);
    bctrl.last_idx = 0;
    bctrl.active = bctrl.touch = bctrl.kick = 0;
    bctrl.future_on = 1;
    future_run.valid = false;
    bctrl.visible = 1;
    bctrl.step_on = 1;
    bctrl.attached = 0;
    bctrl.reflect_tmp = 0;
    if (!keep_pw) bctrl.pw = nullptr;
}

// One body of the ball: a sphere of the ball radius; the real one has the momentum limits and the
// bound record.
_RigidBody* make_body(_PhysScene* scene, const _Vec3D& pos, bool real) {
    _RigidBody* b = Physics_AllocBody();
    _RigidBodyHit* hit = Physics_AllocBodyHit();
    if (b == nullptr || hit == nullptr) return nullptr;
    const f32 r = bctrl.radius;
    RBody_InitWork(b);
    _Vec3D centre;
    _Mat33 inertia, rot;
    Physics_MassCenterSphere(&centre, r);
    const f32 mass = Physics_CalcMassSphere(r, kDensity);
    Physics_CalcTensorSphere(&inertia, r, mass);
    RBody_InitParam(b, mass, &centre, &inertia, kReflection, kBodyFriction);
    Mat33_Init(&rot);
    RBody_InitPosRot(b, &pos, &rot);
    if (real) {
        RBody_SetLinMomentLimit(b, kMomentLimit);
        RBody_SetAngMomentLimit(b, kMomentLimit);
    }
    Gjk_InitSphere(&hit->shape, r);
    Mat44_Init(&hit->local);
    RBody_RegistBodyHit(b, hit);
    if (scene) Physics_RegistScene(scene, b);
    if (real) RBody_SetUserWork(b, &bctrl.bound);
    return b;
}

// Puts the body at a library-frame position with a display rotation turned back to the body's.
void place_body(const float* pos, const float* rot) {
    _Vec3D p = vec(pos), cp;
    CoordinateKlvToCollision(&cp, &p);
    const _Vec4D display = {rot[0], rot[1], rot[2], rot[3]};
    const _Vec4D q = quarter_turn(display, -1.0f);
    _Mat33 m;
    Quater_MakeMat33(&m, &q);
    RBody_InitPosRot(bctrl.body, &cp, &m);
}

void fill_future(const float* pos) {
    for (auto& f : bctrl.future_pos) f[0] = pos[0], f[1] = pos[1], f[2] = pos[2];
}

void log_stop() {
    if (bctrl.log) bctrl.log->cur = -1;
}

// A launch from the placed ball with a collision-frame velocity.
void launch(const _Vec3D& v, float spin, bool kick, BallTailType tail) {
    _RigidBody* b = bctrl.body;
    // 3. spin about the horizontal axis across the flight
    _Vec3D torque = {0.0f, 0.0f, 0.0f};
    if (Vec3D_Length(&v) >= kZero) {
        const _Vec3D up = {0.0f, 1.0f, 0.0f};
        _Vec3D axis;
        Vec3D_Cross(&axis, &up, &v);
        if (Vec3D_Length(&axis) >= kZero) {
            Vec3D_Normal(&axis);
            Vec3D_Scale(&torque, &axis, spin * bctrl.radius * b->mass);
        }
    }
    // 4. the rigid body takes an added force as an impulse on its next step
    _Vec3D impulse;
    Vec3D_Scale(&impulse, &v, b->mass);
    RBody_AddForce(b, &impulse);
    RBody_AddTorque(b, &torque);
    // 5.
    bctrl.visible = bctrl.active = bctrl.touch = 1;
    if (kick) {
        bctrl_log_set_start(tail);
        bctrl.kick = 1;
    }
    // 6.
    RBody_SetLinMomentLimit(b, kMomentLimit);
}

// Only a lone sphere without user work in its scene (contacts it reports would be lost) is followed.
bool future_followed(const _PhysScene* s, const _RigidBody* b) {
    return s->head == b && b->next == nullptr && s->count == 1 && b->hitList != nullptr &&
           b->hitList->next == nullptr && b->hitList->shape.type == GJK_SPHERE && b->userWork == nullptr;
}

// The body as a step reads it. A moving body's step flags (touched, small move, inertia cached) are
// read only by its rest test, which asks whether it touched the map with a small move, and are all
// set anew by the step; a stopped body is not stepped and keeps them.
void future_body_key(_RigidBody& k, const _RigidBody* b) {
    std::memcpy(&k, b, sizeof k);
    if (k.state & RBODY_STATE_STOP) return;
    constexpr u8 rest = RBODY_STATE_HITMAP | RBODY_STATE_SMALLMOVE;
    constexpr u8 step = RBODY_STATE_HITBODY | rest | RBODY_STATE_INERTIA;
    k.state = u8((k.state & ~step) | ((k.state & rest) == rest ? rest : 0));
}

// A lone sphere's shape pose is written by every step that moves the body and read by none (it is
// for body-against-body tests): the rest of the hit record is what the steps read.
void future_hit_key(_RigidBodyHit& k, const _RigidBodyHit* h) {
    std::memcpy(&k, h, sizeof k);
    k.shape.position = {0.0f, 0.0f, 0.0f};
    k.shape.rotation = {0.0f, 0.0f, 0.0f, 0.0f};
    k.shape.bound.center = {0.0f, 0.0f, 0.0f};
}

// The scene's constants; the fields a step sets are left zero.
void future_scene_key(_PhysScene& k, const _PhysScene* s) {
    std::memset(&k, 0, sizeof k);
    k.head = s->head, k.tail = s->tail, k.count = s->count, k.maxBodies = s->maxBodies, k.reserve = s->reserve;
    k.active = s->active, k.flags = s->flags, k.gravity = s->gravity, k.drag = s->drag, k.friction = s->friction;
    k.restTolerance = s->restTolerance, k.maxSpeed = s->maxSpeed, k.mapCallback = s->mapCallback;
}

void future_save(int slot) {
    FutureStepState& f = future_run.after[slot];
    std::memcpy(&f.body, bctrl.fbody, sizeof f.body);
    std::memcpy(&f.hit, bctrl.fbody->hitList, sizeof f.hit);
}

void future_step(float* out) {
    Physics_SimpleSimulation(bctrl.fscene, kFutureStep);
    _Vec3D k;
    CoordinateCollisionToKlv(&k, &bctrl.fbody->pos);
    put(out, k);
}

// The whole prediction, each step's state kept.
void future_run_all() {
    FutureRun& r = future_run;
    const bool followed = future_followed(bctrl.fscene, bctrl.fbody);
    for (int k = 0; k < BCTRL_FUTURE_NUM; k++) {
        future_step(bctrl.future_pos[k]);
        if (followed) future_save(k);
    }
    r.valid = followed;
    if (!followed) return;
    future_scene_key(r.scene, bctrl.fscene);
    r.map = app_wk.colli_blk;
    r.first = 0;
    std::memcpy(r.pos, bctrl.future_pos, sizeof r.pos);
}

// The prediction moved down a step when it starts where the last one was after its first step.
bool future_run_shift() {
    FutureRun& r = future_run;
    _RigidBody* b = bctrl.fbody;
    if (!r.valid || !future_followed(bctrl.fscene, b) || r.map != app_wk.colli_blk ||
        std::memcmp(r.pos, bctrl.future_pos, sizeof r.pos) != 0)
        return false;
    _PhysScene key;
    future_scene_key(key, bctrl.fscene);
    const FutureStepState& s1 = r.after[r.first];
    // The new first step must move the body, so that the shape pose left at the end is the one the
    // whole run would leave.
    if (r.after[(r.first + 1) % BCTRL_FUTURE_NUM].body.state & RBODY_STATE_STOP) return false;
    _RigidBodyHit hit, hit1;
    future_hit_key(hit, b->hitList);
    future_hit_key(hit1, &s1.hit);
    _RigidBody body, body1;
    future_body_key(body, b);
    future_body_key(body1, &s1.body);
    if (std::memcmp(&key, &r.scene, sizeof key) != 0 || std::memcmp(&body, &body1, sizeof body) != 0 ||
        std::memcmp(&hit, &hit1, sizeof hit) != 0)
        return false;
    const int last = (r.first + BCTRL_FUTURE_NUM - 1) % BCTRL_FUTURE_NUM;
    std::memcpy(b, &r.after[last].body, sizeof *b);
    std::memcpy(b->hitList, &r.after[last].hit, sizeof *b->hitList);
    std::memmove(bctrl.future_pos[0], bctrl.future_pos[1], sizeof bctrl.future_pos - sizeof bctrl.future_pos[0]);
    future_step(bctrl.future_pos[BCTRL_FUTURE_NUM - 1]);
    future_save(r.first);  // the old first step's slot holds the new last step
    r.first = (r.first + 1) % BCTRL_FUTURE_NUM;
    std::memcpy(r.pos, bctrl.future_pos, sizeof r.pos);
    return true;
}

}  // namespace

// ---- life cycle ----

void bctrl_work_alloc(int scenes) { Physics_Init(scenes, 100, 100, 0); }

void bctrl_work_init() {
    // 1.
    bctrl.scene = Physics_AllocScene();
    bctrl.fscene = Physics_AllocScene();
    app_wk.ball_scene[0] = bctrl.scene;
    app_wk.ball_scene[1] = bctrl.fscene;
    // 2.
    setup_scene(bctrl.scene, RBodyMapCollisionCallback, true);
    setup_scene(bctrl.fscene, RBodyMapCollisionCallbackFuture, true);
    // 3.
    bctrl.log = static_cast<BCTRL_LOGWORK*>(MEMAlloc(sizeof(BCTRL_LOGWORK), 32, MEMAREA_MEM1, 19));
    if (bctrl.log) {
        bctrl.log->cur = -1;
        bctrl.log->enable = 1;
        bctrl_log_init_tr();
    }
    // 4.
    reset_record(false);
    // 5.
    scenes_gravity(true);
    scenes_friction(true);
}

void bctrl_work_reinit() {
    bctrl.scene = static_cast<_PhysScene*>(app_wk.ball_scene[0]);
    bctrl.fscene = static_cast<_PhysScene*>(app_wk.ball_scene[1]);
    setup_scene(bctrl.scene, RBodyMapCollisionCallback, false);
    setup_scene(bctrl.fscene, RBodyMapCollisionCallbackFuture, false);
    if (bctrl.log) {
        bctrl.log->cur = -1;
        bctrl.log->enable = 1;
        bctrl_log_init_tr();
    }
    reset_record(true);
    scenes_gravity(true);
    scenes_friction(true);
}

void bctrl_mapchg_init() {
    bctrl.pw = nullptr;
    future_run.valid = false;
}

bool bctrl_ball_init(_PWORK* pw, bool shadow, int shadow_priority) {
    // 1.
    bctrl.pw = pw;
    _PDISP* d = pw->disp;
    if (d) {
        d->flag |= 0x02 | 0x04 | 0x20;
        if (d->mdl) d->mdl->SetPriorityDrawOpa(250);
    }
    pw->flag |= PW_NOCOLLI;
    // 2.
    if (shadow) Shadow_Init(d, false, false, shadow_priority, true);
    // 3.
    const _Vec3D at = vec(pw->pos);
    _Vec3D start;
    CoordinateKlvToCollision(&start, &at);
    bctrl.radius = d ? d->radius : pw->radius;
    bctrl.body = make_body(bctrl.scene, start, true);
    if (bctrl.body == nullptr) return false;
    // 4.
    bctrl.fbody = make_body(bctrl.fscene, start, false);
    if (bctrl.fbody == nullptr) return false;
    // 5. the trail's draw procedure, or no trail
    const int slot = scnproc_alloc(d);
    nw4r::g3d::ScnProc* proc = nullptr;
    if (slot >= 0) {
        u32 size = 0;
        proc = nw4r::g3d::ScnProc::Construct(klvGetAllocator(0), &size, bctrl_ball_effect_draw, false, true, 0);
    }
    if (proc) {
        proc->SetUserData(bctrl.log);
        d->attach[slot] = proc;
    } else {
        if (bctrl.log) MEMFree(bctrl.log);
        bctrl.log = nullptr;
    }
    // 6.
    bctrl_ball_pw_set(&bctrl.body->pos, &bctrl.body->rot);
    return true;
}

void bctrl_update() {
    // 1.
    if (!bctrl.active) return;
    _RigidBody* b = bctrl.body;
    // 2./3.
    if (!bctrl.step_on) {
        bctrl.step_on = 1;
    } else if (!bctrl.attached && b != nullptr) {
        // 4. the prediction starts from the state the real ball has before this step
        if (bctrl.fbody) {
            RBody_CopyParam(bctrl.fbody, b);
            bctrl.fbody->state = u8((bctrl.fbody->state & ~RBODY_STATE_STOP) | (b->state & RBODY_STATE_STOP));
        }
        // 5.
        if (bctrl.scene) Physics_SimpleSimulation(bctrl.scene, klvwk.frames_f / 60.0f);
        // 6.
        if (bctrl.log && bctrl.log->cur >= 0) bctrl_log_set_pos(&b->pos);
        if (bctrl.future_on && bctrl.fscene && bctrl.fbody && !future_run_shift()) future_run_all();
    }
    // 7.
    if (!bctrl.attached && b != nullptr) {
        bctrl.last_idx = s8((bctrl.last_idx + 1) & 3);
        put(bctrl.last_pos[bctrl.last_idx], b->pos);
    }
    // 8.
    if (bctrl.reflect_tmp && bctrl.bound.newContact) {
        if (b) RBody_SetReflection(b, kReflection);
        if (bctrl.fbody) RBody_SetReflection(bctrl.fbody, kReflection);
        bctrl.reflect_tmp = 0;
    }
}

void bctrl_draw() {
    if (bctrl.body) bctrl_ball_pw_set(&bctrl.body->pos, &bctrl.body->rot);
    bctrl_log_update();
}

// ---- launches and placements ----

void bctrl_set_pass(const float* from, const float* to, float time, float spin, bool loft, bool kick, BallTailType tail) {
    if (bctrl.body == nullptr) return;
    // 1.
    float pos[3], rot[4];
    bctrl_get_pos(pos, rot);
    bctrl_set_pos(from, rot);
    // 2.
    _Vec3D v;
    v.x = -(to[0] - from[0]) / time;
    v.z = (to[1] - from[1]) / time;
    v.y = loft ? ((to[2] - from[2]) + 4.9f * time * time) / time : 0.0f;
    launch(v, spin, kick, tail);
}

void bctrl_set_shoot(const float* from, const float* vel, float spin, bool kick, BallTailType tail) {
    if (bctrl.attached || bctrl.body == nullptr) return;
    float pos[3], rot[4];
    bctrl_get_pos(pos, rot);
    bctrl_set_pos(from, rot);
    const _Vec3D v = {-vel[0], vel[2], vel[1]};
    launch(v, spin, kick, tail);
}

void bctrl_set_pos(const float* pos, const float* rot, bool) {
    fill_future(pos);
    if (bctrl.body) {
        place_body(pos, rot);
        bctrl.body->prevPos = vec(bctrl.last_pos[bctrl.last_idx & 3]);
    }
    log_stop();
    bctrl.bound.inContact = 1;
    bctrl.bound.newContact = 0;
    bctrl.visible = 1;
    bctrl.active = 1;
}

void bctrl_set_pos_tr(const float* pos, const float* rot) {
    fill_future(pos);
    if (bctrl.body == nullptr) return;
    place_body(pos, rot);
    bctrl.body->prevPos = vec(bctrl.last_pos[bctrl.last_idx & 3]);
    // the trail goes on through the new point
    BCTRL_LOGWORK* w = bctrl.log;
    if (w && w->cur >= 0) {
        BCTRL_LOG& l = w->logs[w->cur];
        l.top = (l.top + 1) % BCTRL_LOG_PT_NUM;
        put(l.pt[l.top], bctrl.body->pos);
        if (l.num < BCTRL_LOG_PT_NUM) l.num++;
    }
}

void bctrl_execute(const float* pos, const float* rot) {
    if (bctrl.body) place_body(pos, rot);
    bctrl.active = 1;
    fill_future(pos);
    if (bctrl.body) bctrl_ball_pw_set(&bctrl.body->pos, &bctrl.body->rot);
    log_stop();
    bctrl.visible = 1;
    if (bctrl.body) RBody_SetLinMomentLimit(bctrl.body, kMomentLimit);
}

void bctrl_ball_pw_set(const _Vec3D* pos, const _Vec4D* rot) {
    _PWORK* pw = bctrl.pw;
    if (pw == nullptr) return;
    _Vec3D k;
    CoordinateCollisionToKlv(&k, pos);
    put(pw->pos, k);
    _PDISP* d = pw->disp;
    if (d) {
        std::memcpy(d->pos, pw->pos, sizeof d->pos);
        const _Vec4D q = quarter_turn(*rot, 1.0f);
        d->quat[0] = q.x, d->quat[1] = q.y, d->quat[2] = q.z, d->quat[3] = q.w;
    }
    if (bctrl.visible) {
        pw->flag &= ~PW_HIDE;
        if (d) d->flag &= u16(~0x1u);
    } else {
        pw->flag |= PW_HIDE;
        if (d) d->flag |= 0x1;
    }
}

// ---- queries ----

void bctrl_get_pos(float* pos, float* rot) {
    if (bctrl.body == nullptr) {
        if (pos) pos[0] = pos[1] = pos[2] = 0.0f;
        if (rot) rot[0] = rot[1] = rot[2] = 0.0f, rot[3] = 1.0f;
        return;
    }
    if (pos) {
        _Vec3D k;
        CoordinateCollisionToKlv(&k, &bctrl.body->pos);
        put(pos, k);
    }
    if (rot) {
        const _Vec4D q = quarter_turn(bctrl.body->rot, 1.0f);
        rot[0] = q.x, rot[1] = q.y, rot[2] = q.z, rot[3] = q.w;
    }
}

float bctrl_get_speed() {
    if (bctrl.body == nullptr) return 0.0f;
    return Vec3D_Length(&bctrl.body->linMoment) * bctrl.body->invMass;
}

bool bctrl_get_move_vec(float* v) {
    if (bctrl_get_speed() < kZero) return false;
    _Vec3D c, k;
    Vec3D_Scale(&c, &bctrl.body->linMoment, bctrl.body->invMass);
    CoordinateCollisionToKlv(&k, &c);
    put(v, k);
    return true;
}

// n is kept within 1..90 so that no read leaves the table.
void bctrl_get_future_pos(long n, float* out) {
    if (n < 1) n = 1;
    if (n > BCTRL_FUTURE_NUM) n = BCTRL_FUTURE_NUM;
    std::memcpy(out, bctrl.future_pos[n - 1], sizeof bctrl.future_pos[0]);
}

u8 bctrl_chk_bound() { return bctrl.active ? bctrl.bound.newContact : 0; }
s8 bctrl_get_bound_material() { return bctrl.bound.kind; }
u8 bctrl_get_touch() { return bctrl.touch; }
u8 bctrl_get_kick() { return bctrl.kick; }
f32 bctrl_get_ball_radius() { return bctrl.radius; }
_PWORK* bctrl_get_pw() { return bctrl.pw; }
_RigidBody* bctrl_get_rbody() { return bctrl.body; }
BCTRL_LOGWORK* bctrl_get_logwork() { return bctrl.log; }
BCTRL_WORK* bctrl_get_cnst_work() { return &bctrl; }

// ---- switches ----

void bctrl_start() { bctrl.active = 1; }
void bctrl_disable_future() { bctrl.future_on = 0; }
void bctrl_updata_skip() { bctrl.step_on = 0; }
void bctrl_show_ball() { bctrl.visible = 1; }
void bctrl_hide_ball() {
    bctrl.visible = 0;
    log_stop();
}
void bctrl_enable_gravity() { scenes_gravity(true); }
void bctrl_disable_gravity() { scenes_gravity(false); }
void bctrl_enable_friction() { scenes_friction(true); }
void bctrl_disable_friction() { scenes_friction(false); }

void bctrl_set_net_hit() {
    _RigidBody* b = bctrl.body;
    if (b == nullptr) return;
    _Vec3D d, dir = {0.0f, 1.0f, 0.0f};
    Vec3D_Sub(&d, &b->pos, &b->prevPos);
    if (Vec3D_Length(&d) >= 0.000001f) {
        Vec3D_Normal(&dir, &d);
        Vec3D_Scale(&dir, -1.0f);
    }
    _RBodyContactReport& r = bctrl.bound;
    r.skipOnce = r.inContact = r.newContact = 1;
    r.kind = 1;
    r.contactPos = b->pos;
    r.contactNormal = dir;
    r.contactSpeed = bctrl_get_speed();
    bctrl_ball_pw_set(&b->pos, &b->rot);
    log_stop();
}

void bctrl_set_ontime_reflection(float r) {
    if (bctrl.body) RBody_SetReflection(bctrl.body, r);
    if (bctrl.fbody) RBody_SetReflection(bctrl.fbody, r);
    bctrl.reflect_tmp = 1;
}

// ---- node attachment ----

bool bctrl_attach_node(_PWORK* chr, const char* node, const float* ofs) {
    if (chr == nullptr || node == nullptr) return false;
    _PDISP* d = pw_get_pdisp(chr);
    if (d == nullptr || d->mdl == nullptr) return false;
    nw4r::g3d::ResNode n = d->mdl->GetResMdl().GetResNode(node);
    if (!n.IsValid()) return false;
    bctrl.attach_pw = chr;
    bctrl.attach_name = node;
    const _Vec3D o = ofs ? vec(ofs) : _Vec3D{0.0f, 0.0f, 0.0f};
    _Vec3D on;
    CoordinateKlvToNw4r(&on, &o);
    put(bctrl.attach_ofs, on);
    bctrl.attach_node = n.GetID();
    bctrl.attached = 1;
    scenes_gravity(false);
    return true;
}

void bctrl_detach_node() {
    bctrl.attached = 0;
    scenes_gravity(true);
}

u8 bctrl_chk_attach_node() { return bctrl.attached; }

bool bctrl_attach_exec() {
    if (!bctrl.attached || !bctrl.step_on || bctrl.pw == nullptr || bctrl.attach_pw == nullptr || bctrl.body == nullptr)
        return false;
    if (klvwk.pause_a != 0 || (klvwk.pause_b & 0x400) || klvwk.disc_err != 0) return false;
    _PDISP* d = pw_get_pdisp(bctrl.attach_pw);
    if (d == nullptr || (d->flag & 0x1) || d->mdl == nullptr) return false;
    Mtx w;
    if (!d->mdl->GetScnMtxPos(w, bctrl.attach_node)) return false;
    const _Vec3D n = {w[0][3] + bctrl.attach_ofs[0], w[1][3] + bctrl.attach_ofs[1], w[2][3] + bctrl.attach_ofs[2]};
    _Vec3D k, c;
    CoordinateNw4rToKlv(&k, &n);
    CoordinateKlvToCollision(&c, &k);
    for (auto& l : bctrl.last_pos) put(l, c);
    bctrl.last_idx = 0;
    float pos[3], rot[4];
    bctrl_get_pos(nullptr, rot);
    put(pos, k);
    bctrl_set_pos(pos, rot);
    Quater_Normal(&bctrl.body->rot);
    bctrl_ball_pw_set(&bctrl.body->pos, &bctrl.body->rot);
    // the ball's model follows at once, with its draw procedures
    _PDISP* bd = bctrl.pw->disp;
    if (bd) {
        klvUpdateMdl(bd);
        Mtx ident;
        PSMTXIdentity(ident);
        if (bd->mdl) bd->mdl->CalcWorldMtx(ident, nullptr);
        for (nw4r::g3d::ScnObj* o : bd->attach)
            if (o) o->CalcWorldMtx(ident, nullptr);
    }
    return true;
}

// ---- save image ----

void bctrl_get_work(BCTRL_WORK* w) { std::memcpy(w, &bctrl, sizeof bctrl); }
void bctrl_set_work(BCTRL_WORK* w) { std::memcpy(&bctrl, w, sizeof bctrl); }
