// HOME button menu glue: loads the menu's data, opens it on a HOME press when the game allows,
// pauses the game, music, voices and rumble while it is open, feeds it the controllers, draws it and
// turns the choice into a return, a reset or a return to the Wii Menu.
#pragma once
#include "platform/hbm/hbm.h"
#include "platform/os/os.h"
#include "platform/types.h"

extern HBMDataInfo HBInfo;
extern void* HBSEdata;
extern void* HBSEbuff;
extern u32 HBMenuFlag;
extern OSMutex HBMenuMutex;
extern HBMControllerData ControllerData;
extern f32 HBMenuDisableTime;
extern u8 WiiResetFlag;
extern s8 IconAction;
extern f32 IconTimer;
extern f32 IconAlpha;

int HBMenu_InitData();
void HBMenu_Draw();
void HBMenu_DisableIconDraw();
int calcDigitalCursorPos(u32 buttons, Vec2* pos);
void HBMenu_CleanupData();
