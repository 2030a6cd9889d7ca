// Formation selection of the team-setting screens and the line-up operations they share.
#pragma once

// Moves the side onto another formation: every starter keeps the slot index he stood on and takes
// that slot's code in the new formation.
void SelectFormation_ChangeFormation(int side, int formationId);
// Repairs a line-up whose codes do not fit its formation: starters on a code of the formation keep
// it (in list order), the others take the empty slots' codes in order. Returns 11.
int SelectFormation_ReassignFormation(int side);
void SelectFormation_Init(int user, int side);
void SelectFormation_Term();
// The list screen's step on the host's stack (work: the host's cTASK) and its result.
void SelectFormation_MainTask(int phase, void* hostTask);
int SelectFormation_GetSelectFormID();
