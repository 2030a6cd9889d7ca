// The team-member panel shared by the team-setting screens: per-user sides and pointer rollovers,
// the coach and manager plates with their users and masks, the side's player plates.
#pragma once
#include "platform/types.h"

struct STRUC_LAYOUT;
struct MenuCmnTeamMember_PrimPlayerPrim;

struct MenuCmnTeamMember_USER {
    s32 side;
    s32 rollover;
    u16 accessFlag;
};

struct MenuCmnTeamMember_SUPPORTER {
    s32 selected;  // user on the plate, -1 (or 4) none
    bool mask;
};

struct PLAYER_DEF;

// One player's plate: which player, in which formation slot, and the corner of its face rectangle.
struct MenuCmnTeamMember_PrimPlayer {
    s32 plyid;
    PLAYER_DEF* def;
    s32 slot;  // -1 not placed
    s32 x, y;
};

struct MenuCmnTeamMember_WORK {
    s32 side;
    MenuCmnTeamMember_USER user[4];
    MenuCmnTeamMember_SUPPORTER supporter[2];
    u32 flags;
    MenuCmnTeamMember_PrimPlayer plate[2][11];
    s32 plateW, plateH;  // a plate's hit rectangle (icon-set entry 0)
    bool (*setRolloverCB)(int user, int x, int y, int index, bool changed);
    void (*resRolloverCB)(int user, int rollover);
};

extern MenuCmnTeamMember_WORK* gpMenuCmnTeamMember_Work;

void MenuCmnTeamMember_Init(int side);
void MenuCmnTeamMember_Term();
void MenuCmnTeamMember_Exec(u32 mask);
void MenuCmnTeamMember_Draw();
void MenuCmnTeamMember_SetUserSide(int user, int side);
int MenuCmnTeamMember_GetUserSide(int user);
u16 MenuCmnTeamMember_GetUserToAccessFlag(int user);
void MenuCmnTeamMember_SelectSupporter(int role, int user);
void MenuCmnTeamMember_SetMaskSupporter(int role, bool on);
void MenuCmnTeamMember_SetRolloverCB(bool (*set)(int, int, int, int, bool), void (*res)(int, int));
void MenuCmnTeamMember_SetPrimPlayer(int side, bool lit, STRUC_LAYOUT* faceUV, STRUC_LAYOUT* frameUV,
                                     STRUC_LAYOUT* baseUV, STRUC_LAYOUT* iconUV, MenuCmnTeamMember_PrimPlayerPrim* out,
                                     bool placeAll);
int MenuCmnTeamMember_GetCsrToPlayer(int user, bool bySize);
// Places the side's players on a formation's slots (x, y, w, h of each slot entry inside the area
// entry), mirrored for the far side with `flip`.
void MenuCmnTeamMember_PlacePlates(int side, const s32 codes[11], const STRUC_LAYOUT* slots, const STRUC_LAYOUT* area,
                                   bool flip);
// The plate of `side` under a point of the 852-pixel layout space (or, by size, overlapped most by a
// plate-sized rectangle there); -1 none.
int MenuCmnTeamMember_GetPointToPlayer(int side, int x, int y, bool bySize);
void MenuCmnTeamMember_SetDispItemEff(bool on);
