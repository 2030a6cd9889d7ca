// The icons over the users' players: which icon wins, what the move-icon option hides, the quiet
// start of a restart, off-screen players and the computer's players.
#include <gtest/gtest.h>

#include <vector>

#include "app/savedata.h"
#include "match/match_gui.h"
#include "match/matchslow.h"
#include "match/tests/match_info.h"

namespace {

constexpr u16 OPTION_MOVE_ICONS = 0x40;

class MatchIcon : public mitest::MatchInfoTest {
protected:
    void SetUp() override {
        MatchInfoTest::SetUp();
        g_Savedata_Usr.option = OPTION_MOVE_ICONS;
        slow_flag = 0;
        for (auto& row : match_info.excla)
            for (f32& t : row) t = -1.0f;
        for (f32& t : match_info.gp_use_time) t = -1.0f;
        for (u8& u : match_info.screen_out_user) u = 8;
        // User 0 plays player 5 of team 0, its attacking main player, in a dribble.
        give(0, 5);
        match_info.off_tm = 0;
        match_info.main_pl[0] = 5;
        match_info.mi_state = 1;
        MI_getPlInfo(pl(5))->velkor = 1000;  // a full gauge: moves allowed
        match_gui_icon_calls().clear();
    }
    void TearDown() override {
        g_Savedata_Usr.option = 0;
        slow_flag = 0;
        MatchInfoTest::TearDown();
    }
    // The calls of one kind for player g in the last disp_plyicon.
    std::vector<MATCH_GUI_ICON_CALL> of(int g, MATCH_GUI_ICON_CALL::Kind kind) {
        std::vector<MATCH_GUI_ICON_CALL> v;
        for (const MATCH_GUI_ICON_CALL& c : match_gui_icon_calls())
            if (c.ply == g && c.kind == kind) v.push_back(c);
        return v;
    }
    int icon(int g, unsigned mask = 0xffff) {
        match_gui_icon_calls().clear();
        disp_plyicon(mask);
        const auto v = of(g, MATCH_GUI_ICON_CALL::ICON);
        return v.size() == 1 ? v[0].b : -1;
    }
    int guide(int g) {
        const auto v = of(g, MATCH_GUI_ICON_CALL::GUIDE);
        return v.size() == 1 ? v[0].a : 0;
    }
};

TEST_F(MatchIcon, TheFirstConditionThatHoldsChoosesTheIcon) {
    struct Case {
        const char* name;
        bool union_on;
        u8 shoot_lv;
        std::vector<int> excla;  // running timers
        int want;
    } cases[] = {
        {"nothing", false, 0, {}, 0},
        {"a special time running hides the full charge", false, 3, {}, -4},
        {"union shoot with a partner before the full charge", true, 3, {1}, 14},
        {"full charge before the exclamations", false, 3, {1, 0}, 10},
        {"timer 1 first", false, 0, {0, 1, 2, 3, 4}, 2},
        {"then timer 0", false, 0, {0, 2, 3, 4}, 4},
        {"then timer 2", false, 0, {2, 3, 4}, 6},
        {"then timer 3", false, 0, {3, 4}, 8},
        {"timer 4 last", false, 0, {4}, 16},
    };
    for (const Case& c : cases) {
        for (auto& row : match_info.excla) row[5] = -1.0f;
        for (int t : c.excla) match_info.excla[t][5] = 30.0f;
        match_info.union_work[5].union_on = c.union_on ? 7 : 0;
        pl(5)->shoot_lv = c.shoot_lv;
        pl(5)->off_sp_time = c.want < 0 ? 1 : 4;
        EXPECT_EQ(icon(5), c.want < 0 ? 0 : c.want) << c.name;
        const auto v = of(5, MATCH_GUI_ICON_CALL::ICON);
        ASSERT_EQ(v.size(), 1u) << c.name;
        EXPECT_EQ(v[0].a, 0) << c.name << ": user 0's colour";
        EXPECT_EQ(v[0].c, 0) << c.name << ": no second icon";
    }
}

TEST_F(MatchIcon, WithTheMoveIconOptionOffOnlyExclamationsSlowMotionAndGuidesShow) {
    pl(5)->shoot_lv = 3;
    match_info.union_work[5].union_on = 7;
    match_info.press_on[0] = 1;
    EXPECT_EQ(icon(5), 14);
    g_Savedata_Usr.option = 0;
    EXPECT_EQ(icon(5), 0);
    EXPECT_EQ(guide(5), 13) << "the pressing guide stays";
    match_info.excla[3][5] = 10.0f;
    EXPECT_EQ(icon(5), 8);
    // The slow-motion icon of a computer player of the user's team stays too.
    slow_flag = 1;
    match_mgr.slow_player = pl(7);
    match_info.mi_state = 9;
    EXPECT_EQ(icon(7), 19);
}

TEST_F(MatchIcon, ComputerPlayersShowOnlyTheSlowMotionIconInTheirUsersColour) {
    give(1, 12);  // user 1 plays for team 1
    slow_flag = 1;
    match_mgr.slow_player = pl(15);
    match_info.mi_state = 9;
    match_info.excla[1][15] = 30.0f;
    match_info.press_on[1] = 1;
    match_gui_icon_calls().clear();
    disp_plyicon(0xffff);
    const auto v = of(15, MATCH_GUI_ICON_CALL::ICON);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].a, 1) << "the lowest local user of the team";
    EXPECT_EQ(v[0].b, 19);
    EXPECT_EQ(guide(15), 0);
    // A computer player not in slow motion: its exclamation only.
    EXPECT_EQ(icon(16), 0);
    match_info.excla[0][16] = 30.0f;
    EXPECT_EQ(icon(16), 4);
    // Left out of the mask: no slow-motion icon.
    EXPECT_EQ(icon(15, 0x3), 2);
    // A team without a local user gets none.
    slow_flag = 1;
    match_mgr.slow_player = pl(3);
    match_info.mi_state = 9;
    get_pw(5)->user = 8;
    MI_setUserBit();
    EXPECT_EQ(icon(3), 0);
}

TEST_F(MatchIcon, AnOffScreenUsersPlayerGetsOnlyTheEdgePointer) {
    pl(5)->shoot_lv = 3;
    match_info.press_on[0] = 1;
    match_info.screen_out_user[5] = 0;
    match_gui_icon_calls().clear();
    disp_plyicon(0xffff);
    const auto v = of(5, MATCH_GUI_ICON_CALL::ICON);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].a, -1);
    EXPECT_EQ(v[0].b, 0);
    EXPECT_TRUE(of(5, MATCH_GUI_ICON_CALL::GUIDE).empty());
}

TEST_F(MatchIcon, ARestartsFirstSixFramesShowOnlyExclamations) {
    match_info.press_on[0] = 1;
    pl(5)->shoot_lv = 3;
    match_info.excla[0][5] = 30.0f;
    for (s32 state : {MM_STATE_THROWIN, MM_STATE_CORNERKICK, MM_STATE_GOALKICK, MM_STATE_FREEKICK, MM_STATE_PENALTYKICK}) {
        match_mgr.state = state;
        match_mgr.state_timer = 5.5f;
        EXPECT_EQ(icon(5), 4) << state;
        EXPECT_EQ(guide(5), 0) << state;
        match_mgr.state_timer = 6.0f;
        EXPECT_EQ(icon(5), 4) << state << ": the move icons show only in play";
        EXPECT_EQ(guide(5), 13) << state;
    }
    // The kick-off is not quiet.
    match_mgr.state = MM_STATE_KICKOFF;
    match_mgr.state_timer = 0.0f;
    icon(5);
    EXPECT_EQ(guide(5), 13);
}

TEST_F(MatchIcon, AGpUseDisplayReplacesTheGuideAndTheTimersRunDown) {
    match_info.press_on[0] = 1;
    match_info.gp_use_time[5] = 60.0f;
    match_info.ig_use_time[5] = 10.0f;
    icon(5);
    EXPECT_EQ(of(5, MATCH_GUI_ICON_CALL::GP).size(), 1u);
    EXPECT_TRUE(of(5, MATCH_GUI_ICON_CALL::GUIDE).empty());
    EXPECT_FLOAT_EQ(match_info.gp_use_time[5], 60.0f - klvwk.frames_f);
    EXPECT_FLOAT_EQ(match_info.ig_use_time[5], 10.0f - klvwk.frames_f);
    match_info.gp_use_time[5] = -1.0f;
    icon(5);
    EXPECT_TRUE(of(5, MATCH_GUI_ICON_CALL::GP).empty());
    EXPECT_EQ(guide(5), 13);
    EXPECT_FLOAT_EQ(match_info.gp_use_time[5], -1.0f) << "a parked timer stays";
}

}  // namespace
