// The save-slot select's task steps: the board, the confirmations, the name and face entry, and the
// hand-over of copy, delete and rename to the save task.
#include <cstdint>
#include <cstring>

#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "scene/SelectSavedata.h"
#include "ui/Popup.h"

using namespace SELECTSAVEDATA;

namespace SELECTSAVEDATA {
namespace {

// Runs the save-slot select as a stack of small steps, each reacting to its start, exec, end and
// sometimes resume phase. The step pushed last runs first, so every group of pushes reads from
// bottom to top. The idle step turns input into pushes; questions, name entry and face choice then
// push what follows from their answer. Steps share the cursor, the flags and the save requests in
// WORK, and the requests must stay there because the save task gets pointers to them. The main
// task updates the stack and leaves the scene once it is empty, with the outcome left in the
// flags.
constexpr int kLayerBoard = 3845;
constexpr int kLayerCursor = 3846;
constexpr int kLayerTitle = 3852;
constexpr int kLayerFace = 4120;
// How long a saving notice is held, counted down by frame_step: at 16 per update, for example, 120
// updates wait and the next one goes on.
constexpr int kSaveWait = 1920;
constexpr u32 kPlus = 0x1000, kMinus = 0x2000;
// Animation slots of the board. The order is fixed by kSlotCsr (3) and kSlotCsrMove (5) in the
// drawing file.
enum { SLOT_IN, SLOT_LOOP, SLOT_OUT, SLOT_CSR, SLOT_CSR_DECIDE, SLOT_CSR_MOVE };

WORK* W() { return gpMSSWork; }
cTASK* T() { return gpMSSWork->pTask; }
// Some steps get a small number in place of a work pointer; arg and argp convert it both ways, and
// it must not be dereferenced.
int arg(void* work) { return int(reinterpret_cast<intptr_t>(work)); }
void* argp(int v) { return reinterpret_cast<void*>(intptr_t(v)); }
bool no_save() { return (app_wk.flag & APPF_NOSAVE) != 0; }
bool load_mode() { return SelectSavedata_IsLoadMode(); }
bool used(int slot) { return Savedata_IsSavedataUse(slot); }
// A user pad number outside 0 to 3 falls back to pad 0, so the index stays within the pad table.
const KLV_PAD& pad0() { return klvwk.pad[app_wk.user_pad[0] >= 0 && app_wk.user_pad[0] < 4 ? app_wk.user_pad[0] : 0]; }
u32 dirs() {
    const KLV_PAD& p = pad0();
    // Uses the repeating inputs of buttons and stick together, so a held direction keeps moving
    // the cursor.
    return (p.repeat | p.stick_repeat) & PAD_DIRS;
}

// The title bar with a texture of the screen's table, kept in view on a 4:3 screen.
void title_start(int entry) { TitleBar_Start(W()->tex[entry], 0, 0); }

// The slot board's slot ended (or nothing plays at all).
bool board_ended(int slot) { return W()->pBoard == nullptr || W()->pBoard->SlotEnded(slot); }
// A missing animation counts as ended, so a step waiting on it cannot hang.
bool face_ended(int slot) { return W()->pFace == nullptr || W()->pFace->SlotEnded(slot); }

void csr_place(int s) {
    const SLOT& sl = W()->slot[s];
    // Both cursor animations move together, as Exec may switch from one to the other at any time.
    W()->pBoard->SSA_SetOffset(SLOT_CSR, sl.x, sl.y);
    W()->pBoard->SSA_SetOffset(SLOT_CSR_MOVE, sl.x, sl.y);
}

// Up, down, left, right on the 2 x 2 board; no wrap.
bool cursor_move() {
    const u32 d = dirs();
    int c = W()->cursor, to = c;
    // Only one direction is taken, vertical first. On slot 1, up with left does nothing: up wins,
    // and slot 1 is already in the top row.
    if (d & PAD_UP) {
        if (c >= 2) to = c - 2;
    } else if (d & PAD_DOWN) {
        if (c < 2) to = c + 2;
    } else if (d & PAD_LEFT) {
        // The rows are 0 1 and 2 3, so left leads from 3 to 2 but stops at 2 instead of going on
        // to 1.
        if (c == 1 || c == 3) to = c - 1;
    } else if (d & PAD_RIGHT) {
        if (c == 0 || c == 2) to = c + 1;
    }
    // A push against the edge makes no sound and does not start the moving cursor.
    if (to == c) return false;
    W()->cursor = s8(to);
    csr_place(to);
    W()->blink = 960;
    SNDSeSysCLICK(-1);
    return true;
}

// Popup steps: 0 while it runs, 1 yes, -1 any other end (the step is then popped and the help
// text given back). Help: 0 pushed, 1 set (not pushed), 2 left as it is.
int run_popup(int phase, int k, int cursor, int help) {
    WORK* w = W();
    cPopup* p = w->popup[k];
    if (phase == TASK_PHASE_START) {
        // Draw shows whatever pPopup points to while the flag is set. The pointer is left behind
        // at the end; clearing the flag is what removes the popup.
        w->pPopup = p;
        if (p != nullptr) p->open(cursor, 0);
        // Mode 0 puts a text on the help stack, so every way out of such a step owes one
        // HelpBar_Pop. A refusal pays it in refused(); the other callers pop it themselves.
        if (p != nullptr && help == 0) HelpBar_Push(p->get_selectnum_to_helpid());
        if (p != nullptr && help == 1) HelpBar_SetTextID(p->get_selectnum_to_helpid());
        w->flags |= MSSF_POPUP;
    }
    if (phase == TASK_PHASE_END) w->flags &= ~MSSF_POPUP;
    if (phase != TASK_PHASE_EXEC) return 0;
    // A missing popup answers like a refusal, so the step ends instead of waiting for input.
    if (p == nullptr) return -1;
    const int r = p->exec(0);
    if (r == 0) return 0;
    return r > 0 && p->nDecideId == 1 ? 1 : -1;
}

// A question answered other than yes goes back to the step below.
bool refused(int r, int help) {
    // Both 0 (still running) and 1 (yes) give false, which is why callers also test r != 1 before
    // they act.
    if (r >= 0) return false;
    if (help == 0) HelpBar_Pop();
    T()->Pop(false);
    return true;
}

// Brings the whole board back: Start plays it in, TopLoop sets up the cursor, Loop takes input.
// For use on a cleared stack after Task_Out has played the board away.
void push_board_back() {
    T()->Push(Task_Loop, T());
    T()->Push(Task_TopLoop, T());
    T()->Push(Task_Start, T());
}

}  // namespace

// ---- Input -------------------------------------------------------------------------------------

int accept() {
    WORK* w = W();
    const KLV_PAD& p = pad0();
    // The result is -1000 for cancel, 1 to 4 for a chosen slot, -1 to -4 for a slot to delete and
    // 0 for nothing. With the cursor on 2, OK gives 3 and delete gives -3.
    if (IsButtonPushed_Cancel(0)) return -1000;
    // Tests held, not pressed, so the two buttons need not go down in the same update. While both
    // are held, OK and the directions are ignored.
    if ((p.held & (kPlus | kMinus)) == (kPlus | kMinus)) {
        if (!load_mode() && !no_save()) {
            if (used(w->cursor)) {
                SNDSeSysOK(-1);
                return -1 - w->cursor;
            }
            // Sounds only in the update where one of the two goes down; otherwise holding them
            // would repeat it endlessly.
            if (p.pressed & (kPlus | kMinus)) SNDSeSysBAD(-1);
        }
        return 0;
    }
    if (IsButtonPushed_OK(0)) return w->cursor + 1;
    cursor_move();
    return 0;
}

// Returns 1 once it has pushed steps, so that the idle step leaves its other input alone. An empty
// slot only gives the error sound and returns 0.
int accept_name() {
    WORK* w = W();
    if (load_mode() || !IsButtonPushed_Setting(0)) return 0;
    if (!used(w->cursor)) {
        SNDSeSysBAD(-1);
        return 0;
    }
    w->nameWin.setName(Savedata_GetSavedata_UserName(w->cursor));
    // Runs as decide, mask on, title, window in, typing, result. The mask-off step pushed first
    // stays at the bottom and runs after everything the result step adds above it.
    T()->Push(Task_MaskBG, argp(0));
    T()->Push(Task_NameInput_Result_Chg, nullptr);
    T()->Push(Task_NameInput_Exec, nullptr);
    T()->Push(Task_NameInput_In, nullptr);
    T()->Push(Task_TitleBar_Start, argp(TEX_CHG_NAME));
    T()->Push(Task_MaskBG, argp(1));
    T()->Push(Task_Decide, nullptr);
    SNDSeSysOK(-1);
    HelpBar_Hide();
    TitleBar_Hide(false);
    return 1;
}

int accept_copy() {
    WORK* w = W();
    if (load_mode() || !IsButtonPushed_Status(0)) return 0;
    if (!used(w->cursor)) {
        SNDSeSysBAD(-1);
        return 0;
    }
    // Looks for a free slot other than the source. With 0, 1 and 3 in use slot 2 will do; with all
    // four in use only the error notice follows.
    bool empty = false;
    for (int s = 0; s < 4; s++)
        if (s != w->cursor && !used(s)) empty = true;
    if (empty) {
        T()->Push(Task_SelectCopy, nullptr);
        T()->Push(Task_AnnCopyStart, nullptr);
        // Task_Decide leaves the cursor hidden, so it is shown again before the destination is
        // picked.
        T()->Push(Task_ShowCsr, argp(1));
    } else {
        T()->Push(Task_AnnCopyError, nullptr);
    }
    T()->Push(Task_Decide, nullptr);
    SNDSeSysOK(-1);
    return 1;
}

// ---- Common steps ------------------------------------------------------------------------------

void Task_Start(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_setOt(kLayerTitle);
        title_start(TEX_TITLE);
        w->pBoard->PlaySsa(SLOT_IN, kLayerBoard, 0, 0, SSA_WIDE, &w->cbPlate);
    }
    // Popping leads to the end phase, which starts the loop animation with the same callback, so
    // the plate positions go on being written.
    if (phase == TASK_PHASE_EXEC && board_ended(SLOT_IN)) T()->Pop(false);
    if (phase == TASK_PHASE_END) {
        w->pBoard->PlaySsa(SLOT_LOOP, kLayerBoard, 0, 0, SSA_LOOP | SSA_WIDE, &w->cbPlate);
        bool any = false;
        for (int s = 0; s < 4; s++) any = any || used(s);
        // One voice when at least one slot is in use, another when all are empty.
        SNDVcePlay(any ? 45 : 46, 0);
    }
}

void Task_TopLoop(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // The position is read here and not earlier because the plates get their places only while
        // Task_Start plays the board in.
        const SLOT& s = w->slot[w->cursor];
        w->pBoard->PlaySsa(SLOT_CSR, kLayerCursor, s.x, s.y, SSA_LOOP | SSA_WIDE, nullptr);
        w->pBoard->PlaySsa(SLOT_CSR_MOVE, kLayerCursor, s.x, s.y, SSA_LOOP | SSA_WIDE, nullptr);
        // Both cursors keep playing from here on; afterwards they are only shown or hidden.
        w->pBoard->ShowSsa(SLOT_CSR_MOVE, false);
    }
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

void Task_Loop(int phase, void*) {
    WORK* w = W();
    const int help = load_mode() ? 799 : 798;
    if (phase == TASK_PHASE_START) HelpBar_Start(help);
    // Steps on top may have hidden the cursor, so coming back to this one lifts the hide flag and
    // lets Exec show it again.
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) w->flags &= ~MSSF_CSR_HIDE;
    if (phase != TASK_PHASE_EXEC) return;
    // Checked on every update because steps above may have hidden the bar or replaced its text
    // without restoring it.
    if (!HelpBar_IsDisp()) HelpBar_Start(help);
    else if (HelpBar_GetTextID() != help) HelpBar_SetTextID(help);
    // Tested before accept(), which could otherwise push a second set of steps in the same update.
    if (accept_copy() || accept_name()) return;
    const int r = accept();
    if (r == -1000) {
        SNDSeSysCANCEL(-1);
        T()->Push(Task_AskCancel, nullptr);
        // Cancelling plays no decide animation, so the cursor is hidden by a step of its own.
        T()->Push(Task_ShowCsr, argp(0));
    } else if (r <= -1 && r >= -4) {
        T()->Push(Task_AskDelete, nullptr);
        T()->Push(Task_Decide, nullptr);
    } else if (r >= 1 && r <= 4) {
        // A used slot is offered for loading. An empty one starts a new game, or is refused with a
        // sound in load mode. With saving off no slot counts as used.
        if (used(w->cursor) && !no_save()) {
            T()->Push(Task_AskLoad, nullptr);
            T()->Push(Task_Decide, nullptr);
            SNDSeSysOK(-1);
        } else if (load_mode()) {
            SNDSeSysBAD(-1);
        } else {
            T()->Push(Task_AskNew, nullptr);
            T()->Push(Task_Decide, nullptr);
            SNDSeSysOK(-1);
        }
    }
}

void Task_Decide(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->pBoard->ShowSsa(SLOT_CSR, false);
        w->pBoard->ShowSsa(SLOT_CSR_MOVE, false);
        // Hiding the animations is not enough: Exec would show one again unless the flag is set.
        // The cursor stays hidden after this step, and whatever follows has to bring it back.
        w->flags |= MSSF_CSR_HIDE;
        const SLOT& s = w->slot[w->cursor];
        w->pBoard->PlaySsa(SLOT_CSR_DECIDE, kLayerCursor, s.x, s.y, SSA_WIDE, nullptr);
    }
    if (phase == TASK_PHASE_EXEC && board_ended(SLOT_CSR_DECIDE)) T()->Pop(false);
    if (phase == TASK_PHASE_END) w->pBoard->EndSsa(SLOT_CSR_DECIDE);
}

void Task_ShowCsr(int phase, void* work) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        const bool show = arg(work) == 1;
        w->pBoard->ShowSsa(SLOT_CSR, show);
        if (show) w->flags &= ~MSSF_CSR_HIDE;
        else w->flags |= MSSF_CSR_HIDE;
        // The moving cursor starts hidden either way; Exec shows it if blink is still running.
        w->pBoard->ShowSsa(SLOT_CSR_MOVE, false);
    }
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

void Task_Out(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        if (HelpBar_IsDisp()) HelpBar_Hide();
        w->pBoard->ShowSsa(SLOT_CSR, false);
        w->pBoard->ShowSsa(SLOT_CSR_MOVE, false);
        w->flags |= MSSF_CSR_HIDE;
        // The loop is ended before the way out starts, as both write the plate positions through
        // the same callback.
        w->pBoard->EndSsa(SLOT_LOOP);
        w->pBoard->PlaySsa(SLOT_OUT, kLayerBoard, 0, 0, SSA_WIDE, &w->cbPlate);
    }
    if (phase == TASK_PHASE_EXEC && board_ended(SLOT_OUT)) T()->Pop(false);
    if (phase == TASK_PHASE_END) w->pBoard->EndSsa(SLOT_OUT);
}

void Task_TitleBar_Start(int phase, void* work) {
    if (phase == TASK_PHASE_START) title_start(arg(work));
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

// Starts hiding both bars and moves on without waiting for them.
void Task_HideBar(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
    }
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

void Task_HideHelpBar(int phase, void*) {
    if (phase == TASK_PHASE_START) HelpBar_Hide();
    // Unlike Task_HideBar, this holds the steps below back until the bar has gone.
    if (phase == TASK_PHASE_EXEC && !HelpBar_IsDisp()) T()->Pop(false);
}

void Task_MaskBG(int phase, void* work) {
    if (phase == TASK_PHASE_START) {
        if (arg(work) >= 1) W()->flags |= MSSF_MASK;
        else W()->flags &= ~MSSF_MASK;
    }
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

// Counts the saving indicator's wait down; true once it has run out.
bool wait_out() {
    WORK* w = W();
    if (w->wait > 0) {
        w->wait -= klvwk.frame_step;
        return false;
    }
    return true;
}

// ---- Questions ---------------------------------------------------------------------------------

void Task_AskCancel(int phase, void*) {
    const int r = run_popup(phase, POP_CANCEL, 1, 0);
    if (refused(r, 0)) {
        // The step below the question is the idle loop, and the cursor was hidden on the way here,
        // so both the animation and the flag are restored.
        W()->pBoard->ShowSsa(0 + SLOT_CSR, true);
        W()->flags &= ~MSSF_CSR_HIDE;
        return;
    }
    if (r != 1) return;
    T()->Pop(true);
    HelpBar_Hide();
    // Drops the idle loop too. Once Task_Out ends the stack is empty, which is what makes the main
    // task leave the scene.
    T()->Clear();
    T()->Push(Task_Out, nullptr);
    W()->flags |= MSSF_CANCEL;
}

void Task_AskDelete(int phase, void*) {
    if (phase == TASK_PHASE_START) SNDSeSysSaveDeleteWarning();
    const int r = run_popup(phase, POP_DELETE, 1, 0);
    if (refused(r, 0) || r != 1) return;
    HelpBar_Pop();
    T()->Pop(true);
    // Only the slot is noted; nothing is handed to the save task until the second question is also
    // answered yes.
    W()->reqDelete.slot = W()->cursor;
    T()->Push(Task_AskDeleteAgain, nullptr);
}

void Task_AskDeleteAgain(int phase, void*) {
    if (phase == TASK_PHASE_START) SNDSeSysSaveDeleteWarning();
    const int r = run_popup(phase, POP_DELETE2, 1, 0);
    if (refused(r, 0) || r != 1) return;
    HelpBar_Pop();
    T()->Pop(true);
    W()->reqDelete.caller = T();
    // Runs Before, Savetask_Delete, After. Before holds the notice on screen for the wait, the
    // save task gets the request, and After takes the notice down.
    T()->Push(Task_SavedataDelete_After, nullptr);
    T()->Push(Savetask_Delete, &W()->reqDelete);
    T()->Push(Task_SavedataDelete_Before, nullptr);
}

void Task_AskLoad(int phase, void*) {
    const int r = run_popup(phase, POP_LOAD, 0, 0);
    if (refused(r, 0) || r != 1) return;
    HelpBar_Pop();
    T()->Pop(true);
    // With the stack cleared, the loading notice and the way out are the last steps. No save data
    // is read here; the choice is passed on as MSSF_LOAD and the cursor.
    T()->Clear();
    T()->Push(Task_Out, nullptr);
    T()->Push(Task_Loading, nullptr);
    T()->Push(Task_ShowCsr, argp(0));
    W()->flags |= MSSF_LOAD;
}

void Task_AskNew(int phase, void*) {
    const int r = run_popup(phase, POP_NEW, 0, 0);
    if (refused(r, 0) || r != 1) return;
    WORK* w = W();
    HelpBar_Pop();
    T()->Pop(true);
    // Task_NewStart fills the name window from this field, so a name typed in an earlier attempt
    // has to go first.
    std::memset(w->slot[w->cursor].name, 0, sizeof w->slot[w->cursor].name);
    w->nameWin.setName("");
    // Runs as board out, title, window in, notice, help bar gone, typing, result. The idle loop
    // remains underneath; the result steps clear it.
    T()->Push(Task_NameInput_Result_New, nullptr);
    T()->Push(Task_NameInput_Exec, nullptr);
    T()->Push(Task_HideHelpBar, nullptr);
    T()->Push(Task_AskName, nullptr);
    T()->Push(Task_NameInput_In, nullptr);
    T()->Push(Task_NewStart, nullptr);
    T()->Push(Task_Out, nullptr);
}

// A notice: any end goes on to the step below.
void Task_AskName(int phase, void*) {
    const int r = run_popup(phase, POP_NAME, 0, 0);
    if (r == 0) return;
    HelpBar_Pop();
    T()->Pop(false);
}

void Task_AskTutorial(int phase, void*) {
    // This step handles the help text itself, hence mode 2 below, which leaves the bar alone.
    if (phase == TASK_PHASE_START) HelpBar_Start(800);
    if (phase == TASK_PHASE_END) HelpBar_Hide();
    const int r = run_popup(phase, POP_TUTORIAL, 0, 2);
    if (r == 0) return;
    WORK* w = W();
    T()->Pop(true);
    // There is no way back from this question: anything but yes, a missing popup included, counts
    // as no tutorial. Either flag is followed by a short wait.
    w->flags |= r == 1 ? MSSF_TUTORIAL : MSSF_NO_TUTORIAL;
    app_wk.wait_time = 960;
    T()->Push(Task_WaitTime, T());
}

void Task_AnnCopyStart(int phase, void*) {
    // Mode 1 replaces the text without pushing it, so there is nothing to pop. Task_SelectCopy
    // sets its own text next.
    const int r = run_popup(phase, POP_COPY, 0, 1);
    if (r != 0) T()->Pop(false);
}

void Task_AnnCopyError(int phase, void*) {
    const int r = run_popup(phase, POP_COPYERR, 0, 0);
    if (r == 0) return;
    HelpBar_Pop();
    T()->Pop(false);
}

// ---- Saving ------------------------------------------------------------------------------------

void Task_Loading(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        W()->wait = kSaveWait;
        // The number differs by job: 1 for loading, 2 for copying, 3 for deleting, 4 for renaming.
        SavingInfo_Start(1);
        HelpBar_Hide();
    }
    if (phase == TASK_PHASE_EXEC && wait_out()) T()->Pop(false);
    if (phase == TASK_PHASE_END) {
        SavingInfo_Stop();
        SNDSeSysLoadComplete();
    }
}

// Holds the notice for its minimum time before the save task starts. The notice is not stopped
// here; it stays up during the delete until Task_SavedataDelete_After.
void Task_SavedataDelete_Before(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        HelpBar_Hide();
        SavingInfo_Start(3);
        W()->wait = kSaveWait;
    }
    if (phase == TASK_PHASE_EXEC && wait_out()) T()->Pop(false);
    if (phase == TASK_PHASE_END) HelpBar_Pop();
}

void Task_SavedataDelete_After(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
    if (phase == TASK_PHASE_END) {
        SavingInfo_Stop();
        HelpBar_Show();
    }
}

void Task_SelectCopy(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // The source is taken at the start because the same cursor goes on to pick the
        // destination.
        w->reqCopy.src = w->cursor;
        // The source and every used slot are ruled out. Copying slot 0 with 0 and 1 in use marks
        // 1, 1, 0, 0; Draw darkens the marked slots.
        for (int s = 0; s < 4; s++) w->slot[s].no_target = s == w->cursor || used(s) ? 1 : 0;
        HelpBar_SetTextID(799);
    }
    // Done in the end phase so that the marks go after a cancel as well as after a choice.
    if (phase == TASK_PHASE_END)
        for (SLOT& s : w->slot) s.no_target = 0;
    if (phase != TASK_PHASE_EXEC) return;
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        T()->Pop(false);
        return;
    }
    if (IsButtonPushed_OK(0)) {
        if (w->slot[w->cursor].no_target) {
            SNDSeSysBAD(-1);
            return;
        }
        // Popped before the pushes, so that the selection is not waiting underneath once the copy
        // is done.
        T()->Pop(false);
        HelpBar_Hide();
        w->reqCopy.dst = w->cursor;
        w->reqCopy.caller = T();
        T()->Push(Task_SavedataCopy_After, nullptr);
        T()->Push(Savetask_Copy, &w->reqCopy);
        T()->Push(Task_SavedataCopy_Before, nullptr);
        T()->Push(Task_Decide, nullptr);
        SNDSeSysOK(-1);
        return;
    }
    cursor_move();
}

void Task_SavedataCopy_Before(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        W()->wait = kSaveWait;
        SavingInfo_Start(2);
    }
    if (phase == TASK_PHASE_EXEC && wait_out()) T()->Pop(false);
    if (phase == TASK_PHASE_END) app_wk.flag |= APPF_HOME_OK;
}

// The destination shows the source's emblem only once the copy is in the save image.
void Task_SavedataCopy_After(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
    if (phase == TASK_PHASE_END) {
        const int src = w->reqCopy.src, dst = w->reqCopy.dst;
        // The destination was empty when it was chosen, so its being in use now shows that the
        // copy arrived. Otherwise its old emblem stays.
        if (dst >= 0 && dst < 4 && src >= 0 && src < 4 && used(dst)) {
            w->slot[dst].emblem = w->slot[src].emblem;
            // Copies the texture number, not the texture: both entries then refer to the same one.
            w->tex[TEX_EMBLEM + dst] = w->tex[TEX_EMBLEM + src];
        }
        SavingInfo_Stop();
        HelpBar_Show();
    }
}

void Task_SavedataName_Before(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        W()->wait = kSaveWait;
        // The mask is lifted before the notice shows, ahead of the mask-off step that accept_name
        // left at the bottom of the stack.
        W()->flags &= ~MSSF_MASK;
        SavingInfo_Start(4);
    }
    if (phase == TASK_PHASE_EXEC && wait_out()) T()->Pop(false);
}

void Task_SavedataName_After(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
    if (phase == TASK_PHASE_END) SavingInfo_Stop();
}

// ---- Name entry ----------------------------------------------------------------------------------

void Task_NewStart(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        title_start(TEX_NEW_NAME);
        // Empty on the first visit. After a return from the face choice it holds the name accepted
        // before, so the player need not type it again.
        w->nameWin.setName(w->slot[w->cursor].name);
    }
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

void Task_NameInput_In(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // Draw shows the window only with this flag; it stays set until Task_NameInput_Out ends.
        w->flags |= MSSF_NAMEWIN_IN;
        w->nameWin.reset();
        w->nameWin.setWindowAnm(0);
    }
    if (phase != TASK_PHASE_EXEC) return;
    w->nameWin.exec();
    if (w->nameWin.isWindowAnmEnd()) T()->Pop(false);
}

void Task_NameInput_Exec(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // Enabled here and not in Task_NameInput_In, where the window is still moving.
        w->nameWin.enableCollisionTest(true);
        HelpBar_Start(w->nameWin.getHelpStrID());
    }
    if (phase == TASK_PHASE_END) HelpBar_Hide();
    if (phase != TASK_PHASE_EXEC) return;
    const int help = w->nameWin.getHelpStrID();
    if (HelpBar_GetTextID() != help) HelpBar_SetTextID(help);
    // Any end of the input pops this step, accepted or not; the result step below tells them apart
    // with getResult().
    if (w->nameWin.exec() != 0) T()->Pop(true);
}

void Task_NameInput_Out(int phase, void* work) {
    WORK* w = W();
    // Picks one closing animation after an accepted name (1) and another after a cancelled one
    // (0).
    if (phase == TASK_PHASE_START) w->nameWin.setWindowAnm(arg(work) ? 1 : 2);
    // Cleared at the end and not at the start, so the window is still drawn during its closing
    // animation.
    if (phase == TASK_PHASE_END) w->flags &= ~MSSF_NAMEWIN_IN;
    if (phase != TASK_PHASE_EXEC) return;
    w->nameWin.exec();
    if (w->nameWin.isWindowAnmEnd()) T()->Pop(false);
}

void Task_NameInput_Result_New(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    WORK* w = W();
    T()->Pop(true);
    if (w->nameWin.getResult()) {
        const char* s = w->nameWin.getResultString();
        SLOT& sl = w->slot[w->cursor];
        std::memset(sl.name, 0, sizeof sl.name);
        // The field is zeroed and at most 17 of its 18 bytes are copied, so the name always ends
        // in a zero: a 20-byte text keeps its first 17.
        if (s != nullptr) std::strncpy(sl.name, s, sizeof sl.name - 1);
        // Runs as bars off, name window out, title, face panel in, choice, result.
        T()->Push(Task_SelectFace_Result_New, nullptr);
        T()->Push(Task_SelectFace_Exec, nullptr);
        T()->Push(Task_SelectFace_Start, nullptr);
        T()->Push(Task_TitleBar_Start, argp(TEX_NEW_FACE));
        T()->Push(Task_NameInput_Out, argp(1));
        T()->Push(Task_HideBar, nullptr);
    } else {
        T()->Clear();
        // A cancelled new game goes back to the board, which Task_Out had played away, so all
        // three board steps are needed.
        push_board_back();
        T()->Push(Task_NameInput_Out, argp(0));
        T()->Push(Task_HideBar, nullptr);
    }
}

void Task_NameInput_Result_Chg(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    WORK* w = W();
    T()->Pop(true);
    TitleBar_Hide(false);
    if (w->nameWin.getResult()) {
        const char* s = w->nameWin.getResultString();
        // The request is filled in two stages: slot and name here, face and caller after the face
        // choice. Cancelling in between saves nothing.
        w->reqName.slot = w->cursor;
        std::memset(w->reqName.name, 0, sizeof w->reqName.name);
        if (s != nullptr) std::strncpy(w->reqName.name, s, sizeof w->reqName.name - 1);
        w->faceWin.setFace(Savedata_GetSavedata_FaceIcon(w->cursor));
        T()->Push(Task_SelectFace_Result_Chg, nullptr);
        T()->Push(Task_SelectFace_Exec, nullptr);
        T()->Push(Task_SelectFace_Start, nullptr);
        T()->Push(Task_TitleBar_Start, argp(TEX_CHG_FACE));
        T()->Push(Task_NameInput_Out, argp(1));
    } else {
        // This also removes the mask-off step left by accept_name, so it is pushed again. The
        // board never left the screen here, so the idle loop alone is enough.
        T()->Clear();
        T()->Push(Task_Loop, T());
        T()->Push(Task_TitleBar_Start, argp(TEX_TITLE));
        T()->Push(Task_MaskBG, argp(0));
        T()->Push(Task_NameInput_Out, argp(0));
    }
}

// ---- Face choice ---------------------------------------------------------------------------------

void Task_SelectFace_Start(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->pFace->PlaySsa(0, kLayerFace, 0, 0, 0, &w->cbIcon);
        // Starts the panel at x 852, the full screen width, so it does not flash at an old
        // position before the callback has written a new one.
        w->faceX = 852;
        w->flags |= MSSF_FACEWIN;
    }
    if (phase == TASK_PHASE_END) w->pFace->EndSsa(0);
    if (phase != TASK_PHASE_EXEC) return;
    w->faceWin.exec();
    // The callback moves the pair as the animation plays; handing it over on each update is what
    // makes the window slide with the panel.
    w->faceWin.setOffSetPos(w->faceX, w->faceY);
    if (face_ended(0)) T()->Pop(false);
}

void Task_SelectFace_Exec(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->faceWin.reset();
        w->faceWin.enableCollisionTest(true);
        HelpBar_Start(w->faceWin.getHelpStrID());
    }
    if (phase == TASK_PHASE_END) HelpBar_Hide();
    if (phase != TASK_PHASE_EXEC) return;
    const int help = w->faceWin.getHelpStrID();
    // An id below 1 means there is no help to show. Since the bar may be hidden with its old id,
    // the same id returning must start it again, hence the IsDisp test.
    if (help < 1) HelpBar_Hide();
    else if (HelpBar_GetTextID() != help || !HelpBar_IsDisp()) HelpBar_Start(help);
    if (w->faceWin.exec() != 0) T()->Pop(true);
}

void Task_SelectFace_Out(int phase, void* work) {
    WORK* w = W();
    (void)work;
    if (phase == TASK_PHASE_START) w->pFace->PlaySsa(1, kLayerFace, 0, 0, 0, &w->cbIcon);
    if (phase == TASK_PHASE_END) {
        // Exec steps the panel's animation only while this flag is set, so clearing it before the
        // end would leave face_ended waiting for good.
        w->flags &= ~MSSF_FACEWIN;
        w->pFace->EndSsa(1);
    }
    if (phase != TASK_PHASE_EXEC) return;
    w->faceWin.setOffSetPos(w->faceX, w->faceY);
    if (face_ended(1)) T()->Pop(false);
}

void Task_SelectFace_Result_New(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    WORK* w = W();
    const int face = w->faceWin.getResult();
    // The face is read first, then the whole stack goes. On success only the panel's exit and the
    // tutorial question remain, after which the scene ends.
    T()->Clear();
    TitleBar_Hide(false);
    if (face >= 0) {
        w->slot[w->cursor].face = face;
        w->flags |= MSSF_NEWUSER;
        T()->Push(Task_AskTutorial, nullptr);
        T()->Push(Task_SelectFace_Out, argp(1));
    } else {
        // A cancelled face choice returns to name entry; Task_NewStart puts the accepted name back
        // into the window.
        T()->Push(Task_NameInput_Result_New, nullptr);
        T()->Push(Task_NameInput_Exec, nullptr);
        T()->Push(Task_NameInput_In, nullptr);
        T()->Push(Task_NewStart, nullptr);
        T()->Push(Task_SelectFace_Out, argp(0));
    }
}

void Task_SelectFace_Result_Chg(int phase, void*) {
    if (phase == TASK_PHASE_END) HelpBar_Hide();
    if (phase != TASK_PHASE_EXEC) return;
    WORK* w = W();
    const int face = w->faceWin.getResult();
    // Pops this step alone, unlike the new game's result step: the mask-off step and the idle loop
    // below are still needed on both paths.
    T()->Pop(true);
    TitleBar_Hide(false);
    if (face >= 0) {
        w->reqName.face = face;
        w->reqName.caller = T();
        // Runs as panel out, title, notice, Savetask_Name, notice off. The request is complete
        // only now that face and caller are set.
        T()->Push(Task_SavedataName_After, nullptr);
        T()->Push(Savetask_Name, &w->reqName);
        T()->Push(Task_SavedataName_Before, nullptr);
        T()->Push(Task_TitleBar_Start, argp(TEX_TITLE));
        T()->Push(Task_SelectFace_Out, argp(1));
    } else {
        T()->Push(Task_NameInput_Result_Chg, nullptr);
        T()->Push(Task_NameInput_Exec, nullptr);
        T()->Push(Task_NameInput_In, nullptr);
        T()->Push(Task_TitleBar_Start, argp(TEX_CHG_NAME));
        T()->Push(Task_SelectFace_Out, argp(0));
    }
}

}  // namespace SELECTSAVEDATA

// ---- Main task ---------------------------------------------------------------------------------

void MenuSelectSavedata_MainTask(int phase, void* work) {
    WORK* w = W();
    cTASK* scene = static_cast<cTASK*>(work);
    if (phase == TASK_PHASE_START) {
        w->pTask->Clear();
        // With saving off there is no slot to choose, so a new game goes straight to the tutorial
        // question; load mode still shows the board.
        if (no_save() && !load_mode()) {
            w->pTask->Push(Task_AskTutorial, nullptr);
            w->cursor = 0;
        } else {
            app_wk.wait_time = 480;
            w->pTask->Push(Task_Loop, w->pTask);
            w->pTask->Push(Task_TopLoop, w->pTask);
            w->pTask->Push(Task_Start, w->pTask);
            w->pTask->Push(Task_WaitTime, w->pTask);
            const int cur = g_Savedata.sys.cur_slot;
            // The cursor indexes slot[4] everywhere, so a stored slot outside 0 to 3 becomes 0, as
            // it does with saving off.
            w->cursor = s8(no_save() || cur < 0 || cur > 3 ? 0 : cur);
        }
        if (!load_mode()) app_wk.loop_hook = cb_cam_custom;
        // Assigned rather than added, so that no outcome of an earlier visit, such as MSSF_LOAD or
        // MSSF_CANCEL, is left over.
        w->flags = MSSF_NAMEWIN | MSSF_MAIN;
    }
    if (phase == TASK_PHASE_EXEC) {
        w->pTask->Update();
        if (w->pTask->IsEmpty()) scene->Pop(false);
    }
    // Only this flag is cleared; the outcome flags stay readable after the task has ended.
    if (phase == TASK_PHASE_END) w->flags &= ~MSSF_MAIN;
}
