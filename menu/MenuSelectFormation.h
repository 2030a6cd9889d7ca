// Formation selection of the team-setting screens.
#pragma once

void SelectFormation_ReassignFormation(int side);
void SelectFormation_Init(int user, int side);
void SelectFormation_Term();
