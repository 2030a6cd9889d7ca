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

struct MenuCmnTeamMember_WORK {
    s32 side;
    MenuCmnTeamMember_USER user[4];
    MenuCmnTeamMember_SUPPORTER supporter[2];
    u32 flags;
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
void MenuCmnTeamMember_SetDispItemEff(bool on);
