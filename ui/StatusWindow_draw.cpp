// The player status window's drawing: parameters with rank letters, bars and limits, TP figures
// and gauges, level pips, move categories, icons, face, names; the reduced manager and coach card;
// the help guide.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/file.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/nc6uty_sprt.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/wii_pad.h"
#include "match/PlayerDef.h"
#include "match/waza.h"
#include "platform/endian.h"
#include "ui/HelpBar.h"
#include "ui/SprAnim.h"
#include "ui/StatusWindow.h"
#include "ui/UtilityKit.h"

// Draws the current page of a status window by queuing sprites and text, working only from the
// page snapshot and the window's effect state. A player gets the full card, with parameter rows,
// TP gauges, level pips, move categories and items; a manager or coach gets names, four texts and
// an icon instead. Most pictures go through one small helper that looks up a layout row,
// optionally swaps its texture cut, and adds the window offset. Queue order matters: on one layer,
// what is queued earlier ends up in front, so details go first and the frame last. The help guide
// is separate and needs no page.
StatusDrawLog* g_StatusDrawLog = nullptr;

namespace {

// Indices into the window's ctrl array; the nine entries must stay in step with STATUS_CTRLS.
enum { CTRL_FRAME, CTRL_RANK, CTRL_BAR, CTRL_3, CTRL_4, CTRL_ARROW, CTRL_ITEM_A, CTRL_ITEM_B, CTRL_ITEM_EFF };
enum { TEX_ICONS = 1, TEX_SHEET = 3, TEX_LABELS = 6, TEX_BUTTONS = 11 };

// Rows of layout 30670.
enum {
    // Each gauge owns three consecutive rows (one end, the fill, the other end), which is why the
    // gauge rows lie 3 apart. Parameter, move, staff text and segment rows are bases too, with an
    // index added to them.
    ROW_FRAME_FIRST = 0, ROW_FRAME_LAST = 9,
    ROW_ARROW = 20,
    ROW_GAUGE_CAP = 28, ROW_GAUGE_MAX = 31, ROW_GAUGE_NEW = 34, ROW_GAUGE_PREVIEW = 37, ROW_GAUGE_TP = 40,
    ROW_NAME = 43, ROW_NAME2 = 44, ROW_FACE = 45, ROW_ICON_KIND = 46, ROW_POSITION = 47, ROW_ELEMENT = 48,
    ROW_PARM = 49, ROW_TP_TEXT = 55, ROW_PIP = 56, ROW_PIP_GAUGE = 59, ROW_MOVE_LIT = 62,
    ROW_ITEM_A = 66, ROW_ITEM_B = 67, ROW_MOVE_FRAME = 68, ROW_STAFF_TEXT = 72, ROW_STAFF_ICON = 76,
    ROW_LIMIT = 85, ROW_SEGMENT = 98, ROW_MARK = 107,
};
// Letter cuts run from 11 (rank 0) to 17 (rank 5 with a boost), directly before the segment cut,
// so a rank above 5 would show a bar segment as a letter.
constexpr int CUT_SEGMENT = 18, CUT_BOOST = 19, CUT_RANK = 11;
constexpr int STRIP = 25;           // pixels between the icons of a strip
constexpr int STAFF_ICON_DV = 18;   // the coach's icon lies this far below the manager's
constexpr int LEVEL_PARAM = 1910;   // the level thresholds: three game parameter words per growth type
constexpr int MEASURE_X = -2000;
constexpr int TEXT_LEN = 128;

int blinkCounter = 0;  // one for every window

// Scales 0..1 to an alpha byte of 0..128 over neutral grey: 0.5 gives 0x40808080. The grey keeps
// the result from being 0, which Painter::put takes as "leave the row's colour alone".
u32 alpha_col(f32 a) { return u32(s32(128.0f * a)) << 24 | 0x808080u; }

void log_row(int r, u32 col, int x, int y, int w) {
    if (g_StatusDrawLog != nullptr) g_StatusDrawLog->row(r, col, x, y, w);
}

// The move-category bit of a move by the kind word of its record.
s32 kind_bit(int move) {
    if (app_wk.waza_tbl == nullptr || move <= 0 || move >= app_wk.waza_num) return 0;
    switch (s32(get_be32(app_wk.waza_tbl + 100 * size_t(move)))) {
    case 3: return 8;
    case 2: return 4;
    case 1: return 2;
    default: return 1;
    }
}

}  // namespace

namespace {

// Short-lived helper that ties a window to one drawing layer; it holds a reference, so it must not
// outlive the window.
struct Painter {
    const stStatusWindow& w;
    int layer;
    // A row names its texture by slot, not by page; a slot outside texPage yields -1.
    long tex(const STRUC_LAYOUT* l) const { return l->f1 >= 0 && l->f1 < STATUS_TEX ? w.texPage[l->f1] : -1; }
    // Row r moved by (dx, dy) from its place: its own picture, or the cut given.
    void put(int r, int dx, int dy, const KLV_TEXCUT* cut = nullptr, u32 col = 0, int du = 0, int dv = 0, int width = -1) const {
        // Rows that are absent or have a negative texture slot are skipped silently, so callers
        // need not check them.
        const STRUC_LAYOUT* l = w.row(r);
        if (l == nullptr || l->f1 < 0) return;
        PRIM_SPR p{};
        UtilityKit::drawSpriteByLot(&p, l, tex(l), layer, f32(dx + w.offsetX), f32(dy + w.offsetY), false, 0);
        if (cut != nullptr) {
            p.uv[0][0] = s16(cut->u * 16);
            p.uv[0][1] = s16(cut->v * 16);
            p.uv[1][0] = s16(cut->w * 16);
            p.uv[1][1] = s16(cut->h * 16);
        }
        // The shift comes after the cut has replaced the origin, so du and dv work with either
        // source. Texture coordinates are in sixteenths of a texel, hence the factor 16.
        p.uv[0][0] = s16(p.uv[0][0] + du * 16);
        p.uv[0][1] = s16(p.uv[0][1] + dv * 16);
        // Zero is a real width here (an empty gauge); only a negative value keeps the row's own.
        // The texture extent stays as it was.
        if (width >= 0) p.pos[1][0] = s16(width);
        if (col != 0) p.col = col;
        klvSetSprt(&p);
        log_row(r, p.col, p.pos[0][0], p.pos[0][1], p.pos[1][0]);
    }
    // Centres text in a box by printing it twice: once far off to the left just to get its width,
    // then at the box centre less half that width. The layer has to be set before both prints.
    void centred(const char* text, const STRUC_LAYOUT* box, int dx = 0, int dy = 0) const {
        if (box == nullptr) return;
        if (g_StatusDrawLog != nullptr) g_StatusDrawLog->text(text);
        ZENSetOT(layer);
        const int width = disp_zen(text, MEASURE_X, box->y, 100);
        disp_zen(text, UtilityKit::PartTextX(box->x + box->dw / 2 + w.offsetX + dx) - width / 2, box->y + w.offsetY + dy, 100);
    }
};

}  // namespace

// Draws a gauge from three rows: a fixed end, a fill shortened to the rate, and a far end laid out
// for a full gauge and pulled left by the missing part. With a fill of 200 and a rate of 0.25, the
// fill is 50 wide and the far end moves 150 left. The rate is clamped to 0..1, and at 0 both ends
// are still drawn.
void stStatusWindow::drawTPGauge(int r, float rate, int layer, int x, int y) {
    Painter pt{*this, layer};
    const STRUC_LAYOUT* fill = row(r + 1);
    if (fill == nullptr) return;
    const int full = fill->dw;
    const int width = s32(f32(full) * std::clamp(rate, 0.0f, 1.0f));
    pt.put(r, x, y);
    pt.put(r + 1, x, y, nullptr, 0, 0, 0, width);
    pt.put(r + 2, x - (full - width), y);
}

// Same geometry as drawTPGauge, with the colour of all three rows replaced by grey at the given
// alpha; the two must be changed together.
void stStatusWindow::drawTPGaugeAddAlpha(int r, float rate, int layer, int x, int y, float alpha) {
    Painter pt{*this, layer};
    const STRUC_LAYOUT* fill = row(r + 1);
    if (fill == nullptr) return;
    const int full = fill->dw;
    const int width = s32(f32(full) * std::clamp(rate, 0.0f, 1.0f));
    const u32 col = alpha_col(alpha);
    pt.put(r, x, y, nullptr, col);
    pt.put(r + 1, x, y, nullptr, col, 0, 0, width);
    pt.put(r + 2, x - (full - width), y, nullptr, col);
}

void stStatusWindow::drawHelpGuide() {
    if (layoutGuide == nullptr || cutGuide == nullptr) return;
    // the guide lies in the help bar's band: over the bar, with the bar's own texts, so that the
    // bar does not darken it
    const HELPBAR::WORK* bar = HELPBAR::GetWork();
    const int layer = bar != nullptr ? std::max(int(ot) + 1, int(bar->nOT) + 1) : int(ot) + 1;
    const int ext = wiiConGetExtension(0);
    // The button picture follows the extension reported for controller 0: cut 29 for 2, cut 53 for
    // 1, cut 21 for anything else.
    const KLV_TEXCUT& button = cutGuide[ext == 2 ? 29 : ext == 1 ? 53 : 21];
    const KLV_TEXCUT& second = cutGuide[5];
    for (int r = 0; r < 2; r++) {
        const STRUC_LAYOUT* l = &layoutGuide[r];
        const KLV_TEXCUT& c = r == 0 ? button : second;
        PRIM_SPR p{};
        const long page = l->f1 >= 0 && l->f1 < STATUS_TEX ? texPage[l->f1] : -1;
        UtilityKit::drawSpriteByLot(&p, l, page, layer, 0.0f, 0.0f, false, 0);
        // Unlike in Painter::put, the cut is added to the row's own texture origin rather than
        // replacing it.
        p.uv[0][0] = s16((l->tu + c.u) * 16);
        p.uv[0][1] = s16((l->tv + c.v) * 16);
        p.uv[1][0] = s16(c.w * 16);
        p.uv[1][1] = s16(c.h * 16);
        // Without a loaded page the picture is left out, but the texts below still appear.
        if (page >= 0) klvSetSprt(&p);
    }
    Painter pt{*this, layer};
    // The guide stays fixed on screen while the window moves, so the offset that Painter::centred
    // adds is cancelled here.
    const int dx = -offsetX, dy = -offsetY;
    pt.centred(MESSGet(1, 204), &layoutGuide[2], dx, dy);
    pt.centred(MESSGet(1, (flags & FLAG_HELP_SECOND) ? 206 : 205), &layoutGuide[3], dx, dy);
}

// Queues one frame of the window, front to back. It also advances the shared blink counter, so
// calling it more than once per frame speeds up the preview's pulse.
void stStatusWindow::draw() {
    // 1.
    if (flags & FLAG_HELP) drawHelpGuide();
    const stStatusData* d = curPage >= 0 && curPage < pageCount ? &pages[curPage] : nullptr;
    if (d == nullptr || layoutMain == nullptr) return;
    Painter pt{*this, int(ot)};
    const bool staff = UtilityKit::isManager(d->playerId) || UtilityKit::isKantoku(d->playerId);
    // May be null; then the names are skipped and the player has no pips.
    const PLAYER_DEF* master = UtilityKit::getPlayerDefAddrBase(d->playerId);
    char text[TEXT_LEN];
    // 2.
    s32 tp = 0, tpMax = 0;
    shownTp(&tp, &tpMax);
    // The TP value that fills a gauge completely, shared by all TP gauges so that their lengths
    // compare directly. If it came to 250, a TP of 125 would fill half.
    const f32 scale = f32(GameParam(1907) + 190);
    // 3.
    for (auto& c : ctrl) c.setOt(ot);
    if (effPlaying && effSprAnim != nullptr) {
        effSprAnim->SSA_SetOffset(0, effPos[0][0] + offsetX, effPos[0][1] + offsetY);
        effSprAnim->SSA_SetOffset(1, effPos[1][0] + offsetX, effPos[1][1] + offsetY);
        effSprAnim->Draw();
    }
    if (arrowsShown()) {
        if (const STRUC_LAYOUT* at = row(ROW_ARROW)) ctrl[CTRL_ARROW].setPos(at->x + offsetX, at->y + offsetY);
        ctrl[CTRL_ARROW].draw();
        // The zeros only record that the arrows were drawn; their place is not logged.
        log_row(ROW_ARROW, 0, 0, 0, 0);
    }
    if (!staff) {
        // 4.
        for (int p = 0; p < stStatusData::PARM_NUM; p++) {
            const STRUC_LAYOUT* line = row(ROW_PARM + p);
            if (line == nullptr) continue;
            // Segments, limit marks and letters are laid out once, for the first parameter, and
            // moved down by this distance. With the first row at y 100 and this one at 140, they
            // move by 40.
            const int dy = line->y - row(ROW_PARM)->y;
            if (cutLabels != nullptr) pt.put(ROW_PARM + p, 0, 0, &cutLabels[p + 1]);
            const int rank = StatusWindow_Rank(d->value[p]);
            const bool boosted = (d->itemFlags & (stStatusData::ITEM_BOOST0 << p)) != 0;
            // The boost takes the segment just after the filled ones: rank 2 fills rows 98 to 100
            // and the boost sits at 101. A running item effect replaces that picture.
            if (boosted && rank + 1 <= 6) {
                if (itemEffParm == p) {
                    if (const STRUC_LAYOUT* at = row(ROW_SEGMENT + rank + 1))
                        ctrl[CTRL_ITEM_EFF].setPos(at->x + offsetX, line->y + offsetY);
                    ctrl[CTRL_ITEM_EFF].draw();
                } else if (cutRanks != nullptr) {
                    pt.put(ROW_SEGMENT + rank + 1, 0, dy, &cutRanks[CUT_BOOST]);
                }
            }
            if (barEffParm == p) {
                if (const STRUC_LAYOUT* at = row(ROW_SEGMENT)) ctrl[CTRL_BAR].setPos(at->x + offsetX, line->y + offsetY);
                ctrl[CTRL_BAR].draw();
            } else if (cutRanks != nullptr) {
                // Rank 0 still fills one segment, hence the inclusive bound.
                for (int s = 0; s <= rank; s++) pt.put(ROW_SEGMENT + s, 0, dy, &cutRanks[CUT_SEGMENT]);
            }
            // Each limit has its own pair of rows, counted downwards: limit 0 uses 96 and 97,
            // limit 5 uses 86 and 87. The clamp keeps the pair from running into ROW_LIMIT at 85.
            const int limit = std::clamp(StatusWindow_Rank(d->max[p]), 0, 5);
            pt.put(ROW_LIMIT, 0, dy);
            pt.put(96 - 2 * limit, 0, dy);
            pt.put(97 - 2 * limit, 0, dy);
            if (rankEffParm == p) {
                if (const STRUC_LAYOUT* at = row(83)) ctrl[CTRL_RANK].setPos(at->x + offsetX, line->y + offsetY);
                ctrl[CTRL_RANK].draw();
            } else if (!(flags & (1u << p)) && cutRanks != nullptr) {
                pt.put(83, 0, dy, &cutRanks[CUT_RANK + rank + (boosted ? 1 : 0)]);
            }
        }
        // 5. (the slash, space and plus in Shift-JIS)
        const char* pre = MESSGet(0, 35);
        int n = std::snprintf(text, sizeof text, "%s%3d", pre, tp);
        n += std::snprintf(text + n, sizeof text - size_t(n), "%s\x81\x5E", pre);
        n += std::snprintf(text + n, sizeof text - size_t(n), "%s%3d", pre, tpMax);
        if (tpMaxNew > 0) {
            n += std::snprintf(text + n, sizeof text - size_t(n), "%s\x81\x40\x81\x7B", pre);
            // Shows the gain, not the new maximum: 100 going to 120 prints 20.
            std::snprintf(text + n, sizeof text - size_t(n), "%s%3d", pre, tpMaxNew - tpMax);
        }
        if (const STRUC_LAYOUT* at = row(ROW_TP_TEXT)) {
            if (g_StatusDrawLog != nullptr) g_StatusDrawLog->text(text);
            ZENSetOT(ot);
            disp_zen(text, UtilityKit::PartTextX(at->x + offsetX), at->y + offsetY, 100);
        }
        // 6.
        const int pips = master != nullptr ? s32(master->awake_num) : 0;
        const STRUC_LAYOUT* pip = row(ROW_PIP);
        for (int i = 0; i < pips && pip != nullptr && cutMisc != nullptr; i++) {
            // Players with three pips use their own pair of cuts (2 and 3), others 0 and 1; the
            // odd one marks a reached level. Level 1 of 3 therefore gives cuts 3, 2, 2.
            const int art = pips == 3 ? 2 : 0;
            pt.put(ROW_PIP, i * (pip->dw + 4), 0, &cutMisc[art + (i < d->level ? 1 : 0)]);
        }
        const s16 thresholds[3] = {s16(GameParam(LEVEL_PARAM)), s16(GameParam(LEVEL_PARAM + 1)), s16(GameParam(LEVEL_PARAM + 2))};
        const s32 percent = levelGaugePercent(pips, thresholds);
        // A negative percentage means no gauge at all, while 0 draws an empty one.
        if (percent >= 0) drawTPGauge(ROW_PIP_GAUGE, f32(percent) / 100.0f, ot, 0, 0);
        // 7.
        if (showMark) pt.put(ROW_MARK + std::clamp(d->mark, 0, 2), 0, 0);
    }
    // 8.
    if (master != nullptr) {
        const char* pre = MESSGet(0, 36);
        std::snprintf(text, sizeof text, "%s%s", pre, NameTblGet(master->name_no));
        pt.centred(text, row(ROW_NAME));
        std::snprintf(text, sizeof text, "%s%s", pre, NameTblGet(master->name_no2));
        pt.centred(text, row(ROW_NAME2));
    }
    if (!staff) {
        // 9.
        if (++blinkCounter > 180) blinkCounter = 0;
        // The absolute sine repeats every 45 counts, giving four pulses per cycle of the counter.
        // After the clamp and the halving, alpha stays between 0.05 and 0.5, so the preview never
        // vanishes entirely.
        const f32 alpha = 0.5f * std::clamp(std::fabs(std::sin(f32(blinkCounter) * 4.0f * 3.14159265f / 180.0f)), 0.1f, 1.0f);
        // The gauges overlap, so current TP is queued first to lie in front, then the new maximum,
        // the maximum and the cap. At zero TP the gauge is skipped, because its ends would still
        // be drawn.
        if (tp > 0) drawTPGauge(ROW_GAUGE_TP, f32(tp) / scale, ot, 0, 0);
        if (tpMaxNew > 0) {
            drawTPGaugeAddAlpha(ROW_GAUGE_PREVIEW, f32(tpMaxNew) / scale, ot, 0, 0, alpha);
            drawTPGauge(ROW_GAUGE_NEW, f32(tpMaxNew) / scale, ot, 0, 0);
        }
        drawTPGauge(ROW_GAUGE_MAX, f32(tpMax) / scale, ot, 0, 0);
        drawTPGauge(ROW_GAUGE_CAP, f32(d->tpCap) / scale, ot, 0, 0);
        // 10.
        s32 bits = d->moveKinds;
        const int slot = d->selectedSlot();
        // With a fusion form selected, the avatar moves no longer count and the form's own two
        // moves are added. Slots count from 1 and the form records from 0. Move 407 counts only if
        // ChkWazaGetCorvalen accepts it for this definition.
        if (slot > 0) {
            bits = d->moveKindsNoAvatar;
            if (const CORVALEN_DATA* r = GetCorvalenData(d->playerId, slot - 1)) {
                for (int m : {int(r->corv_waza), int(r->corv_waza2)}) {
                    if (m <= 0) continue;
                    if (m == 407 && !ChkWazaGetCorvalen(m, d->def)) continue;
                    bits |= kind_bit(m);
                }
            }
        }
        for (int c = 0; c < 4; c++) {
            if (bits & (1 << c)) pt.put(ROW_MOVE_LIT + c, 0, 0);
            pt.put(ROW_MOVE_FRAME + c, 0, 0);
        }
        // 11.
        if (d->iconKind != 0 && cutIcons != nullptr && d->iconKind - 1 < cutIconsCount)
            pt.put(ROW_ICON_KIND, 0, 0, &cutIcons[d->iconKind - 1]);
        int position = 0;
        if (app_wk.pos_tbl != nullptr && d->positionRow >= 0 && d->positionRow < app_wk.pos_num) {
            // Position records are 28 bytes with the code at byte 16. Codes 1000 to 1003 map to
            // icons 3 down to 0, so 1001 picks icon 2 and shifts the texture by 50; any other
            // code, or no record, leaves icon 0.
            const int code = s32(get_be32(app_wk.pos_tbl + 28 * size_t(d->positionRow) + 16)) - 1000;
            static const int kIcon[4] = {3, 2, 1, 0};
            if (code >= 0 && code < 4) position = kIcon[code];
        }
        pt.put(ROW_POSITION, 0, 0, nullptr, 0, STRIP * position);
        pt.put(ROW_ELEMENT, 0, 0, nullptr, 0, STRIP * std::clamp(d->element, 0, 4));
        for (int c : {CTRL_ITEM_A, CTRL_ITEM_B}) {
            if (!(d->itemFlags & (c == CTRL_ITEM_A ? stStatusData::ITEM_A : stStatusData::ITEM_B))) continue;
            if (const STRUC_LAYOUT* at = row(c == CTRL_ITEM_A ? ROW_ITEM_A : ROW_ITEM_B))
                ctrl[c].setPos(at->x + offsetX, at->y + offsetY);
            ctrl[c].draw();
            log_row(c == CTRL_ITEM_A ? ROW_ITEM_A : ROW_ITEM_B, 0, 0, 0, 0);
        }
    }
    // 13. (queued ahead of the frame, which would cover it)
    if (staff) {
        // Bit 0x2 of the definition's flags switches the first three texts to their alternatives;
        // the fourth is shared. Without a definition the default set is used.
        const bool alt = master != nullptr && (master->flags & 0x2u);
        const int ids[4] = {alt ? 213 : 212, alt ? 210 : 211, alt ? 207 : 208, 209};
        for (int i = 0; i < 4; i++) pt.centred(MESSGet(1, ids[i]), row(ROW_STAFF_TEXT + i));
        pt.put(ROW_STAFF_ICON, 0, 0, nullptr, 0, 0, UtilityKit::isKantoku(d->playerId) ? STAFF_ICON_DV : 0);
    }
    // 12.
    if (const STRUC_LAYOUT* l = row(ROW_FACE); l != nullptr && d->facePage > 0) {
        PRIM_SPR p{};
        UtilityKit::drawSpriteByLot(&p, l, d->facePage, ot, f32(offsetX), f32(offsetY), false, 0);
        klvSetSprt(&p);
        log_row(ROW_FACE, p.col, p.pos[0][0], p.pos[0][1], p.pos[1][0]);
    }
    // The frame goes last so that it lies behind everything queued above on this layer; it is
    // drawn for players and staff alike.
    for (int r = ROW_FRAME_FIRST; r <= ROW_FRAME_LAST; r++) pt.put(r, 0, 0);
}
