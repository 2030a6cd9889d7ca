// The emblem change task: not built yet; it ends at once (replaced when it lands).
#include "clubroom/clubroom_menu_team.h"

void NSClubroomMenu::BstCEmbTask_Init(int, short) {}
void NSClubroomMenu::BstCEmbTask_RegistLoad() {}
void NSClubroomMenu::BstCEmbTask_PreExec() {}
void NSClubroomMenu::BstCEmbTask_Start() {}
int NSClubroomMenu::BstCEmbTask_Exec() { return 0; }
void NSClubroomMenu::BstCEmbTask_Draw() {}
void NSClubroomMenu::BstCEmbTask_Term() {}
