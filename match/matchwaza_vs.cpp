// Special-move contests. A special shot's power is worked out once, when it starts; every move that
// meets it in flight sums its own total against that power and either stops the shot or weakens it
// by a third of the total. An offense move meeting a defense move compares five small factors and
// charges both players team points. Random numbers come from the match generator, always in the
// order below, so both consoles of an online match draw the same.
#include "match/matchwaza_vs.h"

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "match/MatchSetting.h"
#include "match/ainpc.h"
#include "match/assist_system.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "match/waza.h"
#include "platform/endian.h"
#include "wifi/wifi.h"

namespace {

constexpr int ELEM_OWN = 5;   // a move whose element is its performer's
constexpr int ELEM_SCORE = 10;
constexpr int SHAKE_BONUS = 30;
constexpr int SHOOT_CHARGE_MAX = 20;
constexpr int KEEPER_CHARGE_MAX = 50;
constexpr f32 CHARGE_FULL = 0.9f;
constexpr f32 FAR_LIMIT = 200.0f;   // the distance loss stops growing here
constexpr f32 NEAR_KEEPER_SQ = 25.0f;

enum Role { ROLE_SHOOT = 0, ROLE_KEEPER = 1, ROLE_OFFENSE = 2, ROLE_DEFENSE = 3 };

s32 draw(int lo, int hi) { return _MatchRandomi(lo, hi, "matchwaza_vs", __LINE__); }

// ---- Move records: 140-byte definitions and 100-byte kinds by move id; ids outside them read 0 ----

s32 def16(long move, int at) {
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return 0;
    return s16(get_be16(app_wk.waza_tbl2 + 140 * move + at));
}
s32 kind32(long move, int at) {
    if (app_wk.waza_tbl == nullptr || move <= 0 || move >= app_wk.waza_num) return 0;
    return s32(get_be32(app_wk.waza_tbl + 100 * move + at));
}
s32 waza_rank(long m) { return def16(m, 2); }
s32 waza_elem(long m) { return def16(m, 8); }
s32 waza_union(long m) { return def16(m, 20); }
s32 shot_type(long m) { return def16(m, 50); }
bool waza_fusion(long m) { return (u16(def16(m, 134)) & 0x3) != 0; }

// The move's power for this player: the awakened value when he has awakened it.
s32 waza_power(_PWORK* p, long m) {
    const s32 awake = def16(m, 48);
    if (awake > 0 && isAwakeWaza(p, int(m))) return awake;
    return def16(m, 46);
}

// The element the move fights with when this player performs it.
int move_elem(const _PWORK* p, long m) {
    const s32 e = waza_elem(m);
    return e == ELEM_OWN ? p->def_style : e;
}

// The player's parameter for a role, and half of it toward zero.
s32 role_param(_PWORK* p, Role k) {
    return MI_getPlayerParamValue(p, match_info.player_param[p->ply_no % MI_PLAYERS].param[k], k);
}
s32 half_param(_PWORK* p, Role k) { return role_param(p, k) / 2; }

// A charge 0..0.9 as points 0..max.
s32 charge_points(f32 c, int max) {
    if (c <= 0.0f) return 0;
    if (c >= CHARGE_FULL) return max;
    return s32(f32(max) * c / CHARGE_FULL);
}

u8 other(u8 team) { return u8(1 - (team & 1)); }

// The computer keeper's read of the shot: one percentage row by his team's level, at most one
// change, the weak levels trying the losses first.
s32 cpu_keeper_level(s32 level, u8 keeper_team) {
    const int c = ComAiGetLevel(keeper_team);
    const int row = c >= -3 && c <= 1 ? 2475 + 3 * (c + 3) : 2490;
    const s32 up = MM_getParam(row), down = MM_getParam(row + 1), down2 = MM_getParam(row + 2);
    if (c >= 0) {
        if (draw(0, 99) < up) level += 1;
        else if (draw(0, 99) < down) level -= 1;
        else if (draw(0, 99) < down2) level -= 2;
    } else {
        if (draw(0, 99) < down2) level -= 2;
        else if (draw(0, 99) < down) level -= 1;
        else if (draw(0, 99) < up) level += 1;
    }
    return level < 0 ? 0 : level > 2 ? 2 : level;
}

// What is lost to distance: nothing up to N, then K percent a unit, no more past FAR_LIMIT.
s32 distance_loss(f32 d, long move) {
    const bool far_type = shot_type(move) == 1;
    const s32 n = MM_getParam(far_type ? 2125 : 2123), k = MM_getParam(far_type ? 2126 : 2124);
    if (d <= f32(n)) return 0;
    const f32 full = (FAR_LIMIT - f32(n)) * f32(k) / 100.0f;
    if (d >= FAR_LIMIT) return (200 - n) * k / 100;
    return s32((d - f32(n)) / (FAR_LIMIT - f32(n)) * full);
}

// The contest of the record's user with move m against the shot in flight.
void against_shot(long m, bool has_move, Role role, bool near_goal, s32 charge) {
    QX_WAZA_DATA& w = match_mgr.waza;
    MI_SP_SHOOT& sp = match_info.sp_shoot;
    _PWORK* x = w.user;
    s32 t = AS_chkWazaShakeOk(x->team) ? SHAKE_BONUS : 0;
    t += has_move ? waza_power(x, m) : 0;
    t += half_param(x, role);
    t += calc_waza_vs_rnd_power(x, near_goal);
    t += ELEM_SCORE * MM_judgeElement(has_move ? move_elem(x, m) : x->def_style, sp.elem);
    t += ELEM_SCORE * MM_judgeElement(x->def_style, sp.elem_kicker);
    t += charge;
    if (t >= sp.power) {
        w.won = 1;
        return;
    }
    w.won = 0;
    if (t / 3 > 0) sp.power -= t / 3;
}

// Bands of a difference: above 20, 1..20, 0, -19..-1, -20 and below.
int band(s32 d) {
    if (d > 20) return 2;
    if (d >= 1) return 1;
    if (d == 0) return 0;
    if (d > -20) return -1;
    return -2;
}

}  // namespace

int calc_waza_vs_rnd_power(_PWORK* p, bool near_goal) {
    const MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(p->side, p->ply_id);
    const u8 items = r != nullptr ? r->item_flags : 0;
    s32 lo;
    if (items & 0x10) lo = draw(0, 10);
    else if (items & 0x20) lo = 0;
    else lo = draw(0, 5);
    const s32 hi = near_goal ? 10 : MI_chkStamina(p) ? 19 : 10;
    return draw(lo, hi);
}

void waza_set_sp_shoot_info(bool chain) {
    const QX_WAZA_DATA& w = match_mgr.waza;
    MI_SP_SHOOT& sp = match_info.sp_shoot;
    // 1.
    sp.net_mark = 0;
    if (w.kind != 0 || (w.blocked && !w.won) || w.user == nullptr) return;
    // 2.
    _PWORK* s = w.user;
    const long m = w.waza_id;
    const s32 base = waza_power(s, m);
    // 3.
    s32 a;
    if (!chain) {
        a = charge_points(MP_getShootPower(s), SHOOT_CHARGE_MAX);
    } else {
        const s32 prev = sp.power < 0 ? 0 : sp.power;
        a = prev * MM_getParam(2127) / 100 + w.chain * MM_getParam(2128);
        if (a < 0) a = 0;
    }
    // 4.
    const s32 h = half_param(s, ROLE_SHOOT);
    const s32 r = calc_waza_vs_rnd_power(s, false);
    // 5. Toward the middle of the goal the shooter's team attacks.
    const u8 def = other(s->team);
    const f32 goal[3] = {0.0f, f32(MM_getParam(4)) / 100.0f * match_info.dir_sign[s->team & 1][2], 0.0f};
    const f32 d = klvCalLen2d(s->pos, goal);
    // 6.
    if (waza_fusion(m)) a = 0;
    // 7, 8.
    sp.power = r + h + base + a - distance_loss(d, m);
    // 9.
    sp.elem_kicker = s->def_style;
    sp.elem = u8(move_elem(s, m));
    // 10.
    sp.eff_head = u8(kind32(m, 0x2C));
    sp.eff_tail = u8(kind32(m, 0x30));
    sp.eff_arg0 = kind32(m, 0x3C);
    sp.eff_arg1 = kind32(m, 0x40);
    if (is_wifi_key() && (match_info.user_bit[s->team & 1] & 0xF) == 0) sp.net_mark = -1;
    // 11.
    sp.gk_level = waza_rank(m);
    if (match_info.user_bit[def] == 0) sp.gk_level = cpu_keeper_level(sp.gk_level, def);
    else sp.gk_level = sp.gk_level < 0 ? 0 : sp.gk_level > 2 ? 2 : sp.gk_level;
    // 12.
    const _PWORK* k = get_gk_pw(def);
    sp.near_goal = k != nullptr && klvCalLen2dSQ(s->pos, k->pos) <= NEAR_KEEPER_SQ ? 1 : 0;
    // 13. The union partners, as many as the record keeps.
    sp.union_num = waza_union(m);
    for (int i = 0; i < 3; i++) sp.sp_union_pw[i] = nullptr;
    if (sp.union_num >= 2) {
        sp.union_num = sp.union_num - 1 > 3 ? 3 : sp.union_num - 1;
        for (int i = 0; i < sp.union_num; i++) sp.sp_union_pw[i] = match_info.union_work[s->ply_no % MI_PLAYERS].union_pw[i];
    }
}

void waza_sh_vs_sh() {
    const QX_WAZA_DATA& w = match_mgr.waza;
    const long m = MP_getWazaId(w.user->ply_no, w.kind, w.level);
    against_shot(m, true, ROLE_SHOOT, false, 0);
}

void waza_sh_vs_df() {
    const QX_WAZA_DATA& w = match_mgr.waza;
    const long m = MP_getWazaId(w.user->ply_no, w.kind, w.level);
    against_shot(m, true, ROLE_DEFENSE, false, 0);
}

void waza_sh_vs_gk(long forced) {
    QX_WAZA_DATA& w = match_mgr.waza;
    const MI_SP_SHOOT& sp = match_info.sp_shoot;
    // A normal shot never beats a keeper's move.
    if (match_info.mi_state != MI_STATE_WAZASHOOT) {
        w.won = 1;
        return;
    }
    _PWORK* x = w.user;
    const bool has_move = forced != 0 || w.level != 4;
    const long m = forced != 0 ? forced : w.level != 4 ? MP_getWazaId(x->ply_no, 3, w.level) : 0;
    const s32 charge = match_info.user_bit[x->team & 1] != 0 ? charge_points(x->gk_waza_power, KEEPER_CHARGE_MAX)
                                                             : sp.cpu_gk_power;
    against_shot(m, has_move, ROLE_KEEPER, sp.near_goal != 0, charge);
}

int waza_off_vs_def(_PWORK* o, long mo, _PWORK* d, long md) {
    if (mo <= 0 && md <= 0) return 0;
    if (mo <= 0) return 2;
    if (md <= 0) return 1;
    const int f[5] = {
        band(waza_power(o, mo) - waza_power(d, md)),
        MM_judgeElement(move_elem(o, mo), move_elem(d, md)),
        MM_judgeElement(o->def_style, d->def_style),
        waza_rank(mo) - waza_rank(md),
        band(role_param(o, ROLE_OFFENSE) - role_param(d, ROLE_DEFENSE)),
    };
    // Team points: the last factor for each side decides what the other pays.
    int win = 0, lose = 0, sum = 0;
    for (int v : f) {
        if (v > 0) win = v;
        if (v < 0) lose = -v;
        sum += v;
    }
    const s32 u = MM_getParam(2061) / 10;
    if (lose * u > 0 && !MI_chkCorvTime(o)) MI_subVelkorPoint(o, lose * u, false);
    if (win * u > 0 && !MI_chkCorvTime(d)) MI_subVelkorPoint(d, win * u, false);
    if (sum >= 1) return 1;
    if (sum <= -1) return 2;
    return 0;
}
