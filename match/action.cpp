// Player actions: the dispatcher. Once a frame each match player keeps his running action while it
// is busy, or tries the actions permitted this frame in their fixed order and falls back to
// running; then the common after-care (automatic falls, height settling, timers) follows.
#include "match/action.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/ainpc.h"
#include "match/ball.h"
#include "match/ballctrl.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"

namespace {

template <int (*F)(_PWORK*)>
int plain(_PWORK* p, bool*) {
    return F(p);
}

u8 gidx(const _PWORK* p) { return u8(p->ply_no % MI_PLAYERS); }
f32 frames() { return klvwk.frames_f; }

// act_tm holds a float hold timer for the poses.
f32 hold_time(const _PWORK* p) { return act_wf(p->act_tm); }
void set_hold_time(_PWORK* p, f32 t) { p->act_tm = act_fw(t); }

bool first_frame(const _PWORK* p) { return (p->act_flag & ACT_FLAG_START) != 0; }

int call(_PWORK* p, int id, bool* hh) {
    const ACT_FUNC f = act_table.act[id];
    return f != nullptr ? f(p, hh) : 0;
}

// ---- The actions this file runs itself ----

// 42: the keeper holds the ball after a scene and turns to the goal he attacks; he goes on as
// catch-move in the same frame.
void as_catch(_PWORK* p) {
    const f32 goal[3] = {0.0f, f32(MM_getParam(4)) / 100.0f * match_info.dir_sign[p->team & 1][2], 0.0f};
    const f32 ang = klvCalAng2d(p->pos, goal);
    MI_setInformation(MI_STATE_KEEPER, p->team, p->team_no, 100, p->team_no, true, true);
    pw_set_dir(p, ang);
    p->act = ACT_CATCH_MOVE;
    p->act_flag |= ACT_FLAG_START | ACT_FLAG_CHANGED;
    BallAttachNode(p);
    p->act_req = ACT_BIT(ACT_CATCH_MOVE);
}

// 51, 52: a pose held for act_tm frames; busy while time is left.
bool as_pose_held(_PWORK* p, int anim) {
    if (first_frame(p)) {
        set_animation(p, anim, false, 128, false);
        match_info.pose_flag[gidx(p)] = 1;
        MP_setViberation(p, 0);
    }
    set_hold_time(p, hold_time(p) - frames());
    return hold_time(p) > 0.0f;
}

// 53: a pose shown once.
void as_pose(_PWORK* p) {
    if (!first_frame(p)) return;
    set_animation(p, 94, false, 128, false);
    match_info.pose_flag[gidx(p)] = 1;
}

// 19: stand until another part changes the action. A keeper who held the ball lets it go.
int act_stand(_PWORK* p) {
    if (first_frame(p)) {
        set_animation(p, 33, false, 128, false);
        if (p->act == ACT_CATCH || p->act == ACT_CATCH_MOVE || p->act == ACT_CATCH_KICK) bctrl_detach_node();
        p->act = ACT_STAND;
        match_info.pose_flag[gidx(p)] = 1;
    }
    return 1;
}

// ---- TakeAction steps ----

void Act_Clear(_PWORK* p, bool* hh) {
    *hh = false;
    p->flag &= ~PW_ACT_TMP;
}

// The running action; true while it is busy.
bool Act_Current(_PWORK* p, bool* hh) {
    static constexpr int order[] = {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50,
                                    51, 52, 53, 15, 16, 18, 7,  8,  20, 21, 26, 23, 22, 24, 25, 1,  2,  4,
                                    3,  6,  9,  10, 14, 11, 13, 27, 28, 19, 29};
    for (const int id : order) {
        if (p->act != id) continue;
        switch (id) {
        case ACT_AS_CATCH: as_catch(p); break;
        case ACT_AS_MOVE: act_table.move(p); break;
        case ACT_AS_POSE_A:
            if (as_pose_held(p, 84)) return true;
            break;
        case ACT_AS_POSE_B:
            if (as_pose_held(p, 85)) return true;
            break;
        case ACT_AS_POSE_C: as_pose(p); break;
        case ACT_STAND: return act_stand(p) != 0;
        default:
            if (call(p, id, hh)) return true;
            break;
        }
    }
    return false;
}

// The permitted candidates in their order; true when one took over.
bool Act_Candidates(_PWORK* p, bool* hh) {
    p->act_flag |= ACT_FLAG_START;
    const auto allowed = [p](int id) { return (p->act_req & ACT_BIT(id)) != 0; };
    static constexpr int first[] = {27, 28, 19, 29, 7, 8, 20, 21, 26, 22, 23, 24, 25, 15, 16, 18, 14, 11, 13, 12};
    for (const int id : first) {
        if (!allowed(id)) continue;
        if ((id == ACT_DOWN || id == ACT_STUMBLE || id == ACT_DAMAGE_TECH) && p->act == id) continue;
        if (id == ACT_STAND ? act_stand(p) != 0 : call(p, id, hh) != 0) return true;
    }
    if (p->user == 8) {
        MI_NPC_KICK& k = match_info.npc_kick[gidx(p)];
        k.kind = MI_STATE_NONE;
        f32 dir = k.dir;
        MI_STATE kind = MI_STATE_NONE;
        k.user_bits = act_table.npc_kick(p, &dir, &kind);
        k.dir = dir;
        k.kind = kind;
    }
    static constexpr int kicks[] = {3, 4, 2, 1, 6, 9, 10};
    for (const int id : kicks)
        if (allowed(id) && call(p, id, hh) != 0) return true;
    return false;
}

void Act_Run(_PWORK* p) {
    if ((p->act_req & ACT_BIT(ACT_MOVE)) && act_table.dribble(p) != 0) return;
    act_table.move(p);
}

void Act_Reactions(_PWORK* p, bool* hh) {
    if (match_mgr.state != MM_STATE_INPLAY || MP_chkDamageAction(p)) return;
    if (p->act == ACT_STAND || p->act == ACT_TIMEUP) return;
    if (call(p, ACT_DOWN, hh)) return;
    if (call(p, ACT_STUMBLE, hh)) return;
    call(p, ACT_DAMAGE_TECH, hh);
}

// Back to the ground by at most 0.15 a 60 Hz frame.
void Act_Height(_PWORK* p, bool hh) {
    if (hh) return;
    const f32 h = p->pos[2];
    const f32 v = std::min(0.15f * frames(), std::fabs(h));
    p->mvec[2] = h > 0.0f ? -v : v;
}

void Act_AfterMove(_PWORK* p) {
    if (p->act_tm2 <= 0.0f) return;
    p->act_tm2 -= f32(klvwk.frame_step);
    if (p->act_tm2 <= 0.0f) clear_off_after_sp_time(p);
}

void Act_TechWait(_PWORK* p) {
    f32& w = match_info.tech_wait[gidx(p)];
    if (w < 0.0f) return;
    w -= frames();
    if (w < 0.0f) w = -1.0f;
}

}  // namespace

namespace {

constexpr ACT_TABLE default_table() {
    ACT_TABLE t{};
    t.act[ACT_SPASS] = act_spass;
    t.act[ACT_LPASS] = act_lpass;
    t.act[ACT_SHOOT] = act_shoot;
    t.act[ACT_CLEAR] = act_clear;
    t.act[ACT_TRAP] = act_trap;
    t.act[ACT_DRB_FEINT] = plain<act_drb_feint>;
    t.act[ACT_DRB_JUMP] = plain<act_drb_jump>;
    t.act[ACT_CHARGE] = plain<act_charge>;
    t.act[ACT_SLIDING] = plain<act_sliding>;
    t.act[ACT_CATCH] = act_catch;
    t.act[ACT_CATCH_MOVE] = plain<act_catch_move>;
    t.act[ACT_CATCH_KICK] = plain<act_catch_kick>;
    t.act[ACT_PUNCH] = act_punch;
    t.act[ACT_DOWN] = act_down;
    t.act[ACT_STUMBLE] = plain<act_stumble>;
    t.act[ACT_DAMAGE_TECH] = plain<act_damage_tech>;
    t.act[ACT_TECH_SKILL] = plain<act_tech_skill>;
    t.act[ACT_TECH_ROLL] = plain<act_tech_roll>;
    t.act[ACT_TECH_JUMP] = plain<act_tech_jump>;
    t.act[ACT_TECH_SUMO] = plain<act_tech_sumo>;
    t.act[ACT_TECH_WARP] = plain<act_tech_warp>;
    t.act[ACT_TECH_HEAT] = plain<act_tech_heat>;
    t.act[ACT_TECH_LOVE] = plain<act_tech_love>;
    t.act[ACT_GOAL_GLAD] = plain<act_goal_glad>;
    t.act[ACT_GOAL_SAD] = plain<act_goal_sad>;
    t.act[ACT_TIMEUP] = plain<act_timeup>;
    t.act[ACT_SP_KKICKER] = plain<act_sp_kkicker>;
    t.act[ACT_SP_GKICKER] = plain<act_sp_gkicker>;
    t.act[ACT_SP_CKICKER] = plain<act_sp_ckicker>;
    t.act[ACT_SP_FKICKER] = plain<act_sp_fkicker>;
    t.act[ACT_SP_PKICKER] = plain<act_sp_pkicker>;
    t.act[ACT_SP_PKEEPER] = act_sp_pkeeper;
    t.act[ACT_SP_THROWER] = plain<act_sp_thrower>;
    t.act[ACT_SP_OTHER] = plain<act_sp_other>;
    t.act[ACT_AS_SHOOT] = plain<act_after_scene_shoot>;
    t.act[ACT_AS_DRIBBLE] = plain<act_after_scene_dribble>;
    t.act[ACT_AS_GK_PUNCH0] = plain<act_after_scene_gk_punch0>;
    t.act[ACT_AS_GK_PUNCH1] = plain<act_after_scene_gk_punch1>;
    t.act[ACT_AS_CHAIN_PREPARE0] = plain<act_after_scene_chain_prepare0>;
    t.act[ACT_AS_DAMAGE_DOWN] = act_after_scene_damage_down;
    t.act[ACT_AS_DAMAGE_OVER] = act_after_scene_damage_over;
    t.act[ACT_AS_DAMAGE_FLY] = act_after_scene_damage_fly;
    t.act[ACT_AS_DAMAGE_FALL] = act_after_scene_damage_fall;
    t.dribble = act_dribble;
    t.move = act_move;
    t.can = set_act_can;
    t.npc_kick = calc_npc_kick;
    return t;
}

}  // namespace

// The real functions from the start, before any other static set-up runs.
constinit ACT_TABLE act_table = default_table();

void ActionTableReset() { act_table = default_table(); }

void TakeAction(_PWORK* p) {
    bool hh = false;
    // 1, 2.
    Act_Clear(p, &hh);
    act_table.can(p);
    // 3, 4, 5.
    if (!Act_Current(p, &hh) && !Act_Candidates(p, &hh)) Act_Run(p);
    // 6.
    Act_Reactions(p, &hh);
    // 7.
    p->act_flag = 0;
    // 8.
    Act_Height(p, hh);
    // 9.
    if (p->gk_sp_time != 4) p->flag |= PW_ACT_TMP;
    // 10.
    correct_cancel(p);
    // 11, 12.
    Act_AfterMove(p);
    Act_TechWait(p);
}

void ChangeAction(_PWORK* p, int id) {
    p->act = id;
    p->act_flag |= ACT_FLAG_START | ACT_FLAG_CHANGED;
    // The down action keeps a byte flag in the first byte of act_w4 (its first byte in memory, as
    // the actions address their byte fields).
    if (id == ACT_DOWN) reinterpret_cast<u8*>(&p->act_w4)[0] = 0;
}

bool act_anm_ended(_PWORK* p) {
    const _PDISP* d = pw_get_pdisp(p);
    return d != nullptr && d->anm != nullptr && (d->anm->flag & 0x2) != 0;
}

void act_turn_to(_PWORK* p, f32 dir, f32 step) { pw_set_dir(p, klvCalRegularAng(p->dir + klvCalMovAng(p->dir, dir, step))); }

void act_set_mvec(_PWORK* p, f32 v, f32 dir) {
    p->mvec[0] = v * std::cos(dir);
    p->mvec[1] = v * std::sin(dir);
}
