// The command list: entries filled by the host, a cursor moved by the user's pad, an entry's
// enable test, and the chosen entry's id for the host to read.
#include "menu/MenuTeamSetting_tactics.h"

#include <new>

#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "platform/os/os.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"

namespace MENU_TEAM_TACTICS {
namespace {

constexpr int kHelpText = 762;

MenuTactics_WORK* of(void* work) { return static_cast<MenuTactics_WORK*>(work); }

const KLV_PAD* pad_of(int user) {
    if (user < 0 || user > 3) return nullptr;
    const int slot = app_wk.user_pad[user];
    return slot >= 0 && slot < KLV_PAD_MAX ? &klvwk.pad[slot] : nullptr;
}

bool enabled(const MenuTactics_WORK* w, int entry) {
    return w->isEnabled == nullptr || w->isEnabled(w->side, w->entries[entry].id);
}

void Task_Out(int phase, void* work);
void Task_Decide(int phase, void* work);

void Task_Start(int phase, void* work) {
    MenuTactics_WORK* w = of(work);
    if (phase == TASK_PHASE_START && w->titleTex > 0) TitleBar_Start(w->titleTex, 0, 0);
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

// The list's plates slide in; their sprites report the entries' positions.
void Task_TopLoop(int phase, void* work) {
    MenuTactics_WORK* w = of(work);
    if (phase == TASK_PHASE_START) w->cursor = -1;
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

int moved_cursor(const MenuTactics_WORK* w) {
    const KLV_PAD* pad = pad_of(w->user);
    if (pad == nullptr) return w->cursor;
    const u32 trg = pad->pressed | pad->stick_pressed;
    const u32 rep = trg | pad->repeat | pad->stick_repeat;
    if (rep & PAD_UP) {
        if (w->cursor > 0) return w->cursor - 1;
        if (trg & PAD_UP) return w->count - 1;
    } else if (rep & PAD_DOWN) {
        if (w->cursor < w->count - 1) return w->cursor + 1;
        if (trg & PAD_DOWN) return 0;
    }
    return w->cursor;
}

void Task_Loop(int phase, void* work) {
    MenuTactics_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        w->cursor = w->lastCursor;
        w->cursorShown = false;
        w->flags &= ~0x38;
    }
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        w->lastCursor = -1;
        if (w->cursor < 0) w->cursor = 0;
        if (w->flags & F_HELP) HelpBar_Start(kHelpText);
    }
    if (phase != TASK_PHASE_EXEC) return;
    if ((w->flags & F_HELP) && !HelpBar_IsDispLoop()) return;
    if (IsButtonPushed_OK(w->user)) {
        if (!enabled(w, w->cursor)) {
            SNDSeSysBAD(-1);
            return;
        }
        w->resultId = w->entries[w->cursor].id;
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
        w->flags = (w->flags & ~F_DECIDED) | F_CANCELLED;
        SNDSeSysCANCEL(-1);
        return;
    }
    const int to = moved_cursor(w);
    if (to != w->lastCursor) {
        w->cursorShown = true;
        w->iconMessage = w->entries[to].message;
        w->cursor = w->lastCursor = to;
        SNDSeSysCLICK(-1);
    }
}

void Task_Decide(int phase, void* work) {
    MenuTactics_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        w->cursorShown = false;
        w->iconMessage = w->entries[w->cursor].message;
        w->flags |= F_RUNNING;
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
    if (phase == TASK_PHASE_END) w->flags |= F_DECIDE_END;
}

void Task_Out(int phase, void* work) {
    MenuTactics_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        if (w->titleTex > 0) TitleBar_Hide(false);
        if (w->flags & F_HELP) HelpBar_Hide();
        w->cursorShown = false;
        w->cursor = -1;
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
    if (phase == TASK_PHASE_END) w->flags &= ~F_RUNNING;
}

}  // namespace

void MenuTactics_WORK::Init(int s, int u) {
    side = s;
    user = u;
    task = new (MEMAlloc(sizeof(cTASK), 8, MEMAREA_GWORK, 26)) cTASK;
    task->Create(4);
    flags = 0;
}

void MenuTactics_WORK::PreExec() {}
void MenuTactics_WORK::Exec() {}
// Until the list's sprite sets exist the entries are drawn as a plain list on a dark panel, the
// cursor's row lit.
void MenuTactics_WORK::Draw() {
    if (task == nullptr || task->IsEmpty() || count < 1 || count > PLATE_MAX) return;
    constexpr int kX = 300, kY = 130, kW = 252, kRow = 44, kLayer = 3851;
    disp_bmask(kLayer, 0x60000000u, kX, kY, kW, kRow * count + 16);
    for (int i = 0; i < count; i++) {
        const int y = kY + 8 + kRow * i;
        if (i == cursor && cursorShown) disp_bmask(kLayer + 1, 0x50FFD060u, kX + 6, y, kW - 12, kRow - 6);
        disp_zen_ot(MESSGet(1, entries[i].message), kX + 24, y + 6, 100, kLayer + 2);
    }
}

void MenuTactics_WORK::Term() {
    if (task == nullptr) return;
    MEMFree(task->entries);
    MEMFree(task);
    task = nullptr;
}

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
