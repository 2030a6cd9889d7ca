// The match menu: two plates, anybody and friend; the menus branch on the cursor it leaves.
#include "wifi/WIFI_MATCHMENU.h"

#include <new>

#include "app/file_res.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/TitleBar.h"
#include "wifi/MenuWiFi.h"
#include "wifi/wifi.h"
#include "wifi/wifi_screens.h"

namespace WIFI_MATCHMENU {

// Runs the two-plate match menu as three stacked steps, in, loop and out, pushed in reverse by
// Task_Main. The loop moves the cursor and ends by raising MWF_NEXT or MWF_BACK in the shared menu
// work, and the out step then plays the panel away without touching either. The caller reads the
// flag for the direction and GetCursor for the choice, which must happen before Term, since
// without the work GetCursor answers CURSOR_ANYBODY.
WORK* mpMenu_MatchMenu_Work;

namespace {

constexpr int kSet = 1953;
// Listed in slot order from slot 1, since the set fills slot 0; Init therefore reads index s - 1.
constexpr int kFiles[5] = {34148, 34144, 34146, 34145, 34147};
constexpr int kLayer = 3892;
constexpr int kTitleSlot = 40;
constexpr int kHelp = 750;
constexpr int kInfo[2] = {7394, 7395};

// M() is this screen's own work and W() the menus' shared one, the reverse of the friend select
// screen.
WORK* M() { return mpMenu_MatchMenu_Work; }
MenuWiFi_WORK* W() { return gpMenuWiFi_Work; }
cTASK* T(void* work) { return static_cast<cTASK*>(work); }

// The first controller's pad (user 0's slot).
const KLV_PAD& pad0() {
    // A user without a valid pad number falls back to pad 0, which keeps the index inside the
    // array.
    const int p = app_wk.user_pad[0];
    return klvwk.pad[p >= 0 && p < KLV_PAD_WII_MAX ? p : 0];
}

// Each plate has a plain and a highlighted animation, and exactly one of the pair is visible. With
// the cursor on 0, slots 4 and 3 show while 2 and 5 are hidden.
void show_plates(WORK* m) {
    for (int k = 0; k < 2; k++) {
        m->spr.ShowSsa(2 + k, m->cursor != k);
        m->spr.ShowSsa(4 + k, m->cursor == k);
    }
}

}  // namespace

void Init() {
    WORK* m = new (gwork_alloc(sizeof(WORK), 16)) WORK();
    mpMenu_MatchMenu_Work = m;
    m->task.Create(8);
    m->spr.SSA_alloc(6);
    SSALoadSet2(&m->spr, 0, kSet);
    for (int s = 1; s < 6; s++) SSALoadSub(&m->spr, s, kFiles[s - 1]);
    // The cursor is set only here, not when the screen is entered, so coming back to the menu
    // finds the last choice still selected.
    m->cursor = CURSOR_ANYBODY;
}

void Exec() {
    if (M()) M()->spr.Exec(32, 0);
}

void Draw() {
    if (M()) M()->spr.Draw();
}

void Term() {
    if (M() == nullptr) return;
    // The task entries are released and cleared by hand before the destructor, which is called
    // explicitly because Init used placement new.
    MEMFree(M()->task.entries);
    M()->~WORK();
    mpMenu_MatchMenu_Work = nullptr;
}

int GetCursor() { return M() ? int(M()->cursor) : int(CURSOR_ANYBODY); }

void Task_Main(int phase, void* work) {
    WORK* m = M();
    if (phase == TASK_PHASE_START) {
        // Both results are cleared on entry, so whichever flag is found afterwards was raised
        // during this run.
        W()->flag &= ~(MWF_NEXT | MWF_BACK);
        W()->screen = MWS_MATCHMENU;
        m->task.Push(Task_Out, &m->task);
        m->task.Push(Task_Loop, &m->task);
        m->task.Push(Task_In, &m->task);
    } else if (phase == TASK_PHASE_EXEC) {
        m->task.Update();
        if (m->task.IsEmpty()) T(work)->Pop(false);
    }
}

void Task_In(int phase, void* work) {
    WORK* m = M();
    switch (phase) {
    case TASK_PHASE_START:
        MenuWiFi_PauseErrorConfirm(1);
        TitleBar_Start(W()->tex[kTitleSlot].page, 0, 0);
        m->spr.PlaySsa(0, kLayer, 0, 0, SSA_WIDE, nullptr);
        // The plates start looping while the panel comes in but stay hidden until the END phase,
        // when show_plates picks the right pair.
        for (int s = 2; s < 6; s++) {
            m->spr.PlaySsa(s, kLayer, 0, 0, SSA_WIDE | SSA_LOOP, nullptr);
            m->spr.ShowSsa(s, false);
        }
        break;
    case TASK_PHASE_EXEC:
        if (m->spr.SlotEnded(0)) T(work)->Pop(false);
        break;
    case TASK_PHASE_END:
        m->spr.EndSsa(0);
        show_plates(m);
        MenuWiFi_PauseErrorConfirm(0);
        break;
    default: break;
    }
}

void Task_Loop(int phase, void* work) {
    WORK* m = M();
    MenuWiFi_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        HelpBar_Start(kHelp);
        InfoBar_setString(0, -1, -1);
    }
    if (phase != TASK_PHASE_EXEC) return;
    const int info = kInfo[m->cursor ? 1 : 0];
    // Set only when the text differs, so the info bar is not given the same string on every call.
    // After a move the new text follows on the next call, because this runs before the cursor
    // changes.
    if (InfoBar_getString() != info) InfoBar_setString(info, -1, -1);
    // no wrap either way
    const u32 rep = pad0().repeat;
    int cursor = m->cursor;
    if ((rep & PAD_LEFT) && cursor == CURSOR_FRIEND) cursor = CURSOR_ANYBODY;
    else if ((rep & PAD_RIGHT) && cursor == CURSOR_ANYBODY) cursor = CURSOR_FRIEND;
    // A move ends the call, so a button pressed in the same moment cannot confirm a plate that has
    // only just been selected.
    if (cursor != m->cursor) {
        m->cursor = s8(cursor);
        show_plates(m);
        SNDSeSysCLICK(-1);
        return;
    }
    // Tested before Cancel and OK, so an arriving connection overrides both.
    if (w->flag & MWF_CONNECTED) {
        // the opponent came while choosing: the menus close the pending match
        w->flag = (w->flag & ~MWF_NEXT) | MWF_BACK;
        T(work)->Pop(false);
    } else if (IsButtonPushed_Cancel(0)) {
        w->flag |= MWF_BACK;
        T(work)->Pop(false);
        SNDSeSysCANCEL(-1);
    } else if (IsButtonPushed_OK(0)) {
        w->flag |= MWF_NEXT;
        T(work)->Pop(false);
        SNDSeSysOK(-1);
    }
}

void Task_Out(int phase, void* work) {
    WORK* m = M();
    switch (phase) {
    case TASK_PHASE_START:
        MenuWiFi_PauseErrorConfirm(1);
        TitleBar_Hide(false);
        HelpBar_Hide();
        InfoBar_setString(0, -1, -1);
        // The plates are not part of the panel's out animation, so they are hidden before it
        // starts.
        for (int s = 2; s < 6; s++) m->spr.ShowSsa(s, false);
        m->spr.PlaySsa(1, kLayer, 0, 0, SSA_WIDE, nullptr);
        break;
    case TASK_PHASE_EXEC:
        if (m->spr.SlotEnded(1)) T(work)->Pop(false);
        break;
    case TASK_PHASE_END:
        m->spr.EndSsa(1);
        MenuWiFi_PauseErrorConfirm(0);
        break;
    default: break;
    }
}

}  // namespace WIFI_MATCHMENU
