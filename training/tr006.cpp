// Mini-game 6, blocking cannon shots: two sweeping cannons fire balls at the goal behind the
// participants, who block them with direct and diving kicks; a ball that strikes a standing body
// stuns it.
#include "training/tr006.h"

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
#include "library/klv_mdl.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "match/ball.h"
#include "platform/nw4r/g3d/g3d.h"
#include "training/tr003.h"
#include "training/tr005.h"
#include "training/tr_program.h"
#include "training/training.h"

using namespace nw4r::g3d;

namespace {

// Runs a round in which two cannons sweep sideways and fire from a pool of ten balls, while up to
// four participants score by blocking them. Each frame loop1 advances the game state, then the
// participants, the balls and the cannons, so participants act on paths predicted a frame earlier,
// and a strike found by a ball is taken up on the next frame. All balls share one global
// controller, bctrl: a ball's saved work must be loaded before bctrl calls on it and stored
// afterwards. Times count 1920 ticks a second, 32 to a frame at 60 frames a second.
constexpr int kStage = 32;
constexpr int kBall = 3889, kGun = 4060, kGoal = 4059;
constexpr int kEffects = 4;
constexpr s32 kSec = 1920;
constexpr f32 kPi = 3.14159265f;
constexpr int kAnmReady = 70, kAnmRun = 2, kAnmDive = 61, kAnmCrowd = 74;
constexpr u32 kBtnDive = 0x10, kBtnKick = 0x20;
const f32 kRest[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const f32 kPark[3] = {0.0f, 0.0f, 30.0f};
const char* const kBodyNodes[4] = {"head", "chest", "waist", "root"};
const f32 kBodyHeights[4] = {1.6f, 1.25f, 0.95f, 0.0f};  // without a model

// Ground distance: height is left out, so reach tests built on it do not depend on how high the
// ball is.
f32 dist2d(const f32* a, const f32* b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }
// Brings an angle into -pi..pi by whole turns, so that differences can be compared by sign and
// size: 3.5 becomes about -2.78.
f32 wrap_pi(f32 a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

}  // namespace

MAPCLS_MINIGAME_006* mprg_tr006;

// Serves as an offset into pairs of neighbouring parameters, such as P(833) and P(834), as well as
// a plain yes or no.
int MAPCLS_MINIGAME_006::level() const { return mode >= TRMODE_CARAVAN ? 1 : 0; }

int MAPCLS_MINIGAME_006::ply_of(const _PWORK* pw) const {
    for (int k = 0; k < ply_num; k++)
        if (ply[k].pw == pw) return k;
    return -1;
}

// A node's world place (library frame); without a model, the character's place raised by dz.
void MAPCLS_MINIGAME_006::node_pos(_PWORK* pw, const char* node, f32 dz, f32* out) const {
    // The fallback is written first, so the early return below still leaves a usable place in out.
    out[0] = pw->pos[0], out[1] = pw->pos[1], out[2] = pw->pos[2] + dz;
    _PDISP* d = pw->disp;
    if (d != nullptr && d->next != nullptr && d->next->mdl != nullptr && (pw->kind & PW_KIND_HEAD)) d = d->next;
    if (d == nullptr || d->mdl == nullptr) return;
    const f32 zero[3] = {0.0f, 0.0f, 0.0f};
    klvNodeCalPos(d, node, zero, out, 0.0f);
}

// ---- Construction (loader thread) ----

void MAPCLS_MINIGAME_006::construct(int limit) {
    const int n = tkConstructStart(393266, limit, &spectators);
    tkConstructChrs(393266, n, spectators);
    klvMcbOpen(393267);
    MDLRegist(kGun);
    MDLRegist(kGoal);
    tkConstructStage(kEffects, 0x40020, kStage);
    klvMcbOpen(163840);
    MDLRegist(kBall);
    klvMcbClose();
    bctrl_work_alloc(20);
    ShadowOffset = 0.0f;
    // The parameter is in seconds: 60 would give 115200 ticks. remain runs down while total stays,
    // so total - remain is the time played, from which gun_ctrl picks its firing rate.
    remain = total = P(815) * kSec;
    tkChrTexLoad(n);
    tkSeLoad();
}

// ---- Top loop ----

void MAPCLS_MINIGAME_006::toploop() {
    MAPCreate(kStage, false);
    trDaylightSet(&saved_mode, &saved_clear);
    lit = 1;
    for (TR006_BALL& B : ball) {
        B.pw = pw_aloc(nullptr, kBall, 1);
        if (B.pw != nullptr) B.pw->kind |= PW_KIND_AREA, pw_set_pos(B.pw, 0.0f, 0.0f, -50.0f);
        B.pos[2] = -50.0f;
    }
    const int n = ply_num;
    for (int k = 0; k < n; k++) {
        TR006_PLY& p = ply[k];
        PLAYER_DEF* def = tkGetPlyDef(k);
        // Zero is a valid ball index, so "no target" has to be set explicitly.
        p.target = -1;
        p.pw = pw_aloc_id(def, nullptr, 1000 + k, trGetCharacter(k), 0x11);
        if (p.pw == nullptr) continue;
        p.pw->flag |= PW_NOCOLLI;
        // Spaces the participants 5 apart and centred on x = 0: four stand at 7.5, 2.5, -2.5 and
        // -7.5, a single one at 0. They face -y, towards the cannons.
        pw_set_pos(p.pw, 2.5f * f32(n - 1) - 5.0f * f32(k), 13.0f, 0.0f);
        p.pw->dir = -kPi / 2;
        tkSetGndFit(p.pw);
        pw_ini_anm(p.pw, kAnmReady, 0);
        for (const char* node : kBodyNodes) tkGetNode(p.pw, node);
    }
    for (int i = 0; i < spectators && i < 6; i++) {
        PLAYER_DEF* def = tkGetGalleryDef(i);
        crowd[i] = pw_aloc_id(def, nullptr, def->ply_id, 0, 0x11);
        if (crowd[i] == nullptr) continue;
        crowd[i]->flag |= PW_NOCOLLI;
        pw_set_pos(crowd[i], -17.0f, 4.0f * f32(i) - 3.0f, 0.0f);
        crowd[i]->dir = 0.0f;
        tkSetGndFit(crowd[i]);
        pw_ini_anm(crowd[i], kAnmCrowd, 0);
    }
    // Later loops over crowd run to spectators, so the count must not exceed the six places filled
    // above.
    if (spectators > 6) spectators = 6;
    for (int j = 0; j < 2; j++) {
        TR006_GUN& G = gun[j];
        G.pw = pw_aloc(nullptr, kGun, 1);
        if (G.pw == nullptr) continue;
        G.pw->flag |= PW_NOCOLLI;
        // The factor is -1 for cannon 0 and +1 for cannon 1: a parameter of 400 puts them at x =
        // -4 and x = 4. gun_ctrl relies on these sides when it turns the barrels inwards.
        pw_set_pos(G.pw, f32(2 * j - 1) * f32(P(822)) / 100.0f, 0.0f, 0.0f);
        G.pw->dir = kPi / 2;
        for (const char* node : {"joint2", "joint3", "joint4"}) tkGetNode(G.pw, node);
    }
    goal = pw_aloc(nullptr, kGoal, 1);
    if (goal != nullptr) {
        goal->flag |= PW_NOCOLLI;
        pw_set_pos(goal, 0.0f, 24.53f, 0.03f);
        goal->dir = -kPi / 2;
        tkPwSetScale(goal, 4.8f);
    }
    net_start = 1;
    for (TR006_BALL& B : ball) {
        if (B.pw == nullptr) continue;
        // Each ball is set up in the shared controller and then copied out, starting from a
        // cleared work so that nothing carries over from the ball before. Gravity is left off
        // here, since ball_fire turns it on but never off.
        bctrl = BCTRL_WORK{};
        bctrl_work_init();
        BallInit(B.pw);
        bctrl_start();
        bctrl_disable_future();
        bctrl_set_pos(B.pos, kRest);
        bctrl_disable_gravity();
        bctrl_hide_ball();
        bctrl_get_work(&B.bc);
    }
    trg[0] = f32(P(820)) / 100.0f, trg[1] = f32(P(821)) / 100.0f, trg[2] = f32(trGetCamParam(0)[1]) / 100.0f;
    tkCamInit(trg);
    app_wk.loop_hook = CameraSetPerspective;
    app_wk.flag |= APPF_HOME_OK;
    tkLoopTop();
    X0 = f32(P(816)) / 100.0f, X1 = f32(P(817)) / 100.0f;
    Y0 = f32(P(818)) / 100.0f - 12.0f, Y1 = f32(P(819)) / 100.0f - 12.0f;
    state = 0;
}

void MAPCLS_MINIGAME_006::restore_light() {
    // Until toploop has saved the light settings there is nothing valid to put back.
    if (!lit) return;
    trDaylightRestore(saved_mode, saved_clear);
}

// ---- Per frame ----

void MAPCLS_MINIGAME_006::loop1() {
    // Returning before everything else freezes the clock, the cooldowns and the balls together, so
    // no timer runs ahead of the others during a pause.
    if ((klvwk.pause_a & 0x4) || (app_wk.flag & APPF_MCHG)) return;
    tkLoop1();
    game_ctrl();
    for (int k = 0; k < ply_num; k++) chr_ctrl(k);
    for (int b = 0; b < TR006_BALLS; b++) {
        if (ball[b].pw == nullptr) continue;
        // ball_ctrl and the functions it calls work on whichever ball is loaded, so the load and
        // the store must enclose the call.
        bctrl_set_work(&ball[b].bc);
        ball_ctrl(b);
        bctrl_get_work(&ball[b].bc);
    }
    for (int j = 0; j < 2; j++) gun_ctrl(j);
    tkGalleryCtrl(crowd, spectators, kAnmCrowd);
    goalnet_ctrl(goal);
    tkCamExec(trg, 0);
    if (state == 7) tkResultExe();
}

void MAPCLS_MINIGAME_006::game_ctrl() {
    const int c = ply_class;
    switch (state) {
    case 4:
        if (tkFlowCountdown(&state, &remain)) break;
        // The hurry threshold is in seconds and taken by class in steps of three: class 1 reads
        // P(786), class 2 P(789). The flag makes the cue fire once, although the condition stays
        // true afterwards.
        if (!hurry && remain <= P(786 + 3 * (c - 1)) * kSec) {
            hurry = 1;
            trSe(36);
            ssa_tr.start(17, 0);
        }
        break;
    default:
        if (tkFlowCommon(&state)) {
            set_score();
            for (int j = 0; j < 2; j++)
                if (gun[j].pw != nullptr) pw_set_pos(gun[j].pw, j == 0 ? -2.0f : 2.0f, 0.0f, 0.0f);
            tkResultCam(0.0f, 1.0f);
            state = 7;
        }
        break;
    }
}

// ---- Participants ----

bool MAPCLS_MINIGAME_006::anm_done(int k) {
    // Adds the frame's time on each call, so call it once a frame for a participant, and zero
    // anm_tm when an action starts. The one-second limit ends the action even if the animation
    // never reports its end.
    TR006_PLY& p = ply[k];
    p.anm_tm += s32(klvwk.frame_step);
    return tkChkAnmEnd(p.pw) || p.anm_tm >= kSec;
}

void MAPCLS_MINIGAME_006::chr_ctrl(int k) {
    TR006_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    if (pw == nullptr) return;
    p.voiced = 0;
    // Restored every frame, so the faster playback that chr_direct_kick sets afterwards ends with
    // the kick.
    if (pw->disp != nullptr && pw->disp->anm != nullptr) pw->disp->anm->speed = 128;
    // The action handlers below only fill in mv; the position is changed once, at the end, where
    // the limits are applied.
    p.mv[0] = p.mv[1] = 0.0f;
    p.unbounded = 0;
    if (state < 4) {
        tkChgAnm(pw, kAnmReady);
        return;
    }
    if (state >= 5) {
        const int body = tkGetPlyDef(k)->motion_kind.get();
        tkChgAnm(pw, short(level() ? kAnmReady : body == 1 ? 80 : body == 0 ? 81 : 82));
        return;
    }
    // The flag is consumed whatever the action. A free participant becomes ACT_HIT and is handled
    // by the switch in this same frame, where chr_dmg moves it on to ACT_STUN.
    if (p.hit) {
        p.hit = 0;
        if (p.action == ACT_FREE) p.action = ACT_HIT;
    }
    KLV_PAD pad;
    tkPadInput(k, &pad);
    switch (p.action) {
    case ACT_FREE:
        if (com_flag[k]) chr_npc(k);
        else chr_move(k, &pad, 0);
        break;
    case ACT_DIRECT: chr_direct_kick(k, &pad); break;
    case ACT_DIVING: chr_diving_kick(k, &pad); break;
    case ACT_HIT: chr_dmg(k, 1); break;
    default: chr_dmg(k, 0); break;
    }
    f32 x = pw->pos[0] + p.mv[0], y = pw->pos[1] + p.mv[1];
    if (!p.unbounded) {
        // Lunges and dives are cut off at the edge of the area just like running, so a dive into
        // the border slides along it or stops.
        x = x < X0 ? X0 : x > X1 ? X1 : x;
        y = y < Y0 ? Y0 : y > Y1 ? Y1 : y;
    }
    pw_set_pos(pw, x, y, pw->pos[2]);
}

void MAPCLS_MINIGAME_006::chr_move(int k, KLV_PAD* pad, int computer) {
    (void)computer;
    TR006_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    // The stick must be pushed past 60 to count. Its angle is turned by the camera yaw, less a
    // quarter turn, to give a world direction; the speed parameter is in thousandths per frame, so
    // 100 moves 0.1 a frame.
    if (pad->l_mag > 60.0f) {
        const f32 a = pad->l_ang + klvwk.cam_yaw - kPi / 2, s = klvwk.frames_f * f32(P(825)) / 1000.0f;
        p.mv[0] = s * std::cos(a), p.mv[1] = s * std::sin(a);
        pw->dir = a;
        tkChgAnm(pw, kAnmRun);
    } else {
        tkChgAnm(pw, kAnmReady);
    }
    // A controller kick uses the same target search as the computer. When that finds nothing it
    // returns -1 and the kick still starts, without a target. If both buttons are pressed, the
    // kick wins.
    if (pad->pressed & kBtnKick) set_direct_kick(pw, chk_npc_kick(k));
    else if (pad->pressed & kBtnDive) start_diving(k);
}

// Finds the predicted ball point inside the area that is nearest to participant k, then judges
// whether it can be played. It returns the ball or -1, and sets kmode to tell set_direct_kick and
// chr_npc which case applied. The target, meeting point and arrival time are overwritten even when
// the answer is -1, so calling it is not a pure query.
int MAPCLS_MINIGAME_006::chk_npc_kick(int k) {
    TR006_PLY& p = ply[k];
    const _PWORK* pw = p.pw;
    f32 best = 100000000.0f;
    int bb = -1, bi = 0;
    for (int b = 0; b < TR006_BALLS; b++) {
        const TR006_BALL& B = ball[b];
        if (!B.in_play || B.kicked) continue;
        for (int i = 0; i < TR006_PATH; i++) {
            const f32* q = B.path[i];
            // Points outside the limits are dropped because chr_ctrl would not let the participant
            // get there.
            if (q[0] < X0 || q[0] > X1 || q[1] < Y0 || q[1] > Y1) continue;
            const f32 d2 = (q[0] - pw->pos[0]) * (q[0] - pw->pos[0]) + (q[1] - pw->pos[1]) * (q[1] - pw->pos[1]);
            if (d2 < best) best = d2, bb = b, bi = i;
        }
    }
    if (bb < 0) return -1;
    p.target = bb;
    p.meet[0] = ball[bb].path[bi][0], p.meet[1] = ball[bb].path[bi][1];
    // Entry 0 of the path lies one frame ahead, hence bi + 1: entry 4 arrives after 5 frames, or
    // 160 ticks.
    p.arrive = 32 * (bi + 1);
    p.waited = 0;
    const f32 d = std::sqrt(best);
    // 1.
    if (d < f32(P(831)) / 100.0f && bi >= 3 && bi <= 17) {
        p.kmode = -1;
        return bb;
    }
    // 2.
    if (d < 1.5f * f32(bi + 1) && d < f32(P(833 + level())) / 100.0f) {
        p.kmode = 1;
        p.act_tm = 960;
        return bb;
    }
    return -1;
}

// Starts a direct kick at ball b, or an untargeted one when b is -1. It relies on kmode and meet
// as chk_npc_kick left them for that ball.
void MAPCLS_MINIGAME_006::set_direct_kick(_PWORK* pw, int b) {
    const int k = ply_of(pw);
    if (k < 0) return;
    TR006_PLY& p = ply[k];
    p.action = ACT_DIRECT;
    p.target = b;
    p.kicked_once = 0, p.anm_tm = 0;
    int anm = klvRndi(0, 1) == 0 ? 56 : 57;
    if (b >= 0) {
        pw->dir = std::atan2(ball[b].last[1] - pw->pos[1], ball[b].last[0] - pw->pos[0]);
        if (p.kmode == -1) {
            // The side on which the ball will pass, seen from the new facing, picks the animation:
            // negative is clockwise and gives 57. Without the wrap, a facing of 3.0 and a meeting
            // direction of -3.0 would give -6.0 and the wrong side; wrapped it is about 0.28, so
            // 56.
            const f32 diff = wrap_pi(std::atan2(p.meet[1] - pw->pos[1], p.meet[0] - pw->pos[0]) - pw->dir);
            anm = diff < 0.0f ? 57 : 56;
        }
    }
    pw_ini_anm(pw, anm, 0);
    // Here act_tm counts up from zero, whereas start_diving loads it and lets it run down.
    p.act_tm = 0;
}

void MAPCLS_MINIGAME_006::start_diving(int k) {
    TR006_PLY& p = ply[k];
    p.action = ACT_DIVING;
    p.kicked_once = 0, p.anm_tm = 0;
    pw_ini_anm(p.pw, kAnmDive, 0);
    // Half a second of forward slide. The dive goes along the current facing, so callers must turn
    // the participant first.
    p.act_tm = 960;
    trSe(297);
}

void MAPCLS_MINIGAME_006::chr_direct_kick(int k, KLV_PAD* pad) {
    (void)pad;
    TR006_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    if (pw->disp != nullptr && pw->disp->anm != nullptr) pw->disp->anm->speed = 224;
    if (anm_done(k)) {
        p.action = ACT_FREE, p.target = -1;
        tkChgAnm(pw, kAnmReady);
        return;
    }
    if (p.target >= 0) {
        const f32 dx = p.meet[0] - pw->pos[0], dy = p.meet[1] - pw->pos[1], d = std::hypot(dx, dy);
        // Steps towards the meeting point by at most 0.3 a call and stops 0.5 short of it: from
        // 2.0 away it moves 0.3, from 0.7 only 0.2. The step ends once target is cleared.
        if (d > 0.5f) {
            const f32 s = d - 0.5f < 0.3f ? d - 0.5f : 0.3f;
            p.mv[0] = dx / d * s, p.mv[1] = dy / d * s;
        }
    }
    p.act_tm += s32(klvwk.frame_step);
    // Balls can be struck only in the first third of a second; the rest of the animation is
    // recovery.
    if (p.act_tm >= 640) return;
    const f32 reach = f32(P(831)) / 100.0f;
    for (int b = 0; b < TR006_BALLS; b++) {
        TR006_BALL& B = ball[b];
        if (!B.in_play || B.kicked) continue;
        bool kick = false;
        // The chosen ball is held back so that the contact fits the animation. In the close case
        // it is struck when its predicted arrival time has passed, whatever the distance.
        // Otherwise it must be in reach after 384 ticks, about 12 frames. Other balls are struck
        // as soon as they come within reach.
        if (b == p.target) {
            if (p.kmode == -1) {
                p.waited += s32(klvwk.frame_step);
                kick = p.waited >= p.arrive;
            }
            if (!kick && p.act_tm >= 384) kick = dist2d(B.pos, pw->pos) < reach;
        } else {
            kick = dist2d(B.pos, pw->pos) < reach;
        }
        if (!kick) continue;
        kick_ball(k, b, 0);
        trSe(50);
        // Clearing the target stops the lunge but not the loop, so one kick can block several
        // balls.
        p.target = -1;
    }
}

void MAPCLS_MINIGAME_006::chr_diving_kick(int k, KLV_PAD* pad) {
    (void)pad;
    TR006_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    // The handle doubles as the "effect running" flag: zero creates the effect on the first frame,
    // later frames move it along, and the end of the dive resets it for the next one.
    if (p.dive_eff == 0) p.dive_eff = trEffCreate("EFF_SUPERBLOCK", pw->dir, pw->pos, 0.0f);
    else klvEffSetPos(u32(p.dive_eff), pw->dir, pw->pos);
    if (p.act_tm > 0) {
        p.act_tm -= s32(klvwk.frame_step);
        const f32 s = klvwk.frames_f * f32(P(837)) / 1000.0f;
        p.mv[0] = s * std::cos(pw->dir), p.mv[1] = s * std::sin(pw->dir);
    }
    if (anm_done(k)) {
        p.action = ACT_FREE;
        trEffDestroy(p.dive_eff);
        p.dive_eff = 0;
        tkChgAnm(pw, kAnmReady);
        return;
    }
    // Blocking works while more than 320 of the 960 ticks are left; over the last 320 the body
    // still slides but no longer blocks.
    if (p.act_tm <= 320) return;
    const f32 reach = f32(P(832)) / 100.0f;
    for (int b = 0; b < TR006_BALLS; b++) {
        TR006_BALL& B = ball[b];
        if (!B.in_play || B.kicked) continue;
        // Several body points are tested because a diving body is stretched out along the ground,
        // away from its root position.
        for (int i = 0; i < 4; i++) {
            f32 at[3];
            node_pos(pw, kBodyNodes[i], kBodyHeights[i], at);
            if (dist2d(B.pos, at) >= reach) continue;
            kick_ball(k, b, 1);
            trSe(298);
            // The inner loop does not look at kicked again, so without this break a ball near two
            // body points would be kicked and counted twice.
            break;
        }
    }
}

void MAPCLS_MINIGAME_006::kick_ball(int k, int b, int diving) {
    TR006_PLY& p = ply[k];
    TR006_BALL& B = ball[b];
    _PWORK* pw = p.pw;
    // Set at once, so that no other participant blocks the ball and ball_ctrl skips the body test
    // for it later in this frame.
    B.kicked = 1;
    // The ball is sent along the line from the participant through the ball, 20 to 50 away from
    // the participant, so a block drives it back to the side it came from.
    const f32 a = std::atan2(B.pos[1] - pw->pos[1], B.pos[0] - pw->pos[0]), r = klvRndf(20.0f, 50.0f);
    const f32 to[3] = {pw->pos[0] + r * std::cos(a), pw->pos[1] + r * std::sin(a), pw->pos[2] + klvRndf(0.0f, 10.0f)};
    const f32 time = cal_ball_move_time(B.pos, to, 0.01f * f32(P(835)));
    const f32 h = klvRndf(0.2f, 2.0f);
    BallTailType tail;
    const char* eff;
    trKickerTrail(*this, k, &tail, &eff);
    // Participants are handled outside loop1's load and store, so this ball's work is swapped in
    // here.
    bctrl_set_work(&B.bc);
    bctrl_enable_ball_effect();
    bctrl_log_init_tr();
    // The shot may have been fired without gravity; the kicked flight needs it, as it is set up as
    // a pass with gravity.
    bctrl_enable_gravity();
    bctrl_set_pass(B.pos, to, time, h, true, true, tail);
    bctrl_get_work(&B.bc);
    trEffCreate(eff, pw->dir, B.pos, 0.0f);
    p.blocks++;
    // Every ball blocked scores, but the voice plays once per kick or dive.
    if (!p.kicked_once) {
        p.kicked_once = 1;
        trChrVce(k, pw, diving ? 28 : klvRndi(24, 27));
    }
}

void MAPCLS_MINIGAME_006::chr_npc(int k) {
    TR006_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    const s32 step = s32(klvwk.frame_step);
    p.cool = p.cool > step ? p.cool - step : 0;
    const int b = chk_npc_kick(k);
    if (b >= 0) {
        const f32 face = std::atan2(ball[b].pos[1] - pw->pos[1], ball[b].pos[0] - pw->pos[0]);
        // While the cooldown runs, a playable ball is ignored. Otherwise a draw from 0 to 999
        // decides: a parameter of 300 accepts draws 0 to 299. After a refusal the cooldown of 420
        // ticks, about 13 frames, keeps the draw from being repeated every frame, which would make
        // a kick almost certain.
        if (p.kmode == -1 && p.cool == 0) {
            if (klvRndi(0, 999) < P(840 + level())) {
                pw->dir = face;
                set_direct_kick(pw, b);
            } else {
                p.cool = 420;
            }
        } else if (p.kmode == 1 && p.cool == 0) {
            if (klvRndi(0, 999) < P(838 + level())) {
                // start_diving does not turn the participant, so the facing towards the ball has
                // to be in place before it.
                pw->dir = face;
                start_diving(k);
            } else {
                p.cool = 420;
            }
        }
        // With a ball to play the participant holds its ground, even during the cooldown, instead
        // of wandering off.
        return;
    }
    p.wander_tm -= step;
    if (p.wander_tm <= 0) {
        // A new goal is drawn every 0.8 to 2 seconds, kept a little inside the limits so that the
        // clamp in chr_ctrl cannot stop the walk short of it.
        p.wander[0] = klvRndf(X0 + 1.0f, X1 - 1.0f);
        p.wander[1] = klvRndf(Y0 + 0.2f, Y1 - 0.2f);
        p.wander_tm = klvRndi(1600, 3840);
    }
    const f32 dx = p.wander[0] - pw->pos[0], dy = p.wander[1] - pw->pos[1], d = std::hypot(dx, dy);
    if (d > 0.2f) {
        const f32 s = klvwk.frames_f * f32(P(825)) / 1000.0f;
        // The step is capped at the distance left, so the walk does not overshoot: with a speed of
        // 0.3 and 0.25 to go it moves 0.25.
        p.mv[0] = dx / d * (s < d ? s : d), p.mv[1] = dy / d * (s < d ? s : d);
        pw->dir = std::atan2(dy, dx);
        tkChgAnm(pw, kAnmRun);
    } else {
        tkChgAnm(pw, kAnmReady);
    }
}

void MAPCLS_MINIGAME_006::chr_dmg(int k, int start) {
    TR006_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    if (start) {
        // hit_dir points from the ball to the body, the way the participant is pushed. More than
        // 90 degrees from the facing means a hit from the front: the participant turns to face the
        // ball and plays 38. Otherwise it came from behind, and it turns along the push and plays
        // 37.
        if (std::fabs(wrap_pi(p.hit_dir - pw->dir)) > kPi / 2) {
            pw->dir = wrap_pi(p.hit_dir + kPi);
            pw_ini_anm(pw, 38, 0);
        } else {
            pw->dir = p.hit_dir;
            pw_ini_anm(pw, 37, 0);
        }
        p.action = ACT_STUN, p.anm_tm = 0;
        if (state == 4) trChrVce(k, pw, 29);
        return;
    }
    if (anm_done(k)) {
        p.action = ACT_FREE;
        tkChgAnm(pw, kAnmReady);
    }
}

// ---- Cannons and balls ----

void MAPCLS_MINIGAME_006::gun_ctrl(int j) {
    TR006_GUN& G = gun[j];
    _PWORK* pw = G.pw;
    if (pw == nullptr) return;
    if (state < 4) {
        // Runs once before play, while the cannon still stands where toploop put it; that x
        // becomes the centre of its sweep. The two cannons set off in opposite directions,
        // outwards for a positive speed.
        if (!G.started) {
            G.started = 1;
            G.home = pw->pos[0];
            G.speed = f32(j == 0 ? -P(823) : P(823)) / 100.0f;
        }
        return;
    }
    if (state != 4) return;
    const f32 f = klvwk.frames_f;
    const s32 step = s32(klvwk.frame_step);
    // 1.
    const f32 range = f32(P(824)) / 100.0f;
    // The sign is forced by the side passed rather than flipped, so a cannon still beyond the
    // range on the next frame keeps heading back.
    if (pw->pos[0] > G.home + range) G.speed = -std::fabs(G.speed);
    else if (pw->pos[0] < G.home - range) G.speed = std::fabs(G.speed);
    pw_set_pos(pw, pw->pos[0] + G.speed / 60.0f * f, pw->pos[1], pw->pos[2]);
    // 2.
    G.clock += step;
    // How far the cannon stands beyond 6 from the centre line, or zero inside it.
    const f32 e = std::fabs(pw->pos[0]) - 6.0f > 0.0f ? std::fabs(pw->pos[0]) - 6.0f : 0.0f;
    // 3.
    const int w = j == 1 ? 842 : 847;
    // Each cannon has five parameters in a row: two for the yaw swing, two for the pitch swing and
    // a fixed pitch offset.
    const unsigned t = unsigned(G.clock);
    G.yaw = tkCalSinVal(f32(P(w)) / 1000.0f, 0.0f, f32(P(w + 1)), t);
    G.pitch = tkCalSinVal(f32(P(w + 2)) / 1000.0f, 0.0f, f32(P(w + 3)), t) + f32(P(w + 4));
    // Turns the barrel inwards the further out the cannon stands: at x = 8, e is 2 and cannon 1
    // gains 12.5 degrees towards -x, while cannon 0 at -8 gains the mirror image.
    G.yaw += (j == 1 ? 25.0f : -25.0f) * e / 4.0f;
    // 4.
    G.spin -= f32(P(852)) * f;
    if (pw->disp != nullptr && pw->disp->mdl != nullptr) {
        ResMdl mdl = pw->disp->mdl->GetResMdl();
        ResNode n2 = mdl.GetResNode("joint2"), n3 = mdl.GetResNode("joint3");
        if (n2.IsValid()) n2.SetRotate(Vec{-G.pitch, G.yaw, 0.0f});
        if (n3.IsValid()) n3.SetRotate(Vec{0.0f, 0.0f, G.spin});
    }
    // 5.
    G.fire -= step;
    if (G.fire > 0) return;
    // The time played selects the range of firing intervals, which is in frames: a draw of 45
    // waits 1440 ticks, or 0.75 seconds. The bounds are tested in order, so their parameters must
    // increase.
    const s32 el = total - remain;
    int lo, hi;
    if (el < P(854) * kSec) lo = P(855), hi = P(856);
    else if (el < P(857) * kSec) lo = P(858), hi = P(859);
    else if (el < P(860) * kSec) lo = P(861), hi = P(862);
    else lo = P(864), hi = P(865);
    G.fire = 32 * klvRndi(lo, hi);
    f32 from[3];
    node_pos(pw, "joint4", 1.0f, from);
    // Yaw 0 points along +y, hence the added quarter turn. The shot is aimed at the ground 15
    // ahead; pitch tilts the model but does not enter the aim.
    const f32 a = G.yaw * kPi / 180.0f + kPi / 2;
    const f32 to[3] = {from[0] + 15.0f * std::cos(a), from[1] + 15.0f * std::sin(a), 0.0f};
    ball_fire(from, to);
}

void MAPCLS_MINIGAME_006::ball_fire(const f32* from, const f32* to) {
    int b = 0;
    while (b < TR006_BALLS && (ball[b].in_play || ball[b].pw == nullptr)) b++;
    // With every usable ball in play the shot is dropped without sound or effect, and the cannon
    // waits a full interval before trying again.
    if (b == TR006_BALLS) return;
    TR006_BALL& B = ball[b];
    B.in_play = 1, B.kicked = 0;
    B.life = 32 * P(829);
    trSe(61);
    trEffCreate("EFF_Hit03", 0.0f, from, 0.0f);
    const bool gravity = P(828) != 0;
    bctrl_set_work(&B.bc);
    bctrl_set_pos(from, kRest);
    // No call to switch it off is needed, because toploop and ball_leave both leave an idle ball
    // without gravity.
    if (gravity) bctrl_enable_gravity();
    bctrl_log_init_tr();
    bctrl_enable_ball_effect();
    bctrl_show_ball();
    const f32 time = cal_ball_move_time(from, to, 0.01f * klvRndf(f32(P(866)), f32(P(867))));
    bctrl_set_pass(from, to, time, klvRndf(2.0f, 5.0f), gravity, true, BALL_TAIL_01);
    bctrl_get_work(&B.bc);
    std::memcpy(B.pos, from, sizeof B.pos);
    B.last[0] = from[0], B.last[1] = from[1];
    // Participants read the path before the ball first moves, so it is filled with the muzzle
    // position; otherwise they would react to the prediction of this ball's previous flight.
    for (auto& q : B.path) q[0] = from[0], q[1] = from[1];
}

// Acts on the shared controller without loading it, so it may be called only while ball b is the
// loaded one, as in ball_ctrl.
void MAPCLS_MINIGAME_006::ball_leave(int b) {
    TR006_BALL& B = ball[b];
    B.in_play = 0, B.life = 0;
    bctrl_disable_gravity();
    bctrl_hide_ball();
    bctrl_set_pos(kPark, kRest);
    std::memcpy(B.pos, kPark, sizeof kPark);
}

void MAPCLS_MINIGAME_006::ball_ctrl(int b) {
    TR006_BALL& B = ball[b];
    if (!B.in_play) return;
    // Zero here means no time limit, not expired. That is why ball_bodyhit sets life to 1: the
    // next frame takes it to zero or below and the ball vanishes.
    if (B.life > 0) {
        B.life -= s32(klvwk.frame_step);
        if (B.life <= 0) {
            trEffCreate("EFF_BALL_VANISH", 0.0f, B.pos, 0.0f);
            ball_leave(b);
            return;
        }
    }
    // Judged on the previous frame's position; a ball that leaves along y goes without the vanish
    // effect.
    if (B.pos[1] < -12.0f || B.pos[1] > 20.0f) {
        ball_leave(b);
        return;
    }
    f32 before[3];
    // The old position has to be kept before the controller moves the ball: the body test needs
    // the whole segment travelled, and the prediction needs the speed.
    std::memcpy(before, B.pos, sizeof before);
    BallCtrl();
    bctrl_get_pos(B.pos, nullptr);
    if (!B.kicked) ball_bodyhit(b, before, B.pos);
    // Keeps the speed finite when no frame time has passed.
    const f32 f = klvwk.frames_f > 0.0f ? klvwk.frames_f : 1.0f;
    const f32 v[2] = {(B.pos[0] - before[0]) / f, (B.pos[1] - before[1]) / f};
    // The path extends the current ground speed in a straight line, one entry a frame: at y = 10
    // and 0.5 a frame, entry 0 is 10.5 and entry 19 is 20.
    for (int k = 0; k < TR006_PATH; k++) B.path[k][0] = B.pos[0] + f32(k + 1) * v[0], B.path[k][1] = B.pos[1] + f32(k + 1) * v[1];
    B.last[0] = B.pos[0], B.last[1] = B.pos[1];
}

void MAPCLS_MINIGAME_006::ball_bodyhit(int b, const f32* before, const f32* after) {
    TR006_BALL& B = ball[b];
    // A ball that ends the frame at or above this height passes overhead.
    if (B.kicked || after[2] >= f32(P(827)) / 100.0f) return;
    const f32 len = std::sqrt((after[0] - before[0]) * (after[0] - before[0]) + (after[1] - before[1]) * (after[1] - before[1]) +
                              (after[2] - before[2]) * (after[2] - before[2]));
    // Splits the segment into pieces no longer than about 0.1, so that a fast ball cannot skip
    // over a body between frames: a length of 0.45 gives 5 pieces of 0.09. The added 1 also avoids
    // dividing by zero for a ball at rest.
    const int N = int(len / 0.1f) + 1;
    const f32 radius = f32(P(826)) / 100.0f;
    for (int k = 0; k < ply_num; k++) {
        TR006_PLY& p = ply[k];
        // Participants who are kicking, diving or stunned cannot be struck.
        if (p.pw == nullptr || p.action != ACT_FREE) continue;
        for (int i = 0; i < N; i++) {
            f32 s[3], nx[3];
            for (int a = 0; a < 3; a++) {
                s[a] = before[a] + (after[a] - before[a]) * f32(i) / f32(N);
                nx[a] = before[a] + (after[a] - before[a]) * f32(i + 1) / f32(N);
            }
            const f32 d = dist2d(s, p.pw->pos);
            // Being near is not enough: the next sample must be closer still, so a ball moving
            // away or past its nearest point does no harm.
            if (d >= radius || dist2d(nx, p.pw->pos) >= d) continue;
            // the strike
            B.life = 1;
            p.hit = 1;
            p.hit_dir = std::atan2(p.pw->pos[1] - s[1], p.pw->pos[0] - s[0]);
            trEffCreate("EFF_Hit02", 0.0f, s, 0.0f);
            trEffCreate("EFF_critical", 0.0f, s, 0.0f);
            trSe(311);
            // The rebound goes from the body back through the strike point, a short hop of 0.2 to
            // 0.5.
            const f32 a = std::atan2(s[1] - p.pw->pos[1], s[0] - p.pw->pos[0]), r = klvRndf(0.2f, 0.5f);
            const f32 to[3] = {s[0] + r * std::cos(a), s[1] + r * std::sin(a), s[2] + 0.1f};
            bctrl_disable_ball_effect();
            bctrl_enable_gravity();
            bctrl_set_pass(s, to, 0.5f, 0.0f, true, false, BALL_TAIL_01);
            trSe(81);
            // Takes the ball out of play for blocks, so a struck participant cannot also score
            // from it, and the return limits each ball to one victim.
            B.kicked = 1;
            return;
        }
    }
}

void MAPCLS_MINIGAME_006::goalnet_ctrl(_PWORK* g) {
    if (!net_start) return;
    // Advances per call, so the net sways on steadily at a small fixed amplitude, whether or not
    // anything hits it.
    net_phase += 16.0f;
    trGoalNetPose(g, 0.08f, unsigned(net_phase));
}

// ---- Score and HUD ----

void MAPCLS_MINIGAME_006::set_score() {
    res.total = 0;
    for (int k = 0; k < ply_num; k++) tkScoreLine(k, ply[k].blocks, 4367);
    res.score_kind = 0;
    tkScoreRank(868);
}

void MAPCLS_MINIGAME_006::loop3() {
    if (klvwk.pause_a & 0x4) return;
    tkLoop3();
    for (int k = 0; k < ply_num; k++)
        if (ply[k].pw != nullptr) pd_update_pos(ply[k].pw);
    for (int i = 0; i < spectators; i++)
        if (crowd[i] != nullptr) pd_update_pos(crowd[i]);
    for (const TR006_GUN& G : gun)
        if (G.pw != nullptr) pd_update_pos(G.pw);
    if (goal != nullptr) pd_update_pos(goal);
    // The models have been updated by this point; a running scene animation or a frozen camera
    // hides only the display.
    if (IsSceneAnmExec() || cam_freeze) return;
    tkHudPages();
    constexpr int layer = 4106;
    // The added 1600 holds each number longer: 60 seconds shows as 60 until remain drops below
    // 113600, and 1 stays up until fewer than 320 ticks are left.
    tkAnnNumb((remain + 1600) / kSec, 52, layer);
    const int base = tkScoreBase();
    for (int k = 0; k < ply_num; k++) tkScoreKai(k, ply[k].blocks, base + k, layer);
    for (int r : {53, 55, 45, 46, 47, 48, 49, 50, 51}) tkLot1Draw(r, layer);
    _PWORK* pws[4] = {};
    for (int k = 0; k < ply_num; k++) pws[k] = ply[k].pw;
    trMarkersRightToLeft(*this, pws);
}

void mpprg_minigame_006(int step) { program<MAPCLS_MINIGAME_006, mprg_tr006, 6>(step); }
