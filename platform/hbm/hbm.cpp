// HOME button menu overlay: a dimmed screen, a panel with a title, three choice buttons and one
// cursor per controller, in the centred pixel space the caller's orthographic projection sets up
// (x right, y up, about ±304 or ±416 by ±228).
#include "platform/hbm/hbm.h"

#include <cstring>
#include <string>

#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/wpad/wpad.h"

namespace {

// x and y are the centre, so hit() and HBMDraw() both take the edges as centre plus or minus half
// the size. The first button, 260 by 56 at (0, -150), spans x -130 to 130 and y -178 to -122.
struct Button {
    f32 x, y, w, h;   // centre and size in menu pixels
    HBMSelectBtnNum result;
};

// The initialisers are the reset state: HBMCreate and HBMDelete both assign a fresh HbmState. This
// also resets adjust and sound, so HBMSetAdjustFlag and HBMCreateSound take effect only when
// called after HBMCreate.
struct HbmState {
    bool created = false;
    bool sound = false;
    std::string text[4];     // title, return, Wii Menu, reset
    f32 xscale = 1.0f;       // adjust: menu pixels are wider on 16:9
    int adjust = 0;
    int opening = 0;         // frames left of the opening, input ignored
    // Index into kButtons per controller, -1 for none. HBMCalc writes it and HBMDraw reads it to
    // light the buttons.
    int hover[4] = {-1, -1, -1, -1};
    // Kept as the controller reports it, -1 to 1 with y down; HBMCalc and HBMDraw each scale it to
    // menu pixels.
    Vec2 cursor[4];
    bool active[4] = {};
};
HbmState hbm;

// The order matters: the index here is what hit() returns and hover[] holds, and button i takes
// its label from text[i + 1].
const Button kButtons[3] = {
    {0.0f, -150.0f, 260.0f, 56.0f, HBM_SELECT_HOMEBTN},
    {-140.0f, 10.0f, 220.0f, 110.0f, HBM_SELECT_BTN1},
    {140.0f, 10.0f, 220.0f, 110.0f, HBM_SELECT_BTN2},
};

// 5×7 glyphs, one row per 5 characters ('#' lit).
struct Glyph {
    char c;
    const char* rows;
};
// Each string must hold exactly 35 characters, 7 rows of 5 from the top, because text() reads that
// many without looking for the end.
const Glyph kFont[] = {
    {'A', " ### #   ##   #######   ##   ##   #"}, {'B', "#### #   ##### #   ##   ##   ##### "},
    {'C', " ### #   ##    #    #    #   # ### "}, {'D', "#### #   ##   ##   ##   ##   ##### "},
    {'E', "######    #### #    #    #    #####"}, {'F', "######    #### #    #    #    #    "},
    {'G', " ### #   ##    # ####   ##   # ### "}, {'H', "#   ##   #######   ##   ##   ##   #"},
    {'I', " ###   #    #    #    #    #   ### "}, {'J', "  ###   #    #    #    ##   # ### "},
    {'K', "#   ##  # ###  #  # #   ##   ##   #"}, {'L', "#    #    #    #    #    #    #####"},
    {'M', "#   ### ### # ##   ##   ##   ##   #"}, {'N', "#   ###  ## # ##  ###   ##   ##   #"},
    {'O', " ### #   ##   ##   ##   ##   # ### "}, {'P', "#### #   ##   ##### #    #    #    "},
    {'Q', " ### #   ##   ##   ## # ##  #  ## #"}, {'R', "#### #   ##   ##### # #  #  # #   #"},
    {'S', " ### #   ##     ###     ##   # ### "}, {'T', "#####  #    #    #    #    #    #  "},
    {'U', "#   ##   ##   ##   ##   ##   # ### "}, {'V', "#   ##   ##   ##   # # #  # #   #  "},
    {'W', "#   ##   ##   ## # ## # ## # # # # "}, {'X', "#   ##   # # #   #   # # #   ##   #"},
    {'Y', "#   ##   # # #   #    #    #    #  "}, {'Z', "#####    #   #   #   #   #    #####"},
    {'-', "          ###                      "}, {'0', " ### #   ##  ### # ###  ##   # ### "},
    {'1', "  #   ##    #    #    #    #   ### "}, {'2', " ### #   #    #  ##  #   #    #####"},
};

// Lower case is folded to the capitals in kFont. A space or another character without a glyph
// gives null, and text() then leaves a gap of the usual width.
const char* glyph(char c) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (const Glyph& g : kFont)
        if (g.c == c) return g.rows;
    return nullptr;
}

// Each position is followed by its colour because setup_gx() declares both as direct data in that
// order. The four vertices must match the count given to GXBegin.
void quad(f32 x0, f32 y0, f32 x1, f32 y1, u8 r, u8 g, u8 b, u8 a) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(x0, y1, 0.0f);
    GXColor4u8(r, g, b, a);
    GXPosition3f32(x1, y1, 0.0f);
    GXColor4u8(r, g, b, a);
    GXPosition3f32(x1, y0, 0.0f);
    GXColor4u8(r, g, b, a);
    GXPosition3f32(x0, y0, 0.0f);
    GXColor4u8(r, g, b, a);
    GXEnd();
}

void text(const std::string& s, f32 cx, f32 cy, f32 px, u8 r, u8 g, u8 b) {
    // A character takes 5 cells plus 1 of spacing, and the spacing after the last one is taken
    // off. Four characters at px 3 are 4 * 18 - 3 = 69 wide, so the text is centred on what is
    // visible.
    const f32 w = f32(s.size()) * 6.0f * px - px;
    f32 x = cx - w * 0.5f;
    // Half of the 7 rows lie above cy, and rows are then laid downwards from here because y points
    // up.
    const f32 top = cy + 3.5f * px;
    for (char c : s) {
        if (const char* rows = glyph(c))
            for (int i = 0; i < 35; i++)
                if (rows[i] == '#') {
                    // i % 5 is the column and i / 5 the row: i = 7 is column 2 of row 1. gy is the
                    // upper edge of the cell.
                    f32 gx = x + f32(i % 5) * px, gy = top - f32(i / 5) * px;
                    quad(gx, gy - px, gx + px, gy, r, g, b, 255);
                }
        x += 6.0f * px;
    }
}

// Sets the whole pipeline the menu relies on, since the game's own drawing may have left anything
// there: untextured, unlit vertex colours with alpha blending. The projection is not touched; the
// caller's stays in force.
void setup_gx() {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    // Without a depth test or depth writes, the order of drawing alone decides what covers what.
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);
    GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, GXColor{0, 0, 0, 0});
    Mtx m;
    PSMTXIdentity(m);
    GXLoadPosMtxImm(m, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

// Edges count as inside and the first match wins. The buttons do not overlap (the upper two span x
// -250 to -30 and 30 to 250), so the order of the search does not change the answer.
int hit(f32 x, f32 y) {
    for (int i = 0; i < 3; i++) {
        const Button& b = kButtons[i];
        if (x >= b.x - b.w / 2 && x <= b.x + b.w / 2 && y >= b.y - b.h / 2 && y <= b.y + b.h / 2) return i;
    }
    return -1;
}

}  // namespace

bool HBMCreate(const HBMDataInfo* info) {
    // Cleared before the checks, so a refused layout also removes an earlier menu and leaves
    // created false, which makes HBMCalc and HBMDraw do nothing.
    hbm = HbmState{};
    if (!info || !info->layoutBuf) return false;
    const char* p = static_cast<const char*>(info->layoutBuf);
    if (std::strncmp(p, "KHBM 1\n", 7) != 0) {
        OSReport("hbm: the layout is not ours\n");
        return false;
    }
    p += 7;
    for (int i = 0; i < 4; i++) {
        // The search ends at the buffer's zero byte, so a fourth label without its line feed is
        // refused. A label of 32 characters passes and one of 33 does not.
        const char* e = std::strchr(p, '\n');
        if (!e || e - p > 32) {
            OSReport("hbm: the layout is broken\n");
            return false;
        }
        // The text is copied, so the menu does not need the layout buffer after this call.
        hbm.text[i].assign(p, size_t(e - p));
        p = e + 1;
    }
    hbm.xscale = info->adjust.x > 0.0f ? info->adjust.x : 1.0f;
    hbm.created = true;
    return true;
}

void HBMDelete() { hbm = HbmState{}; }

// Starts an opening of an already created menu: the labels and the scale stay, while hover and
// active are cleared until the next HBMCalc fills them.
void HBMInit() {
    hbm.opening = 10;
    for (int i = 0; i < 4; i++) {
        hbm.hover[i] = -1;
        hbm.active[i] = false;
    }
}

void HBMSetAdjustFlag(int flag) { hbm.adjust = flag; }

HBMSelectBtnNum HBMCalc(const HBMControllerData* ctrl) {
    if (!hbm.created || !ctrl) return HBM_SELECT_NULL;
    HBMSelectBtnNum result = HBM_SELECT_NULL;
    // With the flag set and a scale of 1.25 the half width is 380 instead of 304. HBMDraw computes
    // the same value, which keeps the drawn cursor on the point tested here.
    const f32 half = 304.0f * (hbm.adjust ? hbm.xscale : 1.0f);
    for (int ch = 0; ch < 4; ch++) {
        const HBMKPadData& d = ctrl->wiiCon[ch];
        hbm.active[ch] = d.kpad != nullptr;
        if (!d.kpad) {
            hbm.hover[ch] = -1;
            continue;
        }
        hbm.cursor[ch] = d.pos;
        // y is negated because the controller's y points down: a position of (0.5, -0.5) becomes
        // (152, 114) without the adjustment.
        const f32 x = d.pos.x * half, y = -d.pos.y * 228.0f;
        hbm.hover[ch] = hit(x, y);
        // Hover and cursor are updated even while input is ignored. Once a channel has chosen,
        // later channels are still tracked but cannot replace the choice, so the lowest channel
        // wins.
        if (hbm.opening > 0 || result != HBM_SELECT_NULL) continue;
        const bool classic = d.use_devtype == HBM_DEVTYPE_CLASSIC;
        const u32 trig = d.kpad->trig;
        const u32 cl = classic ? d.kpad->ex_status.cl.trig : 0;
        // HOME returns to the game wherever the cursor is, and wins over A pressed in the same
        // frame.
        if ((trig & WPAD_BUTTON_HOME) || (cl & WPAD_CL_BUTTON_HOME)) result = HBM_SELECT_HOMEBTN;
        else if (((trig & WPAD_BUTTON_A) || (cl & WPAD_CL_BUTTON_A)) && hbm.hover[ch] >= 0) result = kButtons[hbm.hover[ch]].result;
    }
    // Counted down after the channels are handled, so after HBMInit ten calls ignore input and the
    // eleventh can return a choice. Calls that return early do not count.
    if (hbm.opening > 0) hbm.opening--;
    return result;
}

void HBMDraw() {
    if (!hbm.created) return;
    setup_gx();
    const f32 half = 304.0f * (hbm.adjust ? hbm.xscale : 1.0f);
    // Drawn from back to front. The rectangle reaches past the screen edges so that no undimmed
    // border shows.
    quad(-half - 8, -260.0f, half + 8, 240.0f, 0, 0, 0, 150);              // dim the game
    quad(-half - 8, 150.0f, half + 8, 240.0f, 40, 48, 64, 230);            // title bar
    text(hbm.text[0], 0.0f, 190.0f, 5.0f, 235, 240, 250);
    for (int i = 0; i < 3; i++) {
        const Button& b = kButtons[i];
        bool lit = false;
        for (int ch = 0; ch < 4; ch++) lit |= hbm.active[ch] && hbm.hover[ch] == i;
        const u8 base = lit ? 120 : 70;
        // The frame is a larger rectangle under the fill, which leaves 3 pixels of it visible on
        // each side.
        quad(b.x - b.w / 2 - 3, b.y - b.h / 2 - 3, b.x + b.w / 2 + 3, b.y + b.h / 2 + 3, 200, 210, 230, 255);
        // The blue-grey comes from base: (60, 90, 120) when lit, (35, 52, 70) otherwise.
        quad(b.x - b.w / 2, b.y - b.h / 2, b.x + b.w / 2, b.y + b.h / 2, base / 2, u8(base * 3 / 4), base, 255);
        text(hbm.text[1 + (i == 0 ? 0 : i)], b.x, b.y, 3.0f, 255, 255, 255);
    }
    // Cursors: an arrow per controller, player colours.
    static const u8 col[4][3] = {{90, 170, 255}, {255, 90, 90}, {90, 230, 90}, {250, 220, 70}};
    // Counted down so that the arrow of channel 0 is drawn last and lies on top.
    for (int ch = 3; ch >= 0; ch--) {
        if (!hbm.active[ch]) continue;
        // The arrow's tip is the same point HBMCalc tests against the buttons.
        const f32 x = hbm.cursor[ch].x * half, y = -hbm.cursor[ch].y * 228.0f;
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        GXPosition3f32(x, y, 0.0f);
        GXColor4u8(col[ch][0], col[ch][1], col[ch][2], 255);
        GXPosition3f32(x + 22.0f, y - 12.0f, 0.0f);
        GXColor4u8(col[ch][0], col[ch][1], col[ch][2], 255);
        GXPosition3f32(x + 8.0f, y - 26.0f, 0.0f);
        GXColor4u8(col[ch][0], col[ch][1], col[ch][2], 255);
        GXEnd();
    }
}

bool HBMCreateSound(void* soundData, void*, u32) {
    hbm.sound = soundData != nullptr;
    return hbm.sound;
}
void HBMDeleteSound() { hbm.sound = false; }
void HBMUpdateSound() {}

bool HBMHostIsCreated() { return hbm.created; }
int HBMHostHover(int chan) { return (chan >= 0 && chan < 4 && hbm.active[chan]) ? hbm.hover[chan] : -1; }
