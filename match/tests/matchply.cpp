// Match play control: the restart reset and which placement runs, the frame's order with every
// call to other modules recorded by a stub, the facing toward the ball, the condition marks and
// the fall-off colour layers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "match/PlayerDef.h"
#include "match/matchply.h"
#include "match_info.h"
#include "match/tests/mp_calls.h"

namespace {

using mptest::Call;
using mptest::g_calls;
using mptest::record;

// Each test sets up players and match state through the base fixture, runs one entry point of the
// module, then checks the fields it wrote and the list of stubbed calls it made. That list is one
// global shared by every test and keeps call order, so a test that runs the module more than once
// clears it before each run whose calls it judges.
class MatchPlay : public mitest::MatchInfoTest {
protected:
    // The recorder is installed last, so the list starts empty and receives nothing through this
    // hook from the base fixture's own setup.
    void SetUp() override {
        MatchInfoTest::SetUp();
        g_calls.clear();
        MP_stub = record;
    }
    void TearDown() override {
        MP_stub = nullptr;
        MatchInfoTest::TearDown();
    }
    static std::vector<std::string> names() {
        std::vector<std::string> v;
        for (const Call& c : g_calls) v.push_back(c.name);
        return v;
    }
    // The last state a condition mark of player p was given: 1 shown, 0 hidden, -1 never.
    static int mark(const char* name, const _PWORK* p) {
        // Later calls overwrite earlier ones, and the -1 start keeps a mark that was never touched
        // apart from one that was explicitly hidden.
        int v = -1;
        for (const Call& c : g_calls)
            if (c.name == name && c.p == p) v = c.arg;
        return v;
    }
};

TEST_F(MatchPlay, RestartResetsEveryPlayerAndRunsTheStatesPlacement) {
    const struct {
        MM_STATE state;
        const char* placement;  // null: nobody is placed
    } cases[] = {
        {MM_STATE_KICKOFF, "rinit_kickoff"},       {MM_STATE_CORNERKICK, "rinit_cornerkick"},
        {MM_STATE_GOALKICK, "rinit_goalkick"},     {MM_STATE_THROWIN, "rinit_throwin"},
        {MM_STATE_FREEKICK, "rinit_freekick"},     {MM_STATE_PENALTYKICK, "rinit_penaltykick"},
        {MM_STATE_INPLAY, nullptr},                {MM_STATE_RESYNC, nullptr},
        {MM_STATE_STOPPAGE, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        for (int i = 0; i < 22; i++) {
            _PWORK* p = get_pw(u8(i));
            // Player 3 gets a different user from the rest, so the check below shows that the
            // reset keeps each player's own value instead of writing one constant.
            p->user = u8(i == 3 ? 0 : 8);
            // From here on the fields are filled with values that differ from what the reset
            // should leave, so a field it skips shows up as a failure. They are refilled for every
            // state because the previous case has already reset them.
            p->level = p->gp_fast = 7;
            p->hero_time = 50.0f;
            p->act_tm2 = 3.0f;
            p->off_sp_time = p->def_sp_time = p->gk_sp_time = 1;
            p->shoot_lv = 2;
            p->gk_waza_power = 4.0f;
            p->role = 0x10;
            p->act = 12;
            p->act_req = p->act_w0 = p->act_tm = p->act_w1 = p->act_w5 = 9;
            p->act_flag = 0x80;
            p->cam_flag = p->dmg_flag = 1;
            p->sp_phase = 2;
            p->sp_tm = 1.0f;
            p->ball_dir = p->shoot_power = p->corv_power = 1.5f;
            p->corv_lv = p->corv_no = p->dshoot_flag = p->slow_flag = 1;
            // Both elements start at 6; only the first is expected to become 0, which pins where
            // the cleared area ends.
            p->run_trg[0] = p->run_trg[1] = 6.0f;
            match_info.excla[4][i] = 3.0f;
            match_info.tech_wait[i] = 2.0f;
            match_info.hero_speed[i] = 1;
            match_info.head_turn[i].weight = -1.0f;
        }
        match_mgr.state = c.state;
        g_calls.clear();
        MP_rinit();

        std::vector<std::string> placed;
        // rfind with position 0 matches only at the start of the name, so this is a prefix test.
        // Comparing the whole filtered list then also catches a second placement running, or the
        // wrong one.
        for (const std::string& n : names())
            if (n.rfind("rinit_", 0) == 0) placed.push_back(n);
        if (c.placement) EXPECT_EQ(placed, std::vector<std::string>{c.placement});
        else EXPECT_TRUE(placed.empty());

        for (int i = 0; i < 22; i++) {
            SCOPED_TRACE(i);
            const _PWORK* p = get_pw(u8(i));
            EXPECT_EQ(p->act, 39);
            EXPECT_EQ(p->act_flag, 3u);
            EXPECT_EQ(p->role, 0);
            EXPECT_EQ(p->team, i / 11);
            EXPECT_EQ(p->user, i == 3 ? 0 : 8);
            // cleared by field; the ends of the special times and charges then mark "none"
            EXPECT_EQ(p->level + p->gp_fast + p->shoot_lv + p->cam_flag + p->dmg_flag + p->corv_no + p->dshoot_flag +
                          p->slow_flag,
                      0);
            // The OR is 0 only if every one of these fields is 0, so one check covers all five.
            EXPECT_EQ(p->act_req | p->act_w0 | p->act_tm | p->act_w1 | p->act_w5, 0u);
            EXPECT_EQ(p->sp_phase, 0);
            EXPECT_EQ(p->hero_time, 0.0f);
            EXPECT_EQ(p->act_tm2, 0.0f);
            EXPECT_EQ(p->gk_waza_power + p->sp_tm + p->ball_dir + p->shoot_power + p->corv_power, 0.0f);
            EXPECT_EQ(p->run_trg[0], 0.0f);
            EXPECT_EQ(p->run_trg[1], 6.0f);  // beyond the area
            EXPECT_EQ(p->off_sp_time, 4);
            EXPECT_EQ(p->def_sp_time, 4);
            EXPECT_EQ(p->gk_sp_time, 4);
            EXPECT_EQ(p->corv_lv, 255);
            EXPECT_EQ(match_info.excla[4][i], -1.0f);
            EXPECT_EQ(match_info.tech_wait[i], -1.0f);
            EXPECT_EQ(match_info.hero_speed[i], 0);
            EXPECT_EQ(match_info.head_turn[i].weight, 1.0f);
        }
    }
}

TEST_F(MatchPlay, FrameRunsItsStepsInOrderAttackersFirst) {
    // Team 1 attacks, which is why the expected line calculations and actions below put team 1
    // before team 0.
    match_info.off_tm = 1;
    match_info.mi_state = MI_STATE_DRIBBLE;
    match_mgr.power_charging = 1;
    // slots hold the teams' numbers out of order: the actions go by team number, not by slot
    for (int i = 0; i < 11; i++) get_pw(u8(11 + i))->team_no = u8(10 - i);
    // One frame is expected to make 147 stubbed calls: 44 corrections, 13 single steps, 44 for
    // actions and collision priority, 2 for display and order, and 44 condition marks.
    MP_ctrl();
    EXPECT_EQ(match_mgr.power_charging, 0);

    std::vector<std::string> want;
    for (int i = 0; i < 22; i++) {
        want.push_back("calc_ball_correct");
        want.push_back("MI_getCorrectPos");
    }
    for (const char* n : {"chk_hero_time", "chk_gk_sp_time", "chk_off_sp_time", "chk_def_sp_time", "union_shoot_calc",
                          "chg_user_pw", "MI_getOffMainCorrectPos", "MI_calcLine", "MI_calcLine", "RoleSetting",
                          "chg_main_def", "calc_shoot_power", "calc_corv_power"})
        want.push_back(n);
    // All 22 actions finish before the first collision priority is set; the two loops must not be
    // merged into one per-player loop.
    for (int i = 0; i < 22; i++) want.push_back("TakeAction");
    for (int i = 0; i < 22; i++) want.push_back("set_colli_pri");
    want.push_back("disp_excla");
    want.push_back("calc_order");
    for (int i = 0; i < 22; i++) {
        want.push_back("CND_TIRED");
        want.push_back("CND_DASH");
    }
    // The full list is compared, so an extra, missing or moved call fails. A new step in the frame
    // needs its entry at the right place above.
    ASSERT_EQ(names(), want);

    std::vector<s32> lines, acting;
    for (const Call& c : g_calls) {
        if (c.name == "MI_calcLine") lines.push_back(c.arg);
        // Team and number are packed into one value, so team 1 number 0 is 100 and team 0 number
        // 10 is 10. Slot 21 was given number 0 and must therefore act first, slot 11 with number
        // 10 last of its team. The fields are read through the pointer after the frame, not at the
        // time of the call.
        if (c.name == "TakeAction") acting.push_back(c.p->team * 100 + c.p->team_no);
    }
    EXPECT_EQ(lines, (std::vector<s32>{1, 0}));
    std::vector<s32> order;
    for (int t : {1, 0})
        for (int n = 0; n < 11; n++) order.push_back(t * 100 + n);
    EXPECT_EQ(acting, order);

    // a keeper's ball: the lines are drawn from the ball without the main player's point
    match_info.mi_state = MI_STATE_KEEPER;
    g_calls.clear();
    MP_ctrl();
    for (const std::string& n : names()) EXPECT_NE(n, "MI_getOffMainCorrectPos");
}

TEST_F(MatchPlay, PlayersFaceTheBallAndOneOnItKeepsHisFacing) {
    pwk[1].pos[0] = 1.0f, pwk[1].pos[1] = 2.0f, pwk[1].pos[2] = 0.11f;
    _PWORK* on = get_pw(u8(4));
    // Same ground position as the ball, so there is no direction to compute and the player's own
    // dir of 0.7 must come through.
    on->pos[0] = 1.0f, on->pos[1] = 2.0f;
    on->dir = 0.7f;
    _PWORK* off = get_pw(u8(15));
    off->pos[0] = 1.0f, off->pos[1] = -3.0f;
    MP_ctrl();
    EXPECT_EQ(on->ball_dir, 0.7f);
    // The ball is 5 units away along the second axis and 0 along the first, giving an angle of
    // pi/2. The remainder folds whole turns away, so -3pi/2 would pass as the same facing.
    EXPECT_NEAR(std::fabs(std::remainder(off->ball_dir - f32(M_PI / 2), 2.0 * M_PI)), 0.0, 1e-5);
    for (int i = 0; i < 22; i++) EXPECT_EQ(match_info.head_turn[i].target[1], 2.0f);
}

TEST_F(MatchPlay, ConditionMarks) {
    const struct {
        const char* what;
        MM_STATE state;
        bool keeper;
        int gp;  // of 300
        bool fused;
        bool exhausted;
        bool dashing;
        int tired, dash;
    } cases[] = {
        {"keeper at exactly 20 % GP", MM_STATE_INPLAY, true, 60, false, false, false, 1, 0},
        {"keeper at 20.7 % GP, 20 as a whole percentage", MM_STATE_INPLAY, true, 62, false, false, false, 1, 0},
        {"keeper at 21 % GP", MM_STATE_INPLAY, true, 63, false, false, false, 0, 0},
        {"fused keeper at 20 % GP", MM_STATE_INPLAY, true, 60, true, false, false, 0, 0},
        {"field player at 20 % GP", MM_STATE_INPLAY, false, 60, false, false, false, 0, 0},
        {"exhausted and dashing", MM_STATE_INPLAY, false, 300, false, true, true, 1, 1},
        {"out of play", MM_STATE_THROWIN, true, 0, false, true, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Slots 11 and 14 both belong to the second team, and their definitions sit at index 0 and
        // 3 of defs[1].
        const u8 i = c.keeper ? 11 : 14;
        _PWORK* p = get_pw(i);
        MI_PL_INFO* info = MI_getPlInfo(p);
        // With a maximum of 300 one percent is 3 points: 62 gives 20.67, cut to 20 and still
        // marked, while 63 gives 21 and is not.
        info->gp_max = 300;
        info->gp = s16(c.gp);
        info->stamina = c.exhausted ? 0.0f : 300.0f;
        defs[1][size_t(i - 11)].flags = c.fused ? PLYDEF_CORV_ON : 0u;
        match_info.stamina_use[0][i] = c.dashing ? 1 : 0;
        match_mgr.state = c.state;
        g_calls.clear();
        MP_ctrl();
        // A hidden mark is expected as 0, not -1, so the frame has to switch marks off actively,
        // even out of play.
        EXPECT_EQ(mark("CND_TIRED", p), c.tired);
        EXPECT_EQ(mark("CND_DASH", p), c.dash);
        // The next case may use the other slot and would not overwrite this flag, so it is cleared
        // here.
        defs[1][size_t(i - 11)].flags = 0u;
    }
}

TEST_F(MatchPlay, FallOffShowsTheHighestKindThatIsOn) {
    const struct {
        const char* what;
        // The offset of one lets kind 0 be cleared too: -1 clears kind 0 and -3 clears kind 2. In
        // {0, 3, 2, -3} the bits go 0x1, 0x9, 0x5 as kind 2 drops kind 3, then 0x1, and kind 0's
        // colour returns.
        std::vector<int> steps;  // k sets kind k, -1 - k clears it
        u32 bits;
        int shown;  // name-table entry last played, 0 none after Falloff_Set, -1 nothing happened
    } cases[] = {
        {"kind 2 over 3 clears 3, keeps its colour", {3, 2}, 0x4, 2696},
        {"clearing 2 then shows kind 0", {0, 3, 2, -3}, 0x1, 2690},
        {"clearing 2 then shows none", {3, 2, -3}, 0x0, 0},
        {"clearing a kind that is off", {0, -3}, 0x1, 2690},
        {"nothing on, nothing cleared", {-1}, 0x0, -1},
        {"kind 4 over kind 0", {0, 4}, 0x11, 2697},
        {"kind 1 while 0 is on shows 1", {0, 1}, 0x3, 2694},
    };
    _PWORK* p = get_pw(u8(5));
    // Kind 0's entry depends on the user; user 0 gives the 2690 expected in the table.
    p->user = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases use the same player, so bits left by the previous one would change which kind
        // wins.
        match_info.mp_eff[5].falloff_bits = 0;
        g_calls.clear();
        for (int s : c.steps) {
            if (s >= 0) MP_setFallOff(p, u32(s));
            else MP_clearFallOff(p, u32(-1 - s));
        }
        EXPECT_EQ(match_info.mp_eff[5].falloff_bits, c.bits);
        int shown = -1;
        // Only the last call counts: a play gives its entry, any other call gives 0, and no call
        // at all leaves -1.
        for (const Call& k : g_calls) shown = k.name == "Falloff_Play" ? k.arg : 0;
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(MatchPlay, KindZeroColourIsTheUsers) {
    _PWORK* p = get_pw(u8(5));
    // Users 0 to 2 have an entry each, while 3 and 8 share 2693.
    for (const auto& [user, entry] : {std::pair{0, 2690}, {1, 2691}, {2, 2692}, {3, 2693}, {8, 2693}}) {
        p->user = u8(user);
        g_calls.clear();
        create_falloff(p, 0);
        // Stops the test before the first element is read from an empty list, and rules out a
        // second call.
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].arg, entry) << "user " << user;
    }
}

}  // namespace
