// Replaced when the friend code screen lands: until then it ends with the result its script sets.
#include "wifi/wifi_screens.h"

namespace WIFI_FRIENDCODE {
void Init() {}
void Exec() {}
void Draw() {}
void Term() {}
void Task_Main(int phase, void* work) { wifi_screen_standin_task(2, phase, work); }
}  // namespace WIFI_FRIENDCODE
