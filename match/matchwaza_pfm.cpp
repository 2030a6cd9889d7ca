// The special-move performance: the lead-in of a triggered move while the match stands in state 15.
// The pitch freezes, running voices end, the performer calls out, the cut-in shows and the move's
// scene is registered. When an offense move meets a defense move the target may answer; the duel
// is then decided and, when the defender wins, the roles swap in the same frame so that the
// winner's move is the one performed. Once the scene is loaded the match program starts it.
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_work.h"
#include "library/wii_sound.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/assist_system.h"
#include "match/camera.h"
#include "match/match.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchwaza.h"
#include "match/matchwaza_pfm.h"
#include "match/waza.h"
#include "wifi/wifi.h"

WAZAPFM_LOG wazapfm_log;

namespace {

constexpr u32 APPF_WAZ_LOADED = 0x4;
constexpr u32 WIFI_SYNC_CHECK = 0x200;
constexpr u32 WIFI_WAZA = 0x01000000;
constexpr s32 DUEL_CUTIN_TIME = 1920;  // step units: 60 frames
constexpr short MODE_WAZA = 0x68;

enum Kind { SHOOT = 0, OFFENSE = 1, DEFENSE = 2, KEEPER = 3, FUSION = 4 };
enum Phase { NO_ANSWER = 0, MAY_ANSWER = 1, ANSWERED = 2, DECIDED = 3 };
enum Step { CUTIN = 4, CUTIN_END = 5, DUEL_CUTIN = 6, DUEL_RESULT = 7, SYNC = 93, LOADED = 98, READY = 99 };

s32 duel_time;     // the duel cut-in's run, step units
bool mode_sent;    // this console has sent the hand-shake's user mode

// The channels a performance waits for: the three voice channels and two more.
const int kVoiceCh[5] = {0, 1, 2, 4, 5};

bool online() { return is_wifi_key() != 0; }
bool scene_loaded() { return (app_wk.flag & APPF_WAZ_LOADED) != 0; }
u8 other(u8 team) { return u8(1 - (team & 1)); }

// Stops every voice that is not still loading; true while one is.
bool voices_loading() {
    bool loading = false;
    for (int ch : kVoiceCh) {
        if (klvVcePlayChk(ch) == 1) loading = true;
        else klvVceStop(ch);
    }
    return loading;
}

bool union_shoot(const QX_WAZA_DATA& w) { return w.kind == SHOOT && w.level == 3; }

// The line of a side's manager when its keeper performs: by manager id.
int manager_voice(int manager_id) {
    switch (manager_id) {
    case 196: return 4462;
    case 195: return 4537;
    case 198: return 4222;
    case 197: return 4342;
    case 278: return 6699;
    case 279: return 6713;
    case 280: return 6727;
    default: return 4446;
    }
}

// The manager's side for a team: the side it is shown on.
int shown_side(const _PWORK* p) { return MM_getUiTm(p->team); }

// Who sees the answer-button guide: the target's own user, else the lowest local user of its team.
int answer_user(const _PWORK* t) {
    if (t->user < 4) return t->user;
    if (t->user != 8) return -1;
    const u32 mask = match_info.user_bit[t->team & 1];
    for (int u = 0; u < 4; u++)
        if (mask & (1u << u)) return u;
    return -1;
}

// A fused target keeps its form only while its team has more than P2656 team points.
void target_form_by_points(_PWORK* t) {
    QX_WAZA_DATA& w = match_mgr.waza;
    if (t == nullptr || !MI_chkCorvTime(t)) return;
    if (MI_getVelkorPoint(t->ply_no) <= MM_getParam(2656)) {
        ResetCorvalenPlayerDef(t);
        w.flags = u8(w.flags | 0x8);
        return;
    }
    const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(t->ply_id, t->side);
    if (d != nullptr && (d->flags & PLYDEF_CORV_OFF)) {
        SetCorvalenPlayerDef(t, -1);
        w.flags = u8(w.flags & ~0x8);
    }
}

// On every frame of step 1: the whole pitch stands still.
void freeze_pitch() {
    for (int i = 0; i < 22; i++) get_pw(u8(i))->kind &= u16(~PW_KIND_NOFREEZE);
    pw_freeze(true);
    if (online()) {
        app_wk.wifi_flag &= ~WIFI_SYNC_CHECK;
        MI_clearButton();
    }
    match_mgr.wazapfm_flag = 0;
    match_gui_btn_guide_finish();
}

// 1.
void step_settle() {
    if (match_mgr.step == 0) duel_time = 0;
    match_mgr.step++;
    voices_loading();
}

// 2. The performer's call once no voice is loading.
void step_call() {
    if (voices_loading()) return;
    MATCH_MGR& m = match_mgr;
    QX_WAZA_DATA& w = m.waza;
    switch (w.kind) {
    case SHOOT: MP_playVoice(w.user, 22, w.target); break;
    case OFFENSE: MP_playVoice(w.user, 23, nullptr); break;
    case DEFENSE: MP_playVoice(w.user, 24, w.target); break;
    case KEEPER: MP_playVoice(w.user, 25, w.target); break;
    case FUSION: MP_playVoice(w.user, 32 + w.level, nullptr); break;
    default: break;
    }
    if (w.kind == KEEPER && AS_chkWazaShakeOk(w.user->team)) {
        const int side = shown_side(w.user);
        AS_playVoice(side, manager_voice(match_setting.team[side].manager_id), false, true);
    }
    if (w.phase != NO_ANSWER && w.target != nullptr) {
        const int u = answer_user(w.target);
        if (u >= 0) match_gui_btn_guide_rtb_start(u);
    }
    m.step++;
}

// 3.
void step_call_wait() {
    for (int ch = 0; ch < 3; ch++)
        if (klvVcePlayChk(ch) == 1) return;
    match_mgr.step++;
}

int cutin_type(const QX_WAZA_DATA& w) {
    if (union_shoot(w)) return 0;
    switch (w.kind) {
    case SHOOT: return w.blocked ? 7 : w.chain != 0 ? 25 : 0;
    case OFFENSE: return 1;
    case DEFENSE: return w.blocked ? 4 : 2;
    case KEEPER: return 3;
    default: return 0;
    }
}

// 4. The cut-in, and the move's scene is registered.
void step_cutin() {
    MATCH_MGR& m = match_mgr;
    QX_WAZA_DATA& w = m.waza;
    _PWORK* u = w.user;
    int ids[3] = {u->ply_id, 0, 0};
    if (union_shoot(w) && w.waza_id >= 0) {
        const MP_UNION_WORK& uw = match_info.union_work[u->ply_no % MI_PLAYERS];
        for (int k = 0; k < 2; k++)
            if (uw.union_pw[k] != nullptr) ids[1 + k] = uw.union_pw[k]->ply_id;
    }
    if (w.kind == KEEPER && AS_chkWazaShakeOk(u->team)) ids[1] = match_setting.team[shown_side(u)].manager_id;
    const int type = cutin_type(w);
    if (w.phase != NO_ANSWER && w.phase < DECIDED) {
        match_gui_cutin_start_mfdf(u->ply_id, w.target != nullptr ? w.target->ply_id : 0, u->side, u->team, type, u,
                                   w.target);
    } else if (w.phase == NO_ANSWER) {
        match_gui_cutin_start_waza2(ids[0], ids[1], ids[2], u->side, u->team, type);
    }
    if (w.chain >= 0 && w.waza_id != -1) {
        const bool fail = MM_chkWazaFailFlag();
        int list[8];
        Match_make_waza_kind_list(w.waza_id, u, w.target, list);
        WAZRegist(w.waza_id, u->side, isAwakeWaza(u, w.waza_id), list);
        WAZSetFailmode(fail);
    }
    if (online()) {
        app_wk.wifi_flag |= WIFI_WAZA;
        clear_user_mode(s8(MyAID()));
    }
    m.step++;
}

// 5.1 The answer was given: the duel is decided (the defense move's player defends).
void decide_duel() {
    MATCH_MGR& m = match_mgr;
    QX_WAZA_DATA& w = m.waza;
    const bool defends = w.kind == DEFENSE;
    _PWORK* o = defends ? w.target : w.user;
    _PWORK* d = defends ? w.user : w.target;
    const int r = waza_off_vs_def(o, MP_getWazaId(o->ply_no, OFFENSE, 0), d, MP_getWazaId(d->ply_no, DEFENSE, 0));
    w.won = (r == 2 || (r == 0 && defends)) ? 1 : 0;
    match_gui_btn_guide_rtb_decide();
    Replay_SeRegist(245);
    match_gui_cutin_start_battle_req();
    m.step = DUEL_CUTIN;
}

// An offside chain plays nothing: the defenders get a free kick where the shooter stands.
void offside_chain() {
    MATCH_MGR& m = match_mgr;
    QX_WAZA_DATA& w = m.waza;
    _PWORK* u = w.user;
    m.state = MM_STATE_INPLAY;
    MM_reqFoulF(other(u->team), u->pos, false);
    m.waza_foul = 1;
    w.chain = 0;
    Replay_WazaSamplingRestart();
    PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(u->ply_id, u->side);
    if (d != nullptr && (d->flags & PLYDEF_CORV_OFF)) {
        SetCorvalenPlayerDef(u, -1);
        d->flags = d->flags & ~(PLYDEF_CORV_CHG | PLYDEF_CORV_OFF);
    }
    wazapfm_log.offside++;
}

// 5.2 The cut-in has ended.
void cutin_end() {
    MATCH_MGR& m = match_mgr;
    if (!match_gui_check_cutin_finish(-1)) return;
    if (m.waza.chain >= 0) {
        if (online()) {
            m.step = SYNC;
            mode_sent = false;
            clear_user_mode(s8(MyAID()));
            app_wk.wifi_flag &= ~WIFI_SYNC_CHECK;
        } else {
            m.step = LOADED;
        }
    }
    m.wazapfm_flag = 0;
    match_gui_btn_guide_finish();
    if (m.waza.chain < 0) offside_chain();
}

// 5.
void step_cutin_end() {
    QX_WAZA_DATA& w = match_mgr.waza;
    if (online()) message_timer = 0;
    if (w.phase == ANSWERED) {
        if (match_gui_check_cutin_rtb_enable_req(-1)) {
            decide_duel();
            return;
        }
        w.phase = MAY_ANSWER;
    }
    cutin_end();
}

// 6. The duel cut-in runs its time, then shows who won.
void step_duel_cutin() {
    MATCH_MGR& m = match_mgr;
    QX_WAZA_DATA& w = m.waza;
    duel_time += klvwk.frame_step;
    if (duel_time <= DUEL_CUTIN_TIME) return;
    duel_time = 0;
    match_gui_cutin_start_battle((w.kind == OFFENSE && !w.won) || (w.kind == DEFENSE && w.won));
    if (w.kind == OFFENSE) MP_playVoice(w.target, 24, w.user);
    else MP_playVoice(w.target, 23, nullptr);
    w.phase = DECIDED;
    camera_count_reset();
    app_wk.wifi_flag &= ~WIFI_SYNC_CHECK;
    m.step = DUEL_RESULT;
}

// 7. The duel's experience; a winning defender performs his own move instead.
void step_duel_result() {
    if (!scene_loaded()) return;
    MATCH_MGR& m = match_mgr;
    QX_WAZA_DATA& w = m.waza;
    _PWORK* user = w.user;
    _PWORK* target = w.target;
    const s8 answer_kind = w.kind == OFFENSE ? DEFENSE : OFFENSE;
    const s32 answer = MP_getWazaId(target->ply_no, answer_kind, 0);
    MP_addTPExp(2627, user);
    MP_addLvExp(2641, user);
    MP_addLvExp(2642, target);
    const bool target_won = (w.kind == OFFENSE && w.won) || (w.kind == DEFENSE && !w.won);
    if (!target_won) {
        MP_addTPExp(2628, user);
        MP_addLvExp(2643, user);
        wazapfm_log.duels[0]++;
        wazapfm_log.duel_side[user->side & 1]++;
        m.step = CUTIN_END;
        return;
    }
    w.user = target;
    w.target = user;
    w.waza_id = s16(answer);
    w.kind = answer_kind;
    w.level = s8(answer_kind == DEFENSE ? target->def_sp_time : target->off_sp_time);
    w.blocked = 0;
    w.chain = 0;
    MP_addTPExp(2628, target);
    MP_addLvExp(2643, target);
    wazapfm_log.duels[1]++;
    wazapfm_log.duel_side[target->side & 1]++;
    m.step = CUTIN;
    WAZRelease();
    if (w.kind != FUSION) check_ctrance_release_own(target);
    if (w.kind == OFFENSE || w.kind == DEFENSE) target_form_by_points(user);
    step_cutin();
}

// 93..97: online, both consoles reach the move together (93/94 before step 98, 95/96 before 97).
void step_sync() {
    if (!scene_loaded()) return;
    MATCH_MGR& m = match_mgr;
    switch (m.step) {
    case 93:
    case 95:
        if (check_user_mode(MODE_WAZA, -2)) {
            set_sync_adjust(2);
            app_wk.wifi_flag |= WIFI_SYNC_CHECK;
            m.step++;
            mode_sent = false;
        } else if (!mode_sent) {
            send_user_mode(MODE_WAZA);
            mode_sent = true;
        }
        break;
    case 94:
    case 96:
        if (check_sync_frame()) m.step = m.step == 94 ? LOADED : 97;
        break;
    case 97: m.state_ready = 1; break;
    default: break;
    }
}

// 98.
void step_loaded() {
    if (!online() && !scene_loaded()) return;
    match_mgr.step = READY;
    const QX_WAZA_DATA& w = match_mgr.waza;
    if (w.kind >= SHOOT && w.kind <= FUSION) wazapfm_log.ready[w.kind]++;
    if (w.blocked) wazapfm_log.ready_blocked++;
}

}  // namespace

void mm_calc_wazapfm() {
    MATCH_MGR& m = match_mgr;
    if (m.step == 1) freeze_pitch();
    switch (m.step) {
    case 0:
    case 1: step_settle(); break;
    case 2: step_call(); break;
    case 3: step_call_wait(); break;
    case CUTIN: step_cutin(); break;
    case CUTIN_END: step_cutin_end(); break;
    case DUEL_CUTIN: step_duel_cutin(); break;
    case DUEL_RESULT: step_duel_result(); break;
    case 93:
    case 94:
    case 95:
    case 96:
    case 97: step_sync(); break;
    case LOADED: step_loaded(); break;
    default: break;  // 99 on: the match program starts the scene
    }
}
