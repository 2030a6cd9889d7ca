// Special times and power charges of match play: hero time, the offense, defense and keeper special
// times with their area effects, and the shoot, union and fusion charges with their effects, sounds
// and fall-off lights. Effects and sounds go through the test seam (MP_stub): an effect is offered
// under its name with 1, a sound as "Se" and a stopped sound as "SeStop" with its id.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "app/nc6uty.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/ainpc.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/match_gui.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "platform/endian.h"

namespace {

// Starts, keeps up and ends the special states of players. The chk_ and calc_ functions are passes
// over the players, reading buttons for users and the calc_ai_ answers for the computer; the
// start_, set_ and MP_end or MP_reset functions change one player and own his effect handles in
// match_info.mp_eff. The states hold each other off: an offense or defense area drops the fusion
// charge, a shoot charge does so too, and a shoot level of 3 or more blocks the offense area. The
// union pass reads the shoot_power that the shoot pass builds. The special time fields hold 0 to 3
// while running and SP_NONE otherwise.
constexpr u8 SP_NONE = 4;
// in_hero tests only whether the value is above 0; chk_hero_time ends hero time by the tension
// gauge, not by this number.
constexpr f32 HERO_TIME = 36000.0f;
constexpr f32 CLOSE_HEIGHT = 1.0f;      // closing area effects play this far above the player
constexpr f32 GK_POWER_SCALE = 1000.0f;  // the keeper mashing's parameters are thousandths
constexpr f32 SHOOT_MAX = 6.0f;
constexpr f32 CORV_MAX = 600.0f;
constexpr u32 SHOOT_REQUEST = 0x8;

// Buttons of the action table.
enum : int {
    // Holding this without the charge button keeps the shoot charge where it is; with neither held
    // the charge is lost.
    BTN_KEEP_CHARGE = 2,
    BTN_CORV_CANCEL_A = 3,
    BTN_CHARGE_CLEAR = 6,
    BTN_SP_TIME = 10,
    BTN_GK_UP = 11,
    BTN_GK_DOWN = 12,
    BTN_GK_MASH = 13,
    BTN_CORV_CANCEL_B = 17,
    BTN_CORV_CANCEL_C = 21,
    BTN_SHOOT_RESET = 22,
    BTN_SHOOT_CHARGE = 23,
    BTN_HERO = 29,
    BTN_CORV_FIRE = 30,
    BTN_CORV_RESET = 31,
    BTN_CORV_CHARGE = 32,
};

// True means the test seam has taken the call, so the caller must skip the real effect or sound.
// Without a seam it is false and the real call runs.
bool stubbed(const char* call, _PWORK* p, s32 arg) { return MP_stub != nullptr && MP_stub(call, p, arg); }

// The modulo keeps the index inside the per-player arrays of match_info, whatever ply_no holds.
u8 gidx(const _PWORK* p) { return u8(p->ply_no % MI_PLAYERS); }
MP_EFFECT_WORK& eff_of(const _PWORK* p) { return match_info.mp_eff[gidx(p)]; }
MP_UNION_WORK& union_of(const _PWORK* p) { return match_info.union_work[gidx(p)]; }
f32 frames() { return klvwk.frames_f; }
bool in_play() { return match_mgr.state == MM_STATE_INPLAY; }
bool has_users(u8 team) { return match_info.user_bit[team & 1] != 0; }
bool able(_PWORK* p) { return !MP_chkDamageAction(p); }
bool is_user(const _PWORK* p) { return p->user < MI_USERS; }
u8 off_team() { return match_info.off_tm & 1; }
u8 def_team() { return u8(1 - off_team()); }
_PWORK* main_player(u8 team) { return get_pw(u8(team & 1), match_info.main_pl[team & 1]); }
bool in_hero(const _PWORK* p) { return p->hero_time > 0.0f; }

// The computer level as a row index 0..5 (levels -3..2); any other level reads the level-0 row.
int level_row(u8 team) {
    const int l = ComAiGetLevel(team);
    // Falling back to row 3 keeps every lookup inside its block of six rows: a base of 2238 reads
    // parameters 2238 to 2243.
    return l >= -3 && l <= 2 ? l + 3 : 3;
}

// ---- Effects and sounds ----

u32 eff_play(const char* name, _PWORK* p, const f32* pos) {
    if (stubbed(name, p, 1)) return 0;
    return u32(Replay_EffCreate(name, 0.0f, pos));
}

// The handle may belong to an effect that has already finished, so it is checked before
// destroying. It is zeroed through the reference in all cases, which makes a second call harmless.
void eff_end(u32& h) {
    if (h != 0 && klvEffIsEnable(h)) klvEffDestroy(h);
    h = 0;
}

void se_at(int se, _PWORK* p) {
    if (!stubbed("Se", p, se)) Replay_SeRegistPos(se, p->pos);
}

// Unlike se_at, this returns a handle, so the caller must keep it, with the sound id, to stop the
// sound through se_stop later.
s32 se_start(int se, _PWORK* p) { return stubbed("Se", p, se) ? 0 : Replay_SeRegist(se); }

void se_stop(int se, s32 handle, _PWORK* p) {
    if (!stubbed("SeStop", p, se)) Replay_SeStop(se, handle);
}

void close_at(const char* name, _PWORK* p) {
    const f32 pos[3] = {p->pos[0], p->pos[1], p->pos[2] + CLOSE_HEIGHT};
    u32 h = eff_play(name, p, pos);
    (void)h;  // a closing effect ends by itself
}

// ---- Move records ----

const u8* waza_def(int move) {
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return nullptr;
    return app_wk.waza_tbl2 + 140 * size_t(move);
}
// The low two bits give 0 to 3, which fits the area levels directly and cannot collide with
// SP_NONE.
s32 waza_rank(int move) {
    const u8* d = waza_def(move);
    return d == nullptr ? 0 : s16(get_be16(d)) & 3;
}
u16 waza_flags(int move) {
    const u8* d = waza_def(move);
    return d == nullptr ? 0 : get_be16(d + 134);
}
s32 waza_union(int move) {
    const u8* d = waza_def(move);
    return d == nullptr ? 0 : s16(get_be16(d + 20));
}
// Stored in hundredths: 1250 reads as 12.5, in the units of the player positions.
f32 waza_reach(int move) {
    const u8* d = waza_def(move);
    return d == nullptr ? 0.0f : f32(s16(get_be16(d + 24))) / 100.0f;
}
// k runs from 0 to 9. The ten ids fill bytes 26 to 45, right before the power at byte 46, so a
// larger k would read other fields.
s16 waza_partner(int move, int k) {
    const u8* d = waza_def(move);
    return d == nullptr ? 0 : s16(get_be16(d + 26 + 2 * k));
}
s32 waza_power(int move) {
    const u8* d = waza_def(move);
    return d == nullptr ? 0 : s16(get_be16(d + 46));
}

// Area effect names by the move's flags (0x2 the AMD ring, 0x1 the KS ring) and the level.
struct AREA_NAMES {
    const char* lv[4];
    const char* amd;
    const char* ks;
    const char* close[3];  // kind 1: plain, AMD, KS
    const char* close2[3]; // kind 2
};
const AREA_NAMES kOffArea = {{"DEF_AREA_OF", "DEF_AREA_OF_LV2", "DEF_AREA_OF_LV3", "DEF_AREA_OF_LV4"},
                             "DEF_AREA_OF_AMD",
                             "DEF_AREA_OF_KS",
                             {"DEF_AREA_OF_Close", "DEF_AREA_OF_Close_AMD", "DEF_AREA_OF_Close_KS"},
                             {"DEF_AREA_OF_Break", "DEF_AREA_OF_Break_AMD", "DEF_AREA_OF_Break_KS"}};
const AREA_NAMES kDefArea = {{"DEF_AREA_DF", "DEF_AREA_DF_LV2", "DEF_AREA_DF_LV3", "DEF_AREA_DF_LV4"},
                             "DEF_AREA_DF_AMD",
                             "DEF_AREA_DF_KS",
                             {"DEF_AREA_DF_Close", "DEF_AREA_DF_Close_AMD", "DEF_AREA_DF_Close_KS"},
                             {"DEF_AREA_DF_Break", "DEF_AREA_DF_Break_AMD", "DEF_AREA_DF_Break_KS"}};

// The result indexes close and close2, so 0, 1 and 2 must stay in the order plain, AMD, KS. With
// both bits set, as in flags 3, AMD wins.
int ring_of(int move) {
    const u16 f = waza_flags(move);
    return (f & 0x2) ? 1 : (f & 0x1) ? 2 : 0;
}

// A ring move shows the same area at every level; only plain moves use the level, clamped to the
// four names.
const char* area_name(const AREA_NAMES& a, int move, int level) {
    switch (ring_of(move)) {
    case 1: return a.amd;
    case 2: return a.ks;
    default: return a.lv[level < 0 ? 0 : level > 3 ? 3 : level];
    }
}

// Any other kind, such as 0, plays nothing, so an area can be ended without a closing effect.
void area_close(const AREA_NAMES& a, int move, int kind, _PWORK* p) {
    if (kind == 1) close_at(a.close[ring_of(move)], p);
    if (kind == 2) close_at(a.close2[ring_of(move)], p);
}

// A player's special time starts: any fusion charge stops, the area effect and sound 183.
u32 start_area(_PWORK* p, const AREA_NAMES& a, int move, int level) {
    p->corv_power = 0.0f;
    p->corv_lv = 255;
    MP_EFFECT_WORK& m = eff_of(p);
    if (m.sp_eff_on) {
        eff_end(m.sp_eff);
        m.sp_eff_on = 0;
        se_stop(174, m.sp_se, p);
    }
    const u32 h = eff_play(area_name(a, move, level), p, p->pos);
    se_at(183, p);
    return h;
}

// ---- Hero time ----

void start_hero(_PWORK* p, u8 button_user) {
    p->hero_time = HERO_TIME;
    create_herotime_effect(p);
    MI_clearButton(BTN_HERO, button_user);
}

// The first player of a team who starts hero time: the voice, sound 161 and the gauge.
void start_hero_first(_PWORK* p, u8 team, u8 button_user) {
    start_hero(p, button_user);
    MP_playVoice(p, 20, nullptr);
    if (!stubbed("Se", p, 161)) Replay_SeRegistPos(161, p->pos);
    MI_useTensionGauge(team);
}

// Returns null when user u controls nobody in this team, which is how hero_start passes over the
// other team's users.
_PWORK* user_player(u8 team, u8 u) {
    for (u8 n = 0; n < 11; n++) {
        _PWORK* p = get_pw(team, n);
        if (p != nullptr && p->user == u) return p;
    }
    return nullptr;
}

// For a team with users, the first user whose press counts starts it for all of them. A computer
// team leaves both the moment and the player to calc_ai_hero_time.
void hero_start(u8 team) {
    if (!MI_chkTensionGauge(team, false)) return;
    if (has_users(team)) {
        for (u8 u = 0; u < MI_USERS; u++) {
            _PWORK* p = user_player(team, u);
            if (p == nullptr || !MI_chkButton(BTN_HERO, u) || in_hero(p)) continue;
            start_hero_first(p, team, u);
            // The other users' players join on the same press. They go through start_hero, not
            // start_hero_first, so the voice, the sound and the use of the gauge happen once per
            // team.
            for (u8 v = 0; v < MI_USERS; v++) {
                _PWORK* q = user_player(team, v);
                if (q != nullptr && q != p && !in_hero(q)) start_hero(q, v);
            }
            return;
        }
        // A team with users must not fall through to the computer's decision, even when nobody
        // pressed.
        return;
    }
    _PWORK* p = nullptr;
    if (calc_ai_hero_time(team, &p) && p != nullptr && !in_hero(p)) start_hero_first(p, team, p->user);
}

// The computer team's player nearest the ball (a later member on a tie).
_PWORK* nearest_to_ball(u8 team) {
    _PWORK* best = nullptr;
    f32 bd = 0.0f;
    for (u8 n = 0; n < 11; n++) {
        _PWORK* p = get_pw(team, n);
        if (p == nullptr) continue;
        const f32 dx = p->pos[0] - pwk[1].pos[0], dy = p->pos[1] - pwk[1].pos[1];
        const f32 d = dx * dx + dy * dy;
        if (best == nullptr || d <= bd) {
            best = p;
            bd = d;
        }
    }
    return best;
}

// Moves a computer team's running hero time to its player nearest the ball. Nothing moves, for
// either team, while a computer team has the ball and its main player is already in hero time.
void hero_hand_over() {
    const _PWORK* main = main_player(off_team());
    if (!has_users(off_team()) && main != nullptr && in_hero(main)) return;
    for (u8 t = 0; t < 2; t++) {
        if (has_users(t)) continue;
        // A parameter of 0 turns the hand-over off for that computer level; otherwise it sets the
        // timing of the check.
        const s32 v = MM_getParam(2238 + level_row(t));
        if (v == 0 || !CheckFrameTiming(v)) continue;
        _PWORK* n = nearest_to_ball(t);
        if (n == nullptr || in_hero(n)) continue;
        bool moved = false;
        // Every holder is ended, so several end up as one. If nobody held hero time, `moved` stays
        // false and none is started, because a hand-over must not create hero time without using
        // the gauge.
        for (u8 k = 0; k < 11; k++) {
            _PWORK* q = get_pw(t, k);
            if (q == nullptr || !in_hero(q)) continue;
            MP_endHeroTime(q);
            moved = true;
        }
        if (moved) start_hero(n, 8);
    }
}

// ---- Keeper special time ----

_PWORK* keeper_of(u8 team) {
    for (u8 n = 0; n < 11; n++) {
        _PWORK* p = get_pw(team, n);
        if (p != nullptr && p->field_pos == 0) return p;
    }
    return nullptr;
}

// The first payable keeper move slot from `from` up to 2; -1 none.
int payable_gk_slot(_PWORK* k, int from, int to, int step) {
    for (int s = from; step > 0 ? s <= to : s >= to; s += step) {
        const s32 m = MP_getWazaId(gidx(k), 3, s);
        if (m != 0 && MI_chkGenkiPoint(k, m)) return s;
    }
    return -1;
}

bool gk_fusion_ok(_PWORK* k) {
    return !MI_chkCorvTime(k) && ChkCorvalenGK(k->ply_id) && MI_chkCorvEnable(k) && MI_chkCorvEnableLv(k);
}

// The computer keeper's choice among its payable keeper moves; -1 none.
int cpu_gk_slot(_PWORK* k, u8 team) {
    s32 cand[3][2];
    int n = 0;
    const int row = level_row(team);
    for (int s = 0; s < 3; s++) {
        const s32 m = MP_getWazaId(gidx(k), 3, s);
        if (m == 0 || !MI_chkGenkiPoint(k, m)) continue;
        // The shot's power with a small draw against the keeper's move power and computer power.
        const s32 draw = _MatchRandomi(-10, 10);
        const s32 keeper = waza_power(m) + match_info.sp_shoot.cpu_gk_power;
        // The closer the keeper's power is to the shot's, the higher the estimate; far above
        // counts as low as far below. With a draw of 4, a shot of 300, a keeper sum of 280 and a
        // parameter of 10 it is 100 - 24 + 10 = 86.
        s32 est = 100 - std::abs(draw + match_info.sp_shoot.power - keeper) + MM_getParam(2493 + 3 * row + s);
        est = est < 0 ? 0 : est > 100 ? 100 : est;
        cand[n][0] = s;
        cand[n][1] = est;
        // Insertion by estimate, highest first; equal estimates keep slot order.
        int j = n++;
        while (j > 0 && compare_per(cand[j - 1], cand[j]) > 0) {
            std::swap(cand[j - 1][0], cand[j][0]);
            std::swap(cand[j - 1][1], cand[j][1]);
            j--;
        }
    }
    if (n == 0) return -1;
    // Each pass offers the moves from the best estimate down. An estimate of 99 or 100 passes on
    // any draw, and even 0 passes on a draw of 0. With 0 passes the choice goes straight to the
    // fallback below.
    const s32 passes = MM_getParam(2469 + row);
    for (s32 pass = 0; pass < passes; pass++)
        for (int i = 0; i < n; i++)
            if (_MatchRandomi(0, 99) <= cand[i][1]) return cand[i][0];
    // Fallback when no draw passed: a later entry replaces an earlier one on half of the draws. Of
    // three candidates the last is taken about half the time, the other two about a quarter each.
    int pick = cand[0][0];
    for (int i = 0; i < n; i++)
        if (_MatchRandomi(0, 99) < 50) pick = cand[i][0];
    return pick;
}

// ---- Shoot charge ----

bool goal_state() {
    return match_mgr.state == MM_STATE_GOAL || (match_mgr.state == MM_STATE_STOPPAGE && match_mgr.next_state == MM_STATE_GOAL);
}
// Relies on the states from MM_STATE_FULLTIME to MM_STATE_FORCEDEND being consecutive; a state
// added between them is taken in as well.
bool after_play_state() { return match_mgr.state >= MM_STATE_FULLTIME && match_mgr.state <= MM_STATE_FORCEDEND; }
bool pass_act(const _PWORK* p) { return p->act == 1 || p->act == 2 || p->act == 4; }

// The row is 0 for a team with users and 1 for a team without, whatever the names suggest; the
// column is the shoot level 0 to 5.
const char* const kStockNames[2][6] = {
    {"EFF_Ball_Stock1", "EFF_Ball_Stock2", "EFF_Ball_Stock3", "EFF_Ball_Stock_loop", "EFF_Ball_Stock_loop_LV2",
     "EFF_Ball_Stock_loop_LV3"},
    {"EFF_Ball_Stock1_2p", "EFF_Ball_Stock2_2p", "EFF_Ball_Stock3_2p", "EFF_Ball_Stock_loop_2p",
     "EFF_Ball_Stock_loop_LV2_2p", "EFF_Ball_Stock_loop_LV3_2p"},
};

// The sound id is read back from the work because it differs by level: 113 below level 3, 171 to
// 173 from there on.
void stop_shoot_effect(_PWORK* p, MP_EFFECT_WORK& m) {
    if (!m.shoot_eff_on) return;
    eff_end(m.shoot_eff);
    m.shoot_eff_on = 0;
    se_stop(m.shoot_se_id, m.shoot_se, p);
}

// From 3.0 on, hero time no longer changes the speed. Computer levels have three parameters each:
// level -1 is row 2, so in hero time below 3.0 it reads 2244 + 6 + 1 = 2251.
s32 shoot_speed(_PWORK* p) {
    const bool full = p->shoot_power >= 3.0f;
    if (has_users(p->team)) return MM_getParam(full ? 2065 : in_hero(p) ? 2064 : 2063);
    return MM_getParam(2244 + 3 * level_row(p->team) + (full ? 2 : in_hero(p) ? 1 : 0));
}

// ---- Union ----

f32 dist2(const _PWORK* a, const _PWORK* b) {
    const f32 dx = a->pos[0] - b->pos[0], dy = a->pos[1] - b->pos[1];
    return dx * dx + dy * dy;
}

// Id 0 marks an unused entry and is skipped, so it cannot match a player.
bool listed_partner(const _PWORK* t, int move) {
    for (int k = 0; k < 10; k++) {
        const s16 id = waza_partner(move, k);
        if (id != 0 && ChkPlyIDIsSame(t->ply_id, id, 1)) return true;
    }
    return false;
}

// Whether S is ready for its union move; its partners into `out`, their count into `num`.
bool union_ready(_PWORK* s, s32 move, _PWORK** out, int* num) {
    *num = 0;
    // The move's count includes the shooter: 3 asks for two partners, while 0 or 1 asks for none
    // and is ready at once with `num` at 0.
    const s32 need = waza_union(move) - 1;
    if (need <= 0) return true;
    if (need > 3) return false;  // more partners than a union shoot can hold
    const f32 r = waza_reach(move);
    const bool fusion_move = (waza_flags(move) & 0x3) != 0;
    for (u8 n = 0; n < 11 && *num < need; n++) {
        _PWORK* t = get_pw(s->team, n);
        if (t == nullptr || t == s || t->off_sp_time != SP_NONE) continue;
        if (ChkPlyIDIsSame(t->ply_id, s->ply_id, 0)) continue;
        bool same = false;
        // The same player must not fill two partner places, so an id equal to one already chosen
        // is refused.
        for (int k = 0; k < *num; k++) same = same || ChkPlyIDIsSame(t->ply_id, out[k]->ply_id, 0);
        if (same || !listed_partner(t, move)) continue;
        if (MI_chkCorvTime(t) && fusion_move) continue;
        // Every partner must be able to pay for the move himself. The reach is squared to match
        // dist2, so a reach of 12.5 allows up to 156.25.
        if (!MI_chkGenkiPoint(t, move) || dist2(t, s) > r * r) continue;
        out[(*num)++] = t;
    }
    return *num == need;
}

// Without partners there is just the loop effect; with them a change effect plays as well. A move
// for three players has two partners and shows the LV5_ptnr loop with the Union3 change.
void start_union_display(_PWORK* p, int partners) {
    MP_EFFECT_WORK& m = eff_of(p);
    eff_end(m.union_eff);
    eff_end(m.misc_eff);
    if (partners == 0) {
        m.union_eff = eff_play("EFF_Ball_Stock_loop_LV5", p, p->pos);
    } else {
        m.union_eff = eff_play(partners == 1 ? "EFF_Ball_Stock_loop_LV4_ptnr" : "EFF_Ball_Stock_loop_LV5_ptnr", p, p->pos);
        m.misc_eff = eff_play(partners == 1 ? "EFF_Ball_Stock_change_Union2" : "EFF_Ball_Stock_change_Union3", p, p->pos);
    }
    se_at(179, p);
    // The id is kept beside the handle so that MP_endUnionShoot can stop the sound even when the
    // handle is 0.
    m.union_se_id = 180;
    m.union_se = se_start(180, p);
    MP_setFallOff(p, 4);
}

// ---- Fusion charge ----

bool corv_reset_state(const _PWORK* p) {
    const s32 a = p->act;
    const s32 s = match_info.mi_state;
    if (s != MI_STATE_DRIBBLE && s != MI_STATE_PASS && s != MI_STATE_LONGPASS) return true;
    if (p->off_sp_time != SP_NONE || p->def_sp_time != SP_NONE) return true;
    if (p->shoot_power > 0.0f) return true;
    return MP_chkDamageAction(const_cast<_PWORK*>(p)) || (a >= 20 && a <= 26) || pass_act(p);
}

}  // namespace

// ---- Hero time ----

void chk_hero_time() {
    if (!in_play()) return;
    // 1.
    for (u8 t = 0; t < 2; t++) hero_start(t);
    // 2.
    hero_hand_over();
    // 3.
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        if (in_hero(p) && MI_getTensionGauge(p->team, false) == 0) MP_endHeroTime(p);
    }
}

// User 0, 2 and 3 have their own colours by name; everybody else, computer players included, gets
// HEROTIME_P2. A running effect is ended first, so calling again replaces it. Fall-off light 0
// belongs to hero time, 1 to 3 to the shoot levels and 4 to the union.
void create_herotime_effect(_PWORK* p) {
    static const char* const kNames[4] = {"HEROTIME_P1", "HEROTIME_P2", "HEROTIME_P3", "HEROTIME_P4"};
    MP_EFFECT_WORK& m = eff_of(p);
    eff_end(m.hero_eff);
    m.hero_eff = eff_play(kNames[p->user == 0 ? 0 : p->user == 2 ? 2 : p->user == 3 ? 3 : 1], p, p->pos);
    MP_setFallOff(p, 0);
}

// The guard makes this harmless for a player without hero time, so callers need not check first.
void MP_endHeroTime(_PWORK* p) {
    if (!in_hero(p)) return;
    p->hero_time = -1.0f;
    eff_end(eff_of(p).hero_eff);
    MP_clearFallOff(p, 0);
}

// ---- Offense special time ----

void chk_off_sp_time() {
    if (!in_play()) return;
    // 1.
    if (match_info.mi_state == MI_STATE_DRIBBLE) {
        _PWORK* h = main_player(off_team());
        // A shoot charge at level 3 or above, or a running union, keeps the area from starting.
        // energy_shoot_power does the reverse and holds the charge below level 3 while an area
        // runs, if that level has a move.
        if (h != nullptr && MI_chkVelkorState(h) && h->shoot_lv < 3 && !union_of(h).union_on && h->off_sp_time == SP_NONE &&
            able(h)) {
            const s32 m = MP_getWazaId(gidx(h), 1, 0);
            if (m != 0 && MI_chkGenkiPoint(h, m)) {
                bool go;
                if (is_user(h)) {
                    go = MI_chkButton(BTN_SP_TIME, h->user);
                    // The press must be cleared here: the loop below tests the same button and
                    // would end the area in the same call.
                    if (go) MI_clearButton(BTN_SP_TIME, h->user);
                } else {
                    go = calc_ai_sp_offense(h);
                }
                if (go) start_off_sp_time(h, waza_rank(m));
            }
        }
    }
    // 3.
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        if (p->off_sp_time == SP_NONE) continue;
        // Sound 224 marks an area that ends because this no longer holds, 223 one that the user
        // ends himself.
        const bool holds = p == main_player(off_team()) && match_info.mi_state == MI_STATE_DRIBBLE && MI_chkVelkorPoint(p);
        if (!holds) {
            se_at(224, p);
            MP_endOffSpTime(p, 1);
        } else if (is_user(p) && MI_chkButton(BTN_SP_TIME, p->user)) {
            MI_clearButton(BTN_SP_TIME, p->user);
            se_at(223, p);
            MP_endOffSpTime(p, 1);
        }
    }
}

void start_off_sp_time(_PWORK* p, int level) {
    const s32 m = MP_getWazaId(gidx(p), 1, 0);
    const u32 h = start_area(p, kOffArea, m, level);
    MP_EFFECT_WORK& e = eff_of(p);
    eff_end(e.off_area_eff);
    e.off_area_eff = h;
    // Clamped to 3 because 4 would read as SP_NONE and the area would count as not running.
    p->off_sp_time = u8(level < 0 ? 0 : level > 3 ? 3 : level);
}

// The early return keeps the closing effect from playing again for a player whose area is already
// over.
void MP_endOffSpTime(_PWORK* p, int kind) {
    if (p->off_sp_time == SP_NONE) return;
    p->off_sp_time = SP_NONE;
    eff_end(eff_of(p).off_area_eff);
    area_close(kOffArea, MP_getWazaId(gidx(p), 1, 0), kind, p);
}

void clear_off_after_sp_time(_PWORK* p) {
    p->act_tm2 = 0.0f;
    match_info.off_after[gidx(p)] = 0;
    eff_end(eff_of(p).sustain_eff);
}

// ---- Defense special time ----

void chk_def_sp_time() {
    if (!in_play()) return;
    const u8 d = def_team();
    // 1.
    for (u8 n = 0; n < 11; n++) {
        _PWORK* p = get_pw(d, n);
        if (p == nullptr || !MI_chkVelkorState(p) || p->def_sp_time != SP_NONE || p->gk_sp_time != SP_NONE || !able(p)) continue;
        const s32 m = MP_getWazaId(gidx(p), 2, 0);
        if (m == 0 || !MI_chkGenkiPoint(p, m)) continue;
        bool go;
        if (is_user(p)) {
            go = MI_chkButton(BTN_SP_TIME, p->user);
            // Cleared at once, since the loop below takes the same button as the wish to end the
            // area.
            if (go) MI_clearButton(BTN_SP_TIME, p->user);
        } else {
            go = calc_ai_sp_defense(p);
            if (go) MP_playVoice(p, 6, nullptr);
        }
        if (go) start_def_sp_time(p, waza_rank(m));
    }
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        if (p->def_sp_time == SP_NONE) continue;
        // 2.
        if ((p->team == off_team() && match_info.mi_state != MI_STATE_FREE) || !MI_chkVelkorPoint(p)) {
            se_at(224, p);
            MP_endDefSpTime(p, 1);
            continue;
        }
        if (is_user(p) && MI_chkButton(BTN_SP_TIME, p->user)) {
            MI_clearButton(BTN_SP_TIME, p->user);
            se_at(223, p);
            MP_endDefSpTime(p, 1);
            continue;
        }
        // 3.
        if (p->def_sp_tm >= 0.0f) {
            p->def_sp_tm -= frames();
            if (p->def_sp_tm < 0.0f) p->def_sp_tm = -1.0f;
        }
        if (p->def_sp_tm == -1.0f) {
            const int row = level_row(p->team);
            const s32 l = MM_getParam(2559 + row);
            // A draw of 0 restarts the timer with the length for the computer level; an `l` of 0
            // turns these restarts off.
            if (l != 0 && _MatchRandomi(0, l) == 0) p->def_sp_tm = f32(MM_getParam(2565 + row));
        }
    }
}

void start_def_sp_time(_PWORK* p, int level) {
    const s32 m = MP_getWazaId(gidx(p), 2, 0);
    const u32 h = start_area(p, kDefArea, m, level);
    MP_EFFECT_WORK& e = eff_of(p);
    eff_end(e.def_area_eff);
    e.def_area_eff = h;
    p->def_sp_time = u8(level < 0 ? 0 : level > 3 ? 3 : level);
    p->def_sp_tm = -1.0f;
}

// The timer is reset before the guard, so it goes back to -1 even for a player with no area
// running.
void MP_endDefSpTime(_PWORK* p, int kind) {
    p->def_sp_tm = -1.0f;
    if (p->def_sp_time == SP_NONE) return;
    p->def_sp_time = SP_NONE;
    eff_end(eff_of(p).def_area_eff);
    area_close(kDefArea, MP_getWazaId(gidx(p), 2, 0), kind, p);
}

// ---- Keeper special time ----

void chk_gk_sp_time() {
    if (!in_play() || match_mgr.gk_waza_flag != 0) return;
    const u8 d = def_team();
    _PWORK* k = keeper_of(d);
    if (k == nullptr || !match_mgr.waza_after || k->def_sp_time != SP_NONE || k->gk_sp_time != SP_NONE) return;
    if (MI_chkSide(d, 2, k->pos[1], 0.0f) || match_info.mi_state != MI_STATE_WAZASHOOT) return;
    if (!(k->area & PW_AREA_ATTR30) || !able(k)) return;
    int slot;
    if (has_users(d)) {
        // A user's keeper opens with the lowest payable slot; MP_playGkWazaUser changes the choice
        // afterwards.
        slot = payable_gk_slot(k, 0, 2, 1);
    } else {
        // This must come before cpu_gk_slot, which adds it to each move's power. Slot 3, the
        // fusion keeper move, is taken first if the computer wants it.
        match_info.sp_shoot.cpu_gk_power = calc_ai_sp_gk_power(d);
        slot = calc_ai_corvalen_keeper(k) ? 3 : cpu_gk_slot(k, d);
    }
    if (slot >= 0) start_gk_sp_time(k, slot);
}

// Also used to change a running choice. The mashing of all users goes back to 0, so power gathered
// for one move is not carried to the next, and the old area ends with kind 0, without a closing
// effect.
void start_gk_sp_time(_PWORK* p, int slot) {
    for (f32& w : match_mgr.mp_work) w = 0.0f;
    p->gk_waza_power = 0.0f;
    MP_endGkSpTime(p, 0);
    p->gk_sp_time = u8(slot < 0 ? 0 : slot > 3 ? 3 : slot);
    static const char* const kNames[3] = {"DEF_AREA_GK", "DEF_AREA_GK_LV2", "DEF_AREA_GK_LV3"};
    MP_EFFECT_WORK& e = eff_of(p);
    eff_end(e.gk_area_eff);
    // There are three effects for four slots, so the fusion slot 3 shows the same one as slot 2.
    e.gk_area_eff = eff_play(kNames[p->gk_sp_time >= 2 ? 2 : p->gk_sp_time], p, p->pos);
    se_at(183, p);
}

void MP_endGkSpTime(_PWORK* p, int kind) {
    if (p->gk_sp_time == SP_NONE) return;
    p->gk_sp_time = SP_NONE;
    eff_end(eff_of(p).gk_area_eff);
    if (kind == 1) close_at("DEF_AREA_GK_Close", p);
    if (kind == 2) close_at("DEF_AREA_GK_Break", p);
}

// The user in stop_waza chooses the move with up and down, while all users of the defending team
// add power by mashing. The choice comes first, so presses in the same call count for the new
// move.
void MP_playGkWazaUser() {
    const u8 d = def_team();
    _PWORK* k = keeper_of(d);
    const u8 u = match_mgr.stop_waza;
    if (k != nullptr) {
        const int g = k->gk_sp_time;
        int to = -1;
        if (MI_chkButton(BTN_GK_UP, u)) {
            MI_clearButton(BTN_GK_UP, u);
            // Goes to the next payable slot above: from 0 with slot 1 too dear it goes to 2. When
            // none is left, the next line tries the fusion move, and from 3 nothing changes.
            to = g == SP_NONE ? payable_gk_slot(k, 0, 2, 1) : g >= 2 ? -1 : payable_gk_slot(k, g + 1, 2, 1);
            if (to < 0 && g != 3 && gk_fusion_ok(k)) to = 3;
            if (to >= 0 && to != g) start_gk_sp_time(k, to);
        } else if (MI_chkButton(BTN_GK_DOWN, u)) {
            MI_clearButton(BTN_GK_DOWN, u);
            // From none the first step down is the fusion keeper move, when he has one.
            to = g == SP_NONE && !gk_fusion_ok(k) ? payable_gk_slot(k, 2, 0, -1) : payable_gk_slot(k, g - 1, 0, -1);
            if (to >= 0) {
                start_gk_sp_time(k, to);
            } else {
                se_at(223, k);
                MP_endGkSpTime(k, 1);
            }
        }
    }
    // The mashing of every user of the defending team.
    f32 sum = 0.0f;
    // The first defending user has his own step and limit, whether or not he presses; the rest
    // share the lower-numbered pair. A step parameter of 20 adds 0.02 per call with the button on,
    // and the limit holds for each user, not for the sum.
    bool first = true;
    for (u8 v = 0; v < MI_USERS; v++) {
        if (!(match_info.user_bit[d] & (1u << v))) continue;
        if (MI_chkButton(BTN_GK_MASH, v)) {
            const f32 add = f32(MM_getParam(first ? 2074 : 2073)) / GK_POWER_SCALE;
            const f32 cap = f32(MM_getParam(first ? 2072 : 2071)) / GK_POWER_SCALE;
            match_mgr.mp_work[v] = std::min(cap, match_mgr.mp_work[v] + add);
        }
        sum += match_mgr.mp_work[v];
        first = false;
    }
    if (k == nullptr) return;
    // Rising past a threshold bursts the flame beside the choice, with its sound, once a frame.
    static const f32 kBursts[] = {0.06f, 0.36f, 0.54f, 0.72f, 0.90f};
    // Read after the choice above, which may have set it to 0; after a change of move the same
    // thresholds can burst again.
    const f32 before = k->gk_waza_power;
    k->gk_waza_power = sum;
    for (f32 t : kBursts) {
        // Going from 0.30 to 0.60 passes both 0.36 and 0.54 but bursts once, because of the break.
        if (before < t && sum >= t) {
            match_disp_gk_waza_ef();
            se_start(275, k);
            break;
        }
    }
}

void MP_resetGkWazaPower() {
    for (int i = 0; i < MI_PLAYERS; i++) get_pw(u8(i))->gk_waza_power = 0.0f;
    for (f32& w : match_mgr.mp_work) w = 0.0f;
}

// ---- Shoot charge ----

f32 MP_getShootPower(_PWORK* p) {
    const f32 v = p->shoot_power - f32(p->shoot_lv);
    return v < 0.0f ? 0.0f : v > 0.9f ? 0.9f : v;
}
s32 MP_getShootLevel(_PWORK* p) { return p->shoot_lv; }
bool MP_chkShootPowerCharge(_PWORK* p) { return p->shoot_power > 0.0f; }

// All three shoot lights are cleared, since any of them may be lit. A running union is not ended
// here; union_shoot_calc does so once the power is below full.
void MP_resetShootPower(_PWORK* p) {
    MP_EFFECT_WORK& m = eff_of(p);
    p->shoot_power = 0.0f;
    p->shoot_lv = 0;
    stop_shoot_effect(p, m);
    m.shoot_eff_low = 0;
    MP_clearFallOff(p, 1);
    MP_clearFallOff(p, 2);
    MP_clearFallOff(p, 3);
}

// Everyone but the charging main player is reset in each call, so losing the ball, passing or
// dropping the request ends the charge with no further code. After the match the charges are left
// as they are.
void calc_shoot_power() {
    if (after_play_state()) return;
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        if (goal_state()) {
            MP_resetShootPower(p);
            continue;
        }
        if (p->act == 3) continue;  // the shot keeps its charge
        if (match_info.mi_state != MI_STATE_DRIBBLE || pass_act(p) || p != main_player(off_team()) ||
            !(p->act_req & SHOOT_REQUEST)) {
            MP_resetShootPower(p);
            continue;
        }
        if (is_user(p)) {
            const u8 u = p->user;
            // The reset press also drops the fusion charge. The charge button is still tested
            // afterwards, so holding it begins a new charge from 0 in the same call.
            if (MI_chkButton(BTN_SHOOT_RESET, u)) {
                MP_resetShootPower(p);
                MI_clearButton(BTN_SHOOT_RESET, u);
                MP_resetCorvPower(p);
            }
            if (MI_chkButton(BTN_SHOOT_CHARGE, u)) energy_shoot_power(p);
            else if (!MI_chkButton(BTN_KEEP_CHARGE, u)) MP_resetShootPower(p);
            MI_clearButton(BTN_CHARGE_CLEAR, u);
        } else if (calc_ai_shoot_collect(p)) {
            energy_shoot_power(p);
        } else {
            MP_resetShootPower(p);
        }
    }
}

void energy_shoot_power(_PWORK* p) {
    match_mgr.power_charging = 1;
    const f32 s = f32(shoot_speed(p));
    // A speed of 100 adds 0.1 per frame, so one level takes 10 frames and the full 6.0 takes 60.
    p->shoot_power = std::min(SHOOT_MAX, p->shoot_power + frames() * 0.1f * s / 100.0f);
    int l = std::min(5, int(p->shoot_power));
    bool allowed = false;
    if (l >= 3) {
        allowed = true;
        const s32 m = MP_getWazaId(gidx(p), 0, l - 3);
        // Levels 3, 4 and 5 need the shoot moves in slots 0, 1 and 2. If such a move exists but
        // cannot be used now, the power is set just below the level: 3.0 goes back to 2.9 and `l`
        // to 2. The next call tries again, so the charge waits there. A slot without a move does
        // not hold it back.
        if (m != 0 && (p->off_sp_time != SP_NONE || !MI_chkVelkorState(p) || !MI_chkGenkiPoint(p, m))) {
            p->shoot_power = f32(l) - 0.1f;
            l--;
            allowed = false;
        }
    }
    const MP_EFFECT_WORK& e = eff_of(p);
    // The effect is renewed when none runs, when the level changes, or when a level of 3 or more
    // is first allowed. shoot_eff_low is set once such a level has been shown, despite its name. A
    // held-back charge at 3 or above keeps the effect it has.
    if (!e.shoot_eff_on || (l != p->shoot_lv && (l < 3 || allowed)) || (allowed && !e.shoot_eff_low)) {
        // While a union runs, its own loop effect is shown instead, but the level is still stored.
        if (!union_of(p).union_on) set_shoot_effect(p, l);
        p->shoot_lv = u8(l);
    }
}

// Below level 3 just the effect is swapped and sound 113 plays on from level to level. From 3 on
// the old sound stops first: level 4 lights fall-off 2, plays sound 177 once and loops sound 172.
void set_shoot_effect(_PWORK* p, int level) {
    MP_EFFECT_WORK& m = eff_of(p);
    const int cpu = has_users(p->team) ? 0 : 1;
    level = level < 0 ? 0 : level > 5 ? 5 : level;
    if (level < 3) {
        if (!m.shoot_eff_on) {
            m.shoot_se_id = 113;
            m.shoot_se = se_start(113, p);
        }
        eff_end(m.shoot_eff);
    } else {
        stop_shoot_effect(p, m);
    }
    m.shoot_eff = eff_play(kStockNames[cpu][level], p, p->pos);
    m.shoot_eff_on = 1;
    if (level >= 3) {
        MP_setFallOff(p, u32(level - 2));
        se_at(176 + level - 3, p);
        m.shoot_se_id = 171 + level - 3;
        m.shoot_se = se_start(m.shoot_se_id, p);
        m.shoot_eff_low = 1;
    }
}

// ---- Union ----

void union_shoot_calc() {
    _PWORK* ready = nullptr;
    s32 move = 0;
    _PWORK* partners[3] = {nullptr, nullptr, nullptr};
    int num = 0;
    for (u8 t = 0; t < 2 && ready == nullptr; t++)
        for (u8 n = 0; n < 11 && ready == nullptr; n++) {
            _PWORK* s = get_pw(t, n);
            // The whole part is above 5 only at the full charge of 6.0, so a shooter who has just
            // reached level 5 is not ready yet.
            if (s == nullptr || int(s->shoot_power) <= 5 || s->off_sp_time != SP_NONE || !MI_chkVelkorState(s)) continue;
            const s32 u = union_of(s).union_waza;
            if (u == 0 || !MI_chkGenkiPoint(s, u)) continue;
            if (union_ready(s, u, partners, &num)) {
                ready = s;
                move = u;
            }
        }
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        if (p != ready) MP_endUnionShoot(p);
    }
    if (ready == nullptr) return;
    MP_UNION_WORK& w = union_of(ready);
    // The display starts only when the move is new, so effects and sounds do not restart in each
    // call. The partners are written anew every time, with null in the places beyond `num`.
    const bool was_on = w.union_on == move;
    w.union_on = move;
    for (int k = 0; k < 3; k++) w.union_pw[k] = k < num ? partners[k] : nullptr;
    if (!was_on) start_union_display(ready, num);
}

void MP_endUnionShoot(_PWORK* p) {
    MP_UNION_WORK& u = union_of(p);
    if (!u.union_on) return;
    u.union_on = 0;
    MP_EFFECT_WORK& m = eff_of(p);
    eff_end(m.union_eff);
    if (m.union_se != 0 || m.union_se_id != 0) {
        se_stop(m.union_se_id, m.union_se, p);
        m.union_se = 0;
    }
    MP_clearFallOff(p, 4);
}

// ---- Fusion charge ----

s8 MP_getCorvLevel(_PWORK* p) {
    if (!MI_chkCorvEnable(p)) return -2;
    const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(p->ply_id, p->side);
    const u32 f = d != nullptr ? u32(d->flags) : 0;
    const f32 c = p->corv_power;
    if (GetCorvalenData(p->ply_id, 1) != nullptr && (f & PLYDEF_CORV_LV)) {
        if (c >= f32(MM_getParam(2646))) return 1;
        // Without PLYDEF_CORV_STAGE2 this step is skipped: the level stays -1 past parameter 2645
        // and goes straight to 1 at 2646.
        if (c >= f32(MM_getParam(2645)) && (f & PLYDEF_CORV_STAGE2)) return 0;
        if (c >= f32(MM_getParam(2644))) return -1;
        return -2;
    }
    if (c >= f32(MM_getParam(2645))) return 0;
    if (c >= f32(MM_getParam(2644))) return -1;
    return -2;
}

// Clears the charge even when no effect runs; the effect and sound 174 are stopped only under the
// flag, so repeated calls do not stop the sound again.
void MP_resetCorvPower(_PWORK* p) {
    p->corv_power = 0.0f;
    p->corv_lv = 255;
    MP_EFFECT_WORK& m = eff_of(p);
    if (m.sp_eff_on) {
        eff_end(m.sp_eff);
        m.sp_eff_on = 0;
        se_stop(174, m.sp_se, p);
    }
}

// Players who cannot fuse, or who are already in fusion time, are reset in each call. For users
// the order of the button tests decides: reset, early fire, cancel, charge, then hold.
void calc_corv_power() {
    if (after_play_state()) return;
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        if (goal_state() || !MI_chkCorvEnable(p) || MI_chkCorvTime(p)) {
            MP_resetCorvPower(p);
            continue;
        }
        if (p->act == 3) continue;  // a shot keeps the charge
        if (corv_reset_state(p)) {
            MP_resetCorvPower(p);
            continue;
        }
        if (is_user(p)) {
            const u8 u = p->user;
            if (MI_chkButton(BTN_CORV_RESET, u)) {
                MP_resetCorvPower(p);
                MI_clearButton(BTN_CORV_RESET, u);
            } else if (MI_chkButton(BTN_CORV_FIRE, u) && MP_getCorvLevel(p) < 0) {
                MP_resetCorvPower(p);
                MI_clearButton(BTN_CORV_CHARGE, u);
                MI_clearButton(BTN_CORV_FIRE, u);
            } else if (MI_chkButton(BTN_CORV_CANCEL_A, u) || MI_chkButton(BTN_CORV_CANCEL_B, u) ||
                       MI_chkButton(BTN_CORV_CANCEL_C, u)) {
                MP_resetCorvPower(p);
            } else if (MI_chkButton(BTN_CORV_CHARGE, u)) {
                energy_corv_power(p);
            } else if (!MI_chkButton(BTN_CORV_FIRE, u)) {
                MP_resetCorvPower(p);
            }
            MI_clearButton(BTN_CHARGE_CLEAR, u);
        } else if (calc_ai_corvalen_collect(p)) {
            energy_corv_power(p);
        } else {
            MP_resetCorvPower(p);
        }
    }
}

// The power counts frames up to 600. The level is read before and after the addition, so the
// effect changes just when a threshold is crossed, or when none is running yet.
void energy_corv_power(_PWORK* p) {
    match_mgr.power_charging = 1;
    const s8 before = MP_getCorvLevel(p);
    p->corv_power = std::min(CORV_MAX, p->corv_power + frames());
    const s8 l = MP_getCorvLevel(p);
    if (l != before || !eff_of(p).sp_eff_on) set_corv_effect(p, l);
}

void set_corv_effect(_PWORK* p, int level) {
    MP_EFFECT_WORK& m = eff_of(p);
    // Going from drawing in to ready ends the loop effect and its sound 174 here, before the new
    // effect starts.
    if (level <= 0 && m.sp_eff_on) {
        eff_end(m.sp_eff);
        m.sp_eff_on = 0;
        se_stop(174, m.sp_se, p);
    }
    const char* name = level == -1 ? "CND_Mix_Drawing" : level == 0 ? "IND_Mix_OK" : level == 1 ? "IND_Mix_OK_Lv2" : nullptr;
    // Level -2 has no effect of its own, so below the first threshold the call leaves nothing
    // running and sp_eff_on stays 0.
    if (name == nullptr) return;
    // The height is fixed just above 0 and does not follow the player's own height.
    const f32 pos[3] = {p->pos[0], p->pos[1], 0.05f};
    eff_end(m.sp_eff);
    m.sp_eff = eff_play(name, p, pos);
    m.sp_eff_on = 1;
    if (level == -1) m.sp_se = se_start(174, p);
}
