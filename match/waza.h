// Special-move and goal cut-scene services the application hooks call every frame.
#pragma once

void WAZRegistExec();
void WAZCamCustm();
void GoalDirect_RegistExec();
// Whether a move is a fusion move.
int WAZIsCorvalen(int move);
// Program-change clean-up of the match interface and the special-move memory.
void match_gui_term(int);
void WAZMemCleanup();
