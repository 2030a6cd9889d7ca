// Movement choice, speed classes and animation requests: what kind of run a player without the ball
// makes, how fast he runs and whether he dashes, whether he may claim the ball now, how an
// animation is asked for, how a stick angle becomes a pitch direction, the mirrored kick rows and
// the drop of a stale claim.
#include "match/action.h"

#include <cmath>

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/assist_system.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchrnd.h"
#include "platform/endian.h"
#include "wifi/wifi.h"

namespace {

constexpr f32 kPi = 3.14159265358979f;

MATCH_INFO& mi() { return match_info; }
_PWORK* ball() { return &pwk[1]; }
// Reduces the player number to a match-wide index. It selects rows in the match_info arrays and
// also serves as the bit number in kick_owner.
u8 gidx(const _PWORK* p) { return u8(p->ply_no % MI_PLAYERS); }

_PWORK* holder_of(u8 team) { return get_pw(u8(team & 1), mi().main_pl[team & 1]); }

// Move definitions: 140-byte rows by move id.
const u8* waza_def(int move) {
    // Id 0, negative ids and ids at or past the table count give null, as does a table that is not
    // loaded, so callers must test the result before reading a row.
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return nullptr;
    return app_wk.waza_tbl2 + 140 * size_t(move);
}

// p may join the holder's union shoot with move m: both can pay it, and p is one of its partners
// (a fused player of a fusion move needs no listing).
bool union_partner(_PWORK* p, _PWORK* h, int m) {
    if (!MI_chkGenkiPoint(h, m) || !MI_chkGenkiPoint(p, m)) return false;
    const u8* d = waza_def(m);
    if (d == nullptr) return false;
    // A player with the PW_CORV flag passes as soon as either low bit of the big-endian halfword
    // at byte 134 is set. The partner list is then not consulted.
    if ((p->flag & PW_CORV) && (get_be16(d + 134) & 0x3) != 0) return true;
    for (int k = 0; k < 10; k++) {
        // The partner list is ten big-endian halfwords in bytes 26 to 45 of the row. Zero marks an
        // empty slot and is skipped, so gaps in the list do no harm.
        const s16 partner = s16(get_be16(d + 26 + 2 * k));
        if (partner != 0 && ChkPlyIDIsSame(p->ply_id, partner, 1)) return true;
    }
    return false;
}

bool joins_union(_PWORK* p) {
    if (mi().union_work[gidx(p)].union_on > 0) return true;
    _PWORK* h = holder_of(mi().off_tm);
    if (h == nullptr || h == p) return false;
    if (!MI_chkVelkorState(h)) return false;
    if (ChkPlyIDIsSame(p->ply_id, h->ply_id, 0)) return false;
    // The power is truncated before the test, so 5.9 counts as 5 and fails while 6.0 passes.
    if (int(h->shoot_power) < 6) return false;
    const MP_UNION_WORK& hu = mi().union_work[gidx(h)];
    if (hu.union_on != 0 || hu.union_waza == 0) return false;
    return union_partner(p, h, hu.union_waza);
}

bool keeper_meets_ball(const _PWORK* p) {
    return p->field_pos == 0 && (p->act_req & ACT_BIT(ACT_CATCH)) != 0;
}
bool ball_in_own_box(u8 team) {
    return MI_chkSide(team, 3, ball()->pos[1], 0.0f) && (ball()->area & PW_AREA_ATTR30) != 0;
}

// The defenders of a defensive special time press the ball in turns of 160 counts.
constexpr int kPressTurn[11] = {0, 80, 30, 60, 10, 50, 20, 70, 40, 0, 90};

u8 attack_type(_PWORK* p) {
    if (p->team_no == mi().main_pl[p->team & 1])
        return (mi().mi_state == MI_STATE_ATTACKPASS && mi().ctrl_timer > 0.0f) ? 7 : 0;
    // User value 8 means no pad drives the player; chk_dash reads the dash button only for other
    // values. Pad players get type 4 here and skip the choices below.
    if (p->user != 8) return 4;
    if (keeper_meets_ball(p) && ball_in_own_box(p->team)) return 6;
    return joins_union(p) ? 8 : 1;
}

u8 defend_type(_PWORK* p) {
    if (p->user != 8) return 4;
    if (keeper_meets_ball(p) &&
        (mi().mi_state == MI_STATE_WAZASHOOT || mi().mi_state == MI_STATE_SHOOT || ball_in_own_box(p->team)))
        return 6;
    if (p->team_no == mi().main_pl[p->team & 1] || p->def_sp_time != 4) return 5;
    _PWORK* h = holder_of(mi().off_tm);
    // The squared distance is compared, so 36 means 6 units from the ball. Beyond that, or while
    // the holder has his own special time, the turn table is not used.
    if ((h != nullptr && h->off_sp_time == 4) || klvCalLen2dSQ(p->pos, ball()->pos) > 36.0f) return 1;
    // Each slot presses from its start count to 40 counts later, both ends included. At count 250
    // the remainder is 90, so slots 1, 3, 5, 7 and 10 (starts 80, 60, 50, 70 and 90) press
    // together. The latest window ends at 130, so none wraps past 160.
    const int a = kPressTurn[p->team_no % 11];
    const int c = MatchCheckCount() % 160;
    return (a <= c && c <= a + 40) ? 0 : 1;
}

// The order of these tests is the priority. A base type 1 with role 6 becomes 9 and so no longer
// qualifies for the tactics types 10 and 11, while a base 5 under tactic 2 becomes 11.
u8 adjust_type(_PWORK* p, u8 t) {
    if (s8(p->corv_lv) >= 0) t = 14;
    if (t == 1 && p->role == 6) t = 9;
    if ((t == 1 || t == 5 || t == 8) && p->field_pos != 0) {
        const int tactic = AS_getTactics(p->team, false);
        if (tactic == 1) t = 10;
        else if (tactic == 2) t = 11;
    }
    // Coming after the earlier replacements, this one overrides them all, even type 14. The last
    // test then applies only if the type is still 1.
    if (p->def_sp_time != 4 && mi().user_bit[p->team & 1] == 0 && p->def_sp_tm > 0.0f) t = 3;
    if (t == 1 && mi().state_timer2 > 0.0f && p->team_no == mi().state_pl) t = 12;
    return t;
}

// The animation record a player's body plays (the one pw_ini_anm starts).
_PANM* body_anm(_PWORK* p) {
    if (p->disp == nullptr) return nullptr;
    // For a head-kind player with a second display record, the body animation is in that second
    // record. Without one, the first is used.
    _PDISP* d = ((p->kind & PW_KIND_HEAD) && p->disp->next != nullptr) ? p->disp->next : p->disp;
    return d->anm;
}

}  // namespace

u8 sel_move_type(_PWORK* p) {
    u8 t;
    // 1, 2.
    if (mi().mi_state == MI_STATE_KEEPER) t = p->user != 8 ? 4 : 1;
    else if (mi().mi_state == MI_STATE_WAZASHOOT && p->act == ACT_AS_MOVE) t = 13;
    // 3, 4.
    else if (p->team == mi().off_tm) t = attack_type(p);
    else t = defend_type(p);
    // 5.
    return adjust_type(p, t);
}

// Calling this can change state: chk_dash rewrites dash_on and, with use set, spends stamina. Hero
// time is handled first because chk_dash answers false for it. Otherwise dash, enough stamina and
// too little give 2, 0 and 3, or 5, 4 and 6 when a tactic is active.
int get_move_spd_type(_PWORK* p, bool use, bool support, bool update) {
    const int t = AS_getTactics(p->team, false);
    if (p->hero_time > 0.0f) {
        mi().dash_on[gidx(p)] = 1;
        return 1;
    }
    if (chk_dash(p, use, support, update)) return t ? 5 : 2;
    if (MI_chkStamina(p)) return t ? 4 : 0;
    return t ? 6 : 3;
}

bool chk_dash(_PWORK* p, bool use, bool support, bool update) {
    u8& dash_on = mi().dash_on[gidx(p)];
    bool on = false;
    if (p->hero_time > 0.0f) {
        // 1.
        dash_on = 1;
        return false;
    } else if (p->act_tm2 != 0.0f) {
        // 2.
        on = true;
        if (use) MI_useStamina(p, false, true, false, false, false);
    } else if (!MI_chkStamina(p)) {
        // 3.
        on = false;
    } else if (p->user != 8) {
        // 4.
        on = MI_chkButton(28, p->user);
        if (on && use) MI_useStamina(p, true, true, false, false, false);
    } else if (AS_getTactics(p->team, false) != 0 && p->field_pos != 0) {
        // 5.
        on = true;
        if (use) MI_useStamina(p, true, false, false, false, false);
    } else if (!update) {
        // 6. The last decision stands.
        return dash_on != 0;
    } else {
        bool may = false;
        if (support) {
            // A player outside a union may dash freely. One inside it copies the holder's dash
            // flag, so the pair keeps pace, and without a holder he does not dash.
            const s32 state = mi().union_work[gidx(p)].union_on;
            if (state <= 0) may = true;
            else if (_PWORK* h = holder_of(mi().off_tm)) may = mi().dash_on[gidx(h)] != 0;
        }
        // Starting and continuing use different stamina tests, and dash_on remembers which
        // applies. This keeps a running dash from being judged by the test for starting one.
        if (may) on = dash_on ? MI_chkStaminaFew(p) : MI_chkStaminaMax(p);
        if (on && use) MI_useStamina(p, true, false, false, false, false);
    }
    // 7.
    dash_on = on ? 1 : 0;
    return on;
}

bool chk_correct(_PWORK* p) {
    if (ball()->ball_wait > 0) return false;
    if (mi().mi_state == MI_STATE_KEEPER || mi().mi_state == MI_STATE_WAZASHOOT) return false;
    if (MM_chkSetPlayState(match_mgr.state)) return false;
    if (mi().mi_state == MI_STATE_ATTACKPASS && mi().ctrl_timer > 0.0f && p->team == mi().off_tm &&
        p->team_no == mi().main_pl[p->team & 1])
        return false;
    // Only players without a pad give way to a team-mate who already holds a claim. The player's
    // own claim and one by the mate at field position 0 do not block him.
    if (p->user == 8) {
        _PWORK* row[11];
        get_team_pw(u8(p->team & 1), row);
        for (int i = 0; i < 11; i++) {
            _PWORK* m = row[i];
            if (m == nullptr || m == p || m->field_pos == 0) continue;
            if (mi().kick_owner & (1u << gidx(m))) return false;
        }
    }
    return true;
}

void set_animation(_PWORK* p, int anim, bool restart, unsigned char speed, bool blend) {
    // 1.
    if (anim == 2) {
        // The request neither spends stamina nor makes a new support decision. It can still
        // rewrite dash_on, even if the player turns out to have no body record.
        switch (get_move_spd_type(p, false, false, false)) {
        case 1: anim = 4; break;
        case 2:
        case 5:
            anim = 3;
            // The pace replaces the speed the caller passed in, as it does for the slow types 3
            // and 6.
            speed = 148;
            break;
        case 3:
        case 6: speed = 108; break;
        default: break;
        }
    }
    // 2.
    if (anim == 2 || anim == 3) {
        const PLAYER_DEF* d = GetPLYIDToPlayerEntry(p->ply_id, p->side);
        const s32 kind = d != nullptr ? s32(d->anm_kind) : 0;
        // Each kind owns a pair of rows, run then dash: kind 1 gives 117 and 118, and kind 2 gives
        // 119 and 120. Hero animation 4 is left alone.
        if (kind >= 1 && kind <= 3) anim = 115 + 2 * kind + (anim == 3 ? 1 : 0);
    }
    _PANM* a = body_anm(p);
    if (a == nullptr) return;  // a player without a body record has nothing to play
    // 3.
    pw_ini_anm(p, anim, 0);
    // 4.
    if (restart) {
        a->old_no = -1;
        a->flag |= 0x8000;
    }
    // 5.
    a->speed = speed;
    a->flag &= u16(~0x0002);
    a->anm_on = blend ? 10 : 0;
}

float cnv_input_dir(float stick_ang) {
    // The quarter turn makes a stick angle of pi/2 point along the yaw. With wifi keys the yaw
    // comes from parameter 42 in degrees, so the local camera has no influence on the direction.
    const f32 yaw = is_wifi_key() ? 2.0f * kPi * f32(MM_getParam(42)) / 360.0f : klvwk.cam_yaw;
    return klvCalRegularAng(yaw + stick_ang - kPi / 2.0f);
}

int get_lr_anm_id(int anim, float kick_dir, float ref_dir) {
    static constexpr int twins[][2] = {{31, 68}, {32, 69}, {53, 52}, {55, 54}, {57, 56}, {60, 59}, {67, 66}};
    // The lookup runs one way, from the first id to its twin: 53 becomes 52 on a negative turn,
    // but 52 is returned unchanged. A difference of exactly zero keeps the original.
    for (const auto& t : twins)
        if (t[0] == anim) return klvCalDiffAng(ref_dir, kick_dir) < 0.0f ? t[1] : anim;
    return anim;
}

void correct_cancel(_PWORK* p) {
    if (!(mi().kick_owner & (1u << gidx(p)))) return;
    const s32 a = p->act;
    const bool with_ball = (a >= 1 && a <= 8) || (a >= 11 && a <= 14) || (a >= 20 && a <= 26);
    // Acts outside the three ranges, such as 9, 10 or 15, release the claim. The whole mask is
    // cleared, not just this player's bit.
    if (!with_ball) mi().kick_owner = 0;
}

void get_tactics_trg_pos(_PWORK* p, int type, float* out) {
    struct Row {
        s8 x10;
        s16 y10;
        s8 x11;
        s16 y11;
    };
    static constexpr Row rows[11] = {{12, 900, 9, 900},   {12, 500, 9, 500},  {12, 100, 10, 200}, {8, 100, 8, 300},
                                     {4, 0, 4, 200},      {0, 100, 0, 300},   {-4, 0, -4, 200},   {-8, 100, -8, 300},
                                     {-12, 100, -10, 200}, {-12, 500, -9, 500}, {-12, 900, -9, 900}};
    const Row& r = rows[p->team_no % 11];
    const bool forward = type == 10;
    const f32 sign = mi().dir_sign[p->team & 1][forward ? 2 : 3];
    out[0] = f32(forward ? r.x10 : r.x11);
    // Row offsets and parameter 6 are in hundredths. With the parameter at 1500, slot 6 and type
    // 11 give (1500 + 200) / 100 = 17 times the direction sign. The x value is not mirrored, and
    // out[2] is left untouched.
    out[1] = f32(MM_getParam(6) + (forward ? r.y10 : r.y11)) / 100.0f * sign;
}

float get_move_spd_rate(int spd_type) {
    switch (spd_type) {
    case 1: return 1.5f;
    case 2: return 1.2f;
    case 3: return 0.75f;
    // The tactics rates are parameters in thousandths, so 1200 means 1.2. Type 0 falls to the
    // default of 1.0.
    case 4: return f32(MM_getParam(2103)) / 1000.0f;
    case 5: return f32(MM_getParam(2102)) / 1000.0f;
    case 6: return f32(MM_getParam(2104)) / 1000.0f;
    default: return 1.0f;
    }
}
