// Replay cameras: six preset stadium cameras, the match camera as recorded, a fixed point watching
// a player, ball cameras, a camera circling a player, shot cameras keyed to the shooter's animation
// and a camera behind one player looking at another.
#include "match/replay_cam.h"

#include <cmath>
#include <cstring>
#include <new>

#include "chara/PostEffect.h"
#include "chara/pchr.h"
#include "colli/Math.h"
#include "colli/klv_colli.h"
#include "colli/phys_rbody.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "match/PsoShoot.h"
#include "match/ballctrl.h"
#include "match/replay.h"
#include "platform/os/os.h"

namespace {

// One shared pool for the replay cameras. It is null until RepCam_AllocWork succeeds and again
// after RepCam_Cleanup, so the entry points test it first. A record stays taken until
// RepCam_InitWork clears the whole pool.
RepCamWork* Work;

constexpr float PI = 3.14159265f;
constexpr float DEG = PI / 180.0f;

// Tuning values are integers, so 150 read through param100 becomes 1.5 and through param1000
// becomes 0.15.
float param100(int n) { return f32(GameParam(n)) / 100.0f; }
float param1000(int n) { return f32(GameParam(n)) / 1000.0f; }
float param_deg(int n) { return f32(GameParam(n)) * DEG; }

// The angle that turns (-1, 0) onto (x, y).
float angle_from_back(float x, float y) { return std::atan2(-y, -x); }

// Animation 62 has its own distance, parameter 184, in all five shot setups, and its own pitch,
// parameter 185, in setups 1 and 3.
bool header(int anm) { return anm == 62; }

// Wider than kicking() by animations 32 and 69: those two get the tilted view of setups 2 and 4
// but still aim at the body, not at the kick point.
bool pitched_shot(int anm) { return anm == 32 || (anm >= 52 && anm <= 57) || anm == 62 || anm == 69; }

// Hands out the lowest free slot, reset to zeros so that nothing of an earlier camera survives.
// The index it stores is the number callers pass to RepCam_SetUseCamera. With all 32 slots taken
// it prints the caller's message and returns null.
RepCamera* take(const char* over) {
    if (Work == nullptr) return nullptr;
    for (int i = 0; i < REPCAM_NUM; i++) {
        RepCamera& c = Work->cam[i];
        if (c.state & RCS_USE) continue;
        c = RepCamera{};
        c.state = RCS_USE;
        c.index = s8(i);
        return &c;
    }
    OSReport("%s", over);
    return nullptr;
}

void chr_offset(RepCamera* c, const _PWORK* pw) {
    // Aims at three quarters of the body height: a height of 1.6 gives an offset of 1.2.
    c->offset[0] = c->offset[1] = 0.0f;
    c->offset[2] = pw != nullptr ? 0.75f * pw->height : 0.0f;
}

// The point of the shooter's foot at the kick, relative to the shooter.
void shoot_kick_pos(_PWORK* pw, int anm, float* out) {
    // Zeroed first, so when there is no usable kick data the camera aims at the shooter's position
    // itself.
    out[0] = out[1] = out[2] = 0.0f;
    const PSO_SAN_DATA* s = PsoShoot_GetSanData(pw, anm);
    if (s == nullptr || s->count <= 0 || s->flag == 0) return;
    // The offset is worked out once, along world axes, from the facing at creation. It follows the
    // shooter's position later but does not turn with him.
    const float a = pw->dir + s->angle;
    out[0] = s->dist * std::cos(a);
    out[1] = s->dist * std::sin(a);
    out[2] = s->height;
}

void shoot_common(RepCamera* c, _PWORK* pw, int anm, bool kickPoint) {
    // Makes ShootCamera start types 9 and 10 from startYaw on their first frame in use.
    c->state |= RCS_RESTART;
    c->subject = pw;
    c->dist = c->distMin = c->distMax = param100(181);
    if (kickPoint) shoot_kick_pos(pw, anm, c->offset);
    else chr_offset(c, pw);
}

bool kicking(int anm) { return (anm >= 52 && anm <= 57) || anm == 62; }

void InitShootCamera0(RepCamera* c, _PWORK* pw, int anm) {
    // Animations 54 and 55 are left out here, unlike in kicking(), so this setup aims at the body
    // for them.
    shoot_common(c, pw, anm, anm == 52 || anm == 53 || anm == 56 || anm == 57 || anm == 62);
    c->type = RCT_SHOOT9;
    c->blur = 0;
    c->pitch = 0.0f;
    if (header(anm)) c->dist = param100(184);
}

void InitShootCamera1(RepCamera* c, _PWORK* pw, int anm) {
    shoot_common(c, pw, anm, kicking(anm));
    c->type = RCT_SHOOT9;
    c->blur = 2;
    c->pitch = 0.0f;
    if (header(anm)) c->dist = param100(184), c->pitch = param_deg(185);
}

void InitShootCamera2(RepCamera* c, _PWORK* pw, int anm) {
    shoot_common(c, pw, anm, kicking(anm));
    c->type = RCT_SHOOT10;
    c->blur = 2;
    c->pitch = pitched_shot(anm) ? param_deg(183) : 0.0f;
    if (header(anm)) c->dist = param100(184);
}

void InitShootCamera3(RepCamera* c, _PWORK* pw, int anm, float dir) {
    shoot_common(c, pw, anm, kicking(anm));
    c->type = RCT_SHOOT11;
    c->blur = 2;
    // This yaw is final: ShootCamera moves a type 11 camera with the shooter but does not turn it.
    c->yaw = colli::Math_NormalizeRadian(RepCam_ShootYawOffset(anm) + dir);
    c->pitch = 0.0f;
    if (header(anm)) c->pitch = param_deg(185), c->dist = param100(184);
}

void InitShootCamera4(RepCamera* c, _PWORK* pw, int anm, float dir) {
    shoot_common(c, pw, anm, kicking(anm));
    c->type = RCT_SHOOT12;
    c->blur = 2;
    c->goalYaw = RepCam_ShootYawOffset(anm);
    // Unlike setup 3, the yaw is the given direction alone, without the offset for the animation.
    c->yaw = colli::Math_NormalizeRadian(dir);
    c->pitch = pitched_shot(anm) ? param_deg(183) : 0.0f;
    if (header(anm)) c->dist = param100(184);
}

// Target = subject + offset; eye = target + (distance, 0, 0) turned by the pitch about y, then by the
// yaw about z.
void orbit(RepCamera* c, const float* at) {
    for (int i = 0; i < 3; i++) c->target[i] = at[i] + c->offset[i];
    const float cp = std::cos(c->pitch), sp = std::sin(c->pitch);
    // Tilting happens before turning. With distance 10 and a pitch of -30 degrees this is (8.66,
    // 0, 5), so the eye sits 5 above the target. At yaw 0 the eye lies on the +x side.
    const float v[3] = {c->dist * cp, 0.0f, -c->dist * sp};
    const float cy = std::cos(c->yaw), sy = std::sin(c->yaw);
    c->eye[0] = c->target[0] + cy * v[0] - sy * v[1];
    c->eye[1] = c->target[1] + sy * v[0] + cy * v[1];
    c->eye[2] = c->target[2] + v[2];
}

void ball_pos(float* pos, float* prev) {
    colli::_RigidBody* b = bctrl_get_rbody();
    if (b == nullptr) {
        // Equal positions mean no movement, so BallCamera keeps its goal yaw when there is no ball
        // body.
        pos[0] = pos[1] = pos[2] = prev[0] = prev[1] = prev[2] = 0.0f;
        return;
    }
    colli::_Vec3D p, q;
    colli::CoordinateCollisionToKlv(&p, &b->pos);
    colli::CoordinateCollisionToKlv(&q, &b->prevPos);
    pos[0] = p.x, pos[1] = p.y, pos[2] = p.z;
    prev[0] = q.x, prev[1] = q.y, prev[2] = q.z;
}

void BallCamera(RepCamera* c, bool inUse, s16 frameFlags) {
    if ((c->state & RCS_NOHEIGHT) && inUse) Replay_DisableBallTail();
    if (c->type == RCT_BALL5) {
        if (c->state & RCS_FROZEN) return;
        // Once a goal flag arrives, a type 5 camera stops for good: eye and target keep their last
        // values, and RepCam_InitRequest does not release them.
        if (frameFlags & (RFF_GOAL0 | RFF_GOAL1)) {
            c->state |= RCS_FROZEN;
            return;
        }
    }
    // Types 3, 4 and 6 hold one heading between touches. Clearing the bit lets them take the
    // ball's new direction; type 5 reads it every frame anyway.
    if (frameFlags & (RFF_TOUCH | RFF_KICK)) c->state &= u8(~RCS_AIMED);
    float pos[3], prev[3];
    ball_pos(pos, prev);
    if (!(c->state & RCS_AIMED) || c->type == RCT_BALL5) {
        float dx = pos[0] - prev[0], dy = pos[1] - prev[1];
        // Reversing the direction puts the eye ahead of the ball. For movement (1, 0) type 3 aims
        // for yaw pi, behind the ball on the -x side, while type 4 aims for yaw 0, in front of it.
        if (c->type == RCT_BALL4) dx = -dx, dy = -dy;
        // A ball that is barely moving gives no usable direction. The goal yaw stays and RCS_AIMED
        // stays clear, so the next frame tries again.
        if (colli::Math_Length(dx, dy) > 0.00001f) {
            c->goalYaw = angle_from_back(dx, dy);
            c->state |= RCS_AIMED;
        }
    }
    const float rate = c->type == RCT_BALL5 ? 0.5f : c->type == RCT_BALL6 ? param1000(179) : param1000(177);
    c->yaw = colli::Math_InterpolateRadian(c->yaw, c->goalYaw, rate);
    orbit(c, pos);
}

void ChrCamera(RepCamera* c) {
    if (c->subject == nullptr) return;
    // Going back to the starting yaw drops the turn built up in earlier frames, so a restarted
    // scene opens from the same side.
    if (c->state & RCS_RESTART) {
        c->yaw = c->startYaw;
        c->state &= u8(~RCS_RESTART);
    }
    c->yaw = colli::Math_InterpolateRadian(c->yaw, c->subject->dir, param1000(189));
    orbit(c, c->subject->pos);
}

void ShootCamera(RepCamera* c) {
    if (c->subject == nullptr) return;
    // Types 9 and 10 turn with the shooter. Types 11 and 12 skip this and keep the yaw set at
    // creation.
    if (c->type == RCT_SHOOT9 || c->type == RCT_SHOOT10) {
        if (c->state & RCS_RESTART) {
            c->yaw = c->startYaw;
            c->state &= u8(~RCS_RESTART);
        }
        // For these types goalYaw holds an offset from the shooter's facing, not an absolute
        // angle, so the goal is rebuilt each frame.
        const float goal = colli::Math_NormalizeRadian(c->subject->dir + c->goalYaw);
        c->yaw = colli::Math_InterpolateRadian(c->yaw, goal, param1000(182));
    }
    orbit(c, c->subject->pos);
}

void ChrChrCamera(RepCamera* c) {
    if (c->subject == nullptr || c->subject2 == nullptr) return;
    const float* a = c->subject->pos;
    const float* b = c->subject2->pos;
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    const float len = colli::Math_Length(dx, dy);
    const float rate = param1000(192);
    // The distance eases towards twice the gap between the players, then is held within its
    // limits: players 4 apart pull it towards 8.
    c->dist = colli::Math_Interpolate(c->dist, 2.0f * len, rate);
    if (c->dist < c->distMin) c->dist = c->distMin;
    if (c->dist > c->distMax) c->dist = c->distMax;
    // Players standing on the same spot give no direction, so the last goal yaw is kept.
    if (len > 0.00001f) c->goalYaw = angle_from_back(dx, dy);
    c->yaw = colli::Math_InterpolateRadian(c->yaw, c->goalYaw, rate);
    const float pitch = c->pitch;
    // orbit() reads the pitch from the record, so it is set to zero for this call to keep the eye
    // level with the target, then put back.
    c->pitch = 0.0f;
    orbit(c, a);
    c->pitch = pitch;
}

void FixedCamera(RepCamera* c) {
    if (c->subject == nullptr) return;
    for (int i = 0; i < 3; i++) c->target[i] = c->subject->pos[i] + c->offset[i];
    const float d = colli::Math_Length(c->target[0] - c->eye[0], c->target[1] - c->eye[1], c->target[2] - c->eye[2]);
    const float h = d * 0.5f;
    c->dofDist = d;
    // Half the distance, held between 1 and 15: a distance of 20 gives 10, 1 gives 1 and 40 gives
    // 15.
    c->dofRange = h < 1.0f ? 1.0f : h > 15.0f ? 15.0f : h;
}

void post_effect(RepCamera* c, u32 workFlags) {
    // The state bit limits the blur setup to once per record, and none is started while the replay
    // is being cancelled or has ended.
    if (!(workFlags & (RF_CANCEL | RF_END)) && !(c->state & RCS_POSTEFF)) {
        c->state |= RCS_POSTEFF;
        switch (c->blur) {
        case 1: Blur_AllocWork(0.5f, 0.0f); break;
        case 2: Blur_AllocWork(0.5f, 12.0f); break;
        case 3: Blur_AllocWork(0.5f, -12.0f); break;
        case 4: Blur_AllocWork(0.5f, 2.0f); break;
        default: break;
        }
    }
    // Sent every frame, not just at setup; the casts drop fractions, so 7.8 becomes 7.
    if (c->blur == 4) DepthOfField_SetParam((unsigned long)c->dofDist, (unsigned long)c->dofRange);
}

}  // namespace

RepCamWork* RepCam_GetWork() { return Work; }

void RepCam_AllocWork() {
    if (Work == nullptr) {
        Work = new (std::nothrow) RepCamWork;
        if (Work == nullptr) {
            OSReport("*** RepCam_InitWork mem2 alloc error ***\n");
            return;
        }
    }
    // Runs for an existing pool too, so calling this again resets all cameras without a new
    // allocation.
    RepCam_InitWork();
}

void RepCam_InitWork() {
    if (Work == nullptr) return;
    std::memset(static_cast<void*>(Work), 0, sizeof *Work);
    // -1 selects no camera, and RepCam_Exec then leaves the library camera alone.
    Work->useCamera = -1;
    for (int n = 0; n < 6; n++) {
        // The pool was just cleared, so these six get indexes 0 to 5. RepCam_GetGoalFixedCamera
        // relies on that order; take no other record before them.
        RepCamera* c = take("");
        c->type = RCT_PRESET;
        for (int i = 0; i < 3; i++) {
            // Each preset uses six parameters in a row: preset 0 has its eye at 138-140 and target
            // at 141-143, preset 5 at 168-170 and 171-173.
            c->eye[i] = param100(138 + 6 * n + i);
            c->target[i] = param100(141 + 6 * n + i);
        }
    }
}

void RepCam_Cleanup() {
    delete Work;
    Work = nullptr;
}

void RepCam_SetUseCamera(long index) {
    // The index is stored unchecked; RepCam_Exec tests its range and the slot before using it.
    if (Work != nullptr) Work->useCamera = s32(index);
}

int RepCam_GetCamType(long index) {
    // A free slot must give -1, because 0 is a real type, RCT_GAME.
    if (Work == nullptr || index < 0 || index >= REPCAM_NUM || !(Work->cam[index].state & RCS_USE)) return -1;
    return Work->cam[index].type;
}

void RepCam_InitRequest() {
    if (Work == nullptr) return;
    for (RepCamera& c : Work->cam)
        if (c.state & RCS_USE) c.state |= RCS_RESTART;
}

int RepCam_GetGoalFixedCamera(int frameFlags) {
    // Goal flags win over the stick flags. The results are preset indexes, and preset 0 also
    // serves when no flag is set.
    if (frameFlags & RFF_GOAL0) return 3;
    if (frameFlags & RFF_GOAL1) return 0;
    if (frameFlags & RFF_STICK0) return 3;
    return 0;
}

long RepCam_SetGameCamera() {
    RepCamera* c = take("*** RepCam_SetGameCamera camera work over ***\n");
    if (c == nullptr) return -1;
    // RepCam_Exec copies no eye or target for this type, so the camera already in klvwk stays in
    // force.
    c->type = RCT_GAME;
    return c->index;
}

long RepCam_SetFixedCamera(colli::_Vec3D* eye, _PWORK* pw) {
    RepCamera* c = take("*** RepCam_SetFixedCamera camera work over ***\n");
    if (c == nullptr) return -1;
    c->type = RCT_FIXED;
    c->eye[0] = eye->x, c->eye[1] = eye->y, c->eye[2] = eye->z;
    // Only the pointer is kept and it is read on later frames, so the character must outlive the
    // record.
    c->subject = pw;
    chr_offset(c, pw);
    return c->index;
}

long RepCam_SetBallCamera(int kind) {
    RepCamera* c = take("*** RepCam_SetBallCamera camera work over ***\n");
    if (c == nullptr) return -1;
    if (kind < RCT_BALL3 || kind > RCT_BALL6) kind = RCT_BALL3;
    c->type = s8(kind);
    // The ball's heading is not known yet. RCS_AIMED is clear, so the first frame with movement
    // sets the goal and the yaw eases there from 0.
    c->yaw = c->goalYaw = 0.0f;
    switch (kind) {
    case RCT_BALL5:
        c->state |= RCS_NOHEIGHT;
        c->dist = param100(186);
        c->pitch = param_deg(187);
        break;
    case RCT_BALL6:
        c->state |= RCS_NOHEIGHT;
        c->blur = 4;
        c->dist = param100(178);
        c->pitch = param_deg(180);
        c->dofDist = c->dist, c->dofRange = 30.0f;
        break;
    default:
        // Types 3 and 4 aim above the ball by this height; types 5 and 6 aim at the ball itself.
        c->offset[2] = param100(175);
        c->dist = param100(174);
        c->pitch = param_deg(176);
        c->dofDist = c->dist, c->dofRange = 30.0f;
        break;
    }
    return c->index;
}

long RepCam_SetChrCamera(_PWORK* pw, int kind, int anm, float dir) {
    RepCamera* c = take("*** RepCam_SetChrCamera camera work over ***\n");
    if (c == nullptr) return -1;
    if (pw == nullptr) {
        // Without a character the record stays a still copy of the match camera.
        c->type = RCT_GAME;
        return c->index;
    }
    const float off = RepCam_ShootYawOffset(anm);
    switch (kind) {
    case 8:
    case 9:
    case 10:
        // Kinds 8 and 9 are both stored as RCT_SHOOT9 and differ in blur, aim and pitch, so
        // RepCam_GetCamType cannot tell them apart.
        if (kind == 8) InitShootCamera0(c, pw, anm);
        else if (kind == 9) InitShootCamera1(c, pw, anm);
        else InitShootCamera2(c, pw, anm);
        // Must follow the setup calls, which leave the yaw fields of these kinds unset. With a
        // facing of 0 and animation 52, the camera starts at 45 degrees.
        c->goalYaw = off;
        c->yaw = c->startYaw = colli::Math_NormalizeRadian(pw->dir + off);
        break;
    case 11: InitShootCamera3(c, pw, anm, dir); break;
    case 12: InitShootCamera4(c, pw, anm, dir); break;
    default:
        c->type = RCT_CHR;
        c->state |= RCS_RESTART;
        c->subject = pw;
        chr_offset(c, pw);
        c->dist = param100(188);
        c->pitch = 0.0f;
        c->yaw = c->startYaw = pw->dir;
        break;
    }
    return c->index;
}

long RepCam_SetChrCamera(_PWORK* pw, _PWORK* pw2) {
    RepCamera* c = take("*** RepCam_SetChrCamera camera work over ***\n");
    if (c == nullptr) return -1;
    if (pw == nullptr || pw2 == nullptr) {
        c->type = RCT_GAME;
        return c->index;
    }
    c->type = RCT_CHRCHR;
    c->subject = pw;
    c->subject2 = pw2;
    chr_offset(c, pw);
    // Starts at the nearest distance and, below, already at its goal yaw, so the first frame eases
    // outwards without a swing.
    c->dist = c->distMin = param100(190);
    c->distMax = param100(191);
    c->pitch = 0.0f;
    c->yaw = angle_from_back(pw2->pos[0] - pw->pos[0], pw2->pos[1] - pw->pos[1]);
    c->goalYaw = c->yaw;
    return c->index;
}

float RepCam_ShootYawOffset(int anm) {
    switch (anm) {
    case 32:
    case 53:
    case 57: return -PI / 4.0f;
    case 52:
    case 56:
    case 69: return PI / 4.0f;
    case 54: return PI / 2.0f;
    case 55: return -PI / 2.0f;
    default: return 0.0f;
    }
}

void RepCam_Exec(u32 workFlags, s16 frameFlags) {
    if (Work == nullptr) return;
    for (int i = 0; i < REPCAM_NUM; i++) {
        RepCamera* c = &Work->cam[i];
        if (!(c->state & RCS_USE)) continue;
        // Ball and character cameras move even when not shown, so their easing is up to date at a
        // cut. The others move only while in use.
        const bool inUse = i == Work->useCamera;
        switch (c->type) {
        case RCT_BALL3:
        case RCT_BALL4:
        case RCT_BALL5:
        case RCT_BALL6: BallCamera(c, inUse, frameFlags); break;
        case RCT_CHR: ChrCamera(c); break;
        case RCT_SHOOT9:
        case RCT_SHOOT10:
        case RCT_SHOOT11:
        case RCT_SHOOT12:
            if (inUse) ShootCamera(c);
            break;
        case RCT_CHRCHR:
            if (inUse) ChrChrCamera(c);
            break;
        case RCT_FIXED:
            if (inUse) FixedCamera(c);
            break;
        default: break;
        }
    }
    if (Work->useCamera < 0 || Work->useCamera >= REPCAM_NUM) return;
    RepCamera* c = &Work->cam[Work->useCamera];
    if (!(c->state & RCS_USE)) return;
    if (c->type != RCT_GAME) {
        std::memcpy(klvwk.cam_eye, c->eye, sizeof klvwk.cam_eye);
        std::memcpy(klvwk.cam_trg, c->target, sizeof klvwk.cam_trg);
    }
    // Comes after the copy so that it works from this frame's eye and target; it runs for the
    // recorded match camera as well.
    klvCamCalAng();
    post_effect(c, workFlags);
}
