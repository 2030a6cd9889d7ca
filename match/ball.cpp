// Ball interface: launches, stops and corrections with the touch bookkeeping, restarts, the
// per-frame update that turns bounces into match events, and the ball's effects and sounds.
#include "match/ball.h"

#include <cmath>

#include "chara/pchr.h"
#include "colli/Quater.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"

namespace {

// Lies outside both the player slots 0 to 21 and the 32 bits of kick_owner, so the range tests on
// a kicker reject it as well.
constexpr u8 kNobody = 100;
constexpr s32 kTouchWait = 5;

// Null until bctrl_ball_init stores the record and again after bctrl_mapchg_init, so callers test
// the result.
_PWORK* ball_pw() { return bctrl_get_pw(); }

// The ball record's height: a stopped ball never lies lower.
f32 ball_height() {
    const _PWORK* b = ball_pw();
    return b ? b->height : bctrl_get_ball_radius();
}

// The attacking team's main player.
_PWORK* off_main_pw() {
    const u8 t = match_info.off_tm & 1;
    // The remainder accepts a slot counted within the team or over both: for team 1, main_pl 3 and
    // 14 both give slot 14.
    return get_pw(u8(t * 11 + match_info.main_pl[t] % 11));
}

// Runs after the launch or stop. The next bctrl_update skips its step, so the ball stays at its
// starting point for one BallCtrl and moves on the following one. A claim leaves only the kicker's
// bit in kick_owner (kicker 13 gives 0x2000); otherwise the mask is cleared. Ending the effects
// also turns gravity and friction back on, so BallEffectStart has to come after the launch.
void touch(u8 kicker, bool claim) {
    // 1.
    bctrl_updata_skip();
    // 2.
    _PWORK* b = ball_pw();
    // With kNobody the previous kicker and his remaining wait stay in place.
    if (kicker != kNobody && b) {
        b->ball_wait = kTouchWait;
        b->ball_kicker = kicker;
    }
    // 3.
    match_info.kick_owner = (claim && kicker != kNobody && kicker < 32) ? (1u << kicker) : 0u;
    // 4.
    if (b) b->ball_kicked = 1;
    // 5.
    if (match_mgr.state == MM_STATE_INPLAY) match_gui_btn_guide_finish();
    // 6.
    match_mgr.technique_ok = 1;
    match_mgr.ball_timer = -1.0f;
    // 7.
    BallEffectEnd(true);
}

}  // namespace

bool BallInit(_PWORK* ball) { return BallInit(ball, 0); }

bool BallInit(_PWORK* ball, int shadow_priority) {
    const bool ok = bctrl_ball_init(ball, true, shadow_priority);
    // BallEffectEnd trusts these flags before it uses a handle, so they must be clear before the
    // first touch.
    for (int i = 0; i < 2; i++) ball->ball_eff_on[i] = ball->ball_se_on[i] = 0;
    return ok;
}

void BallRestart() {
    float pos[3] = {match_mgr.setplay_pos[0], match_mgr.setplay_pos[1], ball_height()}, cur[3], rot[4];
    // Only the rotation is wanted here: the ball moves to the restart spot without turning.
    bctrl_get_pos(cur, rot);
    bctrl_execute(pos, rot);
    if (_PWORK* b = ball_pw()) {
        b->ball_kicker = kNobody;
        b->ball_wait = 0;
        b->ball_kicked = 0;
    }
    BallEffectEnd(true);
    match_mgr.technique_ok = 1;
}

// The time must not be zero, since bctrl_set_pass divides the distance by it.
void BallSetPass(const float* from, const float* to, float time, float spin, bool loft, u8 kicker, bool claim, bool kick,
                 BallTailType tail) {
    bctrl_set_pass(from, to, time, spin, loft, kick, tail);
    touch(kicker, claim);
}

void BallSetShoot(const float* from, const float* vel, float spin, u8 kicker, bool claim, bool kick, BallTailType tail) {
    bctrl_set_shoot(from, vel, spin, kick, tail);
    touch(kicker, claim);
}

void BallStop(const float* pos, u8 kicker, bool claim) {
    ball_stop(pos, false, false, false);
    touch(kicker, claim);
}

void BallCorrect(const float* pos, u8 kicker, bool roll, bool face, bool place) {
    ball_stop(pos, roll, face, place);
    touch(kicker, true);
}

// Sets the rotation first and the position after, because bctrl_set_shoot reads the rotation back
// from the body when it places the ball. When roll and face are both set, roll wins.
void ball_stop(const float* pos, bool roll, bool face, bool place) {
    float cur[3], rot[4];
    bctrl_get_pos(cur, rot);
    if (roll || face) {
        const _PWORK* p = off_main_pw();
        const f32 a = p ? p->dir : 0.0f;
        colli::_Vec4D q = {rot[0], rot[1], rot[2], rot[3]}, t, out;
        if (roll) {
            // 1. rolled forward the way the main player faces: about the axis across his facing
            const colli::_Vec3D axis = {std::cos(a), 0.0f, -std::sin(a)};
            // A turn of 30 degrees added to the present rotation; a facing of 0 gives the axis (1,
            // 0, 0).
            colli::Quater_MakeAxisAngle(&t, &axis, 3.14159265f / 6.0f);
            colli::Quater_Mul(&out, &t, &q);
            colli::Quater_Normal(&out);
        } else {
            // 2. turned to his facing
            const colli::_Vec3D up = {0.0f, 1.0f, 0.0f};
            colli::Quater_MakeAxisAngle(&out, &up, a);
        }
        rot[0] = out.x, rot[1] = out.y, rot[2] = out.z, rot[3] = out.w;
        bctrl_set_pos(cur, rot);
    }
    // 3.
    float at[3] = {pos[0], pos[1], pos[2]};
    if (at[2] < ball_height()) at[2] = ball_height();
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    // A launch with zero velocity stops the ball: it adds no impulse or spin, and with kick false
    // it starts no trail.
    bctrl_set_shoot(at, zero, 0.0f, false, BALL_TAIL_01);
    // 4.
    if (place) {
        // Unlike bctrl_set_shoot, which returns at once while the ball is attached to a node,
        // bctrl_set_pos places it in that case too.
        bctrl_get_pos(cur, rot);
        bctrl_set_pos(at, rot);
    }
}

// Fails when the character has no model or the model has no such node. Success also switches
// gravity off until bctrl_detach_node.
bool BallAttachNode(_PWORK* chr) {
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    return bctrl_attach_node(chr, "ball", zero);
}

void BallCtrl() {
    _PWORK* b = ball_pw();
    // 1.
    if (b && b->ball_wait > 0) b->ball_wait--;
    // 2.
    bctrl_update();
    bctrl_draw();
    // 3.
    if (bctrl_chk_bound()) {
        const s8 m = bctrl_get_bound_material();
        if (match_info.mi_state == MI_STATE_WAZASHOOT) {
            // The first contact ends the special shot, whatever the material.
            MI_setInformation(MI_STATE_FREE, match_info.off_tm, 100, 100, 100, true, false);
            float pos[3];
            bctrl_get_pos(pos, nullptr);
            Replay_EffCreate("SHT_END", 0.0f, pos);
        }
        // Material 1 is what bctrl_set_net_hit reports: the effects end, but gravity and friction
        // stay as they are.
        if (b && b->ball_eff_bound) BallEffectEnd(m != 1);
        if (m != 0) match_info.kick_owner = 0;
    }
    // 4. a thrown ball inside the touch lines puts the ball back in play
    if (match_mgr.state == MM_STATE_THROWIN &&
        (match_info.mi_state == MI_STATE_PASS || match_info.mi_state == MI_STATE_LONGPASS)) {
        float pos[3];
        bctrl_get_pos(pos, nullptr);
        // The parameter is in hundredths, so 3400 would put the lines at 34.0 on either side; a
        // ball exactly on the line counts as inside.
        if (std::fabs(pos[0]) <= f32(MM_getParam(3)) / 100.0f) MM_setState(MM_STATE_INPLAY);
    }
    // 5.
    if (b) b->ball_kicked = 0;
    // 6.
    BallEffectCalc();
}

// A placement or launch fills the whole table with its starting point, so until the next
// prediction the answer is the same for every n.
bool BallGetFuturePos(long n, float* out) {
    bctrl_get_future_pos(n, out);
    return true;
}

void BallShadowSize(bool big) {
    _PWORK* b = ball_pw();
    if (b == nullptr || b->disp == nullptr) return;
    b->disp->scale2 = b->disp->radius * (big ? 8.0f : 1.3f);
}

// The second effect needs both straight and two; otherwise eff1 is ignored. A sound number of 0 or
// less means no sound.
void BallEffectStart(bool bound_end, const char* eff0, const char* eff1, bool straight, bool two, int se0, int se1) {
    // 1.
    BallEffectEnd(true);
    _PWORK* b = ball_pw();
    if (b == nullptr) return;
    float pos[3];
    bctrl_get_pos(pos, nullptr);
    // 2.
    b->ball_eff_bound = bound_end ? 1 : 0;
    b->ball_eff_on[0] = 1;
    b->ball_eff[0] = u32(Replay_EffCreate(eff0, 0.0f, pos));
    // 3. a straight flight: no gravity and no slowing down until the effect ends
    if (straight) {
        if (two) {
            b->ball_eff_on[1] = 1;
            b->ball_eff[1] = u32(Replay_EffCreate(eff1, 0.0f, pos));
        }
        bctrl_disable_gravity();
        bctrl_disable_friction();
    }
    // 4.
    const int se[2] = {se0, se1};
    for (int i = 0; i < 2; i++)
        if (se[i] > 0) {
            b->ball_se_on[i] = 1;
            b->ball_se[i] = Replay_SeRegist(se[i]);
            // The number is kept beside the handle because Replay_SeStop takes both.
            b->ball_se_id[i] = se[i];
        }
}

// Can be called repeatedly, as each flag is cleared once its effect or sound is ended. With
// restore false, a straight flight keeps its lack of gravity and friction.
void BallEffectEnd(bool restore) {
    if (_PWORK* b = ball_pw()) {
        for (int i = 0; i < 2; i++) {
            if (b->ball_eff_on[i]) {
                // The effect may already be gone, so the handle is checked before it is destroyed.
                if (klvEffIsEnable(b->ball_eff[i])) klvEffDestroy(b->ball_eff[i]);
                b->ball_eff_on[i] = 0;
            }
            if (b->ball_se_on[i]) {
                Replay_SeStop(b->ball_se_id[i], b->ball_se[i]);
                b->ball_se_on[i] = 0;
            }
        }
    }
    if (restore) {
        bctrl_enable_gravity();
        bctrl_enable_friction();
    }
}

void BallEffectCalc() {
    _PWORK* b = ball_pw();
    if (b == nullptr) return;
    float pos[3], v[3];
    bctrl_get_pos(pos, nullptr);
    if (bctrl_get_move_vec(v)) {
        // 1. along the flight
        const float origin[2] = {0.0f, 0.0f};
        const f32 yaw = klvCalAng2d(origin, v);
        klvCalNormal(v);
        // Negative while the ball rises: a velocity of (3, 0, 3) gives -45 degrees.
        const f32 pitch = -std::atan2(v[2], std::sqrt(v[0] * v[0] + v[1] * v[1]));
        for (int i = 0; i < 2; i++)
            if (b->ball_eff_on[i]) appEffSetPos(b->ball_eff[i], pos, 0.0f, pitch, yaw);
        return;
    }
    // 2. at rest: toward the goal the last kicker's team attacks
    f32 yaw = 0.0f;
    // Without a player as last kicker, as after BallRestart, the yaw stays 0.
    if (b->ball_kicker < 22) {
        const _PWORK* k = get_pw(b->ball_kicker);
        const float goal[2] = {0.0f, f32(MM_getParam(4)) / 100.0f * match_info.dir_sign[k->team & 1][2]};
        yaw = klvCalAng2d(pos, goal);
    }
    for (int i = 0; i < 2; i++)
        if (b->ball_eff_on[i]) klvEffSetPos(b->ball_eff[i], yaw, pos);
}
