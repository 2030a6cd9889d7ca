// The match manager: its record, the states with their entry actions, the requests and the
// small queries.
#include "match/matchmgr.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "app/work.h"
#include "chara/pchr.h"
#include "clubroom/clubroom.h"
#include "colli/phys_net.h"
#include "library/klv_anm.h"
#include "library/klv_eff.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "match/action.h"
#include "match/assist_system.h"
#include "match/ball.h"
#include "match/broadcast.h"
#include "match/camera.h"
#include "match/input.h"
#include "match/match.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchply.h"
#include "match/matchslow.h"
#include "match/stats.h"
#include "platform/endian.h"
#include "platform/nw4r/g3d/g3d.h"
#include "wifi/wifi.h"

// Holds the match's state and moves it from one state to the next. A stop in play goes through
// MM_reqStateF, which fixes the restart's kind, team and position and then enters it at once or
// parks it in next_state behind a stoppage. Every change ends in MM_setStateF, which runs the
// entry actions and then resets the step and timers. MM_init has to run before a match and MM_dest
// after it, where the players marked by MM_setInMatch earn experience. The small queries read the
// same record to tell the rest of the game what is allowed.
MATCH_MGR match_mgr;

// The table holds big-endian 32-bit values, so entry n lies at byte 4 * n. A missing table or an
// index outside it reads as 0.
s32 MM_getParam(int n) {
    if (app_wk.game_param == nullptr || n < 0 || n >= app_wk.game_param_num) return 0;
    return s32(get_be32(app_wk.game_param + 4 * n));
}

// 0xeb has bits 0, 1, 3, 5, 6 and 7 set, so states 1, 2, 4, 6, 7 and 8 count as set plays and 3
// and 5 do not. The range test comes first so that the shift is never negative or too large.
bool MM_chkSetPlayState(s32 s) { return s >= 1 && s <= 8 && ((0xebu >> (s - 1)) & 1u) != 0; }

bool MM_chkPresentation() {
    const MATCH_MGR& m = match_mgr;
    switch (m.state) {
    case MM_STATE_GOAL:
    case MM_STATE_GOALREPLAY:
    case MM_STATE_TEAMSETTING:
        return true;
    case MM_STATE_STOPPAGE:
        return m.next_state == MM_STATE_GOAL;
    case MM_STATE_KICKOFF:
        return m.first_kickoff != 0;
    case MM_STATE_FULLTIME:
    case MM_STATE_FORCEDEND:
        // The end of the match also counts through its step, while the interval below looks at
        // state_ready alone.
        return m.state_ready != 0 || m.step != 0;
    case MM_STATE_INTERVAL:
        return m.state_ready != 0;
    default:
        return false;
    }
}

namespace {

// The lowest user in a mask (0 when it is empty).
int lowest_user(u32 mask) {
    for (int u = 0; u < 8; u++)
        if (mask & (1u << u)) return u;
    return 0;
}

// Indexes the players directly, team 1 with number 4 being player 15. This relies on their being
// stored in blocks of 11 per team.
_PWORK* main_player(u8 team) { return get_pw(u8((team & 1) * 11 + match_info.main_pl[team & 1])); }

void sync_check_off(const char* file, int line) {
    app_wk.wifi_flag &= ~0x200u;
    cprintf("WFF_SYNC_CHECK off [%s,%d]\n", file, line);
}

// Restart actions shared by every set play, the goal and the resynchronisation.
void enter_restart(s32 s) {
    MI_restart();
    MP_rinit();
    // A goal or a resynchronisation also comes through here, but the ball and the goal net are
    // then left as they are.
    if (MM_chkSetPlayState(s)) {
        BallRestart();
        colli::GoalNet_Restart();
    }
    CameraRestart();
    match_mgr.avatar_timer = -1.0f;
    app_wk.flag2 |= 0x20000;
    match_gui_btn_guide_finish();
}

// Both consoles show the restart placement in the same frame online; offline a help guide may
// explain the restart.
void enter_setplay(s32 s) {
    const u8 k = match_info.off_tm & 1;
    _PWORK* p = main_player(k);
    const int u_a = lowest_user(match_info.user_bit[k]);
    const int u_d = lowest_user(match_info.user_bit[1 - k]);
    match_gui_btn_guide_finish();
    if (is_wifi_key()) {
        // The restarting team acts first, then the other, then the animations run, and the camera
        // comes last so that it restarts from the new placement.
        for (int i = 0; i < 11; i++) TakeAction(get_pw(u8(k * 11 + i)));
        for (int i = 0; i < 11; i++) TakeAction(get_pw(u8((1 - k) * 11 + i)));
        for (int i = 0; i < panm_num; i++)
            if (panm[i].use) klvAnmExec(&panm[i]);
        CameraRestart();
        return;
    }
    if (match_setting.game_mode == 8 || match_setting.game_mode == 9) return;
    const bool own_users = match_info.user_bit[k] != 0;
    if (s == MM_STATE_PENALTYKICK) {
        const bool other_users = match_info.user_bit[1 - k] != 0;
        // 5 when both sides have users, 3 when only the kicking side has, and 4 otherwise.
        const int kind = own_users && other_users ? 5 : own_users ? 3 : 4;
        const _PWORK* gk = get_gk_pw(u8(1 - k));
        const int u1 = p->user < 8 ? p->user : u_a;
        const int u2 = gk != nullptr && gk->user < 8 ? gk->user : u_d;
        match_gui_helpguide_start(kind, u1, u2);
    } else if (s != MM_STATE_KICKOFF && own_users) {
        // User 8 means nobody controls the main player, so the button guide goes to the side's
        // lowest user instead of a help guide for the player's own.
        if (p->user == 8) {
            match_gui_btn_guide_kickoff_start(u_a);
        } else {
            const int kind = s == MM_STATE_THROWIN ? 1 : (s == MM_STATE_CORNERKICK || s == MM_STATE_GOALKICK) ? 2 : 0;
            match_gui_helpguide_start(kind, p->user, 0);
        }
    }
}

void enter_period_end(s32 s) {
    static const int telop[4] = {40, 50, 60, 70};
    // A forced end has its own number; otherwise the period selects one, and the mask keeps the
    // index inside the four entries.
    match_gui_telop_phase_start(s == MM_STATE_FORCEDEND ? 100 : telop[match_mgr.period & 3]);
    if (!is_wifi_key()) return;
    sync_check_off(__FILE__, __LINE__);
    app_wk.wifi_flag |= 0x800;
    // The interval always fetches the next result. At the other ends this happens only while the
    // top bit of wifi_flag is clear, and the greeting is cleared first.
    if (s == MM_STATE_INTERVAL) {
        wifi_func_get_result_next();
    } else if (!(app_wk.wifi_flag & 0x80000000u)) {
        wifi_func_clear_opponent_greeting();
        wifi_func_get_result_next();
    }
}

void enter_goal() {
    goalpfm_start();
    if (!match_mgr.own_goal) {
        // setplay_team has to be set before the goal state is entered, which MM_reqStateF does.
        // The keeper of that team is reported only if the team has users.
        const u8 t = match_mgr.setplay_team & 1;
        _PWORK* gk = get_gk_pw(t);
        if (gk != nullptr && match_info.user_bit[t] != 0) ClubroomEventManager::addEventPlayerParamFromID(gk->ply_id, 6);
    }
    // Stays cleared for as long as the goal state lasts; MM_setStateF sets it again on leaving.
    app_wk.flag &= ~0x04000000u;
}

void enter_team_setting() {
    if (match_setting.rule_flags & 0x400) wifi_func_clear_match_setting();
    if (is_wifi_key()) sync_check_off(__FILE__, __LINE__);
    MI_handPlayerInfo();
    MI_handTeamInfo();
    Result_StartShortCut();
    // Requests made before the team setting are dropped, so they do not carry over into it.
    match_mgr.tactics_req[0] = match_mgr.tactics_req[1] = 0;
    match_gui_btn_guide_finish();
    MatchPauseStart();
}

void enter_freeze(s32 s) {
    // The exemption is taken from all 22 players on every state change, so it never outlasts the
    // state that gave it.
    for (int i = 0; i < 22; i++) get_pw(u8(i))->kind &= u16(~PW_KIND_NOFREEZE);
    switch (s) {
    case MM_STATE_WAZAPFM:
        if ((match_mgr.waza.kind == 2 || match_mgr.waza.kind == 3) && match_mgr.waza.user != nullptr)
            match_mgr.waza.user->kind |= PW_KIND_NOFREEZE;
        pw_freeze(true);
        break;
    case MM_STATE_WAZARETURN:
        pw_freeze(true);
        break;
    case MM_STATE_GKWAZA:
        // Only the defending side's keeper is exempt here.
        if (_PWORK* gk = get_gk_pw(u8(1 - (match_info.off_tm & 1)))) gk->kind |= PW_KIND_NOFREEZE;
        pw_freeze(true);
        MP_resetGkWazaPower();
        break;
    case MM_STATE_TACTICS:
        klvEffPause(true);
        pw_freeze(true);
        break;
    default:
        // Any state not listed above releases the players, so leaving a frozen state needs no
        // extra step.
        pw_freeze(false);
        break;
    }
}

void enter_stats(s32 s) {
    // The count goes to the attacking team, so off_tm must already name the side that takes the
    // restart.
    const u8 t = match_info.off_tm;
    if (s == MM_STATE_FREEKICK) StatsIncFreekick(t);
    if (s == MM_STATE_PENALTYKICK) StatsIncPenalty(t);
    if (s == MM_STATE_CORNERKICK) StatsIncCorner(t);
}

// The result screen's scene animation goes and the match's comes back; the next frame's scene
// takes it again (flag 0x40 cleared).
void put_back_map() {
    if (app_wk.scn_anm != nullptr) {
        nw4r::g3d::ScnRoot* root = klvGetScnRoot();
        // The animation is detached only if the scene root still carries this one, and before it
        // is destroyed, so the root keeps no pointer to a dead object.
        if (root != nullptr && root->GetAnmScn() == app_wk.scn_anm) root->RemoveAnmScn();
        app_wk.scn_anm->Destroy();
        app_wk.scn_anm = nullptr;
        app_wk.flag &= ~0x20u;
    }
    // The saved animation passes back to app_wk, and map_saved is cleared so that only one of them
    // refers to it. With nothing saved the flags below are left alone.
    app_wk.scn_anm = static_cast<nw4r::g3d::AnmScn*>(match_mgr.map_saved);
    match_mgr.map_saved = nullptr;
    if (app_wk.scn_anm != nullptr) {
        app_wk.flag |= 0x00100020u;
        app_wk.flag &= ~0x40u;
    }
    // Callers test this flag, so clearing it keeps the swap from being undone twice.
    match_mgr.map_swapped = 0;
}

}  // namespace

void MM_init() {
    MATCH_MGR& m = match_mgr;
    m.period = 0;
    m.waza_after = m.map_swapped = m.dropout = m.power_charging = 0;
    m.goal[0] = m.goal[1] = 0;
    // These marks decide who earns experience in MM_dest, so none may be left over from the
    // previous match.
    std::memset(m.in_match, 0, sizeof m.in_match);
    MI_init();
    MP_init();
    switch (match_setting.half_length) {
    case 0: m.clock_rate = 6; break;
    case 1: m.clock_rate = 10; break;
    case 2: m.clock_rate = 30; break;
    // Any other half length gives a clock rate of 0.
    default: m.clock_rate = 0; break;
    }
    m.count = 0;
    m.loss_time = MM_initLossTime();
    m.first_kickoff = 1;
    pw_freeze(false);
    klvwk.speed = 128;
    m.slow_on = 0;
    m.slow_timer = -1.0f;
    m.cutin_timer = 0.0f;
    m.ai_flag = 1;
    m.act_flag = 0;
    BroadcastReq(1);
    m.tactics_req[0] = m.tactics_req[1] = 0;
    m.technique_ok = 0;
}

// End-of-match experience of one side: the result bonus, playing in the match, and a bond with every
// other player who also played (each pair is visited from both ends, so it gains twice).
static void dest_side_exp(int side) {
    const PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr) return;
    // A negative win_lose gives the bonus to side 0 and a positive one to side 1; at 0 neither
    // gets it.
    const bool bonus = side == 0 ? match_setting.win_lose < 0 : match_setting.win_lose > 0;
    for (int i = 0; i < MS_PLAYERS && list[i].ply_id != 0; i++) {
        // The position in the list need not be the result slot, so the id is looked up. Players
        // without a valid slot are skipped.
        const int a = MatchSetting_GetPlyidToDef(side, list[i].ply_id);
        if (a < 0 || a >= MS_PLAYERS) continue;
        MATCH_PLAYER_RESULT& r = match_setting.result[side][a];
        if (bonus) r.awake_exp = s16(r.awake_exp + MM_getParam(2631));
        // The result bonus above also goes to players who stayed out of the match; everything
        // below needs the mark set by MM_setInMatch.
        if (!match_mgr.in_match[side][a]) continue;
        r.awake_exp = s16(r.awake_exp + MM_getParam(2629));
        for (int c = 0; c < MS_PLAYERS; c++) {
            if (c == a || !match_mgr.in_match[side][c]) continue;
            r.kizuna_exp[c] = s16(r.kizuna_exp[c] + MM_getParam(2603));
            // The partner's entry grows by the same amount, so the bond earned here is equal in
            // both directions.
            s16& back = match_setting.result[side][c].kizuna_exp[a];
            back = s16(back + MM_getParam(2603));
        }
    }
}

void MM_dest() {
    // A swapped scene animation has to go back to app_wk before the match ends, or the saved one
    // would be left in match_mgr.
    if (match_mgr.map_swapped) put_back_map();
    CrossFade_FreeWork();
    dest_side_exp(0);
    dest_side_exp(1);
    // The match can end while a state has effects paused or the speed changed, so the normal
    // values are put back whatever came before.
    klvEffDisp(true);
    klvEffPause(false);
    klvwk.speed = 128;
    app_wk.flag2 |= 0x20000;
}

void MM_setInMatch(_PWORK* p) {
    if (p == nullptr || p->side > 1) return;
    // Players without a valid slot are ignored. Marking the same player again changes nothing.
    const int slot = MatchSetting_GetPlyidToDef(p->side, p->ply_id);
    if (slot >= 0 && slot < MS_PLAYERS) match_mgr.in_match[p->side][slot] = 1;
}

void MM_setState(MM_STATE s) { MM_setStateF(s); }

void MM_setStateF(MM_STATE s) {
    // Nothing outside the table is ever entered.
    assert(s >= 0 && s < MM_STATE_NUM);
    // Where assert is compiled out, a bad state is ignored here and the current one stays.
    if (s < 0 || s >= MM_STATE_NUM) return;
    MATCH_MGR& m = match_mgr;
    // Kept because m.state is overwritten before the test for leaving a goal.
    const s32 old = m.state;
    m.waza_foul = 0;
    m.state = s;
    if (MM_chkSetPlayState(s) || s == MM_STATE_GOAL || s == MM_STATE_RESYNC) enter_restart(s);
    if (MM_chkSetPlayState(s)) enter_setplay(s);
    if (s >= MM_STATE_FULLTIME && s <= MM_STATE_FORCEDEND) enter_period_end(s);
    if (s == MM_STATE_GOAL) enter_goal();
    if (old == MM_STATE_GOAL) app_wk.flag |= 0x04000000u;
    if (s == MM_STATE_TEAMSETTING) enter_team_setting();
    enter_freeze(s);
    enter_stats(s);
    if (MM_chkSetPlayState(s) || s == MM_STATE_RESYNC) BallShadowSize(false);
    // The reset follows the entry actions, so a value they wrote to these fields would be lost.
    // Callers likewise have to set next_state and state_wait after this function, as MM_reqStateF
    // does.
    m.step = 0;
    m.state_ready = 0;
    m.restart_input = 0;
    m.restart_force = 0;
    m.state_timer = 0.0f;
    m.ball_timer = -1.0f;
    klvEffDisp(true);
}

void MM_reqStateF(MM_STATE s, u8 team, float* pos, bool immediate, float wait, bool foul) {
    static const float zero[3] = {0.0f, 0.0f, 0.0f};
    const float* at = pos != nullptr ? pos : zero;
    MATCH_MGR& m = match_mgr;
    MM_STATE r = s;
    if (foul) {
        const float d = match_info.dir_sign[team & 1][2];
        // A foul becomes a penalty when it lies within the limit to either side of the centre line
        // and MI_chkSide accepts its depth. Both limits are stored in hundredths.
        if (std::fabs(at[0]) <= std::fabs(MM_getParam(5) / 100.0f) &&
            MI_chkSide(team, 2, at[1], d * MM_getParam(6) / 100.0f))
            r = MM_STATE_PENALTYKICK;
    }
    float p[3];
    // The position depends on the final kind, so this has to follow the change to a penalty.
    make_setplay_pos(p, r, team, at);
    m.setplay_team = team;
    m.setplay_pos[0] = p[0];
    m.setplay_pos[1] = p[1];
    m.setplay_pos[2] = p[2];
    if (immediate) {
        MM_setStateF(r);
    } else {
        MM_setStateF(MM_STATE_STOPPAGE);
        // Written after the stoppage is entered, so that state's entry actions still see the
        // previous next_state.
        m.next_state = r;
        if (is_wifi_key()) {
            if (r == MM_STATE_INTERVAL) {
                save_event_data(12);
            } else if (r == MM_STATE_GOAL) {
                save_event_data(10);
                app_wk.wifi_flag |= 0x01000000u;
            } else {
                save_event_data(6);
            }
        }
    }
    m.state_wait = wait;
    // The lost time goes by the requested state s, not by r: a foul that became a penalty is still
    // counted as the free kick that was asked for.
    switch (s) {
    case MM_STATE_FREEKICK:
    case MM_STATE_PENALTYKICK: add_loss_time(foul ? 3 : 4); break;
    case MM_STATE_THROWIN: add_loss_time(0); break;
    case MM_STATE_CORNERKICK: add_loss_time(2); break;
    case MM_STATE_GOALKICK: add_loss_time(1); break;
    default: add_loss_time(6); break;
    }
    if (s == MM_STATE_THROWIN || s == MM_STATE_CORNERKICK || s == MM_STATE_GOALKICK) {
        match_gui_telop_phase_start(s == MM_STATE_THROWIN ? 520 : s == MM_STATE_CORNERKICK ? 540 : 530);
        match_gui_cutin_stop();
    }
    if (s == MM_STATE_GOAL) {
        match_destroy_marker();
        if (is_wifi_mode()) match_gui_pause_close();
        AS_GoScene();
    } else {
        AS_ComeScene();
    }
    // A swapped map does not survive any new request; it is put back whichever state was asked
    // for.
    if (m.map_swapped) put_back_map();
}

// Sides swap in odd periods: in period 1 side 0 is team 1. The swap is its own inverse, so it
// converts in both directions.
u8 MM_getUiTm(u8 s) { return (match_mgr.period & 1) ? u8(1 - (s & 1)) : u8(s & 1); }

u8* MM_getGoal(u8 team, bool ui) {
    if (ui) team = MM_getUiTm(team);
    // Returns the address of the counter itself, so a caller can change the score through it.
    return &match_mgr.goal[team & 1];
}

int MM_chkQxWaza(QX_WAZA_DATA* out) {
    if (match_mgr.state != MM_STATE_WAZAPFM || !match_mgr.state_ready) return 0;
    *out = match_mgr.waza;
    // Asking has a side effect: once the data is handed out, the effect that is still running is
    // destroyed. A handle of 0 means there is none.
    if (match_mgr.waza_effect != 0 && klvEffIsEnable(match_mgr.waza_effect)) klvEffDestroy(match_mgr.waza_effect);
    return 1;
}

bool MM_chkNoMoveMode() {
    const MATCH_MGR& m = match_mgr;
    // The state timer starts at 0 on entry, so players can still move for the first 30 after a
    // goal, and for the first 90 after a period ends.
    if (m.state == MM_STATE_STOPPAGE && m.next_state == MM_STATE_GOAL) return m.state_timer >= 30.0f;
    if (m.state >= MM_STATE_FULLTIME && m.state <= MM_STATE_FORCEDEND) return m.state_timer >= 90.0f;
    return m.state == MM_STATE_TEAMSETTING;
}

bool MM_chkPauseOk() {
    const MATCH_MGR& m = match_mgr;
    if (m.state == MM_STATE_STOPPAGE || (m.state >= MM_STATE_FULLTIME && m.state <= MM_STATE_TEAMSETTING) ||
        m.state == MM_STATE_WAZARETURN)
        return false;
    // The mask 0xdd leaves out bits 0x02 and 0x20, so those two do not block the pause.
    if (app_wk.fade_mode & 0xdd) return false;
    // A kick-off can be paused only from step 2 on and not at all online, whereas the other set
    // plays allow it only in step 0.
    if (m.state == MM_STATE_KICKOFF && (m.step <= 1 || is_wifi_key())) return false;
    if (MM_chkSetPlayState(m.state) && m.state != MM_STATE_KICKOFF && m.step != 0) return false;
    return true;
}

// The element cycle: each element beats the one before it (mod 4); none (4) meets nothing.
int MM_judgeElement(int a, int b) {
    if (a < 0 || a > 3 || b < 0 || b > 3) return 0;
    // Element 0 beats 3, since (0 + 3) % 4 = 3, and loses to 1. Equal elements, and those two
    // apart, give 0.
    if (b == (a + 3) % 4) return 1;
    if (b == (a + 1) % 4) return -1;
    return 0;
}

bool MM_chkTechniqueCan() {
    if (!match_mgr.technique_ok) return false;
    return match_info.mi_state == MI_STATE_DRIBBLE || match_info.off_time > 60.0f;
}

void MM_setNodigana(s8 on) {
    // Turning it on reaches only the users whose own setting is 1; turning it off reaches all
    // four.
    for (int k = 0; k < 4; k++) klvwk.vib_enable[k] = (on != 0 && app_wk.user_vib[k] == 1) ? 1 : 0;
}

void MM_ctrlTacticsRequest() {
    for (int s = 0; s < 2; s++) {
        // s is a displayed side, so it is converted to the real team to find its users, while the
        // request is stored under s.
        const u32 mask = match_info.user_bit[MM_getUiTm(u8(s))];
        for (int u = 0; u < 8; u++) {
            if (!(mask & (1u << u))) continue;
            if (u == 0 && (app_wk.flag3 & 0x100)) continue;
            // Only users 0 to 3 have a controller type here. The others get -1, fail the next test
            // and never reach gBtnWork.
            const s32 kind = u < 4 ? app_wk.user_contype[u] : -1;
            if ((kind == 1 || kind == 2) && (gBtnWork[u].pressed & 0x1000) && !is_wifi_mode() &&
                !(match_setting.rule_flags & 0x400))
                match_mgr.tactics_req[s] ^= 1;
        }
    }
}

namespace {

// Players of a team without users are not reported, and a null player counts as having none.
bool has_users(const _PWORK* p) { return p != nullptr && match_info.user_bit[p->team & 1] != 0; }

void room_report(_PWORK* u, _PWORK* t, int kind, int opp_kind) {
    if (has_users(u)) ClubroomEventManager::addEventPlayerParamFromID(u->ply_id, kind);
    if (opp_kind >= 0 && has_users(t)) ClubroomEventManager::addEventPlayerParamFromID(t->ply_id, opp_kind);
}

}  // namespace

// A negative opp_kind means that there is no opponent to report.
void MM_handRoomInfoWazaShoot(_PWORK* p) { room_report(p, nullptr, 0, -1); }
void MM_handRoomInfoWazaOff(_PWORK* u, _PWORK* t) { room_report(u, t, 1, 4); }
void MM_handRoomInfoWazaDef(_PWORK* u, _PWORK* t) { room_report(u, t, 2, 5); }
void MM_handRoomInfoWazaGk(_PWORK* p) { room_report(p, nullptr, 3, -1); }
