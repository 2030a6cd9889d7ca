// Special-move and goal cut-scene services the application hooks call every frame.
#pragma once

void WAZRegistExec();
void WAZCamCustm();
void GoalDirect_RegistExec();
// Whether a move is a fusion move.
int WAZIsCorvalen(int move);
