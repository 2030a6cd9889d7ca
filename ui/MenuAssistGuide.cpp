// The assist guide's record, its main task and its steps.
#include "ui/MenuAssistGuide.h"

#include "app/file_res.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/SprAnim.h"

namespace MENU_ASSIST_GUIDE {
namespace {

// Runs the guide as a stack of small steps that share one record and its sprite player. MainTask
// sits on the menu's stack and fills the record's own stack; each step pops itself when its
// animation has ended or decide is pressed, which uncovers the next. When that stack is empty,
// MainTask pops itself from pOwnerTask. The menu sets the labels before Init, and the layers and
// pOwnerTask before the main task runs.
constexpr int kHelpText = 807;
constexpr u32 kMask = 0x40000000u;  // black at half alpha
enum { SLOT_IN = 0, SLOT_LOOP = 1, SLOT_OUT = 2 };

MenuAssistGuide_WORK* W(void* work) { return static_cast<MenuAssistGuide_WORK*>(work); }

bool ended(const CSprAnim* a, int slot) { return a->SlotEnded(slot); }

}  // namespace

void MenuAssistGuide_WORK::Init(int arg, int user) {
    nArg = arg;
    nUser = user;
    pTask = new cTASK;
    pTask->Create(8);
    pSprAnim = new CSprAnim;
    pSprAnim->SSA_alloc(3);
    SSALoadSet2(pSprAnim, SLOT_IN, nSetLabel);
    SSALoadSub(pSprAnim, SLOT_LOOP, nLoopLabel);
    SSALoadSub(pSprAnim, SLOT_OUT, nOutLabel);
}

// The entries array is released first, while pTask can still be read. Both pointers end up null,
// so a second call does nothing.
void MenuAssistGuide_WORK::Term() {
    if (pTask != nullptr) {
        MEMFree(pTask->entries);
        delete pTask;
        pTask = nullptr;
    }
    delete pSprAnim;
    pSprAnim = nullptr;
}

void MenuAssistGuide_WORK::Exec() { pSprAnim->Exec(32, 0); }

void MenuAssistGuide_WORK::Draw() {
    pSprAnim->Draw();
    disp_bmask(sMaskOT, kMask, 0, 0, 852, 480);
}

void MainTask(int phase, void* work) {
    MenuAssistGuide_WORK* w = W(work);
    if (phase == TASK_PHASE_START) {
        // Clearing first lets the same record be run again from the start.
        w->pTask->Clear();
        // The last one pushed runs first, so the order is start, in, loop, out.
        w->pTask->Push(Task_Out, w);
        w->pTask->Push(Task_Loop, w);
        w->pTask->Push(Task_GuideIn, w);
        w->pTask->Push(Task_Start, w);
    } else if (phase == TASK_PHASE_EXEC) {
        w->pTask->Update();
        if (w->pTask->IsEmpty()) w->pOwnerTask->Pop(false);
    }
}

void Task_Start(int phase, void* work) {
    if (phase == TASK_PHASE_EXEC) W(work)->pTask->Pop(false);
}

void Task_GuideIn(int phase, void* work) {
    MenuAssistGuide_WORK* w = W(work);
    switch (phase) {
    case TASK_PHASE_START: w->pSprAnim->PlaySsa(SLOT_IN, w->sOT, 0, 0, SSA_WIDE, nullptr); break;
    case TASK_PHASE_EXEC:
        if (ended(w->pSprAnim, SLOT_IN)) w->pTask->Pop(false);
        break;
    case TASK_PHASE_END:
        // The loop starts in the end phase, so it takes over as the opening animation is removed.
        w->pSprAnim->EndSsa(SLOT_IN);
        w->pSprAnim->PlaySsa(SLOT_LOOP, w->sOT, 0, 0, SSA_WIDE | SSA_LOOP, nullptr);
        break;
    }
}

// Any user who plays on a side closes the guide with the decide button.
void Task_Loop(int phase, void* work) {
    MenuAssistGuide_WORK* w = W(work);
    if (phase == TASK_PHASE_START) {
        MenuWork_HelpBarStart(kHelpText);
    } else if (phase == TASK_PHASE_EXEC) {
        for (int u = 0; u < 4; u++) {
            const int side = MatchSetting_GetSideEx(u);
            // Users whose side is neither 0 nor 1 are ignored.
            if ((side == 0 || side == 1) && IsButtonPushed_OK(u)) {
                w->pTask->Pop(false);
                SNDSeSysOK(-1);
                // One press is enough: a second user pressing in the same frame must not cause
                // another Pop.
                break;
            }
        }
    }
}

void Task_Out(int phase, void* work) {
    MenuAssistGuide_WORK* w = W(work);
    switch (phase) {
    case TASK_PHASE_START:
        HelpBar_Hide();
        // The looping slot would run on by itself, so it is ended before the closing animation
        // starts.
        w->pSprAnim->EndSsa(SLOT_LOOP);
        w->pSprAnim->PlaySsa(SLOT_OUT, w->sOT, 0, 0, SSA_WIDE, nullptr);
        break;
    case TASK_PHASE_EXEC:
        if (ended(w->pSprAnim, SLOT_OUT)) w->pTask->Pop(false);
        break;
    case TASK_PHASE_END: w->pSprAnim->EndSsa(SLOT_OUT); break;
    }
}

}  // namespace MENU_ASSIST_GUIDE
