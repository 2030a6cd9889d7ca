// The result screen on the sample disc: its goal pages and statistics, the interval's chain, the
// capture, the short cut, online paging through the stand-in, and what its callbacks draw.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/file_res.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/task.h"
#include "colli/phys_cloth.h"
#include "colli/phys_string.h"
#include "library/klv_main.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "platform/addr.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "match/match_gui.h"
#include "match/matchmgr.h"
#include "match/stats.h"
#include "match/tests/gui_testing.h"
#include "menu/MenuTeamSettingM.h"
#include "ui/MenuWork.h"
#include "wifi/wifi.h"

namespace {

using namespace RESULT;

class ResultScreen : public guitest::DiscGuiTest {
protected:
    static void SetUpTestSuite() {
        DiscGuiTest::SetUpTestSuite();
        if (!disctest::discBuilt()) return;
        disctest::loadMessages();
        onm_load();
        PLYDEFLoad();
        Result_Init();
        Result_Regist();
    }
    void SetUp() override {
        DiscGuiTest::SetUp();
        ASSERT_NE(mpResult_Work, nullptr);
        Result_ReInit();
        stats = &st;
        std::memset(&st, 0, sizeof st);
        match_mgr.goal[0] = match_mgr.goal[1] = 0;
        match_mgr.period = 1;
        match_mgr.state = MM_STATE_FULLTIME;
        for (int c = 0; c < MS_CONTROLLERS; c++) match_setting.controller[c].side = 2;
        match_setting.controller[0].side = 0;
        match_setting.game_mode = 1;
        // the sample teams' coaches and managers
        match_setting.team[0].coach_id = 203, match_setting.team[0].manager_id = 196;
        match_setting.team[1].coach_id = 202, match_setting.team[1].manager_id = 195;
        for (int u = 0; u < 4; u++) app_wk.user_pad[u] = s8(u);
        wifi_standin_reset();
        app_wk.wifi_flag = 0;
        texts.clear();
        zen_text_capture = [](const char* t, int, int, int) { texts.push_back(t); };
    }
    void TearDown() override {
        zen_text_capture = nullptr;
        for (int n = 0; n < 4; n++) klvwk.pad[n].pressed = 0;
        Result_ReInit();
        wifi_standin_reset();
        app_wk.wifi_flag = 0;
        stats = nullptr;
    }
    // A goal of screen team t (at the first half's minute `min`, period p); scorer 0 is an own goal.
    void goal(int t, int scorer, int min, int p) {
        const u8 team = MM_getUiTm(u8(t));
        STATS_TEAM& s = st.team[team];
        const int n = match_mgr.goal[team]++;
        s.goal_time[n] = u32(min) * 3600;
        s.goal_scorer[n] = s16(scorer);
        s.goal_period[n] = u32(p);
    }
    void clear() {
        Result_ReInit();
        std::memset(&st, 0, sizeof st);
        match_mgr.goal[0] = match_mgr.goal[1] = 0;
    }
    int frame(bool decide = false) {
        klvwk.frame_count++;
        klvwk.frame_step = 32;
        klvwk.pad[0].pressed = decide ? 0xFFFFFFFFu : 0;
        const int r = Result_Exec();
        Result_Draw();
        klvResetOT();
        klvwk.pad[0].pressed = 0;
        return r;
    }
    TASK_STEP top() const {
        const cTASK& t = *mpResult_Work->task;
        return t.IsEmpty() ? nullptr : t.entries[t.top].step;
    }
    // Frames until the named step is on top (at most n).
    bool until(TASK_STEP step, int n = 400) {
        for (int k = 0; k < n; k++) {
            if (top() == step) return true;
            frame();
        }
        return top() == step;
    }
    // The steps of the stack from the top down.
    std::vector<TASK_STEP> chain() const {
        const cTASK& t = *mpResult_Work->task;
        std::vector<TASK_STEP> v;
        for (int i = t.top; i < t.capacity; i++) v.push_back(t.entries[i].step);
        return v;
    }
    STATS_WORK st{};
    static inline std::vector<std::string> texts;
};

// Seven home goals and two away: the first page shows six and two, the second the seventh while
// the away list stays; then the statistics, and the screen ends after their decide.
TEST_F(ResultScreen, SevenAndTwoGoalsPageThenStatistics) {
    for (int k = 0; k < 7; k++) goal(0, 9000 + k, k, 0);
    goal(1, 9100, 3, 0);
    goal(1, 9101, 5, 1);
    Result_Start();
    WORK& w = *mpResult_Work;
    EXPECT_EQ(w.list[0].count, 7);
    EXPECT_EQ(w.list[1].count, 2);
    ASSERT_EQ(frame(), 1);
    ASSERT_TRUE(until(PlayerLoop));
    EXPECT_EQ(w.list[0].page, 0);
    EXPECT_EQ(w.pages_done, 0);
    frame(true);
    EXPECT_EQ(w.pages_done, 0x2) << "the away list has no further page";
    ASSERT_TRUE(until(PlayerLoop));
    EXPECT_EQ(w.list[0].page, 6);
    EXPECT_EQ(w.list[1].page, 0) << "the away list stays on its page";
    frame(true);
    EXPECT_EQ(w.pages_done, 0x3);
    ASSERT_TRUE(until(StatsLoop));
    for (int k = 0; k < 30; k++) ASSERT_EQ(frame(), 1) << "the statistics wait for the decide";
    frame(true);
    int r = 1;
    for (int k = 0; k < 400 && r != 0; k++) r = frame();
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(w.task->IsEmpty());
}

// Started at full time with the game set, the result screen waits under it: nothing of it runs or
// is drawn until the game set has been passed.
TEST_F(ResultScreen, ThePagesWaitForTheGameSet) {
    goal(0, 9000, 10, 0);
    Result_Start();
    const std::vector<TASK_STEP> before = chain();
    GUI::g_Work.state |= GUI_ST_GAMESET;
    for (int k = 0; k < 120; k++) {
        ASSERT_EQ(frame(), 1);
        const u8* at = klvsys.pkt_ptr;
        Result_Draw();
        ASSERT_EQ(klvsys.pkt_ptr, at) << "nothing drawn over the game set";
    }
    EXPECT_EQ(chain(), before) << "no step ran under the game set";
    EXPECT_EQ(mpResult_Work->exec_frame, klvwk.frame_count);
    GUI::g_Work.state &= ~u32(GUI_ST_GAMESET);
    EXPECT_TRUE(until(PlayerLoop)) << "the pages once it has gone";
}

// No goals: no goal page, the statistics follow the score board. An own goal is named by message
// 62, a scorer the sides do not list by message 134.
TEST_F(ResultScreen, GoalListsAndTheirNames) {
    Result_Start();
    std::vector<TASK_STEP> c = chain();
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c[0], RESULT::Start);
    EXPECT_EQ(c[1], StatsIn) << "0-0 has no goal pages";
    Result_ReInit();
    goal(0, 0, 10, 0);
    goal(1, 12345, 20, 1);
    Result_Start();
    EXPECT_STREQ(mpResult_Work->list[0].goal[0].name, MESSGet(1, 62));
    EXPECT_STREQ(mpResult_Work->list[1].goal[0].name, MESSGet(1, 134));
    EXPECT_EQ(mpResult_Work->list[1].goal[0].time, 20u * 3600);
    EXPECT_EQ(mpResult_Work->list[1].per_period[1], 1);
    EXPECT_EQ(chain()[1], PlayerIn);
}

// More than the 100 recorded goals: the list holds the 100 and is never read past them.
TEST_F(ResultScreen, AHundredAndMoreGoalsListTheRecordedOnes) {
    for (int k = 0; k < STATS_GOALS; k++) goal(0, 9000, k % 90, 0);
    match_mgr.goal[MM_getUiTm(0)] = 150;
    Result_Start();
    EXPECT_EQ(mpResult_Work->list[0].count, STATS_GOALS);
}

// Full time: no team setting in the chain; the interval pushes the team setting and the restart
// chain with the supporters' pictures side 1 before side 0 and the second before the first.
TEST_F(ResultScreen, TheIntervalChainAndItsSupporters) {
    Result_Start();
    for (TASK_STEP s : chain()) {
        EXPECT_NE(s, MenuTeamSettingM_MainTask);
        EXPECT_NE(s, Setting_Result);
    }
    Result_ReInit();
    match_mgr.state = MM_STATE_INTERVAL;
    match_mgr.period = 0;
    Result_Start();
    const std::vector<TASK_STEP> want = {RESULT::Start, StatsIn, StatsLoop, StatsOut, MenuTeamSettingM_SetHalftime,
                                         StartCapture, WaitLoadRes, Setting_In, MenuTeamSettingM_Start,
                                         MenuTeamSettingM_MainTask};
    std::vector<TASK_STEP> c = chain();
    ASSERT_GE(c.size(), want.size() + 2);
    for (size_t k = 0; k < want.size(); k++) EXPECT_EQ(c[k], want[k]) << "step " << k;
    EXPECT_EQ(c[c.size() - 2], Setting_Result);
    EXPECT_EQ(c.back(), Finish);
    // the pictures between the team setting and Setting_Result, in running order
    const cTASK& t = *mpResult_Work->task;
    std::vector<const SUPPORTER_REQ*> reqs;
    for (int i = t.top; i < t.capacity; i++)
        if (t.entries[i].step == Load_Supporter) reqs.push_back(static_cast<const SUPPORTER_REQ*>(t.entries[i].work));
    std::vector<int> pages;
    for (const SUPPORTER_REQ* r : reqs) pages.push_back(r->page);
    std::vector<int> expect;
    for (int n = 1; n >= 0; n--)
        for (int k = 1; k >= 0; k--)
            if ((k == 0 ? match_setting.team[n].coach_id : match_setting.team[n].manager_id) >= 1) {
                const PLAYER_DEF* d =
                    GetPlayerDefMaster(k == 0 ? match_setting.team[n].coach_id : match_setting.team[n].manager_id);
                if (d != nullptr && (n == 1 ? d->face_tex : d->face_tex2) > 0) expect.push_back(118 + 2 * n + k);
            }
    EXPECT_EQ(pages, expect);
    for (const SUPPORTER_REQ* r : reqs) {
        const bool first_side = r->page >= 120;  // period 0: side 1 shows its first pictures
        const int id = (r->page & 1) ? match_setting.team[first_side].manager_id : match_setting.team[first_side].coach_id;
        const PLAYER_DEF* d = GetPlayerDefMaster(id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(r->flab, int(first_side ? d->face_tex : d->face_tex2)) << "page " << r->page;
    }
    EXPECT_EQ(reqs.size(), 4u);
}

// The short cut shows neither score board nor statistics.
TEST_F(ResultScreen, TheShortCutOpensTheTeamSettingOnly) {
    match_mgr.state = MM_STATE_TEAMSETTING;
    Result_StartShortCut();
    const std::vector<TASK_STEP> want = {StartShortCut, StartCapture, WaitLoadRes, Setting_In, MenuTeamSettingM_Start,
                                         MenuTeamSettingM_MainTask, MenuTeamSettingM_Out, Setting_Result, Finish};
    EXPECT_EQ(chain(), want);
    EXPECT_EQ(mpResult_Work->running, 1);
}

// The capture: while pending, the layer-3840 hook is set by the drawing; StartCapture hides the
// effects and stops the scene, its end shows the picture and the effects again.
TEST_F(ResultScreen, CaptureHookAndPicture) {
    match_mgr.state = MM_STATE_TEAMSETTING;
    Result_StartShortCut();
    WORK& w = *mpResult_Work;
    ASSERT_TRUE(until(StartCapture));
    frame();
    EXPECT_EQ(w.capture_pending, 1);
    EXPECT_NE(app_wk.flag & APPF_FREEZE_ANM, 0u);
    klvwk.frame_count++;
    Result_Draw();
    bool hooked = false;
    for (OT_TAG* t : disctest::packets(3840))
        hooked = hooked || (t->type == OTP_FUNC && klvPtr<OT_FUNC>(t->payload)->func == &RESULT::cap_exec_cb);
    EXPECT_TRUE(hooked);
    EXPECT_EQ(klvwk.flag & KLV_FLAG_NO_SCENE_DRAW, 0u) << "the scene is drawn while it is being captured";
    klvResetOT();
    ASSERT_TRUE(until(WaitLoadRes, 20));
    EXPECT_EQ(w.capture_pending, 0);
    EXPECT_EQ(w.picture_shown, 1);
    EXPECT_EQ(w.picture.tex, TEX_CAPTURE);
    EXPECT_EQ(w.picture.layer, 3840);
    // the picture stands in for the scene, which is no longer drawn, until the screen is left
    klvwk.frame_count++;
    Result_Draw();
    EXPECT_NE(klvwk.flag & KLV_FLAG_NO_SCENE_DRAW, 0u);
    klvResetOT();
    Result_ReInit();
    EXPECT_EQ(klvwk.flag & KLV_FLAG_NO_SCENE_DRAW, 0u);
    app_wk.flag &= ~u32(APPF_FREEZE_ANM);
}

// What a person sees behind the screens: the picture captured at layer 3840 stands over the whole
// screen, neither cut nor stretched, dimmed to half, also once the scene under it is gone; the veil
// darkens the whole screen.
TEST_F(ResultScreen, CapturedPictureAndVeilCoverTheWholeScreen) {
    WORK& w = *mpResult_Work;
    int width = 0, height = 0;
    // the scene: four quarters of four colours, under the capture's layer
    const u32 quarter[4] = {0xE0A060u, 0x40C0E0u, 0xE0E0E0u, 0x2060A0u};
    auto scene = [&] {
        for (int q = 0; q < 4; q++) disp_bmask(100, 0x80000000u | quarter[q], q % 2 * 426, q / 2 * 240, 426, 240);
    };
    // a point well inside each quarter, near the centre and near the corners
    auto points = [&](int q) {
        const int cx = width / 2, cy = height / 2, sx = q % 2 ? 1 : -1, sy = q / 2 ? 1 : -1;
        return std::vector<std::pair<int, int>>{{cx + 4 * sx, cy + 4 * sy}, {cx + (cx - 4) * sx, cy + (cy - 4) * sy}};
    };
    // the pixel against a colour scaled by num/128, each channel within 16
    auto check = [&](const std::vector<u8>& rgb, int x, int y, u32 col, int num, const char* what) {
        const u8* p = &rgb[(size_t(y) * width + x) * 3];
        for (int c = 0; c < 3; c++) {
            const int want = int((col >> (16 - 8 * c)) & 0xFF) * num / 128;
            EXPECT_NEAR(p[c], want, 16) << what << " at " << x << "," << y << " channel " << c;
        }
    };
    klvResetOT();
    w.capture_pending = 1, w.picture_shown = 0, w.setting_active = 0;
    w.veil.col = 0;
    scene();
    klvwk.frame_count++;
    Result_Draw();
    disctest::endSprites();
    libtest::renderRGB(width, height);
    klvResetOT();
    // the frames after draw no scene: the picture alone
    w.capture_pending = 0, w.picture_shown = 1;
    klvwk.frame_count++;
    Result_Draw();
    disctest::shot("result_picture.png");
    Result_Draw();
    disctest::endSprites();
    std::vector<u8> rgb = libtest::renderRGB(width, height);
    klvResetOT();
    for (int q = 0; q < 4; q++)
        for (auto [x, y] : points(q)) check(rgb, x, y, quarter[q], 0x40, "picture");
    // the veil at its strongest over the scene, while the screen runs
    w.picture_shown = 0;
    w.veil.col = 0x40000000u;
    scene();
    klvwk.frame_count++;
    Result_Draw();
    disctest::endSprites();
    rgb = libtest::renderRGB(width, height);
    klvResetOT();
    for (int q = 0; q < 4; q++)
        for (auto [x, y] : points(q)) check(rgb, x, y, quarter[q], 0x40, "veil");
    w.veil.col = 0;
    Result_ReleaseCapTex();
}

// Online: a page goes on when the peer moved on, or after the configured wait with a finish notice.
TEST_F(ResultScreen, OnlinePagesFollowThePeerOrTimeOut) {
    goal(0, 9000, 1, 0);
    Result_Start();
    mpResult_Work->online = 1;
    ASSERT_TRUE(until(PlayerLoop));
    wifi_standin().peer_result_next = true;
    frame();
    EXPECT_NE(top(), PlayerLoop);
    EXPECT_EQ(wifi_standin().result_next_sent, 1);
    wifi_standin().peer_result_next = false;
    ASSERT_TRUE(until(StatsLoop));
    const int wait = MM_getParam(1909) * 1920 / 32;
    ASSERT_GT(wait, 0);
    for (int k = 0; k < wait - 1; k++) {
        ASSERT_EQ(top(), StatsLoop) << "frame " << k;
        frame();
    }
    frame();
    frame();
    EXPECT_NE(top(), StatsLoop) << "a page waits at most the configured time";
    EXPECT_EQ(wifi_standin().result_finish_sent, 1);
}

// Drawing: digits in both layouts, the period lines by the current period, the larger count
// marked, goal times by period.
TEST_F(ResultScreen, ScoreDigitsPeriodLinesAndTimes) {
    CScoreCallback& sc = *mpResult_Work->score_cb;
    auto digit = [&](int key, int layout, int side) {
        SSAL_USER_DATA ud{};
        ud.lRect[0] = key, ud.lRect[1] = layout, ud.lRect[2] = side;
        PRIM_SPR p{};
        if (sc.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &p) != 0) return -1;
        EXPECT_EQ(p.tex, 13);
        for (int d = 0; d < 10; d++)
            if (p.uv[0][0] == s16(match_gui_get_tcut_to_result_score(d)->u * 16)) return d;
        return -2;
    };
    match_mgr.period = 0;
    match_mgr.goal[0] = 3;
    match_mgr.goal[1] = 12;
    EXPECT_EQ(digit(1, 0, 0), 3);
    EXPECT_EQ(digit(1, 1, 0), -1) << "a one-digit score hides the two-digit parts";
    EXPECT_EQ(digit(1, 0, 1), -1);
    EXPECT_EQ(digit(10, 1, 1), 1);
    EXPECT_EQ(digit(1, 1, 1), 2);

    for (int p = 0; p < 4; p++)
        for (int k = 500; k < 504; k++) {
            static const int table[4][4] = {{-1, -1, 0, -1}, {-1, 0, 1, -1}, {-1, 0, 1, 2}, {0, 1, 2, 3}};
            EXPECT_EQ(PeriodLine(p, k), table[p][k - 500]) << p << " " << k;
        }
    clear();
    goal(0, 9000, 1, 0);
    goal(0, 9000, 2, 0);
    goal(1, 9100, 3, 0);
    match_mgr.period = 0;
    Result_Start();
    for (int key = 500; key < 504; key++) {
        texts.clear();
        SSAL_USER_DATA ud{};
        ud.lRect[0] = key;
        PRIM_SPR p{};
        EXPECT_EQ(sc.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &p), 1);
        if (key != 502) {
            EXPECT_TRUE(texts.empty()) << key;
            continue;
        }
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], std::string(MESSGet(0, 6)) + MESSGet(0, 10) + "#j#= 2");
        EXPECT_EQ(texts[1], std::string(MESSGet(0, 6)) + "#j#= 1");
    }
    char s[64];
    StatText(s, sizeof s, 7, 55, 45);
    EXPECT_EQ(std::string(s), std::string(MESSGet(0, 14)) + MESSGet(0, 10) + "#= 55%");
    StatText(s, sizeof s, 1, 4, 4);
    EXPECT_EQ(std::string(s), std::string(MESSGet(0, 14)) + "#=  4") << "a tie marks neither";

    // a goal row's time: message 63 in an even period, 64 in an odd one
    clear();
    goal(0, 0, 12, 0);
    goal(0, 0, 57, 1);
    Result_Start();
    for (int r = 1; r <= 2; r++) {
        texts.clear();
        SSAL_USER_DATA ud{};
        ud.lRect[0] = r;
        PRIM_SPR p{};
        EXPECT_EQ(mpResult_Work->player_cb->CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &p), 1);
        ASSERT_EQ(texts.size(), 2u);
        char want[64];
        std::snprintf(want, sizeof want, MESSGet(1, r == 1 ? 63 : 64), r == 1 ? 12 : 57);
        EXPECT_EQ(texts[1], want);
    }
    SSAL_USER_DATA ud{};
    ud.lRect[0] = 3;
    PRIM_SPR p{};
    EXPECT_EQ(mpResult_Work->player_cb->CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &p), 1) << "an empty row hides";
    ud.lRect[0] = 1;
    ud.lRect[3] = 1;
    EXPECT_EQ(mpResult_Work->player_cb->CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &p), 0) << "a row plate draws";
}

// The score board, a goal page and the statistics as the sample disc draws them.
// The half-time reload starts from empty string and cloth works: the players coming on build
// their own hair and capes.
TEST_F(ResultScreen, TheHalfTimeReloadClearsTheStringAndClothWorks) {
    colli::StringWorkBuff[0].flags = 1;
    colli::ClothWorkBuff[0].flags = 1;
    UpdatePlayerInfo();
    EXPECT_EQ(colli::StringWorkBuff[0].flags, 0);
    EXPECT_EQ(colli::ClothWorkBuff[0].flags, 0);
}

TEST_F(ResultScreen, Pictures) {
    goal(0, 0, 12, 0);
    goal(1, 0, 33, 0);
    goal(1, 0, 60, 1);
    Result_Start();
    ASSERT_TRUE(until(PlayerLoop));
    for (int k = 0; k < 3; k++) frame();
    klvwk.frame_count++;
    Result_Exec();
    Result_Draw();
    disctest::shot("result_goals.png");
    klvResetOT();
    frame(true);
    ASSERT_TRUE(until(StatsLoop));
    for (int k = 0; k < 3; k++) frame();
    klvwk.frame_count++;
    Result_Exec();
    Result_Draw();
    disctest::shot("result_stats.png");
    klvResetOT();
}

// After extra time the score board shows all four period lines; the first ("1ST") stands below the
// team names, which are written at size 1500 (36 pixels high).
TEST_F(ResultScreen, AllFourPeriodLinesStandBelowTheTeamNames) {
    std::snprintf(match_setting.team[0].team_name, sizeof match_setting.team[0].team_name, "Home Side");
    std::snprintf(match_setting.team[1].team_name, sizeof match_setting.team[1].team_name, "Away Side");
    match_mgr.period = 3;
    goal(0, 9000, 1, 0);
    Result_Start();
    ASSERT_TRUE(until(PlayerLoop));
    static std::vector<std::pair<std::string, int>> at;
    zen_text_capture = [](const char* t, int, int y, int) { at.emplace_back(t, y); };
    at.clear();
    for (int k = 0; k < 3; k++) frame();
    zen_text_capture = nullptr;
    int nameBottom = -1, firstLine = 1 << 30, lines = 0;
    const std::string count = std::string(MESSGet(0, 6));
    for (const auto& [t, y] : at) {
        if (t.find("Home Side") != std::string::npos) nameBottom = std::max(nameBottom, y + 36 * 16);
        if (t.rfind(count, 0) == 0 && t.find("#j#=") != std::string::npos) firstLine = std::min(firstLine, y), lines++;
    }
    ASSERT_GE(nameBottom, 0) << "the names are drawn";
    EXPECT_GE(lines, 8) << "two counts on each of the four lines";
    EXPECT_GE(firstLine, nameBottom) << "the first period line overlaps the team names";
}

}  // namespace
