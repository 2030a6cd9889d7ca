// Caravan mode: placeholders until the caravan is built.
#include "caravan/caravan.h"

void MenuCaravan_SetWinLose(s8) {}
int MenuCaravan_IsStaffRoll() { return 0; }
void mpprg_caravan(int) {}
