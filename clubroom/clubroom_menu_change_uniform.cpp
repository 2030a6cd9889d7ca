// The uniform change task: not built yet; it ends at once (replaced when it lands).
#include "clubroom/clubroom_menu_team.h"

void NSClubroomMenu::BstCufTask_Init(short) {}
void NSClubroomMenu::BstCufTask_RegistLoad() {}
void NSClubroomMenu::BstCufTask_PreExec() {}
void NSClubroomMenu::BstCufTask_Start(int, int) {}
int NSClubroomMenu::BstCufTask_Exec() { return 0; }
void NSClubroomMenu::BstCufTask_Draw() {}
void NSClubroomMenu::BstCufTask_Term() {}
