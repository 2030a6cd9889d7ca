// Gauges: stamina, GP (genki point), the Velkor point with its marks, and each side's tension, with
// the display timers of a change.
#include <cstring>

#include "app/sound.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/ainpc.h"
#include "match/assist_system.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "platform/endian.h"

namespace {

constexpr f32 STAMINA_FULL = 300.0f;
constexpr int WAZA_FREE = 407;  // the move that never costs GP

f32 step() { return klvwk.frames_f; }
bool in_play() { return match_mgr.state == MM_STATE_INPLAY; }

u32 def_flags(const _PWORK* p) {
    const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(p->ply_id, p->side);
    return d != nullptr ? u32(d->flags) : 0;
}
bool fused(const _PWORK* p) { return (def_flags(p) & PLYDEF_CORV_ON) != 0; }
bool out_of_sp_time(const _PWORK* p) { return p->off_sp_time == 4 && p->def_sp_time == 4; }
s32 velkor_max() { return MM_getParam(2061); }

// Word k of the player's 96-byte record.
s32 prec_word(const _PWORK* p, int k) { return p->prec96 != nullptr ? s32(get_be32(p->prec96 + 4 * k)) : 0; }

// A game parameter by the team's computer level -3..2 from a first index.
s32 by_level(u8 team, int first) {
    // The clamped level becomes an offset from 0 to 5: with first 2451, level 0 reads parameter
    // 2454, and a level of 5 reads the same as level 2, parameter 2456.
    int l = ComAiGetLevel(team);
    if (l < -3) l = -3;
    if (l > 2) l = 2;
    return MM_getParam(first + l + 3);
}

void reset_use(int i) {
    MATCH_INFO& mi = match_info;
    mi.stamina_use[0][i] = mi.stamina_use[2][i] = mi.stamina_use[3][i] = mi.stamina_use[4][i] = 0;
    mi.stamina_use[1][i] = 1;
}

bool own_area(const _PWORK* p) { return MI_chkSide(p->team, 3, p->pos[1], 0.0f) && (p->area & 0x20); }

// Move cost and kind: the kind record's word 0 and its halfword at byte 94.
s32 waza_kind(int id) {
    if (app_wk.waza_tbl == nullptr || id <= 0 || id >= app_wk.waza_num) return -1;
    return s32(get_be32(app_wk.waza_tbl + 100 * id));
}
s32 waza_cost(const _PWORK* p, int id) {
    if (id == WAZA_FREE || fused(p) || app_wk.waza_tbl == nullptr || id <= 0 || id >= app_wk.waza_num) return 0;
    // A move of kind 3 is free while the Velkor gauge is full, so the answer changes once those
    // points are spent. Calls that check and then charge the same move need the same gauge value
    // to agree.
    if (waza_kind(id) == 3 && MI_getPlInfo(p)->velkor >= velkor_max()) return 0;
    return s16(get_be16(app_wk.waza_tbl + 100 * id + 94));
}

// The Velkor item effect of a player ends.
void end_velkor_item(_PWORK* p) {
    if (MATCH_SETTING_PLAYER* r = p->side < 2 ? MatchSetting_GetPlayerInfo(p->side, p->ply_id) : nullptr)
        r->item_flags = u8(r->item_flags & ~0x02);
    match_info.player_param[p->ply_no % MI_PLAYERS].velkor_item = 0;
}

void end_mark(u8& on, u32& h) {
    if (on && h != 0 && klvEffIsEnable(h)) klvEffDestroy(h);
    h = 0;
    on = 0;
}

// The interpolated display amount of a use timer.
bool use_time(f32 t, s32 from, s32 cur, s32 max, int* shown) {
    // The shown value starts at the current one plus the spent amount and slides down to the
    // current one as the timer falls. With 60 spent, 100 left and a timer of 75, the extra is 60 *
    // 45 / 90 = 30, so 130 is shown. From 30 down the true value stands, and the call still
    // returns true.
    if (!(t > 0.0f)) return false;
    s32 amount = 0;
    if (t >= 120.0f) amount = from;
    else if (t > 30.0f) amount = s32(f32(from) * (t - 30.0f) / 90.0f);
    s32 v = cur + amount;
    if (v < 0) v = 0;
    if (v > max) v = max;
    if (shown != nullptr) *shown = v;
    return true;
}

}  // namespace

// ---- Stamina ----

void MI_iniStamina(bool keep) {
    for (int s = 0; s < 2; s++) {
        const PLAYER_DEF* defs = PlyDefSideList(s);
        if (defs == nullptr) continue;
        for (int i = 0; i < 16; i++) {
            if (defs[i].ply_id == 0) continue;
            if (!keep || (u32(defs[i].flags) & PLYDEF_RESERVE)) match_info.pl_info[s][i].stamina = STAMINA_FULL;
        }
    }
    for (int i = 0; i < MI_PLAYERS; i++) reset_use(i);
}

void MI_iniGkStamina() {
    for (int t = 0; t < 2; t++) {
        _PWORK* k = get_gk_pw(u8(t));
        if (k == nullptr) continue;
        MI_getPlInfo(k)->stamina = STAMINA_FULL;
        reset_use(k->ply_no % MI_PLAYERS);
    }
}

// Consumes the requests left by MI_useStamina: they are reset at the end of a pass, so a dash has
// to be requested again for the next one. Out of play the function returns before that reset, and
// the requests stay pending.
void MI_calStamina() {
    if (!in_play()) return;
    MATCH_INFO& mi = match_info;
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        f32& st = MI_getPlInfo(p)->stamina;
        // 1.
        const bool active = (st > 0.0f && mi.stamina_use[0][i] && mi.stamina_use[1][i]) || mi.stamina_use[4][i];
        if (active) {
            // 2.
            const f32 before = st;
            // The two parameter costs are taken whole per pass, whereas the plain drain scales
            // with the frame step: at step 1 a full gauge lasts 600 passes.
            if (mi.stamina_use[2][i]) st -= f32(MM_getParam(2095));
            else if (mi.stamina_use[3][i]) st -= f32(MM_getParam(2096));
            else st -= 0.5f * step();
            // Emptying on request overrides whatever was subtracted above. Otherwise reaching zero
            // drops the gauge to -300, which works as a lockout: a dash request has no effect
            // until recovery has brought the gauge above zero.
            if (mi.stamina_use[4][i]) st = -f32(MM_getParam(2097));
            else if (before > 0.0f && st <= 0.0f) st = -STAMINA_FULL;
        } else if (st > 0.0f) {
            // 3.
            st += 0.1f * step();
        } else {
            const f32 rate = p->field_pos == 0 && own_area(p) ? step() * f32(MM_getParam(2094)) / 1000.0f : step();
            st += rate;
            // Recovery from exhaustion ends in one leap: at a rate of 1 the gauge climbs from -300
            // to 0 in 300 passes, and the next one takes it above zero and straight to full.
            if (st > 0.0f) st = STAMINA_FULL;
        }
        if (st > STAMINA_FULL) st = STAMINA_FULL;
        // 4.
        reset_use(i);
    }
}

// Just stores the requests; the gauge changes in the next in-play MI_calStamina. All five are
// overwritten, so of two calls for a player before that, the second wins.
void MI_useStamina(_PWORK* p, bool dash, bool on, bool cost1, bool cost2, bool empty) {
    const int i = p->ply_no % MI_PLAYERS;
    MATCH_INFO& mi = match_info;
    mi.stamina_use[0][i] = dash;
    mi.stamina_use[1][i] = on;
    mi.stamina_use[2][i] = cost1;
    mi.stamina_use[3][i] = cost2;
    mi.stamina_use[4][i] = empty;
}

bool MI_chkStamina(_PWORK* p) { return MI_getPlInfo(p)->stamina > 0.0f; }
bool MI_chkStaminaFew(_PWORK* p) { return MI_getPlInfo(p)->stamina > 10.0f; }
bool MI_chkStaminaMax(_PWORK* p) { return MI_getPlInfo(p)->stamina >= 200.0f; }

// ---- GP ----

void MI_calGenkiPoint() {
    if (!in_play()) return;
    const int count = MatchCheckCount();
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        if (fused(p)) continue;
        s32 every;
        if (match_info.user_bit[p->team & 1] != 0) every = MM_getParam(p->gp_fast ? 2450 : 2449);
        else every = by_level(p->team, 2451);
        // One point is gained when the match count is a multiple of the interval, so a larger
        // parameter means slower recovery. Zero or less turns recovery off and also keeps the
        // remainder from dividing by zero.
        if (every <= 0 || count % every != 0) continue;
        MI_PL_INFO* e = MI_getPlInfo(p);
        if (e->gp < e->gp_max) e->gp = s16(e->gp + 1);
    }
}

s32 MI_getGenkiPoint(u8 global) { return MI_getPlInfo(get_pw(u8(global % MI_PLAYERS)))->gp; }
s32 MI_getGenkiPointMax(u8 global) { return MI_getPlInfo(get_pw(u8(global % MI_PLAYERS)))->gp_max; }

void MI_addGenkiPoint(_PWORK* p, int n) {
    if (fused(p)) return;
    MI_PL_INFO* e = MI_getPlInfo(p);
    s32 v = e->gp + n;
    if (v < 0) v = 0;
    if (v > e->gp_max) v = e->gp_max;
    e->gp = s16(v);
}

s32 MI_useGenkiPoint(_PWORK* p, int waza_id) {
    const s32 cost = waza_cost(p, waza_id);
    MI_PL_INFO* e = MI_getPlInfo(p);
    // The full cost is returned even when the player couldn't cover it: with 20 points and a cost
    // of 30 the gauge stops at 0 and 30 comes back. MI_chkGenkiPoint tells beforehand whether he
    // can pay.
    e->gp = s16(e->gp - cost < 0 ? 0 : e->gp - cost);
    return cost;
}

bool MI_chkGenkiPoint(_PWORK* p, int waza_id) { return fused(p) || MI_getPlInfo(p)->gp >= waza_cost(p, waza_id); }

// ---- Velkor point ----

void MI_iniVelkorPoint(bool keep) {
    MATCH_INFO& mi = match_info;
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        // The points themselves are not touched here, just the waiting time and the marks. With
        // keep this concerns reserves alone, and their running effects are destroyed; otherwise
        // the flags are merely dropped.
        if (keep && !(def_flags(p) & PLYDEF_RESERVE)) continue;
        mi.velkor_wait[i] = 0.0f;
        MP_EFFECT_WORK& e = mi.mp_eff[i];
        if (keep) {
            end_mark(e.velkor_on, e.velkor_eff);
            end_mark(e.velkor_prem_on, e.velkor_prem_eff);
        } else {
            e.velkor_on = e.velkor_prem_on = 0;
        }
    }
}

void MI_plusVelkorPoint() {
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        s32 gain;
        if (match_info.user_bit[p->team & 1] != 0) {
            const MATCH_SETTING_PLAYER* r = p->side < 2 ? MatchSetting_GetPlayerInfo(p->side, p->ply_id) : nullptr;
            const u8 items = r != nullptr ? r->item_flags : 0;
            gain = MM_getParam((items & 0x10) ? 2091 : (items & 0x20) ? 2093 : 2092);
        } else {
            int l = ComAiGetLevel(p->team);
            l = l < -3 ? -3 : l > 2 ? 2 : l;
            const int first = 2457 + 2 * (l + 3);
            gain = s32(klvRndf(f32(MM_getParam(first)), f32(MM_getParam(first + 1))));
        }
        MI_PL_INFO* e = MI_getPlInfo(p);
        s32 v = e->velkor + gain;
        if (v > velkor_max()) v = velkor_max();
        if (v < 0) v = 0;
        e->velkor = s16(v);
    }
}

void MI_addVelkorPoint(_PWORK* p, int kind) {
    if (!out_of_sp_time(p) || fused(p)) return;
    MATCH_INFO& mi = match_info;
    s32 gain = 0;
    if (kind >= 0 && kind <= 22) {
        // Words 20 and 21 of the record lie the other way round from the kinds, so kind 20 reads
        // word 21 and kind 21 reads word 20.
        gain = prec_word(p, kind == 20 ? 21 : kind == 21 ? 20 : kind);
        if (kind == 0) gain += mi.player_param[p->ply_no % MI_PLAYERS].velkor_bonus;
    } else if (kind == 23) {
        gain = MM_getParam(2062);
    } else if (kind == 24) {
        gain = 20;
        mi.ig_use_time[p->ply_no % MI_PLAYERS] = 120.0f;
        mi.ig_use_from[p->ply_no % MI_PLAYERS] = 0;
    } else if (kind == 25) {
        gain = velkor_max();
    }
    MI_PL_INFO* e = MI_getPlInfo(p);
    s32 v = e->velkor + gain;
    if (v > velkor_max()) v = velkor_max();
    e->velkor = s16(v);
}

void MI_useVelkorPoint(_PWORK* p, int kind) {
    // A fused player is exempt from the kinds below 8. Kinds from 8 on charge him too, with the
    // amount taken from parameter kind + 2638, so 2646 for kind 8.
    if (kind < 8 && fused(p)) return;
    MATCH_INFO& mi = match_info;
    const int i = p->ply_no % MI_PLAYERS;
    const s32 full = velkor_max();
    s32 amount = 0;
    if (kind < 0) {
        amount = full;
    } else if (kind == 0) {
        amount = full / 2;
        mi.ig_use_time[i] = 120.0f;
        mi.ig_use_from[i] = amount;
    } else if (kind == 1 || kind == 2 || kind == 3) {
        amount = kind == 1 ? full : kind == 2 ? full / 100 : full / 10;
        end_velkor_item(p);
    } else if (kind == 4) {
        amount = 10;
    } else if (kind == 5) {
        // An exhausted keeper resting in his area pays for his recovery.
        const _PWORK* main = get_pw(mi.off_tm, mi.main_pl[mi.off_tm & 1]);
        const bool holder = p == main && mi.mi_state == MI_STATE_DRIBBLE;
        const MI_PL_INFO* e = MI_getPlInfo(p);
        if (!(p->field_pos == 0 && e->stamina <= 0.0f && out_of_sp_time(p) && p->gk_sp_time == 4 && own_area(p) && !holder &&
              e->velkor > 0))
            return;
        amount = 140;
    } else if (kind == 6) {
        amount = 0;
    } else if (kind == 7) {
        amount = full;
    } else {
        amount = MM_getParam(kind + 2638);
    }
    // Kind 2 is a small repeated drain, so it leaves the marks up while points remain. The other
    // kinds that get here end the full mark at once, even kind 6, which costs nothing and is used
    // for just that.
    MI_subVelkorPoint(p, amount, kind != 2);
}

void MI_subVelkorPoint(_PWORK* p, int n, bool end) {
    MI_PL_INFO* e = MI_getPlInfo(p);
    s32 v = e->velkor - n;
    e->velkor = s16(v < 0 ? 0 : v);
    if (!end && e->velkor > 0) return;
    const int i = p->ply_no % MI_PLAYERS;
    MP_EFFECT_WORK& m = match_info.mp_eff[i];
    end_mark(m.velkor_on, m.velkor_eff);
    // The lesser mark survives as long as the points still reach the player's word 23, so a cost
    // that ends the full mark needn't end this one.
    if (e->velkor < prec_word(p, 23)) end_mark(m.velkor_prem_on, m.velkor_prem_eff);
    match_info.velkor_wait[i] = 0.0f;
}

void MI_calVelkorPoint() {
    if (!in_play()) return;
    MATCH_INFO& mi = match_info;
    const s32 full = velkor_max();
    const int count = MatchCheckCount();
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        MI_PL_INFO* e = MI_getPlInfo(p);
        // Taken before any change in this pass, so that the sound further down plays on the pass
        // that fills the gauge. A gauge filled before the call, for instance by
        // MI_plusVelkorPoint, counts as already full and stays silent.
        const bool was_full = e->velkor >= full;
        // 1.
        if (count % 30 == 0) {
            if (p->team == mi.off_tm && p->team_no == mi.main_pl[mi.off_tm & 1] && mi.mi_state == MI_STATE_DRIBBLE)
                MI_addVelkorPoint(p, 1);
            MI_addVelkorPoint(p, 0);
        }
        // 2.
        MI_useVelkorPoint(p, 5);
        // 3.
        const bool off = (app_wk.flag & 0x4) || ((app_wk.flag & 0x20000) && p->field_pos != 0);
        if (off) MI_useVelkorPoint(p, 7);
        // 4.
        if (out_of_sp_time(p)) {
            if (e->velkor < full) {
                mi.velkor_wait[i] = 0.0f;
                if ((app_wk.flag & 0x2) && !off) MI_addVelkorPoint(p, 25);
                // The second look at the gauge matters: kind 25 may just have filled it, and kind
                // 6 would then take the full mark away.
                if (e->velkor < full) MI_useVelkorPoint(p, 6);
            } else if (p->user >= 8 && mi.player_param[i].velkor_item == 0 &&
                       (mi.mi_state != MI_STATE_WAZASHOOT || p->field_pos != 0)) {
                mi.velkor_wait[i] += step();
                const s32 wait = mi.user_bit[p->team & 1] != 0 ? MM_getParam(2216) : by_level(p->team, 2217);
                // While the gauge stays full, the waiting time keeps growing even if shoot_power,
                // gk_sp_time or union_on holds the spending back, so a wait that is already over
                // is acted on in the first pass free of them. Kind 0 then takes half and resets
                // the wait through MI_subVelkorPoint.
                if (mi.velkor_wait[i] >= f32(wait) && p->shoot_power <= 0.0f && p->gk_sp_time == 4 &&
                    mi.union_work[i].union_on == 0)
                    MI_useVelkorPoint(p, 0);
            }
        } else {
            // During special time the gauge drains by a hundredth of full per pass: with a full of
            // 1000 that is 10, so it lasts 100 passes.
            MI_useVelkorPoint(p, 2);
        }
        // 5.
        MP_EFFECT_WORK& m = mi.mp_eff[i];
        // The marks are settled last, from the final points of the pass. The on flags keep an
        // effect from being created again while its state lasts, and the full mark replaces the
        // lesser one.
        if (e->velkor >= full || fused(p)) {
            if (!m.velkor_on) {
                m.velkor_eff = klvEffCreate("CND_VELKOR", 0.0f, p->pos);
                m.velkor_on = 1;
            }
            end_mark(m.velkor_prem_on, m.velkor_prem_eff);
            if (p->user < 8 && !was_full) SNDSeMatch(169);
        } else if (out_of_sp_time(p) && e->velkor >= prec_word(p, 23) && !m.velkor_prem_on) {
            m.velkor_prem_eff = klvEffCreate("CND_VELKOR_PREM", 0.0f, p->pos);
            m.velkor_prem_on = 1;
        }
    }
}

s32 MI_getVelkorPoint(u8 global) { return MI_getPlInfo(get_pw(u8(global % MI_PLAYERS)))->velkor; }
bool MI_chkVelkorState(_PWORK* p) { return fused(p) || MI_getPlInfo(p)->velkor == velkor_max(); }
bool MI_chkVelkorPoint(_PWORK* p) { return MI_getPlInfo(p)->velkor > 0; }
bool MI_chkCorvEnable(_PWORK* p) { return (def_flags(p) & PLYDEF_CORV_SET) != 0; }
bool MI_chkCorvEnableLv(_PWORK* p) { return (def_flags(p) & (PLYDEF_CORV_STAGE2 | PLYDEF_CORV_LV)) != 0; }
bool MI_chkCorvTime(_PWORK* p) { return (def_flags(p) & PLYDEF_CORV_ON) != 0; }

s32 MI_chkCorvNum(u8 team) {
    s32 n = 0;
    for (int i = 0; i < 11; i++) {
        const _PWORK* p = get_pw(team, u8(i));
        if (p != nullptr && (def_flags(p) & PLYDEF_CORV_ON)) n++;
    }
    return n;
}

// ---- Tension ----

void MI_calTensionGauge() {
    if (!in_play()) return;
    MATCH_INFO& mi = match_info;
    const f32 cap = f32(MM_getParam(2060));
    for (int t = 0; t < 2; t++) {
        // Two indexes are at work: the gauge is kept by display side s, while tension_use is kept
        // by team t, and MM_getUiTm maps the team to its side.
        const int s = MM_getUiTm(u8(t)) & 1;
        MI_TENSION& g = mi.tension[s];
        if (mi.tension_use[t]) {
            // 1.
            g.acc -= 0.01f * step() * f32(MM_getParam(2057));
            if (g.acc < 0.0f) {
                g.acc = 0.0f;
                g.value = 0;
                mi.tension_use[t] = 0;
            } else {
                g.value = s32(g.acc);
            }
            continue;
        }
        // 2.
        const f32 m = (match_setting.team[s].team_item_flags & 0x1) ? 0.001f * f32(MM_getParam(2200)) : 1.0f;
        // The fraction lives in acc and value holds its whole part, because a pass may move the
        // gauge by less than one: a base parameter of 50 at step 1 and factor 1 gives 0.5, so
        // value rises every second pass.
        f32 rise = 0.01f * step() * f32(MM_getParam(2056)) * m;
        if (GoalDiff(s8(t)) < 0) rise += 0.01f * step() * f32(MM_getParam(2058));
        if (AS_getTactics(u8(t), false) != 0) rise += 0.01f * step() * f32(MM_getParam(2059));
        g.acc += rise;
        if (g.acc >= cap) {
            g.acc = cap;
            g.value = s32(cap);
        } else {
            g.value = s32(g.acc);
        }
    }
}

s32 MI_getTensionGauge(int team, bool by_side) {
    const int s = by_side ? (team & 1) : (MM_getUiTm(u8(team)) & 1);
    return match_info.tension[s].value;
}

bool MI_chkTensionGauge(int team, bool by_side) { return MI_getTensionGauge(team, by_side) >= MM_getParam(2060); }
// Sets the drain going without testing the gauge. It then runs in MI_calTensionGauge until acc
// falls below zero or MI_resetTensionGauge stops it.
void MI_useTensionGauge(int team) { match_info.tension_use[team & 1] = 1; }

void MI_resetTensionGauge(u8 team) {
    MI_TENSION& g = match_info.tension[MM_getUiTm(team) & 1];
    g.value = 0;
    g.acc = 0.0f;
    match_info.tension_use[team & 1] = 0;
}

// ---- Display timers ----

void MI_startGpUse(int n, _PWORK** players, const int* amounts) {
    // amounts[k] belongs to players[k]. use_time adds the amount on top of the current points, so
    // the display starts from the old value if the points have already been taken off.
    for (int k = 0; k < n; k++) {
        const int i = players[k]->ply_no % MI_PLAYERS;
        match_info.gp_use_time[i] = 120.0f;
        match_info.gp_use_from[i] = amounts[k];
    }
}

void MI_startIgUse(int n, _PWORK** players, const int* amounts) {
    for (int k = 0; k < n; k++) {
        const int i = players[k]->ply_no % MI_PLAYERS;
        match_info.ig_use_time[i] = 120.0f;
        match_info.ig_use_from[i] = amounts[k];
    }
}

bool MI_chkGpUseTime(u8 global, int* shown) {
    const int i = global % MI_PLAYERS;
    return use_time(match_info.gp_use_time[i], match_info.gp_use_from[i], MI_getGenkiPoint(u8(i)),
                    MI_getGenkiPointMax(u8(i)), shown);
}

bool MI_chkIgUseTime(u8 global, int* shown) {
    const int i = global % MI_PLAYERS;
    return use_time(match_info.ig_use_time[i], match_info.ig_use_from[i], MI_getVelkorPoint(u8(i)), velkor_max(), shown);
}

// Tells a gain from a cost by the stored amount: kind 24 of MI_addVelkorPoint stores 0 and gives
// true while the timer runs, whereas spending half the gauge stores a positive amount and gives
// false.
bool MI_chkIgRecover(int user) {
    const _PWORK* p = user >= 0 && user < 8 ? get_user_pw(u8(user)) : nullptr;
    if (p == nullptr) return false;
    const int i = p->ply_no % MI_PLAYERS;
    return match_info.ig_use_time[i] > 0.0f && match_info.ig_use_from[i] <= 0;
}
