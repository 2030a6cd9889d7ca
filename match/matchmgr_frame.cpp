// The match manager's frame: the per-frame order of the match and the timed part of every state
// (logic in MM_calc, display in MM_calc3).
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "match/action.h"
#include "match/ainpc.h"
#include "match/assist_system.h"
#include "match/ball.h"
#include "match/broadcast.h"
#include "match/input.h"
#include "match/match.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/match_entry.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "match/matchslow.h"
#include "match/matchwaza.h"
#include "match/stats.h"
#include "match/waza.h"
#include "wifi/wifi.h"

namespace {

// Runs the match frame in two parts that hand over to each other through step and state_ready.
// MM_calc checks for set plays, advances the state timer, runs the logic of the current state,
// then the clock, and last the players and the ball. MM_calc3 displays the state and sets what the
// logic waits for: kick-off steps 1 to 3, and state_ready in the interval and at full time.
// Online, a frame that fails check_same_frame skips the movement, and the interval, set plays and
// kick-off each wait for check_sync_frame.
constexpr f32 USER_RESTART_WAIT = 360.0f;
constexpr f32 CPU_RESTART_WAIT = 240.0f;

f32 frame() { return klvwk.frames_f; }
bool online() { return is_wifi_key() != 0; }

_PWORK* main_player(u8 team) { return get_pw(u8((team & 1) * 11 + match_info.main_pl[team & 1])); }

// Gives the lowest set bit of the first eight, so 0x0C gives 2; an empty mask gives the value of
// none.
int lowest_user(u32 mask, int none) {
    for (int u = 0; u < 8; u++)
        if (mask & (1u << u)) return u;
    return none;
}

void sync_check(bool on, const char* file, int line) {
    if (on) {
        app_wk.wifi_flag |= 0x200;
    } else {
        app_wk.wifi_flag &= ~0x200u;
    }
    cprintf("WFF_SYNC_CHECK %s [%s,%d]\n", on ? "on" : "off", file, line);
}

bool goals_equal() { return match_mgr.goal[0] == match_mgr.goal[1]; }

void take_actions() {
    const u8 k = match_info.off_tm & 1;
    for (int i = 0; i < 11; i++) TakeAction(get_pw(u8(k * 11 + i)));
    for (int i = 0; i < 11; i++) TakeAction(get_pw(u8((1 - k) * 11 + i)));
}

// The shoot button is let go during a stoppage of play: the charge and its buttons go.
void button_reset() {
    _PWORK* p = main_player(match_info.off_tm);
    // A user number of 8 or more counts as no user here, and a button that is still held keeps its
    // charge.
    if (p->user >= 8 || BTNGetAssign(p->user, 2, false)) return;
    MP_resetShootPower(p);
    MI_clearButton(2, p->user);
    MI_clearButton(23, p->user);
}

// Who restarts, and when: a user team on the restart button or after 360 frames, a computer team
// by chance or after 240 frames.
void restart_signal(short code, bool cpu_waits_ready) {
    MATCH_MGR& m = match_mgr;
    if (!MMW_chkInPlay(0, false, true, false)) {
        const u32 mask = match_info.user_bit[match_info.off_tm & 1];
        if (mask != 0) {
            // The 360-frame limit comes first, so it applies even when the state is not ready.
            // Before it, the button counts only once state_ready is set and while restart_input is
            // clear.
            if (m.state_timer >= USER_RESTART_WAIT) {
                MMW_setInPlayForce(code);
            } else if (m.state_ready && !m.restart_input) {
                for (int u = 0; u < 8; u++) {
                    if ((mask & (1u << u)) && MI_chkButton(33, u8(u))) {
                        MMW_setInPlayInput(code);
                        break;
                    }
                }
            }
        } else if ((m.state_ready || !cpu_waits_ready) && !m.restart_force) {
            // About one chance in 31 on each frame; from 240 frames on the short circuit skips the
            // draw.
            if (m.state_timer >= CPU_RESTART_WAIT || _MatchRandomi(0, 30) == 0) MMW_setInPlayForce(code);
        }
    }
    if (MMW_chkInPlay(code, false, true, true)) match_gui_btn_guide_finish();
}

// Step 4: the half-time result screen has finished; the next period starts.
void calc_interval() {
    MATCH_MGR& m = match_mgr;
    if (!m.state_ready || Result_Exec() != 0) return;
    // Online the first pass only asks for the sync and goes to step 10. Later frames wait until
    // check_sync_frame agrees, so the period does not change before the sync.
    if (online()) {
        if (m.step == 0) {
            app_wk.wifi_flag &= ~0x800u;
            set_sync_adjust(2);
            m.step = 10;
            return;
        }
        if (!check_sync_frame()) return;
        clear_user_mode(s8(MyAID()));
    }
    // This has to come first: the telop below is picked by the new period, so the second half,
    // period 1, takes 10.
    inc_program();
    float zero[3] = {0.0f, 0.0f, 0.0f};
    MM_reqStateF(MM_STATE_KICKOFF, 0, zero, true, 0.0f, false);
    // The result screen froze the players' animations; the next period plays them again.
    app_wk.flag &= ~0x800u;
    static const int telop[4] = {0, 10, 20, 30};
    if (m.period >= 1 && m.period <= 3) match_gui_telop_phase_start(telop[m.period]);
}

// Step 5: the goal cut-scene has ended.
void calc_goal() {
    MATCH_MGR& m = match_mgr;
    if (app_wk.flag & 0x00400000u) return;
    GoalDirect_Release();
    Replay_SamplingEnd();
    if ((match_setting.rule_flags & 0x10) && !online()) {
        MM_setStateF(MM_STATE_GOALREPLAY);
        Replay_Start(2);
        return;
    }
    if (online()) app_wk.wifi_flag &= ~0x01000000u;
    MM_reqStateF(MM_STATE_KICKOFF, m.setplay_team, g_fLocalPos, true, 0.0f, false);
    match_gui_cutin_finish();
    MatchSetting_ReleaseCorvalen();
    // A pending tactics request is served here. Team setting takes the place of the kick-off just
    // requested, and next_state leads back to it; calc_team_setting then sends event 22, which
    // this branch leaves out.
    if (m.tactics_req[0] || m.tactics_req[1]) {
        match_gui_settingres_load();
        MM_setStateF(MM_STATE_TEAMSETTING);
        m.next_state = MM_STATE_KICKOFF;
    } else {
        BroadcastReq(22);
    }
}

// Step 8: a throw-in, corner, goal kick, free or penalty kick.
void calc_setplay() {
    MATCH_MGR& m = match_mgr;
    // Online the steps go 0, 10, 11, and restart_signal is not reached until the sync. Offline the
    // step is left alone and each frame goes straight to restart_signal.
    if (m.step == 10) {
        if (check_sync_frame()) m.step = 11;
        return;
    }
    if (m.step != 11 && online()) {
        sync_check(true, __FILE__, __LINE__);
        m.step = 10;
        app_wk.wifi_flag &= ~0x02000000u;
        return;
    }
    restart_signal(102, true);
    // Set after restart_signal has run, so the button first counts on the following frame; a user
    // team then has until frame 360.
    if (m.state_timer >= 60.0f) m.state_ready = 1;
}

// Step 9: the kick-off, once MM_calc3 has shown it.
void calc_kickoff() {
    MATCH_MGR& m = match_mgr;
    // Steps 0 to 2 belong to show_kickoff and return here. Offline, step 3 goes to restart_signal
    // on every frame; online it passes through 4 for the sync and stays in 5.
    switch (m.step) {
    case 5: break;
    case 4:
        if (check_sync_frame()) m.step = 5;
        return;
    case 3:
        if (online()) {
            set_sync_adjust(2);
            m.step = 4;
            return;
        }
        break;
    default: return;
    }
    restart_signal(101, false);
}

void calc_gk_waza() {
    MATCH_MGR& m = match_mgr;
    // The freeze comes on the second pass and is not repeated, since step stops at 2. The
    // no-freeze mark is taken off all 22 players first, so none still carries it when pw_freeze
    // runs.
    if (m.step == 1) {
        for (int i = 0; i < 22; i++) get_pw(u8(i))->kind &= u16(~PW_KIND_NOFREEZE);
        pw_freeze(true);
    }
    if (m.step <= 1) m.step++;
}

void calc_waza_after() {
    MATCH_MGR& m = match_mgr;
    // Step 0 leaves the players one more frame of movement. Step 2 makes calc_play hold them still
    // in the same frame as the freeze.
    if (m.step == 1) {
        pw_freeze(true);
        klvEffPause(true);
        m.step = 2;
    } else if (m.step == 0) {
        m.step = 1;
    }
    if (match_gui_check_cutin_finish(-1)) {
        klvEffPause(false);
        MM_setStateF(MM_STATE_INPLAY);
        m.waza_after = 1;
        button_reset();
        m.state_ready = 1;
    }
}

void calc_tactics() {
    MATCH_MGR& m = match_mgr;
    if (m.step == 0) {
        // The end of the cut-in gives step 1, two more passes reach 3, and the pass after that
        // resumes play.
        if (match_gui_check_cutin_finish(-1)) m.step = 1;
    } else if (m.step < 3) {
        m.step++;
    } else {
        klvEffPause(false);
        MM_setStateF(MM_STATE_INPLAY);
        button_reset();
        m.state_ready = 1;
    }
}

// The result is stored and the next program chosen.
void match_end() {
    // Goals are read in the UI order, so the stored result is that of team 0 there: 3 to 1 stores
    // 1, a draw stores 0.
    const u8 g0 = *MM_getGoal(0, true), g1 = *MM_getGoal(1, true);
    MatchSetting_SetWinLose(s8(g0 > g1 ? 1 : g0 < g1 ? -1 : 0));
    MCHGSet_MatchEnd();
}

// Step 15: full time or a forced end once the result screen has finished.
void calc_fulltime() {
    MATCH_MGR& m = match_mgr;
    if (!m.state_ready) return;
    if (m.state == MM_STATE_FULLTIME && Result_Exec() != 0) return;
    if (app_wk.flag & APPF_MCHG) return;
    // A draw under rule bit 0x2 goes to program 491 in place of match_end, so no result is stored
    // here.
    if (m.state == MM_STATE_FULLTIME && (match_setting.rule_flags & 0x2) && goals_equal()) {
        MCHGSet(491, cur_mapl, 15);
        return;
    }
    const s16 mode = match_setting.game_mode;
    if (mode == 0 || mode == 1 || mode == 8 || mode == 9) {
        // These modes go through a menu: show_fulltime sets step 1, this block starts the menu and
        // sets 2, show_fulltime sets 3 when the menu closes, and then the match is ended. Other
        // modes end it at once.
        if (m.step == 1) {
            if (!(app_wk.wifi_flag & 0x80000000u)) wifi_func_close_match();
            match_setting.ranking_score = 0;
            if ((mode == 8 || mode == 9) && is_wifi_mode()) {
                const u8 mine = *MM_getGoal(u8(MySide()), true), theirs = *MM_getGoal(u8(EnSide()), true);
                const wifi::USER_INFO* own = UserInfo(MyAID());
                const wifi::USER_INFO* partner = UserInfo(1 - MyAID());
                match_setting.ranking_score = wifi_func_calc_ranking_score(
                    own ? own->rank : 0, partner ? partner->rank : 0, long(mine) - long(theirs), m.state == MM_STATE_FORCEDEND);
                if (m.state == MM_STATE_FORCEDEND) {
                    match_setting.result_points = 7434;
                } else if (mine == theirs) {
                    match_setting.result_points = 7435;
                } else if (mine > theirs) {
                    match_setting.result_points = 7434;
                }
            }
            if (mode == 9 || (app_wk.wifi_flag & 0x80000000u)) {
                match_end();
                return;
            }
            match_gui_exhibition_menu_start();
            m.step++;
        }
        if (m.step <= 2) return;
    }
    match_end();
}

void switch_stoppage() {
    MATCH_MGR& m = match_mgr;
    MM_setStateF(MM_STATE(m.next_state));
    // Tactics requests are dropped when a period ends, but kept through a goal, where calc_goal or
    // show_replay serves them.
    if (m.next_state >= MM_STATE_FULLTIME && m.next_state <= MM_STATE_FORCEDEND) m.tactics_req[0] = m.tactics_req[1] = 0;
}

// Steps 16 and 17: the end of a stoppage.
void calc_stoppage(bool expired) {
    MATCH_MGR& m = match_mgr;
    // Takes over once this console's own mode is 200. The caller's expired is true for one frame
    // only, so the wait for the others has to go on here.
    if (online() && check_user_mode(200, s8(MyAID()))) {
        if (check_user_mode(200, -1) || check_user_mode(1000, -1) || check_user_mode_result(1000, -1)) switch_stoppage();
        return;
    }
    if (!expired) return;
    const bool ending = m.next_state >= MM_STATE_GOAL && m.next_state <= MM_STATE_FORCEDEND;
    // A goal counts as ending here, so a tactics request waits until its cut-scene is over.
    if (!ending && (m.tactics_req[0] || m.tactics_req[1])) {
        MM_setStateF(MM_STATE_TEAMSETTING);
        return;
    }
    // Full time and the interval are agreed online before the switch; a goal or a forced end
    // switches at once.
    if (online() && (m.next_state == MM_STATE_FULLTIME || m.next_state == MM_STATE_INTERVAL)) {
        if (!check_user_mode(200, s8(MyAID()))) {
            sync_check(false, __FILE__, __LINE__);
            send_user_mode(200);
        } else {
            check_user_mode(200, -1);
        }
        return;
    }
    switch_stoppage();
}

void calc_team_setting() {
    MATCH_MGR& m = match_mgr;
    if (Result_Exec() != 0) return;
    MM_setStateF(MM_STATE(m.next_state));
    MatchPauseEnd();
    // Does what calc_goal or show_replay put off when they chose team setting over the kick-off.
    if (m.next_state == MM_STATE_KICKOFF) {
        BroadcastReq(22);
        Replay_SamplingStart();
        app_wk.flag &= ~0x800u;
    }
}

bool ended_ready() {
    return match_mgr.state >= MM_STATE_FULLTIME && match_mgr.state <= MM_STATE_FORCEDEND && match_mgr.state_ready;
}

// Step 22: everything that moves the players and the ball.
void calc_play() {
    MATCH_MGR& m = match_mgr;
    if (m.state == MM_STATE_INPLAY) StatsCtrl();
    slow_ctrl(true);
    const s32 s = m.state;
    // An ended period keeps its players moving until state_ready is set, and ball_timer below runs
    // down even while everything else is still.
    const bool still = s == MM_STATE_GOAL || s == MM_STATE_MATCHUP || s == MM_STATE_WAZAPFM || s == MM_STATE_TACTICS ||
                       s == MM_STATE_GKWAZA || s == MM_STATE_TEAMSETTING || s == MM_STATE_WAZARETURN ||
                       (s == MM_STATE_WAZAAFTER && m.step > 1) || ended_ready();
    if (!still) {
        MI_ctrl();
        MP_ctrl();
        BallCtrl();
        event_cutin();
    }
    if (m.ball_timer > 0.0f) m.ball_timer -= frame();
}

void calc_rumble() {
    const bool off = ended_ready() || match_mgr.state == MM_STATE_TEAMSETTING;
    for (int k = 0; k < 4; k++) klvwk.vib_enable[k] = (!off && app_wk.user_vib[k] == 1) ? 1 : 0;
}

}  // namespace

int MM_calc() {
    MATCH_MGR& m = match_mgr;
    // An open help guide stops the whole frame, the timers and the match clock included.
    if (match_gui_helpguide_isopen()) return 0;
    setplay_check();
    sp_time_end_check();
    if (WAZA_TRIGGERS_IN_MATCH) waza_start_check();
    // Offline the timer always runs. Online it needs the same frame or wifi bit 0x800, which
    // calc_interval clears before its sync.
    const bool add = !(online() && !check_same_frame() && !(app_wk.wifi_flag & 0x800));
    const f32 before = m.state_timer;
    if (add) m.state_timer += frame();
    // True only on the frame that crosses the wait: with a wait of 60, the step from 59.5 to 60.5.
    // A wait of 0 is never crossed.
    const bool expired = add && before < m.state_wait && m.state_timer >= m.state_wait;
    // Each test reads the state afresh, so a state set by one handler can get its first pass from
    // a later one in the same frame. Moving these lines changes when states begin.
    if (m.state == MM_STATE_INTERVAL) calc_interval();
    if (m.state == MM_STATE_GOAL) calc_goal();
    if (m.state == MM_STATE_INPLAY && m.state_timer >= 18.0f) m.state_ready = 1;
    if (m.state == MM_STATE_STOPPAGE && m.next_state == MM_STATE_GOAL) GNEffect_GoalGudgment();
    if (MM_chkSetPlayState(m.state) && m.state != MM_STATE_KICKOFF) calc_setplay();
    if (m.state == MM_STATE_KICKOFF) calc_kickoff();
    if (m.state == MM_STATE_WAZAPFM) mm_calc_wazapfm();
    if (m.state == MM_STATE_GKWAZA) calc_gk_waza();
    if (m.state == MM_STATE_WAZAAFTER) calc_waza_after();
    if (m.state == MM_STATE_TACTICS) calc_tactics();
    if (m.state == MM_STATE_FULLTIME || m.state == MM_STATE_FORCEDEND) calc_fulltime();
    if (m.state == MM_STATE_STOPPAGE) calc_stoppage(expired);
    if (m.state == MM_STATE_TEAMSETTING) calc_team_setting();
    // Runs after the handlers, so the clock goes by the state they leave, and before calc_play, so
    // the movement sees the state after any end requested here.
    ctrl_match_count();
    if (online() && !check_same_frame()) {
        slow_ctrl(false);
        if (m.state >= MM_STATE_FULLTIME && m.state <= MM_STATE_FORCEDEND && !m.state_ready) take_actions();
    } else {
        calc_play();
    }
    calc_rumble();
    return 0;
}

namespace {

// The stadium shows its result-screen scene behind the results.
void stadium_swap() {
    MATCH_MGR& m = match_mgr;
    // The match's own scene animation (its light and fog) is kept aside, out of the slot, so that
    // binding the result screen's one does not destroy it.
    if ((app_wk.flag & 0x20) && app_wk.scn_anm != nullptr) {
        m.map_saved = app_wk.scn_anm;
        app_wk.scn_anm = nullptr;
    } else {
        m.map_saved = nullptr;
    }
    m.map_swapped = 1;
    MDLSet_AnmScn(MatchSetting_GetStadiumID(), true);
    klvEffDisp(false);
    app_wk.flag |= 0x800;
    MAPHideNode(false);
    MAPHideCornerKickNode(false, -1);
    MAPHideFreeKickNode(false, 0);
    MAPHideFreeKickNode(false, 1);
    MAPHideThrowinNode(false, -1);
}

void show_kickoff(int telop) {
    MATCH_MGR& m = match_mgr;
    if (telop) return;
    // The first kick-off only starts the opening telop; step is left alone, and the kick-off
    // display follows once the telop is over.
    if (m.first_kickoff) {
        match_gui_telop_phase_start(0);
        m.first_kickoff = 0;
        Replay_SamplingStart();
        return;
    }
    switch (m.step) {
    case 0:
        if (online()) {
            set_sync_start(true);
            app_wk.wifi_flag |= 0x01000000u;
        }
        match_gui_kickoff_start();
        m.state_timer = 0.0f;
        m.step = 1;
        break;
    case 1:
        if (match_gui_kickoff_exec() == 0) {
            m.step = 2;
            m.state_timer = 0.0f;
        }
        break;
    case 2:
        if (m.state_timer >= 30.0f) {
            m.step = 3;
            // Restarting the timer makes the limits in restart_signal, 360 and 240 frames, count
            // from this moment.
            m.state_timer = 0.0f;
            m.state_ready = 1;
            Replay_SeRegist(92);
            const u32 mask = match_info.user_bit[match_info.off_tm & 1];
            if (mask & 0xF) {
                const _PWORK* p = main_player(match_info.off_tm);
                match_gui_btn_guide_kickoff_start(p->user != 8 ? p->user : lowest_user(mask & 0xF, 0));
            }
        }
        break;
    default: break;
    }
}

void show_interval() {
    if (online()) sync_check(false, __FILE__, __LINE__);
    MI_handPlayerInfo();
    MI_handTeamInfo();
    Result_Start();
    match_mgr.state_ready = 1;
    match_destroy_marker();
    stadium_swap();
}

void show_replay() {
    MATCH_MGR& m = match_mgr;
    // A goal_player above 21 falls back to slot 0. If the scorer's team has no users, the other
    // team's users may cancel the replay.
    const u8 scorer_team = get_pw(m.goal_player < 22 ? m.goal_player : 0)->team & 1;
    const u8 team = match_info.user_bit[scorer_team] != 0 ? scorer_team : u8(1 - scorer_team);
    const u32 mask = match_info.user_bit[team];
    const int u = lowest_user(mask, -1);
    if (Replay_IsReplay()) {
        for (int k = 0; k < 4; k++) {
            if ((mask & (1u << k)) && IsButtonPushed_OK(k)) {
                Replay_Cancel();
                app_wk.flag3 |= 0x00080000u;
                break;
            }
        }
    } else {
        float zero[3] = {0.0f, 0.0f, 0.0f};
        MM_reqStateF(MM_STATE_KICKOFF, m.setplay_team, zero, true, 0.0f, false);
        match_gui_cutin_finish();
        if (m.tactics_req[0] || m.tactics_req[1]) {
            match_gui_settingres_load();
            MM_setStateF(MM_STATE_TEAMSETTING);
            m.next_state = MM_STATE_KICKOFF;
        } else {
            BroadcastReq(22);
            Replay_SamplingStart();
            app_wk.flag &= ~0x800u;
        }
    }
    match_disp_replay(u);
}

void show_fulltime() {
    MATCH_MGR& m = match_mgr;
    const bool shootout = (match_setting.rule_flags & 0x2) && goals_equal();
    if (m.step == 0) {
        if (m.state != MM_STATE_FORCEDEND && !shootout) match_gui_gameset_start(*MM_getGoal(0, true), *MM_getGoal(1, true));
        MatchEntry_FullTime();
        m.step = 1;
        match_destroy_marker();
    }
    // state_ready keeps this to one pass. A forced end does the rest but does not start the result
    // screen, and calc_fulltime does not wait for one in that state.
    if (m.step >= 1 && !m.state_ready) {
        if (online()) sync_check(false, __FILE__, __LINE__);
        MI_handPlayerInfo();
        MI_handTeamInfo();
        if (m.state == MM_STATE_FULLTIME) Result_Start();
        m.state_ready = 1;
        stadium_swap();
        if (!shootout) BroadcastReq(63);
    }
    if (m.step == 2 && m.state_ready && match_gui_exhibition_menu_exec() == 0) m.step = 3;
}

void show_waza_pfm() {
    MATCH_MGR& m = match_mgr;
    QX_WAZA_DATA& w = m.waza;
    if (m.wazapfm_flag && !w.blocked && (w.kind == 1 || w.kind == 2) && w.phase == 1 && w.target != nullptr) {
        const u8 team = w.target->team & 1;
        const u32 mask = match_info.user_bit[team];
        bool chosen = false;
        if (mask != 0) {
            for (int u = 0; u < 8 && !chosen; u++)
                if ((mask & (1u << u)) && BTNGetAssign(u, 10, false)) chosen = true;
        } else if (calc_ai_sp_rtb(team)) {
            chosen = true;
        } else {
            // A computer team that declines is not asked again, while a user team stays in phase 1
            // and can still press on a later frame.
            w.phase = -1;
        }
        if (chosen) {
            w.phase = 2;
            m.wazapfm_flag = 0;
        }
    }
    if (m.step == 99 && w.chain >= 0) m.state_ready = 1;
}

void show_gk_waza() {
    const MATCH_MGR& m = match_mgr;
    _PWORK* k = get_gk_pw(u8(1 - (match_info.off_tm & 1)));
    if (k == nullptr) return;
    // The value moves up by one and 4 wraps to 0, so 0 gives 1 and 3 gives 4.
    const int code = k->gk_sp_time == 4 ? 0 : k->gk_sp_time + 1;
    match_disp_gk_waza(code, MM_getUiTm(k->team), m.stop_waza, 0.8f);
    if (m.stop_waza < 4) {
        match_disp_plyicon(k, m.stop_waza, 0, 0);
        match_gui_disp_plwnd(k->side, k->ply_id, m.stop_waza);
    }
}

void show_helpguide() {
    const MATCH_MGR& m = match_mgr;
    if (!MM_chkSetPlayState(m.state) || m.state == MM_STATE_KICKOFF || (app_wk.fade_mode & 0xdd) || m.step != 0)
        return;
    if (online() || match_setting.game_mode == 8 || match_setting.game_mode == 9) return;
    // Once the guide is open MM_calc returns at its start, so the set play waits until it is
    // closed.
    if (m.state == MM_STATE_PENALTYKICK || main_player(m.setplay_team)->user < 8) match_gui_helpguide_exec();
}

}  // namespace

void MM_calc3(bool on_pitch) {
    MATCH_MGR& m = match_mgr;
    // Both run on every call, ahead of the state displays. While either is still busy, the
    // interval and full-time displays are held back.
    const int telop = match_gui_telop_exec();
    const int gameset = match_gui_gameset_exec();
    if (m.state == MM_STATE_KICKOFF) show_kickoff(telop);
    if (m.state == MM_STATE_INTERVAL && !telop && !gameset && !m.state_ready) show_interval();
    if (m.state == MM_STATE_GOALREPLAY) show_replay();
    if ((m.state == MM_STATE_FULLTIME || m.state == MM_STATE_FORCEDEND) && !telop && !gameset) show_fulltime();
    if (m.state == MM_STATE_WAZAPFM && !m.state_ready) show_waza_pfm();
    if (m.state == MM_STATE_GKWAZA) show_gk_waza();
    if ((m.state == MM_STATE_INTERVAL && m.state_ready) || (m.state == MM_STATE_FULLTIME && m.state_ready) ||
        m.state == MM_STATE_TEAMSETTING)
        Result_Draw();
    if (m.state == MM_STATE_GOAL) GoalDirect_Exec();
    show_helpguide();
    AS_Disp(m.state == MM_STATE_GKWAZA ? false : on_pitch);
    MI_ctrl3();
}
