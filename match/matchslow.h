// Slow motion, goal performance and cut-ins.
#pragma once

void slow_ctrl(bool advance);
void goalpfm_start();
void event_cutin();
