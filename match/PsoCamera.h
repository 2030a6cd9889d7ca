// Penalty shoot-out cameras: one that circles a character and one that glides between two views.
// Both ease with a polynomial sine and write the library's scene camera every frame.
#pragma once

#include "platform/types.h"

struct _PWORK;
namespace colli { struct _Vec3D; }

// Game parameter words of the shoot-out's reaction camera (duration in thousandths of a second,
// target height, side and forward distances in hundredths) and of its field of view (degrees).
constexpr int PSO_PRM_REACT_TIME = 2900;
constexpr int PSO_PRM_REACT_HEIGHT = 2901;
constexpr int PSO_PRM_REACT_SIDE = 2902;
constexpr int PSO_PRM_REACT_FWD = 2903;
constexpr int PSO_PRM_FOV = 2904;

struct PsoChrCamera {
    f32 elapsed, duration, speed;
    f32 eye[3], target[3];
    _PWORK* chr;
    f32 offset[3];
    f32 dist[3];     // current, start, end
    f32 angle1[3];   // about the y axis
    f32 angle2[3];   // about the z axis
};

struct PsoViewCamera {
    f32 elapsed, duration, speed;
    f32 eye[3], target[3];
    f32 trg_cur[3], trg_start[3], trg_end[3];
    f32 eye_cur[3], eye_start[3], eye_end[3];
    f32 ctrl[2][3];  // curve control points
};

// sin(t x pi/2) for t in 0-1 by the polynomial the cameras use.
f32 PsoCamera_Ease(f32 t);

void PsoCamera_InitTime(PsoChrCamera* c, float duration, float speed);
void PsoCamera_InitTime(PsoViewCamera* c, float duration, float speed);
void PsoCamera_InitChrCamera(PsoChrCamera* c, _PWORK* chr, const colli::_Vec3D* offset, const float distance[2],
                             const float firstAngle[2], const float secondAngle[2]);
void PsoCamera_InitViewCamera(PsoViewCamera* c, const colli::_Vec3D* targetStart, const colli::_Vec3D* targetEnd,
                              const colli::_Vec3D* eyeStart, const colli::_Vec3D* eyeEnd);
// 1 once the camera has reached its end.
int PsoCamera_Update(PsoChrCamera* c);
int PsoCamera_Update(PsoViewCamera* c);
void PsoCamera_Calculate(PsoChrCamera* c, float t);
void PsoCamera_Calculate(PsoViewCamera* c, float t);
