// What a cleared cell changes on the map before the user gets it back: the roads it opens, one
// after the other with the camera on each, a road it opened on another map, and a team that
// appears once the cells it waits for are cleared.
#include <cmath>
#include <cstdio>
#include <new>

#include "app/appli.h"
#include "app/debug.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "ui/ClubroomComment.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"

namespace {

constexpr f32 kPi = float(M_PI);
// kHidden is contained in kHiddenKept, so clearing kHiddenKept always drops both bits, while a
// test against kHidden alone also finds pieces hidden with the wider mask.
constexpr u16 kHidden = 0x1, kHiddenKept = 0x201;

Caravan_WORK* wk() { return gpCaravan_Work; }
cTASK* tasks() { return wk()->task; }
bool inside(int x, int y) { return x >= 0 && x < CARAVAN_GRID && y >= 0 && y < CARAVAN_GRID; }

// The first cell holding a value (false when none does).
bool cell_of(s32 value, int* x, int* y) {
    // The scan goes row by row, so among duplicates the lowest y wins, then the lowest x. When
    // nothing matches, x and y are left untouched; callers must test the result before they use
    // them.
    for (int cy = 0; cy < CARAVAN_GRID; cy++)
        for (int cx = 0; cx < CARAVAN_GRID; cx++)
            if (s32(caravan_cell(cx, cy)->value) == value) {
                *x = cx, *y = cy;
                return true;
            }
    return false;
}
bool cleared(int x, int y) { return caravan_is_cleared(wk()->map, x + CARAVAN_GRID * y); }
// A value that no cell of this map holds counts as not cleared, so an appearing team that waits
// for it stays away.
bool value_cleared(s32 value) {
    int x, y;
    return cell_of(value, &x, &y) && cleared(x, y);
}

void player_cell(int* x, int* y) { caravan_player_cell(x, y); }
const CARAVAN_EVENT_DATA* player_event() {
    int x, y;
    player_cell(&x, &y);
    return caravan_cell_event(x, y);
}
bool match_or_duel(const CARAVAN_EVENT_DATA* e) {
    return e != nullptr && (s32(e->kind) == CARAVAN_EV_MATCH || s32(e->kind) == CARAVAN_EV_DUEL);
}

void glide_to(f32 x, f32 y) {
    Caravan_WORK* w = wk();
    tasks()->Push(Task_AdjustCamera, nullptr);
    w->req_trg[0] = x, w->req_trg[1] = y;
}
void glide_home() {
    // Without a player the goal is the camera's present target, so the glide has no distance to
    // cover.
    const _PWORK* p = wk()->player;
    glide_to(p != nullptr ? p->pos[0] : klvwk.cam_trg[0], p != nullptr ? p->pos[1] : klvwk.cam_trg[1]);
}


// The road's start cell still shows neither its piece nor its highlight.
bool road_unseen(const CARAVAN_ROAD_SETTING_DATA* r) {
    int x, y;
    // Both the piece and its arrow must exist and be hidden. A missing model counts as seen, which
    // keeps Task_SetInitDispRoute from choosing a road it could not show.
    if (!cell_of(r->key, &x, &y)) return false;
    const Caravan_WORK::_MARKER& m = wk()->marker[y][x];
    const int d = s32(r->dir) & 7;
    auto hid = [](const _PDISP* p) { return p != nullptr && (p->flag & kHidden); };
    return hid(m.route[d]) && hid(m.arrow[d]);
}

// Where the camera looks at a road: its view cell's marker, else the middle of the road.
void road_view(const CARAVAN_ROAD_SETTING_DATA* r, f32* x, f32* y) {
    Caravan_WORK* w = wk();
    int cx, cy;
    // Only a type 1 road with a non-zero third requirement names a view cell. If that cell or its
    // model is missing, the code falls through to the road's middle, and from there to the
    // unchanged camera target.
    if (s32(r->type) == 1 && s32(r->req[2]) != 0 && cell_of(r->req[2], &cx, &cy) && w->marker[cy][cx].mdl != nullptr) {
        *x = w->marker[cy][cx].mdl->pos[0], *y = w->marker[cy][cx].mdl->pos[1];
        return;
    }
    *x = klvwk.cam_trg[0], *y = klvwk.cam_trg[1];
    if (!cell_of(r->key, &cx, &cy)) return;
    const int d = s32(r->dir) & 7;
    const _PDISP* p = w->marker[cy][cx].route[d];
    if (p == nullptr) return;
    const bool diagonal = d & 1;
    // Half the road's length in world units. Odd directions are diagonals, whose steps are longer
    // by the root of 2: a length of 2 gives h = 1 spacing on a straight road and about 1.41 on a
    // diagonal one.
    const f32 h = 0.5f * f32(get_route_length(cx, cy, d, false)) * w->spacing * (diagonal ? std::sqrt(2.0f) : 1.0f);
    // Diagonal pieces carry an extra eighth turn in their angle, which is taken off first. Angle 0
    // then leads towards +y and a quarter turn towards -x, as the sine and cosine below apply it.
    const f32 a = p->ang - (diagonal ? kPi / 4 : 0.0f);
    *x = p->pos[0] - h * std::sin(a);
    *y = p->pos[1] + h * std::cos(a);
}

// The idle poses once the other-map check is over; the opponent keeps its pose a while.
void settle_poses() {
    Caravan_WORK* w = wk();
    if (w->player != nullptr) set_anm(w->player, 0, 8, 0);
    // The old guide is dropped before the early returns, so a cell without a character or without
    // an opponent leaves none behind.
    w->guide = nullptr;
    w->guide_time = 0.0f;
    int x, y;
    player_cell(&x, &y);
    if (!inside(x, y)) return;
    _PWORK* c = w->marker[y][x].chara;
    if (c == nullptr) return;
    if (match_or_duel(caravan_cell_event(x, y))) {
        w->guide = c;
        w->guide_time = 9600.0f;
    } else {
        set_anm(c, 0, 8, 0);
    }
}

// The gate a road of the other kinds passes, opened with it.
void open_gate(const CARAVAN_ROAD_SETTING_DATA* r) {
    Caravan_WORK* w = wk();
    int x, y;
    // A gate that is already cleared is left alone, so its sound and its change of model come only
    // once.
    if (!cell_of(r->key, &x, &y) || cleared(x, y)) return;
    const CARAVAN_EVENT_DATA* e = caravan_cell_event(x, y);
    if (e == nullptr || s32(e->kind) != CARAVAN_EV_OTHER || s32(e->sub) != CARAVAN_SUB_GATE) return;
    pdisp_to_joint(x, y);
    caravan_set_cleared(w->map, x + CARAVAN_GRID * y);
    set_target_marker();
    // Only the first road listed for this key loses its event piece. A zero key ends the table,
    // and the null test covers a map without one.
    for (const CARAVAN_ROAD_SETTING_DATA* q = w->road; q != nullptr && s32(q->key) != 0; q++)
        if (s32(q->key) == s32(r->key)) {
            if (_PDISP* piece = w->marker[y][x].event_route[s32(q->dir) & 7]) piece->flag |= kHiddenKept;
            break;
        }
    SNDSePlay(321, 128, 128);
}

}  // namespace

// A popup of one text line and the closing line.
void caravan_popup_open(const char* text, u16 flags) {
    Caravan_WORK* w = wk();
    // This push is matched by the pop in caravan_popup_close, so each opened popup needs exactly
    // one close, and work memory taken in between goes back with it.
    gwork_push();
    void* mem = gwork_alloc(sizeof(cPopup) + cPopup::mem_size(2), 16);
    if (mem == nullptr) app_err_prt("caravan popup gwork_alloc error\n");
    cPopup* p = new (mem) cPopup();
    p->alloc_mem(static_cast<u8*>(mem) + ((sizeof(cPopup) + 15) & ~size_t(15)), 2, 3869);
    p->add_item(0, text, 0);
    p->add_item(1, 2528, POPUP_CHOICE);
    p->open(0, flags);
    w->popup = p;
    w->flag |= CARAVAN_FLAG_POPUP;
    caravan_rollover_end();
}
// Each call also advances the popup, so a waiting task calls it once per step. Having no popup
// counts as done, so that the task cannot wait for ever.
bool caravan_popup_done() {
    cPopup* p = static_cast<cPopup*>(wk()->popup);
    return p == nullptr || p->exec(0) != 0;
}
// The pointer and the draw flag go before the memory is released, since MenuCaravan_Draw uses
// both. The null test makes a second close harmless: it would otherwise pop a level that is not
// the popup's.
void caravan_popup_close() {
    Caravan_WORK* w = wk();
    if (w->popup == nullptr) return;
    w->popup = nullptr;
    w->flag &= ~CARAVAN_FLAG_POPUP;
    gwork_pop();
}

// ---- The roads of this map ----

void Task_SetInitDispRoute(int phase, void* work) {
    // This task stays on the stack while it works through the roads. Each round pushes one road
    // with its glide; once they are done it runs again and searches on from step_road.
    // CARAVAN_FLAG_ROUTE_INIT records that at least one road was shown, so the background changes
    // once and the closing popup appears only when there was something to show.
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        w->step_road = static_cast<CARAVAN_ROAD_SETTING_DATA*>(work);
        w->flag &= ~CARAVAN_FLAG_ROUTE_INIT;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    int x, y;
    player_cell(&x, &y);
    CARAVAN_ROAD_SETTING_DATA* r = nullptr;
    if (inside(x, y) && cleared(x, y)) {
        r = get_roaddata_req(caravan_cell(x, y)->value, 0, w->step_road);
        // The first road found that is already visible ends the search, so returning to an old
        // cell does not replay its roads.
        if (r != nullptr && !road_unseen(r)) r = nullptr;
    }
    if (r != nullptr) {
        w->step_road = r;
        tasks()->Push(Task_InitDispRoute, r);
        f32 vx, vy;
        road_view(r, &vx, &vy);
        glide_to(vx, vy);
        if (!(w->flag & CARAVAN_FLAG_ROUTE_INIT)) caravan_bg_colour(2, 2.0f);
        w->flag |= CARAVAN_FLAG_ROUTE_INIT;
        return;
    }
    // The stack runs in reverse order of the pushes: the glide home, the popup about the new
    // roads, the check of the other maps and finally the appearing team. If no road was shown, the
    // first two are left out.
    tasks()->Pop(true);
    tasks()->Push(Task_ChkAppearTeam, nullptr);
    tasks()->Push(Task_SetOtherMapRoute, nullptr);
    if (w->flag & CARAVAN_FLAG_ROUTE_INIT) {
        w->flag &= ~CARAVAN_FLAG_ROUTE_INIT;
        tasks()->Push(Task_ChkDispRoute, nullptr);
        glide_home();
        caravan_bg_colour(1, 2.0f);
    }
}

void Task_InitDispRoute(int phase, void* work) {
    Caravan_WORK* w = wk();
    CARAVAN_ROAD_SETTING_DATA* r = static_cast<CARAVAN_ROAD_SETTING_DATA*>(work);
    if (phase == TASK_PHASE_START) {
        w->step_timer = 1920.0f;
        const s32 bit = r != nullptr ? s32(r->bit) : 0;
        // Only bits 1 to 31 are recorded, which also keeps the shift within 32 bits; bit 5, for
        // example, sets 0x20. The save is updated at the start, before the road becomes visible.
        if (r != nullptr && s32(r->type) == 2 && bit > 0 && bit < 32)
            caravan_sv().opened_route = u32(caravan_sv().opened_route) | 1u << bit;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (w->step_timer <= 0.0f || r == nullptr) {
        tasks()->Pop(false);
        return;
    }
    // The timer starts at 1920, so the road opens after 480 units and the remaining 1440 leave it
    // in view. The call is repeated on each later step, and the work below is done only when it
    // returns non-zero.
    if (w->step_timer <= 1440.0f && set_enable_route(r, true) != 0) {
        if (s32(r->type) == 1) {
            // Roads that directly follow in the table and share the same non-zero third
            // requirement open together. With requirements 7, 7, 7, 9 from r on, the next two open
            // as well and step_road ends on the third, where the next search takes up. Members of
            // a group must therefore be adjacent.
            for (CARAVAN_ROAD_SETTING_DATA* q = r + 1; s32(r->req[2]) != 0 && s32(q->key) != 0 && s32(q->req[2]) == s32(r->req[2]); q++) {
                set_enable_route(q, false);
                w->step_road = q;
            }
        } else {
            open_gate(r);
        }
    }
    w->step_timer -= klvwk.frame_step_f;
}

void Task_ChkDispRoute(int phase, void*) {
    switch (phase) {
    case TASK_PHASE_START:
        caravan_popup_open(MESSGet(1, 2595), 0x90);
        SNDSePlay(89, 128, 128);
        break;
    case TASK_PHASE_EXEC:
        if (caravan_popup_done()) tasks()->Pop(false);
        break;
    case TASK_PHASE_END: caravan_popup_close(); break;
    default: break;
    }
}

// ---- A road opened on another map ----

void Task_SetOtherMapRoute(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        // The step holds the number of the map being searched, from 1 to 3 without the current
        // one. On map 2 it takes 1, then skips to 3, and 4 ends the loop; on map 1 it takes 2 and
        // 3.
        w->step = u8(w->map == 1 ? 2 : 1);
        w->other_route = 0;
        w->step_road = nullptr;
        w->flag |= CARAVAN_FLAG_ROUTE_CHANGED;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    const CARAVAN_EVENT_DATA* e = player_event();
    const s32 team = e != nullptr ? s32(e->team) : -1;
    SV_CARAVAN& sv = caravan_sv();
    // A team whose bit is set in the save has had its road on another map announced, so the search
    // is skipped and the task finishes through its normal exit.
    if (e != nullptr && team >= 0 && team < 32 && (u32(sv.other_route) >> team & 1)) e = nullptr;
    while (e != nullptr) {
        CARAVAN_ROAD_SETTING_DATA* r = s32(e->kind) == CARAVAN_EV_MATCH ? get_roaddata_other_map(w->step, team, w->step_road) : nullptr;
        if (r != nullptr) {
            if (team >= 0 && team < 32) sv.other_route = u32(sv.other_route) | 1u << team;
            tasks()->Pop(true);
            w->step_road = r;
            tasks()->Push(Task_ChkOtherMapRoute, nullptr);
            // Pushed last, the effect runs before the message. Task_ChkOtherMapRoute reads the map
            // number from step for the name it shows, so step must keep the value found here.
            tasks()->Push(Task_EffectStartMatch, reinterpret_cast<void*>(2));
            return;
        }
        w->step++;
        if (w->step == w->map) w->step++;
        if (w->step >= 4) break;
        w->step_road = nullptr;
        w->other_route = 0;
    }
    tasks()->Pop(false);
    w->flag &= ~CARAVAN_FLAG_ROUTE_CHANGED;
    settle_poses();
}

// The start phase brings the show model to the origin and aims the camera at it; the end phase has
// to undo all of this, from the hidden map models to the capture flag and the map camera.
void Task_ChkOtherMapRoute(int phase, void*) {
    Caravan_WORK* w = wk();
    _PDISP* show = w->show_mdl;
    switch (phase) {
    case TASK_PHASE_START: {
        f32 at[3] = {0, 0, 0};
        if (show != nullptr) {
            show->flag &= ~kHidden;
            show->pos[0] = show->pos[1] = 0.0f;
            show->ang = kPi / 2;
            at[2] = show->pos[2];
        }
        klvwk.cam_trg[0] = klvwk.cam_trg[1] = 0.0f;
        klvwk.cam_trg[2] = 0.3f;
        // This yaw is -75 degrees in radians.
        klvwk.cam_yaw = -1.3089970f;
        klvwk.cam_pitch = 0.0f;
        klvwk.cam_dist = 12.0f;
        klvCamCalCam();
        // A handle of 0 means no effect. An earlier one is destroyed first, because overwriting
        // its handle would leave nothing to destroy it by.
        if (w->eff != 0) klvEffDestroy(w->eff);
        w->eff = klvEffCreate("DCO_KEY", 0.0f, at);
        SNDSePlay(318, 128, 128);
        // the map's name into the text's one string (at most 128 bytes)
        char text[COMMENT_TEXT_SIZE];
        const COMMENT_ARG arg{0, MESSGet(1, 2637 + w->step)};
        ClubroomComment_Format(text, MESSGet(1, 2596), &arg, 1);
        // Cuts the message to 127 bytes and a terminator, whatever length the formatter produced.
        text[127] = '\0';
        caravan_popup_open(text, 0xD0);
        if (cPopup* p = static_cast<cPopup*>(w->popup)) p->set_window_pos_y(280);
        break;
    }
    case TASK_PHASE_EXEC:
        disp_bmask(2, 0x40000000, 0, 0, 852, 480);
        if (!caravan_popup_done()) break;
        tasks()->Pop(false);
        w->flag &= ~CARAVAN_FLAG_ROUTE_CHANGED;
        settle_poses();
        break;
    case TASK_PHASE_END: {
        if (w->player != nullptr) w->player->flag &= ~0x81u;
        disp_mdl(true);
        if (show != nullptr) show->flag |= kHidden;
        w->flag &= ~CARAVAN_FLAG_CAPTURE;
        if (w->eff != 0) klvEffDestroy(w->eff);
        w->eff = 0;
        caravan_map_camera();
        caravan_popup_close();
        break;
    }
    default: break;
    }
}

// ---- An appearing team ----

void Task_ChkAppearTeam(int phase, void*) {
    // Each way out must lead to caravan_hand_back once: the two early exits call it here, while a
    // found team leaves it to Task_EndAppearTeam at the end of the sequence.
    if (phase != TASK_PHASE_EXEC) return;
    Caravan_WORK* w = wk();
    if (!match_or_duel(player_event())) {
        tasks()->Pop(false);
        caravan_hand_back();
        return;
    }
    w->step = 0;
    for (const CARAVAN_APPEAR_DATA* a = w->appear; a != nullptr && s32(a->cell) != 0; a++) {
        int x, y;
        if (!cell_of(a->cell, &x, &y) || caravan_is_revealed(w->map, x + CARAVAN_GRID * y)) continue;
        bool all = true;
        // A zero ends the list before its 15 entries are used up, and an empty list is met at
        // once. With 4, 9, 0 the cells holding 4 and 9 must both be cleared.
        for (int k = 0; k < 15 && s32(a->need[k]) != 0 && all; k++) all = value_cleared(a->need[k]);
        if (all) {
            // The first team that qualifies is taken, one per run. The cell's value is kept in a
            // byte that is read back as signed, so only 1 to 127 count as found and 0 means none.
            w->step = u8(s32(a->cell));
            break;
        }
    }
    int x, y;
    if (s8(w->step) < 1 || !cell_of(s8(w->step), &x, &y)) {
        tasks()->Pop(false);
        caravan_hand_back();
        return;
    }
    // In running order this is the glide to the cell, the marker with its roads, a wait of 2400
    // and then the team's animation. The wait's length lies in a single shared field, so only one
    // wait is queued at a time.
    tasks()->Pop(false);
    tasks()->Push(Task_DispAppearTeam, nullptr);
    tasks()->Push(Task_WaitTime, tasks());
    app_wk.wait_time = 2400;
    tasks()->Push(Task_DispAppearMarker, nullptr);
    const _PDISP* m = w->marker[y][x].mdl;
    glide_to(m != nullptr ? m->pos[0] : klvwk.cam_trg[0], m != nullptr ? m->pos[1] : klvwk.cam_trg[1]);
    caravan_bg_colour(2, 2.0f);
}

// All the work is done in the start phase; the first execution only takes the task off the stack.
void Task_DispAppearMarker(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_EXEC) {
        tasks()->Pop(false);
        return;
    }
    if (phase != TASK_PHASE_START) return;
    int x, y;
    if (cell_of(s8(w->step), &x, &y)) {
        Caravan_WORK::_MARKER& m = w->marker[y][x];
        for (_PDISP* d : {m.mdl, m.holder})
            if (d != nullptr) d->flag &= ~kHiddenKept;
        if (m.holder != nullptr) klvEffCreate("EVT_POINT_APPEAR", 0.0f, m.holder->pos);
        for (int d = 0; d < 8; d++) {
            _PDISP* p = m.route[d];
            if (p == nullptr) continue;
            p->flag &= ~kHidden;
            klvEffCreate((d & 1) ? "EVT_ROUTE10_APPEAR" : "EVT_ROUTE00_APPEAR", g_RouteSetting[d].rot, p->pos);
        }
    }
    SNDSePlay(320, 128, 128);
    w->flag |= CARAVAN_FLAG_CHARACTER;
}

namespace {
// The sprite player of the appearing team of a cell's match.
CSprAnim* appear_player(int x, int y) {
    const CARAVAN_EVENT_DATA* e = caravan_cell_event(x, y);
    if (e == nullptr) return nullptr;
    // The position in nAppearTeam is also the offset of the team's sprite player. A team that is
    // not listed gets null, and Task_DispAppearTeam then reveals it without an animation.
    for (int i = 0; i < 4; i++)
        if (CARAVAN_APPEAR::nAppearTeam[i] == s32(e->team)) return wk()->spr[CARAVAN_SPR_APPEAR + i];
    return nullptr;
}
void reveal(int x, int y) {
    // Task_DispAppearTeam may call this on many steps while bReveal stays set; the test keeps a
    // revealed cell from being converted again.
    if (!caravan_is_revealed(wk()->map, x + CARAVAN_GRID * y)) pdisp_to_pwork(x, y);
}
}  // namespace

void Task_DispAppearTeam(int phase, void*) {
    Caravan_WORK* w = wk();
    int x = 0, y = 0;
    const bool found = cell_of(s8(w->step), &x, &y);
    CSprAnim* s = found ? appear_player(x, y) : nullptr;
    SSA::APPEAR_TEAM::CSetCallback* cb = w->cb.pAppearTeam;
    if (phase == TASK_PHASE_START) {
        if (s != nullptr) s->PlaySsa(0, 3861, 0, 0, 0x50, cb);
        // Clears a mark left by an earlier team, which would otherwise reveal this one before its
        // animation asks for it.
        if (cb != nullptr) cb->bReveal = 0;
        return;
    }
    if (phase == TASK_PHASE_END) {
        caravan_bg_colour(1, 2.0f);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // A missing player, an animation without parts and a finished one all end here. The reveal is
    // repeated for the case that no mark came from the animation, so the team still appears.
    if (s == nullptr || !s->HasParts() || (s->SlotFlags(0) & SSA_END)) {
        if (found) reveal(x, y);
        if (s != nullptr) s->EndSsa(0);
        // After this pop the wait of 1920 runs first, then the glide home, and Task_EndAppearTeam
        // last, so control returns only when the camera is back.
        tasks()->Pop(false);
        tasks()->Push(Task_EndAppearTeam, nullptr);
        glide_home();
        tasks()->Push(Task_WaitTime, tasks());
        app_wk.wait_time = 1920;
        return;
    }
    if (cb != nullptr && cb->bReveal && found) reveal(x, y);
}

int SSA::APPEAR_TEAM::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR*) {
    // User data whose first number is 1 is the reveal mark: a second number of 1 sets bReveal and
    // 0 clears it, while other values leave it as it was. Task_DispAppearTeam polls the field on
    // its next step.
    if (ud != nullptr && ud->lRect[0] == 1) {
        if (ud->lRect[1] == 0) bReveal = 0;
        else if (ud->lRect[1] == 1) bReveal = 1;
    }
    return 1;
}

void Task_EndAppearTeam(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    tasks()->Pop(false);
    caravan_hand_back();
    wk()->flag &= ~CARAVAN_FLAG_CHARACTER;
}
