// The player windows: each human controller's window is rebuilt when the player it controls (or
// his fused state) changes, follows his GP and Velkor points every frame, and plays a recovery
// animation while his gauge is refilled.
#include "match/gui_plwnd.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "app/file.h"
#include "app/file_res.h"
#include "app/nc6uty_sprt.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "match/gui.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/waza.h"

namespace GUI_PW_V2 {

// Keeps up to four player windows as ready-made sprites and draws them on request. Exec walks both
// sides' controller lists, hands out layout origins and rebuilds a window through build and
// MakePrim; DrawSub later draws the stored sprites and moves the shared ones to that window's
// origin. Both halves meet in mpWork, where a null def means nothing to show, while the recovery
// animations run apart in mSs3 and are drawn by DrawPlayer. Init has to come first, with the
// layout and cuts in GUI::g_Work already loaded.
WORK* mpWork;
CSprAnim mSs3;
// Layout entry by window sprite number. From SPR_CATEGORY on the entries come in equal pairs, as a
// category's icon and its not-available mark share one cell: sprites 8 and 9 both take 64.
const int mLytTable[SPR_WINDOW_NUM] = {0, 47, 50, 51, 56, 52, 53, 54, 64, 64, 65, 65, 66, 66, 67, 67};

namespace {

constexpr int FILE_RECOVER = 33676;
constexpr int SET_RECOVER = 1486;
constexpr int TEX_BADGE = 13;
constexpr s8 MODE_CUT = 38;       // a cut or layout cell, built only
constexpr s8 MODE_CUT_DRAW = 39;  // the same, drawn at once
constexpr int CUT_MODE = 6;

constexpr int LYT_GLOW = 47, LYT_BACKING = 48, LYT_LABEL = 49, LYT_FULL_MARK = 55, LYT_BAR = 56;
constexpr int LYT_HUNDREDS = 57, LYT_TENS3 = 58, LYT_UNITS3 = 59, LYT_TENS2 = 60, LYT_UNITS2 = 61, LYT_DIGIT = 62;
constexpr int LYT_BAR_FRAME = 63, LYT_BADGE = 68;

constexpr int CUT_DIGIT = 10;
constexpr int CUT_TAG = 48;
constexpr int CUT_NOT_AVAILABLE = 75;
constexpr int CUT_FULL_MARK = 100;
constexpr int CUT_FACE = 2;

constexpr s16 OT_GLOW = 0x1003;
constexpr s16 OT_LABEL = 0x1007;
constexpr s16 OT_FACE = 0x1008;
constexpr s16 OT_TAG = 0x1009;
constexpr s16 OT_CATEGORY = 0x100a;
constexpr s16 OT_FRAME = 0x100b;
constexpr s16 OT_RING = 0x100c;
constexpr s16 OT_RECOVER = 0x100d;
constexpr s16 OT_DIGIT = 0x100e;
constexpr s16 OT_BAR_FRAME = 0x100f;

constexpr u32 DEF_UNITED_FORM = 0x00100000;  // has a fused form: the badge
constexpr u32 DEF_FUSED = 0x00200000;        // is the fused form
constexpr int PARAM_VELKOR_MAX = 0x2034 / 4;
constexpr int GP_SHOWN_MAX = 999;
constexpr int LOW_GP_PERCENT = 20;
constexpr u32 COL_GP = 0x80808080u;
constexpr u32 COL_GP_LOW = 0x80800000u;

const struct {
    int layout, sprite;
    s16 layer;
} SHARED_TABLE[] = {
    {LYT_DIGIT, SHARED_DIGIT, OT_DIGIT},        {LYT_BAR, SHARED_BAR, OT_DIGIT},
    {LYT_GLOW, SHARED_GLOW, OT_GLOW},           {LYT_LABEL, SHARED_LABEL, OT_LABEL},
    {LYT_BACKING, SHARED_BACKING, OT_LABEL},    {LYT_BAR_FRAME, SHARED_BAR_FRAME, OT_BAR_FRAME},
    {LYT_BADGE, SHARED_BADGE, OT_BAR_FRAME},
};

const STRUC_LAYOUT& lyt(int n) { return GUI::g_Work.layout[n]; }
const KLV_TEXCUT* part_cut(int n) { return &GUI::g_Work.cutParts[n]; }

u8 fused_of(const PLAYER_DEF* def) { return (u32(def->flags) & DEF_FUSED) ? 1 : 0; }

void place(PRIM_SPR& p, int x, int y, int entry) {
    p.pos[0][0] = s16(x + lyt(entry).x);
    p.pos[0][1] = s16(y + lyt(entry).y);
}

// A zero size means not shown: MakePrim then skips the origin shift and DrawSub skips the category
// icon.
void hide(PRIM_SPR& p) { p.pos[1][0] = p.pos[1][1] = 0; }
bool sized(const PRIM_SPR& p) { return p.pos[1][0] != 0 && p.pos[1][1] != 0; }

// def must not be null. The origin is taken only here, so a window stays in place until its next
// build, even if the human counts change.
void build(WINDOW& w, int side, int controller, PLAYER_DEF* def, int entry) {
    w.plIndex = MI_getPlId(s16(s32(def->ply_id)), s16(side));
    w.def = def;
    w.fused = fused_of(def);
    w.x = lyt(entry).x;
    w.y = lyt(entry).y;
    MakePrim(side, controller, def, &lyt(entry), w.sprites);
}

s32 shown_gp(const WINDOW& w) {
    int v = 0;
    return MI_chkGpUseTime(u8(w.plIndex), &v) ? v : MI_getGenkiPoint(u8(w.plIndex));
}

bool slot_running(int slot) {
    const u32 f = mSs3.SlotFlags(slot);
    return mSs3.HasParts() && f != 0 && !(f & SSA_END);
}

// The recovery animation follows the controller's gauge recovery.
void Exec_Recover(WINDOW& w, int controller) {
    // The stop test has to come first: when the animation runs out while the gauge still recovers,
    // this block clears the flag and the next one starts it again in the same frame, so it repeats
    // until the recovery ends.
    if (w.recovering == 1 && !(slot_running(controller) && MI_chkIgRecover(controller))) {
        w.recovering = 0;
        mSs3.EndSsa(controller);
    }
    if (w.recovering == 0 && MI_chkIgRecover(controller)) {
        mSs3.PlaySsa(controller, OT_RECOVER, w.x, w.y, SSA_WIDE, nullptr);
        w.recovering = 1;
    }
}

// entry is the next free origin and is carried back to the caller. List entries outside 0 to 3, or
// with another side code, are passed over and use up no origin.
void Exec_Side(int side, int& entry) {
    const GUI_WORK& g = GUI::g_Work;
    if (g.humanCount[side] <= 0) return;
    for (int k = 0; k < g.listCount[side]; k++) {
        const int c = g.listUser[side][k];
        if (c < 0 || c >= 4 || g.sideCode[c] != side) continue;
        WINDOW& w = mpWork->window[c];
        // 1-2. A different player, or the same one fused or parted: rebuild.
        const s32 id = MI_getUserPLYID(c);
        PLAYER_DEF* def = GetPLYIDToPlayerEntryTeam(id, side);
        // Players are compared by ply_id, not by pointer, and w.fused holds the state at the last
        // build. A failed lookup leaves the window as it was.
        if (def != nullptr && (w.def == nullptr || w.def->ply_id != def->ply_id || w.fused != fused_of(def))) {
            build(w, side, c, def, entry);
            GUI::g_Work.windowDef[c] = def;
            // The running animation belongs to what the window showed before, at the old origin.
            // With the flag cleared too, Exec_Recover can start it anew in this same frame.
            w.recovering = 0;
            mSs3.EndSsa(c);
        }
        // 3. Every handled controller takes an origin, shown or not.
        entry++;
        // Without a controlled player the GP and recovery state stay as they were; the origin is
        // already counted, so later windows do not move up.
        if (id == 0) continue;
        // 4-5.
        Exec_Recover(w, c);
        w.gp = shown_gp(w);
    }
}

// Side 1's first origin, by the two sides' human counts: the windows share the corners.
int side1_origin(int left, int right, int reached) {
    // With 1 against 3 the left side has 79 and the right 80 to 82; with 1 against 2 the right
    // starts at 81 and 80 stays empty.
    switch (left) {
    case 0: return right > 2 ? LYT_ORIGIN : LYT_ORIGIN + 2;
    case 1: return right > 2 ? LYT_ORIGIN + 1 : LYT_ORIGIN + 2;
    case 2: return LYT_ORIGIN + 2;
    case 3: return LYT_ORIGIN + 3;
    default: return reached;
    }
}

// digit must be 0 to 9, as it is added straight to the first digit cut: 7 takes cut 17.
void draw_digit(int digit, int x, int y, int entry, u32 col) {
    PRIM_SPR& p = mpWork->shared[SHARED_DIGIT];
    make_sprtprim(part_cut(CUT_DIGIT + digit), &p, x + lyt(entry).x, y + lyt(entry).y, MODE_CUT, 1.0f);
    p.col = col;
    klvSetSprt(&p);
}

// A three-digit number in the cuts' own colour.
void draw_digit_plain(int digit, int x, int y, int entry) {
    PRIM_SPR p = mpWork->shared[SHARED_DIGIT];
    make_sprtprim(part_cut(CUT_DIGIT + digit), &p, x + lyt(entry).x, y + lyt(entry).y, MODE_CUT_DRAW, 1.0f);
}

void draw_at(int sprite, int x, int y, int entry) {
    PRIM_SPR& p = mpWork->shared[sprite];
    place(p, x, y, entry);
    klvSetSprt(&p);
}

// The recovery area's glow pulses from 48 up to 128 and back every 45 frames.
void DrawSub_Glow(const WINDOW& w) {
    if (match_info.ply_flag22[u32(w.plIndex) % MI_PLAYERS] != 1) return;
    PRIM_SPR& p = mpWork->shared[SHARED_GLOW];
    place(p, w.x, w.y, LYT_GLOW);
    // t runs from 0 to 176 degrees, where the sine is never negative, so alpha cannot fall below
    // 48. Frame 0 gives 48; frame 22 gives t = 88 and, cut to a whole number, 127.
    const u32 t = (4u * u32(klvwk.frame_count)) % 180u;
    const u32 a = u32(80.0 * std::sin(2.0 * std::numbers::pi * t / 360.0) + 48.0);
    p.col = (p.col & 0x00FFFFFFu) | (a << 24);
    klvSetSprt(&p);
}

}  // namespace

void Init() {
    mpWork = static_cast<WORK*>(MEMAlloc(sizeof(WORK), 8, MEMAREA_GWORK, 20));
    std::memset(mpWork, 0, sizeof(WORK));
    Init_Sprites();
    // one file for the four controllers' slots
    mSs3.SSA_alloc(4);
    int size = 0;
    u8* data = SSALoadSub(FILE_RECOVER, &size);
    for (int i = 0; i < 4; i++) mSs3.SSA_load_data(i, data, size);
    SSASetTPage(&mSs3, SET_RECOVER);
    for (WINDOW& w : mpWork->window) w.recovering = 0;
}

void Init_Sprites() {
    for (const auto& s : SHARED_TABLE) {
        PRIM_SPR& p = mpWork->shared[s.sprite];
        p.tex = GUI_TEX_MAIN;
        p.layer = s.layer;
        make_sprt_layout(&lyt(s.layout), &p, MODE_CUT, -2000, -2000, 1.0f);
    }
    mpWork->shared[SHARED_BADGE].tex = TEX_BADGE;
    PRIM_SPR& mark = mpWork->shared[SHARED_FULL_MARK];
    mark.tex = GUI_TEX_MAIN;
    mark.layer = OT_RECOVER;
    make_sprtprim(part_cut(CUT_FULL_MARK), &mark, 0, 0, MODE_CUT, 1.0f);
}

void Exec() {
    if (mpWork == nullptr) return;
    const GUI_WORK& g = GUI::g_Work;
    int entry = LYT_ORIGIN;
    Exec_Side(0, entry);
    entry = side1_origin(g.humanCount[0], g.humanCount[1], entry);
    Exec_Side(1, entry);
    // Stepped once, after both sides have started or ended their slots, so an animation begun in
    // this frame also advances in it.
    mSs3.Exec(GUI_FRAME_STEP, 0);
}

void Reset(int window) {
    if (mpWork == nullptr || window < 0 || window >= 4) return;
    mpWork->window[window].def = nullptr;
    mpWork->window[window].recovering = 0;
    mSs3.EndSsa(window);
}

void DrawPlayer() {
    if (mpWork == nullptr) return;
    mSs3.Draw();
}

// Builds the sprites in window coordinates and adds the origin in one last pass. def may be null:
// the face and the category icons are then hidden. out must hold SPR_WINDOW_NUM sprites.
void MakePrim(int side, int controller, const PLAYER_DEF* def, const STRUC_LAYOUT* origin, PRIM_SPR* out) {
    const GUI_WORK& g = GUI::g_Work;
    for (int i = 0; i < SPR_WINDOW_NUM; i++) {
        PRIM_SPR& p = out[i];
        p = PRIM_SPR{};
        p.tex = GUI_TEX_MAIN;
        const STRUC_LAYOUT& e = lyt(mLytTable[i]);
        switch (i) {
        case SPR_FACE:
            p.layer = OT_FACE;
            make_sprt_layout(&e, &p, MODE_CUT, -2000, -2000, 1.0f);
            if (def != nullptr) {
                p.tex = s16(s32(def->serial));
                set_tcut_to_uv(&g.cutFace[CUT_FACE], &p, CUT_MODE);
            } else {
                hide(p);
            }
            break;
        case SPR_TAG:
            p.layer = OT_TAG;
            make_sprtprim(part_cut(CUT_TAG + controller), &p, e.x, e.y, MODE_CUT, 1.0f);
            break;
        case SPR_FRAME:
            p.layer = OT_FRAME;
            make_sprt_layout(&e, &p, MODE_CUT, -2000, -2000, 1.0f);
            break;
        case SPR_RING:
        case SPR_RING_FUSED:
            p.layer = OT_RING;
            make_sprt_layout(&e, &p, MODE_CUT, -2000, -2000, 1.0f);
            break;
        default:
            if (i < SPR_CATEGORY) hide(p);  // 0, 1, 4: never drawn
            break;
        }
    }
    // The categories: 0 counts fused moves and a united move too.
    for (int c = 0; c < 4; c++) {
        bool available = false;
        if (def != nullptr) {
            for (int k = 0; k < 4 && !available; k++) {
                const int move = s16(def->waza[c][k]);
                if (move != 0 && WAZChkAvailable(side, def->ply_id, move, c == 0)) available = true;
            }
            // Asked only when none of the four moves qualified. The result is fixed into the
            // sprites, so an icon changes only with the next build.
            if (c == 0 && !available && WAZChkUnited(def->ply_id, side)) available = true;
        }
        const STRUC_LAYOUT& e = lyt(mLytTable[SPR_CATEGORY + 2 * c]);
        PRIM_SPR& on = out[SPR_CATEGORY + 2 * c];
        PRIM_SPR& off = out[SPR_CATEGORY + 2 * c + 1];
        on.layer = off.layer = OT_CATEGORY;
        make_sprt_layout(&e, &on, MODE_CUT, -2000, -2000, 1.0f);
        make_sprtprim(part_cut(CUT_NOT_AVAILABLE), &off, e.x, e.y, MODE_CUT, 1.0f);
        if (def == nullptr) {
            hide(on);
            hide(off);
        } else {
            hide(available ? off : on);
        }
    }
    for (int i = 0; i < SPR_WINDOW_NUM; i++)
        if (sized(out[i])) {
            out[i].pos[0][0] = s16(out[i].pos[0][0] + origin->x);
            out[i].pos[0][1] = s16(out[i].pos[0][1] + origin->y);
        }
}

void DrawGP_Value(int gp, int max, int x, int y, int drawFrame) {
    if (mpWork == nullptr) return;
    // A gauge without a maximum, or below nothing, shows empty.
    if (gp < 0) gp = 0;
    // Widened to 64 bits so that gp * 100 cannot overflow. 45 of 200 gives 22 and the normal
    // colour; 40 of 200 gives 20 and already the low one.
    int pct = max > 0 ? int(s64(gp) * 100 / max) : 0;
    const u32 col = pct > LOW_GP_PERCENT ? COL_GP : COL_GP_LOW;
    if (gp < 10) {
        draw_digit(gp, x, y, LYT_DIGIT, col);
    } else if (gp < 100) {
        draw_digit(gp / 10, x, y, LYT_TENS2, col);
        draw_digit(gp % 10, x, y, LYT_UNITS2, col);
    } else {
        // The cap is for the digits alone: 1234 shows as 999, while pct was taken from the real
        // value. Three-digit numbers ignore col, so the low colour shows only below 100.
        const int v = gp > GP_SHOWN_MAX ? GP_SHOWN_MAX : gp;
        draw_digit_plain(v / 100, x, y, LYT_HUNDREDS);
        draw_digit_plain(v / 10 % 10, x, y, LYT_TENS3);
        draw_digit_plain(v % 10, x, y, LYT_UNITS3);
    }
    // The bar never outgrows its frame.
    if (pct > 100) pct = 100;
    PRIM_SPR& bar = mpWork->shared[SHARED_BAR];
    place(bar, x, y, LYT_BAR);
    // Scaled from the layout's full width, not from the sprite's present one, which still holds
    // the last result. A dw of 120 at 18 per cent gives 21.
    bar.pos[1][0] = s16(lyt(LYT_BAR).dw * pct / 100);
    klvSetSprt(&bar);
    draw_at(SHARED_BAR_FRAME, x, y, LYT_BAR_FRAME);
    draw_at(SHARED_LABEL, x, y, LYT_LABEL);
    if (drawFrame) draw_at(SHARED_BACKING, x, y, LYT_BACKING);
}

void render_IGV2(int side, const PLAYER_DEF* def, const cPoint& origin, PRIM_SPR* sprites) {
    // 1.
    const u8 idx = MI_getPlId(s16(s32(def->ply_id)), s16(side));
    int v = 0;
    if (!MI_chkIgUseTime(idx, &v)) v = MI_getVelkorPoint(idx);
    const int max = GameParam(PARAM_VELKOR_MAX);
    // full decides only whether the mark appears; the fill below follows the points for either
    // ring.
    bool full = max > 0 && v >= max;
    // 2. A fused form's ring is always full.
    PRIM_SPR* ring = &sprites[SPR_RING];
    if (fused_of(def)) {
        ring = &sprites[SPR_RING_FUSED];
        full = true;
    }
    // 3. Filled from 30 to 90 hundredths; without a maximum it stays empty.
    int fill = 30;
    // Points are held to 0..max first, so fill stays within 30 to 90: with max 200, 50 points give
    // 30 + 15 = 45.
    if (max > 0) fill += (v < 0 ? 0 : v > max ? max : v) * 60 / max;
    dsp_Circlegage(fill, 100, 1, ring, 0);
    // 4. Three cuts of three frames each; the first while the game stands.
    if (!full) return;
    int k = (u32(klvwk.frame_count) % 9u) / 3u;
    if (klvwk.pause_a != 0 || klvwk.pause_b != 0) k = 0;
    PRIM_SPR& mark = mpWork->shared[SHARED_FULL_MARK];
    set_tcut_to_uv(part_cut(CUT_FULL_MARK + k), &mark, CUT_MODE);
    place(mark, origin.x, origin.y, LYT_FULL_MARK);
    klvSetSprt(&mark);
}

// side has to be the one the window was built for: the Velkor points are looked up again by side
// and player, while the GP comes from the stored plIndex.
void DrawSub(int side, int controller) {
    if (mpWork == nullptr || controller < 0 || controller >= 4) return;
    WINDOW& w = mpWork->window[controller];
    if (w.def == nullptr) return;
    // 1-3.
    DrawSub_Glow(w);
    DrawGP_Value(w.gp, MI_getGenkiPointMax(u8(w.plIndex)), w.x, w.y, 1);
    const cPoint origin{w.x, w.y};
    render_IGV2(side, w.def, origin, w.sprites);
    // 4.
    klvSetSprt(&w.sprites[SPR_FACE]);
    klvSetSprt(&w.sprites[SPR_TAG]);
    klvSetSprt(&w.sprites[SPR_FRAME]);
    // 5. A player with a fused form, shown unfused, wears the badge.
    const u32 flags = w.def->flags;
    if ((flags & DEF_UNITED_FORM) && !(flags & DEF_FUSED)) draw_at(SHARED_BADGE, w.x, w.y, LYT_BADGE);
    // 6.
    for (int i = SPR_CATEGORY; i < SPR_WINDOW_NUM; i++) {
        const PRIM_SPR& p = w.sprites[i];
        // Hidden sprites have size zero and are skipped. The klvSetSprtM calls form one run that
        // klvSetSprtMend closes, so no return may come between.
        if (p.pos[1][0] > 0 && p.pos[1][1] > 0) klvSetSprtM(&w.sprites[i]);
    }
    klvSetSprtMend();
}

}  // namespace GUI_PW_V2

// One player's window on request (beside the keeper's special-move input): window n keeps the
// player it shows until another is asked for.
void match_gui_disp_plwnd(int side, int ply_id, int window) {
    using namespace GUI_PW_V2;
    if (mpWork == nullptr || window < 0 || window >= 4) return;
    // These are the same four records Exec fills, so a request replaces what a controller's window
    // shows until Exec finds a different player there.
    WINDOW& w = mpWork->window[window];
    if (w.def == nullptr || w.def->ply_id != ply_id) {
        // An unknown ply_id leaves the window with the player it had; one that had none stays
        // undrawn.
        if (PLAYER_DEF* def = GetPLYIDToPlayerEntryTeam(ply_id, side)) build(w, side, window, def, LYT_ORIGIN + window);
    }
    if (w.def == nullptr) return;
    w.gp = shown_gp(w);
    DrawSub(side, window);
}
