// Match play control: the set-up at the start of a match, the reset after a substitution and at
// every restart, the players' frame in its fixed order, the condition marks and the fall-off
// colour layers (the special times and charges are in matchply_sp.cpp); voices are silent.
#include "match/matchply.h"

#include <cmath>
#include <cstring>

#include "app/work.h"
#include "chara/pchr.h"
#include "colli/Math.h"
#include "colli/phys_cloth.h"
#include "colli/phys_string.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_mdl.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/action.h"
#include "match/ballctrl.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/role.h"
#include "match/waza.h"
#include "wifi/wifi.h"

// Null in normal play, and every call then goes through. When set, it receives the name of the
// call, the player if there is one, and a number; returning true suppresses the real call.
bool (*MP_stub)(const char* call, _PWORK* p, s32 arg) = nullptr;

namespace {

constexpr f32 kNoOffset[3] = {0.0f, 0.0f, 0.0f};
constexpr int NAME_FALLOFF = 2690;  // resident names: kind 0 by user (2690-2693), kinds 1-4 (2694-2697)

// Whether the test seam took the call (it is then not made).
bool stubbed(const char* call, _PWORK* p = nullptr, s32 arg = 0) { return MP_stub != nullptr && MP_stub(call, p, arg); }

// Player slots start after the first two works; pwk[1] is the ball.
_PWORK* slot_pw(int i) { return &pwk[i + 2]; }
// Indexed by the player's number, while the loops in this code index the same array by slot. The
// two agree only as long as slot i holds the player numbered i.
MP_EFFECT_WORK& eff_of(const _PWORK* p) { return match_info.mp_eff[p->ply_no % MI_PLAYERS]; }

// Handle 0 means no effect. The handle is zeroed even when the effect had already ended by itself,
// so a second call does nothing.
void destroy_eff(u32& h) {
    if (h != 0 && klvEffIsEnable(h)) klvEffDestroy(h);
    h = 0;
}

// Hidden or shown, through the seam so that a test sees the mark's state.
void show_mark(u32 h, const char* name, _PWORK* p, bool show) {
    if (stubbed(name, p, show ? 1 : 0)) return;
    // The engine flag disables drawing, hence the inversion. The effect itself keeps running while
    // hidden.
    if (h != 0) klvEffEmitSetFlagDisableDraw(h, !show);
}

// Both marks start hidden and live on; ctrl_condition_marks then only switches their drawing. The
// old handles are overwritten, so marks that still exist must be destroyed first, as MP_rinit
// does.
void create_marks(_PWORK* p) {
    MP_EFFECT_WORK& m = eff_of(p);
    m.tired_eff = u32(Replay_EffCreate("CND_TIRED", 0.0f, p->pos));
    m.dash_eff = u32(Replay_EffCreate("CND_DASH", 0.0f, p->pos));
    if (m.tired_eff != 0) klvEffEmitSetFlagDisableDraw(m.tired_eff, true);
    if (m.dash_eff != 0) klvEffEmitSetFlagDisableDraw(m.dash_eff, true);
}

// ---- End of a player's displays ----

void end_hero_display(_PWORK* p, MP_EFFECT_WORK& m) {
    // hero_time at or below zero means no hero display, so repeated calls stop here.
    if (p->hero_time <= 0.0f) return;
    p->hero_time = -1.0f;
    destroy_eff(m.hero_eff);
    MP_clearFallOff(p, 0);
}

void end_shoot_display(_PWORK* p, MP_EFFECT_WORK& m) {
    p->shoot_power = 0.0f;
    p->shoot_lv = 0;
    if (m.shoot_eff_on) {
        destroy_eff(m.shoot_eff);
        m.shoot_eff_on = 0;
        Replay_SeStop(m.shoot_se_id, m.shoot_se);
    }
    m.shoot_eff_low = 0;
    // The kinds need no check beforehand, because MP_clearFallOff ignores a kind whose bit is not
    // set.
    MP_clearFallOff(p, 1);
    MP_clearFallOff(p, 2);
    MP_clearFallOff(p, 3);
}

void end_corv_display(_PWORK* p, MP_EFFECT_WORK& m) {
    p->corv_power = 0.0f;
    p->corv_lv = 255;  // none
    if (m.sp_eff_on) {
        destroy_eff(m.sp_eff);
        m.sp_eff_on = 0;
        Replay_SeStop(174, m.sp_se);
    }
}

void end_union_display(_PWORK* p, MP_EFFECT_WORK& m) {
    MP_UNION_WORK& u = match_info.union_work[p->ply_no % MI_PLAYERS];
    // The flag guards everything below, so the sound is stopped and the colour cleared once per
    // union display.
    if (!u.union_on) return;
    u.union_on = 0;
    destroy_eff(m.union_eff);
    if (m.union_se != 0) {
        Replay_SeStop(m.union_se_id, m.union_se);
        m.union_se = 0;
    }
    MP_clearFallOff(p, 4);
}

// Ends whatever display the player may have running. The helpers decide by the player's own fields
// and the on-flags, so this has to run before those fields are wiped.
void end_displays(_PWORK* p) {
    MP_EFFECT_WORK& m = eff_of(p);
    end_hero_display(p, m);
    MP_endOffSpTime(p, 0);
    MP_endDefSpTime(p, 0);
    MP_endGkSpTime(p, 0);
    end_shoot_display(p, m);
    end_corv_display(p, m);
    end_union_display(p, m);
    p->act_tm2 = 0.0f;
    match_info.hero_speed[p->ply_no % MI_PLAYERS] = 0;
    destroy_eff(m.sustain_eff);
    if (m.velkor_on) {
        destroy_eff(m.velkor_eff);
        m.velkor_on = 0;
    }
    if (m.velkor_prem_on) {
        destroy_eff(m.velkor_prem_eff);
        m.velkor_prem_on = 0;
    }
    if (m.misc_eff != 0) destroy_eff(m.misc_eff);
}

// The match area, field by field from hero_time through slow_flag and the word after it (the
// first of run_trg); the two bytes before hero_time too.
void clear_match_area(_PWORK* p) {
    p->level = p->gp_fast = 0;
    p->hero_time = p->act_tm2 = 0.0f;
    // Zero is not the idle value of the special times, which is 4, nor of corv_lv, which is 255.
    // MP_rinit therefore runs end_displays again after this clear.
    p->off_sp_time = p->def_sp_time = p->shoot_lv = p->gk_sp_time = 0;
    p->def_sp_tm = p->gk_waza_power = 0.0f;
    p->role = p->act = 0;
    p->act_req = p->act_flag = 0;
    p->act_w0 = p->act_tm = p->act_w1 = p->act_w2 = p->act_w3 = p->act_w4 = p->act_w5 = 0;
    p->cam_flag = p->dmg_flag = 0;
    p->sp_phase = 0;
    p->sp_tm = 0.0f;
    p->ball_dir = p->shoot_power = p->corv_power = 0.0f;
    p->corv_lv = p->corv_no = p->dshoot_flag = p->slow_flag = 0;
    p->run_trg[0] = 0.0f;
}

void reset_head_turn(int i, _PWORK* p) {
    UtilityKit::stKubifuriWork& h = match_info.head_turn[i];
    h.pw = p;
    h.target[0] = h.target[1] = h.target[2] = 0.0f;
    colli::Quater_Init(&h.quat);
    h.axis[0] = h.axis[1] = 0.0f;
    h.axis[2] = 1.0f;
    // MP_rinit raises the weight to 1 at each restart; until then it stays at -1.
    h.weight = -1.0f;
    h.flag = 0;
    h.flag &= ~0x4u;
    const f32 limits[3] = {60.0f, 179.0f, 179.0f};
    for (int k = 0; k < 3; k++) h.limit[k] = colli::Math_Clamp(limits[k], 0.0f, 179.0f);
    const f32 rates[4] = {0.11f, 0.11f, 7.5f, 6.5f};
    for (int k = 0; k < 4; k++) h.rate[k] = rates[k];
    p->proc = UtilityKit::stKubifuriWork::callBack;
    // The callback gets the address of the head_turn entry itself, so the entry must stay where it
    // is for as long as the callback is installed.
    p->proc_arg = reinterpret_cast<uintptr_t>(&h);
    h.flag |= 0x1;  // installed not looking: the head keeps its rest pose until a turn to the ball
}

void place_for_restart() {
    static const struct {
        s32 state;
        const char* name;
        void (*place)();
    } kPlacements[] = {
        {MM_STATE_KICKOFF, "rinit_kickoff", rinit_kickoff},       {MM_STATE_CORNERKICK, "rinit_cornerkick", rinit_cornerkick},
        {MM_STATE_GOALKICK, "rinit_goalkick", rinit_goalkick},    {MM_STATE_THROWIN, "rinit_throwin", rinit_throwin},
        {MM_STATE_FREEKICK, "rinit_freekick", rinit_freekick},    {MM_STATE_PENALTYKICK, "rinit_penaltykick", rinit_penaltykick},
    };
    // The first entry matching the state ends the search, and each name doubles as the name under
    // which the seam can take the call.
    for (const auto& e : kPlacements)
        if (match_mgr.state == e.state) {
            if (!stubbed(e.name)) e.place();
            return;
        }
    // not a restart (the online resynchronisation, say): nobody is placed
}

// ---- The frame's steps ----

void ctrl_ball_dir() {
    const _PWORK* ball = &pwk[1];
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = slot_pw(i);
        // On top of the ball there is no usable direction between the two points, so the player's
        // own facing is used instead.
        p->ball_dir = klvCalLen2d(p->pos, ball->pos) >= 0.000001f ? klvCalAng2d(p->pos, ball->pos) : p->dir;
    }
}

void ctrl_correct() {
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = slot_pw(i);
        if (!stubbed("calc_ball_correct", p)) calc_ball_correct(p);
        // Zeroed for each player, so that a suppressed call stores zeros rather than leftovers.
        f32 v[3] = {0.0f, 0.0f, 0.0f};
        if (!stubbed("MI_getCorrectPos", p)) MI_getCorrectPos(p, v, -1);
        std::memcpy(match_info.correct_pos, v, sizeof v);
    }
}

void ctrl_special_times() {
    if (!stubbed("chk_hero_time")) chk_hero_time();
    if (!stubbed("chk_gk_sp_time")) chk_gk_sp_time();
    if (!stubbed("chk_off_sp_time")) chk_off_sp_time();
    if (!stubbed("chk_def_sp_time")) chk_def_sp_time();
    if (!stubbed("union_shoot_calc")) union_shoot_calc();
    if (!stubbed("chg_user_pw")) chg_user_pw();
}

void ctrl_lines() {
    const u8 off = match_info.off_tm;
    f32 v[3];
    // With the ball in the keeper's hands the reference point is the ball's x at a fixed depth of
    // 6.4 on the side given by dir_sign; otherwise it comes from the attacking main player. Both
    // teams' lines are then computed from this one point.
    if (match_info.mi_state == MI_STATE_KEEPER) {
        v[0] = pwk[1].pos[0];
        v[1] = 6.4f * match_info.dir_sign[off & 1][3];
        v[2] = pwk[1].pos[2];
    } else if (!stubbed("MI_getOffMainCorrectPos")) {
        MI_getOffMainCorrectPos(v);
    } else {
        v[0] = v[1] = v[2] = 0.0f;
    }
    if (!stubbed("MI_calcLine", nullptr, off)) MI_calcLine(off, v);
    if (!stubbed("MI_calcLine", nullptr, 1 - off)) MI_calcLine(u8(1 - off), v);
}

void ctrl_roles() {
    if (!stubbed("RoleSetting")) RoleSetting();
    if (!stubbed("chg_main_def")) chg_main_def();
    if (!stubbed("calc_shoot_power")) calc_shoot_power();
    if (!stubbed("calc_corv_power")) calc_corv_power();
}

void ctrl_shoot_slowed() {
    // Frames 0 and 1 of the shot are not judged, whatever the ball's speed. The mark is only set
    // here, so it survives the ball picking up speed again.
    if (match_info.mi_state == MI_STATE_SHOOT && match_info.state_frames >= 2 && bctrl_get_speed() <= 5.0f)
        match_info.shoot_slowed = 1;
}

void ctrl_actions() {
    const u8 off = match_info.off_tm & 1;
    // The attacking team acts first, so the defenders' actions in the same frame already see what
    // the attackers did. With team 1 attacking the order is 1, then 0.
    for (u8 t : {off, u8(1 - off)})
        for (u8 n = 0; n < 11; n++) {
            _PWORK* p = get_pw(t, n);
            if (p != nullptr && !stubbed("TakeAction", p)) TakeAction(p);
        }
}

void ctrl_after_actions() {
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = slot_pw(i);
        if (!stubbed("set_colli_pri", p)) set_colli_pri(p);
    }
    if (!stubbed("disp_excla")) disp_excla();
    if (!stubbed("calc_order")) calc_order();
}

void ctrl_head_turn() {
    // The position is copied, not referenced, so it has to be refreshed every frame; doing it
    // after the actions takes in any move of the ball they made.
    for (int i = 0; i < MI_PLAYERS; i++) std::memcpy(match_info.head_turn[i].target, pwk[1].pos, sizeof pwk[1].pos);
}

void ctrl_condition_marks() {
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = slot_pw(i);
        const MP_EFFECT_WORK& m = match_info.mp_eff[i];
        // Out of play both marks are hidden, whatever the player's condition.
        if (match_mgr.state != MM_STATE_INPLAY) {
            show_mark(m.tired_eff, "CND_TIRED", p, false);
            show_mark(m.dash_eff, "CND_DASH", p, false);
            continue;
        }
        bool low_gp = false;
        if (p->field_pos == 0) {
            const s32 max = MI_getGenkiPointMax(u8(i));
            // Whole-number percent, rounded down: 41 of 200 gives 20 and counts as low, 42 of 200
            // gives 21 and does not. A maximum of 0 avoids the division and counts as 0 percent.
            const s32 pct = max != 0 ? MI_getGenkiPoint(u8(i)) * 100 / max : 0;
            low_gp = pct <= 20 && !MI_chkCorvTime(p);
        }
        const bool calm = p->hero_time <= 0.0f && p->act_tm2 == 0.0f;
        // A hero time or a running act_tm2 hides the stamina warning, but not the low-points one,
        // which only players with field_pos 0 can get.
        show_mark(m.tired_eff, "CND_TIRED", p, (!MI_chkStamina(p) && calm) || low_gp);
        show_mark(m.dash_eff, "CND_DASH", p, match_info.stamina_use[0][i] != 0 && calm);
    }
}

// ---- The drawing step's pieces ----

void place_hero_eff(_PWORK* p, MP_EFFECT_WORK& m) {
    // The angle runs from the camera to the player, so the 0.1 offset below puts the effect just
    // behind him as seen on screen.
    const f32 a = klvCalAng2d(klvwk.cam_eye, p->pos);
    const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(p->ply_id, p->side);
    const s32 k = d != nullptr ? s32(d->body_type) : 0;
    // Scales are stored in thousandths, 1200 meaning 1.2, in one run of parameters per axis
    // indexed by body type. A player without an entry uses type 0.
    const f32 sx = f32(GameParam(96 + k)) / 1000.0f, sy = f32(GameParam(102 + k)) / 1000.0f;
    f32 pos[3] = {p->pos[0] + 0.1f * std::cos(a), p->pos[1] + 0.1f * std::sin(a), p->pos[2]};
    _PDISP* body = pw_get_pdisp(p);
    if (body != nullptr && p->act == ACT_AS_SHOOT && p->act_w0 == 3) {
        f32 n[3];
        klvNodeCalPos(body, "foot1L", kNoOffset, n, p->dir);
        pos[2] = n[2];
    } else if (body != nullptr && p->act == ACT_TECH_JUMP) {
        f32 lo = 0.0f;
        bool first = true;
        for (const char* node : {"foot1L", "head", "waist"}) {
            f32 n[3];
            klvNodeCalPos(body, node, kNoOffset, n, p->dir);
            // The first node is taken unconditionally; otherwise the starting 0 would win over
            // every node above the ground.
            if (first || n[2] < lo) lo = n[2];
            first = false;
        }
        // The effect sits 0.3 under the lowest of the three nodes, unless that would take it below
        // the ground: 0.8 becomes 0.5, while 0.2 stays 0.2.
        pos[2] = lo >= 0.3f ? lo - 0.3f : lo;
    }
    klvEffSetPos(m.hero_eff, 0.0f, pos);
    klvEffSetScale(m.hero_eff, sx, sy, false);
}

void place_ring(u32 h, s32 move, const f32* pos) {
    if (h == 0) return;
    // The same range function feeds the collision test in sp_time_end_check, so the ring shows the
    // reach that is tested there.
    const f32 r = WAZGetOutputRange(move);
    klvEffSetPos(h, 0.0f, pos);
    klvEffEmitSetScale(h, r, r, 1.0f);
}

void place_facing_camera(u32 h, const f32* pos) {
    if (h != 0) klvEffSetPos(h, klvCalAng2d(pos, klvwk.cam_eye), pos);
}

}  // namespace

// ---- Life cycle ----

void MP_init() {
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = slot_pw(i);
        create_marks(p);
        // MP_memchg does not touch this handle, so it has to start at 0 here.
        match_info.mp_eff[i].hero_eff = 0;
    }
    MP_memchg();
    bctrl_detach_node();
}

// Writes the idle values straight into the fields without stopping anything. Effects still running
// must have been ended before, because zeroing misc_eff loses the only handle this code keeps to
// that effect.
void MP_memchg() {
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = slot_pw(i);
        p->hero_time = -1.0f;
        p->act_tm2 = 0.0f;
        // 4 is the idle value of all three; 0 to 3 count as a running special time.
        p->gk_sp_time = p->def_sp_time = p->off_sp_time = 4;
        p->gk_waza_power = 0.0f;
        p->corv_power = 0.0f;
        p->corv_lv = 255;
        p->corv_no = 255;
        MP_EFFECT_WORK& m = match_info.mp_eff[i];
        m.shoot_eff_on = 0;
        m.union_se = 0;
        m.misc_eff = 0;
        m.velkor_on = m.velkor_prem_on = 0;
        m.sp_eff_on = 0;
        match_info.union_work[i].union_on = 0;
        reset_head_turn(i, p);
        match_info.gp_use_time[i] = 0.0f;
        match_info.ig_use_time[i] = 0.0f;
    }
    setup_waza_info();
    setup_union_shoot();
}

// Brings every player back to a neutral state for the restart: displays ended, marks renewed,
// match fields cleared, then placement by state. Unlike MP_memchg it destroys the running effects.
void MP_rinit() {
    const bool online = is_wifi_key() && (app_wk.wifi_flag & 0x10000000u) != 0;
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = slot_pw(i);
        MP_EFFECT_WORK& m = match_info.mp_eff[i];
        // Must come before clear_match_area: with hero_time already 0, end_hero_display would
        // return early and leave its effect running.
        end_displays(p);
        destroy_eff(m.tired_eff);
        destroy_eff(m.dash_eff);
        create_marks(p);
        clear_match_area(p);
        if (online) {
            pw_ini_anm(p, 34, 0);
            _PDISP* body = pw_get_pdisp(p);
            if (body != nullptr && body->anm != nullptr) {
                body->anm->flag |= 0x8000;
                body->anm->flag &= u16(~0x2003u);
            }
        }
        p->role = 0;
        p->act = ACT_SP_OTHER;
        p->act_flag = 3;
        // The second pass repairs what the clear left at 0, for example corv_lv, which goes back
        // to 255.
        end_displays(p);
        match_info.head_turn[i].weight = colli::Math_Clamp(1.0f, 0.0f, 1.0f);
        match_info.tech_wait[i] = -1.0f;
        match_info.hero_speed[i] = 0;
    }
    // Placement waits until the loop is done, because clear_match_area would wipe any role or
    // action the placement gives a player.
    place_for_restart();
    for (auto& row : match_info.excla)
        for (f32& t : row) t = -1.0f;
    bctrl_detach_node();
}

// One frame of all players, in an order that matters: directions to the ball and special times
// come before lines and roles, roles before actions, and the marks last, so that they show the
// state the actions left.
void MP_ctrl() {
    match_mgr.power_charging = 0;
    ctrl_ball_dir();
    ctrl_correct();
    ctrl_special_times();
    ctrl_lines();
    ctrl_roles();
    ctrl_shoot_slowed();
    ctrl_actions();
    ctrl_after_actions();
    ctrl_head_turn();
    ctrl_condition_marks();
}

// Only moves effects that already exist to where their players now stand; it creates and destroys
// nothing. It should therefore run after the positions of the frame are settled.
void MP_ctrl3() {
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = slot_pw(i);
        MP_EFFECT_WORK& m = match_info.mp_eff[i];
        if (p->hero_time > 0.0f && m.hero_eff != 0) place_hero_eff(p, m);
        if (m.velkor_on && m.velkor_eff != 0 && klvEffIsEnable(m.velkor_eff)) klvEffSetPos(m.velkor_eff, 0.0f, p->pos);
        if (m.velkor_prem_on && m.velkor_prem_eff != 0 && klvEffIsEnable(m.velkor_prem_eff))
            klvEffSetPos(m.velkor_prem_eff, 0.0f, p->pos);
        if (p->act_tm2 != 0.0f && m.sustain_eff != 0) klvEffSetPos(m.sustain_eff, p->dir, p->pos);
        const s16* w = match_info.pl_waza[i];
        if (p->off_sp_time != 4) place_ring(m.off_area_eff, w[3], p->pos);
        if (p->def_sp_time != 4) place_ring(m.def_area_eff, w[4], p->pos);
        // Times 0, 1 and 2 pick entries 5, 6 and 7 of the player's move row; time 3 has no entry
        // there and uses move 155.
        if (p->gk_sp_time != 4) place_ring(m.gk_area_eff, p->gk_sp_time == 3 ? 155 : w[5 + (p->gk_sp_time % 3)], p->pos);
        if (m.shoot_eff_on) {
            const f32 pos[3] = {p->pos[0], p->pos[1], m.shoot_eff_low ? 0.05f : p->pos[2] + 0.5f * p->height};
            // A low effect lies at 0.05, just above the ground, even when the player is in the
            // air; the other kind follows the middle of his body.
            place_facing_camera(m.shoot_eff, pos);
        }
        if (m.sp_eff_on) {
            const f32 pos[3] = {p->pos[0], p->pos[1], 0.05f};
            place_facing_camera(m.sp_eff, pos);
        }
        if (match_info.union_work[i].union_on) {
            if (m.union_eff != 0) klvEffSetPos(m.union_eff, 0.0f, p->pos);
            if (m.misc_eff != 0 && klvEffIsEnable(m.misc_eff)) klvEffSetPos(m.misc_eff, 0.0f, p->pos);
        }
        // The height depends on the player's size alone, not on pos[2], so the mark does not rise
        // with a jump: a height of 1.75 puts it at 0.35.
        const f32 tired[3] = {p->pos[0], p->pos[1], p->height - 1.4f};
        if (m.tired_eff != 0) klvEffSetPos(m.tired_eff, p->dir, tired);
        if (m.dash_eff != 0) klvEffSetPos(m.dash_eff, p->dir, p->pos);
    }
}

void MP_rinitMoveItem(_PWORK* p) {
    colli::String_InitResNode(p->pchr);
    colli::Cloth_Restart();
}

// ---- Fall-off colours ----

void MP_setFallOff(_PWORK* p, u32 kind) {
    // Each kind owns one bit of falloff_bits, and higher kinds take precedence. Setting kind 0
    // while kind 2 shows stores only the bit, and the colour appears once kind 2 is cleared. With
    // kinds 0 and 1 on (0x03), setting kind 2 gives 0x05 and plays its colour at once.
    if (kind > 4) return;
    u32& bits = eff_of(p).falloff_bits;
    if (bits & (1u << kind)) return;
    const u32 before = bits;
    if (kind >= 1) bits &= ~0x1Eu;  // kinds 1-4 exclude each other
    bits |= 1u << kind;
    if ((before >> (kind + 1)) & 0x1F) return;  // a higher kind was showing: it keeps the colour
    create_falloff(p, kind);
}

void MP_clearFallOff(_PWORK* p, u32 kind) {
    if (kind > 4) return;
    u32& bits = eff_of(p).falloff_bits;
    if (!(bits & (1u << kind))) return;
    bits &= ~(1u << kind);
    // The highest remaining kind takes over: clearing kind 2 from 0x05 leaves 0x01, and the colour
    // of kind 0 is played again. Only when no bit is left is the layer switched off.
    for (int k = 4; k >= 0; k--)
        if (bits & (1u << k)) {
            create_falloff(p, u32(k));
            return;
        }
    if (!stubbed("Falloff_Set", p)) Falloff_Set(p, 0, 0.0f);
}

void create_falloff(_PWORK* p, u32 kind) {
    if (kind > 4) return;
    // Users 0 to 2 have a name each and any higher value shares 2693; kind 1 gives 2694 and kind 4
    // gives 2697.
    const int entry = kind == 0 ? NAME_FALLOFF + (p->user <= 2 ? p->user : 3) : NAME_FALLOFF + 3 + int(kind);
    if (!stubbed("Falloff_Play", p, entry)) Falloff_Play(p, pchr_name(entry), true);
}

// ---- Voices and the special-move checks on a player ----

bool MP_chkDamageAction(_PWORK* p) {
    const s32 a = p->act;
    return (a >= 15 && a <= 18) || (a >= 47 && a <= 52);
}

bool MP_chkSpShotAction(_PWORK* p) {
    if (p->act == 40) return true;
    // Action 40 is enough by itself, and only action 0 goes on to be judged by the animation
    // number; without a body or animation the answer is no.
    if (p->act != 0) return false;
    const _PDISP* body = pw_get_pdisp(p);
    if (body == nullptr || body->anm == nullptr) return false;
    const s16 no = body->anm->no;
    return no == 32 || no == 83 || no == 89 || no == 93;
}
