// Club room menus: placeholders until the club room menus are built.
#include "clubroom/clubroom.h"

void NSClubroomMenu::MatchEnd() {}
NSClubroomMenu::RALLY_STANDIN NSClubroomMenu::rally_standin;
void NSClubroomMenu::RallyInterruptOff() { rally_standin.interrupt_off_num++; }
void NSClubroomMenu::RallyInterruptOn(long) { rally_standin.interrupt_on_num++; }
int NSClubroomMenu::RallyCanInterrupt(long) { return rally_standin.can_interrupt; }
int NSClubroomMenu::RallyIsNextGame() { return 0; }
int NSClubroomMenu::RallyNextGame() { return 0; }
int NSClubroomMenu::RallyIsVictory() { return 0; }
void NSClubroomMenu::RallyGetTrophy() {}
void NSClubroomMenu::RallyGetLevel(int* stage, int* level) {
    if (stage != nullptr) *stage = 0;
    if (level != nullptr) *level = rally_standin.level;
}
int NSClubroomMenu::RallyIsEasyMode() { return rally_standin.easy; }
int NSClubroomMenu::TokkunGetKind() { return 0; }
int NSClubroomMenu::TokkunGetLevel() { return 0; }

// Stubs until the rally is built: the first rank, the first team.
int NSClubroomMenu::GetRallyRank() { return 0; }
int NSClubroomMenu::GetRallyTeamIndex() { return 1; }
