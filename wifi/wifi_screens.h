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

