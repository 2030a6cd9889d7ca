// The bond chart's drawing: the players in their order, the cards, the ring of team-mates, the
// details and skill-list views, the explanation window and the three part callbacks.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/file.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/player_result.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_calc.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/waza.h"
#include "menu/MenuKizunaTask.h"
#include "platform/endian.h"
#include "ui/HissatsuWaza.h"
#include "ui/MenuWork.h"
#include "ui/UtilityKit.h"

namespace {

using W = MENU_KZ_TASK;
constexpr f32 kPi = 3.14159265358979f;
// Vertical step between rows of the skill list, in layout units.
constexpr int kSkillPitch = 28;
// Byte stride of one record in app_wk.waza_tbl2; move_def multiplies it by the move number.
constexpr int DEF_SIZE = 140;

W::WORK* wk() { return W::mpMenuKzWork; }

// Bounds-checked lookup of a layout row. It gives null while that layout is not loaded or when the
// index is outside its row count, so callers test the result instead of the index.
STRUC_LAYOUT* cell(int lo, int i) {
    const W::WORK* w = wk();
    return w->layout[lo] != nullptr && i >= 0 && u32(i) < w->layout_rows[lo] ? &w->layout[lo][i] : nullptr;
}
// A missing cell counts as 0, so offset sums built from cx and cy stay defined without a layout.
// The s16 cast keeps negative coordinates negative.
int cx(int lo, int i) { return cell(lo, i) ? s16(cell(lo, i)->x) : 0; }
int cy(int lo, int i) { return cell(lo, i) ? s16(cell(lo, i)->y) : 0; }

int tex(int i) { return i >= 0 && i < W::TEXTURES ? wk()->tex[i] : -1; }

// Draws one cell of layout 0 at its own place plus (dx, dy); a missing cell draws nothing.
void part(int i, int t, int layer, int dx, int dy) {
    if (STRUC_LAYOUT* c = cell(0, i)) MenuWork_DrawSprite(c, t, layer, dx, dy, 0, 0, false);
}

// Texts take the 4:3 shift here, except those with the wide code (#W), whose line the renderer
// moves itself; the sprites carry it themselves.
int text_dx(const char* t, int dx) { return std::strstr(t, "#W") != nullptr ? dx : UtilityKit::PartTextX(dx); }

// The measuring call takes ten times the size given to disp_zen, and its result is divided by 16
// to get a width that can be added to a layout x, as DrawParamBonus does.
int text_width(const char* t, int size) { return disp_zenf(t, ZEN_MEASURE_X, 0, size * 10) / 16; }

void text_left(const char* t, int x, int y, int size, int layer) {
    // disp_zen takes no layer argument, so the layer has to be set before the call.
    ZENSetOT(layer);
    disp_zen(t, text_dx(t, x), y, size);
}

// In a layout part: flags 0 centred, 4 right-aligned.
void text_in(const char* t, int lo, int i, int dx, int dy, int flags, int size, int layer) {
    if (STRUC_LAYOUT* c = cell(lo, i)) DispText(t, layer, c, text_dx(t, dx), dy, flags, size);
}

// IDs of 0 and below stand for an empty slot and give null; word_at does not check its pointer, so
// test this result first.
const PLAYER_DEF* def_of_player(int id) { return id > 0 ? GetPlayerDefMaster(id) : nullptr; }
int word_at(const PLAYER_DEF* d, int at) { return s32(get_be32(reinterpret_cast<const u8*>(d) + at)); }

// Finds a move's record. Move 0 means no move, so valid numbers run from 1 to waza_tbl2_num - 1;
// anything else, or a table that is not loaded, gives null.
const u8* move_def(int move) {
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return nullptr;
    return app_wk.waza_tbl2 + DEF_SIZE * size_t(move);
}


// Reads the level-up count from cur's result row at other's column, so swapping the arguments
// reads a different entry. Outside results mode, or when either player has no valid place in the
// result list, the count is 0.
int crossings(int cur, int other) {
    if (wk()->mode != MENU_KZ_SET::MODE_RESULT) return 0;
    const int a = Result_GetPlyListID(cur), b = Result_GetPlyListID(other);
    if (a < 0 || a >= PLAYER_RESULT_MAX || b < 0 || b >= PLAYER_RESULT_MAX) return 0;
    return app_wk.ply_result.info[a].kizuna_lvup[b];
}

// The team-attribute row's word at byte 16 of the player's attribute row.
int team_attribute(int row) {
    // Rows are 28 bytes long. The -1 for a missing table or row matches none of the values
    // DrawFace tests, so the card falls back to its default part.
    if (app_wk.team_attr_tbl == nullptr || row < 0 || row >= app_wk.team_attr_num) return -1;
    return s32(get_be32(app_wk.team_attr_tbl + 28 * size_t(row) + 16));
}

}  // namespace

// ---- Drawing -------------------------------------------------------------------------------

void MENU_KZ_TASK::Draw() {
    // The work block must exist before this is called, as w is read without a null test. Nothing
    // is drawn once the task stack is empty or while VF_DRAW is off.
    WORK* w = mpMenuKzWork;
    if (w->task == nullptr || w->task->IsEmpty() || !(w->view & VF_DRAW)) return;
    auto draw = [](CSprAnim* s) {
        if (s != nullptr) s->Draw();
    };
    if (w->view & VF_EXPLAIN) {
        DrawWazExplain();
        draw(w->explain);
    }
    if (w->view & VF_BG) part(38, tex(7), w->layer + 5, 0, 0);
    if (w->view & VF_PARTNER_CSR) draw(w->partner_cursor);
    if (w->view & VF_CURRENT_CSR) draw(w->current_cursor);
    if (w->view & VF_SKILL_CSR) draw(w->skill_cursor);
    const bool result = w->mode == MENU_KZ_SET::MODE_RESULT;
    if (result && (w->view & VF_SKILL)) draw(w->new_mark);
    draw(w->arrow);
    draw(w->menu);
    draw(w->tp);
    // The result test sits in the loop condition, so outside results mode no effect is drawn.
    for (int k = 0; k < LINES && result; k++) draw(w->effect[k]);
    for (int k = 0; k < LINES; k++) draw(w->line[k]);
}

void MENU_KZ_TASK::DrawKizuna(int x, int y, int layer) {
    WORK* w = mpMenuKzWork;
    // (x, y) is where layout part 0 should stand. Subtracting that part's own position gives one
    // offset that moves every other part along with it.
    const int dx = x - cx(0, 0), dy = y - cy(0, 0);
    const int partner = PartnerIndex();
    const TEAM_DATA& cur = w->team[w->current];
    // With no member at the cursor the partner ID is 0, and the level is still asked for with that
    // ID.
    const int pid = partner >= 0 ? w->team[partner].ply_id : 0;
    const int level = KizunaLevel(cur.ply_id, pid);
    const int band = MenuKizuna_Band(level);
    // 1. the selection highlight
    const int card = (w->view & VF_PARTNER) ? 70 : 71;
    // Parts 39 to 41 are laid out once. The distance from part 39 to the chosen card (70 for the
    // partner, 71 for the current member) shifts all three onto it.
    const int hx = dx + cx(0, card) - cx(0, 39), hy = dy + cy(0, card) - cy(0, 39);
    for (int p = 39; p <= 41; p++) part(p, tex(13), layer, hx, hy);
    // 2. the cards
    DrawFace(w->current, cur.face_tex, dx + cx(0, 71), dy + cy(0, 71), layer);
    // The frame parts stand at the partner card; the current card's own are moved onto it, so they
    // never cover the partner's band colour.
    const int ox = cx(0, 71) - cx(0, 70), oy = cy(0, 71) - cy(0, 70);
    // These are also the partner's band 2 parts (72 + 3 * 2 = 78), so the current member's frame
    // looks the same whatever the bond level.
    for (int p = 78; p <= 80; p++) part(p, tex(13), layer, dx + ox, dy + oy);
    if (partner >= 0) {
        DrawFace(partner, w->team[partner].face_tex, dx + cx(0, 70), dy + cy(0, 70), layer);
        // Each band owns three consecutive parts: band 0 uses 72 to 74 and band 4 uses 84 to 86. A
        // band outside 0 to 4 would pick unrelated parts.
        for (int p = 72 + 3 * band; p <= 74 + 3 * band; p++) part(p, tex(13), layer, dx, dy);
    }
    // The skill list takes the place of the details below. It gets the original x and y, not dx
    // and dy, because it works out its own offset from part 0.
    if (w->view & VF_SKILL) {
        DrawWazaList(x, y, layer);
        return;
    }
    // 3. details
    char buf[64];
    std::snprintf(buf, sizeof buf, "#W%s", MESSGet(1, 433));
    text_in(buf, 0, 138, dx, dy, 4, 100, layer);
    std::snprintf(buf, sizeof buf, "#I1#W#x20#j%3d", level);
    text_in(buf, 0, 139, dx, dy, 4, 115, layer);
    // The text after the number starts 6 units past the right edge of the number's cell but takes
    // its height from cell 140.
    if (STRUC_LAYOUT* v = cell(0, 139)) {
        std::snprintf(buf, sizeof buf, "#W%s", MESSGet(1, 434));
        text_left(buf, dx + s16(v->x) + s16(v->w) + 6, dy + cy(0, 140), 80, layer);
    }
    if (STRUC_LAYOUT* g = cell(0, 137)) {
        // The cell is copied because the layout is shared by every draw; scaling it in place would
        // shrink the gauge further each time. Both widths are cut by the same ratio: at level 75 a
        // width of 200 becomes 150, with fractions dropped.
        STRUC_LAYOUT gauge = *g;
        gauge.dw = s16(s16(g->dw) * level / 100);
        gauge.w = s16(s16(g->w) * level / 100);
        MenuWork_DrawSprite(&gauge, tex(4), layer, dx, dy, 0, 0, false);
    }
    part(136, tex(4), layer, dx, dy);
    static const u32 kRowColour[3] = {0x80804B00u, 0x80802F00u, 0x80800500u};
    for (int row = 0; row < 3; row++) {
        // The parts exist for row 0 alone. Rows 1 and 2 reuse them, shifted by the distance from
        // cell 141 to cell 142 or 143.
        const int ox = dx + cx(0, 141 + row) - cx(0, 141), oy = dy + cy(0, 141 + row) - cy(0, 141);
        std::snprintf(buf, sizeof buf, "#W%s", MESSGet(1, 435 + row));
        // The colour is for the row heading; it must be reset before DrawParamBonus prints its own
        // texts.
        ZENSetCArgb(kRowColour[row]);
        text_left(buf, ox + cx(0, 147), oy + cy(0, 147), 65, layer);
        ZENResCArgb();
        DrawParamBonus(row, ox, oy, layer);
        part(145, tex(12), layer, ox, oy);
        part(146, tex(12), layer, ox, oy);
    }
}

void MENU_KZ_TASK::DrawParamBonus(int row, int x, int y, int layer) {
    WORK* w = mpMenuKzWork;
    const int partner = PartnerIndex();
    const int level = KizunaLevel(w->team[w->current].ply_id, partner >= 0 ? w->team[partner].ply_id : 0);
    // Bond level each row needs. At level 80 rows 0 and 1 list their bonuses, while row 2 prints
    // message 446 instead.
    static const int kNeed[3] = {50, 75, 100};
    char buf[64];
    int at = x + cx(0, 148);
    const int ty = y + cy(0, 148);
    if (level < kNeed[row]) {
        std::snprintf(buf, sizeof buf, "#W%s", MESSGet(1, 446));
        text_left(buf, at, ty, 65, layer);
        return;
    }
    KIZUNA_PARAMUP up{};
    // The bonuses are looked up for the current member; the partner matters here through the
    // pair's level alone.
    if (!MatchSetting_GetKizunaParamUp(w->team[w->current].ply_id, &up)) return;
    for (int g = 0; g < 6; g++) {
        // The row's bonus is in column row + 1, so column 0 is not shown here.
        const int bonus = up.up[g][row + 1];
        // Parameters without a bonus take no space. The pen position moves on only for printed
        // entries, so the rest close up to the left.
        if (bonus < 1) continue;
        std::snprintf(buf, sizeof buf, "#W%s", MESSGet(1, 440 + g));
        text_left(buf, at, ty, 65, layer);
        at += text_width(buf, 65) + 4;
        const int mark = bonus >= 10 ? 152 : 151;
        if (STRUC_LAYOUT* m = cell(0, mark)) {
            // Subtracting the mark's own x cancels its layout position, so it starts exactly at
            // the pen. Its height still comes from the layout, which is why y is passed and not
            // ty.
            MenuWork_DrawSprite(m, tex(12), layer, at - s16(m->x), y, 0, 0, false);
            at += s16(m->dw) + 4;
        }
    }
}

void MENU_KZ_TASK::DrawWazaList(int x, int y, int layer) {
    WORK* w = mpMenuKzWork;
    const int dx = x - cx(0, 0), dy = y - cy(0, 0);
    char buf[256];
    // An empty list shows two lines of message in place of the rows.
    if (w->skill_num <= 0) {
        std::snprintf(buf, sizeof buf, "#W#=%s", MESSGet(1, 438));
        text_in(buf, 0, 8, dx, dy, 0, 75, w->layer + 4);
        std::snprintf(buf, sizeof buf, "#W#=%s", MESSGet(1, 439));
        text_in(buf, 0, 9, dx, dy, 0, 75, w->layer + 4);
        return;
    }
    // Stops at the first entry that is not valid, so the skill array must be filled from the front
    // without gaps.
    for (int k = 0; k < SKILLS && w->skill[k].valid; k++) {
        const SKILL& s = w->skill[k];
        const int ex = dx + cx(0, 53 + k) - cx(0, 53), ey = dy + cy(0, 53 + k) - cy(0, 53);
        // A learnt move shows its name. Otherwise message 446 is printed, followed by 448 for
        // moves with three or more users and 447 for the others.
        if (s.learnt) std::snprintf(buf, sizeof buf, "#W#I1%s", s.name ? s.name : "");
        else std::snprintf(buf, sizeof buf, "#W#I1%s%s", MESSGet(1, 446), MESSGet(1, s.users >= 3 ? 448 : 447));
        text_in(buf, 0, 66, ex, ey, 0, 75, w->layer + 4);
        part(64, tex(12), layer, ex, ey);
        part(65, tex(12), layer, ex, ey);
    }
}

void MENU_KZ_TASK::DrawFace(int member, int faceTex, int x, int y, int layer) {
    WORK* w = mpMenuKzWork;
    if (member < 0 || member >= MEMBERS) return;
    const TEAM_DATA& t = w->team[member];
    const PLAYER_DEF* d = def_of_player(t.ply_id);
    // the card's parts are placed for card 0
    const int dx = x - cx(0, 71), dy = y - cy(0, 71);
    // An empty slot, or an ID without a player record, leaves the card blank.
    if (d == nullptr) return;
    // 1.
    part(88 + word_at(d, 244), tex(14), layer, dx, dy);
    // 2.
    const int attr = team_attribute(word_at(d, 92));
    // Any other value, including the -1 for a missing row, uses part 92.
    part(attr == 1000 ? 95 : attr == 1001 ? 94 : attr == 1002 ? 93 : 92, tex(14), layer, dx, dy);
    // 3.
    const int cutNo = word_at(d, 84);
    // The number in the record counts from 1 and the cut table from 0, so 0 means no picture and
    // cut_num itself is still valid.
    if (cutNo >= 1 && cutNo - 1 < w->cut_num)
        if (STRUC_LAYOUT* c = cell(0, 96)) MenuWork_DrawSprite(c, &w->cut[cutNo - 1], tex(17), layer, dx, dy, 0, 0, false);
    // 4.
    for (int c = 0; c < 4; c++) {
        // Parts come in pairs, 97/98 up to 103/104. The odd one appears when the mark is set, the
        // even one in either case.
        if (t.mark[c]) part(97 + 2 * c, tex(14), layer, dx, dy);
        part(98 + 2 * c, tex(14), layer, dx, dy);
    }
    // 5.
    if (faceTex >= 0) part(87, faceTex, layer, dx, dy);
    // 6.
    char buf[128];
    std::snprintf(buf, sizeof buf, "#I1#W%s", NameTblGet(word_at(d, 12)));
    text_in(buf, 0, 108, dx, dy, 0, 70, layer);
    // 7.
    part(106, tex(0), layer, dx, dy);
    part(107, tex(0), layer, dx, dy);
}

void MENU_KZ_TASK::DrawRightWindow(int x, int y, int) {
    WORK* w = mpMenuKzWork;
    // Here the anchor is layout part 10, unlike the part 0 used by DrawKizuna.
    const int dx = x - cx(0, 10), dy = y - cy(0, 10);
    const int base = w->layer;
    const TEAM_DATA& cur = w->team[w->current];
    if (cur.face_tex >= 0) {
        part(37, cur.face_tex, base + 8, dx, dy);
        part(36, cur.face_tex, base + 6, dx, dy);
    }
    part(34, tex(6), base + 6, dx, dy);
    // n counts ring places and i counts members. They part ways after the current member: with
    // member 3 in the centre, member 4 takes place 3. Empty members use up a place too.
    int n = 0;
    for (int i = 0; i < MEMBERS && n < LINES; i++) {
        if (i == w->current) continue;
        TEAM_DATA& m = w->team[i];
        const int px = dx + cx(0, 18 + n) - cx(0, 18), py = dy + cy(0, 18 + n) - cy(0, 18);
        int band = 0;
        if (m.ply_id != 0) {
            // Drawing also refreshes the partner order: the member's place and its reverse lookup
            // are written together and must agree. Empty members write neither, so their entries
            // keep what they held.
            m.partner = n;
            w->order[n] = i;
            if (m.face_tex >= 0) {
                part(52, m.face_tex, base + 3, px, py);
                part(47, m.face_tex, base + 2, px, py);
            }
            if (crossings(cur.ply_id, m.ply_id) >= 1) part(48, tex(9), base + 2, px, py);
            band = MenuKizuna_Band(KizunaLevel(cur.ply_id, m.ply_id));
            // The cursor follows the ring as it moves, so its position is stored and passed on at
            // each draw.
            if (n == w->partner_csr) {
                w->partner_pos[0] = cx(0, 18 + n) + dx;
                w->partner_pos[1] = cy(0, 18 + n) + dy;
                if (w->partner_cursor != nullptr) w->partner_cursor->SSA_SetOffset(0, w->partner_pos[0], w->partner_pos[1]);
            }
            // Every one of the eight offset entries gets the same position, keeping the effect on
            // its member whichever entry is in use.
            if (w->mode == MENU_KZ_SET::MODE_RESULT && w->effect[n] != nullptr)
                for (int a = 0; a < 8; a++) w->effect[n]->SSA_SetOffset(a, cx(0, 18 + n) + dx, cy(0, 18 + n) + dy);
        }
        // Drawn for empty places as well, with band 0, so the ring keeps all its places; bands 0
        // to 4 select parts 42 to 46.
        part(42 + band, tex(6), base + 1, px, py);
        n++;
    }
}

void MENU_KZ_TASK::DrawWazExplain() {
    WORK* w = mpMenuKzWork;
    // Null for an unknown move; the window and the name line are still drawn, without the
    // description texts.
    const u8* d = move_def(w->explain_move);
    // the window's rows stand where its opening animation puts them: its place on the screen, back
    // in layout units for the sprite and text helpers that take the 4:3 shift themselves
    const int dx = UtilityKit::LayoutFromScreenX(w->explain_pos[0]), dy = w->explain_pos[1];
    const int layer = w->layer + 9;
    char buf[256];
    std::snprintf(buf, sizeof buf, "#P13#Q10#I1#=#z80%s", MenuKizuna_MoveName(w->explain_move));
    text_in(buf, 1, 374, dx, dy, 0, 100, layer);
    if (d != nullptr) {
        text_in(getWazaStr(s32(get_be32(d + 76))), 1, 375, dx, dy, 1, 100, layer);
        text_in(MESSGet(1, 423), 1, 376, dx, dy, 1, 100, layer);
        // The record holds ten user IDs as halfwords and, from byte 92, ten text numbers as words;
        // entry k of one belongs to entry k of the other. The search ends at the first user
        // matching explain_ply, even if that user's text number is below 1 and nothing is printed.
        for (int k = 0; k < 10; k++) {
            if (!ChkPlyIDIsSame(s16(get_be16(d + WAZ_USER_OFFSET + 2 * k)), w->explain_ply, 1)) continue;
            const int sid = s32(get_be32(d + 92 + 4 * k));
            if (sid >= 1) {
                text_in(getWazaStr(sid), 1, 377, dx, dy, 1, 100, layer);
                text_in(getWazaStr(s32(get_be32(d + 80))), 1, 378, dx, dy, 1, 100, layer);
            }
            break;
        }
    }
    // the window layout's texture numbers are those of the special-move window
    static const int kWindowTex[17] = {30100, 30677, 30525, 30528, 0,     30666, 30117, 30679, 30667,
                                       30120, 30685, 30683, 30682, 30680, 30509, 30668, 30523};
    for (int p = 343; p <= 364; p++)
        if (STRUC_LAYOUT* c = cell(1, p)) {
            // f1 is an index into kWindowTex, not a texture number. Parts with an index outside 0
            // to 16, or whose entry is 0 (index 4), are skipped.
            const int f1 = s16(c->f1);
            if (f1 >= 0 && f1 < 17 && kWindowTex[f1] > 0) MenuWork_DrawSprite(c, TEXGetTPageToFlab(kWindowTex[f1]), layer, dx, dy, 0, 0, false);
        }
}

// Turns the four corners about the pivot, with the angle in radians. Offsets are truncated toward
// zero, so a corner can land up to one unit nearer the pivot than the exact result: 10.9 becomes
// 10 and -10.9 becomes -10.
void MENU_KZ_TASK::RotateSprite(PRIM_SPR* prim, f32 angle, const s32* pivot) {
    const f32 a = klvCalRegularAng(angle);
    for (int i = 0; i < 4; i++) {
        const f32 in[2] = {f32(prim->pos[i][0] - pivot[0]), f32(prim->pos[i][1] - pivot[1])};
        f32 out[2];
        klvCalRot2d(out, in, a);
        prim->pos[i][0] = s16(s32(out[0]) + pivot[0]);
        prim->pos[i][1] = s16(s32(out[1]) + pivot[1]);
    }
}

// ---- Callbacks -----------------------------------------------------------------------------

namespace {
// The key is the first value of the part's user rectangle. Missing user data reads as 0, which the
// line callback treats as a real key, so it checks ud itself first.
int key_of(const SSAL_USER_DATA* ud) { return ud != nullptr ? ud->lRect[0] : 0; }
}  // namespace

int MKZ_CB::MENU::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                                 PRIM_SPR* prim) {
    W::WORK* w = wk();
    if (w == nullptr || ud == nullptr) return 0;
    // Positions arrive in sixteenths of the units the drawing methods use.
    const int px = int(x / 16), py = int(y / 16);
    // One layer above the part that triggered the call, or above the chart's own layer when no
    // sprite is given.
    const int layer = (prim != nullptr ? prim->layer : w->layer) + 1;
    switch (key_of(ud)) {
    case 1: W::DrawKizuna(px, py, layer); break;
    case 2: W::DrawRightWindow(px, py, layer); break;
    case 3:
        // The lines have no position of their own; this part carries them, so they move with the
        // menu animation. All seven offset entries are set to the same point.
        for (CSprAnim* l : w->line)
            for (int a = 0; l != nullptr && a < 7; a++) l->SSA_SetOffset(a, px, py);
        break;
    default: break;
    }
    return 1;
}

int MKZ_CB::LINE::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                                 PRIM_SPR* prim) {
    if (ud == nullptr) return 0;
    const int key = key_of(ud);
    // The part keyed 100 is passed on to the rotation only when the pair has risen a band; with
    // rise at 0 the call ends here.
    if (key == 100 && rise == 0) return 1;
    if ((key == 0 || key == 100) && prim != nullptr) {
        // Halfway between corners 0 and 3 horizontally, at the height of corner 1. It is taken
        // before any corner moves, since RotateSprite overwrites them in turn.
        const s32 pivot[2] = {(prim->pos[0][0] + prim->pos[3][0]) / 2, prim->pos[1][1]};
        // Fifteen lines share the circle, 24 degrees apart: index 0 stays as drawn and index 5
        // turns by 120 degrees, about 2.09 radians.
        W::RotateSprite(prim, 2.0f * kPi * 24.0f * f32(index) / 360.0f, pivot);
    }
    return 0;
}

int MKZ_CB::EXPLAIN::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long y, f32,
                                                    PRIM_SPR*) {
    W::WORK* w = wk();
    if (w == nullptr) return 1;
    // Stores the screen position that DrawWazExplain converts back to layout units. The 4:3 shift
    // is applied while x is still in sixteenths and the division comes after, which keeps the
    // fraction until the end; y needs no shift.
    w->explain_pos[0] = UtilityKit::PartTextX(int(x), 16) / 16;
    w->explain_pos[1] = int(y / 16);
    return 1;
}
