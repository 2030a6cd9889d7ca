// Host side of the video interface, for tests.
#pragma once
#include "platform/types.h"

// True while the latched picture is black.
bool VIHostIsBlack();
// Switches the TV format (VI_NTSC, VI_PAL, VI_EURGB60) for the next retraces.
void VIHostSetTvFormat(u32 format);
