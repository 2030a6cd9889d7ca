// Replay cameras: the camera records that the scene analysis creates for the replay's scenes, moved
// every playback frame; the one in use drives the library camera.
#pragma once
#include "platform/types.h"

struct _PWORK;
namespace colli { struct _Vec3D; }

constexpr int REPCAM_NUM = 32;

// RepCamera state bits
enum : u8 {
    RCS_USE = 0x1,
    RCS_RESTART = 0x2,
    RCS_AIMED = 0x4,
    RCS_NOHEIGHT = 0x8,
    RCS_POSTEFF = 0x10,
    RCS_FROZEN = 0x20,
};

// RepCamera types
enum : s8 {
    RCT_GAME = 0,
    RCT_PRESET = 1,
    RCT_BALL3 = 3,
    RCT_BALL4 = 4,
    RCT_BALL5 = 5,
    RCT_BALL6 = 6,
    RCT_CHR = 7,
    RCT_SHOOT9 = 9,
    RCT_SHOOT10 = 10,
    RCT_SHOOT11 = 11,
    RCT_SHOOT12 = 12,
    RCT_CHRCHR = 13,
    RCT_FIXED = 14,
};

struct RepCamera {
    u8 state;
    s8 type;
    s8 index;
    s8 blur;          // 0 none, 1-3 blur, 4 blur with depth of field
    f32 eye[3];
    f32 target[3];
    _PWORK* subject;
    _PWORK* subject2;
    f32 offset[3];
    f32 dist, distMin, distMax;
    f32 pitch;        // radians; negative raises the eye
    f32 yaw;
    f32 goalYaw;      // the goal yaw, or the shot cameras' yaw offset
    f32 startYaw;
    f32 dofDist, dofRange;
};

struct RepCamWork {
    s32 useCamera;
    f32 unused;
    RepCamera cam[REPCAM_NUM];
};

RepCamWork* RepCam_GetWork();
void RepCam_AllocWork();
void RepCam_InitWork();
void RepCam_Cleanup();
void RepCam_SetUseCamera(long index);
int RepCam_GetCamType(long index);
void RepCam_InitRequest();
int RepCam_GetGoalFixedCamera(int frameFlags);
long RepCam_SetGameCamera();
long RepCam_SetFixedCamera(colli::_Vec3D* eye, _PWORK* pw);
long RepCam_SetBallCamera(int kind);
long RepCam_SetChrCamera(_PWORK* pw, int kind, int anm, float dir);
long RepCam_SetChrCamera(_PWORK* pw, _PWORK* pw2);
void RepCam_Exec(u32 workFlags, s16 frameFlags);
// The yaw offset of a shot camera by the shooter's animation.
float RepCam_ShootYawOffset(int anm);
