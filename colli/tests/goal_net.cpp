// Goal nets: the mesh the match builds, goals and line-outs of shots, catching, freezing and restart.
#include <gtest/gtest.h>

#include <cmath>

#include "app/file_res.h"
#include "colli/tests/net_testing.h"
#include "platform/nw4r/g3d/g3d.h"
#include "tools/lib/model_build.h"

using namespace colli;
using namespace nettest;

namespace {

class GoalNet : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(klvInitMem(), 1); }
    void SetUp() override {
        Params();
        WorkPool();
        MakeBall(&ball);
        MatchNets();
    }
    void TearDown() override { DropBall(); }
    void ShootAt(f32 z, f32 speed = 20.0f) {
        Shoot(&ball, {-44.0f, 1.0f, z}, {-speed, 0.0f, 0.0f});
        ball.body->state = 0;
        RBody_SetLinMomentLimit(ball.body, 50.0f);
    }
    Ball ball;
};

int Index(const NetWork& n, const NetVertex* v) { return int(v - n.vertex); }

// The mesh of net 0: counts, the empty slots, the spring order, where it stands and its texture.
TEST_F(GoalNet, MatchBuildsTheMeshAtEachGoal) {
    const NetWork& n = NetWorkBuff[0];
    EXPECT_EQ(n.status, NET_USED);
    EXPECT_EQ(n.vertexCount, 399);
    EXPECT_EQ(n.springCount, 1240);
    const int counts[4] = {375, 553, 156, 156};
    const NetSpring* start = n.spring;
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(n.partSpringCount[k], counts[k]) << "part " << k;
        EXPECT_EQ(n.partSpringStart[k], start) << "part " << k;
        start += counts[k];
    }
    int empty = 0;
    for (int i = 0; i < n.vertexCount; i++)
        if (n.vertex[i].flags & NETV_EMPTY) {
            EXPECT_EQ(n.vertex[i].flags, 0x7) << i;
            empty++;
        }
    EXPECT_EQ(empty, 12);
    // the roof group starts (0, 22), (1, 21), then column 1: (1, 22), (1, 23), (2, 22); the back group
    // starts (105, 106), (105, 127), (106, 126); the left panel (273, 281), (274, 280)
    struct { int spring, a, b; } order[] = {{0, 0, 22},    {1, 1, 21},    {2, 1, 22},    {3, 1, 23},
                                            {4, 2, 22},    {375, 105, 106}, {376, 105, 127}, {377, 106, 126},
                                            {928, 273, 281}, {929, 274, 280}, {1084, 336, 344}};
    for (auto& o : order) {
        EXPECT_EQ(Index(n, n.spring[o.spring].a), o.a) << "spring " << o.spring;
        EXPECT_EQ(Index(n, n.spring[o.spring].b), o.b) << "spring " << o.spring;
        EXPECT_NEAR(n.spring[o.spring].restLength, Vec3D_Distance(&n.spring[o.spring].a->rest, &n.spring[o.spring].b->rest), 1e-5f);
    }
    // net 0 behind the goal line at x = -47.25: local (-4.48, 2.5, 0) -> (-47.25, 2.5, 4.48); the back's
    // bottom corner 2.75 behind the line
    EXPECT_NEAR(n.vertex[0].pos.x, -47.25f, 1e-4f);
    EXPECT_NEAR(n.vertex[0].pos.y, 2.5f, 1e-4f);
    EXPECT_NEAR(n.vertex[0].pos.z, 4.48f, 1e-4f);
    EXPECT_NEAR(n.vertex[12 * 21 + 20].pos.x, -50.0f, 1e-4f);
    EXPECT_NEAR(n.vertex[12 * 21 + 20].pos.z, -4.48f, 1e-4f);
    EXPECT_NEAR(n.facing.x, 1.0f, 1e-5f);
    EXPECT_NEAR(NetWorkBuff[1].facing.x, -1.0f, 1e-5f);
    EXPECT_NEAR(NetWorkBuff[1].vertex[0].pos.x, 47.25f, 1e-4f);
    // texture coordinates: position x 100 / 100; back row 12: v = 1.8 + the slope length
    EXPECT_NEAR(n.vertex[0].u, -4.48f, 1e-5f);
    EXPECT_NEAR(n.vertex[3 * 21].v, 1.35f, 1e-5f);
    EXPECT_NEAR(n.vertex[12 * 21].v, 1.8f + std::sqrt(2.5f * 2.5f + 0.95f * 0.95f), 1e-4f);
    EXPECT_NEAR(n.vertex[273 + 7 * 8 + 6].u, -2.75f, 1e-5f);
    // a third net is not built
    float p[3] = {0, 0, 0};
    GoalNet_InitNet(p, 0.0f);
    EXPECT_EQ(NetWorkBuff[0].vertex[0].pos.x, n.vertex[0].pos.x);
    EXPECT_NEAR(NetWorkBuff[1].vertex[0].pos.x, 47.25f, 1e-4f);
}

// A 20 m/s shot through the mouth is a goal and is caught and carried; the same shot 1 m beside the
// post is a line-out. The decision holds until it is cleared.
TEST_F(GoalNet, ShotsIntoAndBesideTheGoal) {
    struct Case {
        f32 z;
        bool goal;
    } cases[] = {{0.0f, true}, {1.5f, true}, {3.66f + 1.0f, false}, {-(3.66f + 1.0f), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        MatchNets();
        ShootAt(c.z);
        int decided = -1, stuck = 0;
        for (int f = 0; f < 30; f++) {
            Frame(&ball);
            if (decided < 0 && (GoalNet_ChkGoal(0) || GoalNet_ChkLineOut(0))) decided = f;
            if (NetWorkBuff[0].status & NET_CARRY) {
                EXPECT_EQ(GoalNet_ChkStick(0), !(NetWorkBuff[0].status & NET_RELEASE));
                stuck += GoalNet_ChkStick(0);
            }
            EXPECT_FALSE(GoalNet_ChkGoal(1) || GoalNet_ChkLineOut(1));
        }
        ASSERT_GE(decided, 0);
        EXPECT_EQ(GoalNet_ChkGoal(0), c.goal);
        EXPECT_EQ(GoalNet_ChkLineOut(0), !c.goal);
        if (c.goal) {
            EXPECT_GT(stuck, 0) << "the net carries the ball";
            EXPECT_TRUE(NetWorkBuff[0].status & NET_FROM_IN);
        } else {
            EXPECT_EQ(stuck, 0);
        }
        GoalNet_ClearGoal();
        EXPECT_FALSE(GoalNet_ChkGoal(0) || GoalNet_ChkLineOut(0));
    }
}

// A slow ball rolling in from the mouth touches the back from inside without being caught; a ball
// dropped on the roof from above is an outside contact.
TEST_F(GoalNet, SlowAndOutsideContactsAreNotCaught) {
    ShootAt(0.0f, 5.0f);
    Physics_DisableGravity(ball.scene);
    bool touched = false;
    for (int f = 0; f < 45; f++) {
        Frame(&ball);
        touched |= GoalNet_ChkTouch(0);
        EXPECT_FALSE(NetWorkBuff[0].status & NET_CARRY) << f;
    }
    EXPECT_TRUE(touched);
    EXPECT_TRUE(GoalNet_ChkGoal(0));

    MatchNets();
    Shoot(&ball, {-48.0f, 3.5f, 0.0f}, {0.0f, 0.0f, 0.0f});
    ball.body->state = 0;
    touched = false;
    for (int f = 0; f < 20; f++) {
        Frame(&ball);
        touched |= GoalNet_ChkTouch(0);
        EXPECT_FALSE(NetWorkBuff[0].status & NET_CARRY);
    }
    EXPECT_TRUE(touched);
    EXPECT_TRUE(NetWorkBuff[0].status & NET_FROM_OUT);
    // it lies on the dented roof: above the roof vertex below it
    const NetWork& n = NetWorkBuff[0];
    const NetVertex* below = nullptr;
    for (int i = 0; i < 5 * 21; i++) {
        const _Vec3D& v = n.vertex[i].pos;
        if (!below || std::hypot(v.x + 48.0f, v.z) < std::hypot(below->pos.x + 48.0f, below->pos.z)) below = &n.vertex[i];
    }
    EXPECT_GT(ball.body->pos.y, below->pos.y + 0.05f) << "it stays on the roof";
    EXPECT_FALSE(GoalNet_ChkGoal(0));
}

// 5 s after the last contact the net freezes; its sagged shape becomes the rest shape that
// GoalNet_Restart puts back.
TEST_F(GoalNet, FreezesAfterTheLastContactAndRestartsToTheFrozenShape) {
    ShootAt(0.0f);
    int lastContact = -1, frozen = -1, carried = 0;
    for (int f = 0; f < 400 && frozen < 0; f++) {
        Frame(&ball);
        carried += GoalNet_ChkStick(0);
        // a contact puts the timer back to five seconds
        if (NetWorkBuff[0].restTimer == 5.0f) lastContact = f;
        if (NetWorkBuff[0].status & NET_FROZEN) frozen = f;
    }
    ASSERT_GT(carried, 0);
    ASSERT_GT(lastContact, 0);
    // at 30 frames a second the timer runs out 150 frames after the last contact
    EXPECT_NEAR(frozen - lastContact, 150, 1);  // 150 steps of 1/30 in floats
    NetWork& n = NetWorkBuff[0];
    Frame(&ball);
    ASSERT_TRUE(n.status & NET_REST_TAKEN);
    const int mid = 8 * 21 + 10;  // middle of the back
    const _Vec3D frozenPos = n.vertex[mid].pos;
    EXPECT_TRUE(Vec3D_Same(&n.vertex[mid].rest, &frozenPos));
    // built: local (0, 1.25, -2.275)
    const _Vec3D builtPos = {-47.25f - 2.275f, 1.25f, 0.0f};
    EXPECT_GT(Vec3D_Distance(&frozenPos, &builtPos), 0.01f) << "the net sagged before it froze";
    n.vertex[mid].pos.y += 0.5f;
    n.vertex[mid].vel = {1, 1, 1};
    n.status |= NET_GOAL;
    GoalNet_Restart();
    EXPECT_TRUE(Vec3D_Same(&n.vertex[mid].pos, &frozenPos));
    EXPECT_EQ(n.vertex[mid].vel.x, 0.0f);
    EXPECT_FALSE(n.status & NET_GOAL);
    EXPECT_TRUE(n.status & NET_FROZEN) << "restart keeps the net frozen";
    EXPECT_EQ(n.restTimer, 5.0f);
}

// The decision needs the ball's way in: behind the plane moving out is never a goal; paused nets
// neither move nor decide.
TEST_F(GoalNet, DecisionOnlyForBallsMovingInAndNotWhilePaused) {
    Shoot(&ball, {-47.6f, 1.0f, 0.0f}, {6.0f, 0.0f, 0.0f});
    ball.body->prevPos = ball.body->pos;
    ball.body->pos.z += 0.1f;  // collision z is the 3D library's x
    GoalNet_Exec(0);
    EXPECT_FALSE(GoalNet_ChkGoal(0));
    EXPECT_TRUE(GoalNet_ChkLineOut(0));

    GoalNet_ClearGoal();
    ShootAt(0.0f);
    const _Vec3D before = NetWorkBuff[0].vertex[8 * 21 + 10].pos;
    klvwk.pause_a = 0x10;
    for (int f = 0; f < 30; f++) Frame(&ball);
    EXPECT_FALSE(GoalNet_ChkGoal(0));
    EXPECT_TRUE(Vec3D_Same(&NetWorkBuff[0].vertex[8 * 21 + 10].pos, &before));
    klvwk.pause_a = 0;
}

// Replay mode 0x40 makes net 0 catch whatever touches its back, however slow.
TEST_F(GoalNet, ReplayGoalCatchesASlowBall) {
    ShootAt(0.0f, 5.0f);
    Physics_DisableGravity(ball.scene);
    bool carried = false;
    for (int f = 0; f < 45 && !carried; f++) {
        Physics_SimpleSimulation(ball.scene, klvwk.frames_f / 60.0f);
        GoalNet_Exec(0x40);
        carried = NetWorkBuff[0].status & NET_CARRY;
    }
    EXPECT_TRUE(carried);
    EXPECT_TRUE(NetWorkBuff[0].status & NET_REPLAY);
    EXPECT_FALSE(NetWorkBuff[1].status & NET_REPLAY_GOAL);
}

// Building the nets hides the stadium's static nets; hiding a simulated net shows its static one
// and stops its drawing.
TEST_F(GoalNet, HidingSwapsTheStadiumsStaticNet) {
    std::vector<mdlb::File> files = mdlb::parseModelText(
        "file stadium.glb\nmodel stadium\nnode stadium - 0 0 0\nnode goalnet_L stadium -47 0 0\n"
        "node goalnet_R stadium 47 0 0\nmat m color 1 1 1 1\nbox goalnet_L m 1 1 1\nbox goalnet_R m 1 1 1\n");
    std::vector<unsigned char> glb = mdlb::writeGlb(files.at(0));
    std::string err;
    nw4r::g3d::ResFile file(nw4r::g3d::ResFile::Parse(glb.data(), u32(glb.size()), "stadium.glb", &err));
    nw4r::g3d::ResMdl mdl = file.GetResMdl(0);
    ASSERT_TRUE(mdl.IsValid()) << err;
    MAPStubSetStadiumResMdl(mdl.p);
    MatchNets();
    EXPECT_FALSE(mdl.GetResNode("goalnet_L").IsVisible());
    EXPECT_FALSE(mdl.GetResNode("goalnet_R").IsVisible());
    EXPECT_EQ(klvwk.pre_xlu_hook, &GoalNet_Draw);
    GoalNet_HideNet(true, 1, true);
    EXPECT_TRUE(NetWorkBuff[1].status & NET_HIDDEN);
    EXPECT_TRUE(mdl.GetResNode("goalnet_R").IsVisible());
    EXPECT_FALSE(mdl.GetResNode("goalnet_L").IsVisible());
    GoalNet_HideNet(false, 1, false);
    EXPECT_FALSE(NetWorkBuff[1].status & NET_HIDDEN);
    EXPECT_TRUE(mdl.GetResNode("goalnet_R").IsVisible()) << "without the model flag the node stays";
    GoalNet_InitWorks();
    EXPECT_EQ(klvwk.pre_xlu_hook, nullptr);
    EXPECT_FALSE(GoalNet_ChkTouch(0));
    MAPStubSetStadiumResMdl(nullptr);
    file.Release();
}

}  // namespace
