// Action permissions and kick data: the candidate bits of each match situation, the receiver
// windows, the pass, through-pass and shot launch records, the contact point and the user's kick,
// shot and clearance input.
#include <cmath>
#include <cstring>
#include <functional>

#include "match/action.h"
#include "match/input.h"
#include "match/tests/match_info.h"

using mitest::MatchInfoTest;

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kDeg = kPi / 180.0f;

// Fixture over the shared match state. Global indices 0 to 10 are team 0, which attacks towards
// +y, and 11 to 21 are team 1, with 0 and 11 the keepers. Tests place players by hand and call the
// action functions directly, so each result depends only on the values set here and in the test.
class ActionCanTest : public MatchInfoTest {
protected:
    // The base SetUp runs first and the values below are laid over it. The permission test calls
    // this again for every row, so anything a row changes that must not leak into the next has to
    // be reset from here.
    void SetUp() override {
        MatchInfoTest::SetUp();
        param(9, 3075);
        param(10, 4175);
        param(13, 366);
        // Word 42 is the yaw in degrees used for the stick online. At 90 it equals the offline
        // camera yaw set below, so both modes start with the same stick directions.
        param(42, 90);
        for (int i = 0; i < 22; i++) {
            _PWORK* p = pl(i);
            p->corv_lv = 255;
            // A negative value means that the player is not in hero time; rows that need it set
            // 100. Left positive, it would strip bits from the holder and from the defender facing
            // him.
            p->hero_time = -1.0f;
            p->act_tm2 = 0.0f;
            p->shoot_lv = 0;
        }
        match_info.off_tm = 0;
        match_info.main_pl[0] = 5;
        match_info.main_pl[1] = 3;
        match_info.mi_state = MI_STATE_DRIBBLE;
        pwk[1].height = 0.11f;
        pwk[1].pos[2] = 0.11f;
        klvwk.cam_yaw = kPi / 2.0f;  // the stick's angle is the pitch direction
        for (int u = 0; u < 8; u++) gBtnWork[u] = BTN_WORK{};
    }
    // The pads and the camera yaw are globals that outlive the test object, so a held stick or a
    // turned camera would reach the next test. The online flag is not reset here, and the test
    // that sets it clears it itself.
    void TearDown() override {
        for (int u = 0; u < 8; u++) gBtnWork[u] = BTN_WORK{};
        klvwk.cam_yaw = 0.0f;
        MatchInfoTest::TearDown();
    }
    // Team 0 away from every window: far behind the kicker at the origin facing +x.
    void park_team0() {
        // Seen from the origin facing +x, player 0 stands 51.9 m away and about 130 degrees off,
        // player 10 55.8 m away and about 126 degrees off: beyond the 50 m band and outside the
        // widened window. The kicker is parked too, so callers must place him again afterwards.
        for (int i = 0; i < 11; i++) at(i, -33.0f, -40.0f - 0.5f * f32(i));
    }
    void stick(u8 user, f32 ang) {
        // A non-zero magnitude is what makes the stick count. With a cleared BTN_WORK the kick
        // code falls back to the player's facing, and shots and clearances go to the centre.
        gBtnWork[user].magnitude = 10.0f;
        gBtnWork[user].angle = ang;
    }
};

// ---- permissions ----

TEST_F(ActionCanTest, PermissionsOfEachMatchSituation) {
    struct Row {
        const char* what;
        int g;             // global index
        s32 mi_state;
        s32 state;         // match state
        u8 kicker;         // ball_kicker
        // The complete expected mask, not just the bits of interest, so a permission granted by
        // mistake fails the row as well as one that is lacking.
        u32 want;
        // Extra state for the row, applied after the common fields and just before set_act_can, so
        // it can override anything the loop has set.
        std::function<void()> also;
    };
    // Masks are written as the base set plus or minus groups. 0x78001 is bit 0 and bits 15 to 18;
    // 0x1ae is what the holder adds, and 0x1ee is the same with bit 6 for a ball nobody holds. In
    // hero time 0x18180 is taken out, so 0x781af becomes 0x6002f.
    const Row rows[] = {
        {"nobody's ball: the base set", 7, MI_STATE_KEEPER, MM_STATE_INPLAY, 100, 0x78001, nullptr},
        {"the dribbling holder", 5, MI_STATE_DRIBBLE, MM_STATE_INPLAY, 5, 0x78001 | 0x1ae, nullptr},
        {"a team-mate of the holder", 6, MI_STATE_DRIBBLE, MM_STATE_INPLAY, 5, 0x78001, nullptr},
        {"a defender: charge, sliding and the dribble bit", 14, MI_STATE_DRIBBLE, MM_STATE_INPLAY, 5,
         0x78001 | 0x600 | 0x20, nullptr},
        {"a defender while the holder is in hero time", 14, MI_STATE_DRIBBLE, MM_STATE_INPLAY, 5, 0x78001 | 0x600,
         [this] { pl(5)->hero_time = 100.0f; }},
        {"a running defender loses the dribble bit", 14, MI_STATE_DRIBBLE, MM_STATE_INPLAY, 5, 0x78001 | 0x600,
         [this] { pl(14)->act = ACT_MOVE; }},
        {"a loose ball", 9, MI_STATE_FREE, MM_STATE_INPLAY, 100, 0x78001 | 0x1ee, nullptr},
        {"a pass in flight", 16, MI_STATE_PASS, MM_STATE_INPLAY, 5, 0x78001 | 0x1ee, nullptr},
        {"a running defender of a loose ball", 16, MI_STATE_PASS, MM_STATE_INPLAY, 5, (0x78001 | 0x1ee) & ~0x20u,
         [this] { pl(16)->act = ACT_MOVE; }},
        {"a keeper in his area and third: catch and punch only", 11, MI_STATE_FREE, MM_STATE_INPLAY, 100,
         0x78001 | 0x4800, [this] { pl(11)->area = PW_AREA_ATTR30; }},
        {"a keeper facing the opponents' pass", 11, MI_STATE_PASS, MM_STATE_INPLAY, 5, 0x78001 | 0x4800,
         [this] { pl(11)->area = PW_AREA_ATTR30; }},
        {"a keeper whose team plays the ball", 11, MI_STATE_PASS, MM_STATE_INPLAY, 13, 0x78001 | 0x1ee,
         [this] { pl(11)->area = PW_AREA_ATTR30; }},
        {"a keeper outside his area", 11, MI_STATE_FREE, MM_STATE_INPLAY, 100, 0x78001 | 0x1ee, nullptr},
        {"a keeper in his area but in the other half", 11, MI_STATE_FREE, MM_STATE_INPLAY, 100, 0x78001 | 0x1ee,
         [this] {
             // Team 0 attacks +y, so team 1 defends the goal at y = 47.25 and -3 lies across the
             // halfway line. The area bit stays set, which shows that the bit alone does not give
             // catch and punch; the position counts too.
             pl(11)->area = PW_AREA_ATTR30;
             pl(11)->pos[1] = -3.0f;
         }},
        {"a keeper carrying out of a scene", 11, MI_STATE_FREE, MM_STATE_INPLAY, 100, 0x78001 | 0x1ee,
         [this] {
             // Same place and area bit as the keeper who may catch and punch. The action alone
             // moves him to the loose-ball set of an outfield player.
             pl(11)->area = PW_AREA_ATTR30;
             pl(11)->act = ACT_AS_DRIBBLE;
         }},
        {"the keeper holding the ball", 11, MI_STATE_KEEPER, MM_STATE_INPLAY, 11, 0x3001, nullptr},
        {"a holding keeper keeps stand", 11, MI_STATE_KEEPER, MM_STATE_TEAMSETTING, 11, 0x3001 | 0x80000, nullptr},
        {"the conceding side after a goal", 14, MI_STATE_KEEPER, MM_STATE_GOAL, 100, 0x78001 | 0x10000000,
         [] { match_mgr.setplay_team = 1; }},
        {"the scoring side after a goal", 4, MI_STATE_KEEPER, MM_STATE_GOAL, 100, 0x78001 | 0x8000000,
         [] { match_mgr.setplay_team = 1; }},
        {"a stoppage that ends in a goal", 4, MI_STATE_KEEPER, MM_STATE_STOPPAGE, 100, 0x78001 | 0x10000000,
         [] {
             // setplay_team names the conceding side, here team 0, so player 4 gets the conceding
             // bit 0x10000000. The stoppage is already treated as a goal because next_state says
             // so.
             match_mgr.setplay_team = 0;
             match_mgr.next_state = MM_STATE_GOAL;
         }},
        {"full time", 4, MI_STATE_KEEPER, MM_STATE_FULLTIME, 100, 0x78001 | 0x20000000,
         [] { match_mgr.state_timer = 90.0f; }},
        {"hero time: no feint, jump, down or stumble", 5, MI_STATE_DRIBBLE, MM_STATE_INPLAY, 5,
         (0x78001 | 0x1ae) & ~0x18180u, [this] { pl(5)->hero_time = 100.0f; }},
        {"the holder's own technique", 5, MI_STATE_DRIBBLE, MM_STATE_INPLAY, 5, 0x78001 | 0x1ae | (1u << 22),
         [this] {
             // The technique's number is its bit position, so 22 gives 1u << 22. The next row
             // differs only in a positive tech_wait, and that alone withholds the bit.
             defs[0][5].tech_bit = 22;
             match_mgr.technique_ok = 1;
             match_info.tech_wait[5] = -1.0f;
         }},
        {"a technique waits", 5, MI_STATE_DRIBBLE, MM_STATE_INPLAY, 5, 0x78001 | 0x1ae,
         [this] {
             defs[0][5].tech_bit = 22;
             match_mgr.technique_ok = 1;
             match_info.tech_wait[5] = 12.0f;
         }},
    };
    for (const Row& r : rows) {
        // Starts every row from the same state. Without it the hero time of an earlier row would
        // still be on player 5 when the technique rows run, and would remove bits they expect.
        SetUp();
        match_info.mi_state = r.mi_state;
        match_mgr.state = r.state;
        pwk[1].ball_kicker = r.kicker;
        if (r.also) r.also();
        _PWORK* p = pl(r.g);
        set_act_can(p);
        EXPECT_EQ(p->act_req, r.want) << r.what << ": 0x" << std::hex << p->act_req;
    }
}

// ---- receivers ----

TEST_F(ActionCanTest, ReceiverWindowsAndDistanceBands) {
    float from[3] = {0.0f, 0.0f, 0.0f};
    struct Row {
        const char* what;
        f32 x, y;          // the one team-mate in play (team number 6)
        MI_STATE kind;
        bool fallback;
        bool found;
    };
    // The angle rows all stand at 20 m, well inside the short band, so only the angle decides; 39
    // degrees, for instance, is (15.5, 12.6). The distance rows stand straight ahead, so only the
    // distance decides. Both ends of each band belong to it.
    const Row rows[] = {
        {"39 degrees: the first window", 20.0f * std::cos(39 * kDeg), 20.0f * std::sin(39 * kDeg), MI_STATE_PASS, false, true},
        {"41 degrees without widening", 20.0f * std::cos(41 * kDeg), 20.0f * std::sin(41 * kDeg), MI_STATE_PASS, false, false},
        {"41 degrees, widened", 20.0f * std::cos(41 * kDeg), 20.0f * std::sin(41 * kDeg), MI_STATE_PASS, true, true},
        {"99 degrees, widened", 20.0f * std::cos(99 * kDeg), 20.0f * std::sin(99 * kDeg), MI_STATE_PASS, true, true},
        {"exactly 40 m", 40.0f, 0.0f, MI_STATE_PASS, false, true},
        {"beyond 40 m", 40.01f, 0.0f, MI_STATE_PASS, false, false},
        {"exactly 1 m", 1.0f, 0.0f, MI_STATE_PASS, false, true},
        {"under 1 m", 0.99f, 0.0f, MI_STATE_PASS, false, false},
        {"long: exactly 30 m", 30.0f, 0.0f, MI_STATE_LONGPASS, false, true},
        {"long: under 30 m", 29.99f, 0.0f, MI_STATE_LONGPASS, false, false},
        {"long: exactly 50 m", 50.0f, 0.0f, MI_STATE_LONGPASS, false, true},
        {"long: beyond 50 m", 50.01f, 0.0f, MI_STATE_LONGPASS, false, false},
    };
    for (const Row& r : rows) {
        // Parking comes first because it moves all eleven players, including the kicker and the
        // mate placed next.
        park_team0();
        at(5, 0.0f, 0.0f);
        at(6, r.x, r.y);
        // Every parked mate lies outside the windows; widened, the last scan still finds one.
        _PWORK* q = select_pass_trg(pl(5), from, 0.0f, r.kind, r.fallback);
        if (r.found)
            EXPECT_EQ(q, pl(6)) << r.what;
        else
            EXPECT_EQ(q, nullptr) << r.what;
    }
    // Outside every window the last scan takes the nearest (short) or farthest (long) mate.
    park_team0();
    at(5, 0.0f, 0.0f);
    // Player 6 is 3.04 m away and about 170 degrees off, player 7 60.03 m away and about 92
    // degrees off. The parked mates lie between them at 52 to 56 m, so these two are the nearest
    // and the farthest of the team.
    at(6, -3.0f, 0.5f);
    at(7, -2.0f, -60.0f);
    EXPECT_EQ(select_pass_trg(pl(5), from, 0.0f, MI_STATE_PASS, true), pl(6));
    EXPECT_EQ(select_pass_trg(pl(5), from, 0.0f, MI_STATE_LONGPASS, true), pl(7));
    EXPECT_EQ(select_pass_trg(pl(5), from, 0.0f, MI_STATE_PASS, false), nullptr);
}

TEST_F(ActionCanTest, NearestFarthestOrFirstInWindowAndTheKeeperOnlyForUserTeams) {
    float from[3] = {0.0f, 0.0f, 0.0f};
    park_team0();
    at(5, 0.0f, 0.0f);
    // For a short pass 7 and 8 are within 40 m and 7 is nearer. For a long pass 8 and 9 are within
    // 30 to 50 m and 9 is farther. The through pass returns 8 ahead of 9 by order, and does not
    // take 7 at 20 m although his number is lower.
    at(8, 35.0f, 0.0f);
    at(7, 20.0f, 0.0f);
    at(9, 45.0f, 1.0f);
    EXPECT_EQ(select_pass_trg(pl(5), from, 0.0f, MI_STATE_PASS, false), pl(7)) << "nearest";
    EXPECT_EQ(select_pass_trg(pl(5), from, 0.0f, MI_STATE_LONGPASS, false), pl(9)) << "farthest";
    EXPECT_EQ(select_pass_trg(pl(5), from, 0.0f, MI_STATE_THROUGH, false), pl(8)) << "first in team order";

    // The keeper nearest in the window: skipped while the team has no user.
    at(0, 5.0f, 0.0f);
    EXPECT_EQ(select_pass_trg(pl(5), from, 0.0f, MI_STATE_PASS, true), pl(7));
    park_team0();
    at(5, 0.0f, 0.0f);
    // Straight behind the kicker he is outside every window but is the nearest mate of all, so
    // only the keeper rule can stop the last scan from returning him.
    at(0, -1.0f, 0.0f);
    EXPECT_NE(select_pass_trg(pl(5), from, 0.0f, MI_STATE_PASS, true), pl(0)) << "not even by the last scan";
    // The user is on player 5, not on the keeper: it is enough that somebody in the team is
    // controlled. The keeper is then taken from the first window, without the fallback.
    give(0, 5);
    at(0, 5.0f, 0.0f);
    EXPECT_EQ(select_pass_trg(pl(5), from, 0.0f, MI_STATE_PASS, false), pl(0));
}

// ---- kick data ----

TEST_F(ActionCanTest, ShortPassTimesAndTheLongPassRecordWithoutAMateWithin13) {
    float from[3] = {0.0f, 0.0f, 0.11f};
    struct Row {
        f32 d;       // distance of the one mate ahead; 0 none
        f32 time;
        f32 reach;   // distance of the landing point
        f32 spin;
        MI_STATE kind;
    };
    // The time grows from 0.4 at 5 m to 0.7 at 13 m and is held outside that range: 9 m gives 0.4
    // + 0.3 x 4 / 8 = 0.55. From 13 m on the record becomes a long pass, and its landing point
    // stays at 13 m even for a mate at 25.
    const Row rows[] = {
        {3.0f, 0.4f, 3.0f, -5.0f, MI_STATE_PASS},   {5.0f, 0.4f, 5.0f, -5.0f, MI_STATE_PASS},
        {9.0f, 0.55f, 9.0f, -5.0f, MI_STATE_PASS},  {12.0f, 0.6625f, 12.0f, -5.0f, MI_STATE_PASS},
        {13.0f, 0.7f, 13.0f, -5.0f, MI_STATE_LONGPASS}, {25.0f, 0.7f, 13.0f, -5.0f, MI_STATE_LONGPASS},
        {0.0f, 0.7f, 13.0f, -7.0f, MI_STATE_LONGPASS},
    };
    for (const Row& r : rows) {
        park_team0();
        at(5, 0.0f, 0.0f);
        // Being off the kick direction separates the two possible aims: the landing point must
        // follow the mate at 20 degrees, not the direction 0 passed in.
        const f32 a = 20.0f * kDeg;  // the mate off the kick direction, inside the first window
        if (r.d > 0.0f) at(6, r.d * std::cos(a), r.d * std::sin(a));
        KICK_DATA_PASS kd{};
        make_pass_data(&kd, pl(5), from, 0.0f, MI_STATE_PASS, 0);
        const f32 dir = r.d > 0.0f ? a : 0.0f;
        EXPECT_NEAR(kd.time, r.time, 1e-5f) << r.d;
        EXPECT_NEAR(kd.trg_pos[0], r.reach * std::cos(dir), 1e-4f) << r.d;
        EXPECT_NEAR(kd.trg_pos[1], r.reach * std::sin(dir), 1e-4f) << r.d;
        EXPECT_FLOAT_EQ(kd.trg_pos[2], 0.11f);
        EXPECT_EQ(kd.spin, r.spin) << r.d;
        EXPECT_EQ(kd.kind, r.kind) << r.d;
        // The receiver is recorded even when the ball lands short of him, as at 25 m. With nobody
        // ahead it is null, although parked mates exist.
        EXPECT_EQ(kd.trg_pw, r.d > 0.0f ? pl(6) : nullptr) << r.d;
    }
}

TEST_F(ActionCanTest, LongPassTimesAndThePointClampedInsideTheLines) {
    struct Row {
        const char* what;
        f32 fx, fy, dir;      // kick point and direction
        f32 mate;             // distance of the one mate ahead (user 0); 0 none
        f32 tx, ty, time, spin;
    };
    // The time runs from 1.9 at 30 m to 2.5 at 50 m and is held outside: 40 m gives 1.9 + 0.6 x 10
    // / 20 = 2.2. With a mate only the time is held, so the point stays on him at 20 or 60 m. Into
    // space the 30 m minimum comes after the clamp, which is why x can end at 50, past the limit
    // of 29.
    const Row rows[] = {
        {"to a mate at 30 m", 0.0f, 0.0f, 0.0f, 30.0f, 30.0f, 0.0f, 1.9f, -4.0f},
        {"to a mate at 40 m", 0.0f, 0.0f, 0.0f, 40.0f, 40.0f, 0.0f, 2.2f, -4.0f},
        {"to a mate at 50 m", 0.0f, 0.0f, 0.0f, 50.0f, 50.0f, 0.0f, 2.5f, -4.0f},
        {"to a mate at 20 m", 0.0f, 0.0f, 0.0f, 20.0f, 20.0f, 0.0f, 1.9f, -4.0f},
        {"to a mate at 60 m", 0.0f, 0.0f, 0.0f, 60.0f, 60.0f, 0.0f, 2.5f, -4.0f},
        // (43.3, 25) kept 5 m inside the touch line: (29, 25), 10.8 degrees off: the kick turns there.
        {"into space, the point clamped", 0.0f, 0.0f, 30.0f * kDeg, 0.0f, 29.0f, 25.0f,
         1.9f + 0.6f * (std::sqrt(29.0f * 29.0f + 25.0f * 25.0f) - 30.0f) / 20.0f, -6.0f},
        // (70, 0) kept at (29, 0): 9 m, held at 30.
        {"into space, at least 30 m", 20.0f, 0.0f, 0.0f, 0.0f, 50.0f, 0.0f, 1.9f, -6.0f},
        // (74.2, 8.7) kept at (29, 8.7), 55 degrees off: the kick keeps its direction.
        {"into space, the direction kept", 25.0f, 0.0f, 10.0f * kDeg, 0.0f, 25.0f + 30.0f * std::cos(10.0f * kDeg),
         30.0f * std::sin(10.0f * kDeg), 1.9f, -6.0f},
        // (0, 90) kept 5 m inside the goal line: 42.25.
        {"into space towards the goal line", 0.0f, 0.0f, kPi / 2.0f, 0.0f, 0.0f, 42.25f,
         1.9f + 0.6f * 12.25f / 20.0f, -6.0f},
    };
    for (const Row& r : rows) {
        park_team0();
        at(5, r.fx, r.fy);
        // Bit n of the mask stands for user n. The mate belongs to user 0, so the rows with a mate
        // pass 1 and the others pass none.
        unsigned long users = 0;
        if (r.mate > 0.0f) {
            at(6, r.fx + r.mate, r.fy);
            give(0, 6);
            users = 1;
        }
        float from[3] = {r.fx, r.fy, 0.11f};
        KICK_DATA_PASS kd{};
        make_pass_data(&kd, pl(5), from, r.dir, MI_STATE_LONGPASS, users);
        EXPECT_NEAR(kd.trg_pos[0], r.tx, 1e-3f) << r.what;
        EXPECT_NEAR(kd.trg_pos[1], r.ty, 1e-3f) << r.what;
        EXPECT_NEAR(kd.time, r.time, 1e-4f) << r.what;
        EXPECT_EQ(kd.spin, r.spin) << r.what;
        EXPECT_EQ(kd.kind, MI_STATE_LONGPASS) << r.what;
        EXPECT_EQ(kd.trg_pw, r.mate > 0.0f ? pl(6) : nullptr) << r.what;
        // Users are numbered 0 to 7, so 8 means nobody. The user bits are rebuilt after the field
        // is changed; otherwise the later rows without a mate would still have player 6 under user
        // 0.
        pl(6)->user = 8;
        MI_setUserBit();
    }
}

TEST_F(ActionCanTest, ThroughPassLeadsTheReceiverTowardsGoalAndLandsWithin13) {
    park_team0();
    at(5, 0.0f, 0.0f);
    float from[3] = {0.0f, 0.0f, 0.11f};
    // A mate 10 m ahead: led 4.82 m on towards the goal (0, 47.25); the 14.8 m kick stops at 13.
    at(7, 0.0f, 10.0f);
    KICK_DATA_PASS kd{};
    // The lead is 4 + 2 x (d - 3) / 17 for a mate at distance d, so 10 m gives 4.82. The time
    // follows the short pass scale, taken at the landing point rather than at the mate.
    make_through_pass_data(&kd, pl(5), from, kPi / 2.0f, 0);
    EXPECT_EQ(kd.trg_pw, pl(7));
    EXPECT_NEAR(kd.trg_pos[0], 0.0f, 1e-4f);
    EXPECT_NEAR(kd.trg_pos[1], 13.0f, 1e-4f);
    EXPECT_NEAR(kd.time, 0.7f, 1e-6f);
    EXPECT_EQ(kd.spin, -5.0f);
    EXPECT_EQ(kd.kind, MI_STATE_ATTACKPASS);

    // A mate 6 m out wide: the lead (4 + 2 x 3 / 17) goes towards the goal centre.
    at(7, 6.0f, 0.0f);
    make_through_pass_data(&kd, pl(5), from, 0.0f, 0);
    // g points from the mate at (6, 0) to the goal centre, about 97 degrees. The 4.35 m lead puts
    // the ball at (5.45, 4.32), 6.95 m from the kicker, for a time of about 0.473.
    const f32 lead = 4.0f + 2.0f * 3.0f / 17.0f, g = std::atan2(47.25f, -6.0f);
    const f32 px = 6.0f + lead * std::cos(g), py = lead * std::sin(g);
    EXPECT_NEAR(kd.trg_pos[0], px, 1e-3f);
    EXPECT_NEAR(kd.trg_pos[1], py, 1e-3f);
    EXPECT_NEAR(kd.time, 0.4f + 0.3f * (std::hypot(px, py) - 5.0f) / 8.0f, 1e-4f);

    // A user's mate 40 m away still gets a ball that lands within 13 m.
    at(7, 0.0f, 40.0f);
    give(1, 7);
    // The mate is 90 degrees off the kick direction, yet he is the receiver and the ball goes
    // along +y. His lead points the same way, so shortening to 13 m leaves x at 0.
    make_through_pass_data(&kd, pl(5), from, 0.0f, 1u << 1);
    EXPECT_EQ(kd.trg_pw, pl(7));
    EXPECT_LE(std::hypot(kd.trg_pos[0], kd.trg_pos[1]), 13.0f + 1e-4f);
    EXPECT_NEAR(kd.trg_pos[1], 13.0f, 1e-4f);

    // Nobody ahead: 13 m into space, the point kept 7 m inside the goal line in front of the goal.
    park_team0();
    at(5, 0.0f, 35.0f);
    float near_goal[3] = {0.0f, 35.0f, 0.11f};
    make_through_pass_data(&kd, pl(5), near_goal, kPi / 2.0f, 0);
    // The record still holds player 7 from the previous call, so this also shows that the receiver
    // is cleared and not just left unset. The 13 m kick would end at y = 48; kept at 40.25, it is
    // 5.25 m long.
    EXPECT_EQ(kd.trg_pw, nullptr);
    EXPECT_EQ(kd.spin, -7.0f);
    EXPECT_NEAR(kd.trg_pos[1], 47.25f - 7.0f, 1e-4f);
    EXPECT_NEAR(kd.time, 0.4f + 0.3f * (5.25f - 5.0f) / 8.0f, 1e-4f);
}

TEST_F(ActionCanTest, ShotSpeedsAimAndChip) {
    // From above the aim point (a header): the direction is a unit vector, its length the speed.
    float high[3] = {0.0f, 30.0f, 1.2f};
    struct Row {
        s32 lv;
        s32 mi_state;
        f32 speed;
    };
    // Level 3 is no faster than level 2, and a shot out of an attacking pass has the top speed
    // even at level 0.
    const Row rows[] = {{0, MI_STATE_DRIBBLE, 25.0f}, {1, MI_STATE_DRIBBLE, 30.0f}, {2, MI_STATE_DRIBBLE, 40.0f},
                        {3, MI_STATE_DRIBBLE, 40.0f}, {0, MI_STATE_ATTACKPASS, 40.0f}};
    for (const Row& r : rows) {
        pl(5)->shoot_lv = u8(r.lv);
        match_info.mi_state = r.mi_state;
        KICK_DATA_SHOOT kd{};
        make_shoot_data(&kd, pl(5), high, 0, false);
        EXPECT_NEAR(std::sqrt(kd.vel[0] * kd.vel[0] + kd.vel[1] * kd.vel[1] + kd.vel[2] * kd.vel[2]), r.speed, 1e-3f)
            << "level " << r.lv << " state " << r.mi_state;
        EXPECT_EQ(kd.spin, -4.0f);
    }
    // The aim: half a metre behind the goal line team 0 attacks, inside the posts (3.66).
    match_info.mi_state = MI_STATE_DRIBBLE;
    // The speed loop ended on an attacking pass, which gives 40. Dribbling at level 0 gives the 25
    // on which the rise limits below are built.
    pl(5)->shoot_lv = 0;
    float low[3] = {0.0f, 30.0f, 0.11f};
    const struct {
        u8 corner;
        f32 lo, hi;
    } aims[] = {{0, -0.5f, 0.5f}, {1, -3.06f - 0.8f, -3.06f + 0.4f}, {2, 3.06f - 0.4f, 3.06f + 0.8f}};
    for (const auto& a : aims)
        for (int k = 0; k < 20; k++) {
            // The aim and the rise are drawn at random, so each corner is tried twenty times
            // against its range instead of one exact value.
            KICK_DATA_SHOOT kd{};
            make_shoot_data(&kd, pl(5), low, a.corner, false);
            EXPECT_GE(kd.trg_pos[0], a.lo - 1e-4f);
            EXPECT_LE(kd.trg_pos[0], a.hi + 1e-4f);
            EXPECT_FLOAT_EQ(kd.trg_pos[1], 47.75f);
            EXPECT_FLOAT_EQ(kd.trg_pos[2], 0.5f);
            // From the ground the ball rises at 0.17 to 0.20 of the speed.
            EXPECT_GE(kd.vel[2], 0.17f * 25.0f - 1e-3f);
            EXPECT_LE(kd.vel[2], 0.20f * 25.0f + 1e-3f);
            // From the ground, rise and ground speed add up to 25, unlike the header, where the
            // vector's length is the speed. A rise of 4.5 leaves 20.5 along the pitch.
            EXPECT_NEAR(std::hypot(kd.vel[0], kd.vel[1]), 25.0f - kd.vel[2], 1e-3f);
        }
    // Team 1 shoots at the other goal; a chip keeps 0.6 of the ground speed and rises at 8.
    float t1[3] = {2.0f, -30.0f, 0.11f};
    KICK_DATA_SHOOT kd{};
    make_shoot_data(&kd, pl(14), t1, 0, false);
    const f32 vx = kd.vel[0], vy = kd.vel[1];
    EXPECT_FLOAT_EQ(kd.trg_pos[1], -47.75f);
    EXPECT_LT(vy, 0.0f);
    // Two draws, the aim's offset and then the rise, in that order.
    klvRndInit(7);
    // Separate declarators fix the order of the draws, which two calls inside one argument list
    // would not. The ranges must match those in make_shoot_data, or the replayed values differ.
    const f32 r1 = klvRndf(-0.5f, 0.5f), r2 = klvRndf(-0.01f, 0.02f);
    // Seeding again makes the shot repeat the two draws just taken, so its aim can be compared
    // exactly. With r2 = 0 the chip's ground speed would be 0.6 x 25 x 0.82 = 12.3.
    klvRndInit(7);
    make_shoot_data(&kd, pl(14), t1, 0, true);
    EXPECT_EQ(kd.trg_pos[0], r1);
    EXPECT_EQ(kd.vel[2], 8.0f);
    EXPECT_NEAR(std::hypot(kd.vel[0], kd.vel[1]), 0.6f * 25.0f * (1.0f - (0.18f + r2)), 1e-3f);
    // The first shot was drawn without this seed. Its rise can differ by up to 0.03 of 25, which
    // after the 0.6 factor is 0.45, within the tolerance.
    EXPECT_NEAR(std::hypot(kd.vel[0], kd.vel[1]), 0.6f * std::hypot(vx, vy), 0.6f);
}

TEST_F(ActionCanTest, KickPositionByReachOrContactData) {
    _PWORK* p = pl(5);
    float base[3] = {1.0f, 2.0f, 0.0f}, out[3];
    // The reach form puts the contact point 0.32 m from the base along the given angle, at the
    // ball's height.
    get_kick_position(p, base, kPi / 2.0f, out, true, false);
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);
    EXPECT_NEAR(out[1], 2.32f, 1e-6f);
    EXPECT_FLOAT_EQ(out[2], 0.11f);
    EXPECT_EQ(base[2], 0.0f) << "the reach form leaves the base";
    // Without contact data: the ball's height ahead along the facing, the base raised to it.
    get_kick_position(p, base, 0.0f, out, false, false);
    EXPECT_NEAR(out[0], 1.11f, 1e-6f);
    EXPECT_NEAR(out[1], 2.0f, 1e-6f);
    // The point keeps the height the base had before the call, while the base itself is raised.
    // Callers passing the same array again would start from the changed height.
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    EXPECT_FLOAT_EQ(base[2], 0.11f);
}

// ---- user input ----

TEST_F(ActionCanTest, UserKickKindsAndDirections) {
    give(0, 5);
    _PWORK* p = pl(5);
    park_team0();
    // Player 7 is 10 m away at 90 degrees and player 8 is 8 m away at 0 degrees, so the stick's
    // angle and the choice of the nearest mate lead to different receivers.
    at(5, 0.0f, 10.0f);  // in the opponents' half
    at(7, 0.0f, 20.0f);  // straight ahead
    at(8, 8.0f, 10.0f);  // to the right (+x), nearer
    pwk[1].pos[1] = 10.5f;
    struct Row {
        const char* what;
        int button;
        bool stick;
        f32 ang;           // pitch direction of the stick
        u16 area;          // the player's pitch-area bits
        f32 py;            // the player's y
        MI_STATE kind;
        _PWORK* to;        // receiver aimed at; null: the stick direction itself
    };
    // At 47 degrees the stick is 43 off player 7 and 47 off player 8, outside the 40 degree window
    // of both, and the plain pass goes to the nearer one. From y = -10 both are inside it, at 30 m
    // and 21.5 m, so 8 is taken again.
    const Row rows[] = {
        {"forward pass in the opponents' half", 0, true, kPi / 2.0f, 0, 10.0f, MI_STATE_ATTACKPASS, pl(7)},
        {"forward pass without the stick", 0, false, 0.0f, 0, 10.0f, MI_STATE_PASS, pl(8)},
        {"forward pass aimed backwards", 0, true, -kPi / 2.0f + 0.1f, 0, 10.0f, MI_STATE_PASS, nullptr},
        {"forward pass far off its receiver", 0, true, 47.0f * kDeg, 0, 10.0f, MI_STATE_PASS, pl(8)},
        {"forward pass near the byline", 0, true, kPi / 2.0f, PW_AREA_ATTR26, 10.0f, MI_STATE_LONGPASS, nullptr},
        {"pass in the own half", 0, true, kPi / 2.0f, 0, -10.0f, MI_STATE_PASS, pl(8)},
        {"long pass", 1, true, 0.3f, 0, 10.0f, MI_STATE_LONGPASS, nullptr},
    };
    for (const Row& r : rows) {
        // Clears the previous row's button so that exactly one is down. The first index is the
        // user, the second the button: 0 forward pass, 1 long pass, 2 shot, 6 clearance.
        std::memset(match_info.button, 0, sizeof match_info.button);
        match_info.button[0][r.button] = 1;
        gBtnWork[0] = BTN_WORK{};
        if (r.stick) stick(0, r.ang);
        p->area = r.area;
        p->pos[1] = r.py;
        p->dir = 0.0f;
        // 99 is no angle in radians that the kick could produce here, so a direction left
        // unwritten shows up in the checks.
        f32 dir = 99.0f;
        MI_STATE kind = MI_STATE_NONE;
        calc_user_kick(p, &dir, &kind);
        EXPECT_EQ(kind, r.kind) << r.what;
        if (r.to != nullptr) {
            EXPECT_NEAR(dir, klvCalAng2d(p->pos, r.to->pos), 1e-5f) << r.what;
        } else if (r.kind == MI_STATE_LONGPASS) {
            // A long pass keeps the stick's angle and is not turned to a mate. A short pass
            // without a receiver in its row is checked for its kind only.
            EXPECT_NEAR(dir, r.ang, 1e-5f) << r.what;
        }
    }
    // No button: no kind and the direction untouched.
    std::memset(match_info.button, 0, sizeof match_info.button);
    f32 dir = 99.0f;
    // Starts as a real kind to show that NONE is written even though the direction is left alone.
    MI_STATE kind = MI_STATE_PASS;
    calc_user_kick(p, &dir, &kind);
    EXPECT_EQ(kind, MI_STATE_NONE);
    EXPECT_EQ(dir, 99.0f);
}

TEST_F(ActionCanTest, OnlineStickDirectionFromTheFixedYaw) {
    give(0, 5);
    _PWORK* p = pl(5);
    match_info.button[0][1] = 1;  // long pass: the direction is the stick's
    stick(0, 0.25f);
    f32 dir = 0.0f;
    MI_STATE kind;
    klvwk.cam_yaw = 1.0f;
    calc_user_kick(p, &dir, &kind);
    // The direction is yaw + stick angle - 90 degrees, here 1.0 + 0.25 - 1.571 = -0.321.
    EXPECT_NEAR(dir, 1.0f + 0.25f - kPi / 2.0f, 1e-5f) << "the camera's yaw offline";
    // Online both consoles read the stick with the yaw of word 42 (90 degrees), whatever they show.
    app_wk.wifi_flag |= 0x2;
    // Two different camera yaws must give the same direction; otherwise the two consoles would
    // compute different kicks from the same pad.
    for (f32 cam : {1.0f, -2.0f}) {
        klvwk.cam_yaw = cam;
        calc_user_kick(p, &dir, &kind);
        EXPECT_NEAR(dir, 0.25f, 1e-5f);
    }
    param(42, 180);
    calc_user_kick(p, &dir, &kind);
    EXPECT_NEAR(dir, 0.25f + kPi / 2.0f, 1e-5f);
    // The flag is global and would make later tests read the stick with the fixed yaw. The checks
    // above do not stop the test when they fail, so this line is reached either way.
    app_wk.wifi_flag = 0;
}

TEST_F(ActionCanTest, ShotAndClearanceCornersAndTheChip) {
    give(0, 5);
    _PWORK* p = pl(5);
    // Up to 50 degrees either side of +x is corner 2, from 130 degrees on is corner 1, and between
    // them is the centre. The chip depends on how far the stick points back towards the own goal,
    // starting between 19 and 21 degrees below the x axis, and is independent of the corner.
    const struct {
        f32 ang;
        u8 corner;
        bool chip;
    } rows[] = {{0.0f, 2, false},        {50.0f * kDeg, 2, false},  {51.0f * kDeg, 0, false}, {kPi / 2.0f, 0, false},
                {129.0f * kDeg, 0, false}, {130.0f * kDeg, 1, false}, {kPi, 1, false},
                {-kPi / 2.0f, 0, true},  {-21.0f * kDeg, 2, true},   {-19.0f * kDeg, 2, false}};
    for (const auto& r : rows) {
        stick(0, r.ang);
        match_info.button[0][2] = 1;
        u8 corner = 9;
        // Starts as the opposite of the expected flag, so the call has to write it in both cases.
        bool chip = !r.chip;
        EXPECT_TRUE(calc_user_shoot(p, &corner, &chip));
        EXPECT_EQ(corner, r.corner) << r.ang / kDeg;
        EXPECT_EQ(chip, r.chip) << r.ang / kDeg;
        // The shot button is released before the clearance button goes down, so each function is
        // tested with only its own button held.
        match_info.button[0][2] = 0;
        match_info.button[0][6] = 1;
        corner = 9;
        EXPECT_TRUE(calc_user_clear(p, &corner));
        EXPECT_EQ(corner, r.corner) << r.ang / kDeg;
        match_info.button[0][6] = 0;
    }
    // Without the stick: the centre, the chip flag as it was; without the button nothing.
    gBtnWork[0] = BTN_WORK{};
    match_info.button[0][2] = 1;
    u8 corner = 9;
    bool chip = true;
    EXPECT_TRUE(calc_user_shoot(p, &corner, &chip));
    EXPECT_EQ(corner, 0);
    EXPECT_TRUE(chip);
    match_info.button[0][2] = 0;
    // The shot above wrote 0, so the marker is set again to show that neither function touches the
    // corner when its button is up.
    corner = 9;
    EXPECT_FALSE(calc_user_shoot(p, &corner, &chip));
    EXPECT_FALSE(calc_user_clear(p, &corner));
    EXPECT_EQ(corner, 9);
}

}  // namespace
