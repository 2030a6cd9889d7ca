// Program scheduler: changes the running program with fades, a loader thread and clean-up.
#pragma once
#include "app/data.h"
#include "app/task.h"
#include "platform/types.h"

// Flags of MCHGSet.
enum : u8 {
    MCHG_FLAG_NONE = 0x1,
    MCHG_FLAG_FADEIN = 0x2,
    MCHG_FLAG_FADEOUT = 0x4,
    MCHG_FLAG_BGMOUT = 0x8,
    MCHG_FLAG_NOALPHA = 0x10,
    MCHG_FLAG_NOAUTOSAVE = 0x20,
};

extern s32 cur_maph, cur_mapl;
extern s32 last_maph, last_mapl;
extern MAPPRG mapprg;
extern cTASK g_taskMCHG;

void MCHGInit();
void MCHGSet(int maph, int mapl, u8 flags);
// Told of every change MCHGSet accepts, before it is queued (tests keep a log of the changes).
extern void (*MCHGSet_Observer)(int maph, int mapl, u8 flags);
int MCHGIsExec();
void MCHGSet_MatchEnd();
void MCHGSet_KizunaResultEnd();
// Runs `fn(arg)` once on the shared loader thread. MCHG_LOADER_BUSY while the thread still runs or
// holds a request (the caller tries again next frame); MCHG_LOADER_FAILED when the thread cannot be
// created (nothing was handed over: the caller loads by itself).
enum { MCHG_LOADER_FAILED = -1, MCHG_LOADER_BUSY = 0, MCHG_LOADER_STARTED = 1 };
int MCHGLoaderStart(void (*fn)(void*), void* arg);
// 1 when the program runs at 30 frames per second, 0 at 60.
int MCHGIs30fps(s32 maph, s32 mapl);

namespace MCHG {
void FadeOut(int phase, void* work);
void CleanUp(int phase, void* work);
void DataSet(int phase, void* work);
void TopLoop(int phase, void* work);
void FadeIn(int phase, void* work);
void Finish(int phase, void* work);
void thDataSet(void* arg);
// The clean-up's light: the scene lit as the library sets it up, in the library's own light, and the
// game lighting it unless the next program hands it to the library.
void SceneLightReset();
}

int RESObjAdd(void* obj, int tag);
void RESObjSetUseAddList(bool on);
void RESObjRelease();
void RESObjReleaseSub(int slot);
void RESObjReleaseAddList();
