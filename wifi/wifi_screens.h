// The online menus' screens as the menus' program sees them: each has its Init, Exec, Draw and
// Term for the screen tables and a main step pushed on the menus' task stack (that stack as work).
#pragma once

#define WIFI_SCREEN_DECL(NS)                 \
    namespace NS {                           \
    void Init();                             \
    void Exec();                             \
    void Draw();                             \
    void Term();                             \
    void Task_Main(int phase, void* work);   \
    }

WIFI_SCREEN_DECL(WIFI_NICKNAME)
WIFI_SCREEN_DECL(WIFI_FRIENDCODE)
WIFI_SCREEN_DECL(WIFI_TOPMENU)
WIFI_SCREEN_DECL(WIFI_MATCHMENU)
WIFI_SCREEN_DECL(WIFI_ENTRY)
WIFI_SCREEN_DECL(WIFI_STADIUM)
WIFI_SCREEN_DECL(WIFI_FRIENDLIST)
WIFI_SCREEN_DECL(WIFI_FRIENDSELECT)
WIFI_SCREEN_DECL(WIFI_RANKINGLIST)
WIFI_SCREEN_DECL(WIFI_MYRECORD)
#undef WIFI_SCREEN_DECL

namespace WIFI_TOPMENU {
// The choice the player left the top menu with: 0 ranking, 1 match, 2 friend list.
int GetCursor();
}
namespace WIFI_MATCHMENU {
// 0 against anybody, 1 against a friend.
int GetCursor();
}
namespace WIFI_RANKINGLIST {
// The question before the ranking list is fetched.
void Task_Confirm(int phase, void* work);
}

// The screens still to come play from this script: each ends after `frames` frames with the
// result of its id (1 next, -1 back). Every start of a screen is counted in `opened`, by screen id.
struct WIFI_SCREEN_STANDIN {
    int result[15] = {0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1};
    int frames = 1;
    int opened[15] = {};
};
WIFI_SCREEN_STANDIN& wifi_screen_standin();
// The step of a screen still to come (work: the menus' task stack).
void wifi_screen_standin_task(int screen, int phase, void* work);
