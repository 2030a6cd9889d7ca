// Match play: the control layer (set-up, restarts, the players' frame, status marks, fall-off
// colours), the special times and power charges, and the
// services around special moves and controlled players: move tables, union moves, the special
// shot's ball effect, experience, rumble, the best defender and the hand-over of a user's control.
#pragma once
#include "platform/types.h"

struct _PWORK;

// ---- Control ----
void MP_init();
void MP_rinit();
void MP_memchg();
void MP_ctrl();
void MP_ctrl3();
// The set-piece actions' reset of a player's hair strings and cloth.
void MP_rinitMoveItem(_PWORK* p);
// Fall-off colours, kinds 0-4 (4 the highest; 1-4 exclude each other): the model shows the
// highest kind that is on, or none.
void MP_setFallOff(_PWORK* p, u32 kind);
void MP_clearFallOff(_PWORK* p, u32 kind);
void create_falloff(_PWORK* p, u32 kind);
// Test seam: when set, match play's frame offers it each call it makes to other modules (name,
// player or null, argument) before making it; true means the stub took the call and it is not
// made. The condition marks are offered as "CND_TIRED"/"CND_DASH" with 1 shown, 0 hidden; the
// fall-off colour as "Falloff_Play" with its name-table entry and "Falloff_Set". Null in the game.
extern bool (*MP_stub)(const char* call, _PWORK* p, s32 arg);

// ---- Special times and charges each frame (matchply_sp.cpp; nothing outside play) ----
void chk_hero_time();
void chk_gk_sp_time();
void chk_off_sp_time();
void chk_def_sp_time();
void union_shoot_calc();
void calc_shoot_power();
void calc_corv_power();
// Plays the line of a situation for p (other may be null); built in matchvoice.cpp.
void MP_playVoice(_PWORK* p, int kind, _PWORK* other);

// A player is knocked down or hurt (actions 15-18, 47-52).
bool MP_chkDamageAction(_PWORK* p);
// A player shoots a special shot (action 40, or 0 with body animation 32, 83, 89 or 93).
bool MP_chkSpShotAction(_PWORK* p);
// The player's shot level: the level whose charge effect shows (0..5).
s32 MP_getShootLevel(_PWORK* p);
// The advance inside the shown level, 0.0..0.9.
f32 MP_getShootPower(_PWORK* p);
// The fusion level: -2 not charged enough (or no fusion set up), -1, 0, 1.
s8 MP_getCorvLevel(_PWORK* p);
// The keeper input of a user keeper while the match waits for it (state 18).
void MP_playGkWazaUser();
// The player is charging a shot (shoot_power above 0).
bool MP_chkShootPowerCharge(_PWORK* p);

// ---- Special times and charges: starts, ends and resets (kind 1 ended by the user, 2 by the game:
// both play a closing effect; 0 none) ----
void start_off_sp_time(_PWORK* p, int level);
void start_def_sp_time(_PWORK* p, int level);
void start_gk_sp_time(_PWORK* p, int slot);
void energy_shoot_power(_PWORK* p);
void set_shoot_effect(_PWORK* p, int level);
void energy_corv_power(_PWORK* p);
void set_corv_effect(_PWORK* p, int level);
void MP_endHeroTime(_PWORK* p);
void MP_endOffSpTime(_PWORK* p, int how);
void MP_endDefSpTime(_PWORK* p, int how);
void MP_endGkSpTime(_PWORK* p, int how);
void MP_endUnionShoot(_PWORK* p);
void MP_resetCorvPower(_PWORK* p);
void MP_resetGkWazaPower();
void MP_resetShootPower(_PWORK* p);
void clear_off_after_sp_time(_PWORK* p);
void create_herotime_effect(_PWORK* p);

// ---- Special-move scenes (matchply_scene.cpp) ----
struct PLAYER_DEF;
// Before a scene: the players' status effects go (their special and hero times stay).
void MP_goScene();
// After a scene of the given type: forms rebuilt, after-scene actions started, effects back.
void MP_after_scene(int scene);
// Makes a player again from a definition (free, then create); a test may replace it.
extern void (*MP_rebuildPlayer)(_PWORK* p, const PLAYER_DEF* def, int side, s8 home);

// ---- Restart placement (matchply_rinit.cpp): called by MP_rinit after every player is reset ----
void rinit_kickoff();
void rinit_throwin();
void rinit_goalkick();
void rinit_collision();
void rinit_cornerkick();
void rinit_freekick();
void rinit_penaltykick();
// Corner and penalty positions: x, y of table 0 (kicking team) or 1; kinds outside 0..9 the default.
void setplay_data_ck(int table, int kind, float* out);
void setplay_data_pk(int table, int kind, float* out);

// ---- Special-move info, effects and experience (matchply_waza.cpp) ----
s32 MP_getWazaId(u8 gidx, int kind, int slot);
void setup_waza_info(u8 gidx);
void setup_waza_info();
void setup_union_shoot();
void MP_SpShootEffectSe();
// The head and tail names of a special shot's ball effect; whether the tail was found.
const char* MP_getShootHeadName(u8 code);
const char* MP_getShootTailName(u8 code, bool* found);
void MP_addKizunaExp(int param, _PWORK* a, _PWORK* b);
void MP_addTPExp(int param, _PWORK* p);
void MP_addLvExp(int param, _PWORK* p);
void MP_setViberation(_PWORK* p, int kind);
u8 MP_selectBestDefender(u8 team, u32 exclude);
void MP_changeUserPw(u8 user, _PWORK* from, _PWORK* to, bool show, bool b, bool end_mode);
int compare_per(const void* a, const void* b);
bool isAwakeWaza(_PWORK* p, int move);
