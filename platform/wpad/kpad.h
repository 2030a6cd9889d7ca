// KPAD: the sampled view of the Wii Remotes on top of WPAD.
#pragma once
#include "platform/types.h"
#include "platform/wpad/wpad.h"

struct KPADVec2 {
    f32 x, y;
};
struct KPADVec3 {
    f32 x, y, z;
};

// One sample of one channel. The pointer position is -1..1 around the screen centre, 300 pixels
// per unit on the 640 x 480 screen (x = 320 + 300 pos.x, y = 240 + 300 pos.y); on 16:9 these 640
// pixels span the whole wide picture.
struct KPADStatus {
    u32 hold, trig, release;  // WPAD_BUTTON_*
    KPADVec3 acc;             // in g; (0, -1, 0) upright at rest
    f32 acc_value;            // magnitude of acc
    f32 acc_speed;            // change of the magnitude since the previous sample
    KPADVec2 pos;
    KPADVec2 vec;             // pointer motion since the previous sample
    f32 speed;
    u8 dev_type;              // WPAD_DEV_*
    s8 wpad_err;              // read status: WPAD_ERR_*
    s8 dpd_valid_fg;          // 0 pointer off screen, 1 or 2 valid
    u8 data_format;           // WPAD_FMT_*
    union {
        struct {
            KPADVec2 stick;   // -1..1, y up
            KPADVec3 acc;
            f32 acc_value;
            f32 acc_speed;
        } fs;
        struct {
            u32 hold, trig, release;  // WPAD_CL_*
            KPADVec2 lstick;
            KPADVec2 rstick;
            f32 ltrigger, rtrigger;
        } cl;
    } ex_status;
};

void KPADInit();
// Puts the newest sample of the channel into buf[0] and returns 1 (0 when len is 0). A channel
// without a controller gives a sample with read status WPAD_ERR_NO_CONTROLLER.
s32 KPADRead(s32 chan, KPADStatus* buf, u32 len);
WPADConnectCallback KPADSetConnectCallback(s32 chan, WPADConnectCallback cb);
void KPADSetPosParam(s32 chan, f32 play_radius, f32 sensitivity);
void KPADSetHoriParam(s32 chan, f32 play_radius, f32 sensitivity);
void KPADSetDistParam(s32 chan, f32 play_radius, f32 sensitivity);
void KPADSetAccParam(s32 chan, f32 play_radius, f32 sensitivity);
void KPADSetBtnRepeat(s32 chan, f32 delay_sec, f32 pulse_sec);
void KPADEnableDPD(s32 chan);
void KPADDisableDPD(s32 chan);
