// Penalty shoot-out: the rules of one penalty (where the shot goes, whether it is controlled and
// whether the keeper keeps it), shared by the shoot-out and the match's penalty kick. Random
// numbers come from the library's generator.
#pragma once

#include "platform/types.h"

struct _PWORK;

// Game parameter words of a penalty (distances in centimetres, times in 1/1000 s).
enum : int {
    PSO_PRM_SPOT = 284,           // the shoot-out's penalty spot (negative: the shots go toward -y)
    PSO_PRM_KICKER = 285,         // the shoot-out kicker's start
    PSO_PRM_SPEED1 = 277,         // shot speed of choice 1 (placed)
    PSO_PRM_SPEED0 = 278,         // shot speed of choice 0 (strong)
    PSO_PRM_BONUS1 = 279,         // control bonus of choice 1
    PSO_PRM_BONUS0 = 280,         // control bonus of choice 0
    PSO_PRM_DEPTH = 281,          // target depth behind the goal line
    PSO_PRM_SAVEBASE = 282,       // save base chance
    PSO_PRM_PRESHOT = 283,        // delay from the shot effect to the strike
    PSO_PRM_GOAL_W = 1814,        // goal mouth width
    PSO_PRM_GOAL_H = 1815,        // goal mouth height
};

// The motion contact record of one animation.
struct PSO_SAN_DATA {
    s32 count;    // > 0 when present
    s32 flag;     // non-zero when present
    s32 frame;    // contact frame
    f32 angle;    // from the facing (radians)
    f32 dist;     // horizontal distance
    f32 height;
};

// 0 when the user's pad holds left (0x100), else 2 when it holds right (0x200), else 1; 1 for
// anybody but users 0-3.
int PsoShoot_GetShootCourseHorizontal(int user);
// A random row 0-2 for the centre course, 0-1 for a side course.
int PsoShoot_GetShootCourseVertical(int horizontal);
// The target point (x across the goal, y along the pitch toward -y, z height) of course h and
// row v, inside the goal mouth when on target and wide or high otherwise. Returns the last
// random height offset.
float PsoShoot_GetShootTarget(int h, int v, bool onTarget, float* out);
// Whether the shot goes where it was aimed: kind 1 takes the choice-0 bonus, kind 0 the choice-1
// bonus.
bool PsoShoot_ChkShootControl(int kind, int skill);
// Whether a keeper who reaches the ball keeps it out: always without the check.
bool PsoShoot_ChkShootSaving(bool check, int skill, int keeper);
// The first voice index of the character, -1 when none.
int PsoShoot_GetVoiceTop(_PWORK* p);
// The contact record of the animation (valid until the next call), null without one.
const PSO_SAN_DATA* PsoShoot_GetSanData(_PWORK* p, long anim);
// The contact frame of the animation, 0 without contact data.
int PsoShoot_GetShootTiming(_PWORK* p, long anim);
// 1 and the contact point relative to the character, or 0 without contact data.
int PsoShoot_GetKickPosition(_PWORK* p, long anim, float* out);

// The arrival time at the keeper's line from the first predicted frame n (1-89) there, or 0
// when none is: (n - 1) / 30 clamped to [1/30, 1].
f32 PsoShoot_ArrivalTime(int frame);
// The dive animation's speed (x 128) so that its contact frame meets the ball's arrival.
s32 PsoShoot_DiveSpeed(s32 contactFrame, f32 arrival);
// A keeper's deflection: the ball leaves the contact away from the goal, wide of the nearer post.
void PsoShoot_DeflectBall(_PWORK* keeper, const float* ball);
