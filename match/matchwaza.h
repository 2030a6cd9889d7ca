// Special-move triggers and the move performance: what the match manager calls of them.
#pragma once

void waza_start_check();
void mm_calc_wazapfm();
