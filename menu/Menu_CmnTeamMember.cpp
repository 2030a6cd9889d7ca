// The team-member panel: users, their sides and rollovers, the coach and manager plates.
#include "menu/Menu_CmnTeamMember.h"

#include <cstring>

#include "app/work.h"

MenuCmnTeamMember_WORK* gpMenuCmnTeamMember_Work = nullptr;

namespace {
MenuCmnTeamMember_WORK* W() { return gpMenuCmnTeamMember_Work; }
constexpr u32 kItemEffect = 0x0020;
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

// Stub until the plates are built: no plate is under any cursor.
int MenuCmnTeamMember_GetCsrToPlayer(int, bool) { return -1; }

void MenuCmnTeamMember_SetDispItemEff(bool on) {
    if (W() == nullptr) return;
    W()->flags = on ? W()->flags | kItemEffect : W()->flags & ~kItemEffect;
}
