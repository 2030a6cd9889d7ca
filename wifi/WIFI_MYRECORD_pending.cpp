// Replaced when the own record screen lands: until then it ends with the result its script sets.
#include "wifi/wifi_screens.h"

namespace WIFI_MYRECORD {
void Init() {}
void Exec() {}
void Draw() {}
void Term() {}
void Task_Main(int phase, void* work) { wifi_screen_standin_task(14, phase, work); }
}  // namespace WIFI_MYRECORD
