// Full-screen effects run from the library's post-effect hook: the zoom blur, the cross-fade from
// a frozen picture, the defocus, the bloom and the depth of field, and what they share.
#pragma once
#include "platform/gx/gx.h"
#include "platform/gx/gx_indirect.h"
#include "platform/types.h"

// shared by the effects: buffers from the tail of the heaps, the screen-quad pass
void* PostEffect_Alloc(u32 size);
void PostEffect_Free(void* p);
u32 PostEffect_BufSize(u32 w, u32 h, u32 fmt);
void PostEffect_BeginPass(u32 w, u32 h);
void PostEffect_EndPass();
void PostEffect_Quad(f32 x0, f32 y0, f32 x1, f32 y1);
void PostEffect_Copy(void* dst, u32 fmt, u32 w, u32 h, bool half, bool clear);
// The same for a buffer read only by the passes of the same effect call: while nothing is drawn those
// passes draw nothing, so the copy (an emptying of the buffer then) is left out.
void PostEffect_CopyForPass(void* dst, u32 fmt, u32 w, u32 h, bool half, bool clear);
void PostEffect_InitTex(GXTexObj* obj, void* buf, u32 w, u32 h, u32 fmt, bool linear);
// Taps of a multi-tap blur: texture matrix i moves the lookup by (dx, dy) texels of a w x h texture.
void PostEffect_LoadTaps(const f32 (*taps)[2], int n, u32 w, u32 h);
// The debug switch of the command line: keeps its effect in the hook while nothing else holds it.
void PostEffect_Debug();

// zoom blur
void Blur_AllocWork(float rate, float offset);
void Blur_FreeWork();
void Blur_Exec();

// cross-fade from the frame captured at the first call
void CrossFade_InitWork(float seconds);
void CrossFade_FreeWork();
bool CrossFade_IsFade();
void CrossFade_Exec();

// defocus
void Defocus_SetParam(float rate);
void Defocus_Exec();

// bloom
extern s32 g_nBloomLevel;
void Bloom_Exec();

// depth of field
extern const u8 FocusTexData[256];
void DepthOfField_SetParam(unsigned long dist, unsigned long range);
void DepthOfField_Exec();
