// Easy mode switched from the in-map menu, and the journey saved from the menu or the map.
#include <cstdint>

#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/SprAnim.h"

namespace {

constexpr int kPopupLayer = 3869;
constexpr s32 kPanelAside = -736;  // the points panel pushed 46 pixels left, 1/16 pixel
constexpr u32 kEasyBit = 0x2;

Caravan_WORK* wk() { return gpCaravan_Work; }

// Changes only the easy mode bit; the user's other settings in the same word are kept.
void set_easy(bool on) {
    const u32 f = u32(g_Savedata_Usr.flag);
    g_Savedata_Usr.flag = on ? f | kEasyBit : f & ~kEasyBit;
}
void panel_offset(s32 v) {
    if (SSA::INFO::CSetCallback* cb = wk()->cb.pInfo) cb->nOffsetX = v;
}

void easy_start(int message, int slot) {
    Caravan_WORK* w = wk();
    caravan_question(MESSGet(1, message), 1, kPopupLayer, 0, 0x10);
    if (CSprAnim* main = w->spr[CARAVAN_SPR_MAIN]) main->PlaySsa(slot, 3862, 0, 0, 0x40, w->cb.pNext);
    MenuCsrPointer_Disable(0);
    caravan_set_help(2623);
}

// Runs the popup and follows the slot's animation with the panel; true once both are done.
bool easy_exec(int slot, bool on) {
    Caravan_WORK* w = wk();
    // The popup pointer is cleared after the answer, so a closed question is not asked for its
    // answer again while the animation still runs.
    if (w->popup != nullptr && caravan_question_answer() != 0) {
        w->popup = nullptr;
        w->flag &= ~CARAVAN_FLAG_POPUP;
    }
    CSprAnim* main = w->spr[CARAVAN_SPR_MAIN];
    // A missing player counts as finished, so the task cannot wait forever.
    const bool playing = main != nullptr && !main->SlotEnded(slot);
    if (playing) {
        // not yet started (time -1) it stands at its first frame
        const SSA_PLAYSLOT& p = main->pstPlay[slot];
        const int frame = p.lTime < 0 ? 0 : p.lTime / 32, end = p.lEndTime / 32;
        // Switching on takes effect on the last frame, when the panel has reached its place.
        if (on && p.lTime >= 0 && end > 0 && frame + 1 >= end) {
            set_easy(true);
            panel_offset(kPanelAside);
        } else if (end > 0) {
            const f32 t = f32(frame) / f32(end);
            // At frame 10 of 20 the panel stands at -23 pixels, stored as -368. The cast comes
            // before the multiplication, so it moves by whole pixels. Switching off runs the same
            // way backwards, from -46 to 0.
            panel_offset(s32(-46.0f * (on ? t : 1.0f - t)) * 16);
        }
    } else {
        // a player that shows nothing still leaves the switch where it belongs
        if (on) set_easy(true);
        panel_offset(on ? kPanelAside : 0);
    }
    return !playing && w->popup == nullptr;
}

void easy_end() {
    MenuCsrPointer_Use(0, true);
    MenuCsrPointer_Show(0, true);
    caravan_set_help(caravan_map_help(true));
    gwork_pop();
}

}  // namespace

void Task_EasyModeOn(int phase, void*) {
    if (phase == TASK_PHASE_START) easy_start(2769, 10);
    else if (phase == TASK_PHASE_EXEC && easy_exec(10, true)) wk()->task->Pop(false);
    else if (phase == TASK_PHASE_END) easy_end();
}

void Task_EasyModeOff(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        // Switching off takes effect at once, while switching on waits for the animation in
        // easy_exec.
        set_easy(false);
        easy_start(2770, 11);
    } else if (phase == TASK_PHASE_EXEC && easy_exec(11, false)) {
        wk()->task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        easy_end();
    }
}

// Asks whether to save. Answer 1 goes on to Task_SaveCaravan; any other answer returns to the
// caller's help text.
void Task_AskSaveCaravan(int phase, void* work) {
    Caravan_WORK* w = wk();
    // The work argument carries a help text number and not an address; 0 means there is none to
    // restore.
    const int help = int(reinterpret_cast<intptr_t>(work));
    switch (phase) {
    case TASK_PHASE_START:
        caravan_question(MESSGet(1, 737), 2, kPopupLayer, 0, 0);
        SNDSeSysOK(-1);
        caravan_set_help(2531);
        break;
    case TASK_PHASE_EXEC: {
        const int answer = caravan_question_answer();
        if (answer == 0) return;
        if (answer == 1) {
            w->task->Pop(true);
            HelpBar_Hide();
            // The question is popped before the save is pushed, so the save takes its place on the
            // stack. It gets the same help number and restores the text when it is done.
            w->task->Push(Task_SaveCaravan, work);
        } else {
            w->task->Pop(false);
            if (help != 0) caravan_set_help(help);
        }
        break;
    }
    case TASK_PHASE_END: caravan_question_close(); break;
    default: break;
    }
}

// Writes the character's cell into the save data, starts the saving, and stays on the stack until
// that has finished.
void Task_SaveCaravan(int phase, void* work) {
    Caravan_WORK* w = wk();
    const int help = int(reinterpret_cast<intptr_t>(work));
    switch (phase) {
    case TASK_PHASE_START: {
        int x, y;
        caravan_player_cell(&x, &y);
        SV_CARAVAN& sv = caravan_sv();
        const int m = caravan_cur_map() - 1;
        sv.cell[m][0] = s8(x);
        sv.cell[m][1] = s8(y);
        // place_player uses the stored cell on a plain entry only with this bit set; without it
        // the character would begin at the start point. Cell and bit are set before the saving
        // starts so that they are part of it.
        sv.map_flags[m] = u32(sv.map_flags[m]) | CARAVAN_MAP_POS_VALID;
        SavingInfo_Start(0);
        break;
    }
    case TASK_PHASE_EXEC:
        if (!SavingInfo_IsExec()) w->task->Pop(false);
        break;
    case TASK_PHASE_END:
        if (help != 0) caravan_set_help(help);
        break;
    default: break;
    }
}
