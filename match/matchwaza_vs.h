// Special-move contests: the power of a special shot, the moves that meet it in flight (shoot
// block, defense block, keeper) and the duel of an offense move against a defense move.
#pragma once

struct _PWORK;

// A random contest power; `near_goal` narrows its top end.
int calc_waza_vs_rnd_power(_PWORK* p, bool near_goal);
// Describes the shot of the manager's move record in match information; `chain` for a shot that
// chains onto the previous one.
void waza_set_sp_shoot_info(bool chain);
// The contests of the move record's user against the shot in flight: each sets the record's `won`
// and weakens the shot when the user loses. `forced` replaces the keeper's move (0 none).
void waza_sh_vs_sh();
void waza_sh_vs_df();
void waza_sh_vs_gk(long forced);
// (waza_off_vs_def, the duel, is declared with the scene services in match/waza.h.)
