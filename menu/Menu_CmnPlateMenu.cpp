// Steps and sprite handling shared by the command list and the favourite menu.
#include "menu/Menu_CmnPlateMenu.h"

#include "app/file_res.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "ui/HelpBar.h"
#include "ui/SprAnim.h"
#include "ui/TitleBar.h"

namespace {

// Runs a plate menu as step bodies that a task calls with its current phase. TopLoop and Out start
// a plate animation in the start phase, pop the task in the exec phase once that slot has ended,
// and stop the slot in the end phase. The small helpers beneath them pass requests to the plate or
// cursor player and skip a null one. Cursor movement stands apart from the steps: it reads the pad
// assigned to a user and returns the new index, which the caller has to store.
const KLV_PAD* pad_of(int user) {
    if (user < 0 || user > 3) return nullptr;
    const int slot = app_wk.user_pad[user];
    return slot >= 0 && slot < KLV_PAD_MAX ? &klvwk.pad[slot] : nullptr;
}

}  // namespace

// A first file number of 0 or below gives no player at all, and the helpers below accept that
// null. The other two numbers are passed on unchecked. Nothing here keeps the new player, so it is
// the caller's to free.
CSprAnim* MenuCmnPlateMenu_Load(const s32 (&data)[3]) {
    if (data[0] <= 0) return nullptr;
    CSprAnim* a = new CSprAnim;
    a->SSA_alloc(3);
    SSALoadSet2(a, 0, data[0]);
    SSALoadSub(a, 1, data[1]);
    SSALoadSub(a, 2, data[2]);
    return a;
}

void MenuCmnPlateMenu_PlayPlate(const MenuCmnPlateMenu_SPRITES& s, int slot, u32 mode) {
    if (s.plate != nullptr) s.plate->PlaySsa(slot, s.plateLayer, 0, 0, SSA_WIDE | mode, s.plateCb);
}

void MenuCmnPlateMenu_EndPlate(const MenuCmnPlateMenu_SPRITES& s, int slot) {
    if (s.plate != nullptr) s.plate->EndSsa(slot);
}

// A missing plate player counts as ended; otherwise a step waiting on it would never pop.
bool MenuCmnPlateMenu_PlateEnded(const MenuCmnPlateMenu_SPRITES& s, int slot) {
    return s.plate == nullptr || s.plate->SlotEnded(slot);
}

void MenuCmnPlateMenu_PlayCursor(const MenuCmnPlateMenu_SPRITES& s, int slot, int x, int y, u32 mode) {
    if (s.cursor != nullptr) s.cursor->PlaySsa(slot, s.cursorLayer, x, y, SSA_WIDE | mode, s.cursorCb);
}

void MenuCmnPlateMenu_EndCursor(const MenuCmnPlateMenu_SPRITES& s, int slot) {
    if (s.cursor != nullptr) s.cursor->EndSsa(slot);
}

// With five rows and the cursor on 4, a held down key leaves it on 4, while a new press returns 0.
// From -1, the value TopLoop and Out store, a new down press gives 0 and a new up press gives 4. A
// user without a valid pad keeps the cursor as it is.
int MenuCmnPlateMenu_MoveCursor(int user, int cursor, int count) {
    const KLV_PAD* pad = pad_of(user);
    if (pad == nullptr) return cursor;
    const u32 trg = pad->pressed | pad->stick_pressed;
    // New presses are part of the repeat set too, so the first press steps at once instead of
    // waiting for the repeat.
    const u32 rep = trg | pad->repeat | pad->stick_repeat;
    if (rep & PAD_UP) {
        if (cursor > 0) return cursor - 1;
        if (trg & PAD_UP) return count - 1;
    } else if (rep & PAD_DOWN) {
        if (cursor < count - 1) return cursor + 1;
        if (trg & PAD_DOWN) return 0;
    }
    return cursor;
}

void MenuCmnPlateMenu_Start(int phase, cTASK* task, int titlePage) {
    if (phase == TASK_PHASE_START && titlePage > 0) TitleBar_Start(titlePage, 0, 0);
    if (phase == TASK_PHASE_EXEC) task->Pop(false);
}

void MenuCmnPlateMenu_TopLoop(int phase, const MenuCmnPlateMenu_SPRITES& s, cTASK* task, s32* cursor) {
    if (phase == TASK_PHASE_START) {
        *cursor = -1;
        MenuCmnPlateMenu_PlayPlate(s, 0, SSA_KEEP);
    }
    if (phase == TASK_PHASE_EXEC && MenuCmnPlateMenu_PlateEnded(s, 0)) task->Pop(false);
    if (phase == TASK_PHASE_END) {
        MenuCmnPlateMenu_EndPlate(s, 0);
        // The resting loop in slot 1 starts only after slot 0 is stopped, so the two plate
        // animations do not run together.
        MenuCmnPlateMenu_PlayPlate(s, 1, SSA_LOOP);
    }
}

bool MenuCmnPlateMenu_Out(int phase, const MenuCmnPlateMenu_SPRITES& s, cTASK* task, int titlePage, bool help,
                          s32* cursor) {
    if (phase == TASK_PHASE_START) {
        if (titlePage > 0) TitleBar_Hide(false);
        if (help) HelpBar_Hide();
        // Both cursor slots are stopped because this step can be entered with either the moving or
        // the decide animation playing.
        MenuCmnPlateMenu_EndCursor(s, 1);
        MenuCmnPlateMenu_EndCursor(s, 2);
        MenuCmnPlateMenu_EndPlate(s, 1);
        MenuCmnPlateMenu_PlayPlate(s, 2, SSA_KEEP);
        *cursor = -1;
    }
    if (phase == TASK_PHASE_EXEC && MenuCmnPlateMenu_PlateEnded(s, 2)) task->Pop(false);
    if (phase != TASK_PHASE_END) return false;
    MenuCmnPlateMenu_EndPlate(s, 2);
    return true;
}

bool MenuCmnPlateMenu_DecideWait(int phase, const MenuCmnPlateMenu_SPRITES& s, cTASK* task) {
    // Without a cursor player there is no decide animation to wait for, so the step pops on its
    // first exec phase.
    if (phase == TASK_PHASE_EXEC && (s.cursor == nullptr || s.cursor->SlotEnded(2))) task->Pop(false);
    if (phase != TASK_PHASE_END) return false;
    MenuCmnPlateMenu_EndCursor(s, 2);
    return true;
}
