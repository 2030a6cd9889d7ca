// The in-match help guide: a hint line at each restart a person takes; the setting button opens a
// page of the situation's controls over the darkened, stopped match, and closes it again.
#include <cstdio>

#include "app/file.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "chara/pchr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/gui.h"
#include "match/gui_parts.h"
#include "match/match_gui.h"
#include "ui/MenuWork.h"

namespace HELP_GUIDE {

// Runs the guide on a small task stack: Task_Help waits for the button, Task_Freeze stops the
// match, and Task_Guide keeps the page up until the button is pushed again. They share one WORK
// block, which must exist with its task stack before match_gui_helpguide_start has any effect. In
// it, open is set from the push that opens the page, while shown is set only once Task_Guide
// starts, and Draw chooses hint or page by shown. Each frame the tasks are updated before drawing.
WORK* mpWork;

void Task_Help(int phase, void* work);
void Task_Freeze(int phase, void* work);
void Task_Guide(int phase, void* work);

namespace {

constexpr u16 PAUSE_B_HELP = 0x800;
constexpr s16 OT_MASK = 0x1017, OT_TEXT = 0x1018;

// One line of the page: a layout entry for the place, a message number, and 1 if the line belongs
// to userB rather than userA.
struct ROW {
    int entry, message, controller;
};
constexpr ROW guide[18] = {{252, 674, 0}, {252, 675, 0}, {246, 678, 0}, {248, 679, 0}, {250, 680, 0}, {256, 676, 0},
                           {258, 677, 0}, {260, 674, 0}, {270, 675, 0}, {262, 684, 1}, {264, 681, 0}, {266, 682, 0},
                           {268, 683, 0}, {246, 681, 0}, {248, 682, 0}, {250, 683, 0}, {311, 681, 0}, {253, 681, 0}};
// These are indices into guide. ROWS_4, for example, shows row 9 (message 684 at entry 262) and
// row 1 (message 675 at entry 252).
constexpr int ROWS_0[] = {16, 2, 3, 4, 1}, ROWS_1[] = {17, 5, 6, 1}, ROWS_2[] = {17, 3, 4, 1}, ROWS_3[] = {13, 14, 15, 1},
              ROWS_4[] = {9, 1}, ROWS_5[] = {13, 14, 15, 1, 9}, ROWS_6[] = {10, 11, 12, 8}, ROWS_7[] = {9, 8},
              ROWS_8[] = {10, 11, 12, 8, 9};
struct KIND_ROWS {
    const int* rows;
    int count;
};
// Indexed by WORK::kind. Each count must equal the length of its list, since Draw relies on it
// alone.
constexpr KIND_ROWS KINDS[9] = {{ROWS_0, 5}, {ROWS_1, 4}, {ROWS_2, 4}, {ROWS_3, 4}, {ROWS_4, 2},
                                {ROWS_5, 5}, {ROWS_6, 4}, {ROWS_7, 2}, {ROWS_8, 5}};

WORK& W() { return *mpWork; }

// The controllers that may open the page: those playing side 0 or 1 (a coach's or manager's code
// is not folded into its side here: they take no restarts).
void Users() {
    WORK& w = W();
    w.userCount = 0;
    for (int u = 0; u < 4; u++) {
        const int s = MatchSetting_GetSide(u);
        if (s == 0 || s == 1) w.users[w.userCount++] = u;
    }
}

// Looks only at the controllers Users collected when the guide was started; pushes on others are
// ignored.
bool any_setting() {
    for (int k = 0; k < W().userCount; k++)
        if (IsButtonPushed_Setting(W().users[k])) return true;
    return false;
}

void line(int entry, int message, int controller) {
    const STRUC_LAYOUT* l = GUI::g_Work.layout;
    if (l == nullptr) return;
    char text[512];
    std::snprintf(text, sizeof text, "%s%s#s%d#=%s", MESSGet(0, 4), MESSGet(0, 26), controller, MESSGet(1, message));
    disp_zen_ot(text, GUI::PartTextX(l[entry].x), l[entry].y, 75, OT_TEXT);
}

}  // namespace

// Falls back to userB when userA is negative: with userA -1 and userB 2, an ordinary row shows
// controller 2.
int RowController(int row) {
    const WORK& w = W();
    if (guide[row].controller) return w.userB;
    return w.userA >= 0 ? w.userA : w.userB;
}

void Task_Help(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        w.open = 0;
    } else if (phase == TASK_PHASE_EXEC && any_setting()) {
        SNDSeSysOK(-1);
        // Task_Freeze goes on top so that the match is stopped before the page below it comes up.
        w.task->Push(Task_Guide, nullptr);
        w.task->Push(Task_Freeze, nullptr);
        w.open = 1;
    }
}

void Task_Freeze(int phase, void*) {
    // Lives for one update only. The match stays frozen after the pop, and the end of Task_Guide
    // releases it.
    if (phase == TASK_PHASE_START) pw_freeze(true);
    else if (phase == TASK_PHASE_EXEC) W().task->Pop(false);
}

void Task_Guide(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        // The pause bit set here and the freeze set by Task_Freeze are both undone in the end
        // phase, so the three places must change together.
        klvwk.pause_b |= PAUSE_B_HELP;
        w.shown = 1;
    } else if (phase == TASK_PHASE_EXEC) {
        if (any_setting()) {
            SNDSeSysOK(-1);
            w.task->Pop(false);
        }
    } else if (phase == TASK_PHASE_END) {
        klvwk.pause_b &= u16(~PAUSE_B_HELP);
        w.open = 0;
        w.shown = 0;
        pw_freeze(false);
    }
}

void Draw() {
    const WORK& w = W();
    if (!w.shown) {
        // For kinds 4 and 7 the hint names userB's controller instead of userA's.
        const bool keeper = w.kind == 4 || w.kind == 7;
        line(w.kind >= 0 && w.kind <= 5 ? 244 : 260, 674, keeper ? w.userB : w.userA);
        return;
    }
    // The mask's layer is one below the text's, which keeps the lines readable over it. It is
    // drawn even for a kind without rows.
    disp_bmask(OT_MASK, 0x40000000, 0, 0, 852, 480);
    if (w.kind < 0 || w.kind > 8) return;
    const KIND_ROWS& k = KINDS[w.kind];
    for (int i = 0; i < k.count; i++) line(guide[k.rows[i]].entry, guide[k.rows[i]].message, RowController(k.rows[i]));
}

}  // namespace HELP_GUIDE

void match_gui_helpguide_start(int kind, int userA, int userB) {
    using namespace HELP_GUIDE;
    if (mpWork == nullptr || mpWork->task == nullptr) return;
    WORK& w = *mpWork;
    Users();
    w.kind = kind, w.userA = userA, w.userB = userB;
    w.shown = 0;
    w.task->Clear();
    w.task->Push(Task_Help, nullptr);
}

// Swaps the situation without touching the stack, so an open page stays open and shows the new
// rows. The controllers allowed to open it are not collected again.
void match_gui_helpguide_change(int kind, int userA, int userB) {
    using namespace HELP_GUIDE;
    if (mpWork == nullptr) return;
    mpWork->kind = kind, mpWork->userA = userA, mpWork->userB = userB;
}

void match_gui_helpguide_exec() {
    using namespace HELP_GUIDE;
    if (mpWork == nullptr || mpWork->task == nullptr) return;
    mpWork->task->Update();
    Draw();
}

bool match_gui_helpguide_isopen() { return HELP_GUIDE::mpWork != nullptr && HELP_GUIDE::mpWork->open != 0; }
