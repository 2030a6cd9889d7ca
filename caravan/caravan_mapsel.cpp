// The map select from the in-map menu: a carousel of the three maps turned left and right; OK on
// another map saves the journey and starts the program again there.
#include "app/file.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/SprAnim.h"
#include "ui/TitleBar.h"

namespace {

// Slots of the one carousel sprite. kIdle holds the looping picture. The other slots play once: a
// task starts its slot in START, waits on ended() in EXEC and closes it with end().
enum : int { kIdle, kTurnL, kTurnR, kDecide, kOpen, kClose };
constexpr int kLayer = 0xF15, kDecideLayer = 0xF16;
constexpr u32 kOnce = 0x50, kLoop = 0x48;
constexpr int kShift43 = 106;

Caravan_WORK* wk() { return gpCaravan_Work; }
CSprAnim* carousel() { return wk()->spr[CARAVAN_SPR_MAPSEL]; }
SSA::MAP_SELECT::CSetCallback* chosen() { return wk()->cb.pMapSelect; }

// Each slot gets the same callback object, so the animations all draw from one nMap. Without a
// carousel nothing plays and ended() returns true, so a task waiting on a slot can't hang.
void play(int slot, int layer, u32 flags) {
    if (CSprAnim* p = carousel()) p->PlaySsa(slot, layer, 0, 0, flags, chosen());
}
void end(int slot) {
    if (CSprAnim* p = carousel()) p->EndSsa(slot);
}
bool ended(int slot) { return carousel() == nullptr || carousel()->SlotEnded(slot); }
int chosen_map() { return chosen() != nullptr ? chosen()->nMap : caravan_cur_map(); }

// A map number brought into 1-3.
int wrap_map(int n) {
    while (n > 3) n -= 3;
    while (n < 1) n += 3;
    // From map 1 a step of -1 gives 0 and comes back as 3; from map 3 a step of 1 gives 4 and
    // comes back as 1.
    return n;
}

void turn(int phase, int slot, int step) {
    switch (phase) {
    case TASK_PHASE_START:
        end(kIdle);
        play(slot, kLayer, kOnce);
        SNDSeSysCLICK(-1);
        break;
    case TASK_PHASE_EXEC:
        if (ended(slot)) wk()->task->Pop(false);
        break;
    case TASK_PHASE_END:
        end(slot);
        // nMap keeps the old map while the turn plays and steps only here, before the idle loop
        // restarts. Stepping it in START would put the wrong maps on the turning pictures.
        if (chosen() != nullptr) chosen()->nMap = wrap_map(chosen()->nMap + step);
        play(kIdle, kLayer, kLoop);
        break;
    default: break;
    }
}

}  // namespace

void Task_SelectMapIn(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        play(kOpen, kLayer, kOnce);
        if (chosen() != nullptr) chosen()->nMap = caravan_cur_map();
        TitleBar_setOt(kLayer);
        TitleBar_Start(wk()->ui_tex, 0, 0);
        caravan_set_help(2813);
        return;
    }
    // Both the title bar and the opening animation must be done before the idle loop takes over.
    if (phase != TASK_PHASE_EXEC || !TitleBar_IsDisp() || !ended(kOpen)) return;
    wk()->task->Pop(false);
    end(kOpen);
    play(kIdle, kLayer, kLoop);
}

void Task_SelectMap(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    Caravan_WORK* w = wk();
    const KLV_PAD* p = caravan_main_pad();
    const u32 dirs = p->repeat | p->stick_repeat;
    // One command is taken per call: left wins over right, a direction over OK, and OK over
    // Cancel.
    if (dirs & PAD_LEFT) {
        w->task->Push(Task_SelectMapL, nullptr);
    } else if (dirs & PAD_RIGHT) {
        w->task->Push(Task_SelectMapR, nullptr);
    } else if (IsButtonPushed_OK(0)) {
        if (chosen_map() != caravan_cur_map()) w->task->Push(Task_SelectMapDecide, nullptr);
        else SNDSeSysBAD(-1);
    } else if (IsButtonPushed_Cancel(0)) {
        w->task->Pop(true);
        // Task_SelectMapOut is pushed last and so runs first, then Task_MenuIn, whose argument 1
        // makes it also bring back the interface.
        w->task->Push(Task_MenuIn, reinterpret_cast<void*>(1));
        w->task->Push(Task_SelectMapOut, nullptr);
        SNDSeSysCANCEL(-1);
    }
}

void Task_SelectMapL(int phase, void*) { turn(phase, kTurnL, -1); }
void Task_SelectMapR(int phase, void*) { turn(phase, kTurnR, 1); }

void Task_SelectMapDecide(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        play(kDecide, kDecideLayer, kOnce);
        SNDSeSysOK(-1);
        return;
    }
    if (phase != TASK_PHASE_EXEC || !ended(kDecide)) return;
    int x, y;
    caravan_player_cell(&x, &y);
    SV_CARAVAN& sv = caravan_sv();
    // The character's cell is stored for the map being left, w->map, and not for the chosen one;
    // maps count from 1 and the arrays from 0.
    const int m = w->map - 1;
    sv.cell[m][0] = s8(x);
    sv.cell[m][1] = s8(y);
    sv.map_flags[m] = u32(sv.map_flags[m]) | CARAVAN_MAP_POS_VALID;
    end(kDecide);
    // run as save, fade-out, change: pushed the other way round
    w->task->Push(Task_SelectMapChangeMap, nullptr);
    app_wk.fadeout_frames = 60;
    w->task->Push(Task_FadeOut, w->task);
    w->task->Push(Task_SaveCaravan, nullptr);
}

void Task_SelectMapChangeMap(int phase, void*) {
    if (phase != TASK_PHASE_START) return;
    // nMap is read only now, so the carousel's callback must last through the save and the fade.
    // Without it the current map is written back.
    caravan_sv().cur_map = u8(chosen_map());
    MCHGSet(492, 0, 11);
}

void Task_SelectMapOut(int phase, void*) {
    Caravan_WORK* w = wk();
    switch (phase) {
    case TASK_PHASE_START:
        end(kIdle);
        play(kClose, kLayer, kOnce);
        TitleBar_Hide(false);
        break;
    case TASK_PHASE_EXEC:
        if (!TitleBar_IsDisp() && ended(kClose)) {
            w->task->Pop(false);
            end(kClose);
        }
        break;
    case TASK_PHASE_END:
        // Bit 0x1 is the one play_marker_cb() tests, so the mark over the character can be drawn
        // again.
        if (w->player != nullptr) w->player->flag &= ~0x81u;
        disp_mdl(true);
        w->flag &= ~CARAVAN_FLAG_CAPTURE;
        MenuCsrPointer_Recover(0);
        play_marker_effect();
        if (w->player != nullptr) disp_target_route(w->player->crv_cell[0], w->player->crv_cell[1]);
        break;
    default: break;
    }
}

int SSA::MAP_SELECT::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                                    f32 alpha, PRIM_SPR* prim) {
    const Caravan_WORK* w = wk();
    if (ud == nullptr || prim == nullptr || w == nullptr) return 0;
    // The layout's rectangle fields carry a command number and two arguments. Returning 0 lets the
    // part be drawn, 1 drops it.
    const int id = ud->lRect[0], a = ud->lRect[1], b = ud->lRect[2];
    const int shift = klvwk.wide == 0 ? kShift43 : 0;
    switch (id) {
    case 0: {
        const int n = wrap_map(nMap + b);
        prim->tex = s16(w->mapsel_tex[a == 0 ? 0 : 1][n - 1]);
        // the map the caravan stands on is shown darkened
        if (n == caravan_cur_map()) prim->col = (prim->col & 0xFF000000u) | 0x404040u;
        return 0;
    }
    case 1: {
        const int n = wrap_map(nMap + a);
        // For map 2 the cut is 1 when b is 0 and 4 otherwise: two runs of three.
        const int cut = b == 0 ? n - 1 : n + 2;
        PRIM_SPR q = *prim;
        if (w->mapsel_cut != nullptr) set_tcut_to_uv(&w->mapsel_cut[cut], &q, 0);
        q.attr &= ~0x180u;
        q.pos[0][0] = s16(q.pos[0][0] - shift * 16);
        klvSetSprt(&q);
        return 1;
    }
    case 2: {
        const s32 v = caravan_param((1976 + nMap) * 4);
        // The two kinds complement each other: with v = 3, parts with a = 0 show for b of 4 and
        // up, the others for b up to 3.
        const bool hidden = a == 0 ? v >= b : v < b;
        return hidden ? 1 : 0;
    }
    case 3:
        ZENSetCAlpha(u8(int(alpha * 128.0f) & 0xFF));
        disp_zen_ot(MESSGet(1, 2840 + nMap), int(x / 16) - shift, int(y / 16), 100, kDecideLayer);
        ZENResCAlpha();
        return 1;
    default: return 0;
    }
}
