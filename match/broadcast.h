// Commentary: posted match events become numbered voice lines on voice channel 3, one after the
// other, with time and score remarks filling the silences.
#pragma once
#include "platform/types.h"

struct BROADCAST_WORK {
    u32 request;      // event being spoken, 0..63
    s32 step;         // position in the event's lines; -1 idle
    f32 idle_timer;   // frames the channel has been silent
    u8 pass_rot;      // 0..2: the next long-pass line
    u8 score_rot;     // 0..2: the next level-score remark
    u8 time_call[4];  // per period: its clock remark was made
    u8 spare;
};
extern BROADCAST_WORK* broadcast;

// The voice channel the commentator speaks on.
constexpr int BROADCAST_VCE_CH = 3;

void BroadcastInit();
// Posts an event; the newest replaces any pending one.
void BroadcastReq(unsigned long event);
// Once a frame from the match program.
void BroadcastCtrl();
// The goal event for the score as it stands (5..12).
u32 select_goal();
