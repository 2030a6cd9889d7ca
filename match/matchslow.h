// Slow motion, goal performance and cut-ins.
#pragma once

void slow_ctrl(bool advance);
void nice_shoot_slow_ctrl();
void through_pass_slow_ctrl();
void sliding_slow_ctrl();
void goalpfm_start();
void event_cutin();
// The voice id of a supporter's event line.
int select_as_event_voice(int supporter_id, unsigned char side, unsigned char team);

// This frame's copy of the match manager's slow-motion request.
extern unsigned char slow_flag;
