// Route gates: a gate opens its roads once enough keys (roads opened from other maps) were gathered,
// else it is shown shut and the walker goes back the way it came.
#include <cmath>

#include "app/mess.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"

namespace {

constexpr f32 kPi = float(M_PI);
// close_up clears kOwn when it takes the gate off its cell, and Task_AskStopRoute sets it again
// once the gate is back. kHidden and kKeepHidden go on a road piece together.
constexpr u16 kHidden = 0x1, kKeepHidden = 0x200, kOwn = 0x4000;

Caravan_WORK* wk() { return gpCaravan_Work; }
cTASK* tasks() { return wk()->task; }

// The gate is looked up by the cell the walk leads to, not the one the character stands on.
// Without a character this gives (0, 0), which lies within the grid, so gate_marker then returns
// that corner's marker and not null.
void gate_cell(int* x, int* y) {
    const _PWORK* c = wk()->player;
    *x = c != nullptr ? c->crv_trg_cell[0] : 0;
    *y = c != nullptr ? c->crv_trg_cell[1] : 0;
}
Caravan_WORK::_MARKER* gate_marker() {
    int x, y;
    gate_cell(&x, &y);
    return x >= 0 && x < CARAVAN_GRID && y >= 0 && y < CARAVAN_GRID ? &wk()->marker[y][x] : nullptr;
}
_PDISP* gate_model() {
    Caravan_WORK::_MARKER* m = gate_marker();
    return m != nullptr ? m->holder : nullptr;
}
const CARAVAN_EVENT_DATA* gate_event() {
    int x, y;
    gate_cell(&x, &y);
    return caravan_cell_event(x, y);
}

// The gate keeps its pos[2] while it moves to the origin, where the camera looks at it from a yaw
// of -75 degrees. The task that ends the scene has to bring the map camera back.
void close_up() {
    if (_PDISP* g = gate_model()) {
        g->flag = u16(g->flag & ~kOwn);
        g->pos[0] = g->pos[1] = 0.0f;
        g->ang = kPi / 2;
    }
    klvwk.cam_trg[0] = klvwk.cam_trg[1] = 0.0f;
    klvwk.cam_trg[2] = 0.3f;
    klvwk.cam_yaw = -1.3089970f;
    klvwk.cam_pitch = 0.0f;
    klvwk.cam_dist = 12.0f;
    klvCamCalCam();
}

void gate_popup(int text_word) {
    const CARAVAN_EVENT_DATA* e = gate_event();
    const s32 text = e == nullptr ? 0 : text_word == 9 ? s32(e->text9) : s32(e->text10);
    caravan_popup_open(MESSGet(1, text), 0xD0);
    if (cPopup* p = static_cast<cPopup*>(wk()->popup)) p->set_window_pos_y(280);
    SNDSePlay(89, 128, 128);
}

void hand_map_back() {
    caravan_hand_back();
    caravan_map_music();
}

void scene_back() {
    Caravan_WORK* w = wk();
    if (w->player != nullptr) w->player->flag &= ~0x81u;
    disp_mdl(true);
}
void end_flags() {
    wk()->flag &= ~(CARAVAN_FLAG_CAPTURE | CARAVAN_FLAG_FIRST_VISIT);
    caravan_popup_close();
}
void mask() { disp_bmask(2, 0x40000000, 0, 0, 852, 480); }

}  // namespace

void Task_DispOpenRoute(int phase, void*) {
    Caravan_WORK* w = wk();
    _PDISP* g = gate_model();
    if (phase == TASK_PHASE_START) {
        close_up();
        if (g != nullptr) {
            if (g->anm != nullptr) pa_set_anm(g->anm, 1);
            klvEffCreate("EVT_DOOR_UNLOCK", g->ang, g->pos);
        }
        SNDSePlay(340, 128, 128);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    mask();
    // The scene holds until the opening animation has a bit of 0x3 set; a gate without model or
    // animation goes on at once. The rest of this call still runs after the Pop, and that is where
    // the roads are opened.
    if (g != nullptr && g->anm != nullptr && !(g->anm->flag & 0x3)) return;
    tasks()->Pop(false);
    int x, y;
    gate_cell(&x, &y);
    const CARAVAN_CELL* cell = caravan_cell(x, y);
    // A missing cell gives 0, which opens nothing, because the loop below stops at the first
    // record with key 0.
    const s32 value = cell != nullptr ? s32(cell->value) : 0;
    SV_CARAVAN& sv = caravan_sv();
    // The loop goes on after a match, since several roads can carry the same key.
    for (CARAVAN_ROAD_SETTING_DATA* r = w->road; r != nullptr && s32(r->key) != 0; r++) {
        if (s32(r->key) != value) continue;
        set_enable_route(r, true);
        // Bit 0 stands for a road that isn't saved, and the limit of 32 keeps the shift inside the
        // word: bit 5 adds 0x20 to opened_route.
        if (s32(r->type) == 2 && s32(r->bit) != 0 && s32(r->bit) < 32) sv.opened_route = u32(sv.opened_route) | (1u << s32(r->bit));
        if (Caravan_WORK::_MARKER* m = gate_marker())
            if (_PDISP* piece = m->event_route[s32(r->dir) & 7]) piece->flag = u16(piece->flag | kHidden | kKeepHidden);
    }
}

void Task_AskOpenRoute(int phase, void*) {
    Caravan_WORK* w = wk();
    switch (phase) {
    case TASK_PHASE_START: gate_popup(10); break;
    case TASK_PHASE_EXEC:
        if (caravan_popup_done()) {
            tasks()->Pop(false);
            w->flag |= CARAVAN_FLAG_ROUTE_CHANGED;
            // The task pushed last runs first, so the turn comes before the stop.
            tasks()->Push(Task_StopPlayer, nullptr);
            tasks()->Push(Task_TurnMovePlayer, nullptr);
            hand_map_back();
        }
        mask();
        break;
    case TASK_PHASE_END: {
        scene_back();
        int x, y;
        gate_cell(&x, &y);
        pdisp_to_joint(x, y);
        caravan_set_cleared(w->map, x + CARAVAN_GRID * y);
        set_target_marker();
        caravan_map_camera();
        end_flags();
        break;
    }
    default: break;
    }
}

void Task_AskStopRoute(int phase, void*) {
    Caravan_WORK* w = wk();
    _PWORK* c = w->player;
    switch (phase) {
    case TASK_PHASE_START:
        // On a first visit the character is put on the gate's cell at once, with position, cell
        // and direction agreeing, before the popup opens.
        if ((w->flag & CARAVAN_FLAG_FIRST_VISIT) && c != nullptr) {
            c->pos[0] = c->crv_trg[0], c->pos[1] = c->crv_trg[1];
            c->crv_cell[0] = c->crv_trg_cell[0], c->crv_cell[1] = c->crv_trg_cell[1];
            c->crv_dir = w->move_dir;
            set_anm(c, 0, 1, 0);
        }
        close_up();
        gate_popup(9);
        break;
    case TASK_PHASE_EXEC:
        if (caravan_popup_done()) {
            tasks()->Pop(false);
            caravan_turn_back();
            hand_map_back();
        }
        mask();
        break;
    case TASK_PHASE_END: {
        scene_back();
        caravan_map_camera();
        int x, y;
        gate_cell(&x, &y);
        // caravan_map_camera has to run before this, because the gate's angle is taken from
        // cam_yaw, which close_up had overwritten.
        if (_PDISP* g = gate_model()) {
            caravan_cell_pos(x, y, g->pos);  // a missing node is reported and leaves it
            g->ang = klvCalRegularAng(kPi + klvwk.cam_yaw);
            g->flag = u16(g->flag | kOwn);
        }
        end_flags();
        break;
    }
    default: break;
    }
}
