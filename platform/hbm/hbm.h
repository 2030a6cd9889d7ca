// HOME button menu stand-in: a small overlay of our own with three choices (return to the game,
// Wii Menu, reset) and a cursor per controller, drawn through GX. Its layout file is a text of our
// own (FORMAT below); the menu's sounds are accepted and not played.
//
// Layout file: the line "KHBM 1", then four lines: the title and the labels of the return,
// Wii Menu and reset choices (ASCII letters, digits, spaces and '-'). The layout buffer holds the
// file followed by a zero byte; the text is read no further than that zero.
#pragma once
#include "platform/mem/mem.h"
#include "platform/mtx/mtx.h"
#include "platform/types.h"
#include "platform/wpad/kpad.h"

struct Vec2 {
    f32 x, y;
};

struct HBMDataInfo {
    void* layoutBuf;
    void* spkSeBuf;
    void* msgBuf;
    void* configBuf;
    void* mem;
    void* sound_callback;
    int backFlag;
    int region;
    int cursor;
    int messageFlag;
    u32 configBufSize;
    u32 memSize;
    f32 frameDelta;
    Vec2 adjust;
    MEMAllocator* pAllocator;
};

enum { HBM_DEVTYPE_WIIREMOTE = 0, HBM_DEVTYPE_NUNCHUK = 1, HBM_DEVTYPE_CLASSIC = 2 };

struct HBMKPadData {
    KPADStatus* kpad;   // null: no usable controller
    Vec2 pos;           // cursor, -1..1 (x up to the adjust width), y down
    u32 use_devtype;
};

struct HBMControllerData {
    HBMKPadData wiiCon[4];
};

enum HBMSelectBtnNum {
    HBM_SELECT_NULL = -1,
    HBM_SELECT_HOMEBTN = 0,  // back to the game
    HBM_SELECT_BTN1 = 1,     // Wii Menu
    HBM_SELECT_BTN2 = 2,     // reset
};

// false when the layout is not ours
bool HBMCreate(const HBMDataInfo* info);
void HBMDelete();
void HBMInit();
void HBMSetAdjustFlag(int flag);
HBMSelectBtnNum HBMCalc(const HBMControllerData* ctrl);
void HBMDraw();
bool HBMCreateSound(void* soundData, void* memBuf, u32 memSize);
void HBMDeleteSound();
void HBMUpdateSound();

// Tests: whether the menu exists, and the choice under the cursor of a controller (-1 none).
bool HBMHostIsCreated();
int HBMHostHover(int chan);
