// The Wii Remote stand-in: channel state fed by the host input, samples, callbacks and rumble.
#include <cmath>
#include <cstring>
#include "platform/host/faults.h"
#include "platform/os/os_host.h"
#include "platform/wpad/kpad.h"
#include "platform/wpad/wpad_host.h"

namespace {

// Holds what the host says about a remote (state) next to what the game has been told (the
// reported fields) and the sample it last read. The host replaces the state, sync compares it with
// the reported fields and posts events for the differences, and the events update those fields and
// call the game. KPADRead works from the state directly and derives presses, releases and motion
// from the last sample.
struct Channel {
    WPADHostState state;
    // What the game has been told through the callbacks.
    bool reported_connected = false;
    // Differs from WPAD_DEV_CORE too, so even a bare remote gets an extension callback after it
    // connects.
    u32 reported_ext = WPAD_DEV_UNKNOWN;
    // Set while an event is queued, so several changes before its delivery end in one callback
    // with the newest state.
    bool connect_posted = false;
    bool ext_posted = false;
    WPADConnectCallback connect_cb = nullptr;
    WPADExtensionCallback ext_cb = nullptr;
    bool dpd = true;
    u32 motor = WPAD_MOTOR_STOP;
    u32 motor_commands = 0;
    KPADStatus last{};
    bool have_last = false;
    WPADInfo* info_dst = nullptr;
    WPADCallback info_cb = nullptr;
    s32 info_result = 0;
};

Channel g_chan[WPAD_MAX_CONTROLLERS];
bool g_motor_enabled = true;
WPADAlloc g_alloc = nullptr;
WPADFree g_free = nullptr;

bool validChan(s32 chan) { return chan >= 0 && chan < WPAD_MAX_CONTROLLERS; }

// Declared early because connectEvent calls it and it in turn posts connectEvent.
void sync(s32 chan);

// Callback events carry the channel number in the argument.
void connectEvent(void* arg) {
    s32 chan = (s32)(intptr_t)arg;
    Channel& c = g_chan[chan];
    // Cleared before the callback, so that a change made inside it can post a new event.
    c.connect_posted = false;
    // The state may have changed back since the event was posted; a remote that came and went in
    // between is not reported.
    if (c.state.connected == c.reported_connected) return;
    c.reported_connected = c.state.connected;
    // Forgotten on disconnection, so the extension is announced anew after the next connection.
    if (!c.reported_connected) c.reported_ext = WPAD_DEV_UNKNOWN;
    if (c.connect_cb) c.connect_cb(chan, c.reported_connected ? WPAD_ERR_NONE : WPAD_ERR_NO_CONTROLLER);
    // An extension is reported only after its connection has been, so its event can be posted only
    // now.
    sync(chan);
}

void extEvent(void* arg) {
    s32 chan = (s32)(intptr_t)arg;
    Channel& c = g_chan[chan];
    c.ext_posted = false;
    // Checked again on delivery, since the remote may have gone or the extension changed back
    // after the event was posted.
    if (!c.reported_connected || !c.state.connected || c.state.ext == c.reported_ext) return;
    c.reported_ext = c.state.ext;
    if (c.ext_cb) c.ext_cb(chan, (s32)c.reported_ext);
}

void infoEvent(void* arg) {
    s32 chan = (s32)(intptr_t)arg;
    Channel& c = g_chan[chan];
    WPADCallback cb = c.info_cb;
    // Cleared before the call, so the callback can itself start another WPADGetInfoAsync without
    // getting WPAD_ERR_BUSY.
    c.info_cb = nullptr;
    if (cb) cb(chan, c.info_result);
}

// Posts the callbacks that bring the game's view up to the channel's state.
void sync(s32 chan) {
    Channel& c = g_chan[chan];
    // Without a connect callback nothing is posted and reported_connected stays as it is; as
    // extension events need it true, they wait for that callback as well.
    if (c.connect_cb && !c.connect_posted && c.state.connected != c.reported_connected) {
        c.connect_posted = true;
        OSHostPostEvent(OSHostNow(), connectEvent, (void*)(intptr_t)chan);
    }
    if (c.ext_cb && !c.ext_posted && c.reported_connected && c.state.connected &&
        c.state.ext != c.reported_ext) {
        c.ext_posted = true;
        OSHostPostEvent(OSHostNow(), extEvent, (void*)(intptr_t)chan);
    }
}

f32 len3(const KPADVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

// ---- Host side ------------------------------------------------------------------------------

void WPADHostSetState(s32 chan, const WPADHostState& state) {
    if (!validChan(chan)) return;
    Channel& c = g_chan[chan];
    if (!state.connected && c.state.connected) c.dpd = true;  // a new connection starts with the pointer on
    c.state = state;
    sync(chan);
}

// A reference has to refer to something, so an invalid channel gives the state of channel 0.
const WPADHostState& WPADHostGetState(s32 chan) { return g_chan[validChan(chan) ? chan : 0].state; }
u32 WPADHostMotor(s32 chan) { return validChan(chan) ? g_chan[chan].motor : 0; }
u32 WPADHostMotorCommands(s32 chan) { return validChan(chan) ? g_chan[chan].motor_commands : 0; }
void WPADHostSetMotorEnabled(bool on) { g_motor_enabled = on; }

void WPADHostReset() {
    // This drops the registered callbacks too; they have to be set again after a reset.
    for (Channel& c : g_chan) c = Channel{};
    g_motor_enabled = true;
    g_alloc = nullptr;
    g_free = nullptr;
}

// ---- WPAD -----------------------------------------------------------------------------------

void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free) {
    g_alloc = alloc;
    g_free = free;
}

WPADExtensionCallback WPADSetExtensionCallback(s32 chan, WPADExtensionCallback cb) {
    if (!validChan(chan)) return nullptr;
    WPADExtensionCallback old = g_chan[chan].ext_cb;
    g_chan[chan].ext_cb = cb;
    // A callback registered late still hears of an extension that is already plugged in.
    sync(chan);
    return old;
}

// Not a scheduling point: the frame loop probes every channel each frame, and a probe that let
// the virtual clock run on would stretch the frame.
s32 WPADProbe(s32 chan, u32* type) {
    // Reads the host's state, not the reported one, so a probe can find a remote before the
    // connect callback has run.
    if (!validChan(chan) || !g_chan[chan].state.connected) {
        if (type) *type = WPAD_DEV_NOT_FOUND;
        return WPAD_ERR_NO_CONTROLLER;
    }
    if (type) *type = g_chan[chan].state.ext;
    return WPAD_ERR_NONE;
}

s32 WPADGetInfoAsync(s32 chan, WPADInfo* info, WPADCallback cb) {
    if (!validChan(chan) || !g_chan[chan].state.connected) return WPAD_ERR_NO_CONTROLLER;
    Channel& c = g_chan[chan];
    // The stored callback doubles as the mark of a pending request, one per channel; a request
    // without a callback never makes the channel busy.
    if (c.info_cb) return WPAD_ERR_BUSY;
    // Filled right here, so the values are those at the time of the call, not of the callback.
    if (info) {
        std::memset(info, 0, sizeof(*info));
        info->dpd = c.dpd;
        info->speaker = TRUE;
        info->attach = c.state.ext != WPAD_DEV_CORE;
        info->lowBat = c.state.lowbat;
        info->battery = c.state.lowbat ? 1 : 4;
        // One bit per channel: channel 2 gives 0x04.
        info->led = (u8)(1u << chan);
    }
    c.info_dst = info;
    c.info_result = WPAD_ERR_NONE;
    c.info_cb = cb;
    if (cb) OSHostPostEvent(OSHostNow(), infoEvent, (void*)(intptr_t)chan);
    return WPAD_ERR_NONE;
}

void WPADControlMotor(s32 chan, u32 command) {
    if (!validChan(chan)) return;
    // Any non-zero command means rumble. The command is recorded and counted even when it repeats
    // the last one, when no remote is connected or when rumble is switched off in the settings.
    g_chan[chan].motor = command ? WPAD_MOTOR_RUMBLE : WPAD_MOTOR_STOP;
    g_chan[chan].motor_commands++;
}

u8 WPADIsMotorEnabled() { return g_motor_enabled ? 1 : 0; }

BOOL WPADIsDpdEnabled(s32 chan) {
    return validChan(chan) && g_chan[chan].state.connected && g_chan[chan].dpd;
}

// ---- KPAD -----------------------------------------------------------------------------------

void KPADInit() {
    // With the last sample forgotten, buttons held now count as newly pressed at the next read.
    // Connections and callbacks stay.
    for (Channel& c : g_chan) {
        c.have_last = false;
        c.dpd = true;
    }
}

WPADConnectCallback KPADSetConnectCallback(s32 chan, WPADConnectCallback cb) {
    if (!validChan(chan)) return nullptr;
    WPADConnectCallback old = g_chan[chan].connect_cb;
    g_chan[chan].connect_cb = cb;
    // A remote that is already connected is reported to the new callback through a posted event.
    sync(chan);
    return old;
}

// The stand-in's samples are exact: play radius, sensitivity and the library's own button
// repeat do not change what the game reads.
void KPADSetPosParam(s32, f32, f32) {}
void KPADSetHoriParam(s32, f32, f32) {}
void KPADSetDistParam(s32, f32, f32) {}
void KPADSetAccParam(s32, f32, f32) {}
void KPADSetBtnRepeat(s32, f32, f32) {}

void KPADEnableDPD(s32 chan) {
    if (validChan(chan)) g_chan[chan].dpd = true;
}
void KPADDisableDPD(s32 chan) {
    if (validChan(chan)) g_chan[chan].dpd = false;
}

// Every successful read becomes the base of the next one, so a press shows in trig for one read
// only, and a second reader of the channel would miss it.
s32 KPADRead(s32 chan, KPADStatus* buf, u32 len) {
    if (!validChan(chan) || !buf || len == 0) return 0;
    Channel& c = g_chan[chan];
    const WPADHostState& s = c.state;
    KPADStatus k{};
    // The sample keeps no buttons, so whatever was held before the disconnection comes out as
    // released below.
    if (!s.connected) {
        k.dev_type = (u8)WPAD_DEV_NOT_FOUND;
        k.wpad_err = (s8)WPAD_ERR_NO_CONTROLLER;
    } else {
        k.dev_type = (u8)s.ext;
        k.wpad_err = (s8)WPAD_ERR_NONE;
        // C and Z are left out here and added only with a Nunchuk attached.
        u32 core = s.buttons & (WPAD_BUTTON_A | WPAD_BUTTON_B | WPAD_BUTTON_1 | WPAD_BUTTON_2 |
                                WPAD_BUTTON_MINUS | WPAD_BUTTON_PLUS | WPAD_BUTTON_HOME |
                                WPAD_BUTTON_UP | WPAD_BUTTON_DOWN | WPAD_BUTTON_LEFT |
                                WPAD_BUTTON_RIGHT);
        k.acc = {s.acc[0], s.acc[1], s.acc[2]};
        k.acc_value = len3(k.acc);
        bool pointing = c.dpd && s.pointer;
        k.dpd_valid_fg = pointing ? 2 : 0;
        // While the pointer is off, the position stays where it was, so vec and speed are zero
        // instead of showing a jump.
        k.pos = c.have_last ? c.last.pos : KPADVec2{0, 0};
        // For example, px 620 and py 90 give (1.0, -0.5).
        if (pointing) k.pos = {(s.px - 320.0f) / 300.0f, (s.py - 240.0f) / 300.0f};
        if (s.ext == WPAD_DEV_FREESTYLE) {
            k.data_format = WPAD_FMT_FS_ACC_DPD;
            core |= s.buttons & (WPAD_BUTTON_C | WPAD_BUTTON_Z);
            k.ex_status.fs.stick = {s.stick[0], s.stick[1]};
            // The host state's only acceleration goes to the remote; the Nunchuk reads as resting
            // upright, with a magnitude of 1.
            k.ex_status.fs.acc = {0.0f, -1.0f, 0.0f};
            k.ex_status.fs.acc_value = len3(k.ex_status.fs.acc);
        } else if (s.ext == WPAD_DEV_CLASSIC) {
            k.data_format = WPAD_FMT_CLASSIC_ACC_DPD;
            // ex_status is a union: after a Nunchuk sample these bytes hold its stick, which must
            // not be taken for buttons.
            u32 prev = (c.have_last && c.last.dev_type == WPAD_DEV_CLASSIC) ? c.last.ex_status.cl.hold : 0;
            k.ex_status.cl.hold = s.cl_buttons;
            k.ex_status.cl.trig = s.cl_buttons & ~prev;
            k.ex_status.cl.release = prev & ~s.cl_buttons;
            k.ex_status.cl.lstick = {s.stick[0], s.stick[1]};
            k.ex_status.cl.rstick = {s.cstick[0], s.cstick[1]};
            // The analog triggers follow the digital bits, fully pressed or not at all.
            k.ex_status.cl.ltrigger = (s.cl_buttons & WPAD_CL_TRIGGER_L) ? 1.0f : 0.0f;
            k.ex_status.cl.rtrigger = (s.cl_buttons & WPAD_CL_TRIGGER_R) ? 1.0f : 0.0f;
        } else {
            k.data_format = WPAD_FMT_CORE_ACC_DPD;
        }
        k.hold = core;
        s32 err;
        // Replaces only the read status; buttons and position stay in the sample. A read without a
        // remote does not get here and leaves the fault in place.
        if (hostFaultTake("wpad.read", &err)) k.wpad_err = (s8)err;
    }
    u32 prev = c.have_last ? c.last.hold : 0;
    // With A (1) held before and A and B (3) now, trig is 2 and release is 0.
    k.trig = k.hold & ~prev;
    k.release = prev & ~k.hold;
    // The first sample has nothing to compare with, so its motion and speeds stay zero.
    if (c.have_last) {
        k.vec = {k.pos.x - c.last.pos.x, k.pos.y - c.last.pos.y};
        k.speed = std::sqrt(k.vec.x * k.vec.x + k.vec.y * k.vec.y);
        k.acc_speed = k.acc_value - c.last.acc_value;
    }
    // Stored only after the comparisons above, which need the previous sample.
    c.last = k;
    c.have_last = true;
    buf[0] = k;
    return 1;
}
