// The action dispatcher over recording actions: the order in which it runs the current action, the
// permitted candidates, running and the automatic reactions; the actions it runs itself (the keeper
// holding the ball after a scene, the poses, stand); the settling to the ground and the timers.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "match/action.h"
#include "match/tests/ball_testing.h"
#include "match/tests/match_info.h"

using mitest::MatchInfoTest;

namespace {

// Calls seen this frame: action ids, and the names below for the others.
enum { DRIBBLE = 100, MOVE = 101, NPC = 102 };
std::vector<int> calls;
// Result each recorder returns, by id: 0 means the action has ended, nonzero that it goes on. It
// is larger than the action table because DRIBBLE (100) indexes it too.
int busy[128];
// Mask the replaced act_table.can copies into act_req, one ACT_BIT per action, so a test decides
// which candidates are permitted.
u32 req;
bool handles_height[64];

// The table holds plain function pointers, which cannot carry an id of their own, so the id is a
// template argument and every slot gets its own instance.
template <int N>
int rec(_PWORK*, bool* hh) {
    calls.push_back(N);
    if (handles_height[N] && hh != nullptr) *hh = true;
    return busy[N];
}
// Swaps the filled slots for recorders and leaves the empty ones null, so the dispatcher still
// meets an empty slot where the real table has one. Running it again over recorders changes
// nothing.
template <int... N>
void record(std::integer_sequence<int, N...>) {
    ((act_table.act[N] = act_table.act[N] != nullptr ? &rec<N> : nullptr), ...);
}

// Puts recorders in place of the real actions for each test: req chooses the candidates, busy
// their results, and calls keeps the order. The table is global, so TearDown has to put the real
// actions back.
class ActionDispatchTest : public MatchInfoTest {
protected:
    void SetUp() override {
        MatchInfoTest::SetUp();
        calls.clear();
        std::memset(busy, 0, sizeof busy);
        std::memset(handles_height, 0, sizeof handles_height);
        req = 0;
        record(std::make_integer_sequence<int, 54>{});
        act_table.dribble = [](_PWORK*) {
            calls.push_back(DRIBBLE);
            return busy[DRIBBLE];
        };
        act_table.move = [](_PWORK*) { calls.push_back(MOVE); };
        act_table.can = [](_PWORK* p) { p->act_req = req; };
        // The direction, kind and bits are arbitrary but distinct, so the order test can find them
        // again in match_info.npc_kick.
        act_table.npc_kick = [](_PWORK*, float* dir, MI_STATE* kind) {
            calls.push_back(NPC);
            *dir = 1.25f;
            *kind = MI_STATE_PASS;
            return 0x5u;
        };
        // -1 is the value at which a technique wait rests, so no wait is running unless a test
        // starts one.
        for (int i = 0; i < 22; i++) match_info.tech_wait[i] = -1.0f;
    }
    void TearDown() override {
        ActionTableReset();
        MatchInfoTest::TearDown();
    }
};

TEST_F(ActionDispatchTest, TheTableStartsWithTheRealActions) {
    ActionTableReset();
    EXPECT_EQ(act_table.act[ACT_SPASS], &act_spass);
    EXPECT_EQ(act_table.act[ACT_CATCH], &act_catch);
    EXPECT_EQ(act_table.move, &act_move);
    EXPECT_EQ(act_table.dribble, &act_dribble);
    EXPECT_EQ(act_table.can, &set_act_can);
    EXPECT_NE(act_table.act[ACT_CATCH_MOVE], nullptr);
    EXPECT_NE(act_table.act[ACT_DAMAGE_TECH], nullptr);
    // Actions without a function. The order test makes 0, 5, 19 and 46 current and sees no call
    // for them.
    for (int id : {0, 5, 17, 19, 30, 31, 42, 46, 51, 52, 53}) EXPECT_EQ(act_table.act[id], nullptr) << id;
}

TEST_F(ActionDispatchTest, CallOrderOfCurrentActionCandidatesRunningAndReactions) {
    // Bits 1 to 29 cover every id in the lists below; bit 5 is the one that lets the dribble be
    // tried.
    const u32 all = 0x3ffffffe & ~ACT_BIT(ACT_STAND);  // stand would take over at once
    // These run even when req is 0, so they need no permission. With their bits set they are
    // candidates as well and show up twice in one frame.
    const std::vector<int> reactions = {15, 16, 18};
    const std::vector<int> candidates = {27, 28, 29, 7, 8, 20, 21, 26, 22, 23, 24, 25, 15, 16, 18, 14, 11, 13, 12};
    const std::vector<int> kicks = {3, 4, 2, 1, 6, 9, 10};
    auto cat = [](std::initializer_list<std::vector<int>> parts) {
        std::vector<int> v;
        for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    // One frame of a player: act is his action beforehand, req the permitted bits, busy the ids
    // that return 1, user 8 for the computer or 0 for a user, state the value of match_mgr.state,
    // and calls the expected order.
    struct Case {
        const char* what;
        int act;
        u32 req;
        std::vector<int> busy;
        u8 user;
        s32 state;
        std::vector<int> calls;
    };
    // Example, the ended shot: 3 runs as the current action and returns 0, its bit is set so it is
    // tried again as a candidate, returns 0 again, and running (MOVE) follows with the reactions
    // 15, 16, 18. A fall or stumble that has ended is left out of that second round.
    const Case cases[] = {
        {"running computer tries everything", 5, all, {}, 8, 0,
         cat({candidates, {NPC}, kicks, {DRIBBLE, MOVE}, reactions})},
        {"running user makes no kick choice", 5, all, {}, 0, 0, cat({candidates, kicks, {DRIBBLE, MOVE}, reactions})},
        {"running without the dribble bit", 5, 0, {}, 0, 0, cat({{MOVE}, reactions})},
        {"dribble takes over", 5, ACT_BIT(5), {DRIBBLE}, 0, 0, cat({{DRIBBLE}, reactions})},
        {"a busy shot keeps running", 3, all, {3}, 8, 0, cat({{3}, reactions})},
        {"an ended shot falls to the candidates", 3, ACT_BIT(3), {}, 0, 0, cat({{3, 3, MOVE}, reactions})},
        {"the first busy candidate ends the search", 0, all, {11}, 0, 0,
         cat({{27, 28, 29, 7, 8, 20, 21, 26, 22, 23, 24, 25, 15, 16, 18, 14, 11}, reactions})},
        {"catch-move only as a candidate", 12, ACT_BIT(12), {12}, 0, 0, cat({{12}, reactions})},
        {"a busy fall has no reactions", 15, 0, {15}, 0, 0, {15}},
        {"an ended fall is not tried again", 15, ACT_BIT(15) | ACT_BIT(16), {}, 0, 0, {15, 16, MOVE}},
        {"stumble skips itself as candidate", 16, ACT_BIT(15) | ACT_BIT(16) | ACT_BIT(18), {}, 0, 0, {16, 15, 18, MOVE}},
        {"after-scene running runs, then the candidates", 46, ACT_BIT(1), {}, 0, 0, cat({{MOVE, 1, MOVE}, reactions})},
        {"a restart taker", 34, 0, {34}, 0, 1, {34}},
        {"no reactions outside play", 5, 0, {}, 0, 3, {MOVE}},
        {"stand is always busy", 19, all, {}, 0, 0, {}},
        {"time up", 29, 0, {29}, 0, 0, {29}},
        {"a knock-down starts by itself", 5, 0, {15}, 0, 0, {MOVE, 15}},
        {"then a stumble", 5, 0, {16}, 0, 0, {MOVE, 15, 16}},
    };
    for (const Case& c : cases) {
        _PWORK* p = pl(7);
        p->act = c.act;
        // Set beforehand so that the 0 expected after the frame shows TakeAction using the flags
        // up.
        p->act_flag = ACT_FLAG_CHANGED;
        p->user = c.user;
        match_mgr.state = c.state;
        req = c.req;
        std::memset(busy, 0, sizeof busy);
        for (int b : c.busy) busy[b] = 1;
        calls.clear();
        TakeAction(p);
        EXPECT_EQ(calls, c.calls) << c.what;
        EXPECT_EQ(p->act_flag, 0u) << c.what;
    }
    // The computer's kick choice lands in its record.
    EXPECT_EQ(match_info.npc_kick[7].dir, 1.25f);
    EXPECT_EQ(match_info.npc_kick[7].kind, MI_STATE_PASS);
    EXPECT_EQ(match_info.npc_kick[7].user_bits, 0x5u);
}

TEST_F(ActionDispatchTest, CandidatesStartWithTheStartFlagOnly) {
    _PWORK* p = pl(7);
    u32 seen = 0;
    // A lambda that captures cannot become a function pointer, so the stub writes through a static
    // pointer, aimed at this run's local on the next line.
    static u32* out;
    out = &seen;
    act_table.act[ACT_SPASS] = [](_PWORK* q, bool*) {
        *out = q->act_flag;
        return 1;
    };
    p->act = 0;
    p->act_flag = 0;
    req = ACT_BIT(ACT_SPASS);
    TakeAction(p);
    EXPECT_EQ(seen, ACT_FLAG_START);
    EXPECT_EQ(p->act_flag, 0u);
}

TEST_F(ActionDispatchTest, PosesHoldForTheirTimeAndEndAtOnceWithout) {
    // A pose holds while time is left after the frame's step: 30 at step 2 leaves 2 after 14
    // frames and 0 after the 15th, so 14 are held. 31 at step 2 still has 1 left after 15 frames,
    // so 15 are held.
    const struct {
        int id;
        f32 time, step;
        int busy_frames;
    } rows[] = {{51, 30.0f, 2.0f, 14}, {52, 30.0f, 2.0f, 14}, {51, 30.0f, 1.0f, 29}, {51, 0.0f, 2.0f, 0},
                {52, 0.0f, 2.0f, 0}, {52, 31.0f, 2.0f, 15}};
    for (const auto& r : rows) {
        _PWORK* p = pl(9);
        p->user = 0;
        klvwk.frames_f = r.step;
        ChangeAction(p, r.id);
        const f32 t = r.time;
        // act_tm carries the time as the bits of a float, so the bytes are copied; an assignment
        // could convert the number.
        std::memcpy(&p->act_tm, &t, 4);
        int held = 0;
        // The limit stops the loop if a pose never hands over; the normal end is the frame whose
        // first call is MOVE.
        for (int f = 0; f < 100; f++) {
            calls.clear();
            TakeAction(p);
            if (!calls.empty() && calls[0] == MOVE) break;
            EXPECT_EQ(calls, std::vector<int>{}) << "a held pose runs nothing else";
            held++;
        }
        EXPECT_EQ(held, r.busy_frames) << r.id << " " << r.time << " at " << r.step;
        EXPECT_EQ(match_info.pose_flag[9], 1);
        // Cleared so that the next row has to raise it again, including the rows with no time,
        // where the pose still shows for its one frame.
        match_info.pose_flag[9] = 0;
    }
    // Pose C shows once and hands over in the same frame.
    _PWORK* p = pl(9);
    ChangeAction(p, ACT_AS_POSE_C);
    calls.clear();
    TakeAction(p);
    EXPECT_EQ(calls, (std::vector<int>{MOVE, 15, 16, 18}));
    EXPECT_EQ(match_info.pose_flag[9], 1);
}

TEST_F(ActionDispatchTest, SettlingOntoTheGroundUnlessTheActionMovesVertically) {
    // The vertical move is -z, limited to 0.15 times the step. At step 2 the limit is 0.3: z = 1
    // gives -0.3, z = 0.1 is within it and gives -0.1, and z = -1 gives 0.3 upwards. At step 1, z
    // = 1 gives -0.15.
    const struct {
        f32 z, step;
        bool handled;
        f32 mvec;
    } rows[] = {{1.0f, 2.0f, false, -0.3f}, {0.1f, 2.0f, false, -0.1f}, {1.0f, 1.0f, false, -0.15f},
                {-0.2f, 2.0f, false, 0.2f}, {-1.0f, 2.0f, false, 0.3f},  {0.0f, 2.0f, false, 0.0f},
                {1.0f, 2.0f, true, 5.0f}};
    for (const auto& r : rows) {
        _PWORK* p = pl(4);
        klvwk.frames_f = r.step;
        p->pos[2] = r.z;
        // A value no settling could produce: it must be overwritten, except in the row where the
        // action reports through its bool that it handles the height itself.
        p->mvec[2] = 5.0f;
        p->act = ACT_SHOOT;
        busy[ACT_SHOOT] = 1;
        handles_height[ACT_SHOOT] = r.handled;
        TakeAction(p);
        EXPECT_FLOAT_EQ(p->mvec[2], r.mvec) << r.z << " at " << r.step;
    }
}

TEST_F(ActionDispatchTest, AfterCareTimersCollisionFlagAndClaim) {
    _PWORK* p = pl(6);
    klvwk.frames_f = 2.0f;
    klvwk.frame_step = 64;
    // The after-move time counts in step units and ends the after state at 0.
    p->act_tm2 = 100.0f;
    match_info.off_after[6] = 1;
    TakeAction(p);
    EXPECT_EQ(p->act_tm2, 36.0f);
    EXPECT_EQ(match_info.off_after[6], 1);
    TakeAction(p);
    // 100 - 64 = 36 after the first frame; the second would give -28 and is held at 0.
    EXPECT_EQ(p->act_tm2, 0.0f);
    EXPECT_EQ(match_info.off_after[6], 0);
    // The technique wait counts in frames and parks at -1.
    match_info.tech_wait[6] = 3.0f;
    TakeAction(p);
    EXPECT_EQ(match_info.tech_wait[6], 1.0f);
    TakeAction(p);
    EXPECT_EQ(match_info.tech_wait[6], -1.0f);
    TakeAction(p);
    // The wait went 3, 1, -1 in steps of 2. This third frame tells a parked -1 from one that goes
    // on counting, which would be -3.
    EXPECT_EQ(match_info.tech_wait[6], -1.0f);
    // The collision flag returns unless a keeper move is armed.
    p->flag = 0;
    // The value 4 is tried first, while the flag is still clear: once the frame with 1 has set it,
    // a flag left standing would look the same as one returned.
    p->gk_sp_time = 4;
    TakeAction(p);
    EXPECT_EQ(p->flag & PW_ACT_TMP, 0u);
    p->gk_sp_time = 1;
    TakeAction(p);
    EXPECT_EQ(p->flag & PW_ACT_TMP, PW_ACT_TMP);
    // A claim is dropped when the frame ends in an action without the ball.
    match_info.kick_owner = 1u << 6;
    p->act = ACT_DOWN;
    // Busy keeps the fall as the current action up to the end of the frame; an ended one would
    // hand over to running.
    busy[ACT_DOWN] = 1;
    TakeAction(p);
    EXPECT_EQ(match_info.kick_owner, 0u);
}

TEST_F(ActionDispatchTest, ChangeActionKeepsFlagsAndClearsTheDownByte) {
    _PWORK* p = pl(3);
    const u8 bytes[4] = {7, 8, 9, 10};
    for (int id : {15, 16, 0}) {
        std::memcpy(&p->act_w4, bytes, 4);
        // A bit ChangeAction does not set itself: it must survive beside the two low bits that are
        // added, 0x10 | 0x3 = 0x13.
        p->act_flag = 0x10;
        ChangeAction(p, id);
        EXPECT_EQ(p->act, id);
        EXPECT_EQ(p->act_flag, 0x13u);
        u8 now[4];
        std::memcpy(now, &p->act_w4, 4);
        // act_w4 is used here as four separate bytes. Changing to action 15 clears the first in
        // memory and leaves the other three; 16 and 0 leave all four.
        EXPECT_EQ(now[0], id == 15 ? 0 : 7) << id;
        EXPECT_EQ(now[1], 8);
        EXPECT_EQ(now[2], 9);
        EXPECT_EQ(now[3], 10);
    }
}

TEST_F(ActionDispatchTest, StandFromTheCandidatesTakesOverForGood) {
    _PWORK* p = pl(2);
    _PDISP body{};
    _PANM anm{};
    // Not a number stand uses, so the 33 expected later proves that stand set the animation.
    anm.no = -1;
    body.anm = &anm;
    p->disp = &body;
    p->act = ACT_MOVE;
    // The short pass is permitted as well, so the empty call list shows that it is not tried once
    // stand has taken over.
    req = ACT_BIT(ACT_STAND) | ACT_BIT(ACT_SPASS);
    TakeAction(p);
    EXPECT_EQ(p->act, ACT_STAND);
    EXPECT_EQ(anm.no, 33);
    EXPECT_EQ(match_info.pose_flag[2], 1);
    EXPECT_EQ(calls, std::vector<int>{}) << "stand ends the search; no reactions while standing";
    TakeAction(p);
    EXPECT_EQ(calls, std::vector<int>{});
    // body and anm are locals of this test, so the player must not keep pointing at them when it
    // returns.
    p->disp = nullptr;
}

// After a scene the keeper holds the ball: in the same frame he faces the goal he attacks, the ball
// is on his "ball" node and catch-move is the only candidate.
TEST_F(ActionDispatchTest, KeeperHoldingAfterASceneBecomesCatchMoveAtOnce) {
    balltest::BallWorld w;  // clears the characters: the match is set up again around its ball
    // The second SetUp writes the characters again, the ball's record among them, so the one made
    // by BallWorld is copied out first and put back after.
    const _PWORK ball = pwk[1];
    SetUp();
    pwk[1] = ball;
    _PWORK* k = pl(11);
    // pw_aloc gives the keeper a model but starts his record afresh, so ply_id is kept here and
    // the fields the dispatcher needs are filled in again below.
    const _PWORK saved = *k;
    ASSERT_EQ(pw_aloc(k, charatest::BODY, 0), k);
    k->team = k->side = 1;
    k->team_no = 0;
    k->ply_no = 11;
    k->user = 8;
    k->field_pos = 0;
    k->ply_id = saved.ply_id;
    k->off_sp_time = k->def_sp_time = k->gk_sp_time = 4;
    k->pos[0] = 3.0f;
    k->pos[1] = 40.0f;
    k->pos[2] = 0.0f;
    pd_update_pos(k);
    // Every action is permitted on purpose: act_req must still come out as 0x1000, bit 12 alone,
    // which is catch-move.
    req = 0xffffffff;
    busy[ACT_CATCH_MOVE] = 1;
    ChangeAction(k, ACT_AS_CATCH);
    TakeAction(k);
    EXPECT_EQ(calls, (std::vector<int>{ACT_CATCH_MOVE, 15, 16, 18}));
    EXPECT_EQ(k->act, ACT_CATCH_MOVE);
    EXPECT_EQ(k->act_req, 0x1000u);
    EXPECT_EQ(bctrl_chk_attach_node(), 1);
    EXPECT_EQ(bctrl.attach_pw, k);
    EXPECT_STREQ(bctrl.attach_name, "ball");
    // Team 1 attacks -y: the goal line at -47.25.
    const f32 goal[3] = {0.0f, -47.25f, 0.0f};
    // The wrapped difference is compared with 0, because equal directions can be written as angles
    // a full turn apart. From (3, 40) the goal lies at (-3, -87.25), almost straight along -y.
    EXPECT_NEAR(klvCalDiffAng(k->dir, klvCalAng2d(k->pos, goal)), 0.0f, 1e-4f);
    EXPECT_EQ(match_info.mi_state, MI_STATE_KEEPER);
    EXPECT_EQ(match_info.off_tm, 1);
    // bctrl is global and still refers to the keeper, so the ball is released before the test's
    // world goes away.
    bctrl_detach_node();
}

}  // namespace
