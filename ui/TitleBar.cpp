// The title bar: its work record, the in, loop and out steps, and the callback that turns its
// parts into the title picture.
#include "ui/TitleBar.h"

#include <cstring>
#include <new>

#include "app/file_res.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"

namespace TITLEBAR {
namespace {

// Runs a title plate through three animations, entering, waiting and leaving, each driven by one
// step on a task stack. TitleBar_Start queues the steps, TitleBar_Exec runs the current step and
// then advances the player, and TitleBar_Hide ends the waiting step so that the leaving one
// follows. The state sits in one record, pWork, which TitleBar_Init must create first; while it is
// null the entry points do nothing. CSetCallback rewrites the sprite of a callback part so that it
// shows the chosen texture.
constexpr int kSpriteSet = 611;
constexpr int kFileLoop = 32802, kFileOut = 32803;
constexpr int kLayer = 3842;
// These index the player's slots, so SSA_alloc(3) and the loop to 3 in TitleBar_Hide must grow
// with them.
enum { SLOT_IN = 0, SLOT_LOOP = 1, SLOT_OUT = 2 };

WORK* pWork = nullptr;

CSprAnim* player() { return pWork->pSprAnim; }

bool ended(int slot) { return player()->SlotEnded(slot); }

void Task_In(int phase, void*) {
    switch (phase) {
    case TASK_PHASE_START:
        player()->PlaySsa(SLOT_IN, pWork->nOT, pWork->nX, pWork->nY, SSA_WIDE, pWork->pCb);
        player()->EndSsa(SLOT_LOOP);
        player()->EndSsa(SLOT_OUT);
        break;
    case TASK_PHASE_EXEC:
        if (ended(SLOT_IN)) pWork->pTask->Pop(false);
        break;
    case TASK_PHASE_END:
        // Ending one slot and starting the next in the same phase leaves no frame without a plate
        // in between.
        player()->EndSsa(SLOT_IN);
        player()->PlaySsa(SLOT_LOOP, pWork->nOT, pWork->nX, pWork->nY, SSA_WIDE | SSA_KEEP, pWork->pCb);
        break;
    }
}

// Stays until the bar is hidden; its end starts the out animation, on the bar's own layer.
void Task_Loop(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        // Set only after the entry animation is over, so TitleBar_Hide(false) has no effect before
        // that.
        pWork->bDisp = 1;
    } else if (phase == TASK_PHASE_END) {
        player()->EndSsa(SLOT_LOOP);
        player()->PlaySsa(SLOT_OUT, kLayer, pWork->nX, pWork->nY, SSA_WIDE, pWork->pCb);
    }
}

void Task_Out(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) {
        if (ended(SLOT_OUT)) pWork->pTask->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        pWork->bDisp = 0;
    }
}

}  // namespace

int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long y, f32, PRIM_SPR* prim) {
    if (prim == nullptr) return 0;
    // the part's own size, from its corners (1/16 pixel)
    int w = prim->pos[2][0] - prim->pos[0][0], h = prim->pos[2][1] - prim->pos[0][1];
    if (nTex >= 0 && klvIsTexEnable(nTex)) {
        int tw = 0, th = 0;
        klvTexSize(nTex, &tw, &th);
        prim->tex = s16(nTex);
        // The picture keeps its own size, not the part's: a 128 x 32 texture gives w 2048 and h
        // 512 in 1/16 pixel.
        w = tw * 16, h = th * 16;
        // The source area leaves out a one-texel border: for 128 x 32 it starts at texel 1, 1 and
        // covers 126 x 30 texels, 2016 x 480 in sixteenths.
        prim->uv[0][0] = prim->uv[0][1] = 16;
        prim->uv[1][0] = s16((tw - 2) * 16);
        prim->uv[1][1] = s16((th - 2) * 16);
    } else {
        prim->tex = -1;
        prim->col = 0x80404040u;
    }
    prim->attr = 0x60;
    // From here pos[0] is a place and pos[1] a size, no longer corners, so the part's size had to
    // be read before these writes.
    prim->pos[0][0] = s16(x);
    prim->pos[0][1] = s16(y);
    prim->pos[1][0] = s16(w);
    prim->pos[1][1] = s16(h);
    return 0;
}

const WORK* GetWork() { return pWork; }

}  // namespace TITLEBAR

using TITLEBAR::pWork;

void TitleBar_Init() {
    if (pWork != nullptr) return;
    pWork = static_cast<TITLEBAR::WORK*>(MEMAlloc(sizeof(TITLEBAR::WORK), 8, MEMAREA_GWORK, 26));
    if (pWork == nullptr) return;
    std::memset(pWork, 0, sizeof(TITLEBAR::WORK));
    pWork->nOT = TITLEBAR::kLayer;
    pWork->pTask = new cTASK;
    pWork->pTask->Create(4);
    pWork->pSprAnim = new (MEMAlloc(sizeof(CSprAnim), 8, MEMAREA_GWORK, 26)) CSprAnim;
    pWork->pSprAnim->SSA_alloc(3);
    SSALoadSet2(pWork->pSprAnim, TITLEBAR::SLOT_IN, TITLEBAR::kSpriteSet);
    SSALoadSub(pWork->pSprAnim, TITLEBAR::SLOT_LOOP, TITLEBAR::kFileLoop);
    SSALoadSub(pWork->pSprAnim, TITLEBAR::SLOT_OUT, TITLEBAR::kFileOut);
    // The constructor sets nTex to -1, so parts become the flat plate until TitleBar_Start picks a
    // texture.
    pWork->pCb = new (MEMAlloc(sizeof(TITLEBAR::CSetCallback), 8, MEMAREA_GWORK, 26)) TITLEBAR::CSetCallback;
}

void TitleBar_Term() {
    if (pWork != nullptr && pWork->pTask != nullptr) {
        MEMFree(pWork->pTask->entries);
        delete pWork->pTask;
    }
    pWork = nullptr;
}

void TitleBar_Exec() {
    if (pWork == nullptr) return;
    // Tasks run first, so an animation they start is advanced in this same frame.
    pWork->pTask->Update();
    pWork->pSprAnim->Exec(klvwk.frame_step, 0);
}

void TitleBar_Draw() {
    if (pWork != nullptr) pWork->pSprAnim->Draw();
}

void TitleBar_Start(int tex, int x, int y) {
    if (pWork == nullptr) return;
    pWork->pTask->Clear();
    // Pushed in reverse: Task_In, the last one pushed, runs first, and each Pop uncovers the next
    // step.
    pWork->pTask->Push(TITLEBAR::Task_Out, nullptr);
    pWork->pTask->Push(TITLEBAR::Task_Loop, nullptr);
    pWork->pTask->Push(TITLEBAR::Task_In, nullptr);
    pWork->bDisp = 0;
    pWork->nX = x;
    pWork->nY = y;
    pWork->pCb->nTex = tex;
}

void TitleBar_Hide(bool now) {
    if (pWork == nullptr) return;
    if (now) {
        for (int s = 0; s < 3; s++) pWork->pSprAnim->EndSsa(s);
        pWork->bDisp = 0;
        pWork->pTask->Clear();
    } else if (pWork->bDisp) {
        pWork->pTask->Pop(false);  // the loop step: its end starts the out animation
    }
}

void TitleBar_SetLoop(int ot) {
    if (pWork == nullptr) return;
    // Goes straight to the loop animation on the given layer; the task stack and bDisp stay as
    // they were.
    pWork->nOT = ot;
    pWork->pSprAnim->EndSsa(TITLEBAR::SLOT_IN);
    pWork->pSprAnim->EndSsa(TITLEBAR::SLOT_OUT);
    pWork->pSprAnim->PlaySsa(TITLEBAR::SLOT_LOOP, ot, pWork->nX, pWork->nY, SSA_WIDE | SSA_KEEP, pWork->pCb);
}

void TitleBar_setOt(int ot) {
    // Takes effect when the in or loop animation is next started; the out animation uses kLayer
    // regardless.
    if (pWork != nullptr) pWork->nOT = ot;
}

int TitleBar_IsDisp() { return pWork != nullptr ? pWork->bDisp : 0; }
