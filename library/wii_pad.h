// Controllers into pad records: Wii Remotes (KPAD/WPAD), GameCube ports (PAD), rumble, speakers.
#pragma once
#include "platform/pad/pad.h"
#include "platform/types.h"
#include "platform/wpad/kpad.h"

void wiiConInit();
u32 wiiConInput(int chan);
void wiiConRead(int chan);
void gcPadRead();
void wiiMakePadDataGC(int port, const PADStatus* status);
int wiiConGetStat(int chan);       // 0 not connected, 1 connected, -1 connected with low battery
int wiiConGetExtension(int chan);  // 0 none, 1 Nunchuk, 2 Classic Controller, -1 other or unknown
int wiiPadControlDpd(int chan, int on);
void wiiVibAllStop();
void wp_hbm_end();

void wp_ConnectCB(s32 chan, s32 reason);
void wp_ExtensionCB(s32 chan, s32 type);
void wpad_info_cb(s32 chan, s32 result);
void speakerSetupCallback(s32 chan, s32 result);
void speakerShutdownCallback(s32 chan, s32 result);

// Module state, per Wii Remote channel.
extern KPADStatus kpad[4];
extern s8 connectf[4];
extern s8 lowbat[4];
extern s8 extension_typ[4];
extern WPADInfo wpadinfo[4];
extern s32 wpadinfo_res[4];
extern s32 info_vint_cnt[4];
extern u32 las_vint_cnt[4];
extern u32 wvib_ctrl[4];
extern s8 speakerSetupCallback_err[4];
extern s8 speakerShutdownCallback_err[4];

// Back to the start-up values of the module state (tests).
void wiiPadResetState();
