// Shared set-up of the goal-net tests and benchmark: the nets' game parameters, a ball body in a
// ball scene without a stadium, and the match's two nets.
#pragma once
#include <cstring>
#include <vector>

#include "app/work.h"
#include "colli/klv_colli.h"
#include "colli/phys_net.h"
#include "colli/phys_rbody.h"
#include "colli/phys_scene.h"
#include "colli/phys_simple.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "match/ballctrl.h"
#include "platform/addr.h"
#include "platform/endian.h"

namespace nettest {

constexpr f32 kHalfPi = 1.5707964f;

// The game parameter block with the nets' words as the sample master data has them.
inline void Params() {
    static std::vector<u8> block(4 * 2069, 0);
    auto put = [](int word, s32 v) { put_be32(&block[4 * word], u32(v)); };
    put(colli::GPARAM_NET_TEXSCALE, 100);
    put(colli::GPARAM_NET_STICKSPEED, 8);
    put(colli::GPARAM_NET_DECEL, 3);
    put(colli::GPARAM_NET_HOLDTIME, 500);
    put(colli::GPARAM_NET_MOUTH_W, 732);
    put(colli::GPARAM_NET_MOUTH_H, 244);
    put(colli::GPARAM_NET_MOUTH_D, -11);
    app_wk.game_param = block.data();
    app_wk.game_param_num = 2069;
}

// A work pool for the physics pools (heaps already made by the caller).
inline void WorkPool() {
    static u8* block = static_cast<u8*>(klvMemGet(1 << 20, 32, KLV_MEM2));
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(block);
    app_wk.gwork_end = app_wk.gwork_base + (1 << 20);
    app_wk.gwork_sp = 32;
}

struct Ball {
    colli::_PhysScene* scene;
    colli::_RigidBody* body;
    colli::_RBodyContactReport report;
};

// The ball as the ball control makes it (radius 0.11), in a scene with gravity, drag and friction and
// no stadium, handed to the ball control's services.
inline void MakeBall(Ball* ball) {
    using namespace colli;
    Physics_Init(2, 16, 16);
    _PhysScene* s = Physics_AllocScene();
    Physics_InitScene(s, 16, 0);
    const _Vec3D g = {0.0f, -9.8f, 0.0f};
    Physics_SetGravity(s, &g);
    Physics_SetDrag(s, 0.3f);
    Physics_SetFriction(s, 0.3f);
    s->maxSpeed = 100.0f;
    const f32 r = 0.11f;
    _RigidBody* b = Physics_AllocBody();
    RBody_InitWork(b);
    const f32 mass = Physics_CalcMassSphere(r, 0.45f);
    _Mat33 I, rot;
    _Vec3D mc;
    Physics_CalcTensorSphere(&I, r, mass);
    Physics_MassCenterSphere(&mc, r);
    RBody_InitParam(b, mass, &mc, &I, 0.6f, 1.0f);
    _RigidBodyHit* h = Physics_AllocBodyHit();
    Mat44_Init(&h->local);
    Gjk_InitSphere(&h->shape, r);
    RBody_RegistBodyHit(b, h);
    Mat33_Init(&rot);
    const _Vec3D zero = {0, 0, 0};
    RBody_InitPosRot(b, &zero, &rot);
    RBody_SetLinMomentLimit(b, 50.0f);
    RBody_SetAngMomentLimit(b, 50.0f);
    std::memset(&ball->report, 0, sizeof ball->report);
    RBody_SetUserWork(b, &ball->report);
    Physics_RegistScene(s, b);
    ball->scene = s;
    ball->body = b;
    // the ball control's record acts on this body and scene
    bctrl = BCTRL_WORK{};
    bctrl.body = b;
    bctrl.scene = s;
    bctrl.radius = r;
}

// Leaves the ball control without a ball.
inline void DropBall() {
    bctrl = BCTRL_WORK{};
    bctrl.radius = 0.11f;
}

// Puts the ball at pos with velocity vel, both in the 3D library's frame.
inline void Shoot(Ball* ball, colli::_Vec3D pos, colli::_Vec3D vel) {
    using namespace colli;
    _Vec3D p, v;
    CoordinateNw4rToCollision(&p, &pos);
    CoordinateNw4rToCollision(&v, &vel);
    _Mat33 rot;
    Mat33_Init(&rot);
    RBody_InitPosRot(ball->body, &p, &rot);
    ball->body->prevPos = p;
    Vec3D_Scale(&v, ball->body->mass);
    RBody_SetLinMoment(ball->body, &v);
    _Vec3D zero = {0, 0, 0};
    RBody_SetAngMoment(ball->body, &zero);
    Physics_EnableGravity(ball->scene);
}

// The match's two nets at 30 frames a second.
inline void MatchNets() {
    klvwk.frames_f = 2.0f;
    klvwk.pause_a = klvwk.pause_b = 0;
    klvwk.disc_err = 0;
    colli::GoalNet_InitWorks();
    float p0[3] = {-47.25f, 0.0f, 0.0f}, p1[3] = {47.25f, 0.0f, 0.0f};
    colli::GoalNet_InitNet(p0, kHalfPi);
    colli::GoalNet_InitNet(p1, -kHalfPi);
}

// One match frame: the ball's scene, then the nets.
inline void Frame(Ball* ball) {
    colli::Physics_SimpleSimulation(ball->scene, klvwk.frames_f / 60.0f);
    colli::GoalNet_Exec(0);
}

}  // namespace nettest
