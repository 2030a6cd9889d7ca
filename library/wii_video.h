// Video mode, frame buffers and presentation: render mode from the console settings, the GPU
// FIFO, two frame buffers, the frame's opening, copy and swap, and the black screen.
#pragma once
#include "platform/types.h"

constexpr u32 KLV_FIFO_SIZE = 1u << 20;

int klvInitGrp();
void klvBeforeRender();
void klvDoneRender();
void klvSwapBuffers();
void wiiResetGP();
void vint_cb(u32 retraceCount);
void wiiVintWait(int n);
void wiiTVoutput(bool on);
void wiiSetWideMode(int wide);
void wiiSetFrameBufferFormat(int kind);
void wiiSetProgFilter(bool blur);

extern void* FrameBuffer[2];
extern int FrameBufferNo;
extern u32 RetraceCount;
