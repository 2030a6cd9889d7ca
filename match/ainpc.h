// Computer players: the decisions the match calls (placeholders until they are built) and the area
// searches over a team's players.
#pragma once
#include "match/matchinfo.h"
#include "platform/types.h"

// The computer's kick choice of this frame (direction, kind); returns the users who called for
// the ball. Placeholder until built: no kick.
u32 calc_npc_kick(struct _PWORK* p, float* dir, MI_STATE* kind);
// The computer's dribble direction (radians). Placeholder: the facing.
f32 calc_ai_dribble(struct _PWORK* p);
// A computer keeper holding the ball: speed and direction. Placeholder: he does not move.
void calc_ai_catch_move(struct _PWORK* p, float* speed, float* dir);
// A computer keeper's release of the ball. Placeholder: no kick.
u32 calc_ai_kick(struct _PWORK* p, float* dir, MI_STATE* kind);
// Whether a computer defender charges the ball holder. Placeholder until built: never.
int calc_ai_charge(struct _PWORK* p);
// Whether a computer defender slides: 0 no, 1 slide, 2 special slide. Placeholder: never.
int calc_ai_sliding(struct _PWORK* p);
// Whether the computer team answers a duel in the move performance.
bool calc_ai_sp_rtb(u8 team);
// The computer level of a team (-3..2).
int ComAiGetLevel(u8 team);

// Players of the team, not in `exclude` (a bit per team number), within squared distance r2
// (inclusive) of pos.
u8 chk_exist(u8 team, const float* pos, float r2, u32 exclude);
// Players of the team, not excluded, inside the box 2 x width wide reaching len ahead of pos in
// direction ang.
u8 chk_exist(u8 team, const float* pos, float len, float ang, float width, u32 exclude);
// Team number of the player inside that box nearest to `near` (the first found on a tie); 100 none.
u8 get_exist(u8 team, const float* pos, const float* near, float len, float ang, float width, u32 exclude);
// Distance from p to the segment a-b in the x-y plane; -1.0 when p does not project onto it.
f32 calc_len_point_segline_2d(const float* p, const float* a, const float* b);
