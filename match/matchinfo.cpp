// Match information: the record's life cycle, the per-frame step, ball-event reports with the
// possession change and their experience, member changes and the gauges carried between halves.
#include "match/matchinfo.h"

#include <cstring>

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/action.h"
#include "match/assist_system.h"
#include "match/broadcast.h"
#include "match/match.h"
#include "match/match_gui.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "match/stats.h"
#include "platform/endian.h"
#include "wifi/wifi.h"

MATCH_INFO match_info;

namespace {

// Lies above the team numbers 0 to 10. As a main player in a report it means that the current one
// stays.
constexpr u8 NOBODY = 100;

f32 step() { return klvwk.frames_f; }
bool in_play() { return match_mgr.state == MM_STATE_INPLAY; }
_PWORK* ball_pw() { return &pwk[1]; }

void copy_tension() {
    for (int s = 0; s < 2; s++) {
        // Both forms start from the same number. MI_handTeamInfo later hands back value alone, so
        // a fraction gathered in acc isn't carried over.
        match_info.tension[s].value = match_setting.team[s].team_point_bonus;
        match_info.tension[s].acc = f32(match_setting.team[s].team_point_bonus);
    }
}

// The definitions of a side, or null when the side has no list.
PLAYER_DEF* side_defs(int side) { return PlyDefSideList(side); }

}  // namespace

MI_PL_INFO* MI_getPlInfo(const _PWORK* p) {
    // Misses share this one record, which is not part of match_info: callers need no null test,
    // but what they write to it is never carried between halves.
    static MI_PL_INFO none;
    if (p == nullptr || p->side > 1) return &none;
    int i = GetPLYIDToIndex(p->side, p->ply_id);
    // An id missing from the side's list falls back to the player's member number, provided it is
    // within 0 to 15.
    if (i < 0 || i >= 16) i = p->member >= 0 && p->member < 16 ? p->member : -1;
    if (i < 0) {
        none = MI_PL_INFO{};
        return &none;
    }
    return &match_info.pl_info[p->side][i];
}

// ---- Life cycle ----

void MI_init() {
    MATCH_INFO& mi = match_info;
    // 1.
    static const f32 sign[2][4] = {{1.0f, -1.0f, 1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f, 1.0f}};
    // Entry 2 is +1 for team 0 and -1 for team 1, so team 0 attacks toward positive y. The half
    // tests in this file rest on that sign.
    std::memcpy(mi.dir_sign, sign, sizeof sign);
    // 2.
    std::memset(mi.mp_eff, 0, sizeof mi.mp_eff);
    std::memset(mi.union_work, 0, sizeof mi.union_work);
    std::memset(mi.off_after, 0, sizeof mi.off_after);
    // 3.
    MI_makePlayerParam();
    MI_makePlayerInfo();
    // 4.
    copy_tension();
    // 5.
    MI_iniStamina(false);
    std::memset(mi.ply_flag22, 0, sizeof mi.ply_flag22);
    MI_iniVelkorPoint(false);
    mi.tension_use[0] = mi.tension_use[1] = 0;
    // 6.
    StatsInit();
    AS_Init();
    mi.ball_eff = 0;
    // 7.
    MI_restart();
    BroadcastInit();
    for (int i = 0; i < MI_PLAYERS; i++) MM_setInMatch(get_pw(u8(i)));
    // 8.
    mi.last_cutin = 0;
    // Follows MI_makePlayerInfo, which doesn't touch corv_enable. A side without a definition list
    // gets 0 throughout.
    for (int s = 0; s < 2; s++) {
        const PLAYER_DEF* defs = side_defs(s);
        for (int i = 0; i < 16; i++)
            mi.pl_info[s][i].corv_enable = defs != nullptr && (u32(defs[i].flags) & PLYDEF_CORV_SET) ? 1 : 0;
    }
}

void MI_restart() {
    // off_tm is assigned directly below and not through set_off_tm, so a restart causes no cut-in,
    // voice or reaction of the players.
    MATCH_INFO& mi = match_info;
    // 1.
    mi.off_tm = match_mgr.setplay_team & 1;
    mi.main_pl[0] = mi.main_pl[1] = 1;
    mi.kick_owner = 0;
    mi.mi_state = MI_STATE_FREE;
    mi.state_frames = 0;
    mi.off_time = 0.0f;
    // 2. The eighth depth line is left as it stands.
    for (int t = 0; t < 2; t++) {
        for (int k = 0; k < 7; k++) mi.line[t][k] = 0.0f;
        for (int k = 0; k < 7; k++) mi.line_off[t][k] = 0.0f;
    }
    // 3.
    MI_clearButton();
    // 4.
    mi.offside_line_y[0] = mi.offside_line_y[1] = 0.0f;
    std::memset(mi.offside_flag, 0, sizeof mi.offside_flag);
    mi.tension_use[0] = mi.tension_use[1] = 0;
    // 5.
    for (MI_NPC_KICK& k : mi.npc_kick) {
        k = MI_NPC_KICK{};
        // The reset leaves 0.0, so the mark for no reaction has to be written afterward.
        k.react_time = -1.0f;
    }
    // 6.
    for (int t = 0; t < 2; t++) {
        mi.press_on[t] = 0;
        mi.press_time[t] = -1.0f;
    }
    // 7.
    AS_Restart();
    // The effect must be destroyed before its handle is dropped, or nothing here could stop it
    // later. It may have ended by itself, hence the test.
    if (mi.ball_eff != 0 && klvEffIsEnable(mi.ball_eff)) klvEffDestroy(mi.ball_eff);
    mi.ball_eff = 0;
    mi.ai_restart = 0;
    for (f32& t : mi.user_chg_time) t = 120.0f;
    mi.ctrl_timer2 = -1.0f;
}

// ---- The frame ----

namespace {

// 1. Under the application's fusion switch every player with a partner can fuse.
void ctrl_corv_set() {
    // The flag is only ever added here, so turning the switch off later doesn't take it back.
    // Repeating this each frame changes nothing more.
    if (!(app_wk.flag & 0x1000)) return;
    for (int s = 0; s < 2; s++) {
        PLAYER_DEF* defs = side_defs(s);
        if (defs == nullptr) continue;
        for (int i = 0; i < 16; i++)
            if (defs[i].ply_id != 0 && GetCorvalenPlyID(defs[i].ply_id, 0) != 0)
                defs[i].flags = u32(defs[i].flags) | PLYDEF_CORV_SET;
    }
}

// 4. A timer above 0 runs down and parks at -1.0.
void run_timer(f32& t) {
    // Values of 0 or below are left alone. With a step of 1.0, 0.5 falls to -0.5 and is set to
    // -1.0, so a finished timer has one fixed value.
    if (t > 0.0f) {
        t -= step();
        if (t <= 0.0f) t = -1.0f;
    }
}

// 5. A computer player of a user's defending team near the attacking main player presses him.
void ctrl_press() {
    MATCH_INFO& mi = match_info;
    for (int t = 0; t < 2; t++) {
        mi.press_on[t] = 0;
        // Skipping the rest of the pass also skips run_timer: outside play, or in the first 90
        // frames after a change of possession, the press window stands still.
        if (!in_play() || mi.user_bit[t] == 0 || mi.off_time < 90.0f) continue;
        if (t == mi.off_tm) {
            // Parking the attackers' window means that a team losing the ball later starts with a
            // fresh distance test.
            mi.press_time[t] = -1.0f;
        } else if (mi.press_time[t] > 0.0f) {
            // An open window keeps the press on without measuring again, even if the player has
            // moved away. When it ends, the next frame tests the distance anew.
            mi.press_on[t] = 1;
        } else {
            const _PWORK* main = get_pw(mi.off_tm, mi.main_pl[mi.off_tm]);
            for (int i = 0; main != nullptr && i < 11; i++) {
                const _PWORK* p = get_pw(u8(t), u8(i));
                if (p == nullptr || p->user < 8) continue;
                const f32 dx = p->pos[0] - main->pos[0], dy = p->pos[1] - main->pos[1];
                // This is a distance under 4. Offsets 3 and 2 give 13 and start the press; 4 and 0
                // give 16 and don't.
                if (dx * dx + dy * dy < 16.0f) {
                    mi.press_on[t] = 1;
                    if (mi.press_time[t] <= 0.0f) mi.press_time[t] = 60.0f;
                    break;
                }
            }
        }
        run_timer(mi.press_time[t]);
    }
}

}  // namespace

void MI_ctrl() {
    MATCH_INFO& mi = match_info;
    ctrl_corv_set();
    // off_time grows by the frame step while state_frames grows by one per call. With a step of
    // 2.0, ten calls add 20 to the first and 10 to the second. It is raised before ctrl_press
    // compares it with 90.
    mi.off_time += step();
    mi.state_frames += 1;
    make_user_button();
    AS_Ctrl(true);
    MI_calStamina();
    MI_calGenkiPoint();
    MI_calVelkorPoint();
    MI_calTensionGauge();
    cal_offside();
    for (MI_NPC_KICK& k : mi.npc_kick) run_timer(k.react_time);
    run_timer(mi.ctrl_timer);
    ctrl_press();
    calc_cover2nd();
    // Not parked like the run_timer timers: it may stop at any value at or below 0, so readers
    // should test for above 0.
    if (mi.ctrl_timer2 > 0.0f) mi.ctrl_timer2 -= step();
}

void MI_ctrl3() {
    MATCH_INFO& mi = match_info;
    if (mi.ball_eff != 0 && klvEffIsEnable(mi.ball_eff)) klvEffSetPos(mi.ball_eff, 0.0f, ball_pw()->pos);
}

// ---- Reports ----

void MI_setInformation(MI_STATE st, u8 team, u8 main_own, u8 main_opp, u8 player, bool end_mode, bool give_user) {
    // The foul test must come before MI_setInformationF, which overwrites the ball state and the
    // attacking team it reads.
    MATCH_INFO& mi = match_info;
    // 1. A kick to a player flagged offside who stands toward the opponent's goal is a foul.
    if ((match_setting.rule_flags & MS_RULE_OFFSIDE) && team < 2 && team == mi.off_tm && mi.mi_state != MI_STATE_DRIBBLE &&
        player != NOBODY && player < 11 && mi.offside_flag[player]) {
        _PWORK* p = get_pw(mi.off_tm, player);
        if (p != nullptr) {
            const f32 y = p->pos[1];
            const f32 u = mi.dir_sign[p->team & 1][2];
            // Equal signs mean the opponent's half. For team 0, whose sign is +1, y = 12 is a foul
            // and y = -12 is not; exactly 0 never is.
            if (y != 0.0f && (y > 0.0f) == (u > 0.0f)) {
                float pos[3] = {p->pos[0], p->pos[1], p->pos[2]};
                // The report isn't dropped after a foul: the state change below still takes place.
                MM_reqFoul(u8(1 - mi.off_tm), pos, false);
            }
        }
    }
    // 2.
    MI_setInformationF(st, team, main_own, main_opp, player, end_mode, give_user);
    // 3.
    if (player != NOBODY) set_offside(player);
}

void MI_setInformationF(MI_STATE st, u8 team, u8 main_own, u8 main_opp, u8 player, bool end_mode, bool give_user) {
    MATCH_INFO& mi = match_info;
    // 1.
    MI_CHANGE c{};
    // Old values are copied before anything is written, because the user changes in step 7 compare
    // before and after when match_info holds only the new state.
    c.team = team;
    c.state_old = mi.mi_state;
    c.state_new = st;
    c.off_old = mi.off_tm;
    // A team number of 2 or more reports a ball state without an owner: possession and main
    // players stay as they are.
    c.off_new = team < 2 ? team : mi.off_tm;
    const u8 t = team & 1, o = u8(1 - t);
    c.main_old = mi.main_pl[t];
    c.main_new = main_own;
    c.opp_main_old = mi.main_pl[o];
    c.opp_main_new = main_opp;
    // 2.
    add_kizuna_exp_pass(st, team, player);
    // Both experience functions read match_info.mi_state as the state before this report, so they
    // have to run before it is replaced. Afterward a shot from an attacking pass would look like a
    // shot following a shot.
    add_tp_exp_shoot(st, team, player);
    // 3.
    if (st != mi.mi_state) {
        // Reached only on a real change, so a repeated report of the same state neither drops
        // pending buttons nor restarts the frame count.
        MI_clearPendingButton();
        mi.state_frames = 0;
        mi.state_timer2 = -1.0f;
    }
    // 4.
    mi.mi_state = st;
    if (team < 2) set_off_tm(team);
    // 5, 6.
    if (team < 2 && main_own != NOBODY) {
        // off_tm already holds the reported team here. Only a new main player on the attacking
        // side drops the pending buttons; for the defenders the number alone is stored.
        if (team == mi.off_tm && main_own != mi.main_pl[team]) {
            MI_clearPendingButton();
            mi.state_frames = 0;
        }
        mi.main_pl[team] = main_own;
    }
    if (team < 2 && main_opp != NOBODY) {
        if (o == mi.off_tm && main_opp != mi.main_pl[o]) {
            MI_clearPendingButton();
            mi.state_frames = 0;
        }
        mi.main_pl[o] = main_opp;
    }
    // 7.
    user_pw_change_offense(c, player, end_mode);
    // Runs after main_pl has its new values; the earlier ones reach it through the change record.
    user_pw_change_defense_semiauto(c, end_mode);
    // 8.
    if (st != MI_STATE_DRIBBLE && team < 2 && player < 11) {
        if (_PWORK* p = get_pw(team, player)) clear_off_after_sp_time(p);
    }
    // 9.
    if (give_user && team < 2 && mi.user_bit[team] != 0 && main_own != NOBODY) {
        // The loop ends because the condition above has made sure that a bit is set. The lowest
        // user of the team gets the main player, unless he controls him already.
        int u = 0;
        while (!(mi.user_bit[team] & (1u << u))) u++;
        _PWORK* main = get_pw(team, main_own);
        _PWORK* cur = get_user_pw(u8(u));
        if (main != nullptr && cur != main) MP_changeUserPw(u8(u), cur, main, true, true, end_mode);
    }
}

void set_off_tm(u8 team) {
    MATCH_INFO& mi = match_info;
    // A report for the team already attacking ends here, which keeps off_time running. A real
    // change restarts it and so restarts the 90-frame wait of ctrl_press.
    if (team == mi.off_tm) return;
    // 1.
    mi.off_time = 0.0f;
    MI_clearPendingButton();
    // 2. A random cut-in of the gain or loss of the ball.
    if (in_play() && _MatchRandomi(0, 9, "matchinfo", __LINE__) <= 2 && match_gui_check_cutin_finish(-1)) {
        // Values 0 to 21 pick a player by global index, 22 and 23 the coach of side 0 or 1.
        s32 v = _MatchRandomi(0, 23, "matchinfo", __LINE__);
        if (is_wifi_key()) {
            while (v == mi.last_cutin) v = _MatchRandomi(0, 23, "matchinfo", __LINE__);
        } else {
            v = _MatchRandomi(0, 23, "matchinfo", __LINE__);
        }
        mi.last_cutin = u8(v);
        const int d = MM_getUiTm(team) != 0 ? 1 : 0;
        if (v == 22 || v == 23) {
            const int side = v - 22;
            const s16 coach = match_setting.team[side].coach_id;
            if (coach > 0) {
                match_gui_whisper_supporter(side, MM_getUiTm(u8(side)), 0);
                // The last argument is flipped for side 1. If the gaining team maps to 0, d is 0:
                // side 0's coach uses the gain line and side 1's coach the loss line.
                AS_playVoice(side, select_coach_off_def_voice(coach, side == 0 ? d : 1 - d), false, false);
            }
        } else {
            _PWORK* p = get_pw(u8(v));
            if (in_play()) match_gui_cutin_start(p->ply_id, p->side, team == 1, -1);
            // Voice 26 goes to a player whose team has won the ball, 27 to one whose team has lost
            // it.
            MP_playVoice(p, p->team == team ? 26 : 27, nullptr);
        }
    }
    // 3. Every outfield player reacts after half a second to one and a half.
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        if (p->field_pos == 0) continue;
        MI_NPC_KICK& k = mi.npc_kick[i];
        // A parked timer (-1.0) starts from 0 so that the reaction takes 30 to 90 frames.
        k.react_time = (k.react_time > 0.0f ? k.react_time : 0.0f) + 60.0f * _MatchRandomf(0.5f, 1.5f, "matchinfo", __LINE__);
        bool on = _MatchRandomi(0, 5, "matchinfo", __LINE__) != 0;
        // A second chance after a draw of 0: the position's record decides. Records are 28 bytes
        // with the value at byte 16, so position 2 is read at byte 72. The bounds test must come
        // before the read.
        if (!on && app_wk.pos_tbl != nullptr && p->field_pos > 0 && p->field_pos < app_wk.pos_num)
            on = s32(get_be32(app_wk.pos_tbl + 28 * p->field_pos + 16)) == 1001;
        k.react_on = on ? 1 : 0;
        MP_resetCorvPower(p);
    }
    // 4.
    mi.state_frames = 0;
    mi.state_timer2 = -1.0f;
    // Written last, so the calls above still see the old attacking team in match_info.
    mi.off_tm = team;
}

s32 select_coach_off_def_voice(int coach_id, int defend) {
    // Each coach has two consecutive voices, the gain line first. Coach 281 gives 6750, or 6751
    // when defend is set; unlisted ids share 5753 and 5754.
    s32 v;
    switch (coach_id) {
    case 200: v = 5787; break;
    case 201: v = 5770; break;
    case 202: v = 5736; break;
    case 281: v = 6750; break;
    case 282: v = 6766; break;
    case 406: v = 7522; break;
    case 407: v = 7543; break;
    case 408: v = 7564; break;
    default: v = 5753; break;
    }
    return defend != 0 ? v + 1 : v;
}

namespace {

// The ball's last kicker, or null.
_PWORK* last_kicker() {
    const u8 k = ball_pw()->ball_kicker;
    // A kicker number outside the 22 players gives null, which both experience functions have to
    // handle.
    return k < MI_PLAYERS ? get_pw(k) : nullptr;
}

// The shot action keeps its nice-shot mark in the second byte of act_w0 (the direct-shot kind).
bool nice_shot(const _PWORK* p) { return shoot_direct_kind(p->act_w0) != 0; }

bool in_opponent_half(const _PWORK* p) {
    const f32 u = match_info.dir_sign[p->team & 1][2];
    // A player exactly on the halfway line counts as in neither half.
    return p->pos[1] != 0.0f && (p->pos[1] > 0.0f) == (u > 0.0f);
}

}  // namespace

void add_kizuna_exp_pass(MI_STATE st, u8 team, u8 player) {
    if (!in_play() || team > 1 || player == NOBODY) return;
    _PWORK* recv = get_pw(team, player);
    _PWORK* pass = last_kicker();
    // Only a ball from a team-mate counts; a player who picks up his own kick earns nothing.
    if (recv == nullptr || pass == nullptr || pass->team != recv->team || pass == recv) return;
    const s32 old = match_info.mi_state;
    int index = 0;
    // The two shot cases have to come before the general pass case, whose range includes their old
    // states. A shot from an attacking pass in the opponent's half thus gives 2604, not 2608 or
    // 2609.
    if (st == MI_STATE_SHOOT && old == MI_STATE_ATTACKPASS) {
        // Velkor points go to the receiver alone, while the experience at the end is for the pair.
        MI_addVelkorPoint(recv, 20);
        index = 2604;
    } else if (st == MI_STATE_SHOOT && old == MI_STATE_THROUGH) {
        MI_addVelkorPoint(recv, 22);
        index = 2605;
    } else if (old >= MI_STATE_PASS && old <= MI_STATE_ATTACKPASS && in_opponent_half(recv)) {
        index = (recv->area & 0x10) ? 2608 : 2609;
    }
    if (index != 0) MP_addKizunaExp(index, pass, recv);
}

void add_tp_exp_shoot(MI_STATE st, u8 team, u8 player) {
    if (!in_play() || team > 1 || player == NOBODY || st != MI_STATE_SHOOT) return;
    _PWORK* shooter = get_pw(team, player);
    if (shooter == nullptr) return;
    _PWORK* kicker = last_kicker();
    // The cases exclude each other: a shot from a team-mate's attacking pass earns 2622 for both
    // players and isn't also paid as a nice shot.
    if (kicker != nullptr && kicker != shooter && kicker->team == shooter->team && match_info.mi_state == MI_STATE_ATTACKPASS) {
        MP_addTPExp(2622, shooter);
        MP_addTPExp(2622, kicker);
    } else if (kicker != nullptr && shooter->act == 3 && nice_shot(shooter)) {
        // The nice-shot mark is read only while the shooter's act is 3, because act_w0 carries it
        // for the shot action.
        MP_addTPExp(2623, shooter);
        MP_addTPExp(2623, kicker);
    } else {
        MP_addTPExp(2617, shooter);
    }
}

// A plain store: unlike a report through MI_setInformationF, it leaves pending buttons, frame
// count and controlled players alone.
void MI_setMainPl(u8 team, u8 team_no) { match_info.main_pl[team & 1] = team_no; }

void MI_setUserBit() {
    // Rebuilt from zero, so users who have left a team vanish from it. Users 0 and 3 on one team
    // give 0x9.
    match_info.user_bit[0] = match_info.user_bit[1] = 0;
    for (int i = 0; i < MI_PLAYERS; i++) {
        const _PWORK* p = get_pw(u8(i));
        if (p->user < 8) match_info.user_bit[p->team & 1] |= 1u << p->user;
    }
}

void MI_changeSide() {
    // The bits are filed under each player's team, so the players must carry their new team
    // numbers before this is called.
    MI_setUserBit();
    StatsChangeSide();
}

// ---- Member changes ----

void MI_memchgBefore() {
    MATCH_INFO& mi = match_info;
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        // Running states are ended while the old players still occupy their places; MI_memchgAfter
        // then renumbers the places and rebuilds their data.
        MP_endHeroTime(p);
        MP_endOffSpTime(p, 0);
        MP_endDefSpTime(p, 0);
        MP_endGkSpTime(p, 0);
        MP_resetShootPower(p);
        MP_resetCorvPower(p);
        MP_endUnionShoot(p);
        MP_EFFECT_WORK& e = mi.mp_eff[i];
        for (u32* h : {&e.hero_eff, &e.velkor_eff, &e.velkor_prem_eff, &e.off_area_eff, &e.def_area_eff, &e.sustain_eff,
                       &e.gk_area_eff, &e.shoot_eff, &e.union_eff, &e.sp_eff, &e.misc_eff}) {
            // A handle may outlive its effect, so it is checked before destruction. Zeroing it
            // keeps the next player in this place from inheriting it.
            if (*h != 0 && klvEffIsEnable(*h)) klvEffDestroy(*h);
            *h = 0;
        }
        e.velkor_on = e.velkor_prem_on = e.shoot_eff_on = e.sp_eff_on = 0;
        mi.gp_use_time[i] = mi.ig_use_time[i] = 0.0f;
    }
}

void MI_memchgAfter() {
    MATCH_INFO& mi = match_info;
    // 1.
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        // The first eleven places belong to side 0, the rest to side 1. Place 13 becomes number 2
        // of side 1's team. This comes first because the later steps look players up by these
        // numbers.
        p->team = MM_getUiTm(u8(i / 11));
        p->team_no = u8(i % 11);
        p->ply_no = u8(i);
    }
    // 2.
    int matching[4][3];
    for (int c = 0; c < 4; c++) {
        matching[c][0] = match_setting.controller[c].side;
        matching[c][1] = match_setting.controller[c].character;
        matching[c][2] = match_setting.controller[c].character_sub;
    }
    match_set_matching(matching);
    MI_makePlayerParam();
    MI_makePlayerInfo();
    copy_tension();
    std::memset(mi.ply_flag22, 0, sizeof mi.ply_flag22);
    MI_iniVelkorPoint(false);
    // The keep argument is true here, whereas MI_init passes false for a new match.
    MI_iniStamina(true);
    MP_memchg();
    // 3. Commentary on the change.
    const MATCH_MGR& m = match_mgr;
    if (m.next_state != MM_STATE_KICKOFF && m.state != MM_STATE_INTERVAL) {
        bool bench[2] = {false, false};
        for (int i = 0; i < MI_PLAYERS; i++) {
            const _PWORK* p = get_pw(u8(i));
            const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(p->ply_id, p->side);
            // Marks a team that has a player on the pitch whose definition carries the reserve
            // flag.
            if (d != nullptr && (u32(d->flags) & PLYDEF_RESERVE)) bench[p->team & 1] = true;
        }
        const s32 g0 = *MM_getGoal(0, false), g1 = *MM_getGoal(1, false);
        if (bench[0] && bench[1]) {
            BroadcastReq(g0 == g1 ? 61 : 62);
        } else if (bench[0] || bench[1]) {
            const s32 d = bench[0] ? g0 - g1 : g1 - g0;
            BroadcastReq(d > 0 ? 58 : d < 0 ? 59 : 60);
        } else {
            // Without reserves on the pitch, the line follows the coming restart instead.
            switch (m.next_state) {
            case MM_STATE_THROWIN: BroadcastReq(25); break;
            case MM_STATE_CORNERKICK: BroadcastReq(28); break;
            case MM_STATE_GOALKICK: BroadcastReq(31); break;
            case MM_STATE_FREEKICK: BroadcastReq(34); break;
            case MM_STATE_PENALTYKICK: BroadcastReq(37); break;
            default: break;
            }
        }
    }
    // 4.
    for (int i = 0; i < MI_PLAYERS; i++) MM_setInMatch(get_pw(u8(i)));
}

// ---- Gauges carried between halves ----

void MI_makePlayerInfo() {
    for (int s = 0; s < 2; s++) {
        const PLAYER_DEF* defs = side_defs(s);
        if (defs == nullptr) continue;
        for (int i = 0; i < 16; i++) {
            // An empty slot is passed over and keeps what its record held.
            if (defs[i].ply_id == 0) continue;
            MI_PL_INFO& e = match_info.pl_info[s][i];
            const MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(s, defs[i].ply_id);
            const u8* row = GetPLYIDToParam(defs[i].ply_id, s);
            // These values come from the match settings, where MI_handPlayerInfo stored them; a
            // player without a settings record starts at 0.
            e.velkor = r != nullptr ? r->velkor_point : 0;
            e.gp = r != nullptr ? r->gp : 0;
            // The limit is a single byte of the parameter row, so it can't exceed 255.
            e.gp_max = row != nullptr ? row[0] : 0;
        }
    }
}

void MI_handPlayerInfo() {
    for (int s = 0; s < 2; s++) {
        const PLAYER_DEF* defs = side_defs(s);
        if (defs == nullptr) continue;
        for (int i = 0; i < 16; i++) {
            if (defs[i].ply_id == 0) continue;
            MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(s, defs[i].ply_id);
            // Gauges of a player without a settings record have nowhere to go and are dropped.
            // This has to run before the next MI_makePlayerInfo, which would overwrite the gauges
            // with the older stored values.
            if (r == nullptr) continue;
            r->velkor_point = match_info.pl_info[s][i].velkor;
            r->gp = match_info.pl_info[s][i].gp;
        }
    }
}

void MI_handTeamInfo() {
    for (int s = 0; s < 2; s++) match_setting.team[s].team_point_bonus = match_info.tension[s].value;
}

u8 MI_getPlId(s16 ply_id, s16 side) {
    for (int i = 0; i < MI_PLAYERS; i++) {
        const _PWORK* p = get_pw(u8(i));
        // Both fields must match, so the same id on the other side isn't mistaken for this player.
        if (p->ply_id == ply_id && p->side == side) return u8(i);
    }
    return 0;
}

s32 MI_getUserPLYID(int user) {
    // The range is tested before the cast to u8, which would otherwise turn -1 into 255. An
    // invalid user and one without a player both give 0.
    const _PWORK* p = user >= 0 && user < 8 ? get_user_pw(u8(user)) : nullptr;
    return p != nullptr ? p->ply_id : 0;
}
