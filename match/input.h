// Match button input: eight users' button records from the pads (users 4-7 are the partner
// console's in an online match) and the 36 action assignments.
#pragma once
#include "platform/types.h"
#include "wifi/wifi.h"

struct BTN_WORK {
    s8 kind;          // controller kind 0-3; negative none
    u32 held;         // pad word bits 16-23 and 0-15
    u32 pressed;      // held and not held the previous frame
    u32 dir;          // direction bits of the stick
    u32 dir_pressed;  // direction bits new this frame
    f32 magnitude;    // 0.0-10.0 in steps of 0.1
    f32 angle;        // radians, from whole degrees
    f32 value;        // third analogue value
};

constexpr int BTN_USER_NUM = 8;
constexpr int BTN_ASSIGN_NUM = 36;

extern BTN_WORK gBtnWork[BTN_USER_NUM];
extern BTN_WORK gBefWork[BTN_USER_NUM];
extern u16 gBtnHist[BTN_USER_NUM][3];  // (unused), previous held and dir, low halves
extern const u32 btn_assign[BTN_ASSIGN_NUM][4];

BTN_WORK* BTNWork(int user);
void BTNLoopTop();
void BTNLoopEnd();
bool BTNGetAssign(int user, int action, bool live);

// One user's key record from a pad's values, and back into a button record (the previous frame's
// record gives the edges).
void BTNPackKey(wifi::KEY_DATA* key, s8 kind, f32 magnitude, f32 value, u32 held, f32 angle);
void BTNUnpackKey(const wifi::KEY_DATA* key, const BTN_WORK* before, BTN_WORK* out);
// A pad's stick magnitude (0-128) on the match's 0-10 scale.
f32 BTNPadMagnitude(f32 pad_magnitude);
