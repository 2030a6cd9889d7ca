// The menu work record: its three task stacks, the loading steps that run a sub-menu's loader on
// the shared loader thread, and the club-room entry bits of the user record.
#include "ui/MenuWork.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "app/debug.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/task.h"
#include "app/work.h"
#include "library/wii_thread.h"
#include "ui/Popup.h"

namespace {

// Carries a sub-menu's load through step functions on three stacks, where the top step runs until
// it pops itself and uncovers the one below. taskStart_Load queues the steps, _task_ResLoad starts
// the loader thread, and the wait steps poll the LOADED bit that _thResLoad sets under mutex 0.
// The record's flags and two loader pointers are the state shared between stacks and thread.
// create has to run before any push or update.
constexpr int kPopupLayer = 4120;
constexpr int kLoadingMessage = 4;
constexpr int kWaitRuns = 3;  // a wait step stays at least four frames
constexpr u32 kFromTokkun = 0x100, kFromSyugyo = 0x200;

_stMenuWork* record(void* work) { return static_cast<_stMenuWork*>(work); }

// The top entry's run count: 1 in the step's first frame.
int runs(cTASK* t) { return t->top < t->capacity ? t->entries[t->top].runs : 0; }

// Both loaders, then the flags: done, no longer loading.
void load_now(_stMenuWork* w) {
    // Runs in the calling step, so the frame lasts until both loaders return.
    if (w->pfnLoad != nullptr) w->pfnLoad();
    if (w->pfnLoadWork != nullptr) w->pfnLoadWork(w);
    w->pfnLoad = nullptr;
    w->pfnLoadWork = nullptr;
    // Only the two load bits change: 0x9 becomes 0xA, and the indicator bit survives.
    w->nFlags = (w->nFlags | MENUWORK_LOADED) & ~MENUWORK_LOADING;
}

// Takes the same mutex under which _thResLoad finishes, so a true result means the loader pointers
// have already been cleared.
bool loaded(_stMenuWork* w) {
    klvLockMutex(0);
    const bool done = (w->nFlags & MENUWORK_LOADED) != 0;
    klvUnlockMutex(0);
    return done;
}

void wait_load(cTASK* t, int phase, void* work) {
    // The minimum stay also gives _task_ResLoad, on the loading stack, frames in which to clear a
    // LOADED bit left by an earlier load.
    if (phase != TASK_PHASE_EXEC || runs(t) <= kWaitRuns) return;
    if (loaded(record(work))) t->Pop(false);
}

// The ball turns at the end of the first line.
void _popup_cbdraw_ball(cPopup*, POPUP_ITEM* item, int index, int x, int y, int, int layer) {
    if (index == 0 && item != nullptr) SavingInfo_SetOffsetBall(x + item->nTextW - 22, y - 12, layer);
}

// The work-pool mark steps: the work pointer is the logic stack.
void task_gwork_push(int phase, void* work) {
    if (phase == TASK_PHASE_START) gwork_push();
    else if (phase == TASK_PHASE_EXEC) static_cast<cTASK*>(work)->Pop(false);
}

void task_gwork_pop(int phase, void* work) {
    if (phase == TASK_PHASE_START) gwork_pop();
    else if (phase == TASK_PHASE_EXEC) static_cast<cTASK*>(work)->Pop(false);
}

cTASK* new_stack(int n) {
    cTASK* t = new (std::nothrow) cTASK;
    if (t != nullptr) t->Create(n);
    return t;
}

// Takes the pointer by reference to null it, so a second call does nothing. The entries go first
// because their address is held in the stack object.
void delete_stack(cTASK*& t) {
    if (t == nullptr) return;
    MEMFree(t->entries);
    delete t;
    t = nullptr;
}

}  // namespace

void _stMenuWork::create() {
    // Wipes the pointers too, so a record still in use must go through terminate first or its
    // stacks and popup are lost.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    pTaskExec = new_stack(16);
    pTaskDraw = new_stack(16);
    pTaskData = new_stack(8);
    pPopup = new (std::nothrow) cPopup();
    if (pTaskExec == nullptr || pTaskDraw == nullptr || pTaskData == nullptr || pPopup == nullptr)
        app_err_prt("FAILED Create cTASK <stMenuWork_DATSET>");
    pPopup->alloc(1, kPopupLayer);
    pPopup->add_item(0, kLoadingMessage, 0);
    pPopup->set_drawcb(_popup_cbdraw_ball);
}

void _stMenuWork::terminate() {
    delete_stack(pTaskExec);
    delete_stack(pTaskDraw);
    delete_stack(pTaskData);
    // The popup's items live in the work pool.
    delete pPopup;
    pPopup = nullptr;
}

// Drops all pending steps but keeps the flags, loader pointers and popup.
void _stMenuWork::initialize() {
    for (cTASK* t : {pTaskExec, pTaskDraw, pTaskData})
        if (t != nullptr) t->Clear();
}

void _stMenuWork::loop1Update() { pTaskExec->Update(); }

void _stMenuWork::loop3Update() {
    // Drawing goes first, so a load completed by the loading stack in this call is seen by
    // _task_WaitResLoad3 in the next one at the earliest.
    pTaskDraw->Update();
    pTaskData->Update();
}

void _stMenuWork::taskStart_GworkPush() { pTaskExec->Push(task_gwork_push, pTaskExec); }
void _stMenuWork::taskStart_GworkPop() { pTaskExec->Push(task_gwork_pop, pTaskExec); }

// Steps are pushed in reverse of their running order. The logic stack shows the indicator, waits,
// hides it, then returns to whatever lay beneath; the loading stack loads, then waits.
// bShowLoading has an effect only together with bWaitExec.
void _stMenuWork::taskStart_Load(bool bShowLoading, bool bWaitDraw, bool bWaitExec) {
    pTaskData->Push(_task_WaitResLoadDat, this);
    pTaskData->Push(_task_ResLoad, this);
    if (bWaitExec) {
        if (bShowLoading) pTaskExec->Push(_task_HideLoading, this);
        pTaskExec->Push(_task_WaitResLoad1, this);
        if (bShowLoading) pTaskExec->Push(_task_ShowLoading, this);
    }
    if (bWaitDraw) pTaskDraw->Push(_task_WaitResLoad3, this);
}

void _task_ResLoad(int phase, void* work) {
    _stMenuWork* w = record(work);
    if (phase == TASK_PHASE_START) {
        // Makes the waiters wait for this load instead of passing on the previous one's result.
        w->nFlags &= ~MENUWORK_LOADED;
        return;
    }
    if (phase != TASK_PHASE_EXEC || runs(w->pTaskData) <= kWaitRuns) return;
    // Set before the thread can finish, so that its end clears it.
    w->nFlags |= MENUWORK_LOADING;
    const int r = MCHGLoaderStart(_thResLoad, w);
    if (r == MCHG_LOADER_BUSY) {
        // No thread was started for this record, so the bit is taken back. The step stays on top
        // with its run count already past the limit and tries again on its next run.
        w->nFlags &= ~MENUWORK_LOADING;
        return;  // another load holds the thread: next frame
    }
    if (r == MCHG_LOADER_FAILED) load_now(w);
    w->pTaskData->Pop(false);
}

void _thResLoad(void* work) {
    _stMenuWork* w = record(work);
    // The loaders run outside the mutex; otherwise each poll in loaded would block for the whole
    // load.
    if (w->pfnLoad != nullptr) w->pfnLoad();
    if (w->pfnLoadWork != nullptr) w->pfnLoadWork(w);
    klvLockMutex(0);
    // Pointers and flags change in one locked section. Were LOADED visible first, a step released
    // by it could name the next loader and have it erased here.
    w->pfnLoad = nullptr;
    w->pfnLoadWork = nullptr;
    w->nFlags = (w->nFlags | MENUWORK_LOADED) & ~MENUWORK_LOADING;
    klvUnlockMutex(0);
}

// A step receives only the record, so each stack needs its own wrapper to tell wait_load whose
// runs to count and which stack to pop.
void _task_WaitResLoad1(int phase, void* work) { wait_load(record(work)->pTaskExec, phase, work); }
void _task_WaitResLoad3(int phase, void* work) { wait_load(record(work)->pTaskDraw, phase, work); }
void _task_WaitResLoadDat(int phase, void* work) { wait_load(record(work)->pTaskData, phase, work); }

void _task_ShowLoading(int phase, void* work) {
    _stMenuWork* w = record(work);
    if (phase == TASK_PHASE_START) {
        // Starts the ball at the right edge of the 852-pixel layout; the popup's draw callback
        // then moves it to the end of the text.
        SavingInfo_StartBall(852, 0, kPopupLayer, false);
        w->nFlags |= MENUWORK_INDICATOR;
        w->pPopup->open(0, POPUP_DRAWCB | POPUP_NO_MASK);
    } else if (phase == TASK_PHASE_EXEC) {
        // Popping leaves the popup open and uncovers the wait step, which runs while the indicator
        // shows.
        w->pTaskExec->Pop(false);
    }
}

void _task_HideLoading(int phase, void* work) {
    _stMenuWork* w = record(work);
    if (phase == TASK_PHASE_START) {
        w->nFlags &= ~MENUWORK_INDICATOR;
        SavingInfo_StopBall();
    } else if (phase == TASK_PHASE_EXEC) {
        w->pTaskExec->Pop(false);
    }
}

// Clears just these two bits: 0x305 becomes 0x005.
void MenuWork_ResetFromRoom() { g_Savedata_Usr.flag = g_Savedata_Usr.flag & ~(kFromTokkun | kFromSyugyo); }
int MenuWork_IsFromRoomTokkun() { return (g_Savedata_Usr.flag & kFromTokkun) != 0 ? 1 : 0; }
int MenuWork_IsFromRoomSyugyo() { return (g_Savedata_Usr.flag & kFromSyugyo) != 0 ? 1 : 0; }
