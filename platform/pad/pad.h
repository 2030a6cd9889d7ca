// PAD: the GameCube controller ports of the platform stand-in. No controller is ever plugged in:
// the game's build word leaves the GameCube path unread.
#pragma once
#include "platform/types.h"

constexpr s32 PAD_MAX_CONTROLLERS = 4;
constexpr s8 PAD_ERR_NONE = 0;
constexpr s8 PAD_ERR_NO_CONTROLLER = -1;

// Port bits for PADReset/PADRecalibrate: port 0 is bit 31, port 1 bit 30, ...
constexpr u32 PAD_CHAN0_BIT = 0x80000000u;
constexpr u32 PAD_CHAN1_BIT = 0x40000000u;
constexpr u32 PAD_CHAN2_BIT = 0x20000000u;
constexpr u32 PAD_CHAN3_BIT = 0x10000000u;

enum : u16 {
    PAD_BUTTON_LEFT = 0x0001,
    PAD_BUTTON_RIGHT = 0x0002,
    PAD_BUTTON_DOWN = 0x0004,
    PAD_BUTTON_UP = 0x0008,
    PAD_TRIGGER_Z = 0x0010,
    PAD_TRIGGER_R = 0x0020,
    PAD_TRIGGER_L = 0x0040,
    PAD_BUTTON_A = 0x0100,
    PAD_BUTTON_B = 0x0200,
    PAD_BUTTON_X = 0x0400,
    PAD_BUTTON_Y = 0x0800,
    PAD_BUTTON_START = 0x1000,
};

struct PADStatus {
    u16 button;
    s8 stickX, stickY;
    s8 substickX, substickY;
    u8 triggerLeft, triggerRight;
    u8 analogA, analogB;
    s8 err;
};

BOOL PADInit();
// Fills four statuses; every port reports PAD_ERR_NO_CONTROLLER. Returns the mask of ports read.
u32 PADRead(PADStatus* status);
void PADClamp(PADStatus* status);
BOOL PADReset(u32 mask);
BOOL PADRecalibrate(u32 mask);

// Host side: the last masks handed to PADReset and PADRecalibrate (tests).
u32 PADHostLastResetMask();
u32 PADHostLastRecalibrateMask();
