// Leaving the map on the user's word: a map-jump cell's question, which restarts the program on
// the target map, and the question before the way back to the club room, which saves first.
#include <cstdio>
#include <new>

#include "app/debug.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/savedata.h"
#include "app/work.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "clubroom/clubroom_event_manager.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/Popup.h"

namespace {

// Puts yes/no questions in a popup and acts on the answer from tasks driven by phase: START opens
// the popup, EXEC polls it until there is an answer, END releases it. The popup pointer and its
// flag sit in the shared Caravan_WORK, so there is room for one question at a time. A yes writes
// the map or cell into the save record before the task stack is emptied or refilled.
constexpr int kPopupLayer = 0xF1D;
constexpr int kYes = 2528, kNo = 2529;

Caravan_WORK* wk() { return gpCaravan_Work; }

}  // namespace

cPopup* caravan_popup_new(int lines, int layer) {
    Caravan_WORK* w = wk();
    // This push is undone by the pop in caravan_question_close, so every popup made here must be
    // closed there.
    gwork_push();
    void* mem = gwork_alloc(sizeof(cPopup) + cPopup::mem_size(lines), 16);
    if (mem == nullptr) app_err_prt("caravan question gwork_alloc error\n");
    cPopup* p = new (mem) cPopup();
    p->alloc_mem(static_cast<u8*>(mem) + ((sizeof(cPopup) + 15) & ~size_t(15)), lines, layer);
    w->popup = p;
    w->flag |= CARAVAN_FLAG_POPUP;
    return p;
}

cPopup* caravan_question(const char* text, int choices, int layer, int cursor, u16 flags) {
    cPopup* p = caravan_popup_new(1 + choices, layer);
    // Item 0 is the question itself, so yes is item 1, the id caravan_question_answer tests for.
    p->add_item(0, text, 0);
    p->add_item(1, kYes, POPUP_CHOICE);
    if (choices > 1) p->add_item(2, kNo, POPUP_CHOICE);
    p->open(cursor, flags);
    return p;
}

// Returns 0 while the popup still waits, 1 for yes, and 2 for no, a negative result or no popup at
// all, so a caller never waits on a missing popup.
int caravan_question_answer() {
    cPopup* p = static_cast<cPopup*>(wk()->popup);
    if (p == nullptr) return 2;
    const int r = p->exec(0);
    if (r == 0) return 0;
    return r > 0 && p->nDecideId == 1 ? 1 : 2;
}

void caravan_question_close() {
    Caravan_WORK* w = wk();
    // Without this check a second close would pop a gwork level this popup did not push.
    if (w->popup == nullptr) return;
    w->popup = nullptr;
    w->flag &= ~CARAVAN_FLAG_POPUP;
    gwork_pop();
}

namespace {

// The character's cell kept as the current map's saved marker cell.
void keep_cell() {
    int x, y;
    caravan_player_cell(&x, &y);
    SV_CARAVAN& sv = caravan_sv();
    // Maps count from 1 and the array from 0: map 3 uses row 2.
    const int m = wk()->map - 1;
    sv.cell[m][0] = s8(x);
    sv.cell[m][1] = s8(y);
}
void set_pos_valid(int map) {
    SV_CARAVAN& sv = caravan_sv();
    sv.map_flags[map - 1] = u32(sv.map_flags[map - 1]) | CARAVAN_MAP_POS_VALID;
}

const CARAVAN_EVENT_DATA* jump_event() {
    int x, y;
    caravan_player_cell(&x, &y);
    return caravan_cell_event(x, y);
}

}  // namespace

void Task_AskJumpMap(int phase, void*) {
    Caravan_WORK* w = wk();
    // Looked up again in each phase, so the answer relies on the character still standing on the
    // same cell.
    const CARAVAN_EVENT_DATA* e = jump_event();
    // 0 means no event and fails the 1 to 3 tests below.
    const int target = e != nullptr ? s32(e->arg3) : 0;
    switch (phase) {
    case TASK_PHASE_START: {
        const char* name = w->bg != nullptr && target >= 1 && target <= 3 ? MESSGet(1, s32(w->bg[target].name_text)) : "";
        char text[256];
        // "%sへ#R移動(いどう)しますか？" in the game's text encoding
        std::snprintf(text, sizeof text, "%s\x82\xD6#R\x88\xDA\x93\xAE(\x82\xA2\x82\xC7\x82\xA4)\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48", name);
        caravan_question(text, 2, kPopupLayer, 0, 0);
        caravan_rollover_end();
        w->flag &= ~(CARAVAN_FLAG_MENU | CARAVAN_FLAG_ROLLOVER);
        // Stored before the answer, so a no keeps the cell as well.
        keep_cell();
        break;
    }
    case TASK_PHASE_EXEC: {
        const int answer = caravan_question_answer();
        if (answer == 0) return;
        w->task->Pop(false);
        if (answer == 1 && target >= 1 && target <= 3) {
            SV_CARAVAN& sv = caravan_sv();
            sv.cur_map = u8(target);
            sv.jump_target = u8(s32(e->arg4));
            set_pos_valid(target);
            // an empty stack hands the next frame to the program's select step, which jumps
            w->task->Clear();
        }
        break;
    }
    case TASK_PHASE_END: caravan_question_close(); break;
    default: break;
    }
}

void Task_AskReturnBST(int phase, void* work) {
    Caravan_WORK* w = wk();
    // The work argument is a tag, not an address: only the value 2 means from the map.
    const bool from_map = work == reinterpret_cast<void*>(2);
    switch (phase) {
    case TASK_PHASE_START:
        caravan_question(MESSGet(1, 2565), 2, kPopupLayer, 0, 0);
        caravan_rollover_end();
        w->flag &= ~(CARAVAN_FLAG_MENU | CARAVAN_FLAG_ROLLOVER);
        MenuCsrPointer_Disable(0);
        HelpBar_SetTextID(2622);
        break;
    case TASK_PHASE_EXEC: {
        const int answer = caravan_question_answer();
        if (answer == 0) return;
        w->task->Pop(false);
        if (answer == 1) {
            HelpBar_Hide();
            // Cell and flag must be in the save record before the save task pushed below runs.
            keep_cell();
            set_pos_valid(w->map);
            w->task->Push(Task_ReturnBST, work);
            // Pushed last, so it runs before Task_ReturnBST beneath it.
            w->task->Push(Task_SaveCaravan, nullptr);
        } else {
            // Replaces the question's help text set in START.
            caravan_set_help(caravan_map_help(!from_map));
        }
        break;
    }
    case TASK_PHASE_END:
        caravan_question_close();
        MenuCsrPointer_Recover(0);
        break;
    default: break;
    }
}

void Task_ReturnBST(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) MCHGSet(4, ClubroomEventManager::getMapLabel(), 15);
}
