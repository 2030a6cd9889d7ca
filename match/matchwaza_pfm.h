// The special-move performance (mm_calc_wazapfm, declared with the triggers in match/matchwaza.h):
// what it has played, for the traced match and its checks.
#pragma once

struct WAZAPFM_LOG {
    int ready[5];       // performances that reached the scene, by kind
    int ready_blocked;  // of them, moves that met a special shot
    int duels[2];       // duels won by the initiator, by the defender
    int duel_side[2];   // duels won by side 0, by side 1
    int offside;        // offside chains dropped
};
extern WAZAPFM_LOG wazapfm_log;
