// Computer players: each frame every computer-controlled player decides whether and where to kick,
// which way to dribble, and whether to charge or slide into the ball holder; plus the area searches
// over a team's players that these decisions and the controlled-player switch use.
#pragma once
#include "match/matchinfo.h"
#include "platform/types.h"

// A player's flag bit that keeps the computer from deciding for him (nothing sets it yet).
constexpr u32 PW_AI_HOLD = 0x4000;

// One word per team, cleared at the match start and at an online resynchronisation.
extern s32 g_AiWork[2];
void InitAIWork();

// The computer's kick choice of this frame: kind 0 none, 2 or 3 a pass, 6 a shot, with the
// direction in radians; returns the users who asked for the kick (always 0 from this choice).
u32 calc_npc_kick(struct _PWORK* p, float* dir, MI_STATE* kind);
// The direction toward `to`; when `kind` is still 0 also the pass kind (2, or 3 long or a cross).
void select_pass(struct _PWORK* p, struct _PWORK* to, float* dir, MI_STATE* kind);
// The dribble direction (radians).
f32 calc_npc_dribble(struct _PWORK* p);
// Whether to start a charge into the ball holder now.
bool calc_npc_charge(struct _PWORK* p);
// Whether to slide: 0 no, 1 slide, 2 slide because a user called for it.
int calc_npc_sliding(struct _PWORK* p);

// The forwarders the actions call.
u32 calc_ai_kick(struct _PWORK* p, float* dir, MI_STATE* kind);
f32 calc_ai_dribble(struct _PWORK* p);
bool calc_ai_charge(struct _PWORK* p);
int calc_ai_sliding(struct _PWORK* p);
// A computer keeper holding the ball does not move: speed 0, the direction untouched.
void calc_ai_catch_move(struct _PWORK* p, float* speed, float* dir);

// ---- Special moves: whether a player takes one (a team with users answers from its users'
// buttons, a computer team from draws against the game parameters of its level and score) ----
// Gather players for a special shot; a union shoot or a single player's shot.
bool calc_ai_shoot_collect(struct _PWORK* p);
bool calc_ai_shoot_collect_union(struct _PWORK* p);
bool calc_ai_shoot_collect_only(struct _PWORK* p);
// Fire the charged special shot, or the union shoot being formed, now.
bool calc_ai_sp_shoot_start(struct _PWORK* p);
bool calc_ai_union_shoot_start(struct _PWORK* p);
// Block a special shot; chain onto one (`allowed`: the computer may chain at all).
bool calc_ai_sp_shoot_block(struct _PWORK* p);
bool calc_ai_sp_shoot_chain(struct _PWORK* p, bool allowed);
// Start an offensive or a defensive move.
bool calc_ai_sp_offense(struct _PWORK* p);
bool calc_ai_sp_defense(struct _PWORK* p);
// Whether the computer team answers a duel in the move performance (never a team with users).
bool calc_ai_sp_rtb(u8 team);
// Start a hero time: the team's player nearest the ball (never its keeper) goes to *out.
bool calc_ai_hero_time(long team, struct _PWORK** out);
// Start gathering fusion power (sets the form in corv_lv), fuse now, a keeper fuses.
bool calc_ai_corvalen_collect(struct _PWORK* p);
bool calc_ai_corvalen_start(struct _PWORK* p);
bool calc_ai_corvalen_keeper(struct _PWORK* p);
// The power of a computer spirit shot (`second`: the move's second mashing kind) and of a
// computer keeper's move.
int calc_ai_avatar_shoot_power(u8 team, bool second);
int calc_ai_sp_gk_power(u8 team);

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
