// Replaced when the match menu lands: until then it ends with the result its script sets.
#include "wifi/wifi_screens.h"

namespace WIFI_MATCHMENU {
void Init() {}
void Exec() {}
void Draw() {}
void Term() {}
void Task_Main(int phase, void* work) { wifi_screen_standin_task(4, phase, work); }
int GetCursor() { return wifi_screen_standin().match_choice; }
}  // namespace WIFI_MATCHMENU
