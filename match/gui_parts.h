// What the GUI frame calls of the in-match components that later work builds (overlays, menus); their placeholders live in match_gui.cpp.
#pragma once
#include "match/gui_settingres.h"
#include "platform/types.h"

class cTASK;
class CSprAnim;

namespace TELOP {
extern cTASK* mpTask;
// The telop player: sprite set 1343 and sprite file 33534, its phase callback's state.
void LoadPlayer();
// Ends the phase telop's slot unless it is idle (slot 2), and marks it idle.
void StopPhase();
}  // namespace TELOP

namespace CUTIN {
void Init();
// Ends the 17 main slots and slot 0 of the overlay player.
void EndSlots();
// Frees the task stacks of Init and forgets the work.
void FreeBuffers();
}  // namespace CUTIN

namespace HELP_GUIDE {
struct WORK {
    cTASK* task;    // capacity 4
    s32 kind;       // the situation, 0..8
    s32 userCount;  // controllers that may open the page
    s32 users[4];   // those on side 0 or 1, in controller order
    s32 userA;      // the taker's (or kicker's) controller, negative none
    s32 userB;      // the keeper's
    u8 shown;       // the page is shown
    u8 open;        // from the press until the page is closed
};
extern WORK* mpWork;
void Task_Help(int phase, void* work);
void Task_Freeze(int phase, void* work);
void Task_Guide(int phase, void* work);
// The controller a guide row shows: userB for a keeper's row, else userA unless it is negative.
int RowController(int row);
void Draw();
}  // namespace HELP_GUIDE

#include "match/gui_gkwaza.h"

namespace GK_AVATAR {
// The button-mashing player: sprite set 1484 and file 33675.
void LoadPlayer();
}  // namespace GK_AVATAR

namespace MATCHUP {
void Init();
// Its task stack, and its three players while it plays.
void Update(int step);
// Frees its task stack and resource object, forgets the work.
void Term();
}  // namespace MATCHUP
