// Team management menu services in their least form until the team-setting menus exist: no side
// uses saved players, no move set is changed, no slot chooses a coach or manager, and the
// in-match work needs nothing.
#include "menu/MenuTeamSetting.h"

#include "app/task.h"
#include "match/MatchSetting.h"
#include "menu/MenuGameSetting.h"
#include "ui/MenuWork.h"

bool MenuCmnTeamMember_ChkUseFromSavedata(int) { return false; }
void MenuCmnTeamMember_UpdateWazaSet(int) {}
// The side's own choice stands when a slot asks.
int MenuTeamSettingM_GetSelectedKantoku(int side) { return match_setting.team[side].coach_id; }
int MenuTeamSettingM_GetSelectedManager(int side) { return match_setting.team[side].manager_id; }
bool MenuTeamSettingM_IsSelectKantoku(int) { return false; }
bool MenuTeamSettingM_IsSelectManager(int) { return false; }
void MenuTeamSettingM_Match_Init() {}
void MenuTeamSettingM_Match_Term_All() {}
// The in-match team-setting screen: nothing to load, prepare or release, and no member changes.
void MenuTeamSettingM_BeforeResult() {}
int MenuTeamSettingM_GetChangeMember(int, int*, int*) { return 0; }
void MenuTeamSettingM_Match_Restart() {}
void MenuTeamSettingM_Match_Term() {}

void MenuTeamSettingM_TaskStart(_stMenuWork* work) { MenuGameSetting_PushDecided(work); }
