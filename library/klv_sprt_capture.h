// A hook on the sprite queue: every sprite queued also goes here when set, with its place on the
// screen (the game's draw log reads it).
#pragma once
#include "library/klv_pspr.h"

extern void (*klv_sprt_capture)(int layer, const ENTRY_INFO& info, const ENTRY_PRM& prm);
