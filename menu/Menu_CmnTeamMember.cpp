// The team-member panel: users, their sides and rollovers, the coach and manager plates.
#include "menu/Menu_CmnTeamMember.h"

#include <cstring>

#include "app/file.h"
#include "app/file_res.h"
#include "app/appli.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_tex.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "ui/MenuCsrPointer.h"
#include "ui/UtilityKit.h"

// Keeps the team panel in one work block that the calls below share, and most of them do nothing
// while it is null. Init allocates it and loads layouts and textures, after which SetPrimPlayer
// turns a side's formation into plates stored relative to that side's origin. Exec takes a mask
// that names the users whose pointers are tested and also renews the display flags, and Draw shows
// what those flags allow. Hit tests, rollovers and picked-up plates refer to a plate by the
// player's index in the side list, not by formation slot. Term gives back the faces, textures and
// layouts before the block itself.
MenuCmnTeamMember_WORK* gpMenuCmnTeamMember_Work = nullptr;

namespace {
MenuCmnTeamMember_WORK* W() { return gpMenuCmnTeamMember_Work; }
constexpr u32 kItemEffect = 0x0020;
constexpr int kIconItem = 22;
constexpr u32 kPlacedMark = 0x80000000u;

// The window flags stay until their steps clear them.
constexpr u32 kPersist = 0x8620 | 0x7800;
// These three lie outside kPersist, so they last only while the mask given to Exec contains them.
constexpr u32 kHideAll = 0x0040, kSupporters = 0x0080, kHeader = 0x0100;
constexpr u32 kKeyPlayer = PLYDEF_KEYMAN;
constexpr int kIconSetFile = 30132, kPanelFile = 30500;
// The coach and manager candidate lists of the game parameter block, each ended by a 0 entry.
constexpr int kCoachList = 246, kManagerList = 256;
// The coach list starts at 246 and the manager list at 256, so the nine coach entries read 246 to
// 254 and stay clear of the managers.
constexpr int kCandMax[2] = {9, 8};

// Textures of the panel (label, page), loaded at start and freed at the end.
struct TexPage {
    int label, page;
};
// A row's index here is its bit number in texLoaded, so the load in init_work and the release in
// Term must walk the same table in the same order.
constexpr TexPage kTextures[] = {{30512, 136}, {30508, 134}, {30503, 45}, {30504, 46},
                                 {30510, 41},  {30511, 42},  {30509, 43}, {30424, 44}};
enum { PAGE_HEADER = 136, PAGE_EMPTY = 43, PAGE_BASE = 44, PAGE_EMBLEM = 139 };
enum { OT_BASE = 3847, OT_FACE = 3846, OT_FRAME = 3849, OT_ICON = 3849, OT_NEUTRAL = 3845, OT_HEADER = 3843,
       OT_EMBLEM = 3844, OT_HELD = 3863, OT_SHADOW = 3862 };

// A layout that failed to load and a row out of range both give null, so callers need to test only
// the returned row.
const STRUC_LAYOUT* row_of(const STRUC_LAYOUT* l, u32 rows, int n) {
    return l != nullptr && n >= 0 && u32(n) < rows ? &l[n] : nullptr;
}
const STRUC_LAYOUT* icon(int n) { return row_of(W()->iconLayout, W()->iconRows, n); }
const STRUC_LAYOUT* panel(int n) { return row_of(W()->panelLayout, W()->panelRows, n); }

// The block to free begins 8 bytes before the layout pointer. The caller's pointer is cleared as
// well, so a second call does nothing.
void free_layout(STRUC_LAYOUT*& l) {
    if (l != nullptr) MEMFree(reinterpret_cast<u8*>(l) - 8);
    l = nullptr;
}

void draw_cell(const STRUC_LAYOUT* c, int page, int x, int y, u32 col, int ot) { MenuCmnTeamMember_DrawCell(c, page, x, y, col, ot); }
void draw_at(int n, int page, int x, int y, u32 col, int ot) { MenuCmnTeamMember_DrawIconCell(n, page, x, y, col, ot); }

// Replaces the top byte with the alpha: 0x808080 with 0x40 gives 0x40808080. The mask drops any
// alpha already in the colour, which would otherwise mix with the new one.
u32 alpha_col(u32 rgb, int a) { return (rgb & 0x00FFFFFFu) | (u32(a) << 24); }

// Position icon colour by the position's group (keeper, defence, midfield, attack).
u32 category_colour(int code) {
    const s32* row = nullptr;
    // Rows are 28 bytes apart with a big-endian group at byte 16. A missing table or a code out of
    // range leaves group 0, which takes the default colour.
    if (app_wk.pos_tbl != nullptr && code >= 0 && code < app_wk.pos_num) row = reinterpret_cast<const s32*>(app_wk.pos_tbl + 28 * code);
    const int group = row != nullptr ? s32(get_be32(reinterpret_cast<const u8*>(row) + 16)) : 0;
    switch (group) {
    case 1000: return 0xF0C020;
    case 1001: return 0x3070FF;
    case 1002: return 0x30C030;
    default: return 0xFF5030;
    }
}

void load_layouts() {
    MenuCmnTeamMember_WORK* w = W();
    w->panelLayout = LOLoad(kPanelFile, &w->panelRows);
    w->iconLayout = LOLoad(kIconSetFile, &w->iconRows);
    // Id 0 is skipped because SetPrimPlayer takes it as no formation, and ids stop at 31, the same
    // limit SetPrimPlayer checks before it indexes formLayout.
    for (int id = 1; id < app_wk.formation_num && id < 32; id++) {
        const int label = s32(get_be32(app_wk.formation_tbl + 56 * id + 4));
        if (label > 0) w->formLayout[id] = LOLoad(label, &w->formRows[id]);
    }
    // Row 0 of the icon set gives the plate size used by the hit tests. If it is missing the size
    // stays 0 and no plate can be hit.
    if (const STRUC_LAYOUT* e = icon(0)) w->plateW = s16(e->w), w->plateH = s16(e->h);
}

// Only a page still holding the face this panel put there is freed.
void free_candidate_faces(MenuCmnTeamMember_WORK* w) {
    for (int g = 0; g < 2; g++) {
        for (int j = 0; j < 9; j++) {
            const int page = w->candPage[g][j];
            if (page <= 0) continue;
            // The player id is not stored with the page but read again from the parameter list, so
            // group and index must mean the same here as in TexEntrySupporter.
            const int id = GameParam((g == 0 ? kCoachList : kManagerList) + j);
            PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(id);
            // render_plate draws the face from the page in serial, so serial is cleared only while
            // it still names this page. A value set by someone else in the meantime is kept.
            if (d != nullptr && s32(d->serial) == page) d->serial = 0;
            if (TEX_isUse(page) == w->candLabel[g][j]) TEXFree(page);
            w->candPage[g][j] = w->candLabel[g][j] = 0;
        }
    }
}

// Length shared by two ranges: 0 to 40 and 30 to 70 give 10. Ranges that only touch, or lie apart,
// give 0 rather than a negative length, which matters because the caller multiplies two results.
int overlap(int a0, int a1, int b0, int b1) {
    const int lo = a0 > b0 ? a0 : b0, hi = a1 < b1 ? a1 : b1;
    return hi > lo ? hi - lo : 0;
}
}  // namespace

namespace {
void init_work(int side, bool loadTextures) {
    auto* w = static_cast<MenuCmnTeamMember_WORK*>(MEMAlloc(sizeof(MenuCmnTeamMember_WORK), 8, MEMAREA_GWORK, 26));
    // Fields not set below start as 0 or null. Rollovers, pickups, slots and selected users need
    // an explicit -1, since 0 is a valid plate, slot or user.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    // Has to be set before load_layouts, which reaches the block through W() and not through an
    // argument.
    gpMenuCmnTeamMember_Work = w;
    w->side = side;
    w->rolloverValue = 3848;
    for (int u = 0; u < 4; u++) {
        w->user[u].side = side;
        w->user[u].rollover = -1;
        w->user[u].accessFlag = MenuCmnTeamMember_GetUserToAccessFlag(u);
    }
    w->supporter[0].selected = w->supporter[1].selected = -1;
    for (auto& side_plates : w->plate)
        for (MenuCmnTeamMember_PrimPlayer& p : side_plates) p.slot = -1;
    // An ot of 0 marks a supporter record as not set up, and RenderPrimSupporter skips it until
    // SetPrimSupporter fills it in.
    for (MenuCmnTeamMember_PrimPlayerPrim& p : w->supporterPrim) p = {-1, 0, 0, 0, nullptr, nullptr};
    // a page that already held its picture belongs to whoever loaded it
    for (int i = 0; loadTextures && i < int(sizeof kTextures / sizeof kTextures[0]); i++) {
        if (TEX_isUse(kTextures[i].page) == kTextures[i].label) continue;
        TEXLoad(kTextures[i].label, kTextures[i].page);
        // Remembers that this panel did the loading, so Term leaves the pages that were skipped
        // above alone.
        w->texLoaded |= 1u << i;
    }
    load_layouts();
    for (s32& p : w->pickup) p = -1;
    MenuCmnTeamMember_CreateStatusWindow();
}
}  // namespace

void MenuCmnTeamMember_Init(int side) { init_work(side, true); }
void MenuCmnTeamMember_Room_Init(int side) {
    init_work(side, false);
    // Set after init_work, which zeroes the whole block and would wipe an earlier value.
    if (W() != nullptr) W()->clubRoom = true;
}

void MenuCmnTeamMember_Term() {
    MenuCmnTeamMember_WORK* w = W();
    if (w == nullptr) return;
    // Comes first because the candidate pages and labels are recorded in the work block. The block
    // is freed last for the same reason, and the pointer is then cleared so that a second Term
    // returns at once.
    free_candidate_faces(w);
    MenuCmnTeamMember_TermStatusWindow();
    for (int i = 0; i < int(sizeof kTextures / sizeof kTextures[0]); i++)
        if (w->texLoaded & (1u << i)) TEXFree(kTextures[i].page);
    for (STRUC_LAYOUT*& l : w->formLayout) free_layout(l);
    free_layout(w->iconLayout);
    free_layout(w->panelLayout);
    MEMFree(w);
    gpMenuCmnTeamMember_Work = nullptr;
}

namespace {

void reset_rollover(int user) {
    MenuCmnTeamMember_WORK* w = W();
    // The callback runs before the rollover is cleared and so receives the old plate index. That
    // can be -1 when a plate was refused without ever having been rolled over.
    if (w->resRolloverCB != nullptr) w->resRolloverCB(user, w->user[user].rollover);
    w->user[user].rollover = -1;
    MenuCsrPointer_ResRollover(user);
}

// Rollovers of the users the mask lets act.
void process_cursors(u32 mask) {
    MenuCmnTeamMember_WORK* w = W();
    for (int u = 0; u < 4; u++) {
        MenuCmnTeamMember_USER& r = w->user[u];
        // User 0 answers to bit 2, user 1 to 4, user 2 to 8 and user 3 to 16. A mask of 0x0005
        // therefore enables the pointers and lets only user 1 act; the others keep the rollover
        // they had.
        if ((r.accessFlag & mask) == 0) continue;
        const int index = MenuCmnTeamMember_GetCsrToPlayer(u, false);
        if (index >= 0) {
            const MenuCmnTeamMember_PrimPlayer& p = w->plate[r.side][index];
            // The callback is asked on every pass while the pointer rests on a plate, and this
            // flag lets it tell a newly entered plate from one it has already seen.
            const bool changed = index != r.rollover;
            // without a callback a plate already rolled over stays so, rather than blinking
            const bool accepted = w->setRolloverCB != nullptr ? w->setRolloverCB(u, p.x, p.y, index, changed) : true;
            if (accepted) {
                r.rollover = index;
                MenuCsrPointer_SetRollover(u, w->rolloverValue, p.x, p.y);
            } else {
                reset_rollover(u);
            }
        } else if (r.rollover >= 0) {
            // Reached only while a rollover is stored, so the reset callback is told once when the
            // pointer leaves the plates and not on each pass afterwards.
            reset_rollover(u);
        }
    }
}

void render_plate(const PLAYER_DEF* def, int x, int y, int a, bool base, int ot) {
    const int page = def->serial;
    // Moves the whole stack of layers together, keeping the distances between them. OT_FACE gives
    // a shift of 0, and OT_HELD gives 17, which puts the frame on 3866 instead of 3849.
    const int shift = ot - OT_FACE;
    if (base) draw_at(3, PAGE_BASE, x, y, alpha_col(0x808080, a), OT_BASE + shift);
    draw_at(2, page, x, y, alpha_col(0x808080, a), OT_FACE + shift);
    draw_at(5, page, x, y, alpha_col(0x808080, a), OT_FRAME + shift);
    draw_at(11, -1, x, y, alpha_col(category_colour(def->position), a), OT_ICON + shift);
    if (u32(def->flags) & kKeyPlayer) {
        const STRUC_LAYOUT* k = icon(18);
        // The key player's mark takes its colour from the layout row, alpha included, so it does
        // not fade with the rest of the plate.
        if (k != nullptr) draw_cell(k, -1, x + s16(k->x), y + s16(k->y), u32(k->col), OT_FACE + 2 + shift);
    }
}

// The item mark's cell (icon-set entry 22) at (x, y), in the size given (0: its own).
void draw_item_mark(int x, int y, int w, int h, int ot) {
    const STRUC_LAYOUT* m = icon(kIconItem);
    if (m == nullptr) return;
    // Works on a copy, because the row belongs to the shared icon set and a changed size would
    // affect later draws.
    STRUC_LAYOUT c = *m;
    if (w > 0 && h > 0) c.dw = s16(w), c.dh = s16(h);
    draw_cell(&c, -1, x, y, u32(m->col), ot);
}

void draw_plates(int side) {
    MenuCmnTeamMember_WORK* w = W();
    const bool items = (w->flags & kItemEffect) != 0;
    const MenuCmnTeamMember_SIDETASK& t = w->sideTask[side];
    if (items && MatchSetting_IsUsedItemTeam(side)) draw_item_mark(t.itemMarkX, t.itemMarkY, t.itemMarkW, t.itemMarkH, OT_FACE + 2);
    for (int i = 0; i < 11; i++) {
        const MenuCmnTeamMember_PrimPlayer& p = w->plate[side][i];
        if (p.def == nullptr || p.slot < 0) continue;
        // pickup holds only a plate index, which exists on both sides, so the user's side must
        // match too. If two users hold the same plate, the one with the higher number is taken.
        int holder = -1;
        for (int u = 0; u < 4; u++)
            if (w->pickup[u] == i && w->user[u].side == side) holder = u;
        // A held plate stays in its place at half strength, 0x40 against 0x80, while the full one
        // is drawn at the pointer.
        render_plate(p.def, p.x, p.y, holder >= 0 ? 0x40 : 0x80, true, OT_FACE);
        // The row's offset is added here because draw_item_mark takes a final position. The zero
        // sizes keep the size given in the row.
        if (items && MatchSetting_IsUsedItemPlayer(side, p.plyid))
            if (const STRUC_LAYOUT* m = icon(kIconItem)) draw_item_mark(p.x + s16(m->x), p.y + s16(m->y), 0, 0, OT_FACE + 2);
        if (holder >= 0) {
            // the held plate follows its user's pointer
            int cx = 0, cy = 0;
            MenuCsrPointer_GetCsr(holder, &cx, &cy);
            // The pointer's x is in screen units and the plates are in layout units, so only x is
            // converted before drawing.
            cx = UtilityKit::LayoutFromScreenX(cx);
            render_plate(p.def, cx, cy, 0x80, false, OT_HELD);
            draw_at(1, PAGE_EMPTY, cx, cy, 0x28000000u, OT_SHADOW);
        }
        draw_at(1, PAGE_EMPTY, p.x, p.y, 0x28000000u, OT_NEUTRAL);
    }
}

}  // namespace

void MenuCmnTeamMember_Exec(u32 mask) {
    MenuCmnTeamMember_WORK* w = W();
    if (w == nullptr) return;
    // Bit 0 switches pointer handling on as a whole; the user bits alone do nothing without it.
    if (mask & 0x0001) process_cursors(mask);
    // Only the bits in kPersist survive, and all others come fresh from the mask. With flags
    // 0x0280 and mask 0x0103 the result is 0x0303: the plates of side 0 stay visible, but the
    // supporters go because 0x0080 was not passed again.
    w->flags = (w->flags & kPersist) | mask;
}

void MenuCmnTeamMember_DrawCell(const STRUC_LAYOUT* c, int page, int x, int y, u32 col, int ot) {
    // A cell without a display width or height draws nothing, and neither does a null cell, so
    // callers may pass a failed row lookup straight on.
    if (c == nullptr || s16(c->dw) == 0 || s16(c->dh) == 0) return;
    PRIM_SPR s{};
    s.col = col;
    // places are in the 852-pixel layout, as the pointer's hit tests take them
    s.attr = SPR_SUBPIXEL | SPR_WIDE;
    s.tex = s16(page);
    s.layer = s16(ot);
    // Positions and sizes are stored in sixteenths of a pixel, so 100 becomes 1600. In 16 bits
    // this leaves room for coordinates from -2048 to 2047. The display size comes from dw and dh
    // and the texture area from w and h, so a cell is scaled when the two differ.
    s.pos[0][0] = s16(x * 16);
    s.pos[0][1] = s16(y * 16);
    s.pos[1][0] = s16(s16(c->dw) * 16);
    s.pos[1][1] = s16(s16(c->dh) * 16);
    s.uv[0][0] = s16(s16(c->tu) * 16);
    s.uv[0][1] = s16(s16(c->tv) * 16);
    s.uv[1][0] = s16(s16(c->w) * 16);
    s.uv[1][1] = s16(s16(c->h) * 16);
    klvSetSprt(&s);
}

// Adds the row's own offset to the given place, which DrawCell does not do. Code that passes a
// changed or borrowed cell to DrawCell must add the offset itself.
void MenuCmnTeamMember_DrawIconCell(int n, int page, int x, int y, u32 col, int ot) {
    const STRUC_LAYOUT* c = MenuCmnTeamMember_GetIndexIconsetLayout(n);
    if (c != nullptr) MenuCmnTeamMember_DrawCell(c, page, x + s16(c->x), y + s16(c->y), col, ot);
}

// Every user's plate rollover and pointer rollover cleared, the hosts' callbacks left out.
void MenuCmnTeamMember_ResRolloverAllUser() {
    MenuCmnTeamMember_WORK* w = W();
    for (int u = 0; u < 4; u++) {
        // The work block is optional here: the pointers' rollovers are reset even when the panel
        // is not running.
        if (w != nullptr) w->user[u].rollover = -1;
        MenuCsrPointer_ResRollover(u);
    }
}

void MenuCmnTeamMember_Draw() {
    MenuCmnTeamMember_WORK* w = W();
    if (w == nullptr || (w->flags & kHideAll)) return;
    for (int side = 0; side < 2; side++)
        if (w->flags & (side == 0 ? 0x0200u : 0x0400u)) draw_plates(side);
    if (w->flags & kSupporters)
        for (int r = 0; r < 2; r++) MenuCmnTeamMember_RenderPrimSupporter(&w->supporterPrim[r], w->supporter[r].selected, w->supporter[r].mask);
    MenuCmnTeamMember_DrawStatusWindow();
    if (w->flags & kHeader) {
        // Hosts that never load the header or the large emblem (the half-time screen) show none
        // rather than the missing-texture box.
        const int s = w->side;
        if (const STRUC_LAYOUT* h = panel(0); h && klvIsTexEnable(PAGE_HEADER))
            draw_cell(h, PAGE_HEADER, w->orgX[s] + s16(h->x), w->orgY[s] + s16(h->y), 0x80808080u, OT_HEADER);
        // The emblem has one page per side, 139 for side 0 and 140 for side 1, and only the side
        // set as current is shown.
        if (const STRUC_LAYOUT* e = panel(1); e && klvIsTexEnable(PAGE_EMBLEM + s))
            draw_cell(e, PAGE_EMBLEM + s, w->orgX[s] + s16(e->x), w->orgY[s] + s16(e->y), 0x80808080u, OT_EMBLEM);
    }
}

void MenuCmnTeamMember_SetDispOrg(int side, int x, int y) {
    MenuCmnTeamMember_WORK* w = W();
    if (w == nullptr || side < 0 || side > 1) return;
    w->orgX[side] = x;
    w->orgY[side] = y;
    MenuCmnTeamMember_SIDETASK& t = w->sideTask[side];
    // Positions are rebuilt from the stored offsets and not moved by a difference, so repeated
    // calls, as in a slide, cannot build up an error. Supporter plates hold absolute places and do
    // not follow.
    t.itemMarkX = x + t.itemMarkDx;
    t.itemMarkY = y + t.itemMarkDy;
    for (MenuCmnTeamMember_PrimPlayer& p : w->plate[side]) {
        p.x = x + p.rx;
        p.y = y + p.ry;
    }
}

void MenuCmnTeamMember_SetItemTeamOrg(int side, const STRUC_LAYOUT* entry) {
    MenuCmnTeamMember_WORK* w = W();
    if (w == nullptr || side < 0 || side > 1 || entry == nullptr) return;
    MenuCmnTeamMember_SIDETASK& t = w->sideTask[side];
    // The offset is kept beside the absolute place so that a later SetDispOrg can move the mark
    // with its side. A display size of 0 makes draw_item_mark fall back to the icon's own size.
    t.itemMarkDx = s16(entry->x);
    t.itemMarkDy = s16(entry->y);
    t.itemMarkW = s16(entry->dw);
    t.itemMarkH = s16(entry->dh);
    t.itemMarkX = w->orgX[side] + t.itemMarkDx;
    t.itemMarkY = w->orgY[side] + t.itemMarkDy;
}

// The pointer leads into the loaded panel layout: it is valid until Term, and writing through it
// changes the row for every later reader.
STRUC_LAYOUT* MenuCmnTeamMember_GetIndexLayout(int n) {
    return W() != nullptr ? const_cast<STRUC_LAYOUT*>(panel(n)) : nullptr;
}
STRUC_LAYOUT* MenuCmnTeamMember_GetIndexIconsetLayout(int n) {
    return W() != nullptr ? const_cast<STRUC_LAYOUT*>(icon(n)) : nullptr;
}

void MenuCmnTeamMember_ShowPlayer(int side, bool show) {
    if (W() == nullptr || side < 0 || side > 1) return;
    const u32 bit = side == 0 ? 0x0200u : 0x0400u;
    // Both side bits belong to kPersist, so one call holds until the next and the mask for Exec
    // need not repeat it.
    W()->flags = show ? W()->flags | bit : W()->flags & ~bit;
}

void MenuCmnTeamMember_SetSide(int side) {
    if (W() != nullptr && side >= 0 && side <= 1) W()->side = side;
}

int MenuCmnTeamMember_GetIndexToPlyID(int index, int side) {
    // The index is the player's place in the side list, as the hit tests return it. The result is
    // 0 for a bad index and also for a plate that has not been filled.
    if (W() == nullptr || side < 0 || side > 1 || index < 0 || index > 10) return 0;
    return W()->plate[side][index].plyid;
}

void MenuCmnTeamMember_GetIndexToPos(int index, int side, int* x, int* y) {
    // On a bad index or side the outputs are left untouched, so the caller should set them
    // beforehand.
    if (W() == nullptr || side < 0 || side > 1 || index < 0 || index > 10) return;
    if (x != nullptr) *x = W()->plate[side][index].x;
    if (y != nullptr) *y = W()->plate[side][index].y;
}

void MenuCmnTeamMember_SetPrimSupporter(int role, int ot, int facePage, int dx, int dy, STRUC_LAYOUT* faceUV,
                                        STRUC_LAYOUT* frameUV, MenuCmnTeamMember_PrimPlayerPrim* out) {
    if (W() == nullptr || role < 0 || role > 1) return;
    // With no output record the panel's own supporter is set, and its place also becomes the
    // default for the mask calls. A caller's own record leaves the mask places as they are.
    const bool own = out == nullptr;
    if (own) out = &W()->supporterPrim[role];
    *out = {facePage >= 1 ? facePage : -1, ot, dx == -2000 ? 0 : dx, dy == -2000 ? 0 : dy, faceUV, frameUV};
    if (own) {
        W()->maskX[role] = out->x;
        W()->maskY[role] = out->y;
    }
}

void MenuCmnTeamMember_RenderPrimSupporter(const MenuCmnTeamMember_PrimPlayerPrim* prim, int selected, bool mask) {
    if (W() == nullptr || prim == nullptr || prim->ot == 0) return;
    const int x = prim->x, y = prim->y;
    // SetPrimSupporter turns a face page below 1 into -1, and such a record shows only a dark
    // cell, without base, selection or mask.
    if (prim->facePage < 1) {
        draw_at(1, PAGE_EMPTY, x, y, 0x40000000u, prim->ot);
        return;
    }
    draw_at(3, PAGE_BASE, x, y, 0x80808080u, prim->ot - 1);
    const STRUC_LAYOUT* face = prim->faceUV != nullptr ? prim->faceUV : icon(2);
    if (face != nullptr) draw_cell(face, prim->facePage, x + s16(face->x), y + s16(face->y), mask ? 0x80404040u : 0x80808080u, prim->ot);
    if (mask) draw_at(1, PAGE_EMPTY, x, y, 0x40000000u, prim->ot + 1);
    if (selected >= 0 && selected < 4) {
        static const u32 kUserCol[4] = {0xFF5030, 0x3070FF, 0x30C030, 0xE0C020};
        // Each user has a marker cell and a colour: user 2 takes cell 25 and 0x30C030. Any
        // selected value outside 0 to 3 counts as nobody.
        draw_at(23 + selected, -1, x, y, alpha_col(kUserCol[selected], 0x80), prim->ot + 1);
        draw_at(1, PAGE_EMPTY, x, y, alpha_col(kUserCol[selected], 0x80), OT_NEUTRAL);
    } else {
        draw_at(1, PAGE_EMPTY, x, y, 0x28000000u, OT_NEUTRAL);
    }
}

void MenuCmnTeamMember_SetUserSide(int user, int side) {
    if (W() != nullptr && user >= 0 && user < 4) W()->user[user].side = side;
}

int MenuCmnTeamMember_GetUserSide(int user) { return W() != nullptr && user >= 0 && user < 4 ? W()->user[user].side : -1; }

// Gives 2, 4, 8 and 16 for users 0 to 3, leaving bit 0 free as the pointer switch that Exec tests.
u16 MenuCmnTeamMember_GetUserToAccessFlag(int user) { return user >= 0 && user < 4 ? u16(2 << user) : 0; }

void MenuCmnTeamMember_SelectSupporter(int role, int user) {
    if (W() != nullptr && (role == 0 || role == 1)) W()->supporter[role].selected = user;
}

void MenuCmnTeamMember_SetMaskSupporter(int role, bool on) {
    if (W() != nullptr && (role == 0 || role == 1)) W()->supporter[role].mask = on;
}

namespace {
constexpr int kNoMove = -10000;
constexpr u32 kMaskCol = 0x40000000u;

void mask_supporter(int role, int ot, int x, int y) {
    MenuCmnTeamMember_WORK* w = W();
    if (w == nullptr) return;
    // Each axis is remembered by itself, so passing kNoMove for one keeps its last place while the
    // other moves. The starting place comes from SetPrimSupporter. The shade is issued by this
    // call and not by Draw, so it has to be repeated as long as it should show.
    if (x != kNoMove) w->maskX[role] = x;
    if (y != kNoMove) w->maskY[role] = y;
    draw_at(1, PAGE_EMPTY, w->maskX[role], w->maskY[role], kMaskCol, ot);
}
}  // namespace

void MenuCmnTeamMember_MaskPlayer(int ot) {
    MenuCmnTeamMember_WORK* w = W();
    if (w == nullptr) return;
    if (const STRUC_LAYOUT* e = panel(30)) draw_cell(e, -1, w->orgX[w->side] + s16(e->x), w->orgY[w->side] + s16(e->y), kMaskCol, ot);
}

void MenuCmnTeamMember_MaskKantoku(int ot, int x, int y) { mask_supporter(0, ot, x, y); }
void MenuCmnTeamMember_MaskManager(int ot, int x, int y) { mask_supporter(1, ot, x, y); }

void MenuCmnTeamMember_SetRolloverCB(bool (*set)(int, int, int, int, bool), void (*res)(int, int)) {
    if (W() == nullptr) return;
    // Either callback may be null: without the first every hit is accepted, and without the second
    // a reset goes unreported. Both are replaced together, so a null clears the earlier one.
    W()->setRolloverCB = set;
    W()->resRolloverCB = res;
}

void MenuCmnTeamMember_SetPrimPlayer(int side, bool flip, STRUC_LAYOUT* area, int*, bool*, STRUC_LAYOUT**,
                                     STRUC_LAYOUT**, bool) {
    MenuCmnTeamMember_WORK* w = W();
    if (w == nullptr || side < 0 || side > 1) return;
    const s32* form = MatchSetting_GetForm(side);
    if (form == nullptr) return;
    const int id = form[0];
    const STRUC_LAYOUT* layout = id > 0 && id < 32 ? w->formLayout[id] : nullptr;
    if (area == nullptr) area = const_cast<STRUC_LAYOUT*>(panel(2));
    // Row 0 of a formation layout is not a slot, so the eleven slots in rows 1 to 11 need at least
    // 12 rows. Every early return up to here leaves the previous plates in place.
    if (layout == nullptr || w->formRows[id] < 12 || area == nullptr) return;
    s32 codes[11];
    // The first entry of the form is the formation id, and the eleven position codes follow from
    // entry 3.
    for (int n = 0; n < 11; n++) codes[n] = form[3 + n];
    // Plates are emptied first because PlacePlates writes only those it finds a player for;
    // without this an old player would remain on an unfilled one.
    for (MenuCmnTeamMember_PrimPlayer& p : w->plate[side]) p = {0, nullptr, -1, 0, 0, 0, 0};
    MenuCmnTeamMember_PlacePlates(side, codes, layout + 1, area, flip);
    MenuCmnTeamMember_ShowPlayer(side, true);
    MenuCmnTeamMember_ReInitStatusWindow(side);
    MenuCmnTeamMember_SetWazaPages(side);
}

void MenuCmnTeamMember_PlacePlates(int side, const s32 codes[11], const STRUC_LAYOUT* slots, const STRUC_LAYOUT* area,
                                   bool flip) {
    PLAYER_DEF* list = PlyDefSideList(side);
    if (W() == nullptr || list == nullptr) return;
    // Marks from an earlier placement are still set in the players' flags and would make them look
    // taken, so all eleven are cleared before matching.
    for (int i = 0; i < 11; i++) list[i].flags = u32(list[i].flags) & ~kPlacedMark;
    const int W2 = area->w, H2 = area->h;
    // the pitch the formation layouts are drawn for is the area's display size; an area smaller
    // than it (the two-side setting's halves) takes the slots scaled down
    const int DW = s16(area->dw) > 0 ? s16(area->dw) : W2, DH = s16(area->dh) > 0 ? s16(area->dh) : H2;
    for (int n = 0; n < 11; n++) {
        // Takes the first unmarked player with the slot's code. Two players sharing a code thus
        // fill two slots in list order, and nobody is placed twice.
        int i = 0;
        while (i < 11 && ((u32(list[i].flags) & kPlacedMark) || list[i].position != codes[n])) i++;
        if (i == 11) continue;  // nobody plays this code: the slot stays empty
        list[i].flags = u32(list[i].flags) | kPlacedMark;
        const STRUC_LAYOUT& e = slots[n];
        // With an area 200 wide and a display width of 400, a slot at x 100 moves to 50. Equal
        // sizes skip the division.
        const int sx = DW == W2 ? int(e.x) : int(e.x) * W2 / DW, sy = DH == H2 ? int(e.y) : int(e.y) * H2 / DH;
        int x = sx, y = sy;
        if (flip) {
            // Turns the slot to face the other way, mirroring x about the area's right edge and y
            // about its middle. With W2 200, slot width 40 and x 50, the new x is 310, so the
            // centre goes from 70 to 330. With H2 300, height 60 and y 20, the new y is 220.
            x = 2 * W2 - e.w - sx;
            y = 2 * (H2 / 2) - e.h / 2 - (sy + e.h / 2);
        }
        // Stored under the player's list index, with the formation slot kept in the slot field;
        // the two numbers usually differ.
        MenuCmnTeamMember_PrimPlayer& p = W()->plate[side][i];
        p.plyid = list[i].ply_id;
        p.def = &list[i];
        p.slot = n;
        p.rx = x + area->x;
        p.ry = y + area->y;
        p.x = W()->orgX[side] + p.rx;
        p.y = W()->orgY[side] + p.ry;
    }
}

int MenuCmnTeamMember_GetPointToPlayer(int side, int x, int y, bool bySize) {
    if (W() == nullptr || side < 0 || side > 1) return -1;
    const int w = W()->plateW, h = W()->plateH;
    int best = -1, bestArea = 0;
    for (int i = 0; i < 11; i++) {
        const MenuCmnTeamMember_PrimPlayer& p = W()->plate[side][i];
        if (p.def == nullptr) continue;
        if (!bySize) {
            // The right and bottom edges are outside: a plate at x 100 with width 40 is hit from
            // 100 to 139. Where plates overlap, the lower index wins.
            if (x >= p.x && x < p.x + w && y >= p.y && y < p.y + h) return i;
            continue;
        }
        const int a = overlap(x, x + w, p.x, p.x + w) * overlap(y, y + h, p.y, p.y + h);
        // Picks the plate covered most by a plate-sized box at (x, y). For a 40 by 50 box at x
        // 100, a plate at 120 on the same row shares 20 by 50, or 1000, and beats one at 70 with
        // 500. A tie keeps the lower index, and no contact gives -1.
        if (a > bestArea) best = i, bestArea = a;
    }
    return best;
}

int MenuCmnTeamMember_GetCsrToPlayer(int user, bool bySize) {
    if (W() == nullptr || user < 0 || user > 3) return -1;
    int x = 0, y = 0;
    MenuCsrPointer_GetCsr(user, &x, &y);
    // Only the plates on the user's own side are tested, so SetUserSide decides what a pointer can
    // reach.
    return MenuCmnTeamMember_GetPointToPlayer(W()->user[user].side, UtilityKit::LayoutFromScreenX(x), y, bySize);
}

void MenuCmnTeamMember_SetDispItemEff(bool on) {
    if (W() == nullptr) return;
    W()->flags = on ? W()->flags | kItemEffect : W()->flags & ~kItemEffect;
}

void MenuCmnTeamMember_DrawSupporter() {
    MenuCmnTeamMember_WORK* w = W();
    if (w == nullptr) return;
    // Draws at once whatever the display flags say, so it works even while Draw leaves the
    // supporters out or hides everything.
    for (int r = 0; r < 2; r++) MenuCmnTeamMember_RenderPrimSupporter(&w->supporterPrim[r], w->supporter[r].selected, w->supporter[r].mask);
}

void MenuCmnTeamMember_TexEntrySupporter(int firstPageA, int firstPageB) {
    MenuCmnTeamMember_WORK* w = W();
    if (w == nullptr) return;
    // Faces from an earlier call are released first, since the records below are overwritten and
    // their pages could then no longer be found.
    free_candidate_faces(w);
    const int first[2] = {firstPageA, firstPageB};
    for (int g = 0; g < 2; g++) {
        // a list longer than its own pages would run into the other list's pages
        int max = kCandMax[g];
        // With first pages 200 and 205 the coach list is cut from nine to five faces. The limit
        // applies only when the second range starts after the first.
        if (g == 0 && firstPageB > firstPageA && firstPageB - firstPageA < max) max = firstPageB - firstPageA;
        for (int j = 0; j < max; j++) {
            const int id = GameParam((g == 0 ? kCoachList : kManagerList) + j);
            if (id == 0) break;
            PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(id);
            const int page = first[g] + j;
            if (d == nullptr || d->face_tex <= 0 || page < 1) continue;
            d->serial = page;
            // The face is already on this page, so it is used without being recorded, and
            // free_candidate_faces will not free a texture loaded elsewhere.
            if (TEX_isUse(page) == s32(d->face_tex)) continue;
            TEXLoad(d->face_tex, page);
            w->candPage[g][j] = page;
            w->candLabel[g][j] = d->face_tex;
        }
    }
}

const ITEM_DEF* MenuCmnTeamMember_ItemGetDef(int item) {
    if (item < 0 || item >= app_wk.shop_num[0] || app_wk.shop_sec[0] == nullptr) return nullptr;
    // The result points into the loaded shop table and is not the caller's to free.
    return reinterpret_cast<const ITEM_DEF*>(app_wk.shop_sec[0]) + item;
}

bool MenuCmnTeamMember_ItemIsPossibleUse(int item) {
    const ITEM_DEF* d = MenuCmnTeamMember_ItemGetDef(item);
    // An item's place must be 2 in a room and 1 elsewhere; an unknown item counts as not usable.
    return d != nullptr && d->place == (IsRoom() ? 2 : 1);
}

void MenuCmnTeamMember_RenderPlate(const PLAYER_DEF* def, int x, int y, f32 alpha, bool base, int ot) {
    if (W() == nullptr || def == nullptr) return;
    // An alpha of 1.0 becomes 0x80, the full strength used for plates, and 0.5 becomes 0x40.
    // Anything above is cut to 0x80 so it cannot run over into a larger alpha.
    int a = int(alpha * 128.0f);
    if (a > 0x80) a = 0x80;
    render_plate(def, x, y, a, base, ot);
}

void MenuCmnTeamMember_SetPrimPlayerSub(int side, int index, int x, int y, MenuCmnTeamMember_PrimPlayer* out) {
    if (out == nullptr) return;
    *out = MenuCmnTeamMember_PrimPlayer{0, nullptr, -1, x, y, x, y};
    // The record has been reset by now, so a missing list, a bad index or an empty entry leaves
    // def null and RenderPrimPlayer draws nothing. Here slot holds the list index, not a formation
    // slot.
    PLAYER_DEF* defs = PlyDefSideList(side);
    if (defs == nullptr || index < 0 || index >= MS_PLAYERS || defs[index].ply_id == 0) return;
    out->def = &defs[index];
    out->plyid = defs[index].ply_id;
    out->slot = index;
}

void MenuCmnTeamMember_SetPrimPlayerPos(MenuCmnTeamMember_PrimPlayer* prim, int x, int y) {
    if (prim == nullptr) return;
    // Such a record stands alone without a side origin, so its relative and absolute places are
    // kept equal.
    prim->x = prim->rx = x;
    prim->y = prim->ry = y;
}

void MenuCmnTeamMember_RenderPrimPlayer(const MenuCmnTeamMember_PrimPlayer* prim, f32 alpha) {
    if (prim == nullptr || prim->def == nullptr) return;
    MenuCmnTeamMember_RenderPlate(prim->def, prim->x, prim->y, alpha, true, OT_FACE + 2);
}

void MenuCmnTeamMember_PickupPlayer(int user, int plate, bool on) {
    if (W() == nullptr || user < 0 || user > 3) return;
    // Releasing and an index outside 0 to 10 both store -1, which draw_plates never matches to a
    // plate.
    W()->pickup[user] = on && plate >= 0 && plate < 11 ? plate : -1;
}
