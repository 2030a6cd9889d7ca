// Particle effects: the effect system over fixed pools, projects, effects held as 32-bit handles
// (the effect's address, 0 = none) with a ring of the 1,024 most recent, and their drawing.
#pragma once
#include "platform/nw4r/ef/ef.h"
#include "platform/types.h"

extern u32* g_pHandleList;  // 1,024 handles
extern s32 g_nHandleID;     // next position in the ring
extern nw4r::ef::DrawInfo g_drawInfo;
extern void* g_pKlvEffEffWork;  // what the effect system returned for the last added projects
extern void* g_pKlvEffTexWork;

// Bytes used in buffer (32-byte aligned), or with no buffer the bytes taken from MEM1.
u32 klvEffInit(void* buffer, int numEffect, int numEmitter, int numParticleManager, int numParticle);
void klvEffAddPrj(void* effectProject, u32 size, void* textureProject, u32 textureSize);
void klvEffRemovePrj(void* effectProject, void* textureProject);
void klvEffRelocate();
void klvEffPause(bool on);
void klvEffDisp(bool show);
void klvEffDisp2(bool show);
u32 klvEffCreate(const char* emitterName, float yaw, const float* pos);
void klvEffDestroy(u32 handle);
void klvEffDestroyAll();
void klvEffSetPos(u32 handle, float yaw, const float* pos);
void klvEffSetPos(u32 handle, nw4r::math::MTX34* m);
void klvEffSetScale(u32 handle, float sx, float sy, bool flag);
void klvEffEmitSetFlagDisableDraw(u32 handle, bool disable);
void klvEffEmitSetScale(u32 handle, float x, float y, float z);
void klvEffEmitGetScale(u32 handle, float* x, float* y, float* z);
void klvEffEmitMulScale(u32 handle, float x, float y, float z);
bool klvEffIsEnable(u32 handle);
void effDraw();

// The frame loop's part: whether the system exists, and its update with the scene camera.
bool klvEffIsInit();
void klvEffCalc(const f32 camMtx[3][4], const f32* camPos, f32 nearZ, f32 farZ);
// Back to the state before klvEffInit (tests).
void klvEffReset();
