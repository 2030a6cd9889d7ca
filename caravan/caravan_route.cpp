// Walking the caravan map: which roads are open, the way to a target, the pad's direction, the
// highlighted route, opening a road, and the three steps that stand, walk and stop the character.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/debug.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "colli/Math.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"

namespace {

// Both bits live in a display's flag. A normal piece with kHidden alone is a closed road.
// disp_target_route adds kRouteShown to the pieces it hides itself, so its next reset can show
// those again without opening a closed road.
constexpr u16 kHidden = 0x1, kRouteShown = 0x200;
constexpr f32 kPi = float(M_PI);
// Directions in the order the walk prefers them: diagonals first.
constexpr int kPriTable[8] = {1, 3, 5, 7, 0, 2, 4, 6};

Caravan_WORK* wk() { return gpCaravan_Work; }
bool inside(int x, int y) { return x >= 0 && x < CARAVAN_GRID && y >= 0 && y < CARAVAN_GRID; }
// A cell off the grid gives 0, so callers can shift and test a direction bit without a bounds
// check of their own.
u32 road_bits(int x, int y) { return inside(x, y) ? u32(caravan_cell(x, y)->road) : 0u; }
// A missing piece does not count as hidden, so where absence matters the caller has to test for
// null itself.
bool hidden(const _PDISP* d) { return d != nullptr && (d->flag & kHidden); }

// The cell's node in the game frame; the position stays when the node is missing.
void node_pos(int x, int y, f32* out) { caravan_cell_pos(x, y, out); }

}  // namespace

// Never returns null: a slot outside the pad table, such as -1, falls back to pad 0, and callers
// use the result unchecked.
const KLV_PAD* caravan_main_pad() {
    const int slot = app_wk.user_pad[0];
    return slot >= 0 && slot < KLV_PAD_MAX ? &klvwk.pad[slot] : &klvwk.pad[0];
}

bool caravan_dir_held() {
    const KLV_PAD* p = caravan_main_pad();
    return ((p->held | p->stick_held) & PAD_DIRS) != 0;
}

// A road is closed only when its normal piece is hidden and no arrow shows in its place. The arrow
// test matters because a highlighted road has its normal piece hidden too. A direction without a
// piece counts as open, so callers test the road bits separately.
bool caravan_road_open(int x, int y, int d) {
    if (!inside(x, y)) return false;
    const Caravan_WORK::_MARKER& m = wk()->marker[y][x];
    if (m.route[d] == nullptr) return true;
    return !(hidden(m.route[d]) && (m.arrow[d] == nullptr || hidden(m.arrow[d])));
}

// Floods the map from one cell and leaves in each reached cell the number of steps back to it. The
// caller fills the map with -1 (unreached) first. From value 0, a road of length 2 labels its far
// end 2, and a road of length 1 from there gives 3. A cell is entered again only when the new
// label is no larger than its old one, which keeps loops in the roads from recursing forever.
void set_routemap_sub(s8 map[CARAVAN_GRID][CARAVAN_GRID], s8 value, int cx, int cy) {
    map[cy][cx] = value;
    for (int d = 0; d < 8; d++) {
        const int n = get_route_length(cx, cy, d, true);
        if (n == 0) continue;
        const int fx = cx + n * g_RouteSetting[d].dx, fy = cy + n * g_RouteSetting[d].dy;
        if (!inside(fx, fy)) continue;
        // The character will walk from the far cell towards this one, so the far cell must carry
        // the road in the opposite direction: d = 1 is tested as 5, d = 6 as 2.
        if (!(road_bits(fx, fy) >> ((d + 4) & 7) & 1)) continue;
        if (!caravan_road_open(cx, cy, d)) continue;
        const s8 label = s8(value + n);
        if (map[fy][fx] < 0 || map[fy][fx] >= label) set_routemap_sub(map, label, fx, fy);
    }
}

// Picks the road whose far end has the lowest label, for example 3 from a cell labelled 5 with
// neighbours 3 and 4; on a tie the lower direction stays. The label must be strictly lower than
// the cell's own, so repeated calls always come closer to 0. Returns -1 on the target, on an
// unreached cell, when disabled, or when no open road leads down.
int route_move_chk(int x, int y, s8 map[CARAVAN_GRID][CARAVAN_GRID], bool enabled) {
    if (!inside(x, y)) return -1;
    const int v = map[y][x];
    if (v <= 0 || !enabled) return -1;
    int best = 100, result = -1;
    for (int d = 0; d < 8; d++) {
        if (!(road_bits(x, y) >> d & 1) || !caravan_road_open(x, y, d)) continue;
        const int n = get_route_length(x, y, d, false);
        const int fx = x + n * g_RouteSetting[d].dx, fy = y + n * g_RouteSetting[d].dy;
        if (!inside(fx, fy)) continue;
        const int wv = map[fy][fx];
        if (wv >= 0 && wv < v && wv < best) {
            best = wv;
            result = d;
        }
    }
    return best == 100 ? -1 : result;
}

// Casts one vote for this frame. A direction counts only if the cell has that road and it is open,
// so pushing towards a closed road leaves the tally as it was.
void set_pad_dir(int x, int y) {
    const KLV_PAD* p = caravan_main_pad();
    if (!caravan_dir_held()) return;
    // The stick angle is turned by the camera's yaw and half a turn, so that it refers to the map
    // and not to the screen. The first argument is fixed, so how far the stick is pushed plays no
    // part.
    const u32 bits = set_anadig(128.0f, klvCalRegularAng(p->l_ang + klvwk.cam_yaw + kPi));
    for (int d = 0; d < 8; d++)
        if ((road_bits(x, y) >> d & 1) && caravan_road_open(x, y, d) && bits == u32(g_RouteSetting[d].pad))
            wk()->tally[d]++;
}

// Decides whether the walk runs on through the cell just reached: the direction to go on with, or
// -1 to stop. It goes on only from a cleared cell, with the pointer not in use and a direction
// held in this very frame.
int pass_marker_chk() {
    Caravan_WORK* w = wk();
    if (!(w->flag & CARAVAN_FLAG_PASSED) || w->player == nullptr) return -1;
    const int x = w->player->crv_cell[0], y = w->player->crv_cell[1];
    if (!caravan_is_cleared(w->map, x + CARAVAN_GRID * y)) return -1;
    if (w->flag & CARAVAN_FLAG_POINTER) return -1;
    // The votes that started the previous walk are still in the tally and would otherwise steer
    // this choice.
    std::memset(w->tally, 0, sizeof w->tally);
    set_pad_dir(x, y);
    for (int d : kPriTable)
        if (w->tally[d] > 0) return d;
    return -1;
}

// Redraws the highlight from cell (x, y) to both targets. Everything is reset first, then for each
// target the map is flooded from the target and followed downhill from (x, y).
void disp_target_route(int x, int y) {
    Caravan_WORK* w = wk();
    // 1. every piece back to the map's own state
    for (auto& row : w->marker)
        for (Caravan_WORK::_MARKER& m : row)
            for (int d = 0; d < 8; d++) {
                // Only pieces hidden by an earlier highlight carry kRouteShown; a closed road does
                // not, so it stays hidden.
                if (_PDISP* r = m.route[d]; r != nullptr && (r->flag & kRouteShown)) r->flag = u16(r->flag & ~(kRouteShown | kHidden));
                if (_PDISP* a = m.arrow[d]) a->flag = u16(a->flag | kRouteShown | kHidden);
            }
    // 2. the highlighted way to each target
    for (int t = 0; t < 2; t++) {
        const int tx = w->target_cell[t][0], ty = w->target_cell[t][1];
        if (tx == -1 && ty == -1) continue;
        if (!inside(tx, ty) || !inside(x, y)) continue;
        std::memset(w->route_map, -1, sizeof w->route_map);
        set_routemap_sub(w->route_map, 0, tx, ty);
        // 0 means the start already is the target, -1 that no open road connects them.
        if (w->route_map[y][x] <= 0) continue;
        int cx = x, cy = y;
        // Labels fall with each step, so the loop ends at the target, where route_move_chk returns
        // -1.
        for (int d = route_move_chk(cx, cy, w->route_map, true); d != -1; d = route_move_chk(cx, cy, w->route_map, true)) {
            Caravan_WORK::_MARKER& m = w->marker[cy][cx];
            if (_PDISP* r = m.route[d]) r->flag = u16(r->flag | kRouteShown | kHidden);
            if (_PDISP* a = m.arrow[d]) {
                // Both ends of a road can share one arrow, so it is moved to the cell being left
                // and turned to the walking direction. If both targets use the road, the second
                // one decides how it points.
                node_pos(cx, cy, a->pos);
                a->ang = g_RouteSetting[d].rot;
                a->flag = u16(a->flag & ~(kRouteShown | kHidden));
            }
            const int n = get_route_length(cx, cy, d, false);
            cx += n * g_RouteSetting[d].dx;
            cy += n * g_RouteSetting[d].dy;
            if (!inside(cx, cy)) break;
        }
    }
}

// Opens the road named by the setting: the first cell whose value equals the key, in the given
// direction. Returns 1 only if a hidden piece was really shown; a null setting, an unknown key, a
// missing piece or a piece already visible give 0, without effect or sound.
int set_enable_route(CARAVAN_ROAD_SETTING_DATA* road, bool sound) {
    Caravan_WORK* w = wk();
    if (road == nullptr) return 0;
    int x = -1, y = -1;
    for (int cy = 0; cy < CARAVAN_GRID && x < 0; cy++)
        for (int cx = 0; cx < CARAVAN_GRID && x < 0; cx++)
            if (s32(caravan_cell(cx, cy)->value) == s32(road->key)) x = cx, y = cy;
    if (x < 0) return 0;
    const int d = s32(road->dir) & 7;
    _PDISP* piece = w->marker[y][x].route[d];
    if (piece == nullptr || !hidden(piece)) return 0;
    piece->flag = u16(piece->flag & ~kHidden);
    const int n = get_route_length(x, y, d, false);
    // Directions d and d + 4 lie on one line, so four angles are enough. The effects start at the
    // piece's own position, which for a shared piece is the end that sees it as direction 0 to 3.
    static const f32 kStepAng[4] = {0.0f, kPi / 4, kPi / 2, 3 * kPi / 4};
    const bool diagonal = d & 1;
    // A diagonal step is the diagonal of a square cell: with a spacing of 10 it is about 14.1.
    const f32 step = diagonal ? colli::Math_Length(w->spacing, w->spacing) : w->spacing;
    f32 p[3] = {piece->pos[0], piece->pos[1], piece->pos[2]};
    for (int k = 0; k < n; k++) {
        klvEffCreate(diagonal ? "EVT_ROUTE10_APPEAR" : "EVT_ROUTE00_APPEAR", g_RouteSetting[d & 3].rot, p);
        // Angle 0 runs along the second axis, hence sine for the first coordinate and cosine for
        // the second.
        p[0] += step * std::sin(kStepAng[d & 3]);
        p[1] += step * std::cos(kStepAng[d & 3]);
    }
    if (sound) SNDSePlay(320, 128, 128);
    return 1;
}

// ---- The steps ----

namespace {

// The flag bit and zscale change together. The offset is on while the character stands under
// Task_ControlPlayer and off during a walk.
void depth_offset(bool on) {
    Caravan_WORK* w = wk();
    if (w->player == nullptr || w->player->disp == nullptr) return;
    _PDISP* d = w->player->disp;
    if (on) {
        d->flag = u16(d->flag | 0x1000);
        d->zscale = 0.05f;
    } else {
        d->flag = u16(d->flag & ~0x1000);
        d->zscale = 0.0f;
    }
}

// Starts a new count of voting frames with an empty tally. The parameter is addressed by byte,
// hence the index times 4.
void restart_gathering() {
    Caravan_WORK* w = wk();
    w->gather = caravan_param(CARAVAN_PRM_GATHER * 4);
    std::memset(w->tally, 0, sizeof w->tally);
}

// Alternates between the plain stand (0) and a random variation from 1 upwards, switching only
// when the running animation has ended. Animations outside 0 to 3 are left alone.
void idle_variation(_PWORK* c) {
    const _PANM* a = caravan_anm(c);
    const bool end = a != nullptr && (a->flag & 0x3);
    if (c->crv_anm == 0 && end) set_anm(c, 1 + klvRndi(0, 2), 1, 0);
    else if (c->crv_anm >= 1 && c->crv_anm <= 3 && end) set_anm(c, 0, 1, 0);
}

// A handle of 0 means no effect; zeroing each one keeps it from being destroyed twice or moved
// afterwards.
void destroy_marker_effects() {
    Caravan_WORK* w = wk();
    for (u32& e : w->mk_eff) {
        if (e != 0) klvEffDestroy(e);
        e = 0;
    }
}

// The walk's turn of this frame (0 once it faces its heading).
f32 s_turn = 0.0f;

}  // namespace

// The resting state at the bottom of the task stack. While a direction is held it gathers votes
// for a number of frames, then pushes the walk. Letting go before that starts the count over.
void Task_ControlPlayer(int phase, void*) {
    Caravan_WORK* w = wk();
    _PWORK* c = w->player;
    if (phase == TASK_PHASE_START) {
        depth_offset(true);
        return;
    }
    if (phase == TASK_PHASE_RESUME) {
        restart_gathering();
        depth_offset(true);
        if (c != nullptr) {
            SV_CARAVAN& sv = caravan_sv();
            // Map numbers start at 1, the saved arrays at 0.
            sv.cell[w->map - 1][0] = s8(c->crv_cell[0]);
            sv.cell[w->map - 1][1] = s8(c->crv_cell[1]);
        }
        w->bgm_req = w->bgm_map;
        // A track that is already playing is not requested again, so coming back from another task
        // does not restart it.
        if (w->bgm_req != 0 && w->bgm_req != w->bgm_cur) {
            SNDBgmPlayCaravan(w->bgm_req);
            w->bgm_cur = w->bgm_req;
        }
        w->bgm_req = 0;
        if (!Savedata_ChkFlag(3389) && (u32(caravan_sv().flags) & 0x800)) {
            w->tips = 4812;
            Savedata_SetFlag(3389, true);
        }
        return;
    }
    if (phase != TASK_PHASE_EXEC || c == nullptr) return;
    if (w->flag & CARAVAN_FLAG_MARKER_ANIM) return;
    if (w->tips != 0) {
        w->task->Push(Task_CaravanTips, nullptr);
        return;
    }
    if (caravan_dir_held()) {
        // With a count of 4, four frames vote and the fifth decides.
        if (w->gather > 0) {
            set_pad_dir(c->crv_cell[0], c->crv_cell[1]);
            w->gather--;
            return;
        }
        // Only a strictly higher count replaces the pick, so a tie goes to the earlier entry of
        // kPriTable: 2 votes each for 1 and 2 give 1.
        int pick = -1, best = 0;
        for (int d : kPriTable)
            if (w->tally[d] > best) best = w->tally[d], pick = d;
        if (pick < 0) {
            restart_gathering();
            return;
        }
        if (w->guide != nullptr) {
            set_anm(w->guide, 0, 8, 0);
            w->guide = nullptr;
        }
        w->flag |= CARAVAN_FLAG_ARMED;
        // The stop step is pushed first so that it lies under the walk and runs once the walk is
        // popped.
        w->task->Push(Task_StopPlayer, nullptr);
        w->task->Push(Task_TurnMovePlayer, nullptr);
        w->move_dir = s8(pick);
        w->flag |= CARAVAN_FLAG_PASSED;
        return;
    }
    restart_gathering();
    if (common_maker_ctrl() != 0) return;
    idle_variation(c);
}

// Walks one road. START fixes target cell, heading and highlight, EXEC turns and moves until the
// target is passed, END puts the character on the target cell.
void Task_TurnMovePlayer(int phase, void*) {
    Caravan_WORK* w = wk();
    _PWORK* c = w->player;
    if (c == nullptr) {
        // Without a character nothing could ever arrive, so the step removes itself.
        if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
        return;
    }
    const int d = w->move_dir & 7;
    const int x = c->crv_cell[0], y = c->crv_cell[1];
    if (phase == TASK_PHASE_START) {
        depth_offset(false);
        set_anm(c, w->lost_chara != nullptr ? 19 : 9, 1, 0);
        const int n = get_route_length(x, y, d, false);
        int tx = x + n * g_RouteSetting[d].dx, ty = y + n * g_RouteSetting[d].dy;
        // a road leaving the grid ends on its last cell inside
        while (!inside(tx, ty) && (tx != x || ty != y)) tx -= g_RouteSetting[d].dx, ty -= g_RouteSetting[d].dy;
        c->crv_trg_cell[0] = s8(tx);
        c->crv_trg_cell[1] = s8(ty);
        node_pos(tx, ty, c->crv_trg);
        c->crv_heading = klvCalAng2d(c->pos, c->crv_trg);
        if (_PWORK* o = w->marker[ty][tx].chara; o != nullptr && o->pchr > 0) o->flag |= 0x4;
        for (int e = 0; e < 8; e++) {
            if (e == d) {
                if (w->mk_eff[e] == 0) play_marker_effect(e, tx, ty);
            } else {
                if (w->mk_eff[e] != 0) klvEffDestroy(w->mk_eff[e]);
                w->mk_eff[e] = 0;
            }
        }
        // A hidden arrow means this road is off the highlighted way, so the route is drawn anew
        // from the cell ahead. Otherwise it is drawn from the cell being left, which keeps the
        // road under the character highlighted.
        const _PDISP* hl = w->marker[y][x].arrow[d];
        if (hl != nullptr && hidden(hl)) disp_target_route(tx, ty);
        else disp_target_route(x, y);
        s_turn = 0.0f;
        return;
    }
    if (phase == TASK_PHASE_END) {
        // The walk usually oversteps a little, so position and cell are set to the exact target
        // here. On a first visit they are left as they are.
        if (!(w->flag & CARAVAN_FLAG_FIRST_VISIT)) {
            c->pos[0] = c->crv_trg[0];
            c->pos[1] = c->crv_trg[1];
            c->crv_cell[0] = c->crv_trg_cell[0];
            c->crv_cell[1] = c->crv_trg_cell[1];
            c->crv_dir = s8(d);
        }
        destroy_marker_effects();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // 1. turn
    s_turn = 0.0f;
    if (c->crv_dir != d) {
        // At most 5 degrees per frame unit; 0 comes back once the character faces its heading.
        s_turn = klvCalMovAng(c->dir, c->crv_heading, 2 * kPi * 5 / 360 * klvwk.frames_f);
        if (s_turn != 0.0f) c->dir = klvCalRegularAng(c->dir + s_turn);
    }
    // 2. walk, the camera with it
    const _PANM* a = caravan_anm(c);
    // The step length comes from the walking animation, so feet and ground speed agree.
    const f32 s = a != nullptr ? a->move[2] : 0.0f;
    const f32 mx = s * std::cos(c->crv_heading), my = s * std::sin(c->crv_heading);
    c->pos[0] += mx;
    c->pos[1] += my;
    klvwk.cam_trg[0] += mx;
    klvwk.cam_trg[1] += my;
    klvCamCalCam();
    // 3. arrival
    if (std::fabs(klvCalDiffAng(c->crv_heading, klvCalAng2d(c->pos, c->crv_trg))) >= kPi / 2) {
        // The target now lies 90 degrees or more off the heading, so it has been passed. This test
        // holds however long a single step was. An unfinished turn still delays the arrival.
        if (s_turn != 0.0f) return;
        w->task->Pop(false);
        // the pop placed the character on the target
        const int next = (w->flag & CARAVAN_FLAG_ROUTE_CHANGED) ? -1 : pass_marker_chk();
        if (next >= 0) {
            // No new stop step is pushed: the first one still lies below and waits for the end of
            // the whole chain.
            w->task->Push(Task_TurnMovePlayer, nullptr);
            w->flag |= CARAVAN_FLAG_ARMED;
            w->move_dir = s8(next);
        } else {
            w->flag &= ~(CARAVAN_FLAG_PASSED | CARAVAN_FLAG_ROUTE_CHANGED);
        }
        return;
    }
    // 4. the event of the cell ahead, shortly before arrival
    if ((w->flag & CARAVAN_FLAG_ARMED) && klvCalLen2d(c->pos, c->crv_trg) <= 1.5f)
        AnalyzeEvent(c->crv_trg_cell[0], c->crv_trg_cell[1], true, false);
}

// Runs when the walk above it has been popped: it pops itself, sets the standing animation, and
// its END brings back the marker effects and the route from the cell reached.
void Task_StopPlayer(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_EXEC) {
        w->task->Pop(false);
        if (w->player != nullptr) set_anm(w->player, 0, 1, 0);
    } else if (phase == TASK_PHASE_END) {
        play_marker_effect();
        if (w->player != nullptr) disp_target_route(w->player->crv_cell[0], w->player->crv_cell[1]);
    }
}
