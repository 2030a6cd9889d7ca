// Club room: placeholders until the club room is built.
#include "clubroom/clubroom.h"

int NSClubroomResThread::isCanUseHomeButton_BstLoadThread() { return 1; }
void ClubroomEventManager::setBstStartUpMode(BST_STARTUP) {}
void ClubroomEventManager::setStartMapType(int) {}
int ClubroomEventManager::getMapLabel() { return 0; }
void mpprg_clubroom(int) {}
void mpprg_clubroom_view(int) {}
void mpprg_clubroomFirstTutorial(int) {}
void mpprg_riverbedFirstTutorial(int) {}
