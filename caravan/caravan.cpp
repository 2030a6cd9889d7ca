// Caravan mode: placeholders until the caravan is built.
#include "caravan/caravan.h"

void MenuCaravan_SetWinLose(s8) {}
int MenuCaravan_IsStaffRoll() { return 0; }
void mpprg_caravan(int) {}

namespace {
CARAVAN_DATA caravan_data;
}
CARAVAN_DATA* MenuCaravan_GetCaravanData() { return &caravan_data; }
