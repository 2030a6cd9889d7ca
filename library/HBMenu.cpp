// HOME button menu glue.
#include "library/HBMenu.h"

// Placeholder until the menu glue exists: the menu never opens.
void HBMenu_Draw() {}
// Placeholder until the menu glue exists: no menu data is held.
void HBMenu_CleanupData() {}
