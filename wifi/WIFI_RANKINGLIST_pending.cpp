// Replaced when the ranking list lands: until then it ends with the result its script sets.
#include "wifi/wifi_screens.h"

namespace WIFI_RANKINGLIST {
void Init() {}
void Exec() {}
void Draw() {}
void Term() {}
void Task_Main(int phase, void* work) { wifi_screen_standin_task(13, phase, work); }
void Task_Confirm(int phase, void* work) { wifi_screen_standin_task(13, phase, work); }
}  // namespace WIFI_RANKINGLIST
