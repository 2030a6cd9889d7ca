// The match menu: against anybody or against a friend, chosen after the stadium.
#pragma once
#include "app/task.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

namespace WIFI_MATCHMENU {

enum { CURSOR_ANYBODY = 0, CURSOR_FRIEND = 1 };

struct WORK {
    cTASK task;
    CSprAnim spr;  // 0 panel in, 1 panel out, 2 and 3 the plates, 4 and 5 the plates highlighted
    s8 cursor;
};
extern WORK* mpMenu_MatchMenu_Work;

void Task_In(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_Out(int phase, void* work);

}  // namespace WIFI_MATCHMENU
