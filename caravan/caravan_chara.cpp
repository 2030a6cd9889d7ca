// The caravan map's characters: the user's map character, the match player model that stands
// opposite an opponent, the cells' characters with their placeholders, and the animation kinds.
#include <cmath>

#include "app/savedata.h"
#include "app/work.h"
#include "caravan/caravan.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "colli/phys_string.h"
#include "library/klv_anm.h"
#include "library/klv_calc.h"
#include "library/klvScnMdl.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "platform/nw4r/g3d/g3d.h"

namespace {

// Creates the map's characters, places them and updates the cell characters frame by frame. A cell
// may start with a placeholder, which pdisp_to_pwork later swaps for the character built from the
// marker's def. For a match or an assist, the cell's character has its place saved in the one
// vs_save slot and is moved to a stage around the origin, where the camera is aimed too. The
// matching end function brings the camera back and marks the character kAside. chr_ctrl then
// passes it to stand_aside until it is home and facing the player.
constexpr u32 kHide = 0x1, kCaravan = 0x2, kAside = 0x4, kVsHide = 0x80;
constexpr f32 kPi = float(M_PI);

Caravan_WORK* wk() { return gpCaravan_Work; }
f32 scale_param() { return f32(caravan_param(0x1E84)) / 1000.0f; }
f32 away_from_camera() { return klvCalRegularAng(kPi + klvwk.cam_yaw); }
int room_uniform() { return s16(g_Savedata_Usr.team.head0) & 1; }

_PANM* anm_of(_PWORK* c) { return caravan_anm(c); }

void put(_PWORK* c, const f32* p) {
    c->pos[0] = p[0];
    c->pos[1] = p[1];
    c->pos[2] = p[2];
}

// A character of a definition, caravan-marked.
_PWORK* build(const PLAYER_DEF* def, int uniform) {
    // Ids of zero or below give no character, so callers have to handle null. The result belongs
    // to the caller, which stores it in the work or a marker.
    if (def == nullptr || s32(def->ply_id) <= 0) return nullptr;
    _PWORK* c = pw_aloc_id(def, nullptr, s32(def->ply_id), uniform, 1);
    if (c == nullptr) return nullptr;
    c->dir = away_from_camera();
    c->crv_dir = -1;
    c->flag |= kCaravan;
    return c;
}

void anm_speed(_PWORK* c) {
    // A parameter of 1000 gives a speed of 128, and 1500 gives 192.
    if (_PANM* a = anm_of(c)) a->speed = u16(int(128.0f * f32(caravan_param(0x1E80)) / 1000.0f));
}



// There is a single slot for position and direction, so only one character can be on stage at a
// time: a second save before the restore would lose the first place.
void stage_save(const _PWORK* c) {
    Caravan_WORK* w = wk();
    w->vs_save[0] = c->pos[0];
    w->vs_save[1] = c->pos[1];
    w->vs_save[2] = c->pos[2];
    w->vs_save[3] = c->dir;
}
void stage_restore(_PWORK* c) {
    put(c, wk()->vs_save);
    c->dir = wk()->vs_save[3];
}

}  // namespace

// The map's camera back on the map character.
void caravan_map_camera() {
    // Without a player the target's x and y stay as they are, while height, distance, angles and
    // field of view are still reset. The angles are stored in degrees, the distance in hundredths.
    Caravan_WORK* w = wk();
    if (w->player != nullptr) {
        klvwk.cam_trg[0] = w->player->pos[0];
        klvwk.cam_trg[1] = w->player->pos[1];
    }
    klvwk.cam_trg[2] = 0.8f;
    klvwk.cam_dist = f32(w->cam_param[0]) / 100.0f;
    klvwk.cam_yaw = f32(w->cam_param[1]) * 2 * kPi / 360.0f;
    klvwk.cam_pitch = f32(w->cam_param[2]) * 2 * kPi / 360.0f;
    klvwk.cam_fov = w->cam_param[3];
    klvCamCalCam();
}

_PDISP* caravan_body(_PWORK* c) {
    if (c == nullptr || c->disp == nullptr) return nullptr;
    // a player's body hangs behind its face, and its animations run there
    return ((c->kind & PW_KIND_HEAD) && c->disp->next != nullptr) ? c->disp->next : c->disp;
}

// Null for a missing character, a character without a display or a body without an animation, so
// callers test the result.
_PANM* caravan_anm(_PWORK* c) {
    _PDISP* d = caravan_body(c);
    return d != nullptr ? d->anm : nullptr;
}

// Returns a pointer into the side's own list, not a copy, and null when the list is missing or
// holds no player.
PLAYER_DEF* caravan_lead_def() {
    PLAYER_DEF* list = PlyDefSideList(0);
    if (list == nullptr) return nullptr;
    for (int i = 0; i < SIDE_MEMBERS; i++)
        if (s32(list[i].ply_id) != 0 && (u32(list[i].flags) & PLYDEF_SHOW_MARK)) return &list[i];
    // no lead flag: the first player leads
    for (int i = 0; i < SIDE_MEMBERS; i++)
        if (s32(list[i].ply_id) > 0) return &list[i];
    return nullptr;
}

void caravan_scale_chara(_PWORK* c) {
    if (c == nullptr || c->disp == nullptr) return;
    // A negative slot means there is no node to scale, and the character keeps its size.
    const int slot = pw_get_node_scale_idx(c);
    if (slot < 0) return;
    const f32 s = scale_param();
    pchr_node_set_scale(slot, c->disp->scale[0] * s, c->disp->scale[1] * s, c->disp->scale[2] * s);
}

_PWORK* caravan_make_player(const f32* pos, int x, int y) {
    _PWORK* c = build(caravan_lead_def(), room_uniform());
    if (c == nullptr) return nullptr;
    put(c, pos);
    c->crv_cell[0] = s16(x);
    c->crv_cell[1] = s16(y);
    // The target cell starts out equal to the current one, so code that reads crv_trg_cell, such
    // as chr_ctrl, has a valid cell before the first walk.
    c->crv_trg_cell[0] = s8(x);
    c->crv_trg_cell[1] = s8(y);
    set_anm(c, 0, 1, 0);
    anm_speed(c);
    return c;
}

// Turns a caravan animation kind into the player's own animation id and starts it. The result is 1
// only if the id differs from the one before, which lets stand_aside do its one-time work on a
// real change. crv_anm records the kind, not the id, and the other methods decide by it.
int set_anm(_PWORK* c, int kind, int blend, int face) {
    if (c == nullptr) return 0;
    Caravan_WORK* w = wk();
    c->crv_anm = kind;
    const int ply = c->ply_id;
    int id = kind;
    // Supporters and id 189 skip the table: for them the kind itself is the animation id.
    if (!ChkPlyIDToSupporter(ply) && ply != 189) {
        int variant = 0;
        if (const PLAYER_DEF* m = GetPlayerDefMaster(ply)) variant = s32(m->motion_kind) & 3;
        // For these two kinds some players get a fixed variant instead of the one from their
        // motion_kind.
        if (kind == 11 || kind == 13) {
            if (ply == 166) variant = 0;
            else if (ply == 302) variant = 1;
            else if (ply == 320 || ply == 410) variant = 2;
            else if (ply == 362) variant = 3;
        }
        // Four variants lie side by side for each kind: kind 11 with variant 2 reads entry 46. A
        // missing table or a kind out of range falls back to id 0.
        id = (w != nullptr && w->anm_tbl != nullptr && kind >= 0 && kind < CARAVAN_ANM_KINDS) ? s32(w->anm_tbl[kind * 4 + variant]) : 0;
    }
    _PANM* a = anm_of(c);
    // Read before pw_ini_anm, since afterwards the old number could not be compared any more.
    const int before = a != nullptr ? a->no : -1;
    pw_ini_anm(c, id, 0);
    int changed = 0;
    if (a != nullptr && before != id) {
        // The blend length is written only on a change, so asking again for the running animation
        // does not touch its fade.
        a->fade_len = blend;
        changed = 1;
    }
    // The bit is cleared for the other kinds as well as set for these two, so it cannot linger
    // after one of them.
    if (a != nullptr) a->flag = u16((kind == 9 || kind == 19) ? (a->flag | 0x1000) : (a->flag & ~0x1000));
    pw_change_face(c, face);
    c->crv_face = u8(face);
    return changed;
}

// Builds the model hidden; set_vs_character is what shows it. With replace, the old model is freed
// and the new one takes over its position and direction, or the origin and direction 0 if there
// was none.
void set_match_player_mdl(PLAYER_DEF* def, bool replace) {
    Caravan_WORK* w = wk();
    f32 keep[4] = {};
    if (replace && w->match_player != nullptr) {
        keep[0] = w->match_player->pos[0], keep[1] = w->match_player->pos[1], keep[2] = w->match_player->pos[2];
        keep[3] = w->match_player->dir;
        pw_free(w->match_player);
        w->match_player = nullptr;
    }
    _PWORK* c = build(def, room_uniform());
    if (c != nullptr) {
        c->flag |= kHide | kCaravan | kVsHide;
        set_anm(c, 0, 1, 0);
        anm_speed(c);
        caravan_scale_chara(c);
        if (replace) {
            put(c, keep);
            c->dir = keep[3];
        }
    }
    // Stored even when nothing was built, so match_player may be null after the call.
    w->match_player = c;
}

// Adds up the local heights of the joints from root to head, then applies the caravan scale and
// the player's own. Joint heights summing to 1.5, a caravan scale of 1 and a def scale of 1100
// give 1.65. Without a display or animation the sum is 0, and without a def the player's scale
// counts as 1.
f32 get_head_height(_PDISP* d, PLAYER_DEF* def) {
    f32 sum = 0.0f;
    _PANM* a = d != nullptr ? d->anm : nullptr;
    if (a != nullptr && a->blend != nullptr && d->mdl != nullptr) {
        nw4r::g3d::ResMdl mdl = d->mdl->GetResMdl();
        for (const char* name : {"root", "waist", "chest", "head"}) {
            nw4r::g3d::ResNode n = mdl.GetResNode(name);
            if (!n.IsValid()) continue;
            // a node the playing animation leaves alone stands where the model puts it
            nw4r::g3d::ChrAnmResult r{};
            if (!a->blend->GetResult(&r, n.GetID())) n.GetTranslate(&r.t);
            sum += r.t.y;
        }
    }
    const f32 size = def != nullptr ? f32(s32(def->scale)) / 1000.0f : 1.0f;
    return sum * scale_param() * size;
}

// Returns the vertical offset that brings offset plus scaled height between a and b, evening out
// tall and short characters. With scale 1, bounds 1.4 and 1.8, a of 1.2 and b of 1.4, a height of
// 1.6 aims at 1.3 and returns -0.3.
f32 get_vs_init_height(_PWORK* c) {
    Caravan_WORK* w = wk();
    const f32 s = scale_param();
    const f32 h = c->height * s, lo = w->h_min * s, hi = w->h_max * s;
    const f32 a = s * f32(caravan_param(0x1EAC)) / 100.0f, b = s * f32(caravan_param(0x1EB0)) / 100.0f;
    // These two tests also cover equal bounds, so the division below never has a zero divisor.
    if (h >= hi) return b - h;
    if (h <= lo) return a - h;
    return a + (h - lo) / (hi - lo) * (b - a) - h;
}

// Needs the marker's def filled in beforehand. It neither frees a placeholder nor marks the cell
// as revealed; both are up to the caller.
bool pdisp_build_chara(int x, int y) {
    Caravan_WORK* w = wk();
    Caravan_WORK::_MARKER& m = w->marker[y][x];
    if (s32(m.def.ply_id) == 0) return false;
    _PWORK* c = build(&m.def, get_uniform_side(s32(m.def.team_id)));
    if (c == nullptr) return false;
    m.chara = c;
    f32 p[3] = {0, 0, 0};
    caravan_cell_pos(x, y, p);
    put(c, p);
    // Home is the spot stand_aside walks the character back to after it has given way.
    c->crv_home[0] = p[0];
    c->crv_home[1] = p[1];
    c->crv_cell[0] = s16(x);
    c->crv_cell[1] = s16(y);
    set_anm(c, 0, 1, 0);
    return true;
}

void pdisp_to_pwork(int x, int y) {
    Caravan_WORK* w = wk();
    // The cell is marked as revealed first, so this holds even if a character is already there or
    // none can be built.
    caravan_set_revealed(w->map, x + CARAVAN_GRID * y);
    Caravan_WORK::_MARKER& m = w->marker[y][x];
    if (m.chara != nullptr) return;
    if (m.holder != nullptr) {
        caravan_free_disp(m.holder);
        m.holder = nullptr;
    }
    if (!pdisp_build_chara(x, y)) return;
    if (caravan_cell_event(x, y) != nullptr) caravan_scale_chara(m.chara);
}

// Stages the cell's character at x 3.5 and a freshly built match player at -3.5, then points the
// camera between them. The cell's character may be missing; the match player and camera are still
// set.
void set_vs_character(int x, int y) {
    Caravan_WORK* w = wk();
    _PWORK* c = w->marker[y][x].chara;
    const CARAVAN_EVENT_DATA* e = caravan_cell_event(x, y);
    const f32 face_off = f32(caravan_param(0x1EA8));
    if (c != nullptr) {
        // Must come before the put, which overwrites the position being saved.
        stage_save(c);
        const f32 p[3] = {3.5f, 0.0f, get_vs_init_height(c)};
        put(c, p);
        // The mirror image of the match player's angle: with an offset of 20 degrees that one
        // faces 20 and this one -200, which is the same as 160.
        c->dir = (-180.0f - face_off) * kPi / 180.0f;
        c->flag &= ~(kHide | kAside | kVsHide);
        set_anm(c, 11, 1, e != nullptr ? s32(e->face) : 0);
    }
    set_match_player_mdl(caravan_lead_def(), true);
    if (_PWORK* mp = w->match_player) {
        // Replaces the position that set_match_player_mdl carried over from the old model.
        const f32 p[3] = {-3.5f, 0.0f, get_vs_init_height(mp)};
        put(mp, p);
        mp->dir = face_off * kPi / 180.0f;
        mp->flag &= ~(kHide | kVsHide);
        set_anm(mp, 10, 1, 0);
    }
    klvwk.cam_trg[0] = klvwk.cam_trg[1] = 0.0f;
    klvwk.cam_trg[2] = f32(caravan_param(0x1EB4)) / 1000.0f;
    klvwk.cam_yaw = kPi / 2;
    klvwk.cam_dist = f32(caravan_param(0x1EB8)) / 100.0f;
    klvwk.cam_pitch = f32(caravan_param(0x1EBC)) * kPi / 180.0f;
    klvCamCalCam();
}

// Without restore the character keeps its stage position and stand_aside walks it home from there.
// The match player is hidden rather than freed.
void end_vs_character(int x, int y, bool restore) {
    Caravan_WORK* w = wk();
    if (_PWORK* c = w->marker[y][x].chara) {
        if (restore) stage_restore(c);
        c->flag |= kAside;
        set_anm(c, 0, 1, 0);
    }
    if (w->match_player != nullptr) w->match_player->flag |= kHide | kVsHide;
    if (w->player != nullptr) {
        w->player->flag &= ~(kHide | kVsHide);
        set_anm(w->player, 0, 1, 0);
    }
    caravan_map_camera();
}

// Does nothing without a character, and the camera then stays on the map. The x of 3.5 is where
// the slide of Task_CharaStartAssist begins.
void set_assist_character(int x, int y) {
    Caravan_WORK* w = wk();
    _PWORK* c = w->marker[y][x].chara;
    if (c == nullptr) return;
    const CARAVAN_EVENT_DATA* e = caravan_cell_event(x, y);
    stage_save(c);
    const f32 p[3] = {3.5f, 0.0f, 0.0f};
    put(c, p);
    c->dir = (-180.0f - f32(caravan_param(0x1ED0))) * kPi / 180.0f;
    c->flag &= ~(kHide | kAside | kVsHide);
    set_anm(c, 4, 1, e != nullptr ? s32(e->face) : 0);
    // Runs the new animation once so that get_head_height below measures its pose; the camera
    // height depends on that.
    if (_PANM* a = anm_of(c)) klvAnmExec(a);
    const int who = e != nullptr ? s32(e->chara) : 0;
    const f32 h = get_head_height(caravan_body(c), GetPlayerDefMaster(who));
    klvwk.cam_trg[0] = klvwk.cam_trg[1] = 0.0f;
    klvwk.cam_trg[2] = h + f32(caravan_param(0x1ED4)) / 1000.0f;
    // This one character gets a camera 0.3 higher and a fixed distance in place of the parameter.
    if (who == 408) {
        klvwk.cam_trg[2] += 0.3f;
        klvwk.cam_dist = 5.5f;
    } else {
        klvwk.cam_dist = f32(caravan_param(0x1ED8)) / 100.0f;
    }
    klvwk.cam_yaw = kPi / 2;
    klvwk.cam_pitch = f32(caravan_param(0x1EDC)) * kPi / 180.0f;
    klvCamCalCam();
}

void end_assist_character(int x, int y) {
    Caravan_WORK* w = wk();
    if (_PWORK* c = w->marker[y][x].chara) {
        stage_restore(c);
        // Hands the character to stand_aside, which turns it to the player before it clears the
        // flag.
        c->flag |= kAside;
        set_anm(c, 0, 1, 0);
    }
    if (w->player != nullptr) w->player->flag &= ~(kHide | kVsHide);
    caravan_map_camera();
}

namespace {

bool anm_end(_PWORK* c) {
    const _PANM* a = anm_of(c);
    return a != nullptr && (a->flag & 0x3) != 0;
}

// A cell character that yields to the map character, walks home and turns back to it.
void stand_aside(_PWORK* c, _PWORK* p, f32 f) {
    const f32 yaw = klvwk.cam_yaw;
    const f32 dist = klvCalLen2d(p->pos, c->pos);
    // How near the map character may come before this one gives way; two ids let it come closer.
    const f32 radius = (c->ply_id == 24 || c->ply_id == 183) ? 0.7f : 0.9f;
    // True when the player is heading for this character's own cell. It then keeps to a plain
    // diagonal step and does not walk home while the player stays.
    const bool on_target = c->crv_cell[0] == p->crv_trg_cell[0] && c->crv_cell[1] == p->crv_trg_cell[1];
    if (dist < radius) {
        f32 speed = 0.045f * f;
        const f32 diff = klvCalDiffAng(yaw, p->dir);
        f32 dir;
        // Picks a diagonal, 45 degrees to either side of the camera's yaw, by the player's
        // direction. A diff of 0.6 lies below 45 degrees and gives the minus side, 1.2 gives the
        // plus side; negative values mirror this. The 0.05 counts a diff of about 45 degrees as
        // below it.
        if (diff > 0) dir = diff - kPi / 4 < 0.05f ? yaw - kPi / 4 : yaw + kPi / 4;
        else if (diff < 0) dir = diff + kPi / 4 > -0.05f ? yaw + kPi / 4 : yaw - kPi / 4;
        else dir = yaw - kPi / 4;
        dir = klvCalRegularAng(dir);
        if (!on_target) {
            // The direction in which the character has already been displaced from home. If the
            // player heads within 35 degrees of it, the diagonal is replaced by a step square to
            // the yaw; up to 90 degrees the character stays put and only faces the player.
            const f32 away = klvCalAng2d(c->crv_home, c->pos);
            const f32 pa = std::fabs(klvCalDiffAng(p->crv_heading, away));
            if (pa < 0.6108653f) dir = klvCalRegularAng(klvCalDiffAng(yaw, p->crv_heading) < 0 ? yaw + kPi / 2 : yaw - kPi / 2);
            else if (pa < kPi / 2) speed = 0.0f;
        }
        c->pos[0] += speed * std::cos(dir);
        c->pos[1] += speed * std::sin(dir);
        c->dir = klvCalAng2d(c->pos, p->pos);
        // The kind test comes first, so set_anm runs only on entry from a lower kind; the strings
        // are then reset and stopped once, not on each frame.
        if (c->crv_anm < 7 && set_anm(c, 8, 1, 0)) {
            colli::String_InitResNode(c->pchr);
            colli::String_DisableUpdate(c);
        }
        return;
    }
    if (on_target) {
        // Kinds above 9 are left running, here and in the steps below.
        if (c->crv_anm <= 9) set_anm(c, 0, 8, 0);
        colli::String_EnableUpdate(c);
        return;
    }
    // Walks home at 0.025 a frame, slower than it gives way. Stopping within 0.05 keeps it from
    // stepping back and forth across the spot.
    if (klvCalLen2d(c->pos, c->crv_home) > 0.05f) {
        const f32 dir = klvCalAng2d(c->pos, c->crv_home);
        c->pos[0] += 0.025f * f * std::cos(dir);
        c->pos[1] += 0.025f * f * std::sin(dir);
        c->dir = dir;
        if (c->crv_anm <= 9) set_anm(c, 7, 1, 0);
        return;
    }
    // Turns to the player by at most 10 degrees a frame; a step of zero means it already faces the
    // player.
    const f32 turn = klvCalMovAng(c->dir, klvCalAng2d(c->pos, p->pos), 0.1745329f * f);
    if (turn != 0.0f) {
        c->dir = klvCalRegularAng(c->dir + turn);
        return;
    }
    c->flag &= ~kAside;
    colli::String_EnableUpdate(c);
    if (c->crv_anm <= 9) set_anm(c, 0, 1, 0);
    // Removes the last 0.05 or less that the walk home left over, so that repeated yielding adds
    // no drift.
    c->pos[0] = c->crv_home[0];
    c->pos[1] = c->crv_home[1];
}

}  // namespace

// Updates the cells' characters, not the player's. Those marked kAside go to stand_aside; the rest
// idle and turn, towards the player if they are one open road from its target and to the common
// direction otherwise.
void chr_ctrl() {
    Caravan_WORK* w = wk();
    _PWORK* p = w->player;
    if (p == nullptr) return;
    // 1. the cells one open road away from the map character's target
    s8 near[8][2];
    for (int d = 0; d < 8; d++) {
        // No cell has these coordinates, so directions without an open road match nobody below.
        near[d][0] = near[d][1] = -1;
        if (w->flag & CARAVAN_FLAG_CHARACTER) continue;
        const int x = p->crv_trg_cell[0], y = p->crv_trg_cell[1];
        const int n = get_route_length(x, y, d, false);
        if (n == 0 || !caravan_road_open(x, y, d)) continue;
        // The route length counts cells along the direction: from (3, 4) with a length of 2 and a
        // step of (1, 0) the neighbour is (5, 4).
        near[d][0] = s8(x + n * g_RouteSetting[d].dx);
        near[d][1] = s8(y + n * g_RouteSetting[d].dy);
    }
    // 2-3.
    const f32 base = away_from_camera(), f = klvwk.frames_f;
    for (int y = 0; y < CARAVAN_GRID; y++)
        for (int x = 0; x < CARAVAN_GRID; x++) {
            Caravan_WORK::_MARKER& m = w->marker[y][x];
            _PWORK* c = m.chara;
            // A cell also needs its marker model; without one its character is not updated, not
            // even to stand aside.
            if (m.mdl == nullptr || c == nullptr) continue;
            if (c->flag & kAside) {
                stand_aside(c, p, f);
                continue;
            }
            // When the idle animation ends, it sometimes gives way to another kind, which the
            // branch below brings back to 0 at its own end.
            if (c->crv_anm == 0 && anm_end(c)) {
                if (klvRndi(0, 9) == 0) set_anm(c, klvRndi(0, 2) + 1, 1, 0);
            } else if (c->crv_anm >= 1 && c->crv_anm <= 3 && anm_end(c)) {
                set_anm(c, 0, 1, 0);
            }
            // These states stop only the turning; the idle animations above still change.
            if (w->flag & (CARAVAN_FLAG_CHARACTER | CARAVAN_FLAG_MARKER_ANIM | CARAVAN_FLAG_POINTER)) continue;
            f32 to = base;
            for (auto& n : near)
                if (n[0] == c->crv_cell[0] && n[1] == c->crv_cell[1]) to = klvCalAng2d(c->pos, p->pos);
            // At most 5 degrees a frame, scaled by the frame factor.
            c->dir = klvCalRegularAng(c->dir + klvCalMovAng(c->dir, to, 0.0872665f * f));
        }
}

namespace {
constexpr int kObjectFile = 4125 - 4095;  // the object files among the decoration files
constexpr int kJointFile = 5;             // the marker file of the plain joint

// A placeholder or joint model on its cell, turned away from the camera.
_PDISP* cell_model(int file, const char* name, int x, int y, bool anim) {
    f32 p[3] = {0, 0, 0};
    caravan_cell_pos(x, y, p);
    _PDISP* d = dispose_mdl_sub(wk()->file[file], name, p, anim);
    if (d == nullptr) return nullptr;
    d->ang = away_from_camera();
    if (anim && d->anm != nullptr) {
        if (d->anm->old_no != 0) d->anm->blend_cnt = 0;
        pa_set_anm(d->anm, 0);
    }
    return d;
}
}  // namespace

// Turns the cell into a plain joint. It frees the marker model and the placeholder but leaves a
// character in place.
void pdisp_to_joint(int x, int y) {
    Caravan_WORK* w = wk();
    caravan_set_revealed(w->map, x + CARAVAN_GRID * y);
    Caravan_WORK::_MARKER& m = w->marker[y][x];
    for (_PDISP** d : {&m.mdl, &m.holder}) {
        caravan_free_disp(*d);
        *d = nullptr;
    }
    m.mdl = cell_model(kJointFile, "point10", x, y, true);
    // Holds the joint's animation at its first frame.
    if (m.mdl != nullptr && m.mdl->anm != nullptr && m.mdl->anm->blend != nullptr && m.mdl->anm->blend->GetUpdateRate() > 0) {
        m.mdl->anm->blend->SetUpdateRate(0.0f);
        m.mdl->anm->blend->SetFrame(0.0f);
    }
}

// Fills the grid from the event records and the saved reveal state. An item without a character or
// a gate gets an object until revealed; other cells get their character at once or a placeholder
// for it. The markers' defs must be filled in first.
void caravan_make_cell_charas() {
    Caravan_WORK* w = wk();
    for (int y = 0; y < CARAVAN_GRID; y++)
        for (int x = 0; x < CARAVAN_GRID; x++) {
            const CARAVAN_CELL* cell = caravan_cell(x, y);
            const CARAVAN_EVENT_DATA* e = caravan_event(cell->value);
            if (e == nullptr) continue;
            const s32 kind = e->kind, sub = e->sub, who = e->chara, look = e->box;
            if (kind != CARAVAN_EV_MATCH && kind != CARAVAN_EV_DUEL && kind != CARAVAN_EV_OTHER) continue;
            Caravan_WORK::_MARKER& m = w->marker[y][x];
            // The pointers are reset without freeing anything, so this has to run while the cells
            // own no models.
            m.chara = nullptr;
            m.holder = nullptr;
            m.roll_disp = nullptr;
            m.gold = 0;
            const bool revealed = caravan_is_revealed(w->map, x + CARAVAN_GRID * y);
            if (kind == CARAVAN_EV_OTHER && (sub == CARAVAN_SUB_ITEM || sub == CARAVAN_SUB_ITEMGAME) && who == 0) {
                // Set before the reveal test, so an opened cell still knows that its item was
                // gold.
                if (sub == CARAVAN_SUB_ITEM) m.gold = look == 3 ? 1 : 0;
                if (revealed) continue;
                if (sub == CARAVAN_SUB_ITEM && s32(e->arg3) == 99) m.holder = cell_model(kObjectFile + 2, "obj02", x, y, false);
                else m.holder = cell_model(kObjectFile + 3 + m.gold, m.gold ? "obj03_gold" : "obj03", x, y, false);
                continue;
            }
            if (kind == CARAVAN_EV_OTHER && sub == CARAVAN_SUB_GATE) {
                if (!revealed) m.holder = cell_model(kObjectFile + 5, "obj05", x, y, true);
                continue;
            }
            if (s32(m.def.ply_id) == 0) continue;
            if (revealed || look == 0) {
                // Marked as revealed only if the character was really built.
                if (pdisp_build_chara(x, y)) caravan_set_revealed(w->map, x + CARAVAN_GRID * y);
                continue;
            }
            if (look == 1 || look == 2) {
                // Look 1 takes obj01 from file 31, look 2 takes obj00 from file 30. Any other
                // unrevealed look leaves the cell without a placeholder.
                m.holder = cell_model(kObjectFile + (look == 1 ? 1 : 0), look == 1 ? "obj01" : "obj00", x, y, false);
                bool appear = false;
                for (s32 t : CARAVAN_APPEAR::nAppearTeam) appear = appear || t == s32(e->team);
                if (m.holder != nullptr && kind == CARAVAN_EV_MATCH && appear) m.holder->flag = u16(m.holder->flag | 0x201);
            }
        }
}
