// The caravan map's markers: kind effects over the cells the character can walk to, the pointer's
// rollover with its balloon, the guidance targets with the next goal and the music, the marks over
// the character and the targets, and the standing commands.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/file.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "platform/nw4r/g3d/g3d.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "ui/MenuCsrPointer.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"

namespace {

constexpr f32 kPi = float(M_PI);

Caravan_WORK* wk() { return gpCaravan_Work; }
bool inside(int x, int y) { return x >= 0 && x < CARAVAN_GRID && y >= 0 && y < CARAVAN_GRID; }

// Cells are numbered row by row, x running fastest.
bool cleared(int x, int y) { return caravan_is_cleared(wk()->map, x + CARAVAN_GRID * y); }

// The cell of a value (10, 10 when no cell has it).
void find_cell(s32 value, int* x, int* y) {
    // The scan goes row by row and stops at the first match, so of two cells with the same value
    // the one in the upper row of the table is found.
    for (int cy = 0; cy < CARAVAN_GRID; cy++)
        for (int cx = 0; cx < CARAVAN_GRID; cx++)
            if (s32(caravan_cell(cx, cy)->value) == value) {
                *x = cx, *y = cy;
                return;
            }
    *x = *y = 10;
}
bool cleared_value(s32 value) {
    int x, y;
    find_cell(value, &x, &y);
    // The range test has to come first: coordinates outside the grid count as not cleared and are
    // not turned into a cell number.
    return inside(x, y) && cleared(x, y);
}

// The music word has three cases. -10 goes back to the remembered map music, 0 and up requests a
// tune and remembers it, and other negative numbers request a tune without remembering it. So 2
// asks for base + 11 and is kept, while -1 asks for base + 8 and a later -10 still returns to the
// kept one.
void take_goal_and_music(const CARAVAN_TARGET_DATA& t) {
    Caravan_WORK* w = wk();
    w->next_goal = t.w[2];
    const s32 m = t.w[3];
    if (m == -10) {
        w->bgm_req = w->bgm_map;
        return;
    }
    w->bgm_req = SNDGetParam(caravan_bgm_base(w->map) + m + 9);
    if (m >= 0) w->bgm_map = w->bgm_req;
}

void clear_targets() {
    // -1 in the first coordinate is what play_marker_cb() takes as an empty entry.
    for (auto& c : wk()->target_cell) c[0] = c[1] = -1;
}

// The vertical lift of a cell's marker while it rises (its "root" node).
f32 marker_lift(int x, int y) {
    Caravan_WORK* w = wk();
    // Unless the marker animation flag is on, the marks sit at their plain height.
    if (!(w->flag & CARAVAN_FLAG_MARKER_ANIM) || !inside(x, y)) return 0.0f;
    _PDISP* m = w->marker[y][x].mdl;
    if (m == nullptr || m->anm == nullptr) return 0.0f;
    f32 p[3] = {0, 0, 0};
    const f32 zero[3] = {0, 0, 0};
    klvNodeCalPos(m, "root", zero, p, 0.0f);
    // Only the height above the model's own position is returned, so callers can add it to a
    // height they worked out themselves.
    return p[2] - m->pos[2];
}

// A mark's point over a character: its waist, lifted over its head.
void chara_point(_PWORK* c, f32* out) {
    const f32 zero[3] = {0, 0, 0};
    f32 waist[3] = {0, 0, 0};
    if (_PDISP* body = caravan_body(c)) klvNodeCalPos(body, "waist", zero, waist, 0.0f);
    // The waist starts at zero and stays there without a body, so an all-zero point is taken as
    // not found and the character's own position is used instead.
    const bool found = waist[0] != 0.0f || waist[1] != 0.0f || waist[2] != 0.0f;
    out[0] = found ? waist[0] : c->pos[0];
    out[1] = found ? waist[1] : c->pos[1];
    // The parameter is in thousandths of the character's height: 1500 puts the mark at one and a
    // half heights, plus 0.2 and the marker's lift. The height starts from the character's
    // position, not from the waist.
    out[2] = c->pos[2] + c->height * (f32(caravan_param(0x1E84)) / 1000.0f) + 0.2f + marker_lift(c->crv_cell[0], c->crv_cell[1]);
}

void draw_mark(PRIM_SPR& p, const KLV_TEXCUT* cut, const f32* point) {
    if (cut == nullptr) return;
    f32 s[3];
    klvCnvScreen(s, point);
    const int w = s16(cut->w), h = s16(cut->h);
    const int x = int(s[0]) - w / 2, y = int(s[1]) - h / 2;  // screen pixels
    // A mark is dropped only when it lies wholly off the screen; one cut by the left or top edge
    // has a negative corner and is still drawn.
    if (x + w < 0 || x >= klvwk.w2d || y + h < 0 || y >= 480) return;
    // the primitive holds the corner and the size, the sprite layer moves it as a layout place
    PRIM_SPR q = p;
    q.pos[0][0] = s16(UtilityKit::LayoutFromScreenX(x));
    q.pos[0][1] = s16(y);
    klvSetSprt(&q);
}

}  // namespace

// ---- Kind effects ----

void play_marker_effect(int slot, int x, int y) {
    Caravan_WORK* w = wk();
    const CARAVAN_EVENT_DATA* e = caravan_cell_event(x, y);
    if (e == nullptr || !inside(x, y)) return;
    const char* name = nullptr;
    const s32 kind = e->kind;
    // A cleared cell gets no effect, except a shuffle cell, which keeps its own even when cleared.
    if (kind == CARAVAN_EV_MATCH && !cleared(x, y)) name = "KND_MATCH";
    else if (kind == CARAVAN_EV_DUEL && !cleared(x, y)) name = "KND_DUEL";
    else if (kind == CARAVAN_EV_OTHER && (s32(e->sub) == CARAVAN_SUB_SHUFFLE || !cleared(x, y))) name = "KND_TREASURE";
    // A cell without an effect leaves the slot as it was; the caller below only comes here with an
    // empty slot.
    if (name == nullptr) return;
    // The slot owns its effect, so the old one is destroyed before its handle is overwritten.
    if (w->mk_eff[slot] != 0) klvEffDestroy(w->mk_eff[slot]);
    f32 p[3] = {0, 0, 0};
    if (const _PDISP* m = w->marker[y][x].mdl) std::memcpy(p, m->pos, sizeof p);
    else caravan_cell_pos(x, y, p);
    w->mk_eff[slot] = klvEffCreate(name, 0.0f, p);
    w->mk_eff_cell[0][slot] = s8(x);
    w->mk_eff_cell[1][slot] = s8(y);
}

// Brings the eight effect slots, one for each direction, in line with the roads open from the
// character's cell. Missing or closed roads lose their effect, and open ones gain one at the far
// end if the slot is empty.
void play_marker_effect() {
    Caravan_WORK* w = wk();
    if (w->player == nullptr) return;
    const int x = w->player->crv_cell[0], y = w->player->crv_cell[1];
    const CARAVAN_CELL* c = caravan_cell(x, y);
    for (int d = 0; d < 8; d++) {
        const bool road = c != nullptr && (u32(c->road) >> d & 1);
        if (!road || !caravan_road_open(x, y, d)) {
            if (w->mk_eff[d] != 0) klvEffDestroy(w->mk_eff[d]);
            w->mk_eff[d] = 0;
            continue;
        }
        // A slot in use is kept without looking at its cell, so after the character has moved, an
        // old effect stays until its handle is set to 0.
        if (w->mk_eff[d] != 0) continue;
        const int n = get_route_length(x, y, d, false);
        // The effect goes to the road's far end: from (3, 4) with a length of 2 and a direction of
        // (1, 0) it is cell (5, 4).
        play_marker_effect(d, x + n * g_RouteSetting[d].dx, y + n * g_RouteSetting[d].dy);
    }
}

// ---- Screen positions and the rollover ----

// A projected word as a pixel; a camera that cannot project (no near distance yet) puts the corner
// off every screen.
static s32 marker_screen_word(f32 v) { return std::isfinite(v) && std::fabs(v) < 1.0e9f ? s32(v) : -0x8000; }

void marker_calc_screenpos() {
    Caravan_WORK* w = wk();
    // Offsets of the corners of a square 1.6 units wide around the marker. The pairs are stored as
    // y, x, which is why index 1 is added to the x position below.
    static const f32 kCorner[4][2] = {{-0.8f, -0.8f}, {-0.8f, 0.8f}, {0.8f, 0.8f}, {0.8f, -0.8f}};
    for (auto& row : w->marker)
        for (Caravan_WORK::_MARKER& m : row) {
            if (m.mdl == nullptr) continue;
            // The joins and detaches asked for by rollover_mark_joint_flag() are carried out here,
            // once for each marker with a model. The cell's x and y come from the element's place
            // in its row and the row's place in the table.
            rollover_mark_joint(m, int(&m - row), int(&row - w->marker));
            for (int k = 0; k < 4; k++) {
                // The corners are taken at height 0, so the area the pointer tests stays on the
                // ground while the marker rises.
                const f32 p[3] = {m.mdl->pos[0] + kCorner[k][1], m.mdl->pos[1] + kCorner[k][0], 0.0f};
                f32 s[3];
                klvCnvScreen(s, p);
                for (int i = 0; i < 3; i++) m.corner[k][i] = marker_screen_word(s[i]);
            }
        }
}

void play_balloon(int x, int y) {
    Caravan_WORK* w = wk();
    SSA::INFO_BALLOON::CSetCallback* b = w->cb.pInfoBalloon;
    u16 side = 0;
    // The balloon opens towards the middle of the screen: below and right of the point by default,
    // left from the middle on, and above in the lower half. With a width of 640, x = 400 gives 326
    // and side bit 0x1. The side bits pick the tail in the balloon's callback.
    int bx = x + 74, by = y + 70;
    if (x >= klvwk.w2d / 2) bx = x - 74, side |= 0x1;
    if (y >= klvwk.h2d / 2) by = y - 70, side |= 0x10;
    if (b != nullptr) {
        // The contents are blanked on each start, so the caller must fill in the text and marks
        // after this call, as rollover_chk() does.
        b->nToughness = 0;
        b->nCorner = side;
        b->szLine1[0] = b->szLine2[0] = '\0';
    }
    if (w->spr[CARAVAN_SPR_MAIN] != nullptr) w->spr[CARAVAN_SPR_MAIN]->PlaySsa(9, 3866, bx, by, 0x48, b);
}

namespace {

// The balloon's text of a cell's event (null: no balloon); `marks` gets a match's mark count.
const char* balloon_text(int x, int y, u16* marks) {
    Caravan_WORK* w = wk();
    const Caravan_WORK::_MARKER& m = w->marker[y][x];
    const CARAVAN_EVENT_DATA* e = caravan_cell_event(x, y);
    if (e == nullptr) return nullptr;
    // A placeholder on the marker means the cell's character is not shown yet, so message 2599
    // stands in for the name in the cases below.
    const bool hidden_unrevealed = m.holder != nullptr;
    const bool has_chara = s32(e->chara) != 0;
    const PLAYER_DEF* who = has_chara ? GetPlayerDefMaster(e->chara) : nullptr;
    const char* name = who != nullptr ? NameTblGet(s32(who->name_no)) : "";
    const s32 kind = e->kind, sub = e->sub;
    const bool done = cleared(x, y);
    if (kind == CARAVAN_EV_MATCH) {
        if (m.mdl != nullptr && (m.mdl->flag & 0x1)) return nullptr;
        // The mark count is filled in even when the team's name is held back.
        if (const TEAM_DEF* t = getTeamDef(e->team, e->sub)) *marks = u16(t->team_w14);
        return hidden_unrevealed ? MESSGet(1, 2599) : MatchSetting_GetDefTeamName(e->team);
    }
    if (kind == CARAVAN_EV_DUEL) return hidden_unrevealed ? MESSGet(1, 2599) : name;
    switch (sub) {
    case CARAVAN_SUB_ASSIST: return hidden_unrevealed ? MESSGet(1, 2599) : name;
    case CARAVAN_SUB_ITEM:
        // Until it is cleared, an item cell tells of its character or else of the item, with a
        // message of its own for the argument 99. Once cleared, only a character is still worth a
        // balloon.
        if (!done) return hidden_unrevealed ? MESSGet(1, 2599) : has_chara ? name : MESSGet(1, s32(e->arg3) == 99 ? 2973 : 2600);
        return has_chara ? name : nullptr;
    case CARAVAN_SUB_ITEMGAME:
        if (has_chara) return hidden_unrevealed ? MESSGet(1, 2599) : name;
        return done ? nullptr : MESSGet(1, 2600);
    case CARAVAN_SUB_SHUFFLE: return hidden_unrevealed ? MESSGet(1, 2599) : has_chara ? name : MESSGet(1, 2601);
    case CARAVAN_SUB_CONDUP: return hidden_unrevealed ? MESSGet(1, 2599) : has_chara ? name : MESSGet(1, 2602);
    // A cleared gate has nothing left to tell, so the balloon is left out.
    case CARAVAN_SUB_GATE: return done ? nullptr : MESSGet(1, 2603);
    default: return nullptr;
    }
}

}  // namespace

void rollover_chk() {
    Caravan_WORK* w = wk();
    int px = 0, py = 0;
    MenuCsrPointer_GetCsr(0, &px, &py);
    int hx = -1, hy = -1;
    // The search stops at the first marker hit, so where two boxes overlap the one earlier in row
    // order wins.
    for (int y = 0; y < CARAVAN_GRID && hx < 0; y++)
        for (int x = 0; x < CARAVAN_GRID && hx < 0; x++) {
            const Caravan_WORK::_MARKER& m = w->marker[y][x];
            if (m.mdl == nullptr) continue;
            // The corners form a slanted shape on the screen; the test uses the upright box around
            // it, which reaches a little past the marker.
            int sx = 0, sy = 0, x0 = m.corner[0][0], x1 = x0, y0 = m.corner[0][1], y1 = y0;
            for (const auto& c : m.corner) {
                sx += c[0], sy += c[1];
                x0 = std::min(x0, c[0]), x1 = std::max(x1, c[0]), y0 = std::min(y0, c[1]), y1 = std::max(y1, c[1]);
            }
            const int cx = sx / 4, cy = sy / 4;
            // A marker whose centre is off the screen can't be picked. This also drops those whose
            // corners could not be projected and were put at -0x8000.
            if (cx < 0 || cx > klvwk.w2d || cy < 0 || cy > klvwk.h2d) continue;
            if (px >= x0 && px <= x1 && py >= y0 && py <= y1) hx = x, hy = y;
        }
    if (hx < 0) {
        caravan_rollover_end();
        return;
    }
    // The rollover is set up only when the pointer reaches another cell; resting on the same one
    // leaves the pulse and the animation running.
    if (hx != w->roll_cell[0] || hy != w->roll_cell[1]) {
        caravan_rollover_end();
        // Bit 0x1 marks the cell under the pointer and keeps rollover_mark_reset() from lowering
        // it again.
        w->marker[hy][hx].roll |= 1;
        w->pulse = 0;
        w->roll_cell[0] = s8(hx);
        w->roll_cell[1] = s8(hy);
    }
    // The balloon needs the flag that OK sets in the menu, and is started once: the rollover flag
    // set at the end stops a restart on each frame.
    if (!(w->flag & CARAVAN_FLAG_MENU) || (w->flag & CARAVAN_FLAG_ROLLOVER)) return;
    u16 marks = 0;
    const char* text = balloon_text(hx, hy, &marks);
    if (text == nullptr) return;
    const Caravan_WORK::_MARKER& m = w->marker[hy][hx];
    int sx = 0, sy = 0;
    for (const auto& c : m.corner) sx += c[0], sy += c[1];
    play_balloon(sx / 4, sy / 4);
    if (SSA::INFO_BALLOON::CSetCallback* b = w->cb.pInfoBalloon) {
        b->nToughness = marks;
        std::snprintf(b->szLine1, sizeof b->szLine1, "%s", text);
    }
    SNDSePlay(319, 128, 128);
    w->flag |= CARAVAN_FLAG_ROLLOVER;
}

void rollover_exe() {
    Caravan_WORK* w = wk();
    if (w->roll_cell[0] < 0 || w->roll_cell[1] < 0) return;
    _PDISP* d = w->marker[w->roll_cell[1]][w->roll_cell[0]].mdl;
    if (d == nullptr) return;
    _PANM* a = d->anm;
    if (a == nullptr) {
        // a marker without animations pulses
        const f32 ang = f32((w->pulse * 8) % 180) * kPi / 180.0f;
        // The scale swings between 1 and 1.25. The angle grows by 8 degrees a call and wraps at
        // 180, where the sine is near zero, so the wrap shows no jump.
        d->scale[0] = d->scale[1] = 1.0f + 0.25f * std::sin(ang);
        w->pulse++;
        return;
    }
    // Animations of a marker run 0 at rest, 2 rising, 1 held up, then 3 falling in
    // rollover_mark_reset() and back to 0. A rise starts only from rest, so a marker still falling
    // finishes first.
    if (a->no == 0 && !(d->flag & 0x1) && a->anm_num > 2) {
        a->fade_len = 0;
        pa_set_anm(a, 2);
        // The characters are joined as the rise starts, so that they go up with the marker.
        rollover_mark_joint_flag(w->marker[w->roll_cell[1]][w->roll_cell[0]], true);
        SNDSePlay(319, 128, 128);
    } else if (a->no == 2 && (a->flag & 0x3)) {
        a->fade_len = 0;
        pa_set_anm(a, 1);
    }
}

void rollover_mark_reset(Caravan_WORK::_MARKER& m) {
    // The marker under the pointer is left to rollover_exe(); the others are brought back to rest
    // here.
    if (m.mdl == nullptr || (m.roll & 1)) return;
    _PANM* a = m.mdl->anm;
    if (a == nullptr) {
        for (int k = 0; k < 2; k++)
            if (m.mdl->scale[k] != 1.0f) m.mdl->scale[k] += 0.25f * (1.0f - m.mdl->scale[k]);
        return;
    }
    // Four animations are needed, since the fall is number 3.
    if ((a->no == 1 || a->no == 2) && a->anm_num > 3) {
        a->fade_len = 4;
        pa_set_anm(a, 3);
    } else if (a->no == 3 && (a->flag & 0x3)) {
        a->fade_len = 0;
        pa_set_anm(a, 0);
        // The characters are let go only when the fall has ended and the marker is down.
        rollover_mark_joint_flag(m, false);
    }
}

// ---- Carrying the characters on a rising marker ----

namespace {

// Requests kept in the marker's roll field beside bit 0x1. rollover_mark_joint_flag() changes the
// coordinates and sets them; rollover_mark_joint() then changes the scene tree and clears them.
constexpr u8 kRollAttach = 0x2, kRollDetach = 0x4;

nw4r::g3d::ScnObj* scene_model(_PDISP* d) {
    if (d == nullptr) return nullptr;
    return d->mdlx != nullptr ? static_cast<nw4r::g3d::ScnObj*>(d->mdlx) : static_cast<nw4r::g3d::ScnObj*>(d->mdl);
}

// What a marker carries of its own cell: the character's body, else the placeholder.
_PDISP* carried(const Caravan_WORK::_MARKER& m) {
    if (m.chara != nullptr) return caravan_body(m.chara);
    return m.holder;
}

// A body's display record and its character's work each hold a position and a facing; this copies
// the first to the second after the record was changed, so the two agree.
void to_pwork(_PWORK* c, const _PDISP* d) {
    if (c == nullptr || d == nullptr) return;
    std::memcpy(c->pos, d->pos, sizeof c->pos);
    c->dir = d->ang;
}

// The map character stands on this marker (its cell node is where the marker is).
bool user_on(const Caravan_WORK::_MARKER& m) {
    Caravan_WORK* w = wk();
    if (w->player == nullptr || caravan_body(w->player) == nullptr) return false;
    f32 p[3] = {0, 0, 0};
    if (!caravan_cell_pos(w->player->crv_cell[0], w->player->crv_cell[1], p)) return false;
    // The positions are compared exactly, with no tolerance: a marker moved off its cell's place
    // no longer counts as the character's.
    return m.mdl->pos[0] == p[0] && m.mdl->pos[1] == p[1];
}

// Takes the joined record off the marker and forgets it, so a second call does nothing.
void detach_joined(Caravan_WORK::_MARKER& m, nw4r::g3d::ScnMdlExpand* host) {
    if (m.roll_disp != nullptr) host->RemoveChild(scene_model(m.roll_disp));
    m.roll_disp = nullptr;
}

// The joined record back on its saved place (an attach that failed).
void restore_carried(Caravan_WORK::_MARKER& m, _PDISP* c) {
    // The place saved when the join was asked for is used, so this is right only after
    // rollover_mark_joint_flag() has stored it.
    std::memcpy(c->pos, m.roll_pos, sizeof c->pos);
    c->ang = m.roll_ang;
    if (m.chara != nullptr) to_pwork(m.chara, c);
}

}  // namespace

void rollover_mark_joint_flag(Caravan_WORK::_MARKER& m, bool join) {
    if (m.mdl == nullptr || m.mdl->mdlx == nullptr) return;
    nw4r::g3d::ScnMdlExpand* host = m.mdl->mdlx;
    if (_PDISP* c = carried(m)) {
        if (join) {
            // A record still hanging on the marker already has coordinates in the marker's frame;
            // converting them again would turn and shift it twice.
            if (m.roll_disp == nullptr) {
                // the carried record in the marker's frame: offset turned back by the marker's facing
                std::memcpy(m.roll_pos, c->pos, sizeof m.roll_pos);
                m.roll_ang = c->ang;
                // With the marker at (10, 10) facing 90 degrees and the body at (10, 11), the
                // offset (0, 1) has the angle 90 - 90 = 0, so the body is at (1, 0) in the
                // marker's frame.
                const f32 ox = c->pos[0] - m.mdl->pos[0], oy = c->pos[1] - m.mdl->pos[1];
                const f32 r = std::sqrt(ox * ox + oy * oy);
                const f32 a = klvCalRegularAng(std::atan2(oy, ox) - m.mdl->ang);
                c->pos[0] = r * std::cos(a);
                c->pos[1] = r * std::sin(a);
                c->pos[2] = m.mdl->pos[2];
                c->ang = c->ang - m.mdl->ang;
                if (m.chara != nullptr) to_pwork(m.chara, c);
            }
            m.roll |= kRollAttach;
        } else {
            restore_carried(m, c);
            m.roll |= kRollDetach;
        }
    }
    // The map character is handled apart from the cell's own one, as it can stand on any marker
    // and only its position tells which.
    if (!user_on(m)) return;
    _PDISP* u = caravan_body(wk()->player);
    nw4r::g3d::ScnObj* us = scene_model(u);
    if (join) {
        // The parent must be read before the body is removed. If it was this marker, the
        // coordinates are already in its frame and are not reset.
        const bool attached = us != nullptr && us->GetParent() == host;
        if (us != nullptr) host->RemoveChild(us);
        if (!attached) {
            // The character stands on the marker's centre, so its place in the marker's frame is
            // zero and only its facing has to be turned back.
            u->pos[0] = u->pos[1] = u->pos[2] = 0.0f;
            u->ang -= m.mdl->ang;
        }
        m.roll |= kRollAttach;
    } else {
        std::memcpy(u->pos, m.mdl->pos, sizeof u->pos);
        // Undoes the subtraction made at the join, so the character faces the same way in the
        // world again.
        u->ang += m.mdl->ang;
        m.roll |= kRollDetach;
    }
    to_pwork(wk()->player, u);
}

// Carries out the requests of rollover_mark_joint_flag() on the scene tree. Attaching comes first
// and detaching second, so if both were asked for since the last call the characters end up
// detached.
void rollover_mark_joint(Caravan_WORK::_MARKER& m, int x, int y) {
    if (m.mdl == nullptr || m.mdl->mdlx == nullptr) return;
    nw4r::g3d::ScnMdlExpand* host = m.mdl->mdlx;
    _PWORK* p = wk()->player;
    const bool user_here = p != nullptr && p->crv_cell[0] == x && p->crv_cell[1] == y && caravan_body(p) != nullptr;
    if (m.roll & kRollAttach) {
        if (_PDISP* c = carried(m)) {
            // Whatever is joined already is taken off first, so that the model isn't hung on the
            // marker twice.
            detach_joined(m, host);
            if (host->PushBack("root", scene_model(c))) m.roll_disp = c;
            else restore_carried(m, c);
        }
        if (user_here) {
            _PDISP* u = caravan_body(p);
            nw4r::g3d::ScnObj* us = scene_model(u);
            // As with the cell's own body, it is removed before being added, to keep it from being
            // a child twice.
            host->RemoveChild(us);
            if (!host->PushBack("root", us)) {
                // no room on the marker: the character stays where the marker is
                std::memcpy(u->pos, m.mdl->pos, sizeof u->pos);
                u->ang += m.mdl->ang;
                to_pwork(p, u);
            }
        }
        m.roll &= u8(~kRollAttach);
    }
    if (m.roll & kRollDetach) {
        detach_joined(m, host);
        if (user_here) host->RemoveChild(scene_model(caravan_body(p)));
        m.roll &= u8(~kRollDetach);
    }
}

// ---- Targets and marks ----

void set_target_marker() {
    // Walks the target list and keeps the last group that applies: up to two cells with the same
    // trigger. Later entries replace earlier ones, and so do their goal and music.
    Caravan_WORK* w = wk();
    if (w->target == nullptr) return;
    clear_targets();
    // The goal shown so far is kept aside, since the walk starts from no goal and may find the
    // same one or another.
    w->next_goal_shown = w->next_goal;
    w->next_goal = 0;
    int slot = 0;
    s32 prev = -1;
    for (const CARAVAN_TARGET_DATA* t = w->target; s32(t->type) != 0; t++) {
        if (s32(t->type) != 1) continue;
        const s32 trigger = t->w[0], target = t->w[1], cond = t->w[4], mark = t->w[5];
        if (trigger != 0 && !cleared_value(trigger)) {
            // An entry with a mark whose trigger isn't cleared takes the following entry with it.
            // The end entry is not skipped, as the loop would then run past the end of the list.
            if (mark != 0 && s32(t[1].type) != 0) t++;
            continue;
        }
        // An entry without a target only sets the goal and music, and drops the cells gathered so
        // far.
        if (target == 0) {
            clear_targets();
            slot = 0;
            take_goal_and_music(*t);
            continue;
        }
        if (cond != 0 && !cleared_value(cond)) continue;
        if (cleared_value(target)) continue;
        // Cells share the display only under one trigger. With open entries of triggers 5, 5 and
        // 7, the first two fill both slots, then the third clears them and takes slot 0.
        if (trigger != prev || slot == 2) {
            clear_targets();
            slot = 0;
        }
        int x, y;
        find_cell(target, &x, &y);
        // Entries 0 and 1 hold the target cells, 2 and 3 the cells where their marks are drawn:
        // the entry's own mark cell if it has one, else the target itself.
        w->target_cell[slot][0] = s8(x), w->target_cell[slot][1] = s8(y);
        if (mark != 0) find_cell(mark, &x, &y);
        w->target_cell[2 + slot][0] = s8(x), w->target_cell[2 + slot][1] = s8(y);
        take_goal_and_music(*t);
        prev = trigger;
        slot++;
    }
}

void play_marker_cb() {
    Caravan_WORK* w = wk();
    if (w == nullptr || !(w->flag & CARAVAN_FLAG_UI_ACTION)) return;
    const KLV_TEXCUT* cut = w->mark_cut;
    // A hidden character, with bit 0x1 set, gets no mark.
    if (w->player != nullptr && !(w->player->flag & 0x1)) {
        f32 p[3];
        chara_point(w->player, p);
        draw_mark(w->mark_prim[0], cut != nullptr ? &cut[1] : nullptr, p);
    }
    for (int k = 0; k < 2; k++) {
        const int x = w->target_cell[2 + k][0], y = w->target_cell[2 + k][1];
        if (x == -1 || !inside(x, y)) continue;
        const Caravan_WORK::_MARKER& m = w->marker[y][x];
        f32 p[3] = {0, 0, 0};
        if (m.chara != nullptr) {
            chara_point(m.chara, p);
        } else {
            caravan_cell_pos(x, y, p);
            // A placeholder on the cell takes up room, so the mark goes 2 units higher to clear
            // it.
            p[2] += (m.holder != nullptr ? 2.0f : 0.0f) + marker_lift(x, y);
        }
        draw_mark(w->mark_prim[1 + k], cut != nullptr ? &cut[0] : nullptr, p);
    }
}

// ---- Standing commands ----

int common_maker_ctrl() {
    // Takes one command of the standing character, in the order tested, and returns 1 when a
    // button was used. While the interface requests in 0x1FC are pending no button is read.
    Caravan_WORK* w = wk();
    if (w->ui_request & 0x1FC) return 0;
    _PWORK* c = w->player;
    if (IsButtonPushed_OK(0)) {
        w->flag |= CARAVAN_FLAG_ARMED;
        // The press counts as used even when the cell has no event to start; only the sound is
        // left out.
        if (c != nullptr && AnalyzeEvent(c->crv_cell[0], c->crv_cell[1], false, true)) SNDSeSysOK(-1);
        return 1;
    }
    if (IsButtonPushed_Cancel(0)) {
        w->task->Push(Task_AskReturnBST, reinterpret_cast<void*>(2));
        SNDSeSysCANCEL(-1);
        return 1;
    }
    if (IsButtonPushed_Setting(0)) {
        w->task->Push(Task_ControlMenu, nullptr);
        // The pan's speed is cleared so that a slide from before does not carry on under the menu.
        w->pan_speed = w->pan_dir = 0.0f;
        w->pan_vel[0] = w->pan_vel[1] = 0.0f;
        return 1;
    }
    if (IsButtonPushed_Status(0)) {
        // The view task is pushed below the camera move, so the camera arrives first and the
        // bird's-eye view runs after it.
        w->task->Push(Task_BirdViewCamera, nullptr);
        w->task->Push(Task_AdjustCamera, nullptr);
        w->req_dist = 50.0f;
        w->pan_speed = w->pan_dir = 0.0f;
        w->pan_vel[0] = w->pan_vel[1] = 0.0f;
        f32 x = c != nullptr ? c->pos[0] : klvwk.cam_trg[0], y = c != nullptr ? c->pos[1] : klvwk.cam_trg[1];
        reset_camera_trg(x, y, klvwk.cam_yaw, 1);
        w->req_trg[0] = x, w->req_trg[1] = y;
        MenuCsrPointer_Use(0, false);
        caravan_set_help(2630);
        caravan_bg_colour(2, 1.0f);
        SNDSePlay(258, 128, 128);
        return 1;
    }
    // Bit 0x8000 blocks saving; the button then falls through and counts as not pressed.
    if (IsButtonPushed_Ready(0) && !(app_wk.flag & 0x8000)) {
        w->task->Push(Task_AskSaveCaravan, reinterpret_cast<void*>(2626));
        return 1;
    }
    return 0;
}
