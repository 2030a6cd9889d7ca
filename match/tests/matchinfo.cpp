// Match information: the record's life cycle, ball-event reports with the possession change, and
// their experience.
#include "match/tests/match_info.h"

#include "match/matchply.h"

using mitest::MatchInfoTest;

TEST_F(MatchInfoTest, InitSetsTheGaugesAndRestartClearsThePlay) {
    match_setting.team[0].team_point_bonus = 250;
    match_setting.team[1].team_point_bonus = 40;
    match_setting.team[1].player[3].velkor_point = 321;
    defs[1][3].flags = PLYDEF_CORV_SET;
    MI_init();
    const MATCH_INFO& mi = match_info;
    EXPECT_EQ(mi.dir_sign[0][2], 1.0f);
    EXPECT_EQ(mi.dir_sign[1][2], -1.0f);
    EXPECT_EQ(mi.tension[0].value, 250);
    EXPECT_EQ(mi.tension[1].acc, 40.0f);
    EXPECT_EQ(mi.pl_info[1][3].velkor, 321);
    EXPECT_EQ(mi.pl_info[1][3].gp, 50);
    EXPECT_EQ(mi.pl_info[1][3].gp_max, 80);
    EXPECT_EQ(mi.pl_info[1][3].corv_enable, 1);
    EXPECT_EQ(mi.pl_info[1][4].corv_enable, 0);
    EXPECT_EQ(mi.pl_info[0][7].stamina, 300.0f);
    EXPECT_EQ(mi.stamina_use[1][5], 1);

    // A restart hands the ball to the restarting team and forgets the play.
    match_info.mi_state = MI_STATE_SHOOT;
    match_info.kick_owner = 0x10;
    match_info.button[2][26] = 5;
    match_info.button_time[2] = 9.0f;
    match_info.offside_flag[4] = 1;
    match_info.line_off[1][7] = 3.0f;
    match_info.npc_kick[6].react_time = 40.0f;
    match_info.tension_use[1] = 1;
    match_mgr.setplay_team = 1;
    MI_restart();
    EXPECT_EQ(mi.off_tm, 1);
    EXPECT_EQ(mi.mi_state, MI_STATE_FREE);
    EXPECT_EQ(mi.main_pl[0], 1);
    EXPECT_EQ(mi.main_pl[1], 1);
    EXPECT_EQ(mi.kick_owner, 0u);
    EXPECT_EQ(mi.button[2][26], 0);
    EXPECT_EQ(mi.button_time[2], 0.0f);
    EXPECT_EQ(mi.offside_flag[4], 0);
    EXPECT_EQ(mi.line_off[1][7], 3.0f) << "the eighth depth line is kept";
    EXPECT_EQ(mi.npc_kick[6].react_time, -1.0f);
    EXPECT_EQ(mi.tension_use[1], 0);
    EXPECT_EQ(mi.user_chg_time[7], 120.0f);
    EXPECT_EQ(mi.press_time[0], -1.0f);
    EXPECT_EQ(mi.ctrl_timer2, -1.0f);
}
