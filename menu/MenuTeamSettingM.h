// The two-side team setting: both sides set up their teams on one split screen, before an
// exhibition match with users on both sides, at half time and on the match's team-setting short
// cut (the match variant, run by the result screen).
#pragma once
#include "platform/types.h"

class cTASK;

constexpr int TSM_MEMBERS = 16;
constexpr int TSM_CHANGE_MAX = 5;

struct MenuTeamSettingM_SIDE {
    s32 memberCount;
    s32 memberIds[TSM_MEMBERS];  // the side's players when the screen opened
};

struct MenuTeamSettingM_WORK {
    MenuTeamSettingM_SIDE side[2];
    u32 flags;
};

enum : u32 {
    TSM_FLAG_SIDES = 0x2000,     // per-side data are set up
    TSM_FLAG_HALFTIME = 0x4000,
    TSM_FLAG_MATCH = 0x8000,     // the match variant
};

extern MenuTeamSettingM_WORK* gpTeamSettingM_Work;

// Steps the result screen pushes on its task stack (work: that stack).
void MenuTeamSettingM_SetHalftime(int phase, void* work);
void MenuTeamSettingM_Start(int phase, void* work);
void MenuTeamSettingM_MainTask(int phase, void* work);
void MenuTeamSettingM_Out(int phase, void* work);
// The screen's frame and drawing while the result screen hands it the frame.
void MenuTeamSettingM_Exec();
void MenuTeamSettingM_Draw();
// Opening the match variant: the users' roles and plates.
void MenuTeamSettingM_Recovery();
// Rebuilds the side's member list from its player definitions (no empty slots, no supporters).
void MenuTeamSettingM_SetMemberList(int side);
// The players who left the side's first 11 and those who came in since the list was made, in slot
// order (at most five each); returns the number that came in.
int MenuTeamSettingM_GetChangeMember(int side, int* outIds, int* inIds);
