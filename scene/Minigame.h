// The mini-game program: the chain of sub-menus in front of the training mini-games (mode select,
// team select, character select, game select); the sub-menus report through Minigame_SetResult.
#pragma once
#include "platform/types.h"
#include "app/task.h"

struct _stMenuWork;

extern _stMenuWork* gpMinigame_Work;
// Three bytes of the library's state that the flow sets to 64 before character select (kept here
// until the library's state record has them).
extern u8 g_MinigameLibBytes[3];

// As the exhibition's: the code the sub-menu leaves, and the resume flag cleared by the read.
void Minigame_SetResult(signed char code);
int Minigame_IsRecover();
// The code last reported (tests read it).
signed char Minigame_GetResult();

namespace MINIGAME {
// The sub-menus the chain starts; tests put scripted ones in.
struct SUBMENU {
    void (*mode_select)(_stMenuWork*);
    void (*team_select)(_stMenuWork*);
    void (*character_select)(_stMenuWork*);
    void (*game_select)(_stMenuWork*);
};
extern SUBMENU g_SubMenu;
void ResetSubMenus();

void thDataLoad();
void mpTOPLOOP();
void task_ResultModeSelect(int phase, void* work);
void task_ResultTeamSelect(int phase, void* work);
void task_ResultCharacterSelect(int phase, void* work);
void task_ResultGameSelect(int phase, void* work);
void task_BackMainMenu(int phase, void* work);
}  // namespace MINIGAME
