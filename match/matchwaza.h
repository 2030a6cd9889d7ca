// Special-move triggers and the move performance: what the match manager calls of them.
#pragma once
#include "platform/types.h"

struct _PWORK;

// Whether the match frame looks for special moves. Off until the move scenes exist: a move dropped
// before its scene takes its shot or tackle out of the match, and computer sides stop shooting.
constexpr bool WAZA_TRIGGERS_IN_MATCH = true;
void waza_start_check();
void mm_calc_wazapfm();

// The checks, in the order the frame asks them; the first that fires describes the move in the
// manager's waza record.
bool waza_start_check_stop();
bool waza_start_check_union_shoot();
bool waza_start_check_shoot();
bool waza_start_check_offense();
bool waza_start_check_defense();
bool waza_start_check_defense_block();
bool waza_start_check_shoot_block();
bool waza_start_check_shoot_chain();
bool waza_start_check_keeper();
bool waza_start_check_corv();

// The shoot-chain work: cleared whenever no special shot is in flight.
struct SC_WORK {
    u8 ai_asked[11];   // the computer was asked about chaining this shot
    s32 chain_wait;    // step units a computer team waits before chaining again
    u16 member_bits;   // bit team_no: the player took part in this shot
};
extern SC_WORK g_sc_work;

// Whether the move in the manager's waza record counts as failed.
bool MM_chkWazaFailFlag();
// The player ids of the eight model slots of a move's scene.
void Match_make_waza_kind_list(int waza_id, _PWORK* user, _PWORK* target, int out[8]);

// The contests decided at once against the special shot in flight, and the shot's information
// (built with the contests).
void waza_set_sp_shoot_info(bool chain);
void waza_sh_vs_sh();
void waza_sh_vs_df();
void waza_sh_vs_gk(long forced);
