// Lines, offside and the claim of the ball: the direction test; the offside lines and flags and the
// cover of the ball carrier are placeholders until the lines are built (no line moves, no player is
// flagged, no cover is sent).
#include "match/matchinfo.h"

bool MI_chkSide(u8 team, u32 k, float a, float b) {
    if (match_info.dir_sign[team & 1][k & 3] < 0.0f) return a < b;
    return a > b;
}

void cal_offside() {}
void set_offside(u8) {}
void calc_cover2nd() {}
