// The pointer cursors: their work record, textures and players, moving from the pads, the
// show / disable / recover states by user and side, rectangle tests and the rollover highlight.
#include "ui/MenuCsrPointer.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/nc6uty_sprt.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"

namespace MENUCSRPOINTER {
namespace {

// Moves a cursor for each user, draws it with an optional highlight, and answers whether it
// touches a rectangle. The shared record pWork holds one entry per user: MenuCsrPointer_Start
// makes a cursor active, MenuCsrPointer_Exec turns pad input into a position and moves the
// sprites, and MenuCsrPointer_Draw draws cursor and highlight. Positions are kept in sixteenths of
// a screen pixel. Visibility, input and hiding by side are separate flags, so one can change
// without losing the others. One of the two init functions must run first; until then the calls
// have no effect.
constexpr int kLayoutFile = 30132;
constexpr int kFirstTexture = 30153, kSingleTextures[2] = {30510, 30511};
constexpr int kFirstPage = 32, kLastPage = 42, kRollPage = 41;
constexpr int kSpriteFiles[2] = {32804, 32805};
// Just outside the 852 by 480 area, so the range test in MenuCsrPointer_Draw skips the highlight.
constexpr int kNoRollX = 852, kNoRollY = 480;
constexpr f32 kSpeed = 0.75f;

WORK* pWork = nullptr;

// Gives null for a missing record or a user number out of range; the calls that take a user rely
// on this one check.
USER* rec(int user) { return pWork != nullptr && user >= 0 && user < USERS ? &pWork->user[user] : nullptr; }
// State 1 is running, -1 has lost its controller and 0 is not started, so a cursor without a
// controller still counts as active.
bool active(const USER& u) { return u.nState != 0; }

void slots_to(USER& u, int x, int y) {
    u.pSprAnim->SSA_SetOffset(0, x, y);
    u.pSprAnim->SSA_SetOffset(1, x, y);
}

void show_slots(USER& u, bool show) {
    u.pSprAnim->ShowSsa(0, show);
    u.pSprAnim->ShowSsa(1, show);
}

void disable(USER& u) {
    // Saved before anything changes, for recover. Calls do not nest: a second one saves the
    // hidden, switched-off state.
    u.bSaveShow = u8(u.bShow != 0);
    u.bSaveActive = u8(u.bOff == 0);
    if (active(u)) {
        show_slots(u, false);
        u.bShow = 0;
    }
    u.bOff = 1;
    u.bGray = 0;
}

// Needs an earlier disable: the saved flags start at 0, which would leave the cursor hidden and
// off.
void recover(USER& u) {
    if (active(u)) {
        show_slots(u, u.bSaveShow != 0);
        u.bShow = u.bSaveShow;
    }
    u.bOff = u.bSaveActive ? 0 : 1;
    u.bGray = 0;
}

// One user's input: 1 moved, 0 not, -1 the user has no controller.
int accept(int user) {
    USER& u = pWork->user[user];
    const int slot = app_wk.user_pad[user];
    if (slot < 0 || slot >= KLV_PAD_MAX) return -1;
    const KLV_PAD& pad = klvwk.pad[slot];
    f32 vx = 0.0f, vy = 0.0f, k = 0.0f;
    // Bit 0x2 of nInput lets the direction buttons move the cursor, bit 0x1 the stick; the init
    // functions set both.
    if (u.nInput & 0x2) {
        const u32 held = pad.held;
        if (held & PAD_UP) vy = -1.0f;
        if (held & PAD_DOWN) vy = 1.0f;
        if (held & PAD_LEFT) vx = -1.0f;
        if (held & PAD_RIGHT) vx = 1.0f;
        if (vx != 0.0f || vy != 0.0f) {
            // Scaled to length 1 so that diagonals are no faster: up and right together give about
            // 0.707 on each axis.
            const f32 len = std::sqrt(vx * vx + vy * vy);
            vx /= len, vy /= len;
            k = 1.0f;
        }
    }
    // Read after the buttons, so a tilted stick replaces their direction.
    if ((u.nInput & 0x1) && pad.l_mag > 0.0f) {
        vx = std::cos(pad.l_ang);
        // The angle counts upward while screen y grows downward, hence the minus.
        vy = -std::sin(pad.l_ang);
        k = pad.l_mag / 128.0f;
    }
    if (k <= 0.0f) return 0;
    // At speed 0.75 a full push to the right adds 96 sixteenths, 6 pixels a call. The cast drops
    // fractions, so a very light tilt may add 0 and still count as moved.
    u.nX += s32(vx * k * u.fSpeed * 128.0f);
    u.nY += s32(vy * k * u.fSpeed * 128.0f);
    int l, t, r, b;
    MenuCsrPointer_GetRange(&l, &t, &r, &b);
    // The range comes in pixels and is scaled to sixteenths before clamping.
    const int xMin = 16 * l, xMax = 16 * r, yMin = 16 * t, yMax = 16 * b;
    u.nX = u.nX < xMin ? xMin : u.nX > xMax ? xMax : u.nX;
    u.nY = u.nY < yMin ? yMin : u.nY > yMax ? yMax : u.nY;
    return 1;
}

}  // namespace

const WORK* GetWork() { return pWork; }

// Sets up the cursors without textures, layout or sprite files. Each user still gets a player,
// with no slots, because the other functions use pSprAnim without a null test.
void InitWithoutData() {
    pWork = static_cast<WORK*>(MEMAlloc(sizeof(WORK), 8, MEMAREA_GWORK, 26));
    if (pWork == nullptr) return;
    std::memset(pWork, 0, sizeof(WORK));
    for (USER& u : pWork->user) {
        u.nInput = 3;
        u.nRollX = kNoRollX, u.nRollY = kNoRollY;
        u.pSprAnim = new (MEMAlloc(sizeof(CSprAnim), 8, MEMAREA_GWORK, 26)) CSprAnim;
        u.pSprAnim->SSA_alloc(0);
    }
}

}  // namespace MENUCSRPOINTER

using namespace MENUCSRPOINTER;

void MenuCsrPointer_Init(bool bSingle) {
    pWork = static_cast<WORK*>(MEMAlloc(sizeof(WORK), 8, MEMAREA_GWORK, 26));
    if (pWork == nullptr) return;
    std::memset(pWork, 0, sizeof(WORK));
    // The single form loads the texture pair of user 0 and the two pages from 41 on; the other
    // users' pages are left alone.
    if (bSingle) {
        TEXLoad(kFirstTexture, kFirstPage);
        TEXLoad(kFirstTexture + 1, kFirstPage + 1);
        TEXLoad(kSingleTextures[0], kRollPage);
        TEXLoad(kSingleTextures[1], kRollPage + 1);
    } else {
        for (int i = 0; i < 9; i++) TEXLoad(kFirstTexture + i, kFirstPage + i);
    }
    pWork->pLayout = LOLoad(kLayoutFile);
    u8* data[2];
    int size[2];
    // Each sprite file is loaded once, and its data is handed to the player of each user.
    for (int s = 0; s < 2; s++) data[s] = SSALoadSub(kSpriteFiles[s], &size[s]);
    for (int i = 0; i < USERS; i++) {
        USER& u = pWork->user[i];
        u.nInput = 3;
        u.nRollX = kNoRollX, u.nRollY = kNoRollY;
        u.pSprAnim = new (MEMAlloc(sizeof(CSprAnim), 8, MEMAREA_GWORK, 26)) CSprAnim;
        u.pSprAnim->SSA_alloc(2);
        u.pSprAnim->SSA_set_DirectUseTextureMax(2);
        // Each user has two pages in a row: user 2 takes 36 and 37.
        u.pSprAnim->SSA_set_DirectUseTextureIdx(0, kFirstPage + 2 * i);
        u.pSprAnim->SSA_set_DirectUseTextureIdx(1, kFirstPage + 1 + 2 * i);
        for (int s = 0; s < 2; s++) u.pSprAnim->SSA_load_data(s, data[s], size[s]);
    }
    // the rollover highlight: layout entry 4's picture on page 41
    PRIM_SPR& r = pWork->primRoll;
    r = PRIM_SPR{};
    r.tex = kRollPage;
    r.attr = 0x2021;
    r.col = 0x80808080u;
    // Without the layout the highlight keeps its zero size.
    if (pWork->pLayout != nullptr) {
        const STRUC_LAYOUT& l = pWork->pLayout[4];
        set_lot_to_uv(&l, &r, 0);
        r.pos[1][0] = l.dw;
        r.pos[1][1] = l.dh;
    }
}

void MenuCsrPointer_Term() {
    if (pWork == nullptr) return;
    // Goes over the whole page range whichever form of init ran, so pages not in use are skipped.
    for (int p = kFirstPage; p <= kLastPage; p++)
        if (TEX_isUse(p)) TEXFree(p);
    pWork = nullptr;
}

bool MenuCsrPointer_IsExec() { return pWork != nullptr; }

void MenuCsrPointer_Exec() {
    if (pWork == nullptr) return;
    for (int i = 0; i < USERS; i++) {
        USER& u = pWork->user[i];
        // A switched-off or hidden cursor takes no input, and its animation stands still too.
        if (!active(u) || u.bOff || u.bHide) continue;
        const int r = accept(i);
        if (r == 1) {
            // The sprites move by whole pixels while nX keeps the rest: 100 is shown at pixel 6
            // with 4 sixteenths left over.
            slots_to(u, u.nX / 16, u.nY / 16);
        } else if (r == -1) {
            // a lost controller: the cursor dims and stops where it is
            u.pSprAnim->SSA_SetAlpha(1, 0.5f);
            u.pSprAnim->PauseSsa(1, false);
            u.nState = -1;
        } else if (u.nState == -1) {
            // The controller is back, so the dimming is undone, except that a grayed cursor stays
            // at half alpha.
            u.pSprAnim->SSA_SetAlpha(1, u.bGray ? 0.5f : 1.0f);
            u.pSprAnim->CancelPauseSsa(1);
            u.nState = 1;
        }
        u.pSprAnim->Exec(klvwk.frame_step, 0);
    }
    // the highlight pulses every 45 frames
    const int deg = (klvwk.frame_count * 4) % 180;
    // The angle stays between 0 and 179 degrees, so the sine is not negative. Frame count 15 gives
    // 60 degrees and an alpha of 110.
    const int a = int(128.0 * std::sin(2.0 * M_PI * deg / 360.0));
    pWork->primRoll.col = u32(a < 0 ? 0 : a) << 24 | 0x808080u;
}

void MenuCsrPointer_Draw() {
    if (pWork == nullptr) return;
    for (int i = 0; i < USERS; i++) {
        USER& u = pWork->user[i];
        // bHide wins over the rest. With bRollFlag set, a cursor whose slots are hidden still gets
        // as far as its highlight.
        if (!active(u) || u.bHide || !(u.bShow || u.bRollFlag)) continue;
        u.pSprAnim->Draw();
        if (u.nRollX < 0 || u.nRollX > 851 || u.nRollY < 0 || u.nRollY >= 480) continue;
        // Works on a copy, since the highlight is shared and each user has its own place and
        // layer.
        PRIM_SPR p = pWork->primRoll;
        p.layer = s16(u.nRollOT);
        const STRUC_LAYOUT* l = pWork->pLayout;
        p.pos[0][0] = s16(u.nRollX + (l ? int(l[4].x) : 0));
        p.pos[0][1] = s16(u.nRollY + (l ? int(l[4].y) : 0));
        klvSetSprt(&p);
    }
}

void MenuCsrPointer_Start(int user, int ot, int x, int y) {
    USER* u = rec(user);
    if (u == nullptr) return;
    x = UtilityKit::PartTextX(x);  // the cursor keeps screen pixels
    // Read before nState is set below. On a restart the slots still carry the offset of the last
    // move, so they are set to the new place.
    const bool was = active(*u);
    u->pSprAnim->PlaySsa(1, ot, x, y, SSA_LOOP, nullptr);
    u->nX = x * 16;
    u->nY = y * 16;
    if (was) slots_to(*u, x, y);
    u->nRollX = kNoRollX, u->nRollY = kNoRollY;
    // Speed, side and highlight go back to defaults here, so their setters have to be called after
    // the start.
    u->fSpeed = kSpeed;
    u->nOT = ot;
    u->bOff = 0;
    u->bHide = 0;
    u->nState = 1;
    u->bShow = 1;
    u->nSide = 2;
    u->bRollFlag = 0;
}

void MenuCsrPointer_Start(int user, int ot, cPoint& p) { MenuCsrPointer_Start(user, ot, p.x, p.y); }

// Ends the animations but keeps the record and the textures, so a cursor can be started again
// without a new init.
void MenuCsrPointer_EndAllUser() {
    if (pWork == nullptr) return;
    for (USER& u : pWork->user) {
        if (!active(u)) continue;
        u.pSprAnim->EndSsa(0);
        u.pSprAnim->EndSsa(1);
        u.nState = 0;
        u.bShow = 0;
    }
}

void MenuCsrPointer_SetSide(int user, int side) {
    if (USER* u = rec(user)) u->nSide = side;
}

int MenuCsrPointer_GetOT(int user) {
    const USER* u = rec(user);
    return u ? u->nOT : 0;
}

void MenuCsrPointer_SetCsrSpeed(int user, float speed) {
    if (USER* u = rec(user)) u->fSpeed = speed;
}

// Switches input only; visibility and the state saved by disable stay as they are.
void MenuCsrPointer_Use(int user, bool use) {
    if (USER* u = rec(user)) {
        u->bOff = use ? 0 : 1;
        u->bGray = 0;
    }
}

void MenuCsrPointer_Show(int user, bool show) {
    USER* u = rec(user);
    if (u == nullptr || !active(*u)) return;
    show_slots(*u, show);
    u->bShow = show ? 1 : 0;
}

void MenuCsrPointer_ShowAllUser(bool show) {
    for (int i = 0; i < USERS; i++) MenuCsrPointer_Show(i, show);
}

void MenuCsrPointer_ShowExceptUser(int user, bool show) {
    // The named user gets the opposite: user 1 with true hides cursor 1 and shows the others.
    for (int i = 0; i < USERS; i++) MenuCsrPointer_Show(i, i == user ? !show : show);
}

bool MenuCsrPointer_IsShow(int user) {
    const USER* u = rec(user);
    return u != nullptr && u->bShow != 0;
}

bool MenuCsrPointer_IsHide(int user) {
    const USER* u = rec(user);
    return u != nullptr && u->bHide != 0;
}

// Uses its own flag, so lifting it brings back whatever MenuCsrPointer_Show had set.
void MenuCsrPointer_HideSide(int side, bool hide) {
    if (pWork == nullptr) return;
    for (USER& u : pWork->user)
        if (active(u) && u.nSide == side) u.bHide = hide ? 1 : 0;
}

void MenuCsrPointer_Disable(int user) {
    if (USER* u = rec(user)) disable(*u);
}

void MenuCsrPointer_DisableAllUser() {
    if (pWork == nullptr) return;
    for (USER& u : pWork->user) disable(u);
}

void MenuCsrPointer_DisableSide(int side) {
    if (pWork == nullptr) return;
    // Users not yet started are included; their side is 0 from the cleared record until a start or
    // MenuCsrPointer_SetSide changes it.
    for (USER& u : pWork->user)
        if (u.nSide == side) disable(u);
}

void MenuCsrPointer_Recover(int user) {
    if (USER* u = rec(user)) recover(*u);
}

void MenuCsrPointer_RecoverAllUser() {
    if (pWork == nullptr) return;
    for (USER& u : pWork->user) recover(u);
}

void MenuCsrPointer_RecoverSide(int side) {
    if (pWork == nullptr) return;
    for (USER& u : pWork->user)
        if (u.nSide == side) recover(u);
}

// Unlike MenuCsrPointer_RecoverSide this ignores the saved flags: active cursors on the side are
// shown and input is on whatever came before.
void MenuCsrPointer_EnableSide(int side) {
    if (pWork == nullptr) return;
    for (USER& u : pWork->user) {
        if (u.nSide != side) continue;
        if (active(u)) {
            show_slots(u, true);
            u.bShow = 1;
        }
        u.bOff = 0;
        u.bGray = 0;
    }
}

// Changes the look only; a gray cursor still moves.
void MenuCsrPointer_Gray(int user, bool on) {
    USER* u = rec(user);
    if (u == nullptr) return;
    u->bGray = on ? 1 : 0;
    u->pSprAnim->SSA_SetAlpha(1, on ? 0.5f : 1.0f);
}

void MenuCsrPointer_GetCsr(int user, cPoint& p) { MenuCsrPointer_GetCsr(user, &p.x, &p.y); }

void MenuCsrPointer_GetCsr(int user, int* x, int* y) {
    const USER* u = rec(user);
    // For an invalid user the outputs are left untouched, so the caller should set them
    // beforehand.
    if (u == nullptr) return;
    if (x) *x = u->nX / 16;
    if (y) *y = u->nY / 16;
}

void MenuCsrPointer_GetRange(int* left, int* top, int* right, int* bottom) {
    const int m = klvwk.deb_x, n = klvwk.deb_y;
    if (left) *left = m;
    if (top) *top = n;
    // The position stops 54 pixels short of the right edge and 46 short of the bottom: with no
    // margins on an 852 pixel screen it runs from 0 to 798 and from 0 to 434.
    if (right) *right = UtilityKit::getScreenSizeX() - (m + 54);
    if (bottom) *bottom = 480 - (n + 46);
}

// Takes screen pixels, while MenuCsrPointer_Start converts its x from layout space. Nothing is
// clamped here; the next move brings the position into range.
void MenuCsrPointer_SetCsr(int user, int x, int y) {
    USER* u = rec(user);
    if (u == nullptr) return;
    u->nX = x * 16;
    u->nY = y * 16;
    if (active(*u)) slots_to(*u, x, y);
}

int MenuCsrPointer_GetInnerToRect(int user, int left, int top, int right, int bottom, int w, int h) {
    const USER* u = rec(user);
    if (u == nullptr) return 0;
    // back to the layout space
    const int cx = UtilityKit::LayoutFromScreenX(u->nX / 16);
    const int cy = u->nY / 16;
    // With a width the cursor counts as a span from cx to cx + w, otherwise as a point. For a
    // rectangle from 100 to 200, cx 60 touches with w 54, since 114 reaches 100, but not with w 0.
    // Edges count as inside.
    const bool inX = w > 0 ? (cx <= right && left <= cx + w) : (left <= cx && cx <= right);
    const bool inY = h > 0 ? (cy <= bottom && top <= cy + h) : (top <= cy && cy <= bottom);
    return inX && inY ? 1 : 0;
}

int MenuCsrPointer_GetInnerToRect(int user, cRect& r, cSize* s) {
    return MenuCsrPointer_GetInnerToRect(user, r.left, r.top, r.right, r.bottom, s ? s->w : 0, s ? s->h : 0);
}

// The highlight stays at this place until it is reset or the cursor is started again; drawing adds
// the offset of layout entry 4.
void MenuCsrPointer_SetRollover(int user, int ot, int x, int y) {
    if (USER* u = rec(user)) {
        u->nRollOT = ot;
        u->nRollX = x;
        u->nRollY = y;
    }
}

void MenuCsrPointer_SetRollover(int user, int ot, cPoint& p) { MenuCsrPointer_SetRollover(user, ot, p.x, p.y); }

void MenuCsrPointer_ResRollover(int user) {
    if (USER* u = rec(user)) u->nRollX = kNoRollX, u->nRollY = kNoRollY;
}

void MenuCsrPointer_ResRolloverAllUser() {
    for (int i = 0; i < USERS; i++) MenuCsrPointer_ResRollover(i);
}

void MenuCsrPointer_ResRolloverSide(int side) {
    if (pWork == nullptr) return;
    for (USER& u : pWork->user)
        if (active(u) && u.nSide == side) u.nRollX = kNoRollX, u.nRollY = kNoRollY;
}

// Keeps the highlight drawn while the cursor itself is not shown; hiding by side still removes
// both.
void MenuCsrPointer_SetRolloverFlag(int user, bool on) {
    if (USER* u = rec(user)) u->bRollFlag = on ? 1 : 0;
}
