// Team management menu services the match core calls: the sides' saved players and move sets,
// the coach and manager a controller slot chose, and the in-match team-setting work.
#pragma once

bool MenuCmnTeamMember_ChkUseFromSavedata(int side);
void MenuCmnTeamMember_UpdateWazaSet(int side);
int MenuTeamSettingM_GetSelectedKantoku(int side);
int MenuTeamSettingM_GetSelectedManager(int side);
bool MenuTeamSettingM_IsSelectKantoku(int slot);
bool MenuTeamSettingM_IsSelectManager(int slot);
void MenuTeamSettingM_Match_Init();
void MenuTeamSettingM_Match_Term_All();
// The in-match team-setting screen's background load (run on the shared loader thread), its
// preparation before the result screen, the member changes made on it (at most five; ids out and
// in) and the release of what the load made.
void MenuTeamSettingM_BeforeResult();
int MenuTeamSettingM_GetChangeMember(int side, int* outIds, int* inIds);
void MenuTeamSettingM_Match_Restart();
void MenuTeamSettingM_Match_Term();

// The team setting screens of the exhibition chain: the one-sided hub and the two-side split screen.
struct _stMenuWork;
void MenuTeamSettingS_TaskStart(_stMenuWork* work);
void MenuTeamSettingM_TaskStart(_stMenuWork* work);
