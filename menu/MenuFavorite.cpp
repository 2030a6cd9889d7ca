// The favourite menu: two plates filled by the host, a cursor moved by the user's pad, an item
// enable test, and the decided item for the host to read.
#include "menu/MenuFavorite.h"

#include <new>

#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "menu/Menu_CmnPlateMenu.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"

namespace MENU_FAVORITE {
namespace {

// Runs a small plate menu as a stack of steps on the work's own cTASK, where the step pushed last
// runs first. MainTask stacks the start, the top loop and the input loop; a choice or a cancel
// swaps the input loop for the closing steps, and once the stack is empty the host's step is
// popped. The sprite callbacks share the work with the steps: the plate callback records where the
// plates lie, and the steps put the cursor sprite there. The host must fill the groups' file
// numbers before Init and reads Result once the menu has ended.
constexpr int kHelpText = 4064;
constexpr int kTextSize = 75;

MenuFavorite_WORK* of(void* work) { return static_cast<MenuFavorite_WORK*>(work); }

// An index outside the list, such as -1 for no cursor, counts as enabled, so isEnabled is asked
// only about real items.
bool enabled(const MenuFavorite_WORK* w, int item) {
    return item < 0 || item >= w->count || w->isEnabled == nullptr || w->isEnabled(w->side, w->items[item].id) != 0;
}

MenuCmnPlateMenu_SPRITES spr(const MenuFavorite_WORK* w) {
    return {w->plate.ssa, w->plate.layer, w->plate.cb, w->cursorGroup.ssa, w->cursorGroup.layer, w->cursorGroup.cb};
}

void play_cursor(MenuFavorite_WORK* w, int slot, int item, u32 mode) {
    const ITEM& e = w->items[item];
    MenuCmnPlateMenu_PlayCursor(spr(w), slot, e.x, e.y, mode);
}
void show_cursor(MenuFavorite_WORK* w, int slot, bool on) {
    if (w->cursorGroup.ssa != nullptr) w->cursorGroup.ssa->ShowSsa(slot, on);
}
void cursor_message(MenuFavorite_WORK* w, int message) {
    if (w->cursorGroup.cb != nullptr) w->cursorGroup.cb->message = message;
}

void Task_Out(int phase, void* work);
void Task_Decide(int phase, void* work);

void Task_Start(int phase, void* work) {
    MenuFavorite_WORK* w = of(work);
    MenuCmnPlateMenu_Start(phase, w->task, w->titlePage);
}

void Task_TopLoop(int phase, void* work) {
    MenuFavorite_WORK* w = of(work);
    MenuCmnPlateMenu_TopLoop(phase, spr(w), w->task, &w->cursor);
}

void loop_accept(MenuFavorite_WORK* w) {
    // With the help bar in use, OK and Cancel wait until the bar has reached its display loop; the
    // cursor can move meanwhile.
    if (!(w->flags & F_HELP) || HelpBar_IsDispLoop()) {
        if (IsButtonPushed_OK(w->user)) {
            if (!enabled(w, w->cursor)) {
                SNDSeSysBAD(-1);
                return;
            }
            w->decided = w->items[w->cursor].id;
            // The loop goes first, then Task_Out is pushed below Task_Decide, so the decide
            // animation runs before the closing one.
            w->task->Pop(false);
            w->task->Push(Task_Out, w);
            w->task->Push(Task_Decide, w);
            w->flags = (w->flags & ~F_CANCELLED) | F_DECIDED | F_RUNNING;
            SNDSeSysOK(-1);
            return;
        }
        if (IsButtonPushed_Cancel(w->user)) {
            // -1 makes the next opening start on the first item, while a decision leaves shown
            // alone so that the menu reopens there.
            w->shown = -1;
            w->task->Pop(false);
            w->task->Push(Task_Out, w);
            w->flags = (w->flags & ~F_DECIDED) | F_CANCELLED;
            SNDSeSysCANCEL(-1);
            return;
        }
    }
    w->cursor = MenuCmnPlateMenu_MoveCursor(w->user, w->cursor, w->count);
    // Compares with shown and not with the previous cursor, so the -1 set on start and resume gets
    // the cursor sprite placed and shown once even without a move.
    if (w->cursor != w->shown && w->cursor >= 0) {
        CSprAnim* a = w->cursorGroup.ssa;
        show_cursor(w, 1, true);
        if (a != nullptr) a->SSA_SetOffset(1, w->items[w->cursor].x, w->items[w->cursor].y);
        cursor_message(w, w->items[w->cursor].message);
        w->shown = w->cursor;
        SNDSeSysCLICK(-1);
    }
}

void Task_Loop(int phase, void* work) {
    MenuFavorite_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        // reopened on the item shown last (the first item the first time)
        w->cursor = w->shown;
        if (w->cursor < 0) w->cursor = 0;
        play_cursor(w, 1, w->cursor, SSA_LOOP);
        show_cursor(w, 1, false);
        w->flags &= ~(F_RUNNING | 0x10u | F_DECIDE_END);
    }
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        if (w->cursor < 0) w->cursor = 0;
        w->shown = -1;
        if (w->flags & F_HELP) HelpBar_Start(kHelpText);
    }
    if (phase == TASK_PHASE_EXEC) loop_accept(w);
}

void Task_Decide(int phase, void* work) {
    MenuFavorite_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        show_cursor(w, 1, false);
        cursor_message(w, w->items[w->cursor].message);
        play_cursor(w, 2, w->cursor, SSA_KEEP);
        w->flags |= F_RUNNING;
    }
    // From F_DECIDE_END on, the plate callback draws the chosen item's text itself again.
    if (MenuCmnPlateMenu_DecideWait(phase, spr(w), w->task)) w->flags |= F_DECIDE_END;
}

void Task_Out(int phase, void* work) {
    MenuFavorite_WORK* w = of(work);
    if (MenuCmnPlateMenu_Out(phase, spr(w), w->task, w->titlePage, (w->flags & F_HELP) != 0, &w->cursor))
        w->flags &= ~F_RUNNING;
}

template <class CB>
void load_group(GROUP<CB>& g, MenuFavorite_WORK* w) {
    g.cb = nullptr;
    g.ssa = MenuCmnPlateMenu_Load(g.data);
    // A failed load leaves both pointers null, which Exec, Draw and the cursor helpers test for.
    if (g.ssa == nullptr) return;
    g.cb = new CB;
    g.cb->work = w;
}

template <class CB>
void free_group(GROUP<CB>& g) {
    delete g.ssa;
    delete g.cb;
    g.ssa = nullptr;
    g.cb = nullptr;
}

}  // namespace

namespace PLATE::SSCB {
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) {
    MenuFavorite_WORK* w = work;
    if (ud == nullptr || w == nullptr) return 0;
    const int key = ud->lRect[0];
    if (key >= 1 && key <= w->count) {
        // Positions come in sixteenths of the stored unit: an x of 1600 becomes 100. Key k fills
        // items[k - 1].
        w->items[key - 1].x = int(x / 16);
        w->items[key - 1].y = int(y / 16);
        return 1;
    }
    if (key == 10) {
        const int u = ud->lRect[1];
        if (u < 0 || u >= w->count || prim == nullptr) return 1;
        // The plate under the cursor leaves its text to the cursor sprite's callback until the
        // decide animation has ended, or the text would be drawn twice.
        if (u == w->cursor && !(w->flags & F_DECIDE_END)) return 1;
        DispMenuText(w->items[u].message, w->plate.layer + 1, prim, enabled(w, u), kTextSize);
        return 1;
    }
    return 0;
}
}  // namespace PLATE::SSCB

namespace ICON::SSCB {
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) {
    MenuFavorite_WORK* w = work;
    if (ud == nullptr || w == nullptr) return 0;
    const int key = ud->lRect[0];
    if (key == 10) {
        if (prim != nullptr && message > 0) DispMenuText(message, w->plate.layer + 1, prim, enabled(w, w->cursor), kTextSize);
        return 1;
    }
    return key >= 20 ? 1 : 0;
}
}  // namespace ICON::SSCB

void MenuFavorite_WORK::Init(int s, int u) {
    side = s;
    user = u;
    // Built in memory from MEMAlloc, so Term releases it with MEMFree and not with delete.
    task = new (MEMAlloc(sizeof(cTASK), 8, MEMAREA_GWORK, 26)) cTASK;
    task->Create(4);
    popup = nullptr;
    // This clears F_HELP too, so a host that wants the help bar has to set the flag after Init.
    flags = 0;
    cursor = -1;
    shown = 0;
    decided = -1;
    load_group(plate, this);
    load_group(cursorGroup, this);
}

void MenuFavorite_WORK::PreExec() {
    if (plate.ssa != nullptr) SSATPageMapping(plate.ssa);
    if (cursorGroup.ssa != nullptr) SSATPageMapping(cursorGroup.ssa);
}

void MenuFavorite_WORK::Exec() {
    if (plate.ssa != nullptr) plate.ssa->Exec(32, 0);
    if (cursorGroup.ssa != nullptr) cursorGroup.ssa->Exec(32, 0);
}

void MenuFavorite_WORK::Draw() {
    if (cursorGroup.ssa != nullptr) cursorGroup.ssa->Draw();
    if (plate.ssa != nullptr) plate.ssa->Draw();
    if (popup != nullptr) popup->draw();
}

void MenuFavorite_WORK::Term() {
    free_group(plate);
    free_group(cursorGroup);
    popup = nullptr;  // none is used here
    if (task == nullptr) return;
    // entries is a member of the task, so it is freed while the task still exists.
    MEMFree(task->entries);
    MEMFree(task);
    task = nullptr;
}

// F_DECIDED is raised when OK is pressed, before the closing animation, so a valid id does not
// mean that the menu has ended.
int MenuFavorite_WORK::Result() const { return (flags & F_DECIDED) ? decided : -1; }

void MainTask(int phase, void* work) {
    MenuFavorite_WORK* w = of(work);
    switch (phase) {
    case TASK_PHASE_START:
        w->task->Clear();
        w->flags &= ~(F_DECIDED | F_CANCELLED);
        // Pushed in reverse: Task_Start runs first, then Task_TopLoop, then Task_Loop.
        w->task->Push(Task_Loop, w);
        w->task->Push(Task_TopLoop, w);
        w->task->Push(Task_Start, w);
        w->flags |= F_RUNNING;
        break;
    case TASK_PHASE_EXEC:
        w->task->Update();
        if (w->task->IsEmpty()) w->hostTask->Pop(false);
        break;
    default: break;
    }
}

}  // namespace MENU_FAVORITE
