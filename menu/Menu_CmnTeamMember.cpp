// The team-member panel: users, their sides and rollovers, the coach and manager plates.
#include "menu/Menu_CmnTeamMember.h"

#include <cstring>

#include "app/file.h"
#include "app/work.h"
#include "match/PlayerDef.h"
#include "ui/MenuCsrPointer.h"
#include "ui/UtilityKit.h"

MenuCmnTeamMember_WORK* gpMenuCmnTeamMember_Work = nullptr;

namespace {
MenuCmnTeamMember_WORK* W() { return gpMenuCmnTeamMember_Work; }
constexpr u32 kItemEffect = 0x0020;
constexpr u32 kPlacedMark = 0x80000000u;

int overlap(int a0, int a1, int b0, int b1) {
    const int lo = a0 > b0 ? a0 : b0, hi = a1 < b1 ? a1 : b1;
    return hi > lo ? hi - lo : 0;
}
}  // namespace

void MenuCmnTeamMember_Init(int side) {
    auto* w = static_cast<MenuCmnTeamMember_WORK*>(MEMAlloc(sizeof(MenuCmnTeamMember_WORK), 8, MEMAREA_GWORK, 26));
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    gpMenuCmnTeamMember_Work = w;
    w->side = side;
    for (int u = 0; u < 4; u++) {
        w->user[u].side = side;
        w->user[u].rollover = -1;
        w->user[u].accessFlag = MenuCmnTeamMember_GetUserToAccessFlag(u);
    }
    w->supporter[0].selected = w->supporter[1].selected = -1;
    for (auto& side_plates : w->plate)
        for (MenuCmnTeamMember_PrimPlayer& p : side_plates) p.slot = -1;
}

void MenuCmnTeamMember_Term() {
    if (W() == nullptr) return;
    MEMFree(W());
    gpMenuCmnTeamMember_Work = nullptr;
}

// Plates, status windows and pointer processing come with the panel's drawing; until then the
// panel only keeps its users.
void MenuCmnTeamMember_Exec(u32 mask) {
    if (W() == nullptr) return;
    W()->flags = (W()->flags & 0x8620) | mask;
}

void MenuCmnTeamMember_Draw() {}

void MenuCmnTeamMember_SetUserSide(int user, int side) {
    if (W() != nullptr && user >= 0 && user < 4) W()->user[user].side = side;
}

int MenuCmnTeamMember_GetUserSide(int user) { return W() != nullptr && user >= 0 && user < 4 ? W()->user[user].side : -1; }

u16 MenuCmnTeamMember_GetUserToAccessFlag(int user) { return user >= 0 && user < 4 ? u16(2 << user) : 0; }

void MenuCmnTeamMember_SelectSupporter(int role, int user) {
    if (W() != nullptr && (role == 0 || role == 1)) W()->supporter[role].selected = user;
}

void MenuCmnTeamMember_SetMaskSupporter(int role, bool on) {
    if (W() != nullptr && (role == 0 || role == 1)) W()->supporter[role].mask = on;
}

void MenuCmnTeamMember_SetRolloverCB(bool (*set)(int, int, int, int, bool), void (*res)(int, int)) {
    if (W() == nullptr) return;
    W()->setRolloverCB = set;
    W()->resRolloverCB = res;
}

// Stub until the plates are built: no plate is placed.
void MenuCmnTeamMember_SetPrimPlayer(int, bool, STRUC_LAYOUT*, STRUC_LAYOUT*, STRUC_LAYOUT*, STRUC_LAYOUT*,
                                     MenuCmnTeamMember_PrimPlayerPrim*, bool) {}

void MenuCmnTeamMember_PlacePlates(int side, const s32 codes[11], const STRUC_LAYOUT* slots, const STRUC_LAYOUT* area,
                                   bool flip) {
    PLAYER_DEF* list = PlyDefSideList(side);
    if (W() == nullptr || list == nullptr) return;
    for (int i = 0; i < 11; i++) list[i].flags = u32(list[i].flags) & ~kPlacedMark;
    const int W2 = area->w, H2 = area->h;
    for (int n = 0; n < 11; n++) {
        int i = 0;
        while (i < 11 && ((u32(list[i].flags) & kPlacedMark) || list[i].position != codes[n])) i++;
        if (i == 11) continue;  // nobody plays this code: the slot stays empty
        list[i].flags = u32(list[i].flags) | kPlacedMark;
        const STRUC_LAYOUT& e = slots[n];
        int x = e.x, y = e.y;
        if (flip) {
            x = 2 * W2 - e.w - e.x;
            y = 2 * (H2 / 2) - e.h / 2 - (e.y + e.h / 2);
        }
        MenuCmnTeamMember_PrimPlayer& p = W()->plate[side][i];
        p.plyid = list[i].ply_id;
        p.def = &list[i];
        p.slot = n;
        p.x = x + area->x;
        p.y = y + area->y;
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
            if (x >= p.x && x < p.x + w && y >= p.y && y < p.y + h) return i;
            continue;
        }
        const int a = overlap(x, x + w, p.x, p.x + w) * overlap(y, y + h, p.y, p.y + h);
        if (a > bestArea) best = i, bestArea = a;
    }
    return best;
}

int MenuCmnTeamMember_GetCsrToPlayer(int user, bool bySize) {
    if (W() == nullptr || user < 0 || user > 3) return -1;
    int x = 0, y = 0;
    MenuCsrPointer_GetCsr(user, &x, &y);
    return MenuCmnTeamMember_GetPointToPlayer(W()->user[user].side, x + UtilityKit::getScreenWide43AutoOffSet(), y, bySize);
}

void MenuCmnTeamMember_SetDispItemEff(bool on) {
    if (W() == nullptr) return;
    W()->flags = on ? W()->flags | kItemEffect : W()->flags & ~kItemEffect;
}
