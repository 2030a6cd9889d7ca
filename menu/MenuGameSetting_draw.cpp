// The match rules menu's look: textures, sprite slots, highlights, the hand-drawn commentary and
// control-mode panels and the sprite callbacks that place items and draw texts.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "menu/MenuGameSetting.h"
#include "ui/MenuAssistGuide.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"

namespace {

// Null is possible here, so the entry points that can run without a work block test it; helpers
// such as text() and draw_cell's callers rely on that test having been made.
MenuGameSetting_WORK* W() { return gpGameSetting_Work; }

// Order matters: TexLoad puts entry i into nTex[i], and the drawing code uses fixed indexes, such
// as nTex[18] to nTex[21] for the four badges and nTex[23] and nTex[24] for the commentary panel.
constexpr int kTexLabels[26] = {30117, 30668, 30557, 30558, 30560, 30561, 30562, 30564, 30565,
                                30566, 30567, 30568, 30570, 30571, 30572, 30573, 30555, 30556,
                                30624, 30625, 30626, 30627, 30623, 30574, 30510, 30504};
constexpr int kTexRandom = 30606, kTexGuide = 30593;
constexpr int kLayerCursor = 3847, kLayerDim = 3848, kLayerText = 3849, kLayerBadge = 3850, kLayerAcceptText = 3851,
              kLayerBroadcast = 3852;
constexpr u32 kDim = 0x40000000u;

// The rules board rows: label message, label item, value item.
constexpr int mesTable[4][3] = {{242, 26, 30}, {246, 27, 31}, {253, 28, 32}, {252, 29, 33}};
// The rule-change board: label message, label item, first choice position item, first choice text
// item, choice count, first choice message.
constexpr int mesTable2[4][6] = {{242, 50, 39, 72, 3, 243}, {246, 51, 42, 75, 3, 247},
                                 {253, 52, 45, 78, 2, 250}, {252, 53, 47, 80, 2, 250}};
// First of three consecutive layout items for each option: column 0 while the cursor is on it,
// column 1 otherwise. With the cursor on option 0, the panel draws items 109 to 111 and 118 to
// 120.
constexpr int lytTable[2][2] = {{109, 115}, {112, 118}};
// Message for value 0 of each row; the rule value is added to it, so row 1 at value 2 shows
// message 249. Rows 2 and 3 share the same pair of messages.
constexpr int kValueMess[4] = {243, 247, 250, 250};
constexpr int kMarkerSlot[4] = {16, 20, 24, 29};
// Slots used instead of kMarkerSlot when a rule is locked. Rows 0 and 1 repeat their normal slots
// because only rows 2 and 3 have a lock flag.
constexpr int kMarkerFixedSlot[4] = {16, 20, 28, 33};
constexpr int kCursorSlot[4] = {17, 21, 25, 30};

// Part positions come in 1/16 pixel.
int px(long v) { return int(v / 16); }

// Overwrites what follows the buffer's style prefix and returns the whole buffer, prefix included.
// The result lasts only until the next call with the same buffer number, so draw it first; a long
// message is cut to the space the prefix leaves.
char* text(int buffer, int mess) {
    MenuGameSetting_WORK* w = W();
    std::snprintf(w->pText[buffer], size_t(GS_TEXT - (w->pText[buffer] - w->szText[buffer])), "%s", MESSGet(1, mess));
    return w->szText[buffer];
}

// The places are the wide screen's, as the panels' sprites are: #W moves the text with them on a
// 4:3 screen.
void draw_in(const char* s, int item, int dx, int dy, int layer, int scale, bool lower = false) {
    const STRUC_LAYOUT* it = MenuGameSetting_Layout(item);
    if (it == nullptr) return;
    char wide[GS_TEXT + 2];
    std::snprintf(wide, sizeof wide, "#W%s", s);
    // With lower set, the text moves down by half the item height beyond 16: a 40-high item gives
    // (40 - 16) / 2 = 12.
    DispText(wide, layer, it, dx, dy + (lower ? (it->h - 16) / 2 : 0), 0, scale);
}

// Skips the item when its layout row is missing or the texture is still at the -1 that TexLoad
// presets.
void draw_cell(int item, int tex, int layer, int dx, int dy, u32 colour = 0xFFFFFFFFu, int mode = 0) {
    const STRUC_LAYOUT* it = MenuGameSetting_Layout(item);
    if (it == nullptr || tex < 0) return;
    MenuWork_DrawSprite(const_cast<STRUC_LAYOUT*>(it), tex, layer, dx, dy, colour, mode, false);
}

bool is_marker(int row, int slot) {
    return slot == kMarkerSlot[row] || slot == kMarkerFixedSlot[row];
}

void render_broadcast() {
    MenuGameSetting_WORK* w = W();
    const GS_POS o = w->broadcastPanel;
    // 1.
    const f32 a = std::sin(2.0f * 3.14159265f * (f32(w->nPulse) / 32.0f) / 360.0f);
    // The phase is nPulse / 32 degrees and the sign is dropped, so the glow peaks twice per turn:
    // nPulse 2880 is 90 degrees and alpha 255, 5760 is 180 degrees and alpha 0.
    const u32 alpha = u32(std::fabs(a) * 255.0f) & 0xFF;
    // 2.
    const STRUC_LAYOUT* base = MenuGameSetting_Layout(2);
    // Item 2 is the origin for the whole highlight, so its eight cells slide as one and keep their
    // spacing. Slide values are in 1/32 pixel: cur 3200 with base x 40 and panel x 10 gives dx =
    // 100 - 40 + 10 = 70.
    if (base != nullptr) {
        for (int i = 2; i <= 9; i++) {
            const STRUC_LAYOUT* it = MenuGameSetting_Layout(i);
            if (it == nullptr) continue;
            const int dx = w->slideX.cur / 32 - base->x + o.x, dy = w->slideY.cur / 32 - base->y + o.y;
            draw_cell(i, w->nTex[24], kLayerBroadcast, dx, dy, (alpha << 24) | 0xFFFFFF, 2);
        }
    }
    // 3.
    for (int opt = 0; opt < 2; opt++) {
        draw_cell(opt, w->nTex[23], kLayerBroadcast, o.x, o.y);
        // The option number doubles as the layout item of its own cell, drawn just before; these
        // three cells go over it.
        const int first = lytTable[opt][w->cCursor == opt ? 0 : 1];
        for (int i = 0; i < 3; i++) draw_cell(first + i, w->nTex[23], kLayerBroadcast, o.x, o.y);
    }
    // 4.
    char title[GS_TEXT];
    std::snprintf(title, sizeof title, "%s%s%s", MESSGet(0, 32), MESSGet(0, 26), MESSGet(1, 265));
    draw_in(title, 108, o.x, o.y, kLayerBroadcast, 75);
    // 5.
    disp_bmask(kLayerBadge, kDim, 0, 0, 852, 480);
}

void render_accept() {
    MenuGameSetting_WORK* w = W();
    // Item 82 is the reference point: subtracting its position turns the animated accept position
    // into one offset shared by every text and badge below. If the row is missing, accept is used
    // as it stands.
    const STRUC_LAYOUT* base = MenuGameSetting_Layout(82);
    const int dx = w->accept.x - (base != nullptr ? int(base->x) : 0), dy = w->accept.y - (base != nullptr ? int(base->y) : 0);
    char s[GS_TEXT];
    // 1.
    std::snprintf(s, sizeof s, "%s%s%s", MESSGet(0, 32), MESSGet(0, 2), MESSGet(1, 256));
    draw_in(s, 107, dx, dy, kLayerAcceptText, 75);
    // 2.
    auto line = [&](int mess, int item) {
        std::snprintf(s, sizeof s, "%s%s", MESSGet(0, 26), MESSGet(1, mess));
        draw_in(s, item, dx, dy, kLayerAcceptText, 75);
    };
    // The badge and texts for each controller depend on its side: 2 and 3 take a cut-out badge and
    // one line, 0 and 1 the plain badge and two lines, 4 to 7 the plain badge and one line. Any
    // other value leaves the plain badge without text.
    for (int i = 0; i < 4; i++) {
        const int side = MatchSetting_GetSide(i);
        if (side == 2 || side == 3) {
            // The badge needs both the layout row and the cut table; the text line is drawn even
            // when either is absent.
            const STRUC_LAYOUT* it = MenuGameSetting_Layout(103 + i);
            if (it != nullptr && w->pCutBadge != nullptr)
                MenuWork_DrawSprite(const_cast<STRUC_LAYOUT*>(it), w->pCutBadge + 6 + i, w->nTex[22], kLayerBadge, dx, dy,
                                    0xFFFFFFFFu, 0, false);
            line(259, 99 + i);
            continue;
        }
        draw_cell(103 + i, w->nTex[18 + i], kLayerBadge, dx, dy);
        if (side == 0 || side == 1) {
            line(258, 91 + i);
            line(257, 95 + i);
        } else if (side >= 4 && side <= 7) {
            line(260, 99 + i);
        }
    }
}

}  // namespace

// Returns null for a negative or too large item, or while no layout is loaded, so callers must
// test the result before reading it.
const STRUC_LAYOUT* MenuGameSetting_Layout(int item) {
    MenuGameSetting_WORK* w = W();
    if (w == nullptr || w->pLayout == nullptr || item < 0 || u32(item) >= w->nLayoutRows) return nullptr;
    return w->pLayout + item;
}

void MenuGameSetting_TexLoad() {
    MenuGameSetting_WORK* w = W();
    // Slots that are not filled below must stay negative, because the drawing code takes a
    // negative texture as "do not use".
    for (s32& t : w->nTex) t = -1;
    for (int i = 0; i < 26; i++) w->nTex[i] = MenuTEXLoad_Alloc(kTexLabels[i]);
    // A negative list entry ends the stadiums. Their maps start at nTex[26] and can reach
    // nTex[46], which leaves 49 and 50 free for the two fixed textures that follow. The carousel
    // uses a stadium's picture value directly as an nTex index, so this numbering must match it.
    for (int k = 0; g_StadiumList[k] >= 0 && k < 21; k++) w->nTex[26 + k] = MenuTEXLoad_Alloc(g_StadiumDef[g_StadiumList[k]].map);
    w->nTex[49] = MenuTEXLoad_Alloc(kTexRandom);
    w->nTex[50] = MenuTEXLoad_Alloc(kTexGuide);
}

// Run once per work block: the animator and callbacks are newly created and their pointers stored
// in it, replacing whatever was there. Slot numbers in the table are the ones the rollover, marker
// and cursor code uses.
void MenuGameSetting_SetupSsa() {
    MenuGameSetting_WORK* w = W();
    CSprAnim* a = w->pSpr = new CSprAnim;
    // Slots must be allocated before any file is attached; the highest number in the table, 66,
    // has to stay below GS_SLOTS.
    a->SSA_alloc(GS_SLOTS);
    SSALoadSet2(a, 0, 902);
    // slot, file
    static constexpr int kFiles[][2] = {
        {1, 33093},  {2, 33094},  {3, 33098},  {4, 33099},  {5, 33100},  {6, 33101},  {7, 33102},  {8, 33103},
        {9, 33104},  {10, 33105}, {11, 33106}, {12, 33107}, {13, 33108}, {14, 33109}, {15, 33110}, {16, 33111},
        {17, 33112}, {18, 33113}, {19, 33114}, {20, 33111}, {21, 33112}, {22, 33113}, {23, 33114}, {24, 33116},
        {25, 33117}, {26, 33118}, {27, 33119}, {28, 33115}, {29, 33116}, {30, 33117}, {31, 33118}, {32, 33119},
        {33, 33115}, {34, 33120}, {35, 33121}, {36, 33122}, {37, 33127}, {38, 33127}, {39, 33127}, {40, 33127},
        {41, 33126}, {42, 33126}, {43, 33126}, {44, 33126}, {49, 33125}, {50, 33125}, {51, 33125}, {52, 33125},
        {53, 33123}, {54, 33123}, {55, 33123}, {56, 33123}, {57, 33128}, {58, 33128}, {59, 33128}, {60, 33128},
        {61, 33129}, {62, 33130}, {63, 33131}, {64, 33132}, {66, 33134},
    };
    // a file is read once and shared by every slot that plays it
    for (const auto& f : kFiles) {
        int size = 0;
        u8* data = SSALoadSub(f[1], &size);
        // A file that gives no data leaves its slot unloaded and the loop carries on.
        if (data != nullptr) a->SSA_load_data(f[0], data, size);
    }
    SSASetTPage(a, 902);
    w->pMainCb = new EXB3::MAIN::CSetCallback;
    // Both plates share one callback class; only the message number passed here tells them apart.
    w->pPlateCb[0] = new EXB3::PLATE::CSetCallback(240);
    w->pPlateCb[1] = new EXB3::PLATE::CSetCallback(241);
    w->pLeftCb = new EXB3::SETTING::CSetLeftCallback;
    w->pRightCb = new EXB3::SETTING::CSetRightCallback;
    w->pAcceptCb = new EXB3::ACCEPT::CSetCallback;
    // Starts the accept panel at the right edge of the 852-wide screen, until the ACCEPT callback
    // reports a position.
    w->accept.x = 852;
}

// Each button has a plain and a highlighted slot. All six are hidden first, then one of each pair
// is shown: k = 2 shows 3, 7 and 9. A k outside 1 to 3 leaves every button plain.
void MenuGameSetting_SetRollover(int k) {
    MenuGameSetting_WORK* w = W();
    CSprAnim* a = w->pSpr;
    for (int s : {3, 4, 6, 7, 9, 10}) a->ShowSsa(s, false);
    a->ShowSsa(k == 1 ? 4 : 3, true);
    a->ShowSsa(k == 2 ? 7 : 6, true);
    a->ShowSsa(k == 3 ? 10 : 9, true);
    w->nRollover = k;
}

void MenuGameSetting_SetRolloverRuleSetting() {
    MenuGameSetting_WORK* w = W();
    CSprAnim* a = w->pSpr;
    // Only one row carries the cursor, so all four are ended before the current one is started.
    for (int s : kCursorSlot) a->EndSsa(s);
    a->ShowSsa(9, false);
    a->ShowSsa(10, false);
    const int row = w->nRuleRow;
    // Past the four rule rows there is no choice to point at: slot 10 is shown highlighted and no
    // cursor plays.
    if (row < 0 || row > 3) {
        a->ShowSsa(10, true);
        return;
    }
    // The callback depends on where the choice sits in its row. With three choices, position 0
    // takes the right callback, 1 takes none and 2 takes the left one.
    const int pos = w->nRule[row];
    SpriteAnimationCallback* cb = nullptr;
    if (pos == 0) cb = w->pRightCb;
    else if (pos + 1 >= RULEPLATE::sSelectNum[row]) cb = w->pLeftCb;
    // These positions are recorded by the MAIN callback's key 400, so the rule board must have
    // been processed once before the cursor can land correctly.
    const GS_POS& at = w->choice[row][pos];
    a->PlaySsa(kCursorSlot[row], kLayerCursor, at.x, at.y, SSA_WIDE | SSA_LOOP, cb);
    a->ShowSsa(9, true);
}

void MenuGameSetting_Draw() {
    MenuGameSetting_WORK* w = W();
    if (w == nullptr) return;
    // The popup takes precedence: while its flag is set the guide is not drawn, even if no popup
    // object exists.
    if (w->wFlags & GSF_POPUP) {
        if (w->pPopup != nullptr) w->pPopup->draw();
    } else if (w->wFlags & GSF_ASSIST) {
        w->guide.Draw();
    }
    if (w->wFlags & GSF_BROADCAST) render_broadcast();
    if (w->pSpr != nullptr) w->pSpr->Draw();
    if (w->bDim) {
        // The dimmed area is item 19's rectangle, moved along with the stadium panel as it
        // animates.
        if (const STRUC_LAYOUT* it = MenuGameSetting_Layout(19))
            disp_bmask(kLayerDim, kDim, it->x + w->stadiumPanel.x, it->y + w->stadiumPanel.y, it->w, it->h);
    }
    if (w->wFlags & GSF_ACCEPT) render_accept();
}

namespace EXB3 {

// The part's first user value selects the action. Cases that edit prim itself return 0, while
// those that place slots or write texts return 1.
int MAIN::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                         PRIM_SPR* prim) {
    MenuGameSetting_WORK* w = W();
    if (w == nullptr || ud == nullptr) return 0;
    const int key = ud->lRect[0];
    const int X = px(x), Y = px(y);
    CSprAnim* a = w->pSpr;
    // Puts text one layer above the part that carries it.
    const int layer = prim != nullptr ? prim->layer + 1 : kLayerText;
    switch (key) {
    case 100:
        // Both the plain and the highlighted slot are moved, so SetRollover can swap them without
        // a jump. Keys 110 and 300 do the same for their pairs.
        w->startPlate = {X, Y};
        a->SSA_SetOffset(3, X, Y);
        a->SSA_SetOffset(4, X, Y);
        return 1;
    case 110:
        w->broadcastPlate = {X, Y};
        a->SSA_SetOffset(6, X, Y);
        a->SSA_SetOffset(7, X, Y);
        return 1;
    case 200:
        text(0, 239);
        if (w->wFlags & GSF_ACCEPT) draw_in(w->szText[0], 25, X, Y, kLayerText, 75);
        // While the rule-change board is open, key 400 draws the rules instead, so this summary is
        // left out.
        if (!(w->wFlags & GSF_RULE)) {
            for (int r = 0; r < 4; r++) {
                draw_in(text(1, mesTable[r][0]), mesTable[r][1], X, Y, layer, 75);
                draw_in(text(2, kValueMess[r] + w->nRule[r]), mesTable[r][2], X, Y, layer, 70, true);
            }
        }
        return 1;
    case 300:
        draw_in(text(0, 254), 23, X, Y, kLayerText, 75);
        a->SSA_SetOffset(9, X, Y);
        a->SSA_SetOffset(10, X, Y);
        w->stadiumPanel = {X, Y};
        return 1;
    case 400:
        text(0, 255);
        for (int r = 0; r < 4; r++) {
            const int* m = mesTable2[r];
            draw_in(text(1, m[0]), m[1], X, Y, layer, 75);
            // Choices use consecutive messages and layout items: row 2 draws messages 250 and 251
            // at items 78 and 79, and stores the positions of items 45 and 46 in choice[2] for the
            // marker and cursor.
            for (int c = 0; c < m[4]; c++) {
                draw_in(text(2, m[5] + c), m[3] + c, X, Y, kLayerText, 70);
                if (const STRUC_LAYOUT* it = MenuGameSetting_Layout(m[2] + c)) w->choice[r][c] = {X + it->x, Y + it->y};
            }
            // The marker follows the current value. A locked row moves its fixed slot instead, 28
            // rather than 24 for row 2 and 33 rather than 29 for row 3.
            const GS_POS& at = w->choice[r][w->nRule[r]];
            const bool fixed = (r == 2 && (w->wFlags & GSF_FIX_EXTEND)) || (r == 3 && (w->wFlags & GSF_FIX_PK));
            a->SSA_SetOffset(fixed ? kMarkerFixedSlot[r] : kMarkerSlot[r], at.x, at.y);
            (void)is_marker;
        }
        return 1;
    case 500:
        // Only when cBroadcast is 1 is the picture swapped, for cut 3 of the table; otherwise the
        // part keeps its own.
        if (w->cBroadcast == 1 && prim != nullptr && w->pCutBroadcast != nullptr) {
            // the part's four texture corners, kept on its own page
            MenuWork_SettingSprite(prim, &w->pCutBroadcast[3], prim->tex, prim->layer);
        }
        return 0;
    // render_broadcast hangs the whole commentary panel on this position.
    case 600: w->broadcastPanel = {X, Y}; return 1;
    default:
        // Keys 310 to 399 are carousel panels. Four of them show neighbours up to two places away;
        // the rest keep d at 0 and show the current stadium.
        if (key >= 310 && key <= 399) {
            int d = 0;
            switch (key) {
            case 310: d = -1; break;
            case 315: d = -2; break;
            case 330: d = 1; break;
            case 335: d = 2; break;
            default: break;
            }
            const int n = w->nStadiumNum;
            if (n <= 0 || prim == nullptr) return 1;
            // The second modulo keeps the index from going negative: with 5 stadiums, position 0
            // and d = -2, -2 % 5 is -2, plus 5 is 3. A short list simply repeats stadiums across
            // the panels.
            const int k = ((w->nStadiumPos + d) % n + n) % n;
            const int tex = w->nTex[w->stadium[k].picture];
            // Without a loaded texture the part keeps the page it came with.
            if (tex >= 0) prim->tex = s16(tex);
            return 0;
        }
        return 0;
    }
}

// The text is placed from the part itself, so no work block is needed, but a null prim means
// nothing is drawn.
int PLATE::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) {
    if (ud == nullptr || prim == nullptr) return 0;
    DispMenuText(nMess, prim->layer + 1, prim, true, 75);
    return 1;
}

// Used on the last choice of a row: returns 0 for parts keyed 10 and 1 for parts with any other
// key.
int SETTING::CSetLeftCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                                PRIM_SPR*) {
    return ud != nullptr && ud->lRect[0] != 10;
}

// The mirror case for the first choice, where parts keyed 20 get the 0.
int SETTING::CSetRightCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                                 PRIM_SPR*) {
    return ud != nullptr && ud->lRect[0] != 20;
}

// Only records the position of the part keyed 100, which render_accept then uses; it returns 0 for
// every part.
int ACCEPT::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    if (ud != nullptr && ud->lRect[0] == 100 && W() != nullptr) W()->accept = {px(x), px(y)};
    return 0;
}

}  // namespace EXB3
