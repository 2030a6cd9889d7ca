// Team select: the grid through the panel animation's parts, the side cursors and player markers,
// and each side's team panel with its cross-fade.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuTeamSelectQX_local.h"
#include "ui/Popup.h"
#include "ui/UtilityKit.h"

namespace TEAMSELECT_QX {

namespace {

// Indices into the work's prim array: twelve names for its twelve entries, so adding a name means
// growing that array as well.
enum { P_EMBLEM, P_LOCKED, P_CURSOR, P_RANDOM, P_SAVE, P_REMOTE, P_MARK, P_MARKER0, P_MARKER1, P_MARKER2, P_FRAME,
       P_FRAME2 };
// Offsets are added to these bases: panel pictures use kLayerPanel + 1 and rating marks + 2, which
// is 3902. The own-team plate takes kLayerName - 1, 3903, so there is no free layer between the
// two groups.
constexpr int kLayerFrame = 3892, kLayerMark = 3897, kLayerCursor = 3898, kLayerMarker = 3899;
constexpr int kLayerPanel = 3900, kLayerName = 3904;
// The top byte is the alpha, 0x28 or 40 where 128 is full, so an idle frame is a faint black.
constexpr u32 kFrameIdle = 0x28000000u;
// Rows of the layout table. Each marker base starts a run of up to four rows, one per player on
// that side: 5-8 for side 0 and 9-12 for side 1.
constexpr int kLytMark = 1, kLytEmblem = 2, kLytCursor = 4, kLytMarker0 = 5, kLytMarker1 = 9;
// Fixed texture slots in load order (kFixedSlot0 + k).
enum { FX_TITLE, FX_FRAME, FX_30488, FX_30515, FX_30516, FX_30517, FX_30518, FX_30485, FX_30486, FX_30740,
       FX_32712, FX_30525, FX_RANDOM, FX_32524, FX_30703, FX_30707 };
// Layout texture numbers to fixed slots.
constexpr int g_lytTexTable[13] = {FX_30525, -1, -1, -1, FX_32712, FX_FRAME, FX_30485, FX_30486,
                                   FX_30515, FX_30516, FX_30703, FX_30707, FX_30488};
// The panel items of a side: caption, name, picture, team frame, special frame, first rating mark,
// two badges, loaded emblem.
enum { IT_CAPTION, IT_NAME, IT_PICTURE, IT_FRAME, IT_FRAME_SPECIAL, IT_RATING, IT_BADGE0, IT_BADGE1, IT_EMBLEM };
// Layout rows in IT_ order for the single-panel screens. A row of -1 makes lyt return null, so
// that item is not drawn.
constexpr int kItemsOne[9] = {190, 185, 183, 184, 184, -1, -1, -1, 182};
// First index is the side, second the IT_ item. There are only two rows, which is why the panel
// loops stop at two sides.
constexpr int kItems[2][9] = {{186, 167, 159, 160, 161, 162, 168, 169, 158},
                              {188, 179, 171, 172, 173, 174, 180, 181, 170}};

MenuTeamSelectQX_WORK* W() { return gpMenuTeamSelectQX_Work; }

// Every layout lookup goes through this bounds check. Callers get null for a row of -1, a row past
// the end or a layout that is not there, and have to test for it.
const STRUC_LAYOUT* lyt(int row) {
    MenuTeamSelectQX_WORK* w = W();
    if (w == nullptr || w->pLayout == nullptr || row < 0 || row >= int(w->nLayoutRows)) return nullptr;
    return &w->pLayout[row];
}
// The coordinate is read as a signed 16-bit value, and a row that does not exist counts as 0.
int lx(int row) { return lyt(row) != nullptr ? s16(lyt(row)->x) : 0; }
int ly(int row) { return lyt(row) != nullptr ? s16(lyt(row)->y) : 0; }

// fx must be one of the FX_ values; nothing here checks it, so draw_cell tests for -1 before
// calling.
int fixed_page(int fx) { return W()->tex[kFixedSlot0 + fx].nPage; }

// Replaces the top byte and keeps the colour below it. Alpha runs from 0 to 128 and is clamped, so
// with_alpha(0x808080, 64) gives 0x40808080 and 200 is treated as 128.
u32 with_alpha(u32 col, int a) {
    if (a < 0) a = 0;
    if (a > 128) a = 128;
    return (col & 0x00FFFFFFu) | (u32(a) << 24);
}

// A whole texture page (or its top-left w x h texels) at a pixel position.
void draw_page(int page, int x, int y, int w, int h, u32 col, int layer) {
    // Page lookups answer -1 when there is no picture, so callers may pass their result straight
    // in.
    if (page < 0) return;
    int tw = 0, th = 0;
    klvTexSize(page, &tw, &th);
    // A width or height of 0 or less means the texture's own size.
    if (w <= 0) w = tw;
    if (h <= 0) h = th;
    PRIM_SPR s{};
    s.col = col;
    s.attr = SPR_SUBPIXEL | SPR_WIDE;
    s.tex = s16(page);
    s.layer = s16(layer);
    // Positions and sizes are in sixteenths of a pixel, so 48 pixels become 768. The 16-bit fields
    // limit a coordinate to 2047 whole pixels.
    s.pos[0][0] = s16(x * 16);
    s.pos[0][1] = s16(y * 16);
    s.pos[1][0] = s16(w * 16);
    s.pos[1][1] = s16(h * 16);
    // The source rectangle is the full texture whenever its size is known, so the picture is
    // scaled to w x h rather than cropped. The drawn size stands in only when the texture reports
    // no size.
    s.uv[1][0] = s16((tw > 0 ? tw : w) * 16);
    s.uv[1][1] = s16((th > 0 ? th : h) * 16);
    klvSetSprt(&s);
}

// A layout cell drawn with its own texture number and rectangle.
void draw_cell(int row, int dx, int dy, u32 col, int layer) {
    const STRUC_LAYOUT* c = lyt(row);
    if (c == nullptr) return;
    // The cell carries a layout texture number, which the table turns into a fixed slot. A number
    // outside 0-12 or mapped to -1 leaves tex at -1, the value fill uses for a plain rectangle,
    // and the cell is still sent.
    const int texNo = s16(c->f1);
    const int fx = texNo >= 0 && texNo < 13 ? g_lytTexTable[texNo] : -1;
    PRIM_SPR s{};
    s.col = col;
    s.attr = SPR_SUBPIXEL | SPR_WIDE;
    s.tex = s16(fx >= 0 ? fixed_page(fx) : -1);
    s.layer = s16(layer);
    // dx and dy are added to the cell's own position, so one row can be repeated along a line or
    // moved to any grid cell.
    s.pos[0][0] = s16((s16(c->x) + dx) * 16);
    s.pos[0][1] = s16((s16(c->y) + dy) * 16);
    s.pos[1][0] = s16(s16(c->dw) * 16);
    s.pos[1][1] = s16(s16(c->dh) * 16);
    s.uv[0][0] = s16(s16(c->tu) * 16);
    s.uv[0][1] = s16(s16(c->tv) * 16);
    s.uv[1][0] = s16(s16(c->w) * 16);
    s.uv[1][1] = s16(s16(c->h) * 16);
    klvSetSprt(&s);
}

// A cut of one of the screen's cut tables.
void draw_cut(int table, int cut, int page, int x, int y, u32 col, int layer) {
    MenuTeamSelectQX_WORK* w = W();
    // A missing page, table or cut draws nothing, but the table number itself must be 0-2 because
    // it indexes apCut unchecked.
    if (page < 0 || w->apCut[table] == nullptr || cut < 0 || cut >= w->anCutNum[table]) return;
    const KLV_TEXCUT& k = w->apCut[table][cut];
    PRIM_SPR s{};
    s.col = col;
    s.attr = SPR_SUBPIXEL | SPR_WIDE;
    s.tex = s16(page);
    s.layer = s16(layer);
    s.pos[0][0] = s16(x * 16);
    s.pos[0][1] = s16(y * 16);
    // Destination and source have the same size, so a cut is drawn unscaled.
    s.pos[1][0] = s16(k.w * 16);
    s.pos[1][1] = s16(k.h * 16);
    s.uv[0][0] = s16(k.u * 16);
    s.uv[0][1] = s16(k.v * 16);
    s.uv[1][0] = s16(k.w * 16);
    s.uv[1][1] = s16(k.h * 16);
    klvSetSprt(&s);
}

// Finds the first side whose cursor is on the cell and whose decided state matches the argument,
// or -1. When two sides share a cell the lower side number wins and sets its colour.
int side_of_cell(int cell, bool decided) {
    MenuTeamSelectQX_WORK* w = W();
    for (int i = 0; i < w->nSideNum; i++) {
        const MenuTeamSelectQX_SIDE& s = w->side[i];
        if (s.nCursor != cell) continue;
        // A computer side that is still choosing stays hidden until the computer's selection is
        // running. render applies the same test to the cursors, so the two must change together.
        if (s.nCurUser >= TSQX_COM && !(w->flags & TSQX_COM_SELECTING) && s.cState == TSQX_CHOOSING) continue;
        // Every state from TSQX_LIST upwards counts as decided.
        if ((s.cState >= TSQX_LIST) == decided) return i;
    }
    return -1;
}

u32 decided_colour() { return 0x80F0C020u; }
// Side 0 has its own colour and all other sides share the second one. Callers replace the alpha
// byte through with_alpha.
u32 cursor_colour(int side) { return side == 0 ? 0x80FF5030u : 0x803070FFu; }

// Centres the text in the width of a layout row: in a row 200 wide, text of width 120 starts 40 to
// the right. Text wider than the row gives a negative offset and spills over equally on both
// sides.
void centred(const char* text, int row, int dx, int dy, int alpha, int layer) {
    if (text == nullptr || lyt(row) == nullptr) return;
    // Drawn far off the screen just to obtain the text's width.
    const int width = disp_zen(text, -2000, -2000, kTextSize);
    const int cw = s16(lyt(row)->dw);
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s", text);
    (void)alpha;
    disp_zen_ot(buf, UtilityKit::PartTextX(lx(row) + dx + (cw - width) / 2), ly(row) + dy, kTextSize, layer);
}

// The picture of a team cell in a uniform (picture 3 or 4), or the locked picture. Tournaments
// load no uniform pictures: there the box shows the team's emblem (picture 1), a locked team none.
int team_picture_page(int team, int uniform) {
    // The slot is the start of a 36-picture set plus the team's index. For index 5, uniform 1
    // gives 108 + 5 = 113 and a locked team 144 + 5 = 149. An unknown or unindexed team gives -1,
    // which draw_page ignores.
    MenuTeamSelectQX_WORK* w = W();
    if (team <= 0 || team >= TSQX_TEAM_IDS || w->anTeamIndex[team] < 0) return -1;
    const int n = w->anTeamIndex[team];
    // This has to come before the locked test below, which would otherwise pick a slot from the
    // locked set in a tournament.
    if (w->flags & TSQX_TOURNAMENT) return MatchSetting_IsTeamUse(team) ? w->tex[n].nPage : -1;
    if (!MatchSetting_IsTeamUse(team)) return w->tex[4 * TSQX_PICTURE_SET + n].nPage;
    // Any uniform other than 1 falls back to the first uniform set. The set starts come from
    // set_cnst_prim, which must have run before.
    return w->tex[w->anUniformSet[uniform == 1 ? 1 : 0] + n].nPage;
}

// A side's own-team panel: the save slots (user and team name) or the four channels, the cursor's
// line marked; over it the confirmation dialog.
void fill(int x, int y, int w, int h, u32 col, int layer) {
    // With tex at -1 and no source rectangle, only the colour and its alpha show.
    PRIM_SPR s{};
    s.col = col;
    s.attr = SPR_SUBPIXEL | SPR_WIDE;
    s.tex = -1;
    s.layer = s16(layer);
    s.pos[0][0] = s16(x * 16);
    s.pos[0][1] = s16(y * 16);
    s.pos[1][0] = s16(w * 16);
    s.pos[1][1] = s16(h * 16);
    klvSetSprt(&s);
}

// The low four bits of bSub choose the list, 1 for save slots and 2 for Wii Remote channels; any
// other value draws nothing. Bit 0x10 shows the dialog in place of the list lines, so 0x11 is the
// dialog opened from the save list.
void render_org(const MenuTeamSelectQX_SIDE& s) {
    MenuTeamSelectQX_WORK* w = W();
    const int list = s.bSub & 0xF;
    if (list != 1 && list != 2) return;
    // over the grid, a dark plate
    const int x = 150, y = 70;
    // The plate covers y 54 to 244, enough for the dialog's last line at y 218. Longer contents
    // need a taller plate.
    fill(x - 20, y - 16, 380, 190, 0x78080810u, kLayerName - 1);
    char buf[256];
    if (list == 1 && w->nSaveNum == 0) {
        std::snprintf(buf, sizeof buf, "%s", MESSGet(1, 143));
        disp_zen_ot(buf, UtilityKit::PartTextX(x), y, kTextSize, kLayerName);
    }
    const bool dialog = (s.bSub & 0x10) != 0;
    // With the dialog open, or with no save to show, the loop body never runs.
    for (int k = 0; k < 4 && !dialog && (list == 2 || w->nSaveNum > 0); k++) {
        const char* mark = k == s.cListCursor ? "> " : "  ";
        if (list == 1) {
            // An unused slot is skipped but keeps its line, since the height is taken from k. With
            // slots 0 and 2 in use, the lines stand at y 70 and 142 and the numbers still match
            // the slots.
            if (!w->abSaveUse[k]) continue;
            std::snprintf(buf, sizeof buf, "%s%d %s / %s", mark, k + 1, Savedata_GetSavedata_UserName(k),
                          Savedata_GetSavedata_TeamName(k));
        } else {
            // The record is read as a team only once the channel has one; until then a message
            // takes the name's place.
            const char* name = w->remote[k].bTeam ? reinterpret_cast<const RIM_TEAM*>(w->pRemoteTeam[k].team)->team_name
                                                  : MESSGet(1, 144);
            // The precision stops the copy after 22 bytes, even if the name has no terminator by
            // then.
            std::snprintf(buf, sizeof buf, "%sP%d %.22s", mark, k + 1, name);
        }
        disp_zen_ot(buf, UtilityKit::PartTextX(x), y + 36 * (list == 1 ? k : k), kTextSize, kLayerName);
    }
    if (!dialog) return;
    const int dy = y;
    // Either name may be null here and is then shown as an empty line.
    std::snprintf(buf, sizeof buf, "%s", s.pName != nullptr ? s.pName : "");
    disp_zen_ot(buf, UtilityKit::PartTextX(x), dy, kTextSize, kLayerName + 2);
    std::snprintf(buf, sizeof buf, "%.22s", s.pOrgName != nullptr ? s.pOrgName : "");
    disp_zen_ot(buf, UtilityKit::PartTextX(x), dy + 36, kTextSize, kLayerName + 2);
    std::snprintf(buf, sizeof buf, "%s", MESSGet(1, 142));
    disp_zen_ot(buf, UtilityKit::PartTextX(x), dy + 72, kTextSize, kLayerName + 2);
    // The two answers are consecutive messages, 65 and 66, and cDlgCursor is 0 or 1 to match.
    for (int k = 0; k < 2; k++) {
        std::snprintf(buf, sizeof buf, "%s%s", k == s.cDlgCursor ? "> " : "  ", MESSGet(1, 65 + k));
        disp_zen_ot(buf, UtilityKit::PartTextX(x + 40), dy + 112 + 36 * k, kTextSize, kLayerName + 2);
    }
}

// The emblem of a loaded team: picture 2 of its row once indexed.
int org_emblem_page(const MenuTeamSelectQX_SIDE& s) {
    // The emblem number comes from the loaded record, so it is range-checked before it indexes the
    // table. With index 5 the slot is 36 + 5 = 41.
    MenuTeamSelectQX_WORK* w = W();
    const int e = reinterpret_cast<const RIM_TEAM*>(s.org.team)->emblem;
    if (e < 0 || e >= TSQX_TEAM_IDS || w->anTeamIndex[e] < 0) return -1;
    return w->tex[TSQX_PICTURE_SET + w->anTeamIndex[e]].nPage;
}

// Draws the panels of the first two sides. The flip slide drives the cross-fade: the current
// picture gets alpha a while the previous team's gets 128 - a.
void render_exhibition() {
    MenuTeamSelectQX_WORK* w = W();
    const bool one = (w->flags & (TSQX_MINIGAME | TSQX_ONLINE)) != 0;
    for (int i = 0; i < w->nSideNum && i < 2; i++) {
        MenuTeamSelectQX_SIDE& s = w->side[i];
        const int* it = one ? kItemsOne : kItems[i];
        // The slide advances one step per call, so the fade speed depends on this running once per
        // frame.
        s.flip.MoveToTrg();
        // The slide's full travel is 0x20000, so 0x10000 gives alpha 64.
        const int a = s.flip.cur * 128 / 0x20000;
        const int c = s.nCursor;
        if (c < 0) continue;
        render_org(s);
        // A team loaded from save data or a Wii Remote shows its emblem once the own-team panel
        // has closed. The code then goes on to the special frame and the name below.
        if (c > TSQX_CELL_RANDOM && s.bSub == 0 && (s.cState == TSQX_SAVED || s.cState == TSQX_REMOTE)) {
            const STRUC_LAYOUT* pic = lyt(it[IT_PICTURE]);
            if (pic != nullptr)
                draw_page(org_emblem_page(s), lx(it[IT_PICTURE]), ly(it[IT_PICTURE]), s16(pic->dw), s16(pic->dh),
                          with_alpha(0x808080, a), kLayerPanel + 1);
        }
        if (c >= TSQX_CELL_RANDOM && s.bSub == 0 && s.cState == TSQX_CHOOSING) {
            const MenuTeamSelectQX_CAPTION& cap = w->caption[c == TSQX_CELL_RANDOM ? 2 : 0];
            centred(cap.szText, it[IT_CAPTION], 0, 0, a, kLayerName);
            if (c != TSQX_CELL_RANDOM) centred(w->caption[1].szText, it[IT_CAPTION], 0, 24, a, kLayerName);
            continue;
        }
        // Only cells 0-23 map to the team list. Special cells and positions past the list's end
        // give 0 and take the special frame instead.
        const int team = c < TSQX_CELL_RANDOM ? ListTeam(c) : 0;
        if (team > 0) {
            const STRUC_LAYOUT* pic = lyt(it[IT_PICTURE]);
            if (pic != nullptr)
                draw_page(team_picture_page(team, s.nUniform), lx(it[IT_PICTURE]), ly(it[IT_PICTURE]), s16(pic->dw),
                          s16(pic->dh), with_alpha(0x808080, a), kLayerPanel + 1);
            // Single-panel screens have no rows for the marks and badges, and a locked team does
            // not reveal its own.
            if (!one && MatchSetting_IsTeamUse(team)) {
                // One mark per rating point, 18 pixels apart and five at most: a rating of 3 puts
                // them at 0, 18 and 36.
                for (int r = 0; r < TeamRating(team) && r < 5; r++)
                    draw_cell(it[IT_RATING], 18 * r, 0, with_alpha(0x808080, a), kLayerPanel + 2);
                // the badges of the team under the cursor
                for (int b = 0; b < 2; b++)
                    if (TeamBadge(team, b) >= 1) draw_cell(it[IT_BADGE0 + b], 0, 0, with_alpha(0x808080, a), kLayerPanel + 2);
            }
            draw_cell(it[IT_FRAME], 0, 0, 0x80808080u, kLayerPanel);
        } else if (c == TSQX_CELL_RANDOM && s.cState >= TSQX_LIST) {
            const STRUC_LAYOUT* pic = lyt(it[IT_PICTURE]);
            if (pic != nullptr)
                draw_page(fixed_page(FX_RANDOM), lx(it[IT_PICTURE]), ly(it[IT_PICTURE]), s16(pic->dw), s16(pic->dh),
                          with_alpha(0x808080, a), kLayerPanel + 1);
            draw_cell(it[IT_FRAME_SPECIAL], 0, 0, 0x80808080u, kLayerPanel);
        } else {
            draw_cell(it[IT_FRAME_SPECIAL], 0, 0, 0x80808080u, kLayerPanel);
        }
        // the previous team fading out
        if (s.nPrevCursor >= 0 && s.nPrevCursor < TSQX_CELL_RANDOM && a < 128) {
            // At a = 32 the old picture still has alpha 96. It is drawn with nPrevUniform, since
            // the side's current uniform may already be different.
            const int prev = ListTeam(s.nPrevCursor);
            const STRUC_LAYOUT* pic = lyt(it[IT_PICTURE]);
            if (prev > 0 && pic != nullptr)
                draw_page(team_picture_page(prev, s.nPrevUniform), lx(it[IT_PICTURE]), ly(it[IT_PICTURE]),
                          s16(pic->dw), s16(pic->dh), with_alpha(0x808080, 128 - a), kLayerPanel + 1);
        }
        // The name is not faded but held back until the slide has covered 0x6000 of its 0x20000.
        if (a < 24) continue;
        // The order of the tests matters: special cells come first because they have no list team.
        // A null name, such as an own team without one, draws nothing.
        const char* name = nullptr;
        if (c == TSQX_CELL_RANDOM) name = MESSGet(1, 145);
        else if (c > TSQX_CELL_RANDOM) name = s.pOrgName;
        else if (team > 0 && MatchSetting_IsTeamUse(team)) name = MatchSetting_GetDefTeamName(team);
        else if (team > 0) name = MESSGet(1, 134);
        if (name != nullptr) {
            char buf[256];
            std::snprintf(buf, sizeof buf, "%s%s", MESSGet(0, 24), name);
            centred(buf, it[IT_NAME], 0, 0, a, kLayerName);
        }
    }
}

}  // namespace

// Team records are 100 bytes each with big-endian words, and the rating is at offset 44, so team 3
// is read at byte 344. A missing table or an id out of range gives 0, hence no marks.
int TeamRating(int team) {
    if (app_wk.team_info == nullptr || team < 0 || team >= app_wk.team_info_num) return 0;
    return s32(get_be32(app_wk.team_info + 100 * team + 44));
}

// The two badge words follow the rating at offsets 48 and 52. Callers treat a value of 1 or more
// as having the badge.
int TeamBadge(int team, int b) {
    if (app_wk.team_info == nullptr || team < 0 || team >= app_wk.team_info_num || b < 0 || b > 1) return 0;
    return s32(get_be32(app_wk.team_info + 100 * team + 48 + 4 * b));
}

// 0-128, once every 45 frames.
int pulse() {
    // The phase advances 4 degrees a frame and wraps at 180, so only the positive half of the sine
    // is used. Frame 10 is 40 degrees and gives 82.
    const int wv = (4 * int(klvwk.frame_count)) % 180;
    return int(128.0 * std::sin(3.14159265358979 * wv / 180.0));
}

// Resets the primitives and fills the tables that depend on the mode. It reads the mode flags and
// nSideNum, so both must be set before the call, and it must run before any uniform picture is
// looked up.
void set_cnst_prim() {
    MenuTeamSelectQX_WORK* w = W();
    for (PRIM_SPR& p : w->prim) {
        std::memset(&p, 0, sizeof p);
        p.attr = SPR_SUBPIXEL | SPR_WIDE;
        p.col = 0x80808080u;
        p.tex = -1;
    }
    w->prim[P_CURSOR].layer = kLayerCursor;
    w->prim[P_MARK].layer = kLayerMark;
    w->prim[P_FRAME].layer = w->prim[P_FRAME2].layer = kLayerFrame;
    for (int k = P_MARKER0; k <= P_MARKER2; k++) w->prim[k].layer = kLayerMarker;
    const bool one = (w->flags & (TSQX_MINIGAME | TSQX_ONLINE)) != 0;
    for (int i = 0; i < w->nSideNum && i < 2; i++) {
        MenuTeamSelectQX_SIDE& s = w->side[i];
        const int* it = one ? kItemsOne : kItems[i];
        for (int k = 0; k < 9; k++) s.anLyt[k] = it[k];
        // Side 1 of a two-panel screen gets slots 6 and 7; in all other cases the pair is 4 and 5.
        s.nSlotIn = one || i == 0 ? 4 : 6;
        s.nSlotOut = s.nSlotIn + 1;
    }
    // The uniform pictures are the third and fourth sets of 36, starting at slots 72 and 108.
    w->anUniformSet[0] = 2 * TSQX_PICTURE_SET;
    w->anUniformSet[1] = 3 * TSQX_PICTURE_SET;
}

// Moves the cursor slides as well as drawing, so an extra call in a frame would speed the cursors
// up.
void render() {
    MenuTeamSelectQX_WORK* w = W();
    const int pul = pulse();
    // cursors
    for (int i = 0; i < w->nSideNum; i++) {
        MenuTeamSelectQX_SIDE& s = w->side[i];
        // The slides move before the visibility tests, so a cursor that is hidden for a while
        // still reaches its target.
        s.csrX.MoveToTrg();
        s.csrY.MoveToTrg();
        if (!(w->flags & TSQX_SELECTING) || s.nCursor < 0 || (w->flags & TSQX_FROZEN)) continue;
        if (s.nCurUser >= TSQX_COM && !(w->flags & TSQX_COM_SELECTING) && s.cState == TSQX_CHOOSING) continue;
        int x, y;
        // A decided cursor is placed exactly on its cell; one still choosing follows its slide,
        // which counts 512 units to the pixel, so 51200 is pixel 100.
        if (s.cState >= TSQX_LIST) {
            x = cell_pos(s.nCursor, 0), y = cell_pos(s.nCursor, 1);
        } else {
            x = s.csrX.cur / 512, y = s.csrY.cur / 512;
        }
        const bool rest = s.csrX.cur == s.csrX.trg && s.csrY.cur == s.csrY.trg;
        int a = 128;
        // The cursor pulses between 64 and 128 only while it rests and waits for input. A moving
        // or decided cursor, or one behind a popup or own-team panel, stays at full alpha.
        if (rest && !(w->flags & TSQX_POPUP) && s.bSub == 0 && s.cState == TSQX_CHOOSING) a = 64 + pul / 2;
        draw_cell(kLytCursor, x, y, with_alpha(cursor_colour(i), a), kLayerCursor);
        // player markers
        if (w->flags & TSQX_EXHIBITION) {
            // k counts only the players found on this side, so markers fill the rows without gaps.
            // Players 0 and 2 on side 0 use cuts 48 and 50 in rows 5 and 6.
            int k = 0;
            const int base = i == 0 ? kLytMarker0 : kLytMarker1;
            if (s.nCurUser >= TSQX_COM) {
                draw_cut(0, 52, fixed_page(FX_30488), x + lx(base), y + ly(base), 0x80808080u, kLayerMarker);
            } else {
                for (int q = 0; q < 4; q++) {
                    if (MatchSetting_GetSideEx(q) != i) continue;
                    draw_cut(0, 48 + q, fixed_page(FX_30488), x + lx(base + k), y + ly(base + k), 0x80808080u,
                             kLayerMarker);
                    k++;
                }
            }
        }
    }
    if (w->flags & TSQX_PANELS) render_exhibition();
}

// Draws one grid part. The part's key is the cell number plus 1, so key 25 is the random cell 24.
// Keys 28-31 are also looked up in the team list, at positions 27-30.
int SSA::EMBLEM::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                                f32 alpha, PRIM_SPR*) {
    MenuTeamSelectQX_WORK* w = W();
    if (w == nullptr || ud == nullptr) return 1;
    const int k = ud->lRect[0];
    // The position arrives in sixteenths of a pixel, while the draw helpers take whole pixels and
    // scale them up again.
    const int px = int(x / 16), py = int(y / 16);
    const int a = int(alpha * 128.0f);
    const u32 full = with_alpha(0x808080, a);
    if (k < 1 || k > 31) {
        // The idle frame's own alpha of 40 is scaled by the part's, so at half alpha, 64, it
        // becomes 20. Keys outside the grid get this frame and nothing else.
        draw_cell(0, px, py, with_alpha(kFrameIdle, (kFrameIdle >> 24) * a / 128), kLayerFrame);
        return 1;
    }
    // Layout row 2 serves here as the emblem's offset inside the cell.
    const int ex = px + lx(kLytEmblem), ey = py + ly(kLytEmblem);
    const int cell = k - 1;
    if (k <= 24 || k >= 28) {
        const int team = ListTeam(k - 1);
        if (team > 0) {
            // Both tests are needed: a negative index would read before the texture table. A team
            // that fails either one gets the substitute cut.
            if (MatchSetting_IsTeamUse(team) && w->anTeamIndex[team] >= 0)
                draw_page(w->tex[w->anTeamIndex[team]].nPage, ex, ey, 48, 48, full, kLayerFrame + 1);
            else
                draw_cut(0, 8, fixed_page(FX_30517), ex, ey, full, kLayerFrame + 1);
        }
    } else if (k == 25) {
        draw_cut(0, 18, fixed_page(FX_30517), ex, ey, full, kLayerFrame + 1);
    } else if (k == 26) {
        draw_cut(0, 9, fixed_page(FX_30517), ex, ey, full, kLayerFrame + 1);
    } else {
        draw_cut(0, 10, fixed_page(FX_30517), ex, ey, full, kLayerFrame + 1);
    }
    // A decided side takes precedence over one merely pointing at the cell, so its colour stays
    // when another cursor passes over.
    const int dec = side_of_cell(cell, true);
    const int cur = side_of_cell(cell, false);
    if (dec >= 0) {
        draw_cell(0, px, py, with_alpha(decided_colour(), a), kLayerFrame);
        draw_cell(kLytMark, px, py, with_alpha(decided_colour(), a), kLayerMark);
    } else if (cur >= 0) {
        draw_cell(kLytMark, px, py, with_alpha(cursor_colour(cur), a), kLayerMark);
        draw_cell(0, px, py, with_alpha(cursor_colour(cur), a), kLayerFrame);
    } else {
        draw_cell(0, px, py, with_alpha(kFrameIdle, (kFrameIdle >> 24) * a / 128), kLayerFrame);
    }
    return 1;
}

// Draws nothing; it records the part's position, in pixels, in the object's x and y. Until the
// first call these hold their initial 852 and 480. The parameters are named px and py so that x
// and y mean the members.
int SSA::EXHIBITION::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long px, long py, f32,
                                                    PRIM_SPR*) {
    x = s32(px / 16);
    y = s32(py / 16);
    return 1;
}

}  // namespace TEAMSELECT_QX

using namespace TEAMSELECT_QX;

// Nothing is drawn until TSQX_READY is set. pPanel is used without a test, so it must exist before
// that flag is raised, whereas pVs and the popup may be absent. The popup is drawn last, after the
// grid, cursors and panels.
void MenuTeamSelectQX_Draw() {
    MenuTeamSelectQX_WORK* w = gpMenuTeamSelectQX_Work;
    if (w == nullptr || !(w->flags & TSQX_READY)) return;
    w->pPanel->Draw();
    if (w->pVs != nullptr) w->pVs->Draw();
    render();
    if ((w->flags & TSQX_POPUP) && w->pOpenPopup != nullptr) w->pOpenPopup->draw();
}
