// Caravan mode: placeholders until the caravan is built.
#include "caravan/caravan.h"

namespace {
s8 caravan_winlose;
}
void MenuCaravan_SetWinLose(s8 result) { caravan_winlose = result; }
s8 MenuCaravan_GetWinLose() { return caravan_winlose; }
int MenuCaravan_IsStaffRoll() { return 0; }
void mpprg_caravan(int) {}

namespace {
CARAVAN_DATA caravan_data;
}
CARAVAN_DATA* MenuCaravan_GetCaravanData() { return &caravan_data; }
