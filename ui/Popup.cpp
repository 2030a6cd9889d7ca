// The modal popup window: its memory, items and texts, size and placement, the per-frame phases
// (open, input, decide glow, fade-out) and its drawing from the resident popup layout and
// window-skin cuts on texture slot 7.
#include "ui/Popup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/file.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/PostEffect.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "ui/MenuWork.h"
#include "ui/UtilityKit.h"

namespace {

constexpr int kTexSlot = 7;
constexpr int kTextSize = 85;
constexpr int kMultiLinePitch = 40;
// Cell 32, read in geo(), is the highest index used, so the table needs at least 33 cells; the
// zeroed fallback in layout() is sized by this.
constexpr int kLayoutCells = 33;
constexpr int kMessChoicePrefix = 22, kMessLinePrefix = 20;
constexpr int kHelpChoose = 2531, kHelpConfirm = 2530;

// Window-skin cuts.
enum { CUT_BAR = 0, CUT_CURSOR = 4, CUT_FLASH = 8, CUT_TL = 12, CUT_TOP = 13, CUT_TR = 14, CUT_BL = 15,
       CUT_BOTTOM = 16, CUT_BR = 17, CUT_MARK = 26 };

// Without the resident layout this gives a table of zero cells, so geo() works out distances of 0
// and no caller has to test for null.
const STRUC_LAYOUT* layout() {
    static const STRUC_LAYOUT none[kLayoutCells] = {};
    return app_wk.lo_res != nullptr ? app_wk.lo_res : none;
}

// An index outside the loaded cuts, or a missing cut table, gives a zeroed cut, so callers can
// read the result without a null check.
const KLV_TEXCUT* skin(int i) {
    static const KLV_TEXCUT none{};
    return app_wk.tcut_res[2] != nullptr && i >= 0 && i < app_wk.tcut_res_num[2] ? &app_wk.tcut_res[2][i] : &none;
}

// The roles of the layout's cells, as distances.
struct Geo {
    int ml, mt, mr, mb;  // text-area margins
    int pitch;           // line pitch
    int rowPitch;        // choice row pitch
    int extraBar;        // a bar's width beyond its text
    int flashDx, flashDy, extraFlash;
    int rowH, rowText;   // a choice row's height and its text's drop
    int markDx, markDy;
    int choiceGap, blockGap;  // the height terms of the choice block
    int blockBottom;     // from the text area's bottom to the choice block's bottom
};

// Only differences between reference cells are taken, so the popup can have another size and place
// than the layout and still keep its spacing. Cell 0 acts as the window and cell 8 as the text
// area inside it: with L[0].x = 100 and L[8].x = 130 the left margin is 30.
Geo geo() {
    const STRUC_LAYOUT* L = layout();
    Geo g;
    g.ml = L[8].x - L[0].x;
    g.mt = L[8].y - L[0].y;
    g.mr = (L[0].x + L[0].w) - (L[8].x + L[8].w);
    g.mb = (L[0].y + L[0].h) - (L[8].y + L[8].h);
    g.pitch = L[22].y - L[21].y;
    g.rowPitch = L[17].y - L[10].y;
    g.extraBar = L[10].w + L[12].w + L[11].w - L[13].w;
    g.flashDx = L[14].x - L[10].x;
    g.flashDy = L[14].y - L[10].y;
    g.extraFlash = L[15].w - L[11].w;
    g.rowH = L[17].h;
    g.rowText = L[20].y - L[17].y;
    g.markDx = L[32].x - L[10].x;
    g.markDy = L[32].y - L[10].y;
    // The gap left between the last text line and the first choice once one line pitch is taken
    // off: with L[10].y = 200, L[22].y = 150 and a pitch of 30 it is 20. calc_size() adds it to
    // the height only when there are choices.
    g.choiceGap = std::abs(L[10].y - L[22].y - g.pitch);
    g.blockGap = std::abs((L[17].y + L[17].h) - (L[8].y + L[8].h));
    g.blockBottom = (L[8].y + L[8].h) - (L[17].y + L[17].h);
    return g;
}

// The measured width is divided by 16 to get the whole pixels that calc_size() and aligned_x()
// work in.
int text_width(const char* line) { return disp_zenf(line, ZEN_MEASURE_X, 0, kTextSize * 10) / 16; }

// POPUP_LEFT wins if both flags are set, and neither flag means centred. In a column at 100 that
// is 300 wide, a text of 120 starts at 100, 280 or 190 for left, right and centre. A text wider
// than a centred column sticks out on both sides.
int aligned_x(u16 flags, int colX, int colW, int w) {
    if (flags & POPUP_LEFT) return colX;
    if (flags & POPUP_RIGHT) return colX + colW - w;
    return colX + (colW - w) / 2;
}

// 128 x sin of the whole degrees of `deg` mod 180: a pulse from 0 up to 128 and back.
int pulse(f32 deg) {
    // The cast drops the fraction before the modulo. 45 and 135 both give 90, 90 gives the full
    // 128, and 180 starts again at 0.
    const int d = int(deg) % 180;
    return int(128.0 * std::sin(2.0 * M_PI * d / 360.0));
}

// Goes from user to pad slot through app_wk.user_pad. A user outside 0 to 3 or a slot out of range
// gives nullptr, which exec_open() treats as no direction held.
const KLV_PAD* user_pad(int user) {
    if (user < 0 || user > 3) return nullptr;
    const int slot = app_wk.user_pad[user];
    return slot >= 0 && slot < KLV_PAD_MAX ? &klvwk.pad[slot] : nullptr;
}

// One skin piece in 1/16 pixel: a cut keeps one texel of margin round its picture.
// Bars go one by one (a later request on a layer is drawn first: over the frame); the frame's
// pieces are batched and drawn in request order.
void piece(const PRIM_SPR& base, const KLV_TEXCUT* c, int x, int y, int w, u32 col, bool batch = false) {
    PRIM_SPR p = base;
    p.col = col;
    p.pos[0][0] = s16(x * 16);
    p.pos[0][1] = s16(y * 16);
    p.pos[1][0] = s16((w < 0 ? c->w - 2 : w) * 16);
    p.pos[1][1] = s16((c->h - 2) * 16);
    set_tcut_to_uv(c, &p, 0);
    if (batch) klvSetSprtM(&p);
    else klvSetSprt(&p);
}

// Left cap, stretched middle and right cap.
void bar(const PRIM_SPR& base, int cut, int x, int y, int w, u32 col) {
    const KLV_TEXCUT *l = skin(cut), *m = skin(cut + 1), *r = skin(cut + 2);
    const int lw = l->w - 2, rw = r->w - 2;
    piece(base, l, x, y, -1, col);
    piece(base, m, x + lw, y, w - lw - rw, col);
    piece(base, r, x + w - rw, y, -1, col);
}

// One glow layer from three layout cells, with the cells' own colours and blends.
void glow_layer(const PRIM_SPR& base, int first, int x, int y, int w, int alpha) {
    const STRUC_LAYOUT* L = layout();
    const STRUC_LAYOUT &l = L[first], &r = L[first + 2];
    const int lw = l.w - 2, rw = r.w - 2;
    const int xs[3] = {x, x + lw, x + w - rw}, ws[3] = {lw, w - lw - rw, rw};
    for (int k = 0; k < 3; k++) {
        const STRUC_LAYOUT& c = L[first + k];
        PRIM_SPR p = base;
        p.attr = sprt_kind_attr(c.kind) | SPR_SUBPIXEL;
        // The cell supplies the colour in the low 24 bits; its own alpha is replaced by the glow
        // strength of the current frame.
        p.col = u32(alpha) << 24 | (u32(c.col) & 0xFFFFFF);
        p.pos[0][0] = s16((xs[k] + c.x - L[10].x) * 16);
        p.pos[0][1] = s16((y + c.y - L[10].y) * 16);
        p.pos[1][0] = s16(ws[k] * 16);
        p.pos[1][1] = s16((c.h - 2) * 16);
        set_lot_to_uv(&c, &p, 0);
        klvSetSprt(&p);
    }
}

}  // namespace

// The item array is rounded up to 16 bytes and the text buffers follow it, so 100 bytes of items
// put the texts at offset 112. alloc_mem() finds the start of the texts by subtracting their size
// from this total, so both must use the same arrangement.
u32 cPopup::mem_size(int count) {
    if (count <= 0) return 0;
    const u32 items = (u32(count) * u32(sizeof(POPUP_ITEM)) + 15u) & ~15u;
    return items + u32(count) * POPUP_TEXT_SIZE;
}

void cPopup::alloc(int count, int layer) {
    // 16 bytes of slack: alloc_mem aligns its start
    void* mem = count > 0 ? MEMAlloc(mem_size(count) + 16, 16, MEMAREA_GWORK, 26) : nullptr;
    // A failed allocation becomes a capacity of 0: new_item() then refuses every item instead of
    // writing through a null pointer.
    alloc_mem(mem, mem ? count : 0, layer);
}

// Puts the popup in the caller's memory and resets it to a closed, empty state. The block must
// have room for mem_size(count) plus up to 15 bytes of alignment. The return value is what was
// really used, padding included: a start 8 bytes past a 16-byte boundary returns 8 +
// mem_size(count), so a caller can go on from there.
int cPopup::alloc_mem(void* mem, int count, int layer) {
    u8* base = static_cast<u8*>(mem);
    u8* at = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(base) + 15u) & ~uintptr_t(15));
    if (mem == nullptr || count < 0) count = 0;
    pItems = count > 0 ? reinterpret_cast<POPUP_ITEM*>(at) : nullptr;
    if (count > 0) {
        // new_item() sets just the id, flags and line count, so the other fields of a fresh item
        // depend on this clearing. It has to come before the text pointers are stored.
        std::memset(at, 0, mem_size(count));
        char* text = reinterpret_cast<char*>(at + (mem_size(count) - u32(count) * POPUP_TEXT_SIZE));
        for (int i = 0; i < count; i++) pItems[i].pText = text + i * POPUP_TEXT_SIZE;
    }
    nCapacity = count;
    nItems = nChoices = 0;
    nMaxTextW = nMaxBarW = nContentW = nFixedW = 0;
    x0 = y0 = x1 = y1 = nWinW = nWinH = 0;
    nMarkOffX = nMarkOffY = 0;
    nZoomW = nZoomBar = 100;
    nTextOffX = nTextOffY = 0;
    nLayer = layer;
    bOpen = 0;
    // never opened: closed, nothing decided
    sPhase = PHASE_CLOSED;
    nDecideId = -1000;
    nCursor = nCursorId = 0;
    fAlpha = fOpenAngle = fGlow = fMask = 0.0f;
    nFlash = nGlow = 0;
    wOpenFlags = 0;
    pfnDrawCb = nullptr;
    primWin = PRIM_SPR{};
    primWin.col = 0x80808080u;
    primWin.attr = 0x61;
    primWin.tex = kTexSlot;
    primWin.layer = s16(layer);
    primMark = PRIM_SPR{};
    primMark.tex = kTexSlot;
    primMark.layer = s16(layer + 1);
    cMarkUser = -1;
    return count > 0 ? int(at - base) + int(mem_size(count)) : 0;
}

// Item order matters: nCursor counts the choices in the order they were added, and calc_size_sub()
// places them in that order from top to bottom.
POPUP_ITEM* cPopup::new_item(int id, unsigned short flags) {
    if (nItems >= nCapacity) {
        cprintf("cPopup: item %d refused, the popup holds %d\n", id, nCapacity);
        return nullptr;
    }
    POPUP_ITEM* it = &pItems[nItems++];
    it->nId = id;
    it->wFlags = flags;
    it->nLines = 1;
    if (flags & POPUP_CHOICE) nChoices++;
    return it;
}

int cPopup::add_item(int id, int msgIndex, unsigned short flags) {
    return add_item(id, MESSGet(1, msgIndex), flags);
}

// Returns the number of items, so the new item's row is the result minus one. When the popup is
// full the count comes back unchanged. The message prefix depends on whether the item is a choice
// and goes through the same line splitting as the text.
int cPopup::add_item(int id, const char* text, unsigned short flags) {
    if (new_item(id, flags) == nullptr) return nItems;
    char buf[POPUP_TEXT_SIZE * 2];
    std::snprintf(buf, sizeof buf, "%s%s", MESSGet(0, (flags & POPUP_CHOICE) ? kMessChoicePrefix : kMessLinePrefix),
                  text ? text : "");
    set_itemtext(nItems - 1, buf);
    return nItems;
}

// The caller gives the width and line count because there is no text to measure. For an item that
// is not a choice, `lines` counts towards the window height in calc_size().
int cPopup::add_item_ownerdraw(int id, int w, int lines, unsigned short flags, POPUP_OWNERDRAW_FN fn, void* user) {
    POPUP_ITEM* it = new_item(id, u16(flags | POPUP_OWNERDRAW));
    if (it == nullptr) return nItems;
    it->nTextW = w;
    it->nLines = lines;
    it->pfnOwnerDraw = fn;
    it->pUser = user;
    calc_size();
    return nItems;
}

void cPopup::set_itemtext(int row, int msgIndex) { set_itemtext(row, MESSGet(1, msgIndex)); }

// Stores the lines one after another, each with its own terminator: "AB#nC" becomes "AB", 0, "C",
// 0 with nLines = 2. Readers such as draw_texts() step by strlen + 1 and must stop after nLines,
// since nothing else marks the end. A bad row is ignored and a null text counts as empty.
void cPopup::set_itemtext(int row, const char* text) {
    if (row < 0 || row >= nItems) return;
    POPUP_ITEM& it = pItems[row];
    if (text == nullptr) text = "";
    // Lines end at a newline or "#n"; a two-byte character is copied whole so its second byte is
    // never read as a separator. The copy stops at 255 bytes or before a 33rd line.
    char* d = it.pText;
    int n = 0, lines = 1;
    for (const char* s = text; *s;) {
        const u8 c = u8(*s);
        if (isZenkaku(c) && s[1] != 0) {
            // One byte stays reserved for the final terminator. If just one byte is left, the
            // two-byte character is dropped whole instead of being cut in half.
            if (n + 2 > POPUP_TEXT_SIZE - 1) break;
            d[n++] = s[0];
            d[n++] = s[1];
            s += 2;
            continue;
        }
        const int sep = c == '\n' ? 1 : (c == '#' && s[1] == 'n') ? 2 : 0;
        if (n + 1 > POPUP_TEXT_SIZE - 1) break;
        if (sep) {
            if (lines == POPUP_LINES_MAX) break;
            d[n++] = 0;
            lines++;
            s += sep;
            continue;
        }
        d[n++] = char(c);
        s++;
    }
    d[n] = 0;
    it.nLines = lines;
    // The item is as wide as its widest line, since the window has to hold all of them.
    int w = 0;
    const char* line = d;
    for (int l = 0; l < lines; l++) {
        const int lw = text_width(line);
        if (lw > w) w = lw;
        line += std::strlen(line) + 1;
    }
    it.nTextW = w;
    calc_size();
}

void cPopup::zoom_window_width(int winPercent, int barPercent) {
    nZoomW = winPercent;
    nZoomBar = barPercent;
    calc_size();
}

// Works out the whole window from the items and centres it. Each added item, changed text or zoom
// comes through here, so a place set with set_window_pos() is lost if the content changes
// afterwards: fill the popup first, then move it.
void cPopup::calc_size() {
    const Geo g = geo();
    // 1. Widest text and the bars.
    nMaxTextW = nMaxBarW = 0;
    for (int i = 0; i < nItems; i++) {
        POPUP_ITEM& it = pItems[i];
        if (it.nTextW > nMaxTextW) nMaxTextW = it.nTextW;
        if (!(it.wFlags & POPUP_CHOICE)) continue;
        // A text of 200 with an extra of 40 gives a bar of 240, or 120 at a bar zoom of 50. The
        // widest bar feeds the window width below, so this loop has to run first.
        it.nBarW = (g.extraBar + it.nTextW) * nZoomBar / 100;
        it.nBarH = g.rowPitch;
        if (it.nBarW > nMaxBarW) nMaxBarW = it.nBarW;
    }
    // 2. Height.
    int lines = 0;
    for (int i = 0; i < nItems; i++)
        if (!(pItems[i].wFlags & POPUP_CHOICE)) lines += pItems[i].nLines;
    int h = g.mt + g.mb + g.pitch * lines;
    if (nChoices > 0) h += g.rowPitch * nChoices + g.choiceGap + g.blockGap - 24;
    // 3. Width.
    int w;
    // A fixed width replaces both the content and the window width; margins and window zoom are
    // then left out.
    if (nFixedW != 0) {
        nContentW = w = nFixedW;
    } else {
        nContentW = nMaxBarW > nMaxTextW ? nMaxBarW : nMaxTextW;
        w = g.ml + g.mr + nContentW;
        if (nZoomW != 100) w = w * nZoomW / 100;
    }
    // 4. Centred.
    nWinW = s16(w);
    nWinH = s16(h);
    x0 = s16((UtilityKit::getScreenSizeX() - w) / 2);
    y0 = s16((480 - h) / 2);
    x1 = s16(x0 + w);
    y1 = s16(y0 + h);
    calc_size_sub();
}

// Places the items inside the current window rectangle without changing its size. It is separate
// from calc_size() so that moving the window does not centre it again.
void cPopup::calc_size_sub() {
    const Geo g = geo();
    const int colX = nFixedW != 0 ? x0 : x0 + g.ml;
    const int colW = nFixedW != 0 ? nFixedW : nContentW * nZoomW / 100;
    int y = y0 + g.mt;
    for (int i = 0; i < nItems; i++) {
        POPUP_ITEM& it = pItems[i];
        if (it.wFlags & POPUP_CHOICE) continue;
        it.w = it.nTextW;
        it.x = aligned_x(it.wFlags, colX, colW, it.w);
        it.y = y;
        y += g.pitch;
    }
    // Choices from the bottom up, the last one lowest.
    const int lowest = y1 - g.mb - g.blockBottom - g.rowH;
    // All bars are drawn nMaxBarW wide and share this x, so they line up even when their texts
    // differ in length; each text is centred on its own width.
    const int barX = x0 + (nWinW - nMaxBarW) / 2;
    for (int i = nItems - 1, k = 0; i >= 0; i--) {
        POPUP_ITEM& it = pItems[i];
        if (!(it.wFlags & POPUP_CHOICE)) continue;
        it.nBarX = barX;
        it.nBarY = lowest - k++ * g.rowPitch;
        it.x = barX + (nMaxBarW - it.nTextW) / 2;
        it.y = it.nBarY + g.rowText;
    }
    nMarkOffX = s16(g.markDx);
    nMarkOffY = s16(g.markDy);
}

// Only x goes through PartTextX; y is taken as it is. The right and bottom edges come from the
// size that calc_size() left.
void cPopup::set_window_pos(int x, int y) {
    x = UtilityKit::PartTextX(x);
    x0 = s16(x);
    x1 = s16(x + nWinW);
    set_window_pos_y(y);
}

void cPopup::set_window_pos_y(int y) {
    y0 = s16(y);
    y1 = s16(y + nWinH);
    calc_size_sub();
}

// Restarts the opening phases; the items and the layout are kept. A cursor of -1000 keeps the
// choice selected before, any other value is an index among the choices, not among all items.
void cPopup::open(int cursor, unsigned short flags) {
    if (cursor != -1000) nCursor = cursor;
    wOpenFlags = flags;
    sPhase = PHASE_OPENING;
    fGlow = 0.0f;
    nGlow = 0;
    fOpenAngle = 0.0f;
    fAlpha = 0.0f;
    nFlash = 0;
    fMask = 0.0f;
    bOpen = 1;
    if (flags & POPUP_DEFOCUS) Defocus_SetParam(0.75f);
}

// Uses the same conditions as cancelling in exec_open(): at least two choices and no
// POPUP_NO_CANCEL. Change both together, or the help line will not match what the buttons do.
int cPopup::get_selectnum_to_helpid() const {
    return nChoices >= 2 && !(wOpenFlags & POPUP_NO_CANCEL) ? kHelpChoose : kHelpConfirm;
}

// Call once per frame. It returns 0 while the popup is running, then 1 for a decided choice or -1
// otherwise. Steps are multiplied by the frame rate factor, so phases last equally long at a lower
// frame rate. An item id must be zero or more to be reported as decided.
int cPopup::exec(int user) {
    const f32 rate = klvwk.frames_f;
    switch (sPhase) {
    case PHASE_OPENING: {
        bool maskDone = true;
        // At a rate of 1 the mask reaches 64 on the eighth call and is seen as done on the ninth,
        // the same call in which the angle reaches 90. Input starts only when both are finished.
        if (!(wOpenFlags & POPUP_NO_MASK)) {
            maskDone = fMask >= 64.0f;
            if (!maskDone) fMask = fMask + 8.0f * rate > 64.0f ? 64.0f : fMask + 8.0f * rate;
        }
        if (fOpenAngle < 90.0f) {
            // the angle stops at 90 so a slow frame rate still opens to full alpha
            fOpenAngle = fOpenAngle + 10.0f * rate > 90.0f ? 90.0f : fOpenAngle + 10.0f * rate;
            fAlpha = f32(pulse(fOpenAngle));
        }
        if (fOpenAngle >= 90.0f && maskDone) sPhase = PHASE_OPEN;
        // The mark is rebuilt only when the user changes; user 2 takes cut 28 and a negative user
        // cut 25.
        if (user != cMarkUser) {
            make_sprtprim(skin(user < 0 ? CUT_MARK - 1 : CUT_MARK + user), &primMark, 0, 0, 2, 1.0f);
            primMark.tex = kTexSlot;
            primMark.layer = s16(nLayer + 1);
            cMarkUser = s8(user);
        }
        return 0;
    }
    case PHASE_OPEN: exec_open(user); return 0;
    case PHASE_GLOW_UP:
        // At a rate of 1 the glow goes 40, 80, 120 and is then held at 128, so it rises in four
        // calls and falls in nine.
        fGlow += 40.0f * rate;
        if (fGlow >= 128.0f) {
            fGlow = 128.0f;
            sPhase = PHASE_GLOW_DOWN;
        }
        nGlow = int(fGlow);
        return 0;
    case PHASE_GLOW_DOWN:
        fGlow -= 15.0f * rate;
        if (fGlow <= 0.0f) {
            fGlow = 0.0f;
            sPhase = PHASE_FADE;
        }
        nGlow = int(fGlow);
        return 0;
    case PHASE_FADE:
        fAlpha -= 16.0f * rate;
        if (fAlpha <= 0.0f) {
            fAlpha = 0.0f;
            sPhase = PHASE_MASK_OUT;
        }
        return 0;
    case PHASE_MASK_OUT:
        // The mask fades only after the window's own fade, four calls from 64 at a rate of 1. With
        // POPUP_NO_MASK it is already 0, so the first call here closes the popup.
        fMask -= 16.0f * rate;
        if (fMask <= 0.0f) {
            fMask = 0.0f;
            sPhase = PHASE_CLOSED;
        }
        return 0;
    case PHASE_CLOSED:
    default:
        // bOpen makes the pad repeat reset happen once. Later calls just return the same result
        // again.
        if (bOpen) {
            bOpen = 0;
            PADSetBtnRepeatNormal();
        }
        return nDecideId >= 0 ? 1 : -1;
    }
}

// Handles one frame of input while the popup is fully open. A cursor move ends the frame early, so
// a direction and the OK button in the same frame only move the cursor.
void cPopup::exec_open(int user) {
    if (nChoices == 0) return;             // a message stays until its owner closes it
    if (klvwk.pause_a & 0x4) return;       // the HOME button menu has the pads
    const KLV_PAD* pad = user_pad(user);
    // Held directions step through the list by repeat. Wrapping round an end needs a fresh press
    // and more than two choices, so holding down stops at the last choice instead of running in
    // circles.
    const u32 rep = pad ? pad->repeat | pad->stick_repeat : 0, trg = pad ? pad->pressed | pad->stick_pressed : 0;
    int to = nCursor;
    if (nChoices > 1) {
        if (rep & PAD_UP) {
            if (nCursor > 0) to = nCursor - 1;
            else if ((trg & PAD_UP) && nChoices > 2) to = nChoices - 1;
        } else if (rep & PAD_DOWN) {
            if (nCursor < nChoices - 1) to = nCursor + 1;
            else if ((trg & PAD_DOWN) && nChoices > 2) to = 0;
        }
    }
    if (to != nCursor) {
        nCursor = to;
        // 90 is the peak of the pulse, so the newly selected bar starts out bright.
        fGlow = 90.0f;
        SNDSeSysCLICK(-1);
        return;
    }
    fGlow += 3.0f * klvwk.frames_f;
    if (fGlow >= 360.0f) fGlow -= 360.0f;  // the pulse repeats every 180 degrees
    // the choice under the cursor, also when nothing has been drawn yet
    for (int i = 0, k = 0; i < nItems; i++)
        if ((pItems[i].wFlags & POPUP_CHOICE) && k++ == nCursor) nCursorId = pItems[i].nId;
    if (IsButtonPushed_OK(user)) {
        nDecideId = nCursorId;
        fGlow = 0.0f;
        nGlow = 0;
        sPhase = PHASE_GLOW_UP;
        SNDSeSysOK(-1);
    } else if (IsButtonPushed_Cancel(user) && nChoices > 1 && !(wOpenFlags & POPUP_NO_CANCEL)) {
        // With two choices the cursor jumps to the second and the decide glow plays on it. The
        // result is still -1000, so exec() reports a cancel and not the id of that second choice.
        if (nChoices == 2) {
            nCursor = 1;
            fGlow = 0.0f;
            nGlow = 0;
            sPhase = PHASE_GLOW_UP;
        } else {
            sPhase = PHASE_MASK_OUT;
        }
        nDecideId = -1000;
        SNDSeSysCANCEL(-1);
    }
    nFlash = pulse(fGlow);
}

// The bars are requested before the frame because a later request on the layer is drawn first,
// which leaves them on top. The batch of frame pieces is closed before the texts, which go one
// layer up, while the mask goes one layer below the window.
void cPopup::draw() {
    if (fAlpha > 0.0f) {
        draw_bars();
        draw_frame();
        klvSetSprtMend();
        draw_texts();
    }
    if (!(wOpenFlags & POPUP_NO_MASK) && fMask > 0.0f) disp_bmask(nLayer - 1, u32(int(fMask)) << 24, 0, 0, 852, 480);
}

void cPopup::draw_bars() {
    const Geo g = geo();
    const int alpha = int(fAlpha);
    // Alpha runs from 0 to 128 here, 128 being what pulse() gives at full opening.
    const u32 col = u32(alpha) << 24 | 0x808080u;
    for (int i = 0, k = 0; i < nItems; i++) {
        const POPUP_ITEM& it = pItems[i];
        if (!(it.wFlags & POPUP_CHOICE)) continue;
        const int bx = it.nBarX + nTextOffX, by = it.nBarY + nTextOffY;
        if (k++ != nCursor) {
            bar(primWin, CUT_BAR, bx, by, nMaxBarW, col);
            continue;
        }
        if (nGlow > 0) {
            // The glow layers are requested before the cursor bar and so land over it. They use
            // cells 23 to 31, three for each layer.
            for (int layer = 0; layer < 3; layer++) glow_layer(primWin, 23 + 3 * layer, bx, by, nMaxBarW, nGlow);
            bar(primWin, CUT_CURSOR, bx, by, nMaxBarW, col);
        } else {
            bar(primWin, CUT_CURSOR, bx, by, nMaxBarW, col);
            bar(primWin, CUT_FLASH, bx + g.flashDx, by + g.flashDy, nMaxBarW + g.extraFlash,
                u32(nFlash * alpha / 128) << 24 | 0x808080u);
        }
        if (wOpenFlags & POPUP_MARKER) {
            PRIM_SPR m = primMark;
            const bool fading = sPhase == PHASE_OPENING || sPhase == PHASE_FADE;
            // The mark follows the window's alpha while opening and fading and is held at 0x80 in
            // the other phases. Its position is in whole pixels, unlike the bars in 1/16 pixel.
            m.col = (fading ? u32(alpha) : 0x80u) << 24 | (m.col & 0xFFFFFF);
            m.pos[0][0] = s16(bx + nMarkOffX);
            m.pos[0][1] = s16(by + nMarkOffY);
            klvSetSprt(&m);
        }
        nCursorId = it.nId;
    }
}

void cPopup::draw_frame() {
    const STRUC_LAYOUT* L = layout();
    const u32 col = u32(int(fAlpha)) << 24 | 0x808080u;
    const int right = (L[0].x + L[0].w);
    const int bottom = (L[0].y + L[0].h);
    // corners placed from the window's corners as in the reference layout
    const int tlx = x0 + (L[2].x - L[0].x), tly = y0 + (L[2].y - L[0].y);
    const int trx = x1 - (right - L[4].x), try_ = y0 + (L[4].y - L[0].y);
    const int blx = x0 + (L[5].x - L[0].x), bly = y1 - (bottom - L[5].y);
    const int brx = x1 - (right - L[7].x);
    // the background over the whole window first, the corners and edges over it
    const STRUC_LAYOUT& bg = L[(wOpenFlags & POPUP_ALT_BG) ? 1 : 0];
    PRIM_SPR p = primWin;
    p.col = col;
    p.pos[0][0] = s16(x0 * 16);
    p.pos[0][1] = s16(y0 * 16);
    p.pos[1][0] = s16(nWinW * 16);
    p.pos[1][1] = s16(nWinH * 16);
    set_lot_to_uv(&bg, &p, 0);
    klvSetSprtM(&p);
    piece(primWin, skin(CUT_TL), tlx, tly, -1, col, true);
    piece(primWin, skin(CUT_TR), trx, try_, -1, col, true);
    piece(primWin, skin(CUT_BL), blx, bly, -1, col, true);
    piece(primWin, skin(CUT_BR), brx, bly, -1, col, true);
    const int tlw = skin(CUT_TL)->w - 2, blw = skin(CUT_BL)->w - 2;
    // The top and bottom edges are stretched from the end of the left corner to the start of the
    // right one, so they follow the window width without overlapping the corners.
    piece(primWin, skin(CUT_TOP), tlx + tlw, y0 + (L[3].y - L[0].y), trx - (tlx + tlw), col, true);
    piece(primWin, skin(CUT_BOTTOM), blx + blw, y1 - (bottom - L[6].y), brx - (blx + blw), col, true);
}

void cPopup::draw_texts() {
    const Geo g = geo();
    const int layer = nLayer + 1;
    // This alpha applies to the text drawing in general, so ZENResCAlpha() at the end must be
    // reached; an early return from the loop would leave other texts faded.
    ZENSetCAlpha(u8(int(fAlpha)));
    int below = 0;  // how far the plain items sit below their places: the extra lines above them
    for (int i = 0; i < nItems; i++) {
        POPUP_ITEM& it = pItems[i];
        if (it.wFlags & POPUP_OWNERDRAW) {
            if (it.pfnOwnerDraw) it.pfnOwnerDraw(this, it.x + nTextOffX, it.y + nTextOffY, kTextSize, layer, it.pUser);
            continue;
        }
        // The callback runs before the item's own text and gets the item itself, so changes it
        // makes to the text or position show in this same frame.
        if ((wOpenFlags & POPUP_DRAWCB) && pfnDrawCb)
            pfnDrawCb(this, &it, i, it.x + nTextOffX, it.y + nTextOffY, kTextSize, layer);
        const bool plain = !(it.wFlags & POPUP_CHOICE);
        // Choices are not shifted, because their places are counted from the bottom of the window.
        const int drop = plain ? below : 0;
        if (it.nLines <= 1) {
            disp_zen_ot(it.pText, it.x + nTextOffX, it.y + nTextOffY + drop, kTextSize, layer);
            continue;
        }
        const int colX = x0 + g.ml, colW = nContentW * nZoomW / 100;
        const char* line = it.pText;
        for (int l = 0; l < it.nLines; l++) {
            // Each line is measured and aligned by itself, so centred lines of different lengths
            // are each centred in the column.
            disp_zen_ot(line, aligned_x(it.wFlags, colX, colW, text_width(line)), it.y + drop + l * kMultiLinePitch,
                        kTextSize, layer);
            line += std::strlen(line) + 1;
        }
        // An item of three lines pushes the plain text items after it down by 2 * 40 = 80 pixels;
        // its first line is already covered by the place calc_size_sub() gave it.
        if (plain) below += (it.nLines - 1) * kMultiLinePitch;
    }
    ZENResCAlpha();
}
