// Video interface: TV format, retrace counter and callbacks, black screen and the next frame
// buffer. Frame buffers (XFBs) hold the console's YUV 4:2:2 pixels, 2 bytes each.
#pragma once
#include "platform/types.h"

struct GXRenderModeObj;

// TV formats.
enum : u32 { VI_NTSC = 0, VI_PAL = 1, VI_MPAL = 2, VI_DEBUG = 3, VI_DEBUG_PAL = 4, VI_EURGB60 = 5 };
// Scan modes and TV mode values (format << 2 | scan mode).
enum : u32 { VI_INTERLACE = 0, VI_NON_INTERLACE = 1, VI_PROGRESSIVE = 2 };
#define VI_TVMODE(fmt, mode) (((fmt) << 2) + (mode))
enum VITVMode : u32 {
    VI_TVMODE_NTSC_INT = VI_TVMODE(VI_NTSC, VI_INTERLACE),
    VI_TVMODE_NTSC_DS = VI_TVMODE(VI_NTSC, VI_NON_INTERLACE),
    VI_TVMODE_NTSC_PROG = VI_TVMODE(VI_NTSC, VI_PROGRESSIVE),
    VI_TVMODE_PAL_INT = VI_TVMODE(VI_PAL, VI_INTERLACE),
    VI_TVMODE_PAL_DS = VI_TVMODE(VI_PAL, VI_NON_INTERLACE),
    VI_TVMODE_EURGB60_INT = VI_TVMODE(VI_EURGB60, VI_INTERLACE),
    VI_TVMODE_EURGB60_DS = VI_TVMODE(VI_EURGB60, VI_NON_INTERLACE),
    VI_TVMODE_EURGB60_PROG = VI_TVMODE(VI_EURGB60, VI_PROGRESSIVE),
};
enum : u32 { VI_FIELD_ABOVE = 1, VI_FIELD_BELOW = 0 };

// Microseconds between retraces.
constexpr u32 VI_RETRACE_US_60 = 16683;
constexpr u32 VI_RETRACE_US_50 = 20000;

typedef void (*VIRetraceCallback)(u32 retraceCount);

void VIInit();
void VIConfigure(const GXRenderModeObj* rm);
void VIFlush();                        // latches the next frame buffer and black for the next retrace
void VISetNextFrameBuffer(void* fb);
void* VIGetNextFrameBuffer();
void* VIGetCurrentFrameBuffer();
void VISetBlack(BOOL black);
u32 VIGetRetraceCount();
void VIWaitForRetrace();               // a scheduling point: time moves to the next retrace
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback cb);
VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback cb);
u32 VIGetTvFormat();
u32 VIGetDTVStatus();                  // non-zero: the output can show 480p
u32 VIGetNextField();
u32 VIGetScanMode();
