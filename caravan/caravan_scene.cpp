// The caravan map scene: camera, placement of the map character by entry kind, the map's models,
// pan limits and the first tasks of the map.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/file.h"
#include "app/file_res.h"
#include "app/nc6uty_sprt.h"
#include "app/mchg.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "match/PlayerDef.h"
#include "caravan/caravan.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "clubroom/clubroom.h"
#include "library/klv_eff.h"
#include "library/klv_scene.h"
#include "library/wii_memory.h"
#include "library/klv_anm.h"
#include "library/klv_calc.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "platform/addr.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/os/os.h"
#include "ui/ClubroomComment.h"
#include "ui/ClubroomUI.h"
#include "ui/HelpBar.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/SprAnim.h"
#include "ui/StatusWindow.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"
#include "menu/MenuKizunaTask.h"

using namespace nw4r::g3d;

namespace {

// The ids from kMarkerFile on form one run that dispose_mdl opens into w->file, so a file's slot
// is its id minus kMarkerFile: routes begin at 6, arrows at 14, event roads at 22. Slots 38 and 39
// hold the two backgrounds.
constexpr int kCellModel = 4089, kSecondBg = 4094;
constexpr int kMarkerFile = 4095, kRouteFile = 4101, kArrowFile = 4109, kEventFile = 4117;
// Indexes of the object files (4125-4130) and the item files (4131, 4132) among the decoration files.
constexpr int kObjectFileIndex = 4125 - kMarkerFile, kItemFileIndex = 4131 - kMarkerFile;
// kKeepHidden marks a display that must stay hidden when disp_all_object shows everything again.
// It is the same bit that the route code calls kRouteShown.
constexpr u16 kHidden = 0x1, kKeepHidden = 0x200, kOwn = 0x4000;

Caravan_WORK* wk() { return gpCaravan_Work; }
s32 cam_word(int byte) { return caravan_param(byte); }

// Opens a registered model's file; null when the model is not loaded.
void* open_model_file(int id) {
    // The id is checked against the table before it is looked up, so 0, a negative id or one past
    // the end gives null like a model that is not loaded.
    if (app_wk.mdl_tbl == nullptr || id <= 0 || id >= app_wk.mdl_num || !MDLIsRegist(id)) return nullptr;
    const PCHRDT* m = MDLGet(id);
    if (m == nullptr || u32(m->data) == 0) return nullptr;
    char name[24];
    std::snprintf(name, sizeof name, "model %d", id);
    std::string err;
    return ResFile::Parse(klvPtr<const u8>(u32(m->data)), u32(m->size), name, &err);
}

bool appear_team(s32 team) {
    for (s32 t : CARAVAN_APPEAR::nAppearTeam)
        if (t == team) return true;
    return false;
}
// A match against an appearing team whose cell is not revealed yet.
bool unrevealed_match(int x, int y) {
    const CARAVAN_CELL* c = caravan_cell(x, y);
    const CARAVAN_EVENT_DATA* e = c != nullptr ? caravan_event(c->value) : nullptr;
    return e != nullptr && s32(e->kind) == CARAVAN_EV_MATCH && appear_team(e->team) &&
           !caravan_is_revealed(wk()->map, x + CARAVAN_GRID * y);
}

// The camera looks at a fixed height above the map; it is recalculated here so that the new target
// counts at once.
void set_camera_target(f32 x, f32 y) {
    klvwk.cam_trg[0] = x;
    klvwk.cam_trg[1] = y;
    klvwk.cam_trg[2] = 0.8f;
    klvCamCalCam();
}

}  // namespace

// ---- Cells ----

bool caravan_cell_pos(int x, int y, f32* out) {
    Caravan_WORK* w = wk();
    char name[8];
    // The row comes first in the node's name: x = 3, y = 1 is "P13".
    std::snprintf(name, sizeof name, "P%d%d", y, x);
    // Each failed stage hands an invalid object to the next, so a missing work, file, model or
    // node ends in the one check below. In that case out is not written, and callers that need a
    // value must set one beforehand.
    ResFile f(w != nullptr ? static_cast<ResFileData*>(w->pos_file) : nullptr);
    ResMdl mdl = f.IsValid() ? f.GetResMdl(0) : ResMdl();
    ResNode n = mdl.IsValid() ? mdl.GetResNode(name) : ResNode();
    if (!n.IsValid()) {
        OSReport("Invalid location Note %s\n", name);
        return false;
    }
    // A node at (1, 2, 3) in the model comes out as (3, 1, 2) in the game.
    Vec t;
    n.GetTranslate(&t);
    // the model is Y-up, the game Z-up
    out[0] = t.z;
    out[1] = t.x;
    out[2] = t.y;
    return true;
}

// Until the map character exists, the cell chosen by place_player is returned.
void caravan_player_cell(int* x, int* y) {
    Caravan_WORK* w = wk();
    *x = w->player != nullptr ? w->player->crv_cell[0] : w->player_cell[0];
    *y = w->player != nullptr ? w->player->crv_cell[1] : w->player_cell[1];
}

// ---- Models ----

namespace {
// Every character animation of the file under one blend object, animation 0 weighted in, driven
// by an animation record of the pool; the model is wrapped so that characters can ride its nodes.
void blend_anims(_PDISP* d, ResFile f, ResMdl mdl) {
    // A file without character animations leaves d->anm null, which users of the display have to
    // expect.
    const int n = int(f.GetResAnmChrNumEntries());
    if (n <= 0) return;
    u32 size = 0;
    AnmObjChrBlend* blend = AnmObjChrBlend::Construct(klvGetAllocator(1), &size, mdl, n);
    if (blend == nullptr) return;
    _PANM* a = pa_aloc();
    f32* frames = static_cast<f32*>(MEMAlloc(4 * u32(n), 4, MEMAREA_MEM2_1, 29));
    // If either allocation fails, what was obtained is given back and the model simply stays
    // without animation.
    if (a == nullptr || frames == nullptr) {
        if (frames != nullptr) MEMFree(frames);
        blend->Destroy();
        return;
    }
    // the blend owns its animations: they stay out of the release registry
    for (int i = 0; i < n; i++) {
        ResAnmChr r = f.GetResAnmChr(i);
        // The length is stored before binding is tried, so the table keeps one entry per animation
        // number even when an animation is skipped.
        frames[i] = r.GetNumFrame();
        AnmObjChrRes* o = AnmObjChrRes::Construct(klvGetAllocator(0), &size, r, ResMdl(), false);
        if (o == nullptr) continue;
        if (!o->Bind(mdl)) {
            o->Destroy();
            continue;
        }
        // Attached under its own number, so blend slot i is animation i; one that failed to bind
        // leaves its slot empty and does not shift the others.
        blend->Attach(i, o);
    }
    d->mdl->SetAnmObj(blend, ANMOBJTYPE_CHR);
    a->use = 1;
    klvAnmInit(a);
    a->pw_no = -1;  // no character: nothing for its sound events
    a->anm_num = s16(n);
    a->frames = frames;
    // All weights go to 0 before animation 0 gets 1, so exactly one animation shapes the model at
    // first.
    for (int i = 0; i < n; i++) blend->SetWeight(i, 0.0f);
    blend->SetWeight(0, 1.0f);
    a->blend = blend;
    d->anm = a;
    d->mdlx = d->mdlx_near = ScnMdlExpand::Construct(klvGetAllocator(0), &size, d->mdl, 2);
}
}  // namespace

// Builds one display from a named model of a file and places it. With blend, all character
// animations are put under one blend object; without it the first one is bound directly. The other
// kinds of animation are bound with their first entry. Returns null if file or model is missing or
// the pool is full, and callers store that null as it is.
_PDISP* dispose_mdl_sub(void* file, const char* name, const f32* pos, bool blend) {
    ResFile f(static_cast<ResFileData*>(file));
    if (!f.IsValid()) return nullptr;
    ResMdl mdl = f.GetResMdl(name);
    // The model is checked before a display is taken from the pool, so a wrong name costs no
    // display.
    if (!mdl.IsValid()) return nullptr;
    _PDISP* d = pd_aloc();
    if (d == nullptr) return nullptr;
    d->use = 1;
    d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
    d->flag = u16(d->flag | kOwn);
    klvCreateMdl(d, mdl.p, nullptr, false);
    std::memcpy(d->pos, pos, sizeof d->pos);
    if (blend) blend_anims(d, f, mdl);
    else MDLBind_rcha(f, mdl, d->mdl, 0);
    MDLBind_rtsa(f, mdl, d->mdl, 0);
    MDLBind_rcla(f, mdl, d->mdl, 0);
    MDLBind_rtpa(f, mdl, d->mdl, 0);
    MDLBind_rvia(f, mdl, d->mdl, 0);
    return d;
}

// A display no longer in use is skipped. caravan_term_scene counts on this, because two cells can
// point to the same road piece.
void caravan_free_disp(_PDISP* d) {
    if (d == nullptr || d->use == 0) return;
    panm_clr_sub(d->anm);
    d->anm = nullptr;
    pdsp_clr_sub(d);
}

// Chooses the marker's model name and file slot from the cell's value and event. It also changes
// progress: a start, a waypoint, a jump cell and a cell without an event are marked cleared here,
// since nothing has to be won there. Cleared cells are the ones pass_marker_chk lets the character
// walk through. Returns null only for an empty or missing cell.
const char* caravan_marker_model(int x, int y, int* file) {
    const CARAVAN_CELL* c = caravan_cell(x, y);
    const int map = wk()->map, cell = x + CARAVAN_GRID * y;
    *file = 0;
    if (c == nullptr || s32(c->value) == 0) return nullptr;
    const s32 v = c->value;
    auto pick = [&](int k, const char* name, bool clear) {
        *file = k;
        if (clear) caravan_set_cleared(map, cell);
        return name;
    };
    if (v == CARAVAN_CELL_START) return pick(0, "point00", true);
    if (v == CARAVAN_CELL_WAYPOINT) return pick(5, "point10", true);
    const CARAVAN_EVENT_DATA* e = caravan_event(v);
    // A value without event data is treated as kind 0, and e is used below only when the kind came
    // from real data.
    const s32 kind = e != nullptr ? s32(e->kind) : 0;
    const bool cleared = caravan_is_cleared(map, cell);
    // The goal has to be tested before the last line, which would give it the marker of an
    // ordinary match.
    if (kind == CARAVAN_EV_MATCH && (u32(c->road) & CARAVAN_ROAD_GOAL)) return pick(2, "point02", false);
    if (kind == CARAVAN_EV_OTHER) {
        const s32 sub = e->sub;
        if (sub == CARAVAN_SUB_JUMP) return pick(4, "point04", true);
        // An item cell that is cleared and has no character has nothing left to offer, so it takes
        // the look of a waypoint; a cleared gate does the same below.
        if ((sub == CARAVAN_SUB_ITEM || sub == CARAVAN_SUB_ITEMGAME) && s32(e->chara) == 0 && cleared)
            return pick(5, "point10", false);
        if (sub == CARAVAN_SUB_GATE && cleared) return pick(5, "point10", false);
        return pick(4, "point04", false);
    }
    if (kind == CARAVAN_EV_DUEL) return pick(3, "point03", false);
    if (kind == CARAVAN_EV_NONE) return pick(5, "point10", true);
    return pick(1, "point01", false);
}

// Names and file index of the pieces of a road of length len in direction d.
void caravan_piece(int d, int len, int* file, const char** normal, const char** arrow) {
    // The tables are indexed by length minus 2. A straight road of length 3 gives file 2 and
    // "route02", a diagonal one file 6 and "route12". Lengths outside 2 to 4 use the basic piece,
    // file 0 or 4. That makes eight files a set, the same order for normal roads, arrows and event
    // roads.
    static const char* const kStraight[] = {"route01", "route02", "route03"};
    static const char* const kDiagonal[] = {"route11", "route12", "route13"};
    static const char* const kArrowS[] = {"arrow01", "arrow02", "arrow03"};
    static const char* const kArrowD[] = {"arrow05", "arrow06", "arrow07"};
    const bool diag = d & 1;
    if (len >= 2 && len <= 4) {
        *file = diag ? len + 3 : len - 1;
        *normal = diag ? kDiagonal[len - 2] : kStraight[len - 2];
        *arrow = diag ? kArrowD[len - 2] : kArrowS[len - 2];
    } else {
        *file = diag ? 4 : 0;
        *normal = g_RouteSetting[d].name;
        *arrow = diag ? "arrow04" : "arrow00";
    }
}

// A road is hidden while its pass check gives 0, or while it leaves a match cell that has not been
// revealed. A missing cell hides nothing.
bool caravan_route_hidden(int x, int y, int d) {
    const CARAVAN_CELL* c = caravan_cell(x, y);
    if (c == nullptr) return false;
    return road_pass_chk(c->value, d, nullptr) == 0 || unrevealed_match(x, y);
}

namespace {
// A background: model 0 of a registered model's file, at the origin.
_PDISP* make_bg(int id, void** file) {
    *file = open_model_file(id);
    ResFile f(static_cast<ResFileData*>(*file));
    const f32 origin[3] = {0, 0, 0};
    // Null here means only that there is no display; the opened file stays in the caller's slot
    // and is released with the others in caravan_term_scene.
    return f.IsValid() ? dispose_mdl_sub(f.p, f.GetResMdl(0).GetName(), origin, false) : nullptr;
}

// Colour animation i of the map's ground bound to its model; the last one bound is the one that runs.
void bind_bg_colour(Caravan_WORK* w, int i) {
    ResFile f(static_cast<ResFileData*>(w->file[38]));
    _PDISP* bg = w->bg_disp[0];
    // The unsigned comparison also turns away a negative index.
    if (bg == nullptr || !f.IsValid() || u32(i) >= f.GetResAnmClrNumEntries()) return;
    ResMdl mdl = f.GetResMdl(0);
    // The result is an index into the table of registered objects, negative on failure. The object
    // is fetched from there so that caravan_bg_colour can later switch between the bound
    // animations.
    const int h = MDLBind_rcla(f, mdl, bg->mdl, i);
    if (h < 0) return;
    w->clr_anm[i] = static_cast<AnmObjMatClrRes*>(app_wk.resobj[h].obj);
    w->clr_frames[i] = s32(f.GetResAnmClr(i).GetNumFrame());
}
}  // namespace

// Restarts colour animation i from its first frame and makes it the running one. Does nothing if
// that animation or the ground model is missing, and clr_state then keeps its old value.
void caravan_bg_colour(int i, f32 rate) {
    Caravan_WORK* w = wk();
    AnmObjMatClrRes* a = w->clr_anm[i];
    if (a == nullptr || w->bg_disp[0] == nullptr || w->bg_disp[0]->mdl == nullptr) return;
    a->SetFrame(0.0f);
    a->SetUpdateRate(rate);
    w->clr_state = i;
    w->bg_disp[0]->mdl->SetAnmObj(a, ANMOBJTYPE_MATCLR);
}

// Only state 1 is watched: when its animation has played to its last frame, state 0 takes over at
// normal rate.
void caravan_exec_bg_colour() {
    Caravan_WORK* w = wk();
    // the way back from the tint ends in the resting colours
    if (w->clr_state == 1 && w->clr_anm[1] != nullptr && w->clr_anm[1]->GetFrame() >= f32(w->clr_frames[1]))
        caravan_bg_colour(0, 1.0f);
}

void dispose_mdl_bg() {
    Caravan_WORK* w = wk();
    _PDISP* bg = make_bg(w->bg != nullptr ? s32(w->bg[w->map].model) : 0, &w->file[38]);
    w->bg_disp[0] = bg;
    for (int i = 0; i < 3; i++) bind_bg_colour(w, i);
    // Binding leaves the last animation running, so the resting colours are selected once all
    // three are bound.
    caravan_bg_colour(0, 1.0f);
    // the second background belongs to map 2
    w->bg_disp[1] = w->map == 2 ? make_bg(kSecondBg, &w->file[39]) : nullptr;
    // the first anchor cell places the background
    for (int y = 0; y < CARAVAN_GRID; y++)
        for (int x = 0; x < CARAVAN_GRID; x++) {
            // The search runs row by row and the function returns at the first anchor. On a map
            // without one the backgrounds stay at the origin.
            if (!(u32(caravan_cell(x, y)->road) & CARAVAN_ROAD_ANCHOR)) continue;
            f32 p[3] = {0, 0, 0};
            caravan_cell_pos(x, y, p);
            // caravan_set_limits measures the pan limits from this point, so it has to run after
            // this function.
            w->anchor[0] = p[0];
            w->anchor[1] = p[1];
            for (_PDISP* d : w->bg_disp) {
                if (d == nullptr) continue;
                d->pos[0] = p[0];
                d->pos[1] = p[1];
                // Height and scale are stored in thousandths, so 1500 means 1.5; the angle is
                // stored in degrees.
                d->pos[2] = f32(caravan_param(0x1E74)) / 1000.0f;
                d->scale[0] = d->scale[1] = f32(caravan_param(0x1E7C)) / 1000.0f;
                d->ang_y = f32(caravan_param(0x1E78)) * float(M_PI) / 180.0f;
            }
            return;
        }
}

// Builds the marker, roads and arrows of each used cell and notes the start point. It reads
// positions from pos_file and the camera's yaw, so both must be set before it, and place_player
// needs the start point it records.
void dispose_mdl() {
    Caravan_WORK* w = wk();
    for (int k = 0; k < 38; k++) w->file[k] = open_model_file(kMarkerFile + k);
    f32 p[3] = {0, 0, 0};
    for (int y = 0; y < CARAVAN_GRID; y++)
        for (int x = 0; x < CARAVAN_GRID; x++) {
            const CARAVAN_CELL* c = caravan_cell(x, y);
            const s32 v = c->value;
            if (v == 0) continue;
            caravan_cell_pos(x, y, p);
            Caravan_WORK::_MARKER& m = w->marker[y][x];
            int k = 0;
            const char* name = caravan_marker_model(x, y, &k);
            m.mdl = dispose_mdl_sub(w->file[k], name, p, true);
            if (m.mdl != nullptr) {
                // Half a turn added to the camera's yaw makes the marker face the viewer.
                m.mdl->ang = klvCalRegularAng(float(M_PI) + klvwk.cam_yaw);
                // With both bits set, the marker of an unrevealed match stays hidden even when
                // disp_all_object shows the map again.
                if (unrevealed_match(x, y)) m.mdl->flag = u16(m.mdl->flag | kHidden | kKeepHidden);
            }
            if (v == CARAVAN_CELL_START) {
                w->start_pos[0] = p[0];
                w->start_pos[1] = p[1];
                w->start_cell[0] = s8(x);
                w->start_cell[1] = s8(y);
            }
            for (int d = 0; d < 8; d++) {
                if (!(u32(c->road) >> d & 1)) continue;
                const int len = get_route_length(x, y, d, false);
                const int fx = x + len * g_RouteSetting[d].dx, fy = y + len * g_RouteSetting[d].dy;
                const CARAVAN_CELL* far = caravan_cell(fx, fy);
                // Directions 4 to 7 are the reverse of 0 to 3. If the far cell carries the same
                // road from its side, its pieces are taken over here and no second set is built. A
                // shared piece shown or hidden from one end therefore changes for the other end
                // too.
                if (d >= 4 && far != nullptr && (u32(far->road) >> (d - 4) & 1)) {
                    m.route[d] = w->marker[fy][fx].route[d - 4];
                    m.arrow[d] = w->marker[fy][fx].arrow[d - 4];
                    continue;
                }
                int fk = 0;
                const char *normal = nullptr, *arrow = nullptr;
                caravan_piece(d, len, &fk, &normal, &arrow);
                m.route[d] = dispose_mdl_sub(w->file[kRouteFile - kMarkerFile + fk], normal, p, false);
                m.arrow[d] = dispose_mdl_sub(w->file[kArrowFile - kMarkerFile + fk], arrow, p, false);
                for (_PDISP* r : {m.route[d], m.arrow[d]}) {
                    if (r == nullptr) continue;
                    r->ang = g_RouteSetting[d].rot;
                    // Lengths up to 4 are passed on as they are; a longer road uses the basic
                    // piece and gets 1, so a length of 6 gives 1.0.
                    r->lod_val2 = len > 4 ? 1.0f : f32(len);
                }
                // The resting state of an arrow is both bits set, the same state disp_target_route
                // returns it to.
                if (m.arrow[d] != nullptr) m.arrow[d]->flag = u16(m.arrow[d]->flag | kHidden | kKeepHidden);
            }
            const CARAVAN_EVENT_DATA* e = caravan_event(v);
            // A gate that is not cleared yet also gets an event piece for the road it controls, in
            // the direction given by the road data.
            if (e != nullptr && s32(e->kind) == CARAVAN_EV_OTHER && s32(e->sub) == CARAVAN_SUB_GATE &&
                !caravan_is_cleared(w->map, x + CARAVAN_GRID * y)) {
                if (const CARAVAN_ROAD_SETTING_DATA* r = get_roaddata(v, nullptr)) {
                    const int d = s32(r->dir) & 7;
                    const int len = get_route_length(x, y, d, false);
                    int fk = 0;
                    const char *normal = nullptr, *arrow = nullptr;
                    caravan_piece(d, len, &fk, &normal, &arrow);
                    m.event_route[d] = dispose_mdl_sub(w->file[kEventFile - kMarkerFile + fk], normal, p, false);
                    if (m.event_route[d] != nullptr) {
                        m.event_route[d]->ang = g_RouteSetting[d].rot;
                        m.event_route[d]->lod_val2 = len > 4 ? 1.0f : f32(len);
                    }
                }
            }
        }
}

namespace {
// The route visibility rule over every normal piece.
void apply_route_rule() {
    // This only hides and never shows, so pieces must be visible beforehand: freshly built, or
    // just shown by disp_all_object. A shared piece ends up hidden if either of its two cells asks
    // for it.
    for (int y = 0; y < CARAVAN_GRID; y++)
        for (int x = 0; x < CARAVAN_GRID; x++)
            for (int d = 0; d < 8; d++) {
                _PDISP* r = wk()->marker[y][x].route[d];
                if (r != nullptr && caravan_route_hidden(x, y, d)) r->flag = u16(r->flag | kHidden);
            }
}
void set_hidden(_PDISP* d, bool hide) {
    if (d != nullptr) d->flag = u16(hide ? (d->flag | kHidden) : (d->flag & ~kHidden));
}
}  // namespace

// Hides the whole map or brings it back to its resting state. What was visible before hiding is
// not remembered: showing clears the hidden bit on the roads, applies the visibility rule again
// and puts the arrows away. A highlighted route is therefore gone afterwards until
// disp_target_route draws it again.
void disp_all_object(bool show) {
    Caravan_WORK* w = wk();
    for (auto& row : w->marker)
        for (Caravan_WORK::_MARKER& m : row) {
            // Markers and holders with kKeepHidden are passed over when showing; roads have no
            // such test because the rule below decides about them.
            for (_PDISP* d : {m.mdl, m.holder})
                if (d != nullptr && !(show && (d->flag & kKeepHidden))) set_hidden(d, !show);
            for (int d = 0; d < 8; d++) {
                set_hidden(m.route[d], !show);
                set_hidden(m.arrow[d], !show);
                set_hidden(m.event_route[d], !show);
            }
        }
    if (!show) return;
    // This has to follow the loop, which has just made closed roads visible as well.
    apply_route_rule();
    for (auto& row : w->marker)
        for (Caravan_WORK::_MARKER& m : row)
            for (_PDISP* a : m.arrow)
                if (a != nullptr) a->flag = u16(a->flag | kHidden | kKeepHidden);
}

// Shows or hides the cells' characters, not the markers or roads, and keeps the matching bit in
// the application's flags in step.
void disp_mdl(bool show) {
    constexpr u32 kCharaHidden = 0x81;  // hidden, and hidden for the stagings
    for (auto& row : wk()->marker)
        for (Caravan_WORK::_MARKER& m : row) {
            if (m.chara == nullptr) continue;
            if (show) m.chara->flag &= ~kCharaHidden;
            else m.chara->flag |= kCharaHidden;
        }
    if (show) app_wk.flag &= ~0x400u;
    else app_wk.flag |= 0x400u;
}

void screen_cap_callback(void*) {
    Caravan_WORK* w = wk();
    // The callback may run when the work no longer exists, so that is checked first.
    if (w == nullptr) return;
    // The capture flag below is raised even without a capture page; only the copying depends on
    // cap_tex.
    if (w->cap_tex >= 0) klvTexScreenCap(w->cap_tex, true);
    w->flag |= CARAVAN_FLAG_CAPTURE;
}

// Computes the cell spacing and two sets of limits. Both start from defaults that the map's target
// data may replace. The anchor must be set already, and the cell positions must be readable.
void caravan_set_limits() {
    Caravan_WORK* w = wk();
    f32 a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    caravan_cell_pos(0, 0, a);
    caravan_cell_pos(1, 1, b);
    // The distance along the first axis between neighbouring columns; set_enable_route uses it to
    // space its effects.
    w->spacing = b[0] - a[0];
    w->bg_anchor[0] = w->anchor[0];
    w->bg_anchor[1] = w->anchor[1];
    s32* l = w->limit;
    // Elements 0 and 2 bound the first axis, 3 and 1 the second. By default they span 45 units
    // measured from the anchor: an anchor at (20, 10) gives -20 and 25, -10 and 35.
    l[0] = s32(-w->anchor[0]);
    l[1] = s32(45.0f - w->anchor[1]);
    l[2] = s32(45.0f - w->anchor[0]);
    l[3] = s32(-w->anchor[1]);
    w->limit_world = 0;
    s32* l2 = w->limit2;
    l2[0] = -25;
    l2[1] = 25;
    l2[2] = 25;
    l2[3] = -25;
    const CARAVAN_TARGET_DATA *t2 = nullptr, *t3 = nullptr, *t4 = nullptr;
    // The list ends at type 0, and of each type the first entry counts.
    for (const CARAVAN_TARGET_DATA* t = w->target; t != nullptr && s32(t->type) != 0; t++) {
        const s32 ty = t->type;
        if (ty == 2 && t2 == nullptr) t2 = t;
        if (ty == 3 && t3 == nullptr) t3 = t;
        if (ty == 4 && t4 == nullptr) t4 = t;
    }
    // The data is in hundredths and in another order than the limits. The values 3000, 2000, 2500,
    // 2500 become limits of -25, 30, 25, -20.
    auto take = [](const CARAVAN_TARGET_DATA* t, s32* out) {
        out[1] = s32(t->w[0]) / 100;
        out[3] = -s32(t->w[1]) / 100;
        out[0] = -s32(t->w[2]) / 100;
        out[2] = s32(t->w[3]) / 100;
    };
    if (t2 != nullptr) {
        // Type 2 replaces the default limits completely and also decides limit_world.
        take(t2, l);
        w->limit_world = s32(t2->w[4]) != 0 ? 1 : 0;
    }
    if (t3 != nullptr) take(t3, l2);
    // Applied after type 3 because it widens whatever that left, and only on a screen that is not
    // wide. With 500 and 500, the bounds -25 and 25 become -30 and 30.
    if (t4 != nullptr && klvwk.wide == 0) {
        l2[0] = s32(f32(l2[0]) - f32(s32(t4->w[0])) / 100.0f);
        l2[2] = s32(f32(l2[2]) + f32(s32(t4->w[1])) / 100.0f);
    }
}

// ---- The scene build ----

namespace {

// 2. the start sequence's camera shots from the map's scene file.
constexpr const char* kScnAnmName[3][4] = {{"map00_1", "map00_2", "map00_3", "map00_4"},
                                           {"map01_1", "map01_2", "map01_3", "map01_4"},
                                           {"map02_1", "map02_2", "map02_3", "map02_4"}};
// Prepares the four camera shots. A shot that is missing or cannot be bound leaves its slot empty,
// so users must check each one. The map number picks the row of names and must be 1 to 3.
void make_scene_anm() {
    Caravan_WORK* w = wk();
    if (w->map_scene == nullptr) return;
    ResFile file(static_cast<ResFileData*>(w->map_scene));
    for (int i = 0; i < 4; i++) {
        ResAnmScn res = file.GetResAnmScn(kScnAnmName[w->map - 1][i]);
        if (!res.IsValid()) continue;
        u32 size = 0;
        AnmScnRes* a = AnmScnRes::Construct(klvGetAllocator(0), &size, res);
        if (a == nullptr) continue;
        if (!a->Bind(res)) {
            a->Destroy();
            continue;
        }
        a->SetFrame(0.0f);
        a->SetUpdateRate(1.0f);
        // The first three shots loop, the fourth plays once, and only its length is kept.
        a->SetPlayPolicy(i < 3 ? PlayPolicy_Loop : PlayPolicy_Onetime);
        if (i == 3) w->scn_anm_frames = s32(u16(res.GetNumFrame()));
        w->scn_anm[i] = a;
    }
}

// 4. the map character's cell and position by entry kind.
void place_player(f32* pos) {
    // Entry kind 0 uses the saved cell, or the start point if no position was saved; kind 2 looks
    // for the cell of the jump target; other kinds use the saved cell.
    Caravan_WORK* w = wk();
    const SV_CARAVAN& sv = caravan_sv();
    const int mi = w->map - 1;
    int x = sv.cell[mi][0], y = sv.cell[mi][1];
    bool lookup = true;
    if (cur_mapl == 0 && !(caravan_map_flags(w->map) & CARAVAN_MAP_POS_VALID)) {
        x = w->start_cell[0];
        y = w->start_cell[1];
        pos[0] = w->start_pos[0];
        pos[1] = w->start_pos[1];
        lookup = false;
    } else if (cur_mapl == 2) {
        // a target that matches no cell leaves the marker on the start point
        x = w->start_cell[0];
        y = w->start_cell[1];
        pos[0] = w->start_pos[0];
        pos[1] = w->start_pos[1];
        // From here lookup also serves as the found mark: it stops both loops and has the position
        // read from the cell found. If it stays false, the start position set above is kept.
        lookup = false;
        for (int cy = 0; cy < CARAVAN_GRID && !lookup; cy++)
            for (int cx = 0; cx < CARAVAN_GRID && !lookup; cx++)
                if (s32(caravan_cell(cx, cy)->value) == sv.jump_target && sv.jump_target != 0) {
                    x = cx;
                    y = cy;
                    lookup = true;
                }
    }
    // The cell is used later to index the markers, so one outside the grid is replaced by (0, 0).
    if (x < 0 || x >= CARAVAN_GRID || y < 0 || y >= CARAVAN_GRID) x = y = 0;
    if (lookup) caravan_cell_pos(x, y, pos);
    w->player_cell[0] = s16(x);
    w->player_cell[1] = s16(y);
}

// 24. the stored result of the last match or duel on this map.
void handle_result(f32* pos) {
    // Uses the player cell set by place_player. Result 1 can clear the map; any other result may
    // move the character back on the road it came by. Both choose the music to request.
    Caravan_WORK* w = wk();
    const int base = caravan_bgm_base(w->map);
    const int mi = w->map - 1;
    if (caravan_sv().result[mi] == 1) {
        const CARAVAN_CELL* c = caravan_cell(w->player_cell[0], w->player_cell[1]);
        const CARAVAN_EVENT_DATA* e = c != nullptr ? caravan_event(c->value) : nullptr;
        // Only a match on the goal cell clears the map, and only the first time. The flag then
        // picks music entry 8 in place of 6.
        if (e != nullptr && s32(e->kind) == CARAVAN_EV_MATCH && (u32(c->road) & CARAVAN_ROAD_GOAL) &&
            !Savedata_IsCaravanMapClear(w->map)) {
            Savedata_SetCaravanMapClear(w->map);
            w->flag |= CARAVAN_FLAG_MAP_CLEARED;
        }
        w->bgm_req = SNDGetParam(base + ((w->flag & CARAVAN_FLAG_MAP_CLEARED) ? 8 : 6));
        return;
    }
    if (!(caravan_map_flags(w->map) & CARAVAN_MAP_REMATCH)) {
        static const f32 kDirAng[8] = {0.0f, -float(M_PI) / 4, -float(M_PI) / 2, -3 * float(M_PI) / 4,
                                       float(M_PI), 3 * float(M_PI) / 4, float(M_PI) / 2, float(M_PI) / 4};
        // The opposite of the direction last walked: 2 becomes 6, which moves the character 1.5
        // units back along the first axis. The step is skipped for a rematch.
        const int d = (caravan_sv().last_dir[mi] + 4) & 7;
        pos[0] -= 1.5f * std::sin(kDirAng[d]);
        pos[1] += 1.5f * std::cos(kDirAng[d]);
        // The camera was aimed at the cell itself earlier, so it has to follow the shifted
        // position.
        set_camera_target(pos[0], pos[1]);
    }
    w->bgm_req = SNDGetParam(base + 7);
}

// 18.
void make_callbacks() {
    // The objects made here belong to w->cb and are deleted in caravan_term_menus; a callback
    // added here must be added to the list there as well.
    Caravan_WORK* w = wk();
    CARAVAN_SSA_CALLBACKS& cb = w->cb;
    cb.pNext = new SSA::NEXT::CSetCallback;
    cb.pInfo = new SSA::INFO::CSetCallback;
    // easy mode pushes the points panel aside
    if (u32(g_Savedata_Usr.flag) & 0x2) cb.pInfo->nOffsetX = -736;
    cb.pMenuTop = new SSA::MENU_TOP::CSetCallback;
    for (f32& f : cb.pMenuTop->fScale) f = 1.0f;
    cb.pScroll = new SSA::SCROLL::CSetCallback;
    cb.pTeam = new SSA::TEAM::CSetCallback;
    // -1 stands for no marked entry, since 0 is a valid index.
    cb.pTeam->nMarked = -1;
    cb.pTeam->bCaptainMark = 1;
    cb.pTeam->nItemNum = w->item_num;
    cb.pTeam->pItemTbl = w->item_tbl;
    cb.pInfoBalloon = new SSA::INFO_BALLOON::CSetCallback;
    cb.pVsDialogue = new SSA::VS_DIALOGUE::CSetCallback;
    cb.pCondition = new SSA::CONDITION::CSetCallback;
    cb.pConditionBad = new SSA::CONDITION::CSetBadCallback;
    cb.pConditionNormal = new SSA::CONDITION::CSetNormalCallback;
    cb.pConditionGood = new SSA::CONDITION::CSetGoodCallback;
    cb.pVsEffect = new SSA::VS_EFFECT::CSetCallback;
    cb.pVsEffect->bWideOnly = 1;
    cb.pItem = new SSA::ITEM::CSetCallback;
    cb.pMapSelect = new SSA::MAP_SELECT::CSetCallback;
    cb.pAppearTeam = new SSA::APPEAR_TEAM::CSetCallback;
}

}  // namespace

// Builds the scene in a fixed order, because later steps read what earlier ones leave behind:
// camera, cell positions, models, character, limits, then tasks. Without work or grid it does
// nothing.
void MenuCaravan_PreStart() {
    Caravan_WORK* w = wk();
    if (w == nullptr || w->grid == nullptr) return;
    // 1. the map camera
    for (int i = 0; i < 14; i++) w->cam_param[i] = cam_word(4 * (CARAVAN_PRM_CAMERA + i));
    // The distance is stored in hundredths, yaw and pitch in degrees: 45 becomes about 0.785. The
    // yaw has to be known before dispose_mdl, which turns the markers by it.
    klvwk.cam_dist = f32(cam_word(0x1E8C)) / 100.0f;
    klvwk.cam_yaw = f32(cam_word(0x1E90)) * 2 * float(M_PI) / 360.0f;
    klvwk.cam_pitch = f32(cam_word(0x1E94)) * 2 * float(M_PI) / 360.0f;
    klvwk.cam_fov = cam_word(0x1E98);
    // 2.
    make_scene_anm();
    // 3. background and models
    w->pos_file = open_model_file(kCellModel);
    // Both calls read cell positions from the file opened just above.
    dispose_mdl_bg();
    dispose_mdl();
    // 4-5. the map character
    f32* pos = w->player_pos;
    // Comes after dispose_mdl, which records the start point. The result stays in w->player_pos,
    // and handle_result may still change it below.
    place_player(pos);
    w->player = caravan_make_player(pos, w->player_cell[0], w->player_cell[1]);
    set_camera_target(pos[0], pos[1]);
    // 6.
    set_match_player_mdl(caravan_lead_def(), false);
    // 7. model heights
    if (app_wk.mdl_tbl != nullptr && app_wk.mdl_num > 369) {
        // The range covers models 1 to 369; the condition above makes sure the table reaches that
        // far. Model 1 seeds both ends, so the loop can begin at 2.
        w->h_min = w->h_max = f32(MDLGet(1)->height);
        for (int i = 2; i <= 369; i++) {
            const f32 h = MDLGet(i)->height;
            if (h < w->h_min) w->h_min = h;
            if (h > w->h_max) w->h_max = h;
        }
    }
    // 8. the windows' pages
    if (w->status_win != nullptr && w->waza_win != nullptr) {
        caravan_regist_pages(true);
        MenuKizunaTask_PreExec();
    }
    // 9-10. the cells' characters, scaled like the map character
    caravan_make_cell_charas();
    caravan_scale_chara(w->player);
    // 11-12. closed roads, spacing and limits
    apply_route_rule();
    // Needs the anchor from dispose_mdl_bg and the open position file.
    caravan_set_limits();
    // 13-14. the targets
    set_target_marker();
    w->next_goal_shown = w->next_goal;
    // 15-16. the shuffle boxes and the show model, hidden at the origin
    const f32 origin[3] = {0, 0, 0};
    for (int b = 0; b < 3; b++)
        for (int k = 0; k < 2; k++) {
            // Each of the three boxes exists in two looks, plain for k = 0 and gold for k = 1.
            // Either may be null if its model is missing.
            _PDISP* d = dispose_mdl_sub(w->file[kItemFileIndex + k], k == 0 ? "obj04" : "obj04_gold", origin, true);
            if (d != nullptr) {
                if (_PANM* a = d->anm; a != nullptr && a->anm_num > 1) {
                    if (a->old_no != 1) a->blend_cnt = 0;
                    pa_set_anm(a, 1);
                }
                // disp_all_object walks only the markers and never reaches these displays, so
                // whoever uses a box has to clear the hidden bit itself.
                d->flag = u16((d->flag | kHidden) & ~kOwn);
            }
            w->shuffle_box[b][k] = d;
        }
    w->show_mdl = dispose_mdl_sub(w->file[kObjectFileIndex + 2], "obj02", origin, false);
    if (w->show_mdl != nullptr) w->show_mdl->flag = u16((w->show_mdl->flag | kHidden) & ~kOwn);
    // 17. the capture page
    w->cap_tex = MenuTEX_Alloc(-1);
    // 18. the interface's callbacks
    make_callbacks();
    // 19. the marks over the characters
    const s16 mark_tex = s16(TEXGetTPageToFlab(30824));
    // The first mark is cut from entry 1 of the table, the other two share entry 0.
    for (int i = 0; i < 3; i++) {
        PRIM_SPR& p = w->mark_prim[i];
        p.tex = mark_tex;
        p.layer = 0xF04;
        if (w->mark_cut != nullptr) make_sprtprim(&w->mark_cut[i == 0 ? 1 : 0], &p, 0, 0, 34, 1.0f);
    }
    app_wk.loop_hook = play_marker_cb;
    // 20.
    NSClubroomMenu::ChildMenu_TexSyncLoadStart();
    w->name_tex_slot[0] = w->name_tex_slot[1] = 0;
    // 21. the task stack and the pointer
    w->task->Clear();
    MenuCsrPointer_Start(0, 0x1018, UtilityKit::getScreenSizeX() / 2, UtilityKit::getScreenSizeY() / 2);
    MenuCsrPointer_SetCsrSpeed(0, 2.0f);
    // Pushed first, so it lies at the bottom and gets its turn when all the opening tasks pushed
    // below have been popped.
    w->task->Push(Task_ControlPlayer, nullptr);
    MenuCsrPointer_Use(0, false);
    // 22-23.
    if (w->roll_cell[0] >= 0 && w->roll_cell[1] >= 0) {
        // A rollover left from before is ended on its cell before the cell is forgotten; -1 means
        // that no cell is rolled over.
        w->marker[w->roll_cell[1]][w->roll_cell[0]].roll &= ~1u;
        if (w->spr[CARAVAN_SPR_MAIN] != nullptr) w->spr[CARAVAN_SPR_MAIN]->EndSsa(9);
        InfoBar_setString(0, -1, -1);
    }
    w->roll_cell[0] = w->roll_cell[1] = -1;
    w->flag &= ~(CARAVAN_FLAG_MENU | CARAVAN_FLAG_ROLLOVER);
    // 24-25. by entry kind
    const u32 mf = caravan_map_flags(w->map);
    // A result is handled on entry kind 1, or on kind 0 when the map's flags still hold one. It
    // may shift pos, so the character's position is copied only afterwards.
    if (cur_mapl == 1 || (cur_mapl == 0 && (mf & CARAVAN_MAP_RESULT))) handle_result(pos);
    if (w->player != nullptr) {
        w->player->pos[0] = pos[0];
        w->player->pos[1] = pos[1];
    }
    // the character of the cell stands aside for the arriving map character
    if (_PWORK* c = w->marker[w->player_cell[1]][w->player_cell[0]].chara; c != nullptr && c->pchr > 0) c->flag |= 0x4;
    // The last push runs first: the fade, then the camera and its wait, then the start sprite, and
    // at last the control task. A return with a result has only one task between fade and control.
    if (cur_mapl == 0 && !(mf & CARAVAN_MAP_RESULT)) {
        w->task->Push(Task_StartSprite, nullptr);
        // The camera sequence plays once per map unless the switch parameter asks for it again.
        if (!(mf & CARAVAN_MAP_START_SEEN) || (caravan_param(4 * CARAVAN_PRM_SWITCH) & 0x100)) {
            w->task->Push(Task_StartCameraWait, nullptr);
            w->task->Push(Task_StartCamera, nullptr);
            w->flag |= CARAVAN_FLAG_START_WAIT;
        }
    } else {
        w->task->Push(Task_ReturnCaravan, nullptr);
    }
    // 26.
    w->tips = 0;
    w->task->Push(Task_WaitFadeIn, nullptr);
    klvwk.flag |= 0x20000000u;
}

// The markers' work for one frame: rollover, resting animations, effects riding on markers, the
// guide's timer and the characters. It also finds out anew whether any marker is still moving.
void caravan_exec_markers() {
    Caravan_WORK* w = wk();
    // 2. the pointer's rollover
    if (w->flag & CARAVAN_FLAG_POINTER) rollover_exe();
    // 3. the markers at rest, the kind effects riding their markers
    w->flag &= ~CARAVAN_FLAG_MARKER_ANIM;
    for (int y = 0; y < CARAVAN_GRID; y++)
        for (int x = 0; x < CARAVAN_GRID; x++) {
            Caravan_WORK::_MARKER& m = w->marker[y][x];
            if (m.mdl == nullptr) continue;
            rollover_mark_reset(m);
            const _PANM* a = m.mdl->anm;
            // One marker with an animation other than 0 is enough to raise the flag, and
            // Task_ControlPlayer then ignores input until no marker raises it.
            if (a != nullptr && a->no != 0) w->flag |= CARAVAN_FLAG_MARKER_ANIM;
            for (int e = 0; e < 8; e++) {
                // An effect belongs to this marker if its handle is set and its stored cell
                // matches; only the first match is moved.
                if (w->mk_eff[e] == 0 || w->mk_eff_cell[0][e] != x || w->mk_eff_cell[1][e] != y) continue;
                f32 p[3] = {m.mdl->pos[0], m.mdl->pos[1], 0.0f};
                if ((w->flag & CARAVAN_FLAG_MARKER_ANIM) && a != nullptr) {
                    const f32 zero[3] = {0, 0, 0};
                    f32 r[3] = {0, 0, 0};
                    // The height is read from the model's root node relative to the display, so
                    // the effect rises and falls with the marker's animation. At rest it stays at
                    // 0.
                    klvNodeCalPos(m.mdl, "root", zero, r, 0.0f);
                    p[2] = r[2] - m.mdl->pos[2];
                }
                klvEffSetPos(w->mk_eff[e], 0.0f, p);
                break;
            }
        }
    // 4. the guide character back to standing
    if (w->guide != nullptr) {
        // The time runs down by the frame step, so it does not depend on the frame rate. Starting
        // a walk also ends the guide's animation, whichever comes first.
        w->guide_time -= f32(klvwk.frame_step);
        if (w->guide_time <= 0.0f) {
            set_anm(w->guide, 0, 8, 0);
            w->guide = nullptr;
        }
    }
    // 5.
    chr_ctrl();
}

// Takes down what the scene build made: displays first, then files, then the camera shots and the
// file they come from. Slots are set to null, so a second call finds nothing to release.
void caravan_term_scene() {
    Caravan_WORK* w = wk();
    // the displays hold models of the files: they go before them (shared pieces once)
    auto drop = [](_PDISP*& d) {
        // The slot is taken by reference and emptied. The other end of a shared road still holds
        // the old pointer, and caravan_free_disp recognises by its use mark that it is already
        // free.
        caravan_free_disp(d);
        d = nullptr;
    };
    for (auto& row : w->marker)
        for (Caravan_WORK::_MARKER& m : row) {
            drop(m.mdl);
            drop(m.holder);
            for (int d = 0; d < 8; d++) {
                drop(m.route[d]);
                drop(m.arrow[d]);
                drop(m.event_route[d]);
            }
        }
    for (_PDISP*& d : w->bg_disp) drop(d);
    for (auto& box : w->shuffle_box)
        for (_PDISP*& d : box) drop(d);
    drop(w->show_mdl);
    for (void*& f : w->file) {
        if (f != nullptr) ResFile(static_cast<ResFileData*>(f)).Release();
        f = nullptr;
    }
    if (w->pos_file != nullptr) ResFile(static_cast<ResFileData*>(w->pos_file)).Release();
    w->pos_file = nullptr;
    // the shots, then the file they read
    for (AnmScnRes*& a : w->scn_anm) {
        if (a == nullptr) continue;
        // A shot still running in the scene or noted in the application's work is taken out first;
        // both would otherwise keep a pointer to a destroyed object.
        if (klvGetScnRoot() != nullptr && klvGetScnRoot()->GetAnmScn() == a) klvGetScnRoot()->RemoveAnmScn();
        if (app_wk.scn_anm == a) app_wk.scn_anm = nullptr;
        a->Destroy();
        a = nullptr;
    }
    if (w->map_scene != nullptr) ResFile(static_cast<ResFileData*>(w->map_scene)).Release();
    w->map_scene = nullptr;
}

// Frees the interface objects held by the work and then closes the shared bars and effects. The
// second part runs even when the work itself is gone.
void caravan_term_menus() {
    Caravan_WORK* w = wk();
    if (w != nullptr) {
        CARAVAN_SSA_CALLBACKS& cb = w->cb;
        // Deleted through the common base class, which therefore needs a virtual destructor.
        // Entries that are null do no harm.
        for (SpriteAnimationCallback* c : std::initializer_list<SpriteAnimationCallback*>{
                 cb.pNext, cb.pInfo, cb.pMenuTop, cb.pScroll, cb.pTeam, cb.pInfoBalloon, cb.pVsDialogue,
                 cb.pCondition, cb.pConditionBad, cb.pConditionNormal, cb.pConditionGood, cb.pVsEffect, cb.pItem,
                 cb.pMapSelect, cb.pAppearTeam})
            delete c;
        // Resets all callback pointers in one go, so nothing can reach the deleted objects through
        // the work.
        cb = CARAVAN_SSA_CALLBACKS{};
        for (CSprAnim*& p : w->spr) {
            delete p;
            p = nullptr;
        }
        MenuCsrPointer_Term();
        // Deleting null is allowed but calling term on it is not, hence the check on this line
        // only; the two windows below follow the same pattern.
        if (w->balloon != nullptr) w->balloon->term();
        delete w->balloon;
        w->balloon = nullptr;
        delete w->comment;
        w->comment = nullptr;
        NSClubroomMenu::ChildMenu_TexFreeAll();
        NSClubroomMenu::ChildMenu_TexRel();
        if (w->status_win != nullptr) w->status_win->term();
        delete w->status_win;
        w->status_win = nullptr;
        if (w->waza_win != nullptr) w->waza_win->term();
        delete w->waza_win;
        w->waza_win = nullptr;
    }
    klvEffDestroyAll();
    MenuKizunaTask_Term();
    HelpBar_Term();
    InfoBar_Term();
    TitleBar_Term();
}
