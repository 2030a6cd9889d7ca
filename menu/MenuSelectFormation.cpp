// Formation selection: stub until the screen exists; the line-up is taken as it stands.
#include "menu/MenuSelectFormation.h"

void SelectFormation_ReassignFormation(int) {}
void SelectFormation_Init(int, int) {}
void SelectFormation_Term() {}
