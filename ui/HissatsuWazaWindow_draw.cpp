// The special-move window's drawing: the full and compact base windows, the move list and the
// information window, every element placed by a row of the window's layout.
#include <algorithm>
#include <cstdio>

#include "app/file.h"
#include "app/mess.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "match/PlayerDef.h"
#include "match/waza.h"
#include "platform/endian.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"

// Turns the window's current state into sprite and text submissions, with nearly all positions
// taken from rows of a layout table. draw() checks that a page can be shown and picks the full or
// the compact path. Each path submits an open information panel or move list first, then asks
// makeSkillWindowPack for the slot rows and draws the base window from them. The three depths use
// layers ot, ot + 1 and ot + 2. The mode in modeSwitch, the current page and the candidate list
// are shared by these functions, which read them without changing them.
HissatsuDrawLog* g_HissatsuDrawLog = nullptr;

namespace {

// Byte sizes of one record in the two move tables. Fields are read by byte offset as big-endian
// values, so a changed record layout means changing the offsets in the code below as well.
constexpr int DEF_SIZE = 140;
constexpr int SCENE_SIZE = 100;
// The three colours differ in the top byte, the blend strength: 0x80 is the normal value and 0x40
// half of it.
constexpr u32 COL_NORMAL = 0x80808080u;
constexpr u32 COL_DIM = 0x40808080u;
constexpr u32 COL_OVERLAY = 0x40000000u;
constexpr int TEXT_LEN = 256;
// Far enough left that text drawn only to learn its width stays out of view.
constexpr int MEASURE_X = -2000;
constexpr int SCALE = 100;
// The TP amount that fills a gauge completely; 120 gives a rate of 0.5.
constexpr f32 TP_UNIT = 240.0f;

// First and last layout row of each level's icon, both included. Level 0 uses one row and the
// others two. packM holds the same for the compact window, so the two tables must keep the same
// order.
const s32 pack[4][2] = {{95, 95}, {96, 97}, {98, 99}, {100, 101}};
const s32 packM[4][2] = {{286, 286}, {287, 288}, {289, 290}, {291, 292}};
// Indexed by the result of list_icon: 0 to 3 are levels, 4 and 5 moves with flag bit 0, 6 and 7
// moves with flag bit 1. The second of each flag pair is for the "many" case. listIconM follows
// the same order.
const s32 listIcon[8][2] = {{159, 159}, {160, 161}, {162, 163}, {164, 165},
                            {158, 158}, {157, 157}, {156, 156}, {155, 155}};
const s32 listIconM[8][2] = {{322, 322}, {323, 324}, {325, 326}, {327, 328},
                             {321, 321}, {320, 320}, {319, 319}, {318, 318}};
const s32 categorystr[4] = {424, 425, 426, 427};

// Move 0 means an empty slot, so it gives null just like an id past the table's end. d16 and d32
// turn that null into 0, which lets callers chain the calls without a check.
const u8* def_of(int move) {
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return nullptr;
    return app_wk.waza_tbl2 + DEF_SIZE * size_t(move);
}
const u8* scene_of(int move) {
    if (app_wk.waza_tbl == nullptr || move <= 0 || move >= app_wk.waza_num) return nullptr;
    return app_wk.waza_tbl + SCENE_SIZE * size_t(move);
}
// The cast to s16 keeps the sign of the stored value before it widens to int.
int d16(const u8* d, int at) { return d != nullptr ? s16(get_be16(d + at)) : 0; }
int d32(const u8* d, int at) { return d != nullptr ? s32(get_be32(d + at)) : 0; }

// A missing text becomes an empty string, because the result is passed on to snprintf, where a
// null would be undefined behaviour.
const char* msg(int table, int n) {
    const char* m = MESSGet(table, n);
    return m != nullptr ? m : "";
}

// Puts the pulse value in the top byte over a fixed grey: 1.0 gives 0x80808080, the normal colour,
// and 0.5 gives 0x40808080, the dim one. Even at 0 the result is 0x00808080, so put() does not
// mistake it for "keep the row's colour".
u32 blink(f32 v) { return u32(s32(v * 128.0f)) << 24 | 0x808080u; }

// The list icon of a move: armed, avatar group, else its level.
int list_icon(int move) {
    // Without a definition the result is -1, which callers must test before indexing the icon
    // tables.
    const u8* d = def_of(move);
    if (d == nullptr) return -1;
    const u16 flags = get_be16(d + 134);
    const bool many = s32(get_be32(scene_of(move))) == 0 && d16(d, 20) >= 2;
    // Bit 1 is tested before bit 0, so a move with both flags gets icon 6 or 7. A move with
    // neither falls through to its level.
    if (flags & 0x2) return many ? 7 : 6;
    if (flags & 0x1) return many ? 5 : 4;
    return Hissatsu_GetLevel(move);
}

}  // namespace

// ---- helpers over the layout -----------------------------------------------------------------

const STRUC_LAYOUT* stHissatsuWazaWindow::row(int r) const {
    // The bounds check lets callers ask for a row the loaded layout lacks: they get null and skip
    // that element. The sign test has to come before the cast, since a negative r would turn into
    // a large unsigned number.
    return layoutMain != nullptr && r >= 0 && u32(r) < layoutRows ? &layoutMain[r] : nullptr;
}

namespace {

// Binds a window to one drawing layer for the length of a draw call. It keeps a reference to the
// window, so it must not outlive it; the drawing functions create it as a local.
struct Drawer {
    const stHissatsuWazaWindow& w;
    int layer;

    long tex(const STRUC_LAYOUT* l) const {
        // The row's f1 is an index into the window's texture pages, not a page itself. An index
        // outside 0 to 31 gives -1.
        const int i = l->f1;
        return i >= 0 && i < 32 ? w.texPage[i] : -1;
    }
    // Row r at (x, y) added to its place; col 0 keeps the row's own colour.
    void put(int r, int x, int y, u32 col = 0, int at = -1) const {
        const STRUC_LAYOUT* l = w.row(r);
        if (l == nullptr || l->f1 < 0) return;
        PRIM_SPR p{};
        // The colour is replaced after the helper has filled the primitive, as the helper would
        // otherwise overwrite it, and before the submission. The log therefore sees the colour and
        // place actually used.
        UtilityKit::drawSpriteByLot(&p, l, tex(l), at >= 0 ? at : layer, f32(x), f32(y), false, 0);
        if (col != 0) p.col = col;
        klvSetSprt(&p);
        if (g_HissatsuDrawLog != nullptr) g_HissatsuDrawLog->row(r, p.col, p.pos[0][0], p.pos[0][1]);
    }
    // Both ends are included: rows(92, 94, ...) submits 92, 93 and 94, in that order.
    void rows(int first, int last, int x, int y, u32 col = 0) const {
        for (int r = first; r <= last; r++) put(r, x, y, col);
    }
    // Row `r` drawn at the place of row `at` (relative to row r's own place in the layout).
    int dx(int at, int r) const {
        // The difference is added to the window offset. With row `at` at x 120 and row r at 100
        // the result is 20, which moves r, and whatever else was laid out around r, by 20. If
        // either row is missing the shift is 0 and r stays at its own place.
        const STRUC_LAYOUT* a = w.row(at);
        const STRUC_LAYOUT* b = w.row(r);
        return a != nullptr && b != nullptr ? a->x - b->x : 0;
    }
    int dy(int at, int r) const {
        const STRUC_LAYOUT* a = w.row(at);
        const STRUC_LAYOUT* b = w.row(r);
        return a != nullptr && b != nullptr ? a->y - b->y : 0;
    }
    void centred(const char* text, int r, int x, int y, int at = -1) const {
        const STRUC_LAYOUT* l = w.row(r);
        if (l == nullptr) return;
        if (g_HissatsuDrawLog != nullptr) g_HissatsuDrawLog->text(r, text);
        // The text calls take no layer, so it has to be set before them. The first call draws off
        // screen for the width it returns, the second draws for real. For a row at x 100 with
        // width 60 the centre is 130 before PartTextX; a text 40 wide then starts 20 left of the
        // converted centre.
        ZENSetOT(at >= 0 ? at : layer);
        const int width = disp_zen(text, MEASURE_X, l->y + y, SCALE);
        disp_zen(text, UtilityKit::PartTextX(l->x + l->dw / 2 + x) - width / 2, l->y + y, SCALE);
    }
    void left(const char* text, int r, int x, int y, int at = -1) const {
        const STRUC_LAYOUT* l = w.row(r);
        if (l == nullptr) return;
        if (g_HissatsuDrawLog != nullptr) g_HissatsuDrawLog->text(r, text);
        ZENSetOT(at >= 0 ? at : layer);
        disp_zen(text, UtilityKit::PartTextX(l->x + x), l->y + y, SCALE);
    }
};

// The shown name of a move: its awakened name once the player has woken it.
void move_name(char* out, const char* prefix, int move, const stHissatsuWazaData& d) {
    // The scene record holds two message numbers, the normal name at offset 8 and the awakened one
    // at 16. The second replaces the first only if it is positive and the player's awakening
    // covers this move. The buffer passed as `out` must hold TEXT_LEN bytes; a longer name is cut.
    const u8* s = scene_of(move);
    int n = d32(s, 8);
    const int awake = d32(s, 16);
    if (awake > 0 && isWazaAwakeLevel(d.awakeLevel, d.playerId, move)) n = awake;
    std::snprintf(out, TEXT_LEN, "%s%s", prefix, msg(1, n));
}

// Offset 6 of the definition holds the cost; a move without a definition prints as 0.
void cost_text(char* out, int move) { std::snprintf(out, TEXT_LEN, "%s%d", msg(0, 78), d16(def_of(move), 6)); }

// Element 5 in a definition stands for the element of the player using the move, so it is replaced
// by that. The result is added to the first row of a run of element icons.
int element_of(int move, const stHissatsuWazaData& d) {
    const int e = d16(def_of(move), 8);
    return e == 5 ? d.element : e;
}

}  // namespace

// Reduces the category's slots to at most four uniform rows, so that the full and compact windows
// can share one loop body each. The compact flag changes nothing but the icon table. Entries past
// pk->rows stay zero and must not be drawn.
void stHissatsuWazaWindow::makeSkillWindowPack(stSkillWindowPack* pk, bool compact) {
    const stHissatsuWazaData& d = pages[page];
    const s32(*icons)[2] = compact ? packM : pack;
    // A fused form shows the moves in setView in place of the player's own set, while the counts
    // still come from num.
    const bool fusion = d.def != nullptr && GetCTranceLevel(d.def) > 0;
    const s32(*shown)[4] = fusion ? d.setView : d.set;
    *pk = stSkillWindowPack{};
    pk->gauge[0] = f32(d.tp) / TP_UNIT;
    pk->gauge[1] = f32(d.tpMaxShown) / TP_UNIT;
    pk->gauge[2] = f32(d.tpCap) / TP_UNIT;
    // Bit c is set when any of the four slots of category c holds a move, so moves in categories 0
    // and 3 alone give 1 + 8 = 9. This looks at the player's own set even in fusion; the drawing
    // rebuilds the bits from setView then.
    for (int c = 0; c < 4; c++)
        for (int l = 0; l < 4; l++)
            if (d.set[c][l] != 0) pk->catBits |= 1 << c;
    switch (category) {
    case 0:
        // Category 0 has one slot per level, so row, level and cursor are the same number.
        pk->cursor = level;
        pk->rows = 4;
        for (int r = 0; r < 4; r++) {
            pk->count[r] = d.num[0][r];
            pk->move[r] = shown[0][r];
            pk->icon[r] = icons[r];
        }
        break;
    case 1:
    case 2: {
        pk->cursor = 0;
        pk->rows = 1;
        // Categories 1 and 2 have a single slot, stored in column 3. Its count is the sum over the
        // four levels, because the moves are counted by level but share that slot.
        pk->count[0] = d.num[category][0] + d.num[category][1] + d.num[category][2] + d.num[category][3];
        pk->move[0] = shown[category][3];
        // With one slot for all levels the icon has to come from the move itself, and an empty
        // slot has none.
        const int lv = pk->move[0] != 0 ? Hissatsu_GetLevel(pk->move[0]) : -1;
        pk->icon[0] = lv >= 0 ? icons[lv] : nullptr;
        break;
    }
    default:
        // The remaining category has no slot for level 0, so row r stands for level r + 1 and the
        // cursor is shifted by the same one. Level 3 is row 2.
        pk->cursor = level - 1;
        pk->rows = 3;
        for (int r = 0; r < 3; r++) {
            pk->count[r] = d.num[3][r + 1];
            pk->move[r] = shown[3][r + 1];
            const u8* m = def_of(pk->move[r]);
            // A move with flag bit 0 or 1 takes the first icon; an empty slot or an unflagged move
            // takes the icon of the row's level.
            pk->icon[r] = m != nullptr && (get_be16(m + 134) & 3u) ? icons[0] : icons[r + 1];
        }
        break;
    }
    // Before slot selection no row may look selected, and -1 matches none of the row indexes.
    if (modeSwitch.lMode < SEL_WAZASEL) pk->cursor = -1;
}

// Expects three consecutive layout rows: a fixed part, the bar, and the end piece that follows the
// bar's tip. If the bar's row is missing, the end piece is left out too.
void stHissatsuWazaWindow::drawTPGauge(int r, float rate, int layer, int x, int y) {
    Drawer dr{*this, layer};
    dr.put(r, x, y);
    const STRUC_LAYOUT* bar = row(r + 1);
    if (bar == nullptr) return;
    PRIM_SPR p{};
    UtilityKit::drawSpriteByLot(&p, bar, dr.tex(bar), layer, f32(x), f32(y), false, 0);
    // The bar is filled in at full length and then cut to the rate. With a full value of 200 and a
    // rate of 0.25 it becomes 50, and the end piece below moves by 50 - 200 = -150 so that it
    // still meets the tip.
    const int full = p.pos[1][0];
    p.pos[1][0] = s16(s32(f32(full) * rate));
    if (bar->f1 >= 0) klvSetSprt(&p);
    if (g_HissatsuDrawLog != nullptr) g_HissatsuDrawLog->row(r + 1, p.col, p.pos[0][0], p.pos[1][0]);
    dr.put(r + 2, x + p.pos[1][0] - full, y);
}

void stHissatsuWazaWindow::draw() {
    // The page test also covers a window with no registered page, where page 0 already equals the
    // count, so nothing below reads an unfilled page.
    if (modeSwitch.lMode == SEL_CLOSED || modeSwitch.lMode < 0 || page >= pageCount) return;
    if (winType == TYPE_MULTI) {
        drawMultipule();
        return;
    }
    drawSingle();
    // Has to follow drawSingle, which places and shows the new marks for this frame. The compact
    // window returns earlier and draws no new marks.
    if (newOn && newSprAnim != nullptr) newSprAnim->Draw();
}

// Draws the information panel for one move, two layers from the base so that it stays apart from
// both the base and the move list. The caller works out `awakened`; a move without an awakened
// name keeps its normal one.
void stHissatsuWazaWindow::drawInfo(int move, bool awakened) {
    const stHissatsuWazaData& d = pages[page];
    Drawer dr{*this, ot + 2};
    const int x = infoX, y = infoY;
    const u8* m = def_of(move);
    char text[TEXT_LEN];
    // 1.
    {
        const u8* s = scene_of(move);
        const int awake = d32(s, 16);
        std::snprintf(text, TEXT_LEN, "%s%s", msg(0, 74), msg(1, awakened && awake > 0 ? awake : d32(s, 8)));
        dr.centred(text, 374, x, y);
    }
    // 2.
    std::snprintf(text, TEXT_LEN, "%s", getWazaStr(d32(m, 76)));
    dr.left(text, 375, x, y);
    // 3.
    if (d16(m, 20) >= 2) {
        // A definition with 2 or more at offset 20 takes this longer form, with its own heading, a
        // line for the current player and its own frame.
        dr.left(msg(1, 7292), 376, x, y);
        // Ten player ids from offset 26 run parallel to ten text ids from offset 92; entry 3 has
        // its id at 32 and its text at 104. Zero entries are skipped and the first id that matches
        // the player ends the search, so at most one line lands on row 377.
        for (int i = 0; i < 10; i++) {
            const int l = d16(m, 26 + 2 * i);
            if (l != 0 && ChkPlyIDIsSame(l, d.playerId, 1)) {
                dr.left(getWazaStr(d32(m, 92 + 4 * i)), 377, x, y);
                break;
            }
        }
        dr.left(getWazaStr(d32(m, 80)), 378, x, y);
        dr.rows(356, 364, x, y);
    } else {
        dr.left(msg(1, 7291), 379, x, y);
        dr.rows(365, 373, x, y);
    }
    // 4.
    dr.rows(342, 355, x, y);
}

// The full window. Contents are submitted before the frames that hold them, ending with the base
// rows 0 to 10; keep to that order when adding an element.
void stHissatsuWazaWindow::drawSingle() {
    stHissatsuWazaData& d = pages[page];
    const int mode = modeSwitch.lMode;
    Drawer dr{*this, ot};
    const int x = winX, y = winY;
    const u32 pulseCol = blink(pulseValue);
    char text[TEXT_LEN];
    // 1.
    if (mode >= SEL_INFO2_OPEN && mode <= SEL_INFO2_CLOSE) {
        // These modes show the move already in the slot under the cursor, not one from the list.
        // In fusion the cell comes from setView, to match what the slot displays.
        const s32* cell = slotCell(inFusion() ? d.setView : d.set);
        if (cell != nullptr) drawInfo(*cell, isWazaAwakeLevel(d.awakeLevel, d.playerId, *cell));
    }
    if (mode >= SEL_SET_OPEN && mode <= SEL_INFO_CLOSE) drawSingleSel();
    stSkillWindowPack pk;
    makeSkillWindowPack(&pk, false);
    const bool fusion = inFusion();
    // True if the player has a move of this category at any level. Otherwise a single message
    // replaces the slot rows.
    const bool hasMoves = d.num[category][0] || d.num[category][1] || d.num[category][2] || d.num[category][3];
    // 2.
    if (hasMoves) {
        if (category == 2) dr.centred(msg(1, 420), 20, x, y);
        if (category == 1) dr.centred(msg(1, 421), 20, x, y);
    } else {
        dr.centred(msg(1, 428 + category), 21, x, y);
    }
    // 3.
    for (int t = 0; t < 4; t++) {
        // Rows 118 to 130 are laid out for the first tab. The distance from row 11 to row 11 + t
        // carries them to tab t.
        const int tx = x + dr.dx(11 + t, 11), ty = y + dr.dy(11 + t, 11);
        const bool moves = d.num[t][0] || d.num[t][1] || d.num[t][2] || d.num[t][3];
        dr.centred(msg(1, 404 + t), 130, tx, ty);
        if (t == category) {
            // The pulse is there only while the tabs are being chosen; the steady highlight stays
            // on the current tab in later modes too.
            if (mode == SEL_WAZATYPE) dr.rows(124, 126, tx, ty, pulseCol);
            if (moves) dr.rows(121, 123, tx, ty);
            else dr.rows(127, 129, tx, ty);
        } else if (!moves) {
            dr.rows(127, 129, tx, ty);
        }
        if (moves) dr.rows(118, 120, tx, ty);
    }
    // 4.
    if (hasMoves) {
        for (int r = 0; r < pk.rows; r++) {
            const int rx = x + dr.dx(15 + r, 15), ry = y + dr.dy(15 + r, 15);
            const bool lists = pk.count[r] > 0, shows = pk.move[r] != 0;
            // A slot is dim when it has nothing to offer: outside fusion, when no move is
            // available for it; in fusion, when no move is shown in it. An empty slot with moves
            // available stays normal outside fusion and gets message 7273 in place of a name.
            const u32 col = ((lists && fusion && !shows) || (!lists && !(fusion && shows))) ? COL_DIM : COL_NORMAL;
            if (lists && (!fusion || shows)) {
                if (shows) {
                    move_name(text, msg(0, 76), pk.move[r], d);
                    dr.centred(text, 115, rx, ry);
                } else {
                    dr.centred(msg(1, 7273), 115, rx, ry);
                }
            }
            if (pk.icon[r] != nullptr) dr.rows(pk.icon[r][0], pk.icon[r][1], rx, ry, col);
            // Sprites 4 to 7 serve both these slots and the move list. While the list is up, modes
            // SEL_SET_OPEN to SEL_INFO_CLOSE, drawSingleSel places them, and moving them here
            // would undo that.
            if (newOn && newSprAnim != nullptr && (mode < SEL_SET_OPEN || mode > SEL_INFO_CLOSE) && newRow[r] > 0) {
                const STRUC_LAYOUT* at = row(22 + r);
                if (at != nullptr) newSprAnim->SSA_SetOffset(r + 4, at->x + x, at->y + y);
            }
            if (shows && lists) {
                const u8* m = def_of(pk.move[r]);
                // Marks count from 1, with 0 for none, so mark 1 is row 102. Elements count from 0
                // and start at row 107; a value above 4 would run into row 112, which belongs to
                // another part of the slot.
                const int mark = d16(m, 10);
                if (mark != 0) dr.put(101 + mark, rx, ry, col);
                dr.put(107 + element_of(pk.move[r], d), rx, ry, col);
            }
            dr.rows(92, 94, rx, ry, col);
            if (shows && lists) {
                cost_text(text, pk.move[r]);
                dr.left(text, 116, rx, ry);
                dr.left(msg(1, 408), 117, rx, ry);
            }
            dr.rows(112, 113, rx, ry, col);
            // The steady frame remains while the list is open, so the slot being filled can still
            // be seen; the pulse stops once slot selection is left.
            if (r == pk.cursor) {
                if (mode == SEL_WAZASEL) dr.rows(86, 88, rx, ry, pulseCol);
                dr.rows(89, 91, rx, ry);
            }
        }
    }
    // 5.
    dr.left(msg(1, 409), 56, x, y);
    // The message itself is the format string, so its text must hold exactly two integer
    // conversions, current TP first and the shown maximum second.
    std::snprintf(text, TEXT_LEN, msg(0, 80), d.tp, d.tpMaxShown);
    dr.left(text, 57, x, y);
    // 6.
    if (pageCount > 1 && mode == SEL_CHAR) {
        // The animation is positioned, given its layer and advanced here, so it moves on only in
        // frames that draw it.
        const STRUC_LAYOUT* at = row(55);
        if (at != nullptr) ctrl[1]->setPos(at->x + x, at->y + y);
        ctrl[1]->setOt(ot);
        ctrl[1]->update(true);
        ctrl[1]->draw();
    }
    if (mode == SEL_WAZATYPE) {
        const STRUC_LAYOUT* at = row(19);
        if (at != nullptr) ctrl[2]->setPos(at->x + x, at->y + y);
        ctrl[2]->setOt(ot);
        ctrl[2]->update(true);
        ctrl[2]->draw();
    }
    // 7.
    if (pk.gauge[0] > 0.0f) drawTPGauge(52, pk.gauge[0], ot, x, y);
    drawTPGauge(49, pk.gauge[1], ot, x, y);
    drawTPGauge(46, pk.gauge[2], ot, x, y);
    // 8.
    dr.put(63 + d.element, x, y);
    dr.put(59 + d.position, x, y);
    // 9.
    if (d.facePage > 0 && !d.faceReq && !d.faceLoading) {
        // Reached only when the face has a page and no request or load is pending. Row 68 takes
        // the face's own page, row 58 the texture named by the layout.
        for (int r : {68, 58}) {
            const STRUC_LAYOUT* l = row(r);
            if (l == nullptr) continue;
            PRIM_SPR p{};
            make_sprt_layout(l, &p, 32, l->x + x, l->y + y, 1.0f);
            p.tex = s16(r == 68 ? d.facePage : dr.tex(l));
            p.layer = s16(ot);
            if (p.tex >= 0) klvSetSprtM(&p);
            if (g_HissatsuDrawLog != nullptr) g_HissatsuDrawLog->row(r, p.col, p.pos[0][0], p.pos[0][1]);
        }
        // Closes the group of klvSetSprtM submissions above, so it belongs after the loop, not in
        // it.
        klvSetSprtMend();
    }
    // 10.
    if (const STRUC_LAYOUT* l = row(36); l != nullptr && iconTex >= 0) {
        PRIM_SPR p{};
        make_sprt_layout(l, &p, 32, l->x + x, l->y + y, 1.0f);
        p.tex = s16(texPage[iconTex]);
        p.layer = s16(ot);
        klvSetSprt(&p);
        // The same sprite goes in a second time in black at half strength, over the copy in its
        // own colour, which darkens the icon.
        p.col = COL_OVERLAY;
        klvSetSprt(&p);
        if (g_HissatsuDrawLog != nullptr) g_HissatsuDrawLog->row(36, p.col, p.pos[0][0], p.pos[0][1]);
    }
    // 11.
    s32 bits = pk.catBits;
    if (fusion) {
        // In fusion the marks must agree with the slots on show, so the bits taken from the
        // player's own set are dropped and rebuilt from setView.
        bits = 0;
        for (int c = 0; c < 4; c++)
            for (int l = 0; l < 4; l++)
                if (d.setView[c][l] != 0) bits |= 1 << c;
    }
    for (int c = 0; c < 4; c++) {
        if (bits & (1 << c)) dr.put(41 + c, x, y);
        dr.put(37 + c, x, y);
    }
    // 12.
    if (const STRUC_LAYOUT* l = row(35); l != nullptr && l->f1 >= 0) {
        UtilityKit::drawSpriteByLot(nullptr, l, dr.tex(l), ot, f32(x), f32(y), false, 2);
        // No primitive comes back from the call above, so the log takes colour and place from the
        // layout row.
        if (g_HissatsuDrawLog != nullptr) g_HissatsuDrawLog->row(35, l->col, l->x + x, l->y + y);
    }
    dr.rows(32, 34, x, y);
    // 13.
    if (pageCount > 1 && mode == SEL_CHAR) {
        dr.rows(26, 28, x, y, pulseCol);
        dr.rows(29, 31, x, y);
    }
    // 14.
    dr.rows(0, 10, x, y);
}

// The full window's move list, one layer from the base, with up to four candidates visible from
// candTop on.
void stHissatsuWazaWindow::drawSingleSel() {
    const stHissatsuWazaData& d = pages[page];
    const int mode = modeSwitch.lMode;
    Drawer dr{*this, ot + 1};
    const int x = setWinX, y = setWinY;
    char text[TEXT_LEN];
    // 1.
    if (mode >= SEL_INFO_OPEN && mode <= SEL_INFO_CLOSE && candSel >= 0 && candSel < candCount)
        drawInfo(cand[candSel].id, isWazaAwakeLevel(d.awakeLevel, d.playerId, cand[candSel].id));
    // 2.
    if (newOn && newSprAnim != nullptr)
        for (int s = 4; s < 8; s++) newSprAnim->ShowSsa(s, false);
    // 3.
    for (int r = 0; r < 4 && candTop + r < candCount; r++) {
        // With candTop 3 and five candidates only rows 0 and 1 are filled, as the loop stops at
        // the end of the list.
        const int move = cand[candTop + r].id;
        const int rx = x + dr.dx(80 + r, 80), ry = y + dr.dy(80 + r, 80);
        move_name(text, msg(0, 76), move, d);
        dr.centred(text, 167, rx, ry);
        if (newOn && newSprAnim != nullptr && NotifyNew_Is(move)) {
            // The four shared sprites were hidden before the loop, so a mark left by a slot row or
            // by an earlier scroll position cannot linger. Only visible moves with their new bit
            // set bring one back.
            newSprAnim->ShowSsa(r + 4, true);
            if (const STRUC_LAYOUT* at = row(166); at != nullptr) newSprAnim->SSA_SetOffset(r + 4, at->x + rx, at->y + ry);
        }
        cost_text(text, move);
        dr.left(text, 168, rx, ry);
        dr.left(msg(1, 408), 169, rx, ry);
        const int ic = list_icon(move);
        if (ic >= 0) dr.rows(listIcon[ic][0], listIcon[ic][1], rx, ry);
        const int mark = d16(def_of(move), 10);
        if (mark != 0) dr.put(140 + mark, rx, ry);
        dr.put(146 + element_of(move, d), rx, ry);
        dr.rows(138, 140, rx, ry);
        dr.rows(151, 152, rx, ry);
        if (r == candRow) {
            dr.rows(132, 134, rx, ry, blink(pulseValue));
            dr.rows(135, 137, rx, ry);
        }
    }
    // 4.
    dr.centred(msg(1, categorystr[category]), 85, x, y);
    // 5.
    const f32 t = candCount <= 1 ? 0.0f : f32(candSel) / (f32(candCount) - 1.0f);
    // Row 84 is where the slider starts, and the height between rows 334 and 335 is its travel. If
    // that is 100, a position of 0.5 puts the slider 50 below the start.
    const STRUC_LAYOUT *r84 = row(84), *r334 = row(334), *r335 = row(335);
    if (r84 != nullptr && r334 != nullptr && r335 != nullptr)
        dr.put(334, x + r84->x - r334->x, y + r84->y - r334->y + s32(t * f32(r335->y - r334->y)));
    dr.rows(331, 333, x + (r84 != nullptr ? dr.dx(84, 331) : 0), y + (r84 != nullptr ? dr.dy(84, 331) : 0));
    dr.rows(69, 79, x, y);
}

// The compact window, with the same state and slot rules as drawSingle but its own layout rows.
// Its slots show just icon and name; the details of the selected move appear once in a shared
// panel.
void stHissatsuWazaWindow::drawMultipule() {
    stHissatsuWazaData& d = pages[page];
    const int mode = modeSwitch.lMode;
    Drawer dr{*this, ot};
    const int x = winX, y = winY;
    const u32 pulseCol = blink(pulseValue);
    char text[TEXT_LEN];
    if (mode >= SEL_INFO2_OPEN && mode <= SEL_INFO2_CLOSE) {
        const s32* cell = slotCell(inFusion() ? d.setView : d.set);
        if (cell != nullptr) drawInfo(*cell, isWazaAwakeLevel(d.awakeLevel, d.playerId, *cell));
    }
    if (mode >= SEL_SET_OPEN && mode <= SEL_INFO_CLOSE) drawMultipuleSel();
    stSkillWindowPack pk;
    makeSkillWindowPack(&pk, true);
    const bool fusion = inFusion();
    // Covers slot selection and the list's opening and closing. While the list is fully open the
    // slot's cursor and details are left out, and drawMultipuleSel shows the chosen candidate's
    // details instead.
    const bool cursorShown = mode == SEL_WAZASEL || mode == SEL_SET_OPEN || mode == SEL_SET_CLOSE;
    const bool hasMoves = d.num[category][0] || d.num[category][1] || d.num[category][2] || d.num[category][3];
    // 2.
    if (pageCount > 1 && mode == SEL_CHAR) {
        if (const STRUC_LAYOUT* at = row(223)) ctrl[1]->setPos(at->x + x, at->y + y);
        ctrl[1]->setOt(ot);
        ctrl[1]->update(true);
        ctrl[1]->draw();
    }
    if (mode == SEL_WAZATYPE) {
        if (const STRUC_LAYOUT* at = row(189)) ctrl[2]->setPos(at->x + x, at->y + y);
        ctrl[2]->setOt(ot);
        ctrl[2]->update(true);
        ctrl[2]->draw();
    }
    // 3.
    if (hasMoves) {
        if (category == 2 || category == 1) {
            dr.centred(msg(1, category == 2 ? 417 : 418), 191, x, y);
            dr.centred(msg(1, 419), 192, x, y);
        }
    } else {
        dr.centred(msg(1, 428 + category), 193, x, y);
    }
    // 4.
    if (hasMoves) {
        for (int r = 0; r < pk.rows; r++) {
            const int rx = x + dr.dx(181 + r, 181), ry = y + dr.dy(181 + r, 181);
            const bool lists = pk.count[r] > 0, shows = pk.move[r] != 0;
            // Same dimming rule as in drawSingle; change both together.
            const u32 col = ((lists && fusion && !shows) || (!lists && !(fusion && shows))) ? COL_DIM : COL_NORMAL;
            if (lists && (!fusion || shows)) {
                if (shows) {
                    move_name(text, msg(0, 76), pk.move[r], d);
                    dr.centred(text, 293, rx, ry);
                } else {
                    dr.centred(msg(1, 7273), 293, rx, ry);
                }
            }
            if (pk.icon[r] != nullptr) dr.rows(pk.icon[r][0], pk.icon[r][1], rx, ry, col);
            dr.rows(283, 285, rx, ry, col);
            if (r == pk.cursor && cursorShown) {
                if (mode == SEL_WAZASEL) dr.rows(277, 279, rx, ry, pulseCol);
                dr.rows(280, 282, rx, ry);
            }
        }
    }
    // 5.
    if (cursorShown && pk.cursor >= 0 && pk.cursor < pk.rows && pk.move[pk.cursor] > 0) {
        const int move = pk.move[pk.cursor];
        const STRUC_LAYOUT* at = row(190);
        // Row 190's position is added whole, not as a difference, because rows 255 to 276 are laid
        // out relative to their panel. drawMultipuleSel uses the same rows from row 252.
        const int rx = x + (at != nullptr ? s32(at->x) : 0), ry = y + (at != nullptr ? s32(at->y) : 0);
        cost_text(text, move);
        dr.left(text, 275, rx, ry);
        dr.left(msg(1, 408), 276, rx, ry);
        const int mark = d16(def_of(move), 10);
        if (mark != 0) dr.put(262 + mark, rx, ry);
        dr.put(268 + element_of(move, d), rx, ry);
        dr.rows(261, 262, rx, ry);
        dr.rows(273, 274, rx, ry);
        dr.rows(258, 260, rx, ry);
        if (mode == SEL_WAZASEL) dr.rows(255, 257, rx, ry);
    }
    // 6.
    for (int t = 0; t < 4; t++) {
        // the compact tabs stand side by side from the first one's place
        const STRUC_LAYOUT* box = row(306);
        // The pitch is the first tab's width plus a gap of 6: with a width of 90, tab 2 starts 192
        // to the right. If row 306 is missing, the tabs fall on one place.
        const int tx = x + t * (box != nullptr ? box->dw + 6 : 0), ty = y;
        const bool moves = d.num[t][0] || d.num[t][1] || d.num[t][2] || d.num[t][3];
        dr.centred(msg(1, 413 + t), 306, tx, ty);
        if (t == category && mode == SEL_WAZATYPE) dr.rows(300, 302, tx, ty, pulseCol);
        if (t == category) dr.rows(moves ? 297 : 303, moves ? 299 : 305, tx, ty);
        else if (!moves) dr.rows(303, 305, tx, ty);
        dr.rows(294, 296, tx, ty);
    }
    // 7.
    dr.put(209 + d.element, x, y);
    dr.put(205 + d.position, x, y);
    // The bits are replaced in fusion for the same reason as in the full window, so the category
    // marks follow the moves on show.
    s32 bits = pk.catBits;
    if (fusion) {
        bits = 0;
        for (int c = 0; c < 4; c++)
            for (int l = 0; l < 4; l++)
                if (d.setView[c][l] != 0) bits |= 1 << c;
    }
    for (int c = 0; c < 4; c++) {
        if (bits & (1 << c)) dr.put(219 + c, x, y);
        dr.put(215 + c, x, y);
    }
    if (d.facePage > 0 && !d.faceReq && !d.faceLoading) {
        // Row 214 carries the face and row 204 its layout texture, under the same load conditions
        // as in the full window.
        for (int r : {214, 204}) {
            const STRUC_LAYOUT* l = row(r);
            if (l == nullptr) continue;
            PRIM_SPR p{};
            make_sprt_layout(l, &p, 32, l->x + x, l->y + y, 1.0f);
            p.tex = s16(r == 214 ? d.facePage : dr.tex(l));
            p.layer = s16(ot);
            if (p.tex >= 0) klvSetSprtM(&p);
            if (g_HissatsuDrawLog != nullptr) g_HissatsuDrawLog->row(r, p.col, p.pos[0][0], p.pos[0][1]);
        }
        klvSetSprtMend();
    }
    // 8.
    dr.left(msg(1, 409), 235, x, y);
    std::snprintf(text, TEXT_LEN, msg(0, 80), d.tp, d.tpMaxShown);
    dr.left(text, 236, x, y);
    if (pk.gauge[0] > 0.0f) drawTPGauge(232, pk.gauge[0], ot, x, y);
    drawTPGauge(229, pk.gauge[1], ot, x, y);
    drawTPGauge(226, pk.gauge[2], ot, x, y);
    // 9.
    dr.put(225, x, y, COL_NORMAL);
    if (layoutSub != nullptr) {
        // This sprite comes from the second layout, but its place is that of row 203 in the main
        // one.
        const STRUC_LAYOUT* l = &layoutSub[1];
        const STRUC_LAYOUT* at = row(203);
        PRIM_SPR p{};
        const int px = (at != nullptr ? s32(at->x) : 0) + x, py = (at != nullptr ? s32(at->y) : 0) + y;
        make_sprt_layout(l, &p, 32, px, py, 1.0f);
        // The window's icon page is preferred; without one the row's own texture index is used,
        // and -1 in the end means nothing is submitted. The local `page` hides the member of that
        // name within this block.
        const long page = iconTex >= 0 && texPage[iconTex] != -1 ? texPage[iconTex] : (l->f1 >= 0 && l->f1 < 32 ? texPage[l->f1] : -1);
        p.tex = s16(page);
        p.layer = s16(ot);
        p.col = COL_OVERLAY;
        if (p.tex >= 0) klvSetSprt(&p);
    }
    // 10.
    if (pageCount > 1 && mode == SEL_CHAR) dr.rows(194, 202, x, y);
    else dr.rows(200, 202, x, y);
    dr.rows(170, 180, x, y);
}

// The compact window's move list. Its rows carry icon and name, and the panel at row 252 gives
// cost, mark and element of the selected candidate.
void stHissatsuWazaWindow::drawMultipuleSel() {
    const stHissatsuWazaData& d = pages[page];
    const int mode = modeSwitch.lMode;
    Drawer dr{*this, ot + 1};
    const int x = setWinX, y = setWinY;
    char text[TEXT_LEN];
    if (mode >= SEL_INFO_OPEN && mode <= SEL_INFO_CLOSE && candSel >= 0 && candSel < candCount)
        drawInfo(cand[candSel].id, isWazaAwakeLevel(d.awakeLevel, d.playerId, cand[candSel].id));
    for (int r = 0; r < 4 && candTop + r < candCount; r++) {
        const int move = cand[candTop + r].id;
        const int rx = x + dr.dx(248 + r, 248), ry = y + dr.dy(248 + r, 248);
        move_name(text, msg(0, 76), move, d);
        dr.centred(text, 330, rx, ry);
        const int ic = list_icon(move);
        if (ic >= 0) dr.rows(listIconM[ic][0], listIconM[ic][1], rx, ry);
        dr.rows(313, 317, rx, ry);
        if (r == candRow) {
            // The pulse runs only while a move is being picked; during opening, closing and the
            // information modes the steady frame stands alone.
            if (mode == SEL_WAZASET) dr.rows(307, 309, rx, ry, blink(pulseValue));
            dr.rows(310, 312, rx, ry, COL_NORMAL);
        }
    }
    dr.centred(msg(1, categorystr[category]), 254, x, y);
    // An empty list or a selection outside it leaves the panel out, and cand is not read past its
    // filled entries.
    if (candSel >= 0 && candSel < candCount) {
        const int move = cand[candSel].id;
        const STRUC_LAYOUT* at = row(252);
        const int rx = x + (at != nullptr ? s32(at->x) : 0), ry = y + (at != nullptr ? s32(at->y) : 0);
        cost_text(text, move);
        dr.left(text, 275, rx, ry);
        dr.left(msg(1, 408), 276, rx, ry);
        const int mark = d16(def_of(move), 10);
        if (mark != 0) dr.put(262 + mark, rx, ry);
        dr.put(268 + element_of(move, d), rx, ry);
        dr.rows(261, 262, rx, ry);
        dr.rows(273, 274, rx, ry);
        dr.rows(258, 260, rx, ry);
        dr.rows(255, 257, rx, ry);
    }
    // Same slider calculation as in drawSingleSel. Rows 334 and 335 are shared with it, so
    // changing their distance alters both lists; only the starting place, row 253, differs.
    const f32 t = candCount <= 1 ? 0.0f : f32(candSel) / (f32(candCount) - 1.0f);
    const STRUC_LAYOUT *r253 = row(253), *r334 = row(334), *r335 = row(335);
    if (r253 != nullptr && r334 != nullptr && r335 != nullptr)
        dr.put(334, x + r253->x - r334->x, y + r253->y - r334->y + s32(t * f32(r335->y - r334->y)));
    dr.rows(237, 247, x, y);
}
