// The menu background: its work record, the texture table of each variant, and the band steps a
// program pushes on its own task stacks.
#include "ui/MenuBG.h"

#include <cstring>
#include <new>

#include "app/file_res.h"
#include "app/nc6uty.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_work.h"

namespace MENUBG {
namespace {

// Plays the menu background as sprite animations held by one shared record, pWork. MenuBG_Init
// loads the files and binds the variant's textures, MenuBG_TopLoop starts the base and the
// pattern, and MenuBG_Exec and MenuBG_Draw then advance and draw whatever is playing. The band can
// be moved by direct calls, or by task functions that a program pushes on its own stack. Without a
// record the waits count as finished, so such a stack is not held up.
enum { SLOT_BASE = 0, SLOT_LOOP = 1, SLOT_OBI_IN = 2, SLOT_OBI_LOOP = 3, SLOT_OBI_OUT = 4, SLOT_OBI2_IN = 5 };
constexpr int kSlots = 8;
constexpr int kTexNum = 15;
constexpr int kLayerBase = 2, kLayerLoop = 3, kLayerObi = 3841, kLayerObi2 = 3840;
constexpr s16 kWait = 960;  // half a second of 60 Hz frames, in 1/32 frame
constexpr int kPageFirst = 158, kPageEnd = 422;

struct SLOTFILE {
    int slot, flab;
};
// The files go to fixed slots, so kSlots has to stay above the highest number here, 7.
constexpr SLOTFILE kFiles[] = {{0, 32790}, {1, 32791}, {2, 32792}, {4, 32794}, {5, 32795}, {7, 32797}};

// Per variant and texture index: the label to load (-1 unbound, 0 a free page left empty).
constexpr int kTex[3][kTexNum] = {
    {30108, -1, 30110, 30111, 30112, 30479, -1, -1, -1, 30115, 30420, 30421, 30418, 30419, 30114},
    {30109, -1, 30110, 30111, 30113, 30479, -1, -1, -1, 30419, 30114, 0, 0, 0, 0},
    {30109, -1, 30110, 30111, 30499, 30479, -1, -1, -1, 30419, 30114, 0, 0, 0, 0},
};

WORK* pWork = nullptr;

// Reads pWork without a test, so callers check for null first.
CSprAnim* player() { return pWork->pSprAnim; }

bool ended(int slot) { return player()->SlotEnded(slot); }

void play_obi_in() {
    pWork->bObi = 1;
    player()->PlaySsa(SLOT_OBI_IN, kLayerObi, 0, 0, SSA_WIDE | SSA_KEEP, nullptr);
}

void play_obi_out() {
    // The opening animation was started with SSA_KEEP, so it is ended by hand before the closing
    // one plays on the same layer.
    player()->EndSsa(SLOT_OBI_IN);
    player()->EndSsa(SLOT_OBI_LOOP);
    player()->PlaySsa(SLOT_OBI_OUT, kLayerObi, 0, 0, SSA_WIDE, nullptr);
}

// The variant indexes kTex directly and must be 0 to 2, which MenuBG_Init sees to.
void bind_textures(int variant) {
    CSprAnim* a = player();
    a->SSA_set_DirectUseTextureMax(kTexNum);
    for (int i = 0; i < kTexNum; i++) {
        const int flab = kTex[variant][i];
        // Unbound first, so an index with label -1 or without a free page stays that way.
        a->SSA_set_DirectUseTextureIdx(i, -1);
        if (flab < 0) continue;
        const int page = TEX_Alloc(flab, kPageFirst, kPageEnd);
        if (page < 0) continue;
        // Label 0 still takes a page but loads nothing into it: variant 1 binds index 2 to 30110
        // and index 11 to an empty page.
        if (flab != 0) TEXLoad(flab, page);
        a->SSA_set_textureIdx(i, page, flab);
    }
}

// The half-second pause between the fade's end and the band.
void Task_Wait(int phase, void* work) {
    if (pWork == nullptr) {
        // Here work is the task stack itself, not the record, so the step can pop itself even with
        // no background.
        if (phase == TASK_PHASE_EXEC) static_cast<cTASK*>(work)->Pop(false);
        return;
    }
    if (phase == TASK_PHASE_START) {
        pWork->sWait = kWait;
    } else if (phase == TASK_PHASE_EXEC) {
        // Counts by frame step, so the pause does not depend on the frame rate: a step of 32 takes
        // 30 updates, a step of 64 takes 15.
        pWork->sWait = s16(pWork->sWait - klvwk.frame_step);
        if (pWork->sWait <= 0) static_cast<cTASK*>(work)->Pop(false);
    }
}

void Task_ObiIn(int phase, void* work) {
    if (pWork == nullptr) {
        if (phase == TASK_PHASE_EXEC) static_cast<cTASK*>(work)->Pop(false);
        return;
    }
    if (phase == TASK_PHASE_START) {
        play_obi_in();
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(SLOT_OBI_IN)) static_cast<cTASK*>(work)->Pop(false);
    }
}

}  // namespace

const WORK* GetWork() { return pWork; }

}  // namespace MENUBG

using MENUBG::pWork;

void MenuBG_Init(signed char variant) {
    // While a background exists a second call is ignored, even with another variant.
    if (pWork != nullptr) return;
    // An unknown variant takes the menus' usual one.
    if (variant < 0 || variant > 2) variant = 0;
    pWork = static_cast<MENUBG::WORK*>(MEMAlloc(sizeof(MENUBG::WORK), 8, MEMAREA_GWORK, 26));
    if (pWork == nullptr) return;
    std::memset(pWork, 0, sizeof(MENUBG::WORK));
    pWork->cVariant = variant;
    void* mem = MEMAlloc(sizeof(CSprAnim), 8, MEMAREA_GWORK, 26);
    if (mem == nullptr) {
        // Without a player the record is of no use, so the pointer goes back to null and the other
        // calls treat the background as absent.
        pWork = nullptr;
        return;
    }
    pWork->pSprAnim = new (mem) CSprAnim;
    pWork->pSprAnim->SSA_alloc(MENUBG::kSlots);
    for (const MENUBG::SLOTFILE& f : MENUBG::kFiles) SSALoadSub(pWork->pSprAnim, f.slot, f.flab);
    MENUBG::bind_textures(variant);
}

// A null pointer also lets the next MenuBG_Init build a new background.
void MenuBG_Term() { pWork = nullptr; }

void MenuBG_TopLoop() {
    if (pWork == nullptr) return;
    MENUBG::player()->PlaySsa(MENUBG::SLOT_BASE, MENUBG::kLayerBase, 0, 0, SSA_WIDE | SSA_KEEP, nullptr);
    // Variant 2 shows the base picture without the looping pattern.
    if (pWork->cVariant != 2)
        MENUBG::player()->PlaySsa(MENUBG::SLOT_LOOP, MENUBG::kLayerLoop, 0, 0, SSA_WIDE | SSA_LOOP, nullptr);
}

void MenuBG_Exec() {
    if (pWork != nullptr) pWork->pSprAnim->Exec(klvwk.frame_step, 0);
}

void MenuBG_Draw() {
    if (pWork != nullptr) pWork->pSprAnim->Draw();
}

void MenuBG_AppearOBI() {
    if (pWork != nullptr) MENUBG::play_obi_in();
}

// Returns 1 without a background, so a caller waiting for the band goes on.
int MenuBG_IsAppearOBI() { return pWork == nullptr || MENUBG::ended(MENUBG::SLOT_OBI_IN) ? 1 : 0; }

void MenuBG_DisappearOBI() {
    if (pWork != nullptr) MENUBG::play_obi_out();
}

void MenuBG_AppearOBI2() {
    if (pWork == nullptr) return;
    pWork->bObi2 = 1;
    MENUBG::player()->PlaySsa(MENUBG::SLOT_OBI2_IN, MENUBG::kLayerObi2, 0, 0, SSA_WIDE | SSA_KEEP, nullptr);
}

int MenuBG_IsAppearOBI2() { return pWork == nullptr || MENUBG::ended(MENUBG::SLOT_OBI2_IN) ? 1 : 0; }

void MenuBG_Task_AppearOBI(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC) return;
    // Held while a fade runs or the screen is held black or white.
    if (app_wk.fade_mode != FADE_NONE) return;
    cTASK* task = static_cast<cTASK*>(work);
    // Pops itself before pushing, because Pop takes the top entry. The wait is pushed last and so
    // runs before the band comes in.
    task->Pop(true);
    task->Push(MENUBG::Task_ObiIn, task);
    task->Push(MENUBG::Task_Wait, task);
}

void MenuBG_Task_DisappearOBI(int phase, void* work) {
    if (pWork == nullptr) {
        if (phase == TASK_PHASE_EXEC) static_cast<cTASK*>(work)->Pop(false);
        return;
    }
    if (phase == TASK_PHASE_START) {
        MENUBG::play_obi_out();
    } else if (phase == TASK_PHASE_EXEC) {
        // The step stays on the stack until the closing animation has ended, which holds back
        // whatever lies below it.
        if (MENUBG::ended(MENUBG::SLOT_OBI_OUT)) static_cast<cTASK*>(work)->Pop(false);
    }
}
