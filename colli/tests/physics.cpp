// Physics: pools and scenes, the impulse solvers, the rigid body's integrator with its kept quirks,
// and the ball stepped against small stadium meshes made by the octree builder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/mchg.h"
#include "app/work.h"
#include "colli/OctTree.h"
#include "colli/phys_rbody.h"
#include "colli/phys_scene.h"
#include "colli/phys_simple.h"
#include "library/wii_memory.h"
#include "match/Result.h"
#include "platform/addr.h"
#include "tools/lib/octree_build.h"

using namespace colli;

namespace {

// A work pool of `size` bytes for the pools and the scenes' active lists.
void WorkPool(u32 size) {
    static int heaps = klvInitMem();
    ASSERT_EQ(heaps, 1);
    static u8* block = static_cast<u8*>(klvMemGet(1 << 20, 32, KLV_MEM2));
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(block);
    app_wk.gwork_end = app_wk.gwork_base + size;
    app_wk.gwork_sp = 32;
}

octb::Tri T(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy, float cz, u32 attr) {
    return octb::Tri{{{ax, ay, az}, {bx, by, bz}, {cx, cy, cz}}, attr};
}

// A 40 x 40 floor (collision frame, y up), a wall at x = 10 facing -x and, when asked, a post of
// attribute bit 22 at z = 5 (a thin box 0.2 wide).
void* Stadium(bool post) {
    std::vector<octb::Tri> t;
    t.push_back(T(-20, 0, -20, -20, 0, 20, 20, 0, -20, 0));
    t.push_back(T(20, 0, -20, -20, 0, 20, 20, 0, 20, 0));
    t.push_back(T(10, 0, -20, 10, 5, -20, 10, 0, 20, 0x01000000));
    t.push_back(T(10, 5, -20, 10, 5, 20, 10, 0, 20, 0x01000000));
    if (post) {
        // the face towards -z of a post from x -0.1 to 0.1
        t.push_back(T(-0.1f, 0, 5, -0.1f, 3, 5, 0.1f, 0, 5, 0x00400000));
        t.push_back(T(0.1f, 0, 5, -0.1f, 3, 5, 0.1f, 3, 5, 0x00400000));
    }
    octb::Options o;
    o.depth = 3;
    const std::vector<uint8_t> blk = octb::buildOctree(t, o);
    void* p = klvMemGet(u32(blk.size()) + 32, 32, KLV_MEM2);
    std::memcpy(p, blk.data(), blk.size());
    EXPECT_EQ(OctTree_Init(p, u32(blk.size())), 1);
    return p;
}

struct Ball {
    _RigidBody* body;
    _RBodyContactReport report;
};

// The ball as the ball control makes it: a sphere of radius 0.11, density 0.45, reflection 0.6,
// friction 1.0, limits of 50.
void MakeBall(Ball* ball, _PhysScene* s, const _Vec3D& pos) {
    const f32 r = 0.11f;
    _RigidBody* b = Physics_AllocBody();
    ASSERT_NE(b, nullptr);
    RBody_InitWork(b);
    const f32 mass = Physics_CalcMassSphere(r, 0.45f);
    _Mat33 I, rot;
    _Vec3D mc;
    Physics_CalcTensorSphere(&I, r, mass);
    Physics_MassCenterSphere(&mc, r);
    RBody_InitParam(b, mass, &mc, &I, 0.6f, 1.0f);
    _RigidBodyHit* h = Physics_AllocBodyHit();
    ASSERT_NE(h, nullptr);
    Mat44_Init(&h->local);
    Gjk_InitSphere(&h->shape, r);
    RBody_RegistBodyHit(b, h);
    Mat33_Init(&rot);
    RBody_InitPosRot(b, &pos, &rot);
    RBody_SetLinMomentLimit(b, 50.0f);
    RBody_SetAngMomentLimit(b, 50.0f);
    std::memset(&ball->report, 0, sizeof ball->report);
    RBody_SetUserWork(b, &ball->report);
    ASSERT_TRUE(Physics_RegistScene(s, b));
    ball->body = b;
}

// A ball scene as the ball control sets it up.
_PhysScene* BallScene(PhysMapCallback cb) {
    _PhysScene* s = Physics_AllocScene();
    EXPECT_NE(s, nullptr);
    EXPECT_TRUE(Physics_InitScene(s, 16, 0));
    const _Vec3D g = {0.0f, -9.8f, 0.0f};
    Physics_SetGravity(s, &g);
    Physics_SetDrag(s, 0.3f);
    Physics_SetFriction(s, 0.3f);
    s->maxSpeed = 100.0f;
    Physics_SetMapCollisionCB(s, cb);
    return s;
}

class Physics : public ::testing::Test {
protected:
    void SetUp() override {
        WorkPool(1 << 20);
        ASSERT_TRUE(Physics_Init(2, 16, 16));
        cur_maph = 0;
        std::memset(&replay_se_log, 0, sizeof replay_se_log);
    }
    void TearDown() override { app_wk.colli_blk = nullptr; }
};

f32 Vy(const _RigidBody* b) { return b->linMoment.y * b->invMass; }

}  // namespace

TEST_F(Physics, PoolsAndScenes) {
    // Counts below their floors are raised.
    ASSERT_TRUE(Physics_Init(0, 5, 3));
    EXPECT_EQ(SceneBuff.capacity, 1);
    EXPECT_EQ(BodyBuff.capacity, 16);
    EXPECT_EQ(BodyHitBuff.capacity, 16);
    EXPECT_NE(Physics_AllocScene(), nullptr);
    EXPECT_EQ(Physics_AllocScene(), nullptr);
    std::vector<_RigidBody*> bodies;
    for (int i = 0; i < 16; i++) bodies.push_back(Physics_AllocBody());
    EXPECT_EQ(bodies.front(), &BodyBuff.records[0]);
    EXPECT_EQ(bodies.back(), &BodyBuff.records[15]);
    EXPECT_EQ(Physics_AllocBody(), nullptr);
    // Giving a shape record back to a pool with nothing out changes nothing.
    _RigidBodyHit* h = &BodyHitBuff.records[3];
    Physics_FreeBodyHit(h);
    EXPECT_EQ(BodyHitBuff.used, 0);
    EXPECT_EQ(Physics_AllocBodyHit(), &BodyHitBuff.records[0]);

    // Scene limits.
    _PhysScene s;
    ASSERT_TRUE(Physics_InitScene(&s, 5, -1));
    EXPECT_EQ(s.maxBodies, 16);
    EXPECT_EQ(s.reserve, 0);
    EXPECT_EQ(s.maxSpeed, 10.0f);
    EXPECT_EQ(s.drag, 0.1f);
    EXPECT_EQ(s.restTolerance, 0.005f);
    for (_RigidBody* b : bodies) {
        RBody_InitWork(b);
        ASSERT_TRUE(Physics_RegistScene(&s, b));
    }
    _RigidBody extra;
    RBody_InitWork(&extra);
    EXPECT_FALSE(Physics_RegistScene(&s, &extra));
    EXPECT_EQ(s.count, 16);
    EXPECT_EQ(s.head, bodies.front());
    EXPECT_EQ(s.tail, bodies.back());
    EXPECT_TRUE(Physics_ReleaseScene(&s, bodies[0]));
    EXPECT_EQ(s.head, bodies[1]);
    EXPECT_EQ(bodies[1]->prev, nullptr);
    _PhysScene big;
    ASSERT_TRUE(Physics_InitScene(&big, 70000, 70000));
    EXPECT_EQ(big.maxBodies, 65535);
    EXPECT_EQ(big.reserve, 65535);
    // The clean-up gives the bodies back.
    const int before = BodyBuff.used;
    Physics_CleanUpScene(&s);
    EXPECT_EQ(BodyBuff.used, before - 15);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.head, nullptr);
    EXPECT_FALSE(Physics_ReleaseScene(&s, bodies[1]));
}

TEST_F(Physics, PoolsThatDoNotFitFailWithoutWritingPastThePool) {
    // 4 KB hold the scene pool but not 16 bodies: the body pool fails and the later pool is not built.
    WorkPool(4096);
    EXPECT_FALSE(Physics_Init(1, 16, 16));
    EXPECT_NE(SceneBuff.records, nullptr);
    EXPECT_EQ(BodyBuff.records, nullptr);
    EXPECT_EQ(BodyBuff.capacity, 0);
    EXPECT_EQ(Physics_AllocBody(), nullptr);
    EXPECT_LE(app_wk.gwork_top, app_wk.gwork_end);
    // A scene whose active list does not fit fails and is left empty.
    _PhysScene s;
    app_wk.gwork_top = app_wk.gwork_end - 16;
    EXPECT_FALSE(Physics_InitScene(&s, 16, 0));
    EXPECT_EQ(s.active, nullptr);
    EXPECT_EQ(s.maxBodies, 0);
}

TEST_F(Physics, BodyAgainstBodyImpulse) {
    _Mat33 zero;
    std::memset(&zero, 0, sizeof zero);
    _PhysContact c;
    std::memset(&c, 0, sizeof c);
    c.xa = {0, 0, 0};
    c.xb = {1, 0, 0};
    c.p = {0.5f, 0, 0};
    c.ma = c.mb = 1.0f;
    c.Ia = c.Ib = zero;
    c.e = 1.0f;
    // Head-on at equal masses: a at +2 into b at rest; n points from b to a (-x), vn = -2, j = 2.
    c.Pa = {2, 0, 0};
    ASSERT_TRUE(Physics_CalcImpulse(&c));
    EXPECT_FLOAT_EQ(c.linA.x, -2.0f);
    EXPECT_FLOAT_EQ(c.linB.x, 2.0f);
    EXPECT_FLOAT_EQ(c.angA.z, 0.0f);
    // Separating, sliding past (no normal speed) and coincident centres give nothing.
    c.Pa = {-2, 0, 0};
    EXPECT_FALSE(Physics_CalcImpulse(&c));
    c.Pa = {0, 3, 0};
    EXPECT_FALSE(Physics_CalcImpulse(&c));
    c.Pa = {2, 0, 0};
    c.xb = c.xa;
    EXPECT_FALSE(Physics_CalcImpulse(&c));
    EXPECT_EQ(c.linA.x, 0.0f);
}

// A ball of radius 0.5 (mass 1, solid-sphere inertia) hitting the floor at q below it.
TEST_F(Physics, MapImpulseAndItsFrictionCone) {
    _PhysContactMap c;
    std::memset(&c, 0, sizeof c);
    c.x = {0, 0.5f, 0};
    c.q = c.p = {0, 0, 0};
    c.m = 1.0f;
    Mat33_Init(&c.I);
    for (int i = 0; i < 3; i++) c.I.m[i][i] = 1.0f / 0.1f;  // 1 / (0.4 m r^2)
    c.e = 0.5f;
    // Straight down at 4: J = (1 + e) 4 up, no turn.
    c.P = {0, -4, 0};
    c.mu = 1.0f;
    ASSERT_TRUE(Physics_CalcImpulseMap(&c));
    EXPECT_NEAR(c.J.y, 6.0f, 1e-5f);
    EXPECT_NEAR(c.J.x, 0.0f, 1e-6f);
    // Moving sideways as well: the unclamped solution stops the contact point (rolling); a small
    // friction clamps its tangential part to mu |J.n| along the same direction.
    c.P = {1, -4, 0};
    ASSERT_TRUE(Physics_CalcImpulseMap(&c));
    const _Vec3D full = c.J;
    EXPECT_LT(std::fabs(full.x), full.y);  // inside a cone of mu = 1
    EXPECT_NEAR(full.x, -2.0f / 7.0f, 1e-5f);  // stops the contact point of a solid sphere
    c.mu = 0.02f;
    ASSERT_TRUE(Physics_CalcImpulseMap(&c));
    EXPECT_NEAR(std::fabs(c.J.x), 0.02f * std::fabs(full.y), 1e-5f);
    EXPECT_GT(c.J.x * full.x, 0.0f);
    EXPECT_NEAR(c.angJ.z, 0.5f * c.J.x, 1e-5f);  // r x J with r = (0, -0.5, 0)
    // Leaving the floor, or sitting on the map point: nothing.
    c.P = {0, 1, 0};
    EXPECT_FALSE(Physics_CalcImpulseMap(&c));
    c.P = {0, -1, 0};
    c.x = c.q;
    EXPECT_FALSE(Physics_CalcImpulseMap(&c));
    EXPECT_EQ(c.J.y, 0.0f);
}

// The integrator's quirks that the match depends on, each against its hand value: the rates of the
// momenta are the momenta themselves, limits are speeds times the mass, and the turn loses a fixed
// 0.1 for friction and drag whatever the scene's values.
TEST_F(Physics, IntegratorQuirks) {
    _RigidBody b;
    RBody_InitWork(&b);
    _Mat33 I, rot;
    Mat33_Init(&rot);
    Physics_CalcTensorSphere(&I, 0.5f, 2.0f);
    const _Vec3D mc = {0, 0, 0};
    RBody_InitParam(&b, 2.0f, &mc, &I, 0.6f, 1.0f);
    const _Vec3D at = {1, 2, 3};
    RBody_InitPosRot(&b, &at, &rot);
    const f32 dt = 1.0f / 60.0f;
    b.linMoment = {6, 0, 0};  // 3 m/s
    RBody_RungeKutta(&b, dt);
    _PhysScene s;
    ASSERT_TRUE(Physics_InitScene(&s, 16, 0));
    s.dt = dt;
    s.drag = 0.3f;
    s.friction = 0.3f;
    _RigidBody t = b;
    t.angMoment = {0, 0, 1};
    t.linMoment = {0, 0, 0};
    Physics_VelocityAdjustSimple(&t, &s);
    _RigidBody lim = b;
    RBody_SetLinMomentLimit(&lim, 50.0f);
    RBody_SetAngMomentLimit(&lim, 50.0f);
    _RigidBody neg;
    RBody_InitWork(&neg);
    RBody_InitParam(&neg, -2.0f, &mc, &I, 0.6f, 1.0f);
    struct {
        const char* what;
        f32 got, want;
    } rows[] = {
        {"free flight: v dt (1 + dt/2)", b.pos.x - 1.0f, 3.0f * dt * (1.0f + dt / 2.0f)},
        {"momentum not written", b.linMoment.x, 6.0f},
        {"turn: fixed friction 0.1 dt m, then fixed drag 0.1 dt", t.angMoment.z,
         (1.0f - 0.1f * dt * 2.0f) * (1.0f - 0.1f * dt)},
        {"linear limit = 50 x mass", lim.linMomentLimit, 100.0f},
        {"angular limit = 50 x mass", lim.angMomentLimit, 100.0f},
        {"mass below 0 becomes 1", neg.mass, 1.0f},
        {"default limits 100 x mass", neg.linMomentLimit, 100.0f},
    };
    for (const auto& r : rows) EXPECT_NEAR(r.got, r.want, 1e-6f) << r.what;
    // With the limit on L only exceeded, only L is scaled.
    _RigidBody u = lim;
    u.force = u.torque = {0, 0, 0};
    u.linMoment = {90, 0, 0};
    u.angMoment = {0, 300, 0};
    RBody_Update(&u, dt, 0.005f);
    EXPECT_FLOAT_EQ(u.linMoment.x, 90.0f);
    EXPECT_FLOAT_EQ(u.angMoment.y, 100.0f);
    // The world inverse inertia is worked out once a step.
    _Mat33 w;
    u.rot = {0, 0.6f, 0, 0.8f};
    RBody_GetInertiaTensor(&u, &w);
    u.rot = {0, 0, 0, 1};
    _Mat33 again;
    RBody_GetInertiaTensor(&u, &again);
    EXPECT_EQ(std::memcmp(&w, &again, sizeof w), 0);
    RBody_Update(&u, dt, 0.005f);
    u.rot = {0, 0, 0, 1};
    RBody_GetInertiaTensor(&u, &again);
    EXPECT_FLOAT_EQ(again.m[0][0], u.invInertia.m[0][0]);
    // A body without shapes has no box.
    _AABB box = {{7, 7, 7}, {1, 1, 1}};
    EXPECT_FALSE(RBody_MakeAABB(&u, &box));
    EXPECT_EQ(box.center.x, 7.0f);
    // Interpolation changes nothing of the body.
    const _RigidBody before = u;
    _Vec3D p;
    RBody_Interpolate(&u, 0.5f, &p, nullptr);
    RBody_Interpolate(&u, 0.5f, nullptr, nullptr);
    EXPECT_EQ(std::memcmp(&before, &u, sizeof u), 0);
    EXPECT_GT(p.x, u.pos.x);
}

// Dropped from 2 m at 1/60 s: each bounce is one new contact and one sound; the first rebound leaves
// at 0.6 of the impact speed.
TEST_F(Physics, BallDroppedBouncesWithItsRestitution) {
    app_wk.colli_blk = Stadium(false);
    _PhysScene* s = BallScene(RBodyMapCollisionCallback);
    Ball ball;
    MakeBall(&ball, s, {0, 2, 0});
    _RigidBody* b = ball.body;
    int contacts = 0;
    f32 impact = 0.0f, rebound = 0.0f;
    f32 prevVy = 0.0f;
    for (int step = 0; step < 240; step++) {
        Physics_SimpleSimulation(s, 1.0f / 60.0f);
        if (ball.report.newContact) {
            contacts++;
            ASSERT_EQ(replay_se_log.num, contacts) << "one sound per bounce";
            EXPECT_EQ(replay_se_log.se, 141);
            EXPECT_EQ(ball.report.kind, 0);
            EXPECT_NEAR(ball.report.contactNormal.y, 1.0f, 1e-6f);
            if (contacts == 1) {
                impact = ball.report.contactSpeed;  // the speed of the step that met the floor
                EXPECT_NEAR(impact, -prevVy, 0.2f);
                EXPECT_EQ(replay_se_log.volume, int(128.0f * std::fmin(std::fmax(impact / 10.0f, 0.3f), 1.0f)));
            }
        }
        if (contacts == 1 && rebound == 0.0f && Vy(b) > 0.0f) rebound = Vy(b);
        prevVy = Vy(b);
    }
    ASSERT_GT(impact, 5.0f);
    EXPECT_NEAR(rebound / impact, 0.6f, 0.6f * 0.05f);
    EXPECT_GE(contacts, 3);
    EXPECT_EQ(replay_se_log.num, contacts);
    // In the end it rests on the floor without counting new contacts.
    EXPECT_NEAR(b->pos.y, 0.11f, 0.01f);
    EXPECT_EQ(ball.report.inContact, 1);
}

// Sliding on the floor without map friction, gravity on and drag off: the speed drops by the scene's
// friction x dt every step until it is below one step's worth, then stops dead.
TEST_F(Physics, SlidingBallDeceleratesByTheFriction) {
    app_wk.colli_blk = Stadium(false);
    _PhysScene* s = BallScene(RBodyMapCollisionCallback);
    Physics_DisableDrag(s);
    Ball ball;
    MakeBall(&ball, s, {0, 0.11f, -10});
    _RigidBody* b = ball.body;
    b->friction = 0.0f;
    b->reflection = 0.0f;
    b->linMoment = {0, 0, 2.0f * b->mass};
    const f32 dt = 1.0f / 60.0f;
    for (int step = 1; step <= 60; step++) {
        Physics_SimpleSimulation(s, dt);
        const f32 vz = b->linMoment.z * b->invMass;
        EXPECT_NEAR(vz, 2.0f - 0.3f * dt * step, 0.002f) << step;
    }
    for (int step = 0; step < 600; step++) Physics_SimpleSimulation(s, dt);
    EXPECT_NEAR(b->linMoment.z * b->invMass, 0.0f, 1e-4f);
    // 2 m/s at 0.3 m/s^2 over 400 steps: 6.65 m, times the integrator's 1 + dt/2: 6.71 m (the
    // bounces on the floor tilt the friction a little off the horizontal).
    EXPECT_NEAR(b->pos.z + 10.0f, 6.71f, 0.25f);
}

// With gravity off a ball resting in map contact sleeps after one second of steps, and a push
// wakes it.
TEST_F(Physics, RestingBallStopsOnItsSixtiethStep) {
    app_wk.colli_blk = Stadium(false);
    _PhysScene* s = BallScene(RBodyMapCollisionCallback);
    Physics_DisableGravity(s);
    Ball ball;
    MakeBall(&ball, s, {0, 0.109f, 0});
    _RigidBody* b = ball.body;
    Physics_SimpleSimulation(s, 1.0f / 60.0f);  // now resting in contact
    ASSERT_EQ(ball.report.inContact, 1);
    int stopped = 0;
    for (int step = 1; step <= 70 && !stopped; step++) {
        Physics_SimpleSimulation(s, 1.0f / 60.0f);
        if (RBody_IsStop(b)) stopped = step;
    }
    EXPECT_EQ(stopped, 60);
    const _Vec3D none = {0, 0, 0};
    RBody_AddForce(b, &none);
    EXPECT_FALSE(RBody_IsStop(b));
    // With gravity on the ball never falls asleep by itself.
    Physics_EnableGravity(s);
    for (int step = 0; step < 120; step++) Physics_SimpleSimulation(s, 1.0f / 60.0f);
    EXPECT_FALSE(RBody_IsStop(b));
}

// The prediction scene follows the real one step for step, except that it passes the polygons of
// bit 22 (the goal frame) that the real ball bounces from harder.
TEST_F(Physics, PredictionSceneFollowsTheRealOne) {
    for (bool post : {false, true}) {
        ASSERT_TRUE(Physics_Init(2, 16, 16));
        app_wk.colli_blk = Stadium(post);
        _PhysScene* real = BallScene(RBodyMapCollisionCallback);
        _PhysScene* future = BallScene(RBodyMapCollisionCallbackFuture);
        Ball a, f;
        MakeBall(&a, real, {0, 0.5f, 0});
        MakeBall(&f, future, {0, 0.5f, 0});
        // The same kick: towards +z (the post) and up.
        const _Vec3D kick = {0.0f, 4.0f * a.body->mass, 15.0f * a.body->mass};
        RBody_AddForce(a.body, &kick);
        RBody_AddForce(f.body, &kick);
        bool apart = false;
        int postHits = 0;
        for (int step = 0; step < 90; step++) {
            Physics_SimpleSimulation(real, 1.0f / 60.0f);
            Physics_SimpleSimulation(future, 1.0f / 60.0f);
            if (a.report.newContact && a.report.kind == 2) {
                postHits++;
                EXPECT_EQ(replay_se_log.se, 150);
            }
            if (std::memcmp(&a.body->pos, &f.body->pos, sizeof(_Vec3D)) != 0) apart = true;
            if (!post) {
                ASSERT_FALSE(apart) << step;
            }
        }
        if (post) {
            EXPECT_TRUE(apart);
            EXPECT_EQ(postHits, 1);
            EXPECT_LT(a.body->pos.z, 5.0f);  // bounced back from the post
            EXPECT_GT(f.body->pos.z, 5.0f);  // the prediction went on
        }
    }
}

// Too fast for the sphere test: the swept capsule finds only floor, puts the ball back at the last
// impact and reports the swept centre as the contact point.
TEST_F(Physics, FastBallMeetsTheFloorAsASweptCapsule) {
    app_wk.colli_blk = Stadium(false);
    _PhysScene* s = BallScene(RBodyMapCollisionCallback);
    Physics_DisableGravity(s);
    Ball ball;
    // Half a metre a step: the second step ends 0.1 above the floor, within the radius.
    MakeBall(&ball, s, {0, 1.11f, 0});
    ball.body->linMoment = {0, -30.0f * ball.body->mass, 0};
    Physics_SimpleSimulation(s, 1.0f / 60.0f);
    EXPECT_EQ(ball.report.inContact, 0);
    Physics_SimpleSimulation(s, 1.0f / 60.0f);
    ASSERT_EQ(ball.report.newContact, 1);
    EXPECT_NEAR(ball.body->pos.y, 0.11f, 2e-3f);
    EXPECT_GT(ball.report.contactPos.y, 0.09f);  // the centre at impact, not the floor point
    EXPECT_LT(ball.report.contactPos.y, 0.11f);
    EXPECT_NEAR(ball.report.contactNormal.y, 1.0f, 1e-6f);
    Physics_SimpleSimulation(s, 1.0f / 60.0f);
    EXPECT_NEAR(Vy(ball.body), 30.0f * 0.6f, 1.0f);  // leaves at the restitution's speed
}

// Two balls meeting head on in one scene exchange momentum by the body impulse (e = 0.6).
TEST_F(Physics, BallsMeetingInAScene) {
    _PhysScene* s = BallScene(nullptr);
    Physics_DisableGravity(s);
    Physics_DisableDrag(s);
    Physics_DisableFriction(s);
    Ball a, b;
    MakeBall(&a, s, {-0.3f, 1, 0});
    MakeBall(&b, s, {0.3f, 1, 0});
    const f32 m = a.body->mass;
    a.body->linMoment = {4.0f * m, 0, 0};
    for (int i = 0; i < 30; i++) Physics_SimpleSimulation(s, 1.0f / 60.0f);
    const f32 va = a.body->linMoment.x / m, vb = b.body->linMoment.x / m;
    EXPECT_NEAR(va + vb, 4.0f, 1e-3f);          // momentum kept
    EXPECT_NEAR(vb - va, 0.6f * 4.0f, 1e-3f);   // separating at e times the closing speed
}

// A goal-net hit sets skipOnce: the next call with contact still pushes the ball out and applies
// its impulse but reports nothing; the call after it reports the contact.
TEST_F(Physics, SkipOnceLeavesTheReportAlone) {
    app_wk.colli_blk = Stadium(false);
    _PhysScene* s = BallScene(RBodyMapCollisionCallback);
    Physics_DisableGravity(s);
    Ball ball;
    MakeBall(&ball, s, {0, 0.15f, 0});
    ball.body->linMoment = {0, -3.0f * ball.body->mass, 0};
    ball.report.skipOnce = 1;
    ball.report.kind = 1;
    // Moves 0.05 down: 0.01 into the floor.
    Physics_SimpleSimulation(s, 1.0f / 60.0f);
    EXPECT_EQ(ball.report.skipOnce, 0);
    EXPECT_EQ(ball.report.inContact, 0);
    EXPECT_EQ(ball.report.newContact, 0);
    EXPECT_EQ(ball.report.kind, 1);
    EXPECT_EQ(replay_se_log.num, 0);
    EXPECT_NEAR(ball.body->pos.y, 0.11f, 1e-4f);  // pushed out all the same
    EXPECT_GT(ball.body->force.y, 0.0f);           // and the bounce waits in the next step
    Physics_SimpleSimulation(s, 1.0f / 60.0f);
    Physics_SimpleSimulation(s, 1.0f / 60.0f);
    EXPECT_GT(Vy(ball.body), 0.0f);
    EXPECT_EQ(ball.report.inContact, 0);  // left the floor again
    EXPECT_EQ(replay_se_log.num, 0);
}
