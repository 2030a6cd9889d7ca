// The face select window's grid input, its two popups and its drawing.
#include "ui/FaceSelectWindow.h"

#include <cmath>

#include "app/file.h"
#include "app/debug.h"
#include "app/file_res.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "ui/Popup.h"

namespace {

// Runs the face choice as a small state machine: exec updates modeSwitch, then lets the grid, the
// confirm popup or the cancel popup handle the frame. A handler moves on by writing lNextMode, so
// the change waits for the update of the next exec. draw and the popup's callback read the face
// and scroll that the grid keeps. init must come first, as it loads the layout, cuts and textures;
// reset starts another round with them.
constexpr int kLayout = 30491;
constexpr int kCuts = 30494;
// A layout row's f1 indexes texPage, which init fills in this order, so the order has to match the
// layout.
constexpr int textureList[6] = {30525, 30492, 30493, 30117, 30120, 30436};
constexpr u32 usrcolor[4] = {0x00800000, 0x00000080, 0x00004D22, 0x00808000};
constexpr int kHelp = 796;
enum { ROW_FRAME = 0, ROW_FLASH = 2, ROW_CELLS = 3, ROW_BG_FIRST = 38, ROW_BG_LAST = 45, ROW_THUMB_TOP = 49,
       ROW_THUMB_END = 50, ROW_COUNT = 51 };
constexpr u32 kUp = 0x800, kDown = 0x400, kLeft = 0x100, kRight = 0x200, kDirs = 0xF00;

int flash = 0;  // shared by every face window

bool moving(u32 bit) { return UtilityKit::isPad(0, int(bit), UtilityKit::PADSTATE_REP); }
bool pressed(u32 bit) { return UtilityKit::isPad(0, int(bit), UtilityKit::PADSTATE_TRG); }

}  // namespace

const STRUC_LAYOUT* stFaceSelectWindow::row(int r) const {
    return layout != nullptr && r >= 0 && u32(r) < layoutRows ? &layout[r] : nullptr;
}

// popup is set to null without a delete, so call term first if one may still be open.
void stFaceSelectWindow::init() {
    modeSwitch = UtilityKit::CModeSwitch{};
    modeSwitch.lNextMode = M_GRID;
    modeSwitch.lMode = modeSwitch.lPrevMode = -1;
    texCount = 6;
    user = 0;
    popup = nullptr;
    face = 0;
    result = -1;
    colour = 0;
    helpId = kHelp;
    inputActive = 0;
    ot = 0;
    offX = offY = 0;
    scroll = 0;
    collisionTest = 0;
    kind = 0;
    for (int i = 0; i < 6; i++) texPage[i] = MenuTEXLoad_Alloc(textureList[i]);
    layout = LOLoad(kLayout, &layoutRows);
    if (layoutRows < u32(ROW_COUNT)) app_err_prt("face window layout %d has %u rows\n", kLayout, layoutRows);
    cutCount = u32(TCLoad(kCuts, &cuts, nullptr));
    if (cutCount < u32(kFaces)) app_err_prt("face cuts %d hold %u faces\n", kCuts, cutCount);
}

// Keeps face, scroll, colour and the loaded data; the grid takes no input until
// enableCollisionTest turns it on again.
void stFaceSelectWindow::reset() {
    result = -1;
    inputActive = 0;
    collisionTest = 0;
    modeSwitch.lNextMode = M_GRID;
    modeSwitch.lNextParam = 0;
    modeSwitch.lMode = modeSwitch.lPrevMode = -1;
    modeSwitch.lCount = 0;
}

void stFaceSelectWindow::setFace(int f) {
    face = f < 0 ? 0 : f >= kFaces ? kFaces - 1 : f;
    scroll = 0;
    // Puts the face on the fourth visible row where it can: face 50 gives (50 - 21) / 7 = 4, and
    // its row 7 shows at 7 - 4 = 3. Face 97 would give 10, is held to 9 and shows on the last row.
    if (face > 21) {
        scroll = (face - 21) / kColumns;
        if (scroll > kScrollMax) scroll = kScrollMax;
    }
}

void stFaceSelectWindow::term() {
    delete popup;
    popup = nullptr;
}

// Splits the face into a row in view and a column, moves along one axis at most, then joins them
// again.
void stFaceSelectWindow::execGrid() {
    int v = (face - scroll * kColumns) / kColumns;
    int c = (face - scroll * kColumns) % kColumns;
    if (moving(kUp)) {
        // Scrolls and leaves the cursor on the second row, so the row above stays visible: face 17
        // at scroll 1 is row 1, column 3, and becomes face 10 at scroll 0.
        if (v == 1 && scroll > 0) {
            scroll--;
        } else if (v == 0) {
            // Wrapping asks for a fresh press, so a held button stops at the end of the grid.
            if (pressed(kUp)) scroll = kScrollMax, v = kViewRows - 1;
        } else {
            v--;
        }
    } else if (moving(kDown)) {
        if (v == 3 && scroll < kScrollMax) {
            scroll++;
        } else if (v == kViewRows - 1) {
            if (pressed(kDown)) scroll = 0, v = 0;
        } else {
            v++;
        }
    } else if (moving(kLeft)) {
        if (c > 0) c--;
        else if (pressed(kLeft)) c = kColumns - 1;
    } else if (moving(kRight)) {
        if (c < kColumns - 1) c++;
        else if (pressed(kRight)) c = 0;
    }
    // The highest value is 6 + (9 + 4) * 7 = 97, the last face, because 98 faces fill 14 rows
    // exactly.
    const int f = c + (scroll + v) * kColumns;
    if (f != face) {
        face = f;
        SNDSeSysCLICK(-1);
    }
    if (IsButtonPushed_Cancel(user)) {
        SNDSeSysCANCEL(-1);
        modeSwitch.lNextMode = M_CANCEL;
    } else if (IsButtonPushed_OK(user)) {
        SNDSeSysOK(-1);
        modeSwitch.lNextMode = M_DECIDE;
    }
}

// user is the window handed to add_item_ownerdraw. The popup's alpha sets the scale, so 64 draws
// the face at half size and 128 at full size.
void stFaceSelectWindow::cb_draw_face(cPopup* p, int x, int y, int, int layer, void* user) {
    const auto* w = static_cast<const stFaceSelectWindow*>(user);
    w->drawFace(w->face, x, y - 20, layer + 1, p->fAlpha / 128.0f);
}

// The decided id once the popup has closed (0 while open), the popup deleted.
int stFaceSelectWindow::closePopup() {
    const int r = popup->exec(0);
    if (r == 0) return 0;
    // A negative end becomes -1000, which is neither 0 nor an item's id, so the callers take it as
    // a refusal.
    const int id = r > 0 ? popup->nDecideId : -1000;
    delete popup;
    popup = nullptr;
    return id;
}

void stFaceSelectWindow::execDecide() {
    if (modeSwitch.lCount == 0 && popup == nullptr) {
        popup = new cPopup;
        popup->alloc(4, ot + 4);
        const STRUC_LAYOUT* r = row(ROW_CELLS);
        popup->add_item_ownerdraw(0, r != nullptr ? int(r->dw) : 64, 2, 0, cb_draw_face, this);
        popup->add_item(0, kind == 0 ? 2561 : 2563, 0);
        popup->add_item(1, 2528, POPUP_CHOICE);
        popup->add_item(2, 2529, POPUP_CHOICE);
        popup->open(0, 0);
    }
    if (app_wk.flag & APPF_MCHG) {
        // the window goes with its program
        delete popup;
        popup = nullptr;
        return;
    }
    if (popup == nullptr) {
        modeSwitch.lNextMode = M_GRID;
        return;
    }
    const int id = closePopup();
    if (id == 1) {
        result = face;
        modeSwitch.lNextMode = M_FINISHED;
    } else if (id != 0) {
        modeSwitch.lNextMode = M_GRID;
    }
}

void stFaceSelectWindow::execCancel() {
    if (modeSwitch.lCount == 0 && popup == nullptr) {
        popup = new cPopup;
        popup->alloc(4, ot + 4);
        popup->add_item(0, kind == 0 ? 2560 : 2562, 0);
        popup->add_item(1, 2528, POPUP_CHOICE);
        popup->add_item(2, 2529, POPUP_CHOICE);
        popup->open(1, 0);
    }
    if (popup == nullptr) {
        modeSwitch.lNextMode = M_GRID;
        return;
    }
    const int id = closePopup();
    // result keeps the -1 from init or reset, which tells a cancellation from a choice.
    if (id == 1) modeSwitch.lNextMode = M_FINISHED;
    else if (id != 0) modeSwitch.lNextMode = M_GRID;
}

int stFaceSelectWindow::exec() {
    inputActive = 0;
    modeSwitch.update();
    switch (modeSwitch.lMode) {
    case M_GRID:
        inputActive = 1;
        // The grid can be on show without taking input: inputActive reports the mode,
        // collisionTest opens the controls.
        if (collisionTest) execGrid();
        break;
    case M_DECIDE: execDecide(); break;
    case M_CANCEL: execCancel(); break;
    case M_FINISHED: return modeSwitch.lCount != 0 ? 1 : 0;
    default: break;
    }
    return 0;
}

void stFaceSelectWindow::drawFace(int f, int x, int y, int layer, f32 scale) const {
    const STRUC_LAYOUT* r = row(ROW_CELLS);
    if (r == nullptr || cuts == nullptr || f < 0 || u32(f) >= cutCount) return;
    const int page = r->f1;
    PRIM_SPR p{};
    make_sprtprim(&cuts[f], &p, x, y, 0x20, 1.0f);
    if (scale != 1.0f) UtilityKit::setSprite_CenterScale(&p, scale);
    p.tex = s16(page >= 0 && page < 6 ? texPage[page] : -1);
    p.layer = s16(layer);
    klvSetSprt(&p);
}

void stFaceSelectWindow::draw() {
    if (layout == nullptr) return;
    auto page = [&](const STRUC_LAYOUT* r) { return r->f1 >= 0 && r->f1 < 6 ? texPage[r->f1] : -1; };
    for (int r = ROW_BG_LAST; r >= ROW_BG_FIRST; r--)
        UtilityKit::drawSpriteByLot(nullptr, row(r), page(row(r)), ot, f32(offX), f32(offY), true, 0);
    f32 a = 1.0f;
    if (!UtilityKit::isPad(0, int(kDirs), UtilityKit::PADSTATE_HOLD)) {
        // The angle moves 4 degrees a draw: flash 15 gives sin 60 + 0.1 = 0.97, flash 45 falls
        // back to 0.1. While a direction is held the cursor stays at full strength.
        a = std::fabs(std::sin(f32(flash * 4) * 3.14159265f / 180.0f)) + 0.1f;
        if (a > 1.0f) a = 1.0f;
    }
    flash = (flash + 1) % 360;
    for (int c = 0; c < kViewRows * kColumns; c++) {
        const int f = scroll * kColumns + c;
        const STRUC_LAYOUT* cell = row(ROW_CELLS + c);
        if (f >= kFaces || cell == nullptr) continue;
        drawFace(f, cell->x + offX, cell->y + offY, ot + 2, 1.0f);
        if (f != face) continue;
        PRIM_SPR p{};
        // The offset counts from the row's own place, so that place is subtracted first: cell x
        // 200 with frame x 120 needs 80.
        UtilityKit::drawSpriteByLot(&p, row(ROW_FRAME), page(row(ROW_FRAME)), ot + 1, f32(cell->x - row(ROW_FRAME)->x + offX),
                                    f32(cell->y - row(ROW_FRAME)->y + offY), true, 0);
        p.col = usrcolor[colour & 3] | 0x80000000u;
        klvSetSprt(&p);
        if (popup == nullptr) {
            UtilityKit::drawSpriteByLot(&p, row(ROW_FLASH), page(row(ROW_FLASH)), ot + 3,
                                        f32(cell->x - row(ROW_FLASH)->x + offX), f32(cell->y - row(ROW_FLASH)->y + offY), true, 0);
            p.col = (p.col & 0x00FFFFFFu) | (u32(u8(128.0f * a)) << 24);
            klvSetSprt(&p);
        }
    }
    const STRUC_LAYOUT* top = row(ROW_THUMB_TOP);
    const STRUC_LAYOUT* end = row(ROW_THUMB_END);
    const int r = face / kColumns;
    int tx = top->x, ty = top->y;
    // The last row takes the end mark's place directly, so rounding in the step cannot leave the
    // thumb short. With top y 100, end y 360 and height 20 the step is 280 / 14 = 20, and row 5
    // puts it at 200.
    if (r >= 13) {
        tx = end->x, ty = end->y;
    } else if (r > 0) {
        ty = top->y + r * ((end->y + end->dh - top->y) / 14);
    }
    PRIM_SPR p{};
    UtilityKit::drawSpriteByLot(&p, top, page(top), ot + 2, f32(tx - top->x + offX), f32(ty - top->y + offY), true, 0);
    p.col = 0x80808080u;
    klvSetSprt(&p);
    if (popup != nullptr) popup->draw();
}
