// Mini-game 3, the tree shot: balls drop one at a time in front of a tree; the participants kick
// them at the trunk and volley them back for combos, and hits shake extra balls out of the tree.
#include "training/tr003.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/appli.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/work.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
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

constexpr int kStage = 31;
constexpr int kBall = 3889, kTree = 4037;
constexpr int kEffects = 4;
// Timers run in units of 32 to a frame, as the kicks' wind-up times 32 shows, so 1920 is 60
// frames. Delays elsewhere read the same way: 320 is 10 frames, 3840 is 120.
constexpr s32 kSec = 1920;
constexpr f32 kPi = 3.14159265f;
constexpr f32 kDeg = 180.0f / kPi;
constexpr f32 MOV_SPD_DRIBBLE = 0.088f;
constexpr f32 kTreeRadius = 1.2f;
constexpr f32 kChrHeight = 1.8f, kChrRadius = 0.4f;
constexpr int kKappaAnmSet = 20;
constexpr int kAnmReady = 70, kAnmRun = 2, kAnmEndA = 72, kAnmEndB = 71, kAnmCrowd = 74, kAnmKappa = 73;
constexpr u32 kBtnA = 0x10, kBtnB = 0x20;
const f32 kRest[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr int kLeaves = 15;

f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }
// Brings an angle into -pi to pi by whole turns, so that a difference of two headings gives the
// shorter way round. For example 1.5 pi becomes -0.5 pi.
f32 wrap_pi(f32 a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

// The trunk's joints and the leaves the sway turns.
const char* const kTrunk[5] = {"J01", "J02", "J03", "J04", "J05"};

}  // namespace

MAPCLS_MINIGAME_003* mprg_tr003;

// Uses the ground distance alone; a difference in height adds no time. From (3, 4) to the trunk at
// speed 0.5 it gives 5 / 10 / 0.5 = 1.0. A speed of zero or less gives 0 rather than a division by
// zero.
f32 cal_ball_move_time(const f32* from, const f32* to, f32 speed) {
    const f32 d = std::hypot(to[0] - from[0], to[1] - from[1]);
    return speed > 0.0f ? d / 10.0f / speed : 0.0f;
}

// Kicks (animation, wind-up in frames, contact row) and bands between them (the bound in
// hundredths of the participant's height above which the next band's kicks are tried instead).
const MAPCLS_MINIGAME_003::KICK_ROW MAPCLS_MINIGAME_003::shoot_kkh[10] = {
    {32, 9, 0}, {69, 9, 1}, {-40, 0, 0}, {57, 8, 2}, {56, 8, 3}, {-100, 0, 0}, {53, 14, 4}, {52, 14, 5}, {-170, 0, 0}, {62, 14, 6},
};

// Where each kick meets the ball, from the kicker's middle (forward, left, up), by build. Build 0 is
// measured; the others scale it by their build's proportions: forward and up by the leg length
// (1.06, 0.96, 0.92, 1.10, 0.88 of build 0's), across by the hip width (0.96, 1.10, 0.94, 1.10, 1.04).
const f32 MAPCLS_MINIGAME_003::kickpos_tbl[6][7][3] = {
    {{-0.049f, 0.200f, 0.276f}, {-0.046f, -0.205f, 0.277f}, {-0.083f, 0.657f, 0.709f}, {-0.087f, -0.657f, 0.714f},
     {-0.026f, 0.703f, 0.906f}, {-0.026f, -0.703f, 0.905f}, {0.014f, -0.015f, 1.205f}},
    {{-0.052f, 0.192f, 0.293f}, {-0.049f, -0.197f, 0.294f}, {-0.088f, 0.631f, 0.752f}, {-0.092f, -0.631f, 0.757f},
     {-0.028f, 0.675f, 0.960f}, {-0.028f, -0.675f, 0.959f}, {0.015f, -0.014f, 1.277f}},
    {{-0.047f, 0.220f, 0.265f}, {-0.044f, -0.226f, 0.266f}, {-0.080f, 0.723f, 0.681f}, {-0.084f, -0.723f, 0.685f},
     {-0.025f, 0.773f, 0.870f}, {-0.025f, -0.773f, 0.869f}, {0.013f, -0.017f, 1.157f}},
    {{-0.045f, 0.188f, 0.254f}, {-0.042f, -0.193f, 0.255f}, {-0.076f, 0.618f, 0.652f}, {-0.080f, -0.618f, 0.657f},
     {-0.024f, 0.661f, 0.834f}, {-0.024f, -0.661f, 0.833f}, {0.013f, -0.014f, 1.109f}},
    {{-0.054f, 0.220f, 0.304f}, {-0.051f, -0.226f, 0.305f}, {-0.091f, 0.723f, 0.780f}, {-0.096f, -0.723f, 0.785f},
     {-0.029f, 0.773f, 0.997f}, {-0.029f, -0.773f, 0.996f}, {0.015f, -0.017f, 1.326f}},
    {{-0.043f, 0.208f, 0.243f}, {-0.040f, -0.213f, 0.244f}, {-0.073f, 0.683f, 0.624f}, {-0.077f, -0.683f, 0.628f},
     {-0.023f, 0.731f, 0.797f}, {-0.023f, -0.731f, 0.796f}, {0.012f, -0.016f, 1.060f}},
};

// Walks the table from the lowest kicks up. A row with a negative animation is a bound: the walk
// stops there unless the ball, 5 steps ahead, is at least that high. Within the last band reached,
// the kick in reach that needs the least change of height wins. The caller gets row -1 when that
// band has none in reach, and nearest then names the closest kick that was out of reach.
TR003_KICK MAPCLS_MINIGAME_003::choose_kick(const f32* me, f32 facing, f32 height, int build, f32 scale, f32 reach2,
                                           const Future& future) {
    TR003_KICK out{-1, -1, {0.0f, 0.0f, 0.0f}};
    if (build < 0 || build > 5) build = 0;
    f32 low = 1e9f, near = 1e9f;
    const f32 c = std::cos(facing), s = std::sin(facing);
    for (int i = 0; i < 10; i++) {
        const KICK_ROW& r = shoot_kkh[i];
        if (r.anm < 0) {
            f32 p5[3];
            future(5, p5);
            // With a height of 1.8 the three bounds are 0.72, 1.80 and 3.06. Passing one drops a
            // lower kick already found, even if the higher band then offers nothing; near is kept,
            // so nearest can come from any band walked.
            if (p5[2] < 0.01f * f32(-r.anm) * height) break;
            out.row = -1, low = 1e9f;  // the ball is higher: the next band's kicks instead
            continue;
        }
        f32 p[3];
        // Looks ahead by half the wind-up in whole steps: 9 frames give 4 steps, 14 give 7. The
        // clamp keeps at least one step for a row with a short wind-up.
        future(int(clampf(f32(r.windup / 2), 1.0f, 90.0f)), p);
        const f32* o = kickpos_tbl[build][r.row];
        const f32 ox = o[0] * scale, oy = o[1] * scale, oz = o[2] * scale;
        // The contact offset is turned to the facing and taken away from the ball, which gives the
        // spot where the kicker's middle must be for the foot to meet it. The third value is how
        // far the kicker must leave the ground; it is negative when the ball is below the foot.
        const f32 at[3] = {p[0] - (ox * c - oy * s), p[1] - (ox * s + oy * c), p[2] - oz};
        const f32 d2 = (at[0] - me[0]) * (at[0] - me[0]) + (at[1] - me[1]) * (at[1] - me[1]);
        // Both sides are squared distances, so the caller must pass the reach already squared.
        if (d2 < reach2) {
            if (std::fabs(at[2]) < low) {
                low = std::fabs(at[2]);
                out.row = i;
                std::memcpy(out.contact, at, sizeof at);
            }
        } else if (d2 < near) {
            near = d2;
            out.nearest = i;
        }
    }
    return out;
}

// Each class has ten pairs of parameters, a combo bound and a multiplier in tenths. The first
// bound not below n wins, so the bounds have to rise. Class 2 starts at 626 + 20 = 646. A combo
// beyond all ten bounds gets 10, which is times one.
int MAPCLS_MINIGAME_003::multiplier(int n) const {
    const int base = 626 + 20 * (ply_class - 1);
    for (int j = 0; j < 10; j++)
        if (P(base + 2 * j) >= n) return P(base + 2 * j + 1);
    return 10;
}

int MAPCLS_MINIGAME_003::level() const { return mode >= TRMODE_CARAVAN ? 1 : 0; }

f32 MAPCLS_MINIGAME_003::height_of(int k) const { return kChrHeight * ply[k].scale; }

void MAPCLS_MINIGAME_003::ball_pos(f32* pos) const { std::memcpy(pos, bpos, sizeof bpos); }

// ---- Construction (loader thread) ----

void MAPCLS_MINIGAME_003::construct(int limit) {
    const int n = tkConstructStart(393236, limit, &spectators);
    klvMcbOpen(163840);
    MDLRegist(kBall);
    klvMcbClose();
    tkConstructChrs(393236, n, spectators);
    klvMcbOpen(393237);
    // the extra member moves with the game's first animation set
    PLAYER_DEF* kd = tkMakeKappaDef();
    if (PCHRDT* rec = MDLGet(kd->body_mdl)) {
        rec->flags = rec->flags | MDLF_ANM_B;
        rec->anm_b = kKappaAnmSet;
    }
    CHRRegist(kd->face_mdl[0], kd->ply_id);
    MDLRegist(kd->body_mdl);
    MDLRegist(kTree);
    tkConstructStage(kEffects, 262175, kStage);
    bctrl_work_alloc(4);
    ShadowOffset = 0.0f;
    // The time and the ball stock are picked by the number of participants: two use parameters 611
    // and 615. The time is turned into timer units here, and game_ctrl counts it down.
    remain = P(609 + n) * kSec;
    ball_left = s8(P(613 + n));
    contacts = 0, combo = 0, mult = 10;
    // Indexed by the button of the kick, 0 for A and 1 for B; the parameters are in hundredths.
    shot_speed[0] = 0.01f * f32(P(608));
    shot_speed[1] = 0.01f * f32(P(609));
    score_mess = 4364, rank_word = 706;
    for (TR003_PLY& p : ply) p.volleys = p.score = 0;
    tkChrTexLoad(n);
    tkSeLoad();
}

// ---- Top loop ----

void MAPCLS_MINIGAME_003::toploop() {
    // 1.
    MAPCreate(kStage, false);
    // Keeps the light settings for restore_light, which puts them back only once lit is set.
    trDaylightSet(&saved_mode, &saved_clear);
    lit = 1;
    make_ball_tree();
    if (tree != nullptr) {
        // These are the joints and leaves that tree_pose turns later. The names must be built the
        // same way in both places, or a node is left unturned.
        for (const char* j : kTrunk) tkGetNode(tree, j);
        for (int i = 0; i < kLeaves; i++) {
            char name[8];
            std::snprintf(name, sizeof name, "leaf%02d", i);
            tkGetNode(tree, name);
        }
    }
    // 2.
    const int n = ply_num;
    for (int k = 0; k < n; k++) make_ply(k, 1.5f * f32(k) - 0.75f * f32(n - 1), 10.0f);
    // 3.
    for (int i = 0; i < spectators; i++) {
        if (!make_crowd(i)) continue;
        // The angles start at 70 degrees and go on by 22, so spectator 5 would stand at 180,
        // straight behind the tree on the -x side; it is moved to 290. Odd ones other than 3 and 5
        // stand 2 to 3 further back.
        f32 a = 1.2217305f + 0.3839724f * f32(i), r = 9.0f;
        if (i % 2 == 1 && i != 3 && i != 5) r += klvRndf(2.0f, 3.0f);
        if (i == 5) a = 5.0614548f;
        place_crowd(i, a, r);
    }
    // 4.
    PLAYER_DEF* kd = tkGetKappaDef();
    kappa = pw_aloc_id(kd, nullptr, kd->ply_id, 0, 0x11);
    if (kappa != nullptr) {
        kappa->flag |= PW_NOCOLLI;
        pw_set_pos(kappa, 0.0f, 0.0f, 0.0f);
        pw_ini_anm(kappa, kAnmKappa, 0);
        // Held on its first pose until tree_ctrl sets kappa_show; loop1 then plays the animation
        // once and holds it again.
        tkPauseAnm(kappa, 1);
    }
    // 5.-6.
    ball_view_start();
}

// The ball's control and the ball, the tree at the centre (its nodes the game's own).
void MAPCLS_MINIGAME_003::make_ball_tree() {
    bctrl = BCTRL_WORK{};
    bctrl_work_init();
    ball = pw_aloc(nullptr, kBall, 1);
    // The null test matters beyond this line: without a ball, the kicks, the bump and ball_ctrl
    // are skipped.
    if (ball != nullptr) ball->kind |= PW_KIND_AREA;
    tree = pw_aloc(nullptr, kTree, 1);
    if (tree == nullptr) return;
    tree->flag |= PW_NOCOLLI;
    pw_set_pos(tree, 0.0f, 0.0f, 0.0f);
}

// Participant k built at (x, y) facing the tree's side (-x), ready.
void MAPCLS_MINIGAME_003::make_ply(int k, f32 x, f32 y) {
    TR003_PLY& p = ply[k];
    PLAYER_DEF* def = tkGetPlyDef(k);
    p.pw = pw_aloc_id(def, nullptr, 1000 + k, trGetCharacter(k), 0x11);
    p.build = def->body_type.get();
    // The build picks a row of kickpos_tbl, so a value outside its six rows falls back to build 0.
    if (p.build < 0 || p.build > 5) p.build = 0;
    p.scale = p.pw != nullptr && p.pw->disp != nullptr && p.pw->disp->scale[0] > 0.0f ? p.pw->disp->scale[0] : 1.0f;
    p.ground = 1;
    // The build, scale and ground flag are filled in before this return. A participant that could
    // not be made keeps a null pw, which the per-frame code tests for.
    if (p.pw == nullptr) return;
    // Participants are kept apart by chr_colli instead.
    p.pw->flag |= PW_NOCOLLI;
    pw_set_pos(p.pw, x, y, 0.0f);
    p.pw->dir = kPi;
    tkSetGndFit(p.pw);
    trShadowSize(p.pw, 254);
    pw_ini_anm(p.pw, kAnmReady, 0);
}

// Spectator i built (false when it cannot be).
bool MAPCLS_MINIGAME_003::make_crowd(int i) {
    PLAYER_DEF* def = tkGetGalleryDef(i);
    crowd[i] = pw_aloc_id(def, nullptr, def->ply_id, 0, 0x11);
    if (crowd[i] == nullptr) return false;
    crowd[i]->flag |= PW_NOCOLLI;
    return true;
}

// Spectator i on the circle about the tree at angle a and radius r, facing participant 0.
void MAPCLS_MINIGAME_003::place_crowd(int i, f32 a, f32 r) {
    const f32 x = r * std::cos(a), y = r * std::sin(a);
    pw_set_pos(crowd[i], x, y, 0.0f);
    // Needs participant 0 to be placed already, so toploop builds the participants before the
    // crowd.
    if (ply[0].pw != nullptr) crowd[i]->dir = std::atan2(ply[0].pw->pos[1] - y, ply[0].pw->pos[0] - x);
    tkSetGndFit(crowd[i]);
    trShadowSize(crowd[i], 254);
    pw_ini_anm(crowd[i], kAnmCrowd, 0);
}

// The ball waiting hidden above participant 0, the camera on the tree, the first state.
void MAPCLS_MINIGAME_003::ball_view_start() {
    // The ball exists from here on but stays hidden and weightless until next_ball drops it. bpos
    // is set by hand because the first ball_ctrl has not run yet.
    if (ball != nullptr && ply[0].pw != nullptr) {
        const f32 at[3] = {ply[0].pw->pos[0] - 1.0f, ply[0].pw->pos[1], 8.0f};
        BallInit(ball);
        bctrl_start();
        bctrl_set_pos(at, kRest);
        bctrl_disable_gravity();
        bctrl_hide_ball();
        std::memcpy(bpos, at, sizeof at);
    }
    kickable = 1;
    trg[0] = 0.0f, trg[1] = 0.0f, trg[2] = f32(trGetCamParam(0)[1]) / 100.0f;
    tkCamInit(trg);
    app_wk.loop_hook = CameraSetPerspective;
    app_wk.flag |= APPF_HOME_OK | APPF_CHR_LIGHT;
    tkLoopTop();
    state = 0;
    trOutlineFromParam(&saved_outline);
}

// The character light flag is cleared in any case; the daylight and outline are put back only if
// toploop got as far as saving them.
void MAPCLS_MINIGAME_003::restore_light() {
    app_wk.flag &= ~APPF_CHR_LIGHT;
    if (!lit) return;
    trDaylightRestore(saved_mode, saved_clear);
    klvwk.outline_col[0] = saved_outline;
}

// ---- Per frame ----

void MAPCLS_MINIGAME_003::loop1() {
    // The order below matters. game_ctrl settles the state that chr_ctrl acts on; chr_ctrl writes
    // wanted moves into mv, and chr_colli turns them into positions. ball_ctrl then moves the ball
    // and may set tree_hit, which tree_ctrl uses up in the same frame. A pause skips the whole
    // chain, so no timer runs.
    if ((klvwk.pause_a & 0x4) || (app_wk.flag & APPF_MCHG)) return;
    tkLoop1();
    game_ctrl();
    for (int k = 0; k < ply_num; k++) chr_ctrl(k);
    chr_colli();
    tkGalleryCtrl(crowd, spectators, kAnmCrowd);
    if (kappa != nullptr) {
        if (tkChkAnmEnd(kappa)) tkPauseAnm(kappa, 1);
        if (kappa_show) {
            kappa_show = 0;
            pw_ini_anm(kappa, kAnmKappa, 0);
            tkPauseAnm(kappa, 0);
        }
    }
    ball_ctrl();
    tree_ctrl();
    trg[0] = 0.0f, trg[1] = 0.0f, trg[2] = f32(trGetCamParam(0)[1]) / 100.0f;
    tkCamExec(trg, 0);
    if (state == 8) tkResultExe();
}

// Play is state 4. It ends in 5 when the time runs out, or through 6 when the balls do. State 5
// runs for one frame to stop play and start the finish telop, 7 waits for the telop and fills in
// the scores, and 8 shows the results from loop1.
void MAPCLS_MINIGAME_003::game_ctrl() {
    const s32 step = s32(klvwk.frame_step);
    switch (state) {
    case 0:
    case 1:
    case 2:
    case 3:
        // the time-up steps here are the game's own (5 to 7)
        tkFlowCommon(&state);
        // The first ball drops 10 frames after play begins.
        if (state == 4) next_delay = 320;
        break;
    case 4:
        pmenu_enable(1);
        next_ball();
        // When next_ball has just found the stock empty, the state is already 6, and this frame
        // must not take time off or overwrite it with 5.
        if (state != 4) break;
        remain -= step;
        if (remain <= 0) remain = 0, state = 5;
        break;
    case 6:
        wait -= step;
        if (wait <= 0) wait = 0, state = 5;
        break;
    case 5:
        pmenu_enable(0);
        trSe(39);
        tkTelopFinish();
        combo = 0, mult = 10;
        tkClearGage();
        tkClearBgm();
        ssa_tr.end2(0, 17);
        state = 7;
        break;
    case 7:
        if (IsTelopRun()) break;
        set_score();
        tkResultCam(5.0f, 1.0f);
        state = 8;
        break;
    default: break;
    }
}

// A positive next_delay means a ball is due, and zero means one is in play. With no stock left it
// stays positive, and no_ball keeps the participants in their end animations through the later
// states.
void MAPCLS_MINIGAME_003::next_ball() {
    if (next_delay <= 0) return;
    if (ball_left <= 0) {
        state = 6, wait = 3840, no_ball = 1;
        return;
    }
    next_delay -= s32(klvwk.frame_step);
    if (next_delay > 0) return;
    next_delay = 0;
    contacts = 0, combo = 0, mult = 10;
    // The stock counts balls not yet dropped, so the one in play is not part of it, and the last
    // ball is played with ball_left at 0.
    ball_left--;
    // Drops from height 15 with the ground contacts and combo cleared. kick_step cancels contacts
    // while the ball is above 10, so it cannot be hit straight away.
    const f32 at[3] = {klvRndf(5.0f, 9.0f), klvRndf(-4.0f, 4.0f), 15.0f};
    bctrl_set_pos(at, kRest);
    bctrl_enable_gravity();
    bctrl_show_ball();
    std::memcpy(bpos, at, sizeof at);
    kickable = 1;
}

// ---- Participants ----

bool MAPCLS_MINIGAME_003::anm_done(int k) {
    // Moves the timer on as well as testing it, so call it once a frame and set anm_tm to 0 when
    // an animation starts. The limit of 60 frames frees a participant whose animation never
    // reports its end.
    TR003_PLY& p = ply[k];
    p.anm_tm += s32(klvwk.frame_step);
    return tkChkAnmEnd(p.pw) || p.anm_tm >= kSec;
}

void MAPCLS_MINIGAME_003::chr_ctrl(int k) {
    TR003_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    if (pw == nullptr) return;
    // The move is wanted afresh each frame; a branch that leaves it alone makes the participant
    // stand.
    p.mv[0] = p.mv[1] = 0.0f;
    // 1.
    if (state < 4) {
        if (pw->disp != nullptr && pw->disp->anm != nullptr) pw->disp->anm->speed = 128;
        tkChgAnm(pw, kAnmReady);
    } else if (state == 4) {
        KLV_PAD pad;
        tkPadInput(k, &pad);
        // A kick under way comes first, for computer participants too, so no new input is taken
        // until kick_step returns mode to 0.
        if (p.mode == 1) chr_kick(k, &pad);
        else if (com_flag[k]) chr_npc(k);
        else chr_move(k, &pad, 0);
    } else if (state == 6 || no_ball) {
        if (!p.ended) {
            p.ended = 1, p.anm_tm = 0;
            tkChgAnm(pw, kAnmEndA);
        } else if (tkChkAnmNo(pw) == kAnmEndA && anm_done(k)) {
            tkChgAnm(pw, kAnmEndB);
        }
    } else {
        const int body = tkGetPlyDef(k)->motion_kind.get();
        tkChgAnm(pw, short(level() ? kAnmReady : body == 1 ? 80 : body == 0 ? 81 : 82));
    }
    // 2.
    fall(k);
}

// Unless grounded, the participant falls and lands at height 0.
void MAPCLS_MINIGAME_003::fall(int k) {
    TR003_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    if (pw == nullptr || p.ground) return;
    p.vz -= 0.005f * klvwk.frames_f;
    f32 z = pw->pos[2] + p.vz;
    if (z <= 0.0f) z = 0.0f, p.vz = 0.0f, p.ground = 1, p.airborne = 0;
    pw->pos[2] = z;
}

// Handles both people and computer participants. For the latter the reach comes from another
// parameter and a press with nothing in reach does no swing, so chr_npc can press a button every
// frame. The move is left in mv for chr_colli to apply.
void MAPCLS_MINIGAME_003::chr_move(int k, KLV_PAD* pad, int computer) {
    TR003_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    const f32 f = klvwk.frames_f;
    // 1.
    if (pad->l_mag > 60.0f) {
        // Turns the stick's angle by the camera's yaw, so that a push goes the same way on screen
        // wherever the camera faces.
        const f32 a = klvwk.cam_yaw + pad->l_ang - kPi / 2;
        p.mv[0] = MOV_SPD_DRIBBLE * f * std::cos(a), p.mv[1] = MOV_SPD_DRIBBLE * f * std::sin(a);
        pw->dir = a;
        tkChgAnm(pw, kAnmRun);
        p.moving = 1;
    } else {
        tkChgAnm(pw, kAnmReady);
        p.moving = 0;
    }
    // 2.
    if (ball != nullptr && (pad->pressed & (kBtnA | kBtnB))) {
        // A wins when both are pressed. The choice is kept, as shot uses it for the speed and the
        // points when contact comes later.
        p.btn = (pad->pressed & kBtnA) ? 0 : 1;
        // In thousandths of a squared distance: 4000 would let the kicker close a gap of 2.
        const f32 reach = f32(computer ? P(724 + level()) : P(723)) / 1000.0f;
        const f32 aim = std::atan2(-bpos[1], -bpos[0]);
        const TR003_KICK c = choose_kick(pw->pos, aim, height_of(k), p.build, p.scale, reach,
                                         [](int steps, f32* out) { bctrl_get_future_pos(steps, out); });
        if (c.row >= 0) {
            // 3.
            const KICK_ROW& r = shoot_kkh[c.row];
            // A wind-up of 9 frames gives 288 units. contact is 1 for a kick that will hit, 2 for
            // one that jumps but cannot get high enough, and 0 when there is nothing to meet.
            p.contact = 1, p.ctimer = 0, p.ctime = r.windup * 32;
            std::memcpy(p.cpoint, c.contact, sizeof p.cpoint);
            // Aimed again from the spot the kicker will move to, since the first aim was taken
            // from the ball.
            p.aim = std::atan2(-c.contact[1], -c.contact[0]);
            p.cheight = c.contact[2] > 0.0f ? c.contact[2] : 0.0f;
            const f32 top = f32(P(722)) / 1000.0f;
            if (p.cheight > top) p.cheight = top, p.contact = 2;
            p.mode = 1, p.anm_tm = 0;
            pw_ini_anm(pw, r.anm, 0);
            return;
        }
        if (!computer && c.nearest >= 0) {
            // 4. a swing at nothing
            const bool high = shoot_kkh[c.nearest].anm == 52;
            // With contact at 0, kick_step just waits for the animation to end, so a missed press
            // costs the participant that time.
            const int anm = (klvRnd() & 1) == 0 ? (high ? 56 : 57) : (high ? 69 : 32);
            p.contact = 0, p.mode = 1, p.anm_tm = 0;
            pw_ini_anm(pw, anm, 0);
            return;
        }
    }
    // 5. a bump off the body
    if (ball == nullptr || bpos[2] >= 0.8f * height_of(k)) return;
    const f32 d = std::hypot(bpos[0] - pw->pos[0], bpos[1] - pw->pos[1]);
    f32 nx[3];
    bctrl_get_future_pos(1, nx);
    const f32 dn = std::hypot(nx[0] - pw->pos[0], nx[1] - pw->pos[1]);
    // The ball must be inside the body and closing in by more than 0.001 in the next step, so one
    // already leaving is not pushed again. The test on d guards the division below.
    if (d < kChrRadius * p.scale && d - dn > 0.001f && d > 0.0f) {
        const f32 app = d - dn;
        const f32 ux = (bpos[0] - pw->pos[0]) / d, uy = (bpos[1] - pw->pos[1]) / d;
        // The push is ten times the closing distance, straight out from the body: closing by 0.05
        // sends the ball 0.5 away.
        const f32 to[3] = {bpos[0] + 10.0f * app * ux, bpos[1] + 10.0f * app * uy, bpos[2] + 0.1f};
        bctrl_set_pass(bpos, to, 0.5f, 0.0f, false, false, BALL_TAIL_01);
        trSe(81);
    }
}

void MAPCLS_MINIGAME_003::chr_npc(int k) {
    TR003_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    const f32 f = klvwk.frames_f;
    KLV_PAD pad{};
    const f32 face_tree = std::atan2(-pw->pos[1], -pw->pos[0]);
    // 1.
    if (!kickable || contacts >= 2 || next_delay > 0 || ball == nullptr) {
        tkChgAnm(pw, kAnmReady);
        pw->dir = face_tree;
        p.standing = 1;
        return;
    }
    // 2.
    if (bpos[2] < 2.0f) {
        // Pressed on every frame the ball is low; choose_kick decides whether it is in reach. The
        // stick is left at zero, so chr_move adds no movement and the steps below choose the walk.
        pad.pressed = kBtnA;
        if (npc_btn_b) pad.pressed = kBtnB;
        else if (pw->pos[0] > 8.0f && klvRndi(0, 99) < 40) pad.pressed = kBtnB;
        chr_move(k, &pad, 1);
        if (p.mode == 1) return;
    }
    // 3.
    f32 best[3] = {0.0f, 0.0f, 0.0f}, mine = 1e9f, theirs = 1e9f;
    int partner = k ^ 1;
    // Partners are 0 with 1 and 2 with 3. With three participants, number 2 would get 3, which is
    // absent; the mask gives 2 itself, and the next line makes it 0. Alone, participant 0 ends up
    // with no partner.
    if (partner >= ply_num) partner = (k ^ 1) & 2;
    if (partner >= ply_num || partner == k) partner = 0;
    const _PWORK* other = partner != k ? ply[partner].pw : nullptr;
    bool any = false;
    // Over the next 30 steps, finds where the ball, once below height 2, passes closest to this
    // participant, and how close it comes to the partner.
    for (int t = 1; t <= 30; t++) {
        f32 q[3];
        bctrl_get_future_pos(t, q);
        if (q[2] >= 2.0f) continue;
        const f32 d = std::hypot(q[0] - pw->pos[0], q[1] - pw->pos[1]);
        if (d < mine) mine = d, std::memcpy(best, q, sizeof q), any = true;
        if (other != nullptr) {
            const f32 e = std::hypot(q[0] - other->pos[0], q[1] - other->pos[1]);
            if (e < theirs) theirs = e;
        }
    }
    f32 to[2] = {best[0], best[1]};
    if (!any) to[0] = pw->pos[0], to[1] = pw->pos[1];
    else if (other != nullptr && theirs < mine) {
        // The partner is nearer, so this one leaves the ball and waits 4 to the side, towards the
        // middle: a partner at y 3 sends it to y -1. The two pairs wait at different depths.
        to[0] = k < 2 ? 8.0f : 10.0f;
        to[1] = other->pos[1] > 0.0f ? other->pos[1] - 4.0f : other->pos[1] + 4.0f;
    }
    // 4.
    const f32 dx = to[0] - pw->pos[0], dy = to[1] - pw->pos[1], d = std::hypot(dx, dy);
    const f32 want = d > 0.1f ? std::atan2(dy, dx) : face_tree;
    // Starting to walk takes a gap over 0.7, but walking goes on until 0.1. With one bound for
    // both, the participant would flicker between running and standing.
    if (d > (p.standing ? 0.7f : 0.1f)) {
        // The step never exceeds what is left, so the goal is not overshot.
        const f32 s = MOV_SPD_DRIBBLE * f < d ? MOV_SPD_DRIBBLE * f : d;
        p.mv[0] = dx / d * s, p.mv[1] = dy / d * s;
        tkChgAnm(pw, kAnmRun);
        p.standing = 0;
    } else {
        tkChgAnm(pw, kAnmReady);
        p.standing = 1;
    }
    // Turns at most 4 degrees a frame, by the shorter way.
    const f32 turn = clampf(wrap_pi(want - pw->dir), -0.0698132f * f, 0.0698132f * f);
    pw->dir = wrap_pi(pw->dir + turn);
}

void MAPCLS_MINIGAME_003::chr_kick(int k, KLV_PAD* pad) {
    (void)pad;
    if (!kick_step(k)) return;
    TR003_PLY& p = ply[k];
    // Reached on the contact frame alone. A kick marked 2 makes just the sound. Clearing contact
    // below stops a second hit while the animation plays out.
    if (p.contact == 1 && contacts < 2) shot(k);
    else trSe(70);
    p.contact = 0;
}

// A kick's approach to its contact; true on the frame the contact time is reached.
bool MAPCLS_MINIGAME_003::kick_step(int k) {
    TR003_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    // 1.
    if (anm_done(k)) {
        p.mode = 0, p.contact = 0;
        tkChgAnm(pw, kAnmReady);
        return false;
    }
    // 2.
    if (contacts >= 2 || next_delay > 0 || bpos[2] > 10.0f || !kickable) p.contact = 0;
    if (p.contact == 0) return false;
    // 3.
    p.ctimer += s32(klvwk.frame_step);
    // Grows from 0 to 1 over the wind-up; with 288 units, 4 frames give 128 / 288 = 0.44. Each
    // frame closes that share of the turn and distance still left, and at 1 the kicker asks for
    // the exact contact spot.
    const f32 s = p.ctime > 0 ? clampf(f32(p.ctimer) / f32(p.ctime), 0.0f, 1.0f) : 1.0f;
    pw->dir = wrap_pi(pw->dir + s * wrap_pi(p.aim - pw->dir));
    p.mv[0] = s * (p.cpoint[0] - pw->pos[0]), p.mv[1] = s * (p.cpoint[1] - pw->pos[1]);
    if (p.cheight > 0.0f) {
        pw->pos[2] = s * p.cheight;
        // The height is set directly during the approach, with the speed held at 0, so the fall
        // starts from rest once contact ends.
        p.airborne = 1, p.ground = 0, p.vz = 0.0f;
    }
    // 4.
    return p.ctimer >= p.ctime;
}

// The shot at the contact: the ball at the trunk, points by the kick, the combo and the multiplier.
void MAPCLS_MINIGAME_003::shot(int k) {
    TR003_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    const int kind = p.btn;
    last_kind = s8(kind);
    const f32 to[3] = {0.0f, 0.0f, klvRndf(3.8f, 4.5f)};
    const f32 lob = klvRndf(0.2f, 2.0f);
    BallTailType tail = BALL_TAIL_MGCOM;
    // The tail follows the participant's pad; a pad number outside 0 to 3 uses the first one.
    if (!com_flag[k]) tail = BallTailType(BALL_TAIL_MG1P + (pad_no[k] >= 0 && pad_no[k] < 4 ? pad_no[k] : 0));
    bctrl_set_pass(bpos, to, cal_ball_move_time(bpos, to, shot_speed[kind]), lob, true, true, tail);
    const int anm = tkChkAnmNo(pw);
    // The group comes from the running animation, so shot must be called before the kick's
    // animation is replaced. Anything not listed, such as 62, is group 3.
    const int group = anm == 32 || anm == 69 ? 0 : anm == 56 || anm == 57 ? 1 : anm == 52 || anm == 53 ? 2 : 3;
    static const char* const eff[4] = {"EFF_Chr_Shoot01", "EFF_Chr_Shoot01", "EFF_Chr_DirectShoot02", "EFF_Chr_DirectShoot03"};
    trEffCreate(eff[group], pw->dir, bpos, 0.0f);
    // 5.
    const int volley = contacts == 0 ? 1 : 0;
    if (volley) {
        p.volleys++;
        if (combo < 99) combo++;
    } else {
        combo = 0;
    }
    contacts = 0;
    // Closes the ball to everyone until ball_ctrl sees it reach the trunk.
    kickable = 0;
    // 6.
    mult = s8(multiplier(combo));
    // Sixteen parameters: eight for each button, two for each group. A volley of group 2 with B
    // reads 592 + 4 + 1 + 8 = 605. The multiplier is in tenths and the division drops the rest: 55
    // at 15 gives 82.
    const s32 base = P(592 + 2 * group + volley + 8 * kind);
    p.score += base * mult / 10;
    // 7.
    trChrVce(k, pw, klvRndi(0, 99) < 80 ? klvRndi(9, 12) : klvRndi(13, 14));
    trSe(50);
}

// Applies each wanted move in turn, pushing the mover out to 0.5 from anyone it would come closer
// to. The other stays put: a move ending 0.3 away is set to 0.5 along the same line. Later
// participants are tested against the new places of earlier ones.
void MAPCLS_MINIGAME_003::chr_colli() {
    for (int a = 0; a < ply_num; a++) {
        _PWORK* pa = ply[a].pw;
        if (pa == nullptr) continue;
        f32 nx = pa->pos[0] + ply[a].mv[0], ny = pa->pos[1] + ply[a].mv[1];
        for (int b = 0; b < ply_num; b++) {
            const _PWORK* pb = ply[b].pw;
            if (b == a || pb == nullptr) continue;
            const f32 dx = nx - pb->pos[0], dy = ny - pb->pos[1], d = std::hypot(dx, dy);
            if (d >= 0.5f) continue;
            // At the same spot there is no direction to push along, and dividing by d would fail,
            // so the mover goes to one side of the other's facing.
            if (d < 0.0001f) {
                const f32 side = pb->dir + (a < b ? kPi / 2 : -kPi / 2);
                nx = pb->pos[0] + 0.5f * std::cos(side), ny = pb->pos[1] + 0.5f * std::sin(side);
            } else {
                nx = pb->pos[0] + dx / d * 0.5f, ny = pb->pos[1] + dy / d * 0.5f;
            }
        }
        pw_set_pos(pa, nx, ny, pa->pos[2]);
    }
}

// ---- Ball and tree ----

void MAPCLS_MINIGAME_003::ball_ctrl() {
    if (ball == nullptr) return;
    // 1.
    BallCtrl();
    std::memcpy(bprev, bpos, sizeof bpos);
    bctrl_get_pos(bpos, nullptr);
    // 2. off the trunk
    if (!kickable && std::hypot(bpos[0], bpos[1]) < kTreeRadius) {
        const f32 x = klvRndf(6.0f, 10.0f);
        // The rebound lands 6 to 10 in front of the tree, spread more widely the further it goes:
        // at x 8 it is within 3.2 to either side. It flies at 0.7 of the shot's speed.
        const f32 to[3] = {x, klvRndf(-0.4f * x, 0.4f * x), 0.0f};
        const f32 lob = klvRndf(0.6f, 2.0f);
        bctrl_set_pass(bpos, to, cal_ball_move_time(bpos, to, 0.7f * shot_speed[int(last_kind)]), lob, true, false, BALL_TAIL_01);
        kickable = 1;
        // B shakes the tree harder than A: 2 against 1.
        tree_hit = last_kind == 1 ? 2 : 1;
        trSe(last_kind == 1 ? 61 : 62);
        trSe(last_kind == 1 ? 63 : 64);
        return;
    }
    // 3. the ground
    if (state == 4 && bctrl_chk_bound() && bpos[2] <= 0.5f) ground_contact();
}

// A ground contact in play: the combo and the multiplier start again; the second ends the ball.
void MAPCLS_MINIGAME_003::ground_contact() {
    // Later bounces of a dead ball are ignored until next_ball clears the count.
    if (contacts >= 2) return;
    combo = 0, mult = 10;
    contacts++;
    trSe(klvRndi(76, 81));
    if (contacts == 2) {
        // The next ball, or the end of play if the stock is empty, is handled by next_ball once
        // this is set.
        next_delay = kSec;
        tkTelopMiss();
        trSe(37);
    }
}

void MAPCLS_MINIGAME_003::tree_ctrl() {
    const int strength = tree_hit;
    // Cleared as soon as it is read, so one hit shakes the tree once.
    tree_hit = 0;
    if (strength > 0) {
        // 1.
        shaking = 1;
        hit_count++;
        // The trunk sways for 20 to 60 frames and the leaves for 60 to 90, each with its own
        // random swing. A new hit restarts them all.
        for (int a = 0; a < 2; a++) sway_phase[a] = klvRndf(0.0f, 0.5f), sway_tm[a] = klvRndi(640, 1920);
        for (int i = 0; i < kLeaves; i++)
            for (int a = 0; a < 2; a++) {
                leaf_tm[i][a] = klvRndi(1920, 2880);
                leaf_period[i][a] = klvRndf(0.15f, 0.25f);
                leaf_amp[i][a] = klvRndf(0.02f, 0.15f);
            }
        // 2.
        const f32 at[3] = {0.0f, 0.0f, 4.0f};
        for (int i = 0; i < strength; i++) trEffCreate("EFF_TreeLeaf", 0.0f, at, 0.0f);
        // 3.
        const int c = ply_class;
        // An extra ball falls on two set hit counts for each class: class 2 reads parameters 620
        // and 621. The count passes each just once, so a hit made with five balls in stock loses
        // that ball. Five is also the number hud_tail draws.
        if ((hit_count == P(618 + 2 * (c - 1)) || hit_count == P(619 + 2 * (c - 1))) && ball_left < 5) {
            ball_left++;
            trEffCreate("EFF_TreeItem4", 0.0f, at, 0.0f);
            ssa_tr.idx14 = ball_left;
            ssa_tr.start(14, 0);
            trSe(75);
        }
        // 4.
        if (tree_item == 1) trEffCreate("EFF_TreeItem1", 0.0f, at, 0.0f);
        else if (tree_item == 2) kappa_show = 1;
        tree_item = 0;
        // 5.
        static const char* const hit[3] = {"EFF_Hit01", "EFF_Hit02", "EFF_Hit03"};
        trEffCreate(hit[klvRndi(0, 2)], 0.0f, bpos, 0.0f);
    }
    // 6.
    if (!shaking) return;
    tree_pose();
    const s32 step = s32(klvwk.frame_step);
    bool any = false;
    // Timers stop at 0 instead of going below it, since tree_pose uses them as the size of the
    // swing.
    for (s32& t : sway_tm) t = t > step ? t - step : 0, any = any || t > 0;
    for (auto& l : leaf_tm)
        for (s32& t : l) t = t > step ? t - step : 0, any = any || t > 0;
    // One last pose with all timers at 0 sets the joints and leaves straight; without it they
    // would keep the angle of the frame before.
    if (!any) shaking = 0, tree_pose();
}

// The trunk's joints and the leaves at the sway's angles.
void MAPCLS_MINIGAME_003::tree_pose() {
    if (tree == nullptr || tree->disp == nullptr || tree->disp->mdl == nullptr) return;
    ResMdl mdl = tree->disp->mdl->GetResMdl();
    if (!mdl.IsValid()) return;
    const unsigned t = unsigned(frame) * 32u;
    f32 ang[2];
    // The swing shrinks with the time left: at 960 units it is a third. As the trunk's timer
    // starts at 1920 or less, its swing never passes two thirds. Angles are in radians here and
    // turned to degrees for SetRotate.
    for (int a = 0; a < 2; a++) ang[a] = tkCalSinVal(0.3f, sway_phase[a], 0.0349066f, t) * f32(sway_tm[a]) / 2880.0f;
    for (const char* j : kTrunk) {
        ResNode n = mdl.GetResNode(j);
        if (n.IsValid()) n.SetRotate(Vec{0.0f, 0.7f * ang[0] * kDeg, 0.7f * ang[1] * kDeg});
    }
    for (int i = 0; i < kLeaves; i++) {
        char name[8];
        std::snprintf(name, sizeof name, "leaf%02d", i);
        ResNode n = mdl.GetResNode(name);
        if (!n.IsValid()) continue;
        f32 l[2];
        for (int a = 0; a < 2; a++) l[a] = tkCalSinVal(leaf_period[i][a], 0.0f, leaf_amp[i][a], t) * f32(leaf_tm[i][a]) / 2880.0f;
        n.SetRotate(Vec{0.0f, 0.7f * l[0] * kDeg, 0.7f * l[1] * kDeg});
    }
}

// Draws the camera back when the ball or a participant goes past x 8.5, by 1.7 for each unit and
// no further than x 11. At x 10 the distance grows by 2.55, and 4.25 is the most. The result tells
// the caller whether the distance changed.
bool MAPCLS_MINIGAME_003::camera_ext() {
    if (cam == nullptr) return false;
    f32 m = bpos[0];
    for (int k = 0; k < ply_num; k++)
        if (ply[k].pw != nullptr && ply[k].pw->pos[0] > m) m = ply[k].pw->pos[0];
    const f32 want = m >= 8.5f ? cam->dist + 1.7f * ((m < 11.0f ? m : 11.0f) - 8.5f) : cam->dist;
    if (klvwk.cam_dist == want) return false;
    klvwk.cam_dist = want;
    return true;
}

bool tr003_camera_ext() { return mprg_tr003 != nullptr && mprg_tr003->camera_ext(); }

// ---- Score and HUD ----

void MAPCLS_MINIGAME_003::set_score() {
    res.total = 0;
    for (int k = 0; k < ply_num; k++) tkScoreLine(k, ply[k].score, score_mess);
    res.score_kind = 1;
    tkScoreRank(rank_word);
}

// The frame's display places; true when the HUD shows, its time and points plates drawn.
bool MAPCLS_MINIGAME_003::hud_head(_PWORK* other) {
    if (klvwk.pause_a & 0x4) return false;
    tkLoop3();
    for (int k = 0; k < ply_num; k++)
        if (ply[k].pw != nullptr) pd_update_pos(ply[k].pw);
    for (int i = 0; i < spectators; i++)
        if (crowd[i] != nullptr) pd_update_pos(crowd[i]);
    for (_PWORK* pw : {tree, other})
        if (pw != nullptr) pd_update_pos(pw);
    // The places above are brought up to date even when the HUD is hidden, so this test has to
    // follow them.
    if (IsSceneAnmExec() || cam_freeze || pause_open || state < 4) return false;
    tkHudPages();
    // Rounds the time up, except that a remainder under 320 units is dropped: 2240 shows 2, 2239
    // shows 1, and the last 319 units show 0.
    tkAnnNumb((remain + 1600) / kSec, 52, kHudLayer);
    const int base = tkScoreBase();
    for (int k = 0; k < ply_num; k++) tkScorePnt(k, ply[k].score, base + k, kHudLayer);
    return true;
}

// The ball stock, the fixed sprites and the markers.
void MAPCLS_MINIGAME_003::hud_tail() {
    // The stock sprites run down from 113 to 109, one for each ball left.
    for (int i = 0; i < ball_left && i < 5; i++) tkLot1Draw(113 - i, kHudLayer);
    for (int r : {53, 55, 45, 46, 47, 48, 49, 50, 51}) tkLot1Draw(r, kHudLayer);
    _PWORK* pws[4] = {};
    for (int k = 0; k < ply_num; k++) pws[k] = ply[k].pw;
    trMarkersRightToLeft(*this, pws);
}

void MAPCLS_MINIGAME_003::loop3() {
    if (!hud_head(kappa)) return;
    // the balls left
    if (ball_left != shown_balls) {
        ssa_tr.combo[0] = ball_left, ssa_tr.combo[1] = shown_balls;
        // Separate animations mark a ball gained, the last ball leaving the stock, and any other
        // loss.
        ssa_tr.start(ball_left > shown_balls ? 9 : ball_left == 0 ? 12 : 13, 0);
        shown_balls = ball_left;
    }
    // the multiplier
    if (mult != shown_mult) {
        if (mult > 10) {
            ssa_tr.bonus = mult;
            ssa_tr.start(5, 0);
            trSe(mult == 15 ? 72 : mult == 20 ? 73 : 74);
            tree_item = mult > 25 ? 2 : 1;
        } else if (shown_mult > 10) {
            ssa_tr.start(7, 0);
        }
        shown_mult = mult;
    }
    hud_tail();
}

void mpprg_minigame_003(int step) { program<MAPCLS_MINIGAME_003, mprg_tr003, 6>(step); }
