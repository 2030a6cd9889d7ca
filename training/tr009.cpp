// Mini-game 9, the volleys at the tree: balls drop in from the sky and the participants kick them at
// the tree, volleying the returns to grow a chain; a deep kick spins the ball in the crown, which
// showers valuable items and hazards. The kicks, their choice and the chain's multipliers are the
// tree shot's.
#include "training/tr009.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/appli.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_file.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "match/ball.h"
#include "match/ballctrl.h"
#include "platform/nw4r/g3d/g3d.h"
#include "training/tr005.h"
#include "training/tr_program.h"
#include "training/training.h"

using namespace nw4r::g3d;

namespace {

// Plays a game of kicking a ball at a tree, reusing mini-game 3's participant control outside play
// and for computer movement. In play the ball goes round a loop: volley sends it off, ball_ctrl
// sees it reach the tree, and rebound or the crown returns it kickable. canopy holds its place in
// that loop: positive while it spins in the crown, negative when a rebound is due, zero otherwise.
// Entering the crown fills free item slots, and the items then score or knock participants down.
// loop1 runs items, participants and ball in that order, and loop3 shows changes in the chain and
// multiplier.
constexpr int kStage = 34;
constexpr u32 kBlock = 393296;
constexpr int kBall = 3889, kTree = 4037, kProp = 4075, kValuable = 4077, kHazard = 4078;
constexpr int kHazards = 7;
constexpr int kEffects = 4;
constexpr s32 kSec = 1920;
constexpr f32 kPi = 3.14159265f;
constexpr int kAnmReady = 70, kAnmCrowd = 74;
const f32 kRest[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr int kLeaves = 15;

// Brings an angle into -pi to pi by whole turns, 3.5 becoming about -2.78, so differences of
// angles can be compared by size.
f32 wrap_pi(f32 a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

}  // namespace

MAPCLS_MINIGAME_009* mprg_tr009;

// Rows are the knock-down phases 0 to 4 of chr_dmg, columns the side given by dmg_dir.
const short MAPCLS_MINIGAME_009::danm[5][2] = {{48, 47}, {46, 43}, {45, 44}, {42, 39}, {41, 40}};

// ---- Construction (loader thread) ----

void MAPCLS_MINIGAME_009::construct(int limit) {
    const int n = tkConstructStart(kBlock, limit, &spectators);
    klvMcbOpen(163840);
    MDLRegist(kBall);
    klvMcbClose();
    tkConstructChrs(kBlock, n, spectators);
    klvMcbOpen(kBlock + 1);
    // the extra member is made and registered, but never built here
    PLAYER_DEF* kd = tkMakeKappaDef();
    CHRRegist(kd->face_mdl[0], kd->ply_id);
    MDLRegist(kd->body_mdl);
    MDLRegist(kProp);
    MDLRegist(kValuable);
    for (int i = 0; i < kHazards; i++) MDLRegist(kHazard + i);
    MDLRegist(kTree);
    tkConstructStage(kEffects, 262178, kStage);
    bctrl_work_alloc(4);
    ShadowOffset = 0.0f;
    // The words are chosen by the number of participants: one to four read 610 to 613 for the
    // time, and 614 to 617 for the balls below.
    remain = P(609 + n) * kSec;
    ball_left = s8(P(613 + n));
    // The multiplier is kept in tenths, so 10 means points at face value.
    contacts = 0, combo = 0, mult = 10;
    shot_speed[0] = f32(P(1013)) / 100.0f;
    shot_speed[1] = f32(P(1014)) / 100.0f;
    npc_btn_b = 1;
    score_mess = 4370, rank_word = 1132;
    for (TR003_PLY& p : ply) p.volleys = p.score = 0;
    tkChrTexLoad(n);
    tkSeLoad();
}

// ---- Top loop ----

void MAPCLS_MINIGAME_009::toploop() {
    MAPCreate(kStage, false);
    trDaylightSet(&saved_mode, &saved_clear);
    lit = 1;
    // Comes before the tree's nodes are touched, since tree is tested and used right after it.
    make_ball_tree();
    // the tree with its leaves hidden, the prop turning at its foot
    if (tree != nullptr) {
        tkGetNode(tree, "tree_model");
        tkGetNode(tree, "shadow_model");
        if (tree->disp != nullptr && tree->disp->mdl != nullptr) {
            ResMdl mdl = tree->disp->mdl->GetResMdl();
            // Hides "leaf00" to "leaf14"; a name the model lacks is passed over.
            for (int i = 0; i < kLeaves && mdl.IsValid(); i++) {
                char name[8];
                std::snprintf(name, sizeof name, "leaf%02d", i);
                ResNode node = mdl.GetResNode(name);
                if (node.IsValid()) node.SetVisibility(false);
            }
        }
    }
    prop = pw_aloc(nullptr, kProp, 1);
    if (prop != nullptr) {
        prop->flag |= PW_NOCOLLI;
        pw_set_pos(prop, 0.0f, 0.0f, 0.0f);
    }
    const int n = ply_num;
    // The row is centred 10 units from the tree with gaps of 1.5: four participants stand at
    // -2.25, -0.75, 0.75 and 2.25.
    for (int k = 0; k < n; k++) make_ply(k, 10.0f, 1.5f * f32(k) - 0.75f * f32(n - 1));
    // spectators 2 and 3 (1 and 2 here) on the inner circle, the fifth at its own angle
    for (int i = 0; i < spectators; i++) {
        if (!make_crowd(i)) continue;
        // The arc starts at 70 degrees and adds 44 per spectator. The fourth one lands at 202
        // degrees, 2 to 3 units further out than the inner circle.
        f32 a = 1.2217305f + 0.7679449f * f32(i), r = 9.0f;
        // This is 510 degrees, which is 150 after a full turn, so the fifth stands between the
        // second and third.
        if (i == 4) a = 8.9011793f;
        else if (i != 1 && i != 2 && (i & 1)) r += klvRndf(2.0f, 3.0f);
        place_crowd(i, a, r);
    }
    hazard_next = s8(klvRndi(0, kHazards - 1));
    // Marks that no crown loop is playing; enter_crown starts the sound only on a negative value.
    crown_se = -1;
    ball_view_start();
}

// ---- Per frame ----

void MAPCLS_MINIGAME_009::loop1() {
    if ((klvwk.pause_a & 0x4) || (app_wk.flag & APPF_MCHG)) return;
    tkLoop1();
    game_ctrl();
    if (caption_tm > 0) caption_tm -= s32(klvwk.frame_step);
    // The loop sound must not outlast play if time runs out while the ball is in the crown. Calls
    // after the first find -1 and do nothing.
    if (state >= 5) crown_quiet();
    // Items move before the participants, so someone knocked down here already runs chr_dmg in
    // this frame's chr_ctrl. A true result means the item is finished and its slot is released.
    for (TR009_ITEM& it : item)
        if (it.pw != nullptr && item_ctrl1(it)) item_free(it);
    for (int k = 0; k < ply_num; k++) chr_ctrl(k);
    chr_colli();
    tkGalleryCtrl(crowd, spectators, kAnmCrowd);
    // The ball comes last, so a kick made by chr_ctrl starts its flight in the same frame.
    ball_ctrl();
    // Turns 15 degrees per call, whatever the frame's length; wrapping keeps the angle from
    // growing.
    if (prop != nullptr) prop->dir = wrap_pi(prop->dir + 0.2617994f);
    trg[0] = 0.0f, trg[1] = 0.0f, trg[2] = f32(trGetCamParam(0)[1]) / 100.0f;
    tkCamExec(trg, 0);
    if (state == 8) tkResultExe();
}

// ---- Participants ----

void MAPCLS_MINIGAME_009::chr_ctrl(int k) {
    TR003_PLY& p = ply[k];
    if (p.pw == nullptr) return;
    if (state != 4) {
        // The knock-down phases run in state 4 alone, so a participant still down is freed before
        // mini-game 3's control takes over.
        if (p.mode == ACT_DOWN) p.mode = ACT_FREE;
        MAPCLS_MINIGAME_003::chr_ctrl(k);
        return;
    }
    // Movement is rebuilt on each frame; without this, the push of a knock-down would carry on
    // after it ended.
    p.mv[0] = p.mv[1] = 0.0f;
    KLV_PAD pad;
    tkPadInput(k, &pad);
    // Kicks and knock-downs come before steering, so neither pad nor computer can move a
    // participant out of them.
    if (p.mode == ACT_KICK) chr_kick(k, &pad);
    else if (p.mode == ACT_DOWN) chr_dmg(k);
    else if (com_flag[k]) chr_npc(k);
    else chr_move(k, &pad, 0);
    // Runs after the action, when any vertical speed chr_dmg has just set is in place.
    fall(k);
}

void MAPCLS_MINIGAME_009::chr_npc(int k) {
    TR009_CHR& c = chr[k];
    c.com_tm -= s32(klvwk.frame_step);
    if (c.com_tm <= 0) {
        // Every one to two seconds a computer decides afresh whether it will dodge. Mode 1, rolled
        // as a percentage by level, makes chr_set_dmg side-step.
        c.com_mode = klvRndi(0, 99) < P(1010 + level()) ? 1 : 0;
        c.com_tm = klvRndi(1920, 3840);
    }
    MAPCLS_MINIGAME_003::chr_npc(k);
}

void MAPCLS_MINIGAME_009::chr_kick(int k, KLV_PAD* pad) {
    (void)pad;
    if (!kick_step(k)) return;
    TR003_PLY& p = ply[k];
    // A kick counts if it met the ball and the ball has had fewer than two ground contacts;
    // anything else just makes the miss sound.
    if (p.contact == 1 && contacts < 2) volley(k);
    else trSe(70);
    p.contact = 0;
}

// The kick at its contact: the ball at the tree, points by the kick and the chain's multiplier.
void MAPCLS_MINIGAME_009::volley(int k) {
    TR003_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    const int kind = p.btn;
    last_kind = s8(kind);
    // Aims at a random point within 1 unit of the tree's axis on both horizontal axes, 3.5 to 5
    // high, which puts the ball in the crown.
    const f32 to[3] = {klvRndf(-1.0f, 1.0f), klvRndf(-1.0f, 1.0f), klvRndf(3.5f, 5.0f)};
    const f32 lob = klvRndf(0.2f, 2.0f);
    BallTailType tail = BALL_TAIL_MGCOM;
    // Participants get the tail of their pad number; a number outside 0 to 3 uses the first one.
    if (!com_flag[k]) tail = BallTailType(BALL_TAIL_MG1P + (pad_no[k] >= 0 && pad_no[k] < 4 ? pad_no[k] : 0));
    bctrl_set_pass(bpos, to, cal_ball_move_time(bpos, to, shot_speed[kind]), lob, true, true, tail);
    const int anm = pw != nullptr ? tkChkAnmNo(pw) : 62;
    // The animation playing at contact decides the kind of kick, which picks both the effect and
    // the points. Without a character, 62 leads to group 3.
    const int group = anm == 32 || anm == 69 ? 0 : anm == 56 || anm == 57 ? 1 : anm == 52 || anm == 53 ? 2 : 3;
    static const char* const eff[4] = {"EFF_Chr_Shoot01", "EFF_Chr_Shoot01", "EFF_Chr_DirectShoot02", "EFF_Chr_DirectShoot03"};
    trEffCreate(eff[group], pw != nullptr ? pw->dir : 0.0f, bpos, 0.0f);
    // A volley is a kick before any ground contact. It has to be read before contacts is cleared
    // below.
    const int volleyed = contacts == 0 ? 1 : 0;
    if (volleyed) {
        p.volleys++;
        // Volleys extend the chain, up to 99, while a kick after one bounce starts it over at 0.
        if (combo < 99) combo++;
    } else {
        combo = 0;
    }
    contacts = 0;
    kickable = 0;
    from_crown = 0;
    // Whether this kick goes into the crown is settled now; ball_ctrl uses it to decide how far
    // the ball may fly in.
    deep = klvRndi(0, 99) < P(998) ? 1 : 0;
    // Worked out after the chain has changed, so this kick is already paid at the new rate.
    mult = s8(multiplier(combo));
    // Each kind owns eight words, two per group, the second for volleys: group 2 volleyed with
    // kind 1 reads 981 + 4 + 1 + 8 = 994. A base of 100 at multiplier 15 then pays 150.
    const s32 base = P(981 + 2 * group + volleyed + 8 * kind);
    p.score += base * mult / 10;
    if (pw != nullptr) trChrVce(k, pw, klvRndi(0, 99) < 80 ? klvRndi(9, 12) : klvRndi(13, 14));
    trSe(50);
}

// A hazard reaches participant k: 1 dodged, -1 deflected (airborne), 0 knocked down.
int MAPCLS_MINIGAME_009::chr_set_dmg(int k, signed char kind, float height) {
    (void)height;
    TR003_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    if (pw == nullptr) return 1;
    if (com_flag[k] && chr[k].com_mode == 1) {
        // a side-step away from the item
        const f32 dx = pw->pos[0] - item_at[0], dy = pw->pos[1] - item_at[1], d = std::hypot(dx, dy);
        // Directly on top of the item there is no direction away from it, so the step goes
        // sideways to the facing.
        const f32 a = d > 0.0001f ? std::atan2(dy, dx) : pw->dir + kPi / 2;
        pw_set_pos(pw, pw->pos[0] + 0.2f * std::cos(a), pw->pos[1] + 0.2f * std::sin(a), pw->pos[2]);
        return 1;
    }
    // Being off the ground protects from the fall, but the item is still used up by the caller.
    if (p.airborne || !p.ground) return -1;
    TR009_CHR& c = chr[k];
    c.dmg_kind = kind;
    // Facing within 90 degrees of pi means facing the tree. The facing is then snapped to pi or 0,
    // so the push along x in chr_dmg goes straight back or straight forward for the animation.
    c.dmg_dir = std::fabs(wrap_pi(pw->dir - kPi)) <= kPi / 2 ? 0 : 1;
    pw->dir = c.dmg_dir == 0 ? kPi : 0.0f;
    c.dmg_phase = 0;
    c.lie_tm = 0;
    p.mode = ACT_DOWN, p.contact = 0, p.anm_tm = 0;
    pw_ini_anm(pw, danm[0][int(c.dmg_dir)], 0);
    return 0;
}

// The five phases of a knock-down: hit, thrown up and pushed back, landing, lying, getting up.
void MAPCLS_MINIGAME_009::chr_dmg(int k) {
    TR003_PLY& p = ply[k];
    TR009_CHR& c = chr[k];
    _PWORK* pw = p.pw;
    const int dir = c.dmg_dir;
    auto next = [&](int phase) {
        c.dmg_phase = s8(phase);
        p.anm_tm = 0;
        // Row and phase number are the same, so an added phase needs its own row in danm.
        if (phase <= 4) pw_ini_anm(pw, danm[phase][dir], 0);
    };
    switch (c.dmg_phase) {
    case 0:
        if (!anm_done(k)) break;
        next(1);
        // Leaving the ground here is what phase 1 waits on: it lasts until ground is set again.
        p.vz = 0.08f, p.ground = 0, c.pushed = 1;
        break;
    case 1:
        // Positive x leads away from the tree, so the victim is pushed back whichever way they
        // face.
        p.mv[0] = 0.1f * klvwk.frames_f;
        if (p.ground) c.pushed = 0, next(2);
        break;
    case 2:
        if (anm_done(k)) next(3), c.lie_tm = P(1012) * 32;
        break;
    case 3:
        c.lie_tm -= s32(klvwk.frame_step);
        if (c.lie_tm <= 0) next(4);
        break;
    default:
        if (!anm_done(k)) break;
        p.mode = ACT_FREE;
        tkChgAnm(pw, kAnmReady);
        break;
    }
}

// ---- The ball and the crown ----

void MAPCLS_MINIGAME_009::ball_ctrl() {
    if (ball == nullptr) return;
    // 4. in the crown, then hidden before the drop
    if (canopy > 0 || hide_tm > 0) {
        crown();
        return;
    }
    // 3.
    if (canopy < 0) {
        // The rebound set up by canopy = -1 happens on the following call, and rebound resets
        // canopy to 0.
        rebound(false);
        return;
    }
    // 1.
    BallCtrl();
    // The old position must be copied before bctrl_get_pos overwrites it.
    std::memcpy(bprev, bpos, sizeof bpos);
    bctrl_get_pos(bpos, nullptr);
    // A kicked ball flies towards smaller x. A shallow one turns back at 2.0, while a deep one is
    // let through to 0.8 and caught by the crown.
    if (!kickable && !deep && bpos[0] < 2.0f) {
        canopy = -1;
        return;
    }
    if (!kickable && deep && bpos[0] < 0.8f) {
        enter_crown();
        return;
    }
    // 2.
    if (!kickable || state != 4) return;
    // Flying beyond x = 15 counts like a bounce, so a ball that leaves the field also uses up a
    // contact.
    if (bpos[0] > 15.0f || (bctrl_chk_bound() && bpos[2] <= 0.5f)) {
        const s8 before = contacts;
        ground_contact();
        // Just the change to two contacts starts the one-second caption, so later bounces do not
        // restart it.
        if (before < 2 && contacts == 2) caption_tm = kSec;
    }
}

void MAPCLS_MINIGAME_009::enter_crown() {
    // The spin begins from where the ball came in, one 20-degree step ahead, so it does not jump
    // across the crown.
    sp_ang = std::atan2(bpos[1], bpos[0]) + 0.3490659f;
    sp_rad = std::hypot(bpos[0], bpos[1]);
    sp_spd = 0.3490659f;
    sp_z0 = sp_h = bpos[2];
    // Stays between P(1003) and P(1004) sixtieths; if the words are in the wrong order, the first
    // one is used alone.
    canopy = 32 * P(1003) + klvRndi(0, 32 * (P(1004) - P(1003) > 0 ? P(1004) - P(1003) : 0));
    // Zero would read as out of the crown and a negative value as a rebound, so at least one unit
    // is kept.
    if (canopy <= 0) canopy = 1;
    drop = klvRndf(-1.0f, 1.0f);
    // crown places the ball by hand from now on, and gravity stays off until the drop.
    bctrl_disable_gravity();
    trSe(315);
    if (crown_se < 0) crown_se = SNDSePlay(314, 128, 128);
    shower();
}

// The crown's loop stops by the play id its start returned.
void MAPCLS_MINIGAME_009::crown_quiet() {
    if (crown_se >= 0) SNDSeStop(0, crown_se);
    crown_se = -1;
}

// The counts of the shower from the table at word 1031 by the chain; the items made until the
// slots run out.
void MAPCLS_MINIGAME_009::shower() {
    for (int r = 1031; P(r) != 0; r += 5) {
        // The first row whose limit reaches the chain is used. With limits 3, 10 and 99, a chain
        // of 4 takes the second row; a chain beyond the last limit brings no items.
        if (P(r) < combo) continue;
        const int v = klvRndi(P(r + 1), P(r + 2)), h = klvRndi(P(r + 3), P(r + 4));
        // Valuables are made first, so when slots run out it is hazards that are lost.
        for (int i = 0; i < v; i++)
            if (make_itm(1) < 0) return;
        for (int i = 0; i < h; i++)
            if (make_itm(0) < 0) return;
        return;
    }
}

void MAPCLS_MINIGAME_009::crown() {
    const s32 step = s32(klvwk.frame_step);
    if (canopy > 0) {
        canopy -= step;
        // The spin gains 1.3 degrees per call up to 50.
        sp_spd = std::fmin(sp_spd + 0.0226893f, 0.8726646f);
        sp_ang = wrap_pi(sp_ang + sp_spd);
        // Drifts to a radius of 1.7 by at most 0.05 per call; the smaller of step and distance
        // keeps it from overshooting, 1.68 going exactly to 1.7.
        sp_rad += sp_rad < 1.7f ? std::fmin(0.05f, 1.7f - sp_rad) : -std::fmin(0.05f, sp_rad - 1.7f);
        sp_h = std::fmin(sp_h + 0.02f, 5.5f);
        const f32 at[3] = {sp_rad * std::cos(sp_ang), sp_rad * std::sin(sp_ang), sp_h};
        bctrl_set_pos(at, kRest);
        std::memcpy(bpos, at, sizeof at);
        if (canopy > 0) return;
        canopy = 0;
        crown_quiet();
        // out of the crown, hidden a while
        const f32 out[3] = {2.0f, 0.0f, sp_h > 2.0f ? sp_h : 2.0f};
        bctrl_set_pos(out, kRest);
        std::memcpy(bpos, out, sizeof out);
        trEffCreate("EFF_Hit01", 0.0f, bpos, 0.0f);
        trSe(241);
        bctrl_hide_ball();
        hide_tm = P(1009) * 32;
        // ball_ctrl returns to crown only while one of the two timers is positive. A zero here
        // would skip the drop and leave the ball hidden without gravity.
        if (hide_tm <= 0) hide_tm = 1;
        return;
    }
    hide_tm -= step;
    if (hide_tm > 0) return;
    hide_tm = 0;
    // the drop towards the participants, on the drop value's side
    const f32 x = klvRndf(f32(P(1007)), f32(P(1008)));
    // One random value holds two choices: its sign is the side of the drop, its size the speed
    // between P(1005) and P(1006).
    const f32 side = drop < 0.0f ? -1.0f : 1.0f, a = std::fabs(drop);
    // The sideways distance grows with x: at x = 10 the ball is aimed 4.5 to 6 units off the
    // middle.
    const f32 to[3] = {x, side * klvRndf(0.45f, 0.6f) * x, 0.0f};
    const f32 speed = (f32(P(1005)) + a * f32(P(1006) - P(1005))) / 100.0f;
    // Gravity and visibility return before the pass is set, undoing what enter_crown and the
    // hiding above switched off.
    bctrl_enable_gravity();
    bctrl_show_ball();
    bctrl_set_pass(bpos, to, cal_ball_move_time(bpos, to, speed > 0.0f ? speed : 1.0f), klvRndf(0.6f, 2.0f), true, false, BALL_TAIL_01);
    kickable = 1;
    deep = 0;
    from_crown = 1;
}

// The ball flies back off the tree towards the participants and can be kicked again.
void MAPCLS_MINIGAME_009::rebound(bool after_crown) {
    const f32 x = klvRndf(f32(P(1001)), f32(P(1002)));
    // A rebound spreads up to 0.4 of its distance to either side, so at x = 10 it comes down
    // between -4 and 4.
    const f32 to[3] = {x, klvRndf(-0.4f * x, 0.4f * x), 0.0f};
    const f32 speed = klvRndf(f32(P(999)), f32(P(1000))) / 100.0f;
    bctrl_set_pass(bpos, to, cal_ball_move_time(bpos, to, speed > 0.0f ? speed : 1.0f), klvRndf(0.6f, 2.0f), true, false, BALL_TAIL_01);
    kickable = 1;
    canopy = 0;
    trSe(after_crown || from_crown ? 316 : 62);
    trEffCreate("EFF_Hit01", 0.0f, bpos, 0.0f);
}

// ---- Items ----

int MAPCLS_MINIGAME_009::make_itm(int valuable) {
    int slot = -1;
    for (int i = 0; i < kItems && slot < 0; i++)
        if (item[i].pw == nullptr) slot = i;
    // A full table and a failed allocation both return -1, which ends the shower.
    if (slot < 0) return -1;
    int kind = 0;
    if (!valuable) {
        // Hazards go through the seven kinds in turn, with a jump to a random one about once in
        // 16, so the order cannot be fully predicted.
        if (klvRndi(0, 15) == 0) hazard_next = s8(klvRndi(0, kHazards - 1));
        kind = 1 + hazard_next;
        hazard_next = s8((hazard_next + 1) % kHazards);
    }
    _PWORK* pw = pw_aloc(nullptr, short(kind == 0 ? kValuable : kHazard + kind - 1), 1);
    if (pw == nullptr) return -1;
    TR009_ITEM& it = item[slot];
    it = TR009_ITEM{};
    it.pw = pw;
    it.kind = s8(kind);
    // Spreads the shower over up to a second, although all its items are made at once.
    it.delay = klvRndi(1, kSec);
    // from a place in the crown, thrown out so that it comes down among the participants
    const f32 a = klvRndf(-kPi / 2, kPi / 2), r = klvRndf(0.3f, 1.8f);
    it.pos[0] = r * std::cos(a), it.pos[1] = r * std::sin(a), it.pos[2] = klvRndf(4.6f, 5.6f);
    // Uses the same 0.002 gravity as item_ctrl1: from height 5 the fall takes about 71 frames. The
    // horizontal speed is the distance divided by that, so changing gravity in one place would
    // shift the landing points.
    const f32 fall = std::sqrt(2.0f * it.pos[2] / 0.002f);  // frames to the ground
    it.vel[0] = (klvRndf(5.0f, 11.0f) - it.pos[0]) / fall, it.vel[1] = (klvRndf(-4.0f, 4.0f) - it.pos[1]) / fall;
    it.spin = klvRndf(-0.3f, 0.3f);
    pw->flag |= PW_NOCOLLI;
    pw_set_pos(pw, it.pos[0], it.pos[1], it.pos[2]);
    if (pw->disp != nullptr) pw->disp->flag |= 0x1;  // hidden while it waits
    return slot;
}

void MAPCLS_MINIGAME_009::item_free(TR009_ITEM& it) {
    if (it.pw != nullptr) pw_free(it.pw);
    // Blanking the slot sets pw to null, which is how make_itm recognises a free one.
    it = TR009_ITEM{};
}

bool MAPCLS_MINIGAME_009::item_ctrl1(TR009_ITEM& it) {
    _PWORK* pw = it.pw;
    const f32 f = klvwk.frames_f;
    if (!it.shown) {
        it.delay -= s32(klvwk.frame_step);
        // A waiting item neither moves nor touches anyone.
        if (it.delay > 0) return false;
        it.shown = 1;
        if (pw->disp != nullptr) pw->disp->flag &= ~0x1u;
        trSe(316);
    }
    // falling and spinning
    it.vel[2] -= 0.002f * f;
    for (int i = 0; i < 3; i++) it.pos[i] += it.vel[i] * f;
    it.ang = wrap_pi(it.ang + it.spin * f);
    if (it.pos[0] > 15.0f) return true;
    if (it.pos[2] <= 0.0f) {
        it.pos[2] = 0.0f;
        // Two per landing, so the item bounces twice and is removed at the third touch.
        it.bounce += 2;
        if (it.bounce >= 6) return true;
        const f32 tw = klvRndf(-0.3490659f, 0.3490659f), c = std::cos(tw), s = std::sin(tw);
        const f32 vx = it.vel[0] * 0.8f, vy = it.vel[1] * 0.8f;
        // A bounce turns the path by up to 20 degrees and keeps 0.8 of the horizontal speed and
        // 0.6 of the vertical.
        it.vel[0] = vx * c - vy * s, it.vel[1] = vx * s + vy * c;
        it.vel[2] *= -0.6f;
    }
    pw_set_pos(pw, it.pos[0], it.pos[1], it.pos[2]);
    pw->dir = it.ang;
    // a participant within reach
    for (int k = 0; k < ply_num; k++) {
        _PWORK* me = ply[k].pw;
        if (me == nullptr || ply[k].mode == ACT_DOWN) continue;
        const f32 dz = it.pos[2] - me->pos[2];
        // Reach is a cylinder of radius 0.5 from the feet up to the participant's height.
        if (dz < 0.0f || dz > height_of(k) || std::hypot(it.pos[0] - me->pos[0], it.pos[1] - me->pos[1]) >= 0.5f) continue;
        if (it.kind == 0) {
            // Points from a valuable are flat; the chain's multiplier does not apply.
            ply[k].score += P(997);
            trEffCreate("EFF_smash03", 0.0f, it.pos, 0.0f);
            trSe(313);
            return true;
        }
        // Stored before the call because the side-step in chr_set_dmg moves away from this point.
        item_at[0] = it.pos[0], item_at[1] = it.pos[1];
        const int r = chr_set_dmg(k, it.kind, it.pos[2]);
        // A dodged item stays in flight and can still hit the next participant or come within
        // reach again.
        if (r == 1) continue;
        if (r < 0) {
            trEffCreate("EFF_Hit01", 0.0f, it.pos, 0.0f);
        } else {
            trEffCreate("EFF_Hit02", 0.0f, it.pos, 0.0f);
            trEffCreate("EFF_critical", 0.0f, it.pos, 0.0f);
            if (state == 4) trChrVce(k, me, 38);
        }
        trSe(311);
        return true;
    }
    return false;
}

// ---- HUD ----

void MAPCLS_MINIGAME_009::loop3() {
    for (TR009_ITEM& it : item)
        if (it.pw != nullptr && !(klvwk.pause_a & 0x4)) pd_update_pos(it.pw);
    if (!hud_head(prop)) return;
    // the chain
    if (combo != shown_chain) {
        ssa_tr.combo[0] = combo, ssa_tr.combo[1] = shown_chain;
        // 12 plays when the chain breaks, 9 when it starts from nothing and 13 when it grows.
        if (combo == 0) ssa_tr.start(12, 0);
        else ssa_tr.start(shown_chain == 0 ? 9 : 13, 0);
        shown_chain = combo;
    }
    // the multiplier
    if (mult != shown_mult) {
        // A rise above 10 plays the bonus with a sound by level, and fever goes to 2 above 25.
        // Falling back to 10 or less ends it.
        if (mult > 10 && mult > shown_mult) {
            ssa_tr.bonus = mult;
            ssa_tr.start(5, 0);
            trSe(mult == 15 ? 72 : mult == 20 ? 73 : 74);
            fever = mult > 25 ? 2 : 1;
        } else if (mult <= 10 && shown_mult > 10) {
            ssa_tr.start(7, 0);
            fever = 0;
        }
        shown_mult = mult;
    }
    hud_tail();
}

bool tr009_camera_ext() { return mprg_tr009 != nullptr && mprg_tr009->camera_ext(); }

void mpprg_minigame_009(int step) { program<MAPCLS_MINIGAME_009, mprg_tr009, 5>(step); }
