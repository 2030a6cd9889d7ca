// The exhibition program: the chain of sub-menus that prepares a match (pairing, team select, team
// setting, match rules) and hands on to the versus screen. Tournament, club-room, rally and caravan
// matches enter it by program id; the sub-menus report through Exhibition_SetResult.
#pragma once
#include "platform/types.h"

struct _stMenuWork;

extern _stMenuWork* gpExhibition_Work;

// Result codes the sub-menus report.
enum {
    EXHIBITION_BACK = -1,
    EXHIBITION_DECIDED = 1,
    EXHIBITION_ONE_SIDED = 27,  // team select: at most one side has a controller
    EXHIBITION_TWO_SIDED = 28,  // team select: both sides have controllers
};
// Flow flag: the two-sided team setting is in use (else the one-sided one).
constexpr u32 EXHIBITION_FLOW_TWO_SIDED = 0x4;

void Exhibition_SetResult(signed char code);
// The resume flag, cleared by the read; 0 without the program's work.
int Exhibition_IsRecover();

namespace EXHIBITION {
// The sub-menus the chain starts; tests put scripted ones in.
struct SUBMENU {
    void (*pairing)(_stMenuWork*);
    void (*team_select)(_stMenuWork*);
    void (*team_setting_s)(_stMenuWork*);
    void (*team_setting_m)(_stMenuWork*);
    void (*game_setting)(_stMenuWork*);
};
extern SUBMENU g_SubMenu;
// Back to the built sub-menus.
void ResetSubMenus();

void thDataLoad();
void setup_bst();
void reinit_ctrance();
void mpTOPLOOP();
void task_ResultPairing(int phase, void* work);
void task_ResultTeamSelect(int phase, void* work);
void task_ResultTeamSetting(int phase, void* work);
void task_ResultGameSetting(int phase, void* work);
void task_BackMainMenu(int phase, void* work);
void task_BackTournament(int phase, void* work);
}  // namespace EXHIBITION
