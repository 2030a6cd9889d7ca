// The setting resources: the in-match team-setting screen loaded ahead of time on the shared loader
// thread, so that it opens at once; the result screen waits for it, uses it and unloads it.
#pragma once
#include "platform/types.h"

class cTASK;

namespace SETTING_RES {

enum : s32 { STATUS_NONE = 0, STATUS_LOADING = 1, STATUS_LOADED = 2 };
// The most loads the loader-use count holds.
constexpr u8 LOADER_USE_MAX = 16;

extern cTASK* mpTask;  // capacity 4, made at boot; emptied with the status by match_gui_start
extern s32 mStatus;    // STATUS_*

// The load step: starts the thread (status 1), pops when it has finished, then status 2.
void Task_LoadRes(int phase, void* work);

}  // namespace SETTING_RES

void match_gui_settingres_unload();
// The match's end: whatever the load holds or has marked is given back.
void match_gui_settingres_term();
int match_gui_check_settingres_loaded();
