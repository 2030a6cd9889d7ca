// Club room menus: placeholders until the club room menus are built.
#include "clubroom/clubroom.h"

void NSClubroomMenu::MatchEnd() {}
void NSClubroomMenu::RallyInterruptOff() {}
void NSClubroomMenu::RallyInterruptOn(long) {}
int NSClubroomMenu::RallyCanInterrupt(long) { return 0; }
int NSClubroomMenu::RallyIsNextGame() { return 0; }
int NSClubroomMenu::RallyNextGame() { return 0; }
int NSClubroomMenu::RallyIsVictory() { return 0; }
void NSClubroomMenu::RallyGetTrophy() {}
