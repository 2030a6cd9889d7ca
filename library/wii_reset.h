// Power, reset, Wii Menu and data-manager requests and the one way out of the game.
#pragma once
#include "platform/types.h"

// Request bits of wiiwk.reset_req.
enum : u8 {
    WII_REQ_POWER = 0x1,
    WII_REQ_RESET = 0x2,
    WII_REQ_MENU = 0x8,
    WII_REQ_DATAMGR = 0x10,
    WII_REQ_HOLD = 0x80,  // exits are held off
    WII_REQ_ANY = 0x1F,
};

// Exit kinds of wiiExit.
enum {
    WII_EXIT_POWER = 1,
    WII_EXIT_RESET = 2,
    WII_EXIT_MENU = 3,
    WII_EXIT_DATAMGR = 4,
};

void power_cb_func();
void reset_cb_func();
void wiiGotoDataManager();
void wiiResetEnable(bool enable);
int wiiCheckReqReset();
void wiiResetChk();
[[noreturn]] void wiiExit(int kind, int homeOpen = 0);
