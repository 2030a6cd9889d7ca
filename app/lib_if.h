// The library services the application core calls, in one place.
#pragma once
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_pspr.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_calender.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "library/wii_thread.h"
#include "library/movie.h"
#include "library/wii_pad.h"
#include "library/wii_sound.h"
#include "platform/types.h"
#include "wifi/wifi.h"

// Frame loop and video calls of the scheduler (their headers are not yet in the tree).
void klvMchgCleanup();
void wiiTVoutput(bool on);
void wiiSetFrameBufferFormat(int kind);
void wiiSetProgFilter(bool blur);
