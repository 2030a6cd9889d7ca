// Club room: placeholders until the club room is built.
#include "clubroom/clubroom.h"

void mpprg_clubroom(int) {}
void mpprg_clubroom_view(int) {}
void mpprg_clubroomFirstTutorial(int) {}
void mpprg_riverbedFirstTutorial(int) {}

void SetRimData(SAVEDATA_RIM*, int) {}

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
