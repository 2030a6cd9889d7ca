// Wii Remotes and GameCube controllers into the pad records.
#include "library/wii_pad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/nw4r/snd/remote_speaker.h"

// Turns Wii Remote and GameCube controller input into the records in klvwk.pad. wiiConInput serves
// one remote channel: it takes a new sample at most once per retrace, empties the record, refills
// it as far as the sample's error code allows, and returns the held buttons. gcPadRead serves the
// GameCube ports together and stores the buttons in the records. Library callbacks and polling
// meet in the per-channel arrays below: connection, extension and battery results are noted there,
// and failed speaker calls wait there for the next read to retry them. wiiConInit comes first,
// since it registers the allocator and the connect callback.
KPADStatus kpad[4];
s8 connectf[4];
s8 lowbat[4];
s8 extension_typ[4] = {-1, 0, 0, 0};
WPADInfo wpadinfo[4];
s32 wpadinfo_res[4];
s32 info_vint_cnt[4];
u32 las_vint_cnt[4];
// Last motor state asked for; ramble sends a command only when the wanted state differs from it.
u32 wvib_ctrl[4];
s8 speakerSetupCallback_err[4];
s8 speakerShutdownCallback_err[4];

namespace {

// Bits of klv_init_flag. With one clear, that extension's buttons and sticks are not decoded,
// while the remote's own buttons still count.
constexpr u32 BUILD_NUNCHUK = 0x200;
constexpr u32 BUILD_CLASSIC = 0x400;

// Wii Remote library parameters, the same for every channel.
constexpr f32 pos_play_radius = 0.1f;
constexpr f32 pos_sensitivity = 0.9f;
// Radius 0 with sensitivity 1 passes horizon, distance and acceleration on without play or
// smoothing; only the pointer is steadied.
constexpr f32 hori_play_radius = 0.0f;
constexpr f32 hori_sensitivity = 1.0f;
constexpr f32 dist_play_radius = 0.0f;
constexpr f32 dist_sensitivity = 1.0f;
constexpr f32 acc_play_radius = 0.0f;
constexpr f32 acc_sensitivity = 1.0f;
constexpr f32 repeat_delay_sec = 0.75f;
constexpr f32 repeat_pulse_sec = 0.25f;

constexpr u32 pad_chan_bit[4] = {PAD_CHAN0_BIT, PAD_CHAN1_BIT, PAD_CHAN2_BIT, PAD_CHAN3_BIT};

// Positive alignment takes the block from the head, and selector 1 is KLV_MEM2.
void* alloc32(u32 size) { return klvMemGet(size, 4, 1); }
u8 free32(void* p) {
    klvMemFree(p);
    return 1;
}

nw4r::snd::RemoteSpeaker& speaker(int chan) {
    return nw4r::snd::RemoteSpeakerManager::GetInstance().GetRemoteSpeaker(chan);
}

// A stick as angle and magnitude; both components exactly 0 is no direction at all.
void stickToPolar(f32 x, f32 y, f32* ang, f32* mag) {
    // Length 1 maps to 128 and longer vectors are capped: (0.3, 0.4) gives 64, while (1, 1) would
    // give 181 and becomes 128. The angle is in radians from the positive x axis.
    if (x == 0.0f && y == 0.0f) {
        *ang = 0.0f;
        *mag = 0.0f;
        return;
    }
    *mag = std::min(128.0f * std::sqrt(x * x + y * y), 128.0f);
    *ang = std::atan2(y, x);
}

// Until a channel's first read its sample says "no controller", not a bare remote at rest.
void clearSample(KPADStatus& k) {
    k = KPADStatus{};
    k.dev_type = (u8)WPAD_DEV_NOT_FOUND;
    k.wpad_err = (s8)WPAD_ERR_NO_CONTROLLER;
}

bool hasAcc(u8 fmt) { return fmt == 1 || fmt == 2 || fmt == 4 || fmt == 5 || fmt == 7 || fmt == 8 || fmt == 9; }
// Each format listed here is in hasAcc too, so a sample with a pointer also has acceleration.
bool hasPointer(u8 fmt) { return fmt == 2 || fmt == 5 || fmt == 8 || fmt == 9; }

void ramble(int chan) {
    s16* t = klvwk.pad[chan].vib_timer;
    // Taken before the timers count down, so the motor still runs in the step that reaches 0. With
    // a frame step of 2, a timer of 3 goes to 1, then 0, with the motor on both times, and the
    // third call stops it.
    bool was_on = t[0] != 0 || t[1] != 0;
    for (int i = 0; i < 2; i++) {
        if (t[i] != 0) t[i] = (s16)std::max(0, t[i] - klvwk.frame_step);
    }
    // vib_off silences the motor but the timers keep running down, so a muted rumble is not made
    // up for later.
    u32 want = (was_on && klvwk.vib_off == 0) ? 1u : 0u;
    if (want != wvib_ctrl[chan]) {
        WPADControlMotor(chan, want);
        wvib_ctrl[chan] = want;
    }
}

// Step 1: a new sample once per retrace, the pointer switch and the battery poll.
void conPoll(int chan, KLV_PAD& pad) {
    u32 now = (u32)wiiwk.retrace;
    // Further calls within one retrace reuse the stored sample, so the rumble timers do not count
    // down twice.
    if (now == las_vint_cnt[chan]) return;
    info_vint_cnt[chan] += (s32)(now - las_vint_cnt[chan]);
    las_vint_cnt[chan] = now;
    wiiConRead(chan);
    if (connectf[chan]) {
        pad.dpd_enabled = (s8)WPADIsDpdEnabled(chan);
    } else {
        pad.dpd_enabled = 0;
        info_vint_cnt[chan] = 0;
    }
    // At 60 or more the count is set to -100, so the next poll finds it negative: -100 + 1 = -99,
    // and adding 100 leaves 1 to count on from. That poll uses the answer to the previous request
    // before asking again, which gives the asynchronous call about 60 retraces to finish.
    if (info_vint_cnt[chan] < 0) {
        info_vint_cnt[chan] += 100;
        if (wpadinfo_res[chan] == 0 && wpadinfo[chan].lowBat) lowbat[chan] = 1;
        WPADGetInfoAsync(chan, &wpadinfo[chan], wpad_info_cb);
    } else if (info_vint_cnt[chan] >= 60) {
        info_vint_cnt[chan] = -100;
    }
}

// Step 2: an empty record; the sticks of an attached extension keep their last values.
void conClear(KLV_PAD& pad, const KPADStatus& k) {
    f32 la = pad.l_ang, lm = pad.l_mag, ra = pad.r_ang, rm = pad.r_mag;
    pad.kind = PAD_KIND_NONE;
    pad.pos_valid = pad.acc_valid = pad.fs_valid = 0;
    pad.l_ang = pad.l_mag = pad.r_ang = pad.r_mag = 0.0f;
    // A corrupted sample skips conExtension and conMotion, and a busy one skips conMotion. Without
    // the saved values a held stick would snap to the centre for that frame.
    if (k.dev_type == WPAD_DEV_FREESTYLE || k.dev_type == WPAD_DEV_CLASSIC) {
        pad.l_ang = la;
        pad.l_mag = lm;
        pad.r_ang = ra;
        pad.r_mag = rm;
    }
}

// Step 4: the Wii Remote's own buttons, upright or sideways.
u32 conCore(KLV_PAD& pad, const KPADStatus& k, u8* sys) {
    u32 h = k.hold, w = 0;
    if (h & WPAD_BUTTON_A) w |= PAD_A;
    if (h & WPAD_BUTTON_B) w |= PAD_B;
    if (h & WPAD_BUTTON_1) w |= PAD_ONE;
    if (h & WPAD_BUTTON_2) w |= PAD_TWO;
    if (h & WPAD_BUTTON_MINUS) w |= PAD_MINUS;
    if (h & WPAD_BUTTON_PLUS) w |= PAD_PLUS;
    // Only formats without an extension are turned, so plugging in a Nunchuk brings back the
    // upright directions.
    bool sideways = (klvwk.flag & KLV_FLAG_SIDEWAYS) && k.data_format <= WPAD_FMT_CORE_ACC_DPD;
    if (sideways) {
        if (h & WPAD_BUTTON_UP) w |= PAD_LEFT;
        if (h & WPAD_BUTTON_DOWN) w |= PAD_RIGHT;
        if (h & WPAD_BUTTON_LEFT) w |= PAD_DOWN;
        if (h & WPAD_BUTTON_RIGHT) w |= PAD_UP;
    } else {
        if (h & WPAD_BUTTON_LEFT) w |= PAD_LEFT;
        if (h & WPAD_BUTTON_RIGHT) w |= PAD_RIGHT;
        if (h & WPAD_BUTTON_DOWN) w |= PAD_DOWN;
        if (h & WPAD_BUTTON_UP) w |= PAD_UP;
    }
    // HOME goes into the system bits and not into the returned button word.
    if (h & WPAD_BUTTON_HOME) *sys |= PAD_SYS_HOME;
    pad.kind = PAD_KIND_WII;
    return w;
}

// Step 5: Nunchuk buttons and the Classic Controller.
u32 conExtension(KLV_PAD& pad, const KPADStatus& k, u8* sys) {
    u32 w = 0;
    u8 fmt = k.data_format;
    if ((klv_init_flag & BUILD_NUNCHUK) && fmt >= WPAD_FMT_FS && fmt <= WPAD_FMT_FS_ACC_DPD) {
        if (k.hold & WPAD_BUTTON_C) w |= PAD_C;
        if (k.hold & WPAD_BUTTON_Z) w |= PAD_Z;
        // Replaces the PAD_KIND_WII set by conCore, so this has to run after it.
        pad.kind = PAD_KIND_NUNCHUK;
    }
    if ((klv_init_flag & BUILD_CLASSIC) && fmt >= WPAD_FMT_CLASSIC && fmt <= WPAD_FMT_CLASSIC_ACC_DPD) {
        static const struct {
            u32 cl, pad;
        } map[] = {
            {WPAD_CL_TRIGGER_R, PAD_R},     {WPAD_CL_TRIGGER_L, PAD_L},   {WPAD_CL_BUTTON_A, PAD_A},
            {WPAD_CL_BUTTON_B, PAD_B},      {WPAD_CL_BUTTON_Y, PAD_Y},    {WPAD_CL_BUTTON_X, PAD_X},
            {WPAD_CL_BUTTON_LEFT, PAD_LEFT}, {WPAD_CL_BUTTON_RIGHT, PAD_RIGHT},
            {WPAD_CL_BUTTON_DOWN, PAD_DOWN}, {WPAD_CL_BUTTON_UP, PAD_UP},
            {WPAD_CL_BUTTON_MINUS, PAD_MINUS}, {WPAD_CL_BUTTON_PLUS, PAD_PLUS},
            {WPAD_CL_TRIGGER_ZL, PAD_ZL},   {WPAD_CL_TRIGGER_ZR, PAD_ZR},
        };
        u32 h = k.ex_status.cl.hold;
        for (const auto& m : map)
            if (h & m.cl) w |= m.pad;
        if (h & WPAD_CL_BUTTON_HOME) *sys |= PAD_SYS_CL_HOME;
        // These sticks are read here and so stay live on a busy sample, unlike the Nunchuk's
        // stick, which conMotion reads.
        stickToPolar(k.ex_status.cl.lstick.x, k.ex_status.cl.lstick.y, &pad.l_ang, &pad.l_mag);
        stickToPolar(k.ex_status.cl.rstick.x, k.ex_status.cl.rstick.y, &pad.r_ang, &pad.r_mag);
        pad.kind = PAD_KIND_CLASSIC;
    }
    return w;
}

// Step 6: acceleration, pointer and the Nunchuk's stick and acceleration.
void conMotion(KLV_PAD& pad, const KPADStatus& k) {
    u8 fmt = k.data_format;
    if (hasAcc(fmt)) {
        pad.acc_valid = 1;
        pad.acc[0] = k.acc.x;
        pad.acc[1] = k.acc.y;
        pad.acc[2] = k.acc.z;
        pad.acc_value = k.acc_value;
        pad.acc_speed = k.acc_speed;
    }
    if (hasPointer(fmt)) {
        // The position is copied even when this flag is 0, so readers must check pos_valid first.
        pad.pos_valid = k.dpd_valid_fg;
        pad.pos_x = k.pos.x;
        pad.pos_y = k.pos.y;
    }
    if ((klv_init_flag & BUILD_NUNCHUK) && fmt >= WPAD_FMT_FS && fmt <= WPAD_FMT_FS_ACC_DPD) {
        pad.fs_valid = 1;
        stickToPolar(k.ex_status.fs.stick.x, k.ex_status.fs.stick.y, &pad.l_ang, &pad.l_mag);
        pad.fs_acc[0] = k.ex_status.fs.acc.x;
        pad.fs_acc[1] = k.ex_status.fs.acc.y;
        pad.fs_acc[2] = k.ex_status.fs.acc.z;
        pad.fs_acc_value = k.ex_status.fs.acc_value;
        pad.fs_acc_speed = k.ex_status.fs.acc_speed;
    }
}

}  // namespace

void wiiPadResetState() {
    for (KPADStatus& k : kpad) clearSample(k);
    for (int i = 0; i < 4; i++) {
        connectf[i] = lowbat[i] = 0;
        extension_typ[i] = i == 0 ? -1 : 0;
        wpadinfo_res[i] = info_vint_cnt[i] = 0;
        las_vint_cnt[i] = wvib_ctrl[i] = 0;
        speakerSetupCallback_err[i] = speakerShutdownCallback_err[i] = 0;
    }
    std::memset(wpadinfo, 0, sizeof wpadinfo);
}

// The allocator is registered before KPADInit because the library allocates through it while
// starting, so the heaps must exist by then. The samples are cleared before the callbacks can
// arrive.
void wiiConInit() {
    for (int i = 0; i < 4; i++) speakerSetupCallback_err[i] = speakerShutdownCallback_err[i] = 0;
    for (KPADStatus& k : kpad) clearSample(k);
    WPADRegisterAllocator(alloc32, free32);
    KPADInit();
    for (s32 chan = 0; chan < 4; chan++) {
        KPADSetConnectCallback(chan, wp_ConnectCB);
        KPADSetPosParam(chan, pos_play_radius, pos_sensitivity);
        KPADSetHoriParam(chan, hori_play_radius, hori_sensitivity);
        KPADSetDistParam(chan, dist_play_radius, dist_sensitivity);
        KPADSetAccParam(chan, acc_play_radius, acc_sensitivity);
        KPADSetBtnRepeat(chan, repeat_delay_sec, repeat_pulse_sec);
    }
    PADInit();
}

// Returns the held buttons without storing them in the record; 0 also stands for a channel out of
// range or not in use.
u32 wiiConInput(int chan) {
    if (chan < 0 || chan >= 4 || chan >= klvwk.pad_count) return 0;
    KLV_PAD& pad = klvwk.pad[chan];
    conPoll(chan, pad);
    const KPADStatus& k = kpad[chan];
    conClear(pad, k);
    u8 sys = 0;
    u32 held = 0;
    s8 err = k.wpad_err;
    // With any other error the record stays empty. Clearing the system bits makes a HOME button
    // still held when samples return count as a new press.
    if (err != WPAD_ERR_NONE && err != WPAD_ERR_BUSY && err != WPAD_ERR_CORRUPTED) {
        pad.sys_held = 0;
        pad.sys_pressed = 0;
        return 0;
    }
    // A corrupted sample is trusted for the core buttons alone, a busy one for the extension's
    // buttons too, and only an error-free one for motion.
    if (k.data_format <= WPAD_FMT_OTHER_ACC_DPD) held |= conCore(pad, k, &sys);
    if (err == WPAD_ERR_NONE || err == WPAD_ERR_BUSY) held |= conExtension(pad, k, &sys);
    if (err == WPAD_ERR_NONE) conMotion(pad, k);
    // Keeps bits that are down now and were up before: held 01 and new 11 give 10. A second call
    // in the same retrace sees the same sample and gives 0.
    pad.sys_pressed = sys & (pad.sys_held ^ sys);
    pad.sys_held = sys;
    return held;
}

void wiiConRead(int chan) {
    KPADStatus buf[16];
    s32 n = KPADRead(chan, buf, 16);
    // When no sample arrives the previous one stays in place.
    if (n > 0) kpad[chan] = buf[n - 1];
    // Rumble is dropped while a Classic Controller (type 2) is attached or the motor is switched
    // off in the library.
    if (extension_typ[chan] == 2 || WPADIsMotorEnabled() != 1) {
        WPADControlMotor(chan, WPAD_MOTOR_STOP);
        // The motor is known to be off, so the next rumble request switches it on again.
        wvib_ctrl[chan] = 0;
        // Emptied rather than paused, so an old request does not start the motor once the
        // extension is unplugged.
        klvwk.pad[chan].vib_timer[0] = klvwk.pad[chan].vib_timer[1] = 0;
    } else {
        ramble(chan);
    }
    if (speakerSetupCallback_err[chan]) {
        // Cleared before the call, so that a new failure can raise it again for another try at the
        // next read. A channel that has since disconnected gets no retry.
        speakerSetupCallback_err[chan] = 0;
        if (connectf[chan]) speaker(chan).Setup(speakerSetupCallback);
    }
    if (speakerShutdownCallback_err[chan]) {
        speakerShutdownCallback_err[chan] = 0;
        // Skipped if a remote has connected meanwhile, as the shutdown would hit the speaker now
        // in use.
        if (!connectf[chan]) speaker(chan).Shutdown(speakerShutdownCallback);
    }
}

// Ports reporting no controller are collected and reset together, so that one plugged in later is
// detected. Other errors only leave the port's kind at PAD_KIND_NONE; its buttons and sticks keep
// their old values.
void gcPadRead() {
    PADStatus st[PAD_MAX_CONTROLLERS];
    PADRead(st);
    PADClamp(st);
    u32 mask = 0;
    for (int port = 0; port < PAD_MAX_CONTROLLERS; port++) {
        klvwk.pad[KLV_PAD_WII_MAX + port].kind = PAD_KIND_NONE;
        if (st[port].err == PAD_ERR_NONE) wiiMakePadDataGC(port, &st[port]);
        else if (st[port].err == PAD_ERR_NO_CONTROLLER) mask |= pad_chan_bit[port];
    }
    if (mask) PADReset(mask);
}

// Fills the record after the Wii Remote ones, and stores the buttons in held directly.
void wiiMakePadDataGC(int port, const PADStatus* s) {
    KLV_PAD& pad = klvwk.pad[KLV_PAD_WII_MAX + port];
    static const struct {
        u16 gc;
        u32 pad;
    } map[] = {
        {PAD_TRIGGER_R, PAD_R},     {PAD_TRIGGER_L, PAD_L},       {PAD_BUTTON_A, PAD_A},
        {PAD_BUTTON_B, PAD_B},      {PAD_BUTTON_Y, PAD_Y},        {PAD_BUTTON_X, PAD_X},
        {PAD_BUTTON_LEFT, PAD_LEFT}, {PAD_BUTTON_RIGHT, PAD_RIGHT}, {PAD_BUTTON_DOWN, PAD_DOWN},
        {PAD_BUTTON_UP, PAD_UP},    {PAD_BUTTON_START, PAD_MINUS}, {PAD_TRIGGER_Z, PAD_Z},
    };
    pad.kind = PAD_KIND_GC;
    u32 w = 0;
    for (const auto& m : map)
        if (s->button & m.gc) w |= m.pad;
    pad.held = w;
    f32 x = s->stickX, y = s->stickY, cx = s->substickX, cy = s->substickY;
    // A deflection of 56 gives 128 and 28 gives 64; the second stick reaches 128 at 44. No cap is
    // applied here, unlike stickToPolar.
    pad.l_mag = 128.0f * std::sqrt(x * x + y * y) / 56.0f;
    pad.l_ang = std::atan2(y, x);
    pad.r_mag = 128.0f * std::sqrt(cx * cx + cy * cy) / 44.0f;
    pad.r_ang = std::atan2(cy, cx);
}

int wiiConGetStat(int chan) {
    if (chan < 0 || chan >= 4 || !connectf[chan]) return 0;
    return lowbat[chan] ? -1 : 1;
}

int wiiConGetExtension(int chan) { return (chan >= 0 && chan < 4) ? extension_typ[chan] : -1; }

// Leaves dpd_enabled alone; conPoll reads the state back from the library at its next poll.
int wiiPadControlDpd(int chan, int on) {
    if (on) KPADEnableDPD(chan);
    else KPADDisableDPD(chan);
    return 0;
}

// Timers and remembered state are cleared along with the motor, otherwise the next ramble would
// start it again.
void wiiVibAllStop() {
    for (int chan = 0; chan < 4; chan++) {
        klvwk.pad[chan].vib_timer[0] = klvwk.pad[chan].vib_timer[1] = 0;
        wvib_ctrl[chan] = 0;
        WPADControlMotor(chan, WPAD_MOTOR_STOP);
    }
}

// Raising the setup flags makes the next wiiConRead set up the speaker of each connected channel;
// pending shutdown retries are dropped.
void wp_hbm_end() {
    for (int chan = 0; chan < klvwk.pad_count && chan < 4; chan++) WPADSetExtensionCallback(chan, wp_ExtensionCB);
    for (int chan = 0; chan < 4; chan++) {
        speakerShutdownCallback_err[chan] = 0;
        speakerSetupCallback_err[chan] = 1;
    }
}

void wp_ConnectCB(s32 chan, s32 reason) {
    if (chan < 0 || chan >= 4) return;
    if (reason == WPAD_ERR_NONE) {
        connectf[chan] = 1;
        lowbat[chan] = 0;
        speaker(chan).Setup(speakerSetupCallback);
        WPADSetExtensionCallback(chan, wp_ExtensionCB);
    } else if (reason == WPAD_ERR_NO_CONTROLLER) {
        connectf[chan] = 0;
        lowbat[chan] = 0;
        extension_typ[chan] = -1;
        // Keeps conPoll from taking the battery state of the remote that just left as that of the
        // next one.
        wpadinfo_res[chan] = -1;
        speaker(chan).Shutdown(speakerShutdownCallback);
    }
}

// Types 0 to 2 are kept and others become -1, so type 3 reads as unknown.
void wp_ExtensionCB(s32 chan, s32 type) {
    if (chan < 0 || chan >= 4) return;
    extension_typ[chan] = (type == 0 || type == 1 || type == 2) ? (s8)type : -1;
}

// Only the result is noted; conPoll checks it before it reads wpadinfo.
void wpad_info_cb(s32 chan, s32 result) {
    if (chan >= 0 && chan < 4) wpadinfo_res[chan] = result;
}

// Only raises a flag; the retry is made from wiiConRead, not inside the callback.
void speakerSetupCallback(s32 chan, s32 result) {
    if (result != 0 && chan >= 0 && chan < 4) speakerSetupCallback_err[chan] = 1;
}

void speakerShutdownCallback(s32 chan, s32 result) {
    if (result != 0 && chan >= 0 && chan < 4) speakerShutdownCallback_err[chan] = 1;
}
