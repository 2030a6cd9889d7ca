// Club room: placeholders until the club room is built.
#include "clubroom/clubroom.h"

#include <cstring>

#include "app/pad_mem.h"
#include "app/savedata.h"

int NSClubroomResThread::isCanUseHomeButton_BstLoadThread() { return 1; }
CLUBROOM_MAP_LOG clubroom_map_log = {0, 0, 0, 0, -1};
void ClubroomEventManager::setBstStartUpMode(BST_STARTUP mode) { clubroom_map_log.startup = int(mode); }
void ClubroomEventManager::setStartMapType(int type) {
    clubroom_map_log.set_num++;
    clubroom_map_log.type = type;
}
int ClubroomEventManager::getMapLabel() {
    clubroom_map_log.get_num++;
    return clubroom_map_log.label;
}
CLUBROOM_EVENT_LOG clubroom_event_log;
void ClubroomEventManager::addEventPlayerParamFromID(int ply_id, int kind) {
    clubroom_event_log = CLUBROOM_EVENT_LOG{clubroom_event_log.num + 1, ply_id, kind};
}
void mpprg_clubroom(int) {}
void mpprg_clubroom_view(int) {}
void mpprg_clubroomFirstTutorial(int) {}
void mpprg_riverbedFirstTutorial(int) {}

// Placeholders until the club room's data is built: an empty starting team, nothing else kept.
void ClubroomEventManager::initTeamInfoFromData(SV_TEAM_INFO&) {}
void ClubroomEventManager::InitFavoriteData() {}
void ClubroomEventManager::resetSyugyoAll() {}
void ClubroomEventManager::resetBstStartUpMode() {}
void ClubroomEventManager::resetStartMapType() {}
void ClubroomEventManager::resetEventParamAll() {}
void ClubroomEventManager::initEventFlag() {}
void ClubroomEventManager::initEventPlayerParam() {}
void ClubroomEventManager::loadEventData() {}
void ClubroomEventManager::releaseEventData() {}

// Away (1) and back but not collected (2).
bool ClubroomEventManager::isSyugyoLeaveState(int state) { return state == 1 || state == 2; }

void ClubroomActor::release(bool) {
    releaseNum++;
    playerId = 0;
    loading = false;
}
void ClubroomActor::reqReLoad(int player, int uni, int bod, int vflag, int var) {
    reloadNum++;
    playerId = player, uniform = uni, body = bod, variantFlag = vflag, variant = var;
    loading = true;
}
ClubroomManager* ClubroomManager::getInstance() {
    static ClubroomManager manager;
    return &manager;
}
bool ClubroomManager::isAllActorLoaded() {
    bool all = true;
    for (ClubroomActor& a : actor) {
        if (a.loading && !holdLoads) a.loading = false;
        all = all && !a.loading;
    }
    return all;
}

// Slot 0-2 carries that favourite line-up, any other value the current team; the players' move
// settings come from the user's current ones either way.
void SetRimData(SAVEDATA_RIM* rim, int slot) {
    std::memset(static_cast<void*>(rim), 0, sizeof *rim);
    rim->version = SAVEDATA_RIM_VERSION;
    const SV_TEAM_INFO& team = slot >= 0 && slot < SAVEDATA_FAVORITES ? g_Savedata_Usr.favorite[slot].data.team : g_Savedata_Usr.team;
    PADMEM_PackTeam(rim, g_Savedata_Usr, team);
    PADMEM_SetCheck(rim);
}
