// Penalty kicker order menu: before the first kick of a shoot-out each side orders its eleven
// kickers and chooses which of its controllers plays each kick. Both sides edit at once, each on
// its own task stack; a side without controllers is ready at once with the default order.
#pragma once

#include "platform/types.h"

class cTASK;
class cPopup;

constexpr int PK_KICKERS = 11;

struct PK_KICKER_SIDE {
    cTASK* pTask;          // the side's steps, capacity 8
    s32 nFirstUser;        // the side's lowest controller number (4 when none)
    s32 nUserNum;          // 0-4
    s32 anUser[4];         // the side's controller numbers, ascending
    s32 nPending;          // a change animation to finish (0 previous, 1 next), -1 none
    s8 cCursor;            // order position 0-10
    s8 cSource;            // position picked for an exchange, -1 none
    s8 acUser[PK_KICKERS]; // per position: index into anUser of the controller that kicks
    s8 acOrder[PK_KICKERS];// per position: index into the side's PLAYER_DEF list of the kicker
    s8 cOpUser;            // the controller editing the side now
    u8 bReady;
    u8 bReadyShown;
};

struct PK_KICKER_WORK {
    cTASK* pTask;          // the menu's steps, capacity 8
    cPopup* pPopup;        // the start question
    s32 nMainUser;         // the lowest controller that plays for either side (4 when none)
    PK_KICKER_SIDE side[2];
    s32 nTimer;            // frame-step units the running animation has left
    u8 uFlags;             // bit 0 running, bit 2 the start question is open
};

enum : u8 { PK_KICKER_RUNNING = 0x1, PK_KICKER_ASKING = 0x4 };

void MenuPKKickerSelect_Init();
// 1 while the menu runs.
int MenuPKKickerSelect_Exec();
void MenuPKKickerSelect_Draw();
void MenuPKKickerSelect_Term();
// The index into the side's PLAYER_DEF list of the n-th kicker.
int MenuPKKickerSelect_GetKickerToPlyID(int side, int n);
// The controller that plays the n-th kick.
int MenuPKKickerSelect_GetKickerToUser(int side, int n);
// The menu's work, null when none (tests and the shoot-out's drawing).
PK_KICKER_WORK* MenuPKKickerSelect_GetWork();
