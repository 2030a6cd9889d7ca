// The command list: entries filled by the host, a cursor moved by the user's pad, an entry's
// enable test, and the chosen entry's id for the host to read.
#include "menu/MenuTeamSetting_tactics.h"

#include <new>

#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "menu/Menu_CmnPlateMenu.h"
#include "platform/os/os.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"

namespace MENU_TEAM_TACTICS {
namespace {

constexpr int kHelpText = 762;

MenuTactics_WORK* of(void* work) { return static_cast<MenuTactics_WORK*>(work); }

// Without an isEnabled callback every entry can be chosen. entry must be a valid index, as it is
// not checked here.
bool enabled(const MenuTactics_WORK* w, int entry) {
    return w->isEnabled == nullptr || w->isEnabled(w->side, w->entries[entry].id);
}

// Declared early because Task_Loop pushes both.
void Task_Out(int phase, void* work);
void Task_Decide(int phase, void* work);

bool sprites(const MenuTactics_WORK* w) { return w->listSsa != nullptr && w->cursorSsa != nullptr; }

// Both players or neither (Init loads them together).
MenuCmnPlateMenu_SPRITES spr(const MenuTactics_WORK* w) {
    if (!sprites(w)) return {};
    return {w->listSsa, w->listOrder, w->plateCb, w->cursorSsa, w->cursorOrder, w->iconCb};
}

// The cursor's slot played at an entry's plate.
void play_cursor(MenuTactics_WORK* w, int slot, int entry, u32 mode) {
    // Uses the position that the plate callback stored in the entry, so the list's sprites must
    // have reported it before the cursor is played.
    const ENTRY& e = w->entries[entry];
    MenuCmnPlateMenu_PlayCursor(spr(w), slot, e.x, e.y, mode);
}

void Task_Start(int phase, void* work) {
    MenuTactics_WORK* w = of(work);
    MenuCmnPlateMenu_Start(phase, w->task, w->titleTex);
}

// The list's plates slide in; their sprites report the entries' positions.
void Task_TopLoop(int phase, void* work) {
    MenuTactics_WORK* w = of(work);
    MenuCmnPlateMenu_TopLoop(phase, spr(w), w->task, &w->cursor);
}

void Task_Loop(int phase, void* work) {
    MenuTactics_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        // Reopens on the entry where the cursor last stood; lastCursor keeps it between runs. A
        // negative value becomes 0 below.
        w->cursor = w->lastCursor;
        w->cursorShown = false;
        w->flags &= ~0x38;
    }
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        // No entry equals -1, so the next move test in EXEC always sees a change and plays the
        // cursor. With a remembered 3, cursor is 3 and lastCursor -1, and even an unmoved pad
        // shows the cursor at 3.
        w->lastCursor = -1;
        if (w->cursor < 0) w->cursor = 0;
        if (w->flags & F_HELP) HelpBar_Start(kHelpText);
    }
    if (phase != TASK_PHASE_EXEC) return;
    // With a help bar, the pad is ignored until the bar has reached its display loop.
    if ((w->flags & F_HELP) && !HelpBar_IsDispLoop()) return;
    if (IsButtonPushed_OK(w->user)) {
        // A disabled entry gives the error sound and the list stays open; the return also skips
        // cancel and movement for this frame.
        if (!enabled(w, w->cursor)) {
            SNDSeSysBAD(-1);
            return;
        }
        w->resultId = w->entries[w->cursor].id;
        // This task leaves first, then Task_Decide lands on top of Task_Out, so the decision plays
        // before the list goes out. When Task_Out is gone the stack is empty and MainTask ends.
        w->task->Pop(false);
        w->task->Push(Task_Out, w);
        w->task->Push(Task_Decide, w);
        SNDSeSysOK(-1);
        w->flags = (w->flags & ~0x6) | F_DECIDED | F_RUNNING;
        return;
    }
    if (IsButtonPushed_Cancel(w->user)) {
        w->task->Pop(false);
        w->task->Push(Task_Out, w);
        // Dropping F_DECIDED makes Result give -1, even if resultId still holds an earlier choice.
        w->flags = (w->flags & ~F_DECIDED) | F_CANCELLED;
        SNDSeSysCANCEL(-1);
        return;
    }
    const int to = MenuCmnPlateMenu_MoveCursor(w->user, w->cursor, w->count);
    if (to != w->lastCursor) {
        w->cursorShown = true;
        w->iconMessage = w->entries[to].message;
        // The icon callback draws from its own message field, so it has to follow the cursor too.
        if (w->iconCb != nullptr) w->iconCb->message = w->iconMessage;
        // The cursor animation at the old plate is ended before it is started at the new one.
        MenuCmnPlateMenu_EndCursor(spr(w), 1);
        play_cursor(w, 1, to, SSA_LOOP);
        w->cursor = w->lastCursor = to;
        SNDSeSysCLICK(-1);
    }
}

void Task_Decide(int phase, void* work) {
    MenuTactics_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        w->cursorShown = false;
        w->iconMessage = w->entries[w->cursor].message;
        if (w->iconCb != nullptr) w->iconCb->message = w->iconMessage;
        MenuCmnPlateMenu_EndCursor(spr(w), 1);
        play_cursor(w, 2, w->cursor, SSA_KEEP);
        w->flags |= F_RUNNING;
    }
    // Until F_DECIDE_END is set, the plate callback leaves the chosen entry's text to the cursor's
    // icon; afterwards the plate draws it itself.
    if (MenuCmnPlateMenu_DecideWait(phase, spr(w), w->task)) w->flags |= F_DECIDE_END;
}

void Task_Out(int phase, void* work) {
    MenuTactics_WORK* w = of(work);
    if (phase == TASK_PHASE_START) w->cursorShown = false;
    if (MenuCmnPlateMenu_Out(phase, spr(w), w->task, w->titleTex, (w->flags & F_HELP) != 0, &w->cursor))
        w->flags &= ~F_RUNNING;
}

}  // namespace

namespace PLATE::SSCB {
// Called for the list's sprite parts, with the key in lRect[0] selecting what to do. Returning 1
// keeps a part from being drawn as it is, 0 lets it through.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) {
    MenuTactics_WORK* w = work;
    if (ud == nullptr || w == nullptr) return 0;
    const int key = ud->lRect[0];
    if (key >= 1 && key <= PLATE_MAX) {
        // a plate past the last entry stays hidden rather than showing an empty plate
        if (key > w->count) return 1;
        // Plate keys count from 1 and entries from 0, so key 1 fills entries[0]. Positions arrive
        // in sixteenths: an x of 4800 is stored as 300.
        w->entries[key - 1].x = int(x / 16);
        w->entries[key - 1].y = int(y / 16);
        return 0;
    }
    if (key == 10) {
        const int n = ud->lRect[1];
        if (n < 0 || n >= w->count || prim == nullptr) return 1;
        // The icon callback draws the text under the cursor, so the plate skips it here to avoid
        // drawing it twice.
        if (n == w->cursor && !(w->flags & F_DECIDE_END)) return 1;
        const bool on = w->isEnabled == nullptr || w->isEnabled(w->side, w->entries[n].id);
        DispMenuText(w->entries[n].message, w->listOrder + 1, prim, on, 75);
        return 1;
    }
    return key == 130 ? 1 : 0;
}
}  // namespace PLATE::SSCB

namespace ICON::SSCB {
// Draws the cursor entry's text in place of the key 10 part, using the stored message but the
// enable test of the current cursor. Parts with keys from 20 up are suppressed.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) {
    MenuTactics_WORK* w = work;
    if (ud == nullptr || w == nullptr) return 0;
    const int key = ud->lRect[0];
    if (key == 10) {
        if (prim == nullptr || w->cursor < 0 || w->cursor >= w->count) return 1;
        const bool on = w->isEnabled == nullptr || w->isEnabled(w->side, w->entries[w->cursor].id);
        DispMenuText(message, w->listOrder + 1, prim, on, 75);
        return 1;
    }
    return key >= 20 ? 1 : 0;
}
}  // namespace ICON::SSCB

void MenuTactics_WORK::Init(int s, int u) {
    side = s;
    user = u;
    // Built in place in memory from MEMAlloc, so Term releases it with MEMFree and not delete.
    // Init overwrites its pointers without freeing, so Term must come between two calls.
    task = new (MEMAlloc(sizeof(cTASK), 8, MEMAREA_GWORK, 26)) cTASK;
    task->Create(4);
    flags = 0;
    listSsa = cursorSsa = nullptr;
    plateCb = nullptr;
    iconCb = nullptr;
    // Without both sprite sets the players and callbacks stay null, and Draw falls back to the
    // plain list.
    if (listData[0] <= 0 || cursorData[0] <= 0) return;
    listSsa = MenuCmnPlateMenu_Load(listData);
    cursorSsa = MenuCmnPlateMenu_Load(cursorData);
    plateCb = new PLATE::SSCB::CSetCallback;
    // The callbacks keep a plain pointer to this work, so it must stay at the same address until
    // Term.
    plateCb->work = this;
    iconCb = new ICON::SSCB::CSetCallback;
    iconCb->work = this;
}

void MenuTactics_WORK::PreExec() {
    if (listSsa != nullptr) SSATPageMapping(listSsa);
    if (cursorSsa != nullptr) SSATPageMapping(cursorSsa);
}

void MenuTactics_WORK::Exec() {
    if (listSsa != nullptr) listSsa->Exec(32, 0);
    if (cursorSsa != nullptr) cursorSsa->Exec(32, 0);
}

// Without the list's sprite sets the entries are drawn as a plain list on a dark panel, the
// cursor's row lit.
void MenuTactics_WORK::Draw() {
    // An empty stack means the menu is not open, so nothing shows before MainTask starts or after
    // Task_Out has gone.
    if (task == nullptr || task->IsEmpty() || count < 1 || count > PLATE_MAX) return;
    if (listSsa != nullptr && cursorSsa != nullptr) {
        cursorSsa->Draw();
        listSsa->Draw();
        return;
    }
    constexpr int kX = 300, kY = 130, kW = 252, kRow = 44, kLayer = 3851;
    // The height leaves 8 above the first row and 8 below the last: 5 entries give 44 * 5 + 16 =
    // 236.
    disp_bmask(kLayer, 0x60000000u, kX, kY, kW, kRow * count + 16);
    for (int i = 0; i < count; i++) {
        // Row 2 starts at 130 + 8 + 44 * 2 = 226.
        const int y = kY + 8 + kRow * i;
        if (i == cursor && cursorShown) disp_bmask(kLayer + 1, 0x50FFD060u, kX + 6, y, kW - 12, kRow - 6);
        disp_zen_ot(MESSGet(1, entries[i].message), kX + 24, y + 6, 100, kLayer + 2);
    }
}

void MenuTactics_WORK::Term() {
    delete listSsa;
    delete cursorSsa;
    delete plateCb;
    delete iconCb;
    listSsa = cursorSsa = nullptr;
    plateCb = nullptr;
    iconCb = nullptr;
    if (task == nullptr) return;
    // Freed before the task, since the pointer is read from it. Clearing task afterwards lets a
    // repeated Term return early.
    MEMFree(task->entries);
    MEMFree(task);
    task = nullptr;
}

// Gives -1 until an entry is decided and after a cancel, so an entry with the id -1 could not be
// told apart from no choice.
int MenuTactics_WORK::Result() const { return (flags & F_DECIDED) ? resultId : -1; }

// A list longer than the layout's plate positions would draw entries at unset places: refused.
void MainTask(int phase, void* work) {
    MenuTactics_WORK* w = of(work);
    switch (phase) {
    case TASK_PHASE_START:
        w->task->Clear();
        if (w->count < 1 || w->count > PLATE_MAX) {
            OSReport("MENU_TEAM_TACTICS: %d entries, the list holds 1 to %d\n", int(w->count), PLATE_MAX);
            w->flags = (w->flags & ~F_DECIDED) | F_CANCELLED;
            break;
        }
        w->task->Push(Task_Loop, w);
        w->task->Push(Task_TopLoop, w);
        // Pushed last, so it runs first: Task_Start, then Task_TopLoop, then Task_Loop.
        w->task->Push(Task_Start, w);
        w->flags |= F_RUNNING;
        break;
    case TASK_PHASE_EXEC:
        w->task->Update();
        if (w->task->IsEmpty()) w->parentTask->Pop(false);
        break;
    default: break;
    }
}

}  // namespace MENU_TEAM_TACTICS
