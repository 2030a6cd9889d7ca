// Club room and club room menu services the application core calls.
#pragma once

namespace NSClubroomResThread {
int isCanUseHomeButton_BstLoadThread();
}

enum BST_STARTUP { BST_STARTUP_0 = 0, BST_STARTUP_1 = 1 };

class ClubroomEventManager {
public:
    static void setBstStartUpMode(BST_STARTUP mode);
    static void setStartMapType(int type);
    static int getMapLabel();
};

namespace NSClubroomMenu {
void MatchEnd();
void RallyInterruptOff();
void RallyInterruptOn(long n);
int RallyCanInterrupt(long n);
int RallyIsNextGame();
int RallyNextGame();
int RallyIsVictory();
void RallyGetTrophy();
}

void mpprg_clubroom(int step);
void mpprg_clubroom_view(int step);
void mpprg_clubroomFirstTutorial(int step);
void mpprg_riverbedFirstTutorial(int step);
