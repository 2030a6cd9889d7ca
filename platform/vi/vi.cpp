// Video interface stand-in. Retraces are events of the scheduler at the TV rate; the frame
// buffer latched by VIFlush goes to the host presenter (window, screenshots).
#include "platform/vi/vi.h"
#include "platform/ax/ax_host.h"
#include "platform/gx/gx.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/os/os_host.h"
#include "platform/vi/vi_host.h"

namespace {
struct VIState {
    bool init;
    u32 tvFormat;
    u32 tvMode;        // format * 4 + scan mode of the configured render mode
    u16 fbWidth, xfbHeight;
    void* next;        // set by VISetNextFrameBuffer
    void* cur;         // latched by VIFlush
    BOOL black;        // requested
    BOOL curBlack;     // latched
    vu32 retrace;
    OSTime due;        // time of the next retrace
    VIRetraceCallback pre, post;
};
VIState vi;

OSTime retrace_interval() {
    u32 us = vi.tvFormat == VI_PAL ? VI_RETRACE_US_50 : VI_RETRACE_US_60;
    return OSMicrosecondsToTicks(us);
}

// A retrace: count it (and any the host let pass unseen), call the callbacks, post the next one.
void retrace_event(void*) {
    OSTime iv = retrace_interval();
    OSTime now = OSHostNow();
    u32 n = 1;
    vi.due += iv;
    while (vi.due <= now) {
        vi.due += iv;
        n++;
    }
    // The audio clock runs with the retraces: each one mixes its share of samples.
    u32 us = vi.tvFormat == VI_PAL ? VI_RETRACE_US_50 : VI_RETRACE_US_60;
    for (u32 i = 0; i < n; i++) AXHostRetrace(us);
    if (vi.pre) vi.pre(vi.retrace + n);
    vi.retrace = vi.retrace + n;
    if (vi.post) vi.post(vi.retrace);
    OSHostPostEvent(vi.due, retrace_event, nullptr);
}
}  // namespace

void VIInit() {
    if (vi.init) return;
    vi = VIState{};
    vi.init = true;
    switch (hostOptions().tv) {
    case HOST_TV_PAL: vi.tvFormat = VI_PAL; break;
    case HOST_TV_EURGB60: vi.tvFormat = VI_EURGB60; break;
    default: vi.tvFormat = VI_NTSC; break;
    }
    vi.tvMode = VI_TVMODE(vi.tvFormat, VI_INTERLACE);
    vi.fbWidth = 640;
    vi.xfbHeight = 480;
    vi.black = vi.curBlack = TRUE;
    vi.due = OSHostNow() + retrace_interval();
    OSHostPostEvent(vi.due, retrace_event, nullptr);
}

void VIConfigure(const GXRenderModeObj* rm) {
    vi.tvMode = rm->viTVmode;
    vi.fbWidth = rm->fbWidth;
    vi.xfbHeight = rm->xfbHeight;
}

// A flush that brings a new frame buffer is a new frame for the presenter; one that only
// changes black shows with the next frame.
void VIFlush() {
    bool fresh = vi.next != vi.cur;
    vi.cur = vi.next;
    vi.curBlack = vi.black;
    if (fresh) hostPresentFrame(vi.cur, vi.fbWidth, vi.xfbHeight, vi.curBlack != 0);
}

void VISetNextFrameBuffer(void* fb) { vi.next = fb; }
void* VIGetNextFrameBuffer() { return vi.next; }
void* VIGetCurrentFrameBuffer() { return vi.cur; }
void VISetBlack(BOOL black) { vi.black = black; }
u32 VIGetRetraceCount() { return vi.retrace; }

void VIWaitForRetrace() {
    u32 c = vi.retrace;
    OSHostPollUntil([](void* c) { return vi.retrace != *static_cast<u32*>(c); }, &c);
}

VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback cb) {
    VIRetraceCallback old = vi.post;
    vi.post = cb;
    return old;
}
VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback cb) {
    VIRetraceCallback old = vi.pre;
    vi.pre = cb;
    return old;
}

u32 VIGetTvFormat() { return vi.tvFormat; }
u32 VIGetDTVStatus() { return 1; }
u32 VIGetScanMode() { return vi.tvMode & 3; }

// Interlaced output alternates fields; the field shown at the next retrace.
u32 VIGetNextField() {
    if ((vi.tvMode & 3) != VI_INTERLACE) return VI_FIELD_ABOVE;
    return (vi.retrace + 1) & 1 ? VI_FIELD_BELOW : VI_FIELD_ABOVE;
}

bool VIHostIsBlack() { return vi.curBlack != 0; }
void VIHostSetTvFormat(u32 format) { vi.tvFormat = format; }
