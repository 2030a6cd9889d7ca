// Replaced when the online screens land (their owners delete this file with the last of them): the
// script the screens still to come play from.
#include "app/task.h"
#include "wifi/MenuWiFi.h"
#include "wifi/wifi.h"
#include "wifi/wifi_screens.h"

WIFI_SCREEN_STANDIN& wifi_screen_standin() {
    static WIFI_SCREEN_STANDIN s;
    return s;
}

void wifi_screen_standin_task(int screen, int phase, void* work) {
    MenuWiFi_WORK* w = gpMenuWiFi_Work;
    cTASK* t = static_cast<cTASK*>(work);
    WIFI_SCREEN_STANDIN& s = wifi_screen_standin();
    if (phase == TASK_PHASE_START) {
        if (w) w->flag &= ~(MWF_NEXT | MWF_BACK), w->screen = s8(screen);
        s.opened[screen]++;
    }
    if (phase != TASK_PHASE_EXEC || t->entries[t->top].runs < s.frames) return;
    t->Pop(false);
    MenuWiFi_SetResult(s.result[screen]);
}
