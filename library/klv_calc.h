// The library's maths toolbox (library frame: x, y on the ground, z up), the camera of klvwk and
// the game's pseudo-random generator.
#pragma once
#include "platform/types.h"

// Vectors and distances (3-float arrays unless 2D).
void klvVecCpy(f32* dst, const f32* src);
void klvVecAdd(f32* dst, const f32* a, const f32* b);
void klvVecSub(f32* dst, const f32* a, const f32* b);
void klvVecScMul(f32* dst, const f32* v, f32 s);
f32 klvVecDot(const f32* a, const f32* b);
f32 klvVecLen(const f32* v);
void klvCalNormal(f32* v);
f32 klvCalDist2d(f32 x, f32 y);
f32 klvCalDist3d(f32 x, f32 y, f32 z);
f32 klvCalLen2d(const f32* a, const f32* b);
f32 klvCalLen3d(const f32* a, const f32* b);
f32 klvCalLen2dSQ(const f32* a, const f32* b);
f32 klvCalLen3dSQ(const f32* a, const f32* b);
f32 klvCalAng2d(const f32* a, const f32* b);
void klvCalRot2d(f32* out, const f32* in, f32 angle);

// Angles in radians.
f32 klvCalRegularAng(f32 a);
f32 klvCalDiffAng(f32 a, f32 b);
f32 klvCalMovAng(f32 from, f32 to, f32 maxStep);

// 4x4 row-major matrices.
void klvMatInit(f32 m[4][4]);
void klvMatRotZ(f32 m[4][4], f32 angle);
void klvMatZoom(f32 m[4][4], f32 x, f32 y, f32 z);

// Camera of klvwk.
void klvCamCalAng();
void klvCamCalTrg();
void klvCamCalCam();
void klvCalCamMat();
void klvCnvScreen(f32* out, const f32* in);
// The camera matrix klvCalCamMat hands to the scene camera (nudges a degenerate target first).
void klvCamMakeMtx(f32 m[3][4]);

// Random numbers.
void klvRndInit(u32 seed);
u32 klvRnd();
// The generator's 521-word table and the index of the next word it hands out (state checks).
const u32* klvRndTable(s32* next);
int klvRndi(int lo, int hi);
f32 klvRndf(f32 lo, f32 hi);

extern u32 rndx[521];
extern s32 jrnd;
