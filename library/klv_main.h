// Start-up and frame loop of the game library.
#pragma once
#include "platform/types.h"

// The application's hooks, called through this table so that a test can stand in for the game.
struct KLV_APP_HOOKS {
    void (*appInit1)();
    void (*appInit2)();
    void (*appLoop1)();
    void (*appLoop2)();
    void (*appLoop3)();
    void (*appLoop3_PostUpdate)();
    void (*appLoop4)();
};
extern KLV_APP_HOOKS klvAppHooks;
extern const KLV_APP_HOOKS klvAppHooksDefault;

extern s32 vcnted;  // the last raw step x speed multiplier
extern char klv_CapFilename[64];  // screen-capture file name, empty at start-up

// Start-up up to the first frame (main's steps 1 to 11); 0 when a heap or the video set-up fails.
int klvStartUp();
// One frame of the loop (main's frame steps).
void klvFrame();

void klvInit1();
void klvInit2();
void klvLoop1();
void klvLoop3();
u32 klvGetTimeMSec();
void klvMchgCleanup();
// The frame-rate bar of debug builds (frame loop step 15), KLV_RATEBAR_H pixels high.
constexpr int KLV_RATEBAR_H = 8;
// klvwk.flag: the scene is covered this frame; its passes run, its drawing is left out.
constexpr u32 KLV_FLAG_NO_SCENE_DRAW = 0x8000;
void draw_ratebar();
void calc_vsync_cnted();
// The frame step from a measured frame length (steps 2 to 4 of calc_vsync_cnted).
void klvSetFrameStep(u32 elapsedUs);
// Whether the caller runs on the thread of the frame loop (false before its first frame).
bool klvOnFrameThread();
// A frame presented from inside a frame, while the frame loop's own thread waits on the disc (a
// load retried on that thread): the disc-error picture, the frame presented, and the reset and
// power buttons seen, so that the run's frame count and its exits go on. What the interrupted frame
// had queued stays for its own end.
void klvDiscWaitFrame();
// Reads the drive status and keeps the disc-error code; the code whose picture is to be shown
// this frame, 0 for none.
s8 klvDiscCheck();
