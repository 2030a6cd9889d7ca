// Player actions: the dispatcher that runs one action per match player per frame, the permissions
// of each frame, the kick launch data, movement choice and animation requests, and the actions of
// open play (running, dribbling, kicks, trap, keeper saves and holding).
#pragma once
#include <bit>

#include "match/matchinfo.h"
#include "platform/types.h"

struct _PWORK;
enum BallTailType : s32;

// ---- Action ids (act) and candidate bits (1 << id) ----
enum ACT_ID : s32 {
    ACT_NONE = 0,
    ACT_SPASS = 1,
    ACT_LPASS = 2,
    ACT_SHOOT = 3,
    ACT_CLEAR = 4,
    ACT_MOVE = 5,
    ACT_TRAP = 6,
    ACT_DRB_FEINT = 7,
    ACT_DRB_JUMP = 8,
    ACT_CHARGE = 9,
    ACT_SLIDING = 10,
    ACT_CATCH = 11,
    ACT_CATCH_MOVE = 12,
    ACT_CATCH_KICK = 13,
    ACT_PUNCH = 14,
    ACT_DOWN = 15,
    ACT_STUMBLE = 16,
    ACT_DAMAGE_TECH = 18,
    ACT_STAND = 19,
    ACT_TECH_SKILL = 20,
    ACT_TECH_ROLL = 21,
    ACT_TECH_JUMP = 22,
    ACT_TECH_SUMO = 23,
    ACT_TECH_WARP = 24,
    ACT_TECH_HEAT = 25,
    ACT_TECH_LOVE = 26,
    ACT_GOAL_GLAD = 27,
    ACT_GOAL_SAD = 28,
    ACT_TIMEUP = 29,
    ACT_SP_KKICKER = 32,
    ACT_SP_GKICKER = 33,
    ACT_SP_CKICKER = 34,
    ACT_SP_FKICKER = 35,
    ACT_SP_PKICKER = 36,
    ACT_SP_PKEEPER = 37,
    ACT_SP_THROWER = 38,
    ACT_SP_OTHER = 39,
    ACT_AS_SHOOT = 40,
    ACT_AS_DRIBBLE = 41,
    ACT_AS_CATCH = 42,
    ACT_AS_GK_PUNCH0 = 43,
    ACT_AS_GK_PUNCH1 = 44,
    ACT_AS_CHAIN_PREPARE0 = 45,
    ACT_AS_MOVE = 46,
    ACT_AS_DAMAGE_DOWN = 47,
    ACT_AS_DAMAGE_OVER = 48,
    ACT_AS_DAMAGE_FLY = 49,
    ACT_AS_DAMAGE_FALL = 50,
    ACT_AS_POSE_A = 51,
    ACT_AS_POSE_B = 52,
    ACT_AS_POSE_C = 53,
};
constexpr u32 ACT_BIT(int id) { return 1u << id; }

// act_flag bits.
constexpr u32 ACT_FLAG_START = 0x1;    // first frame: the action's set-up runs
constexpr u32 ACT_FLAG_CHANGED = 0x2;  // set by ChangeAction or another action

// act_req masks.
constexpr u32 ACT_REQ_BASE = 0x78001;
constexpr u32 ACT_REQ_HOLDER = 0x1ae;
constexpr u32 ACT_REQ_LOOSE = 0x1ee;
constexpr u32 ACT_REQ_DEFENDER = 0x600;
constexpr u32 ACT_REQ_KEEPER = 0x4800;
constexpr u32 ACT_REQ_KEEPER_HOLD = 0x3000;

// The work words hold floats as their bit patterns.
inline f32 act_wf(u32 w) { return std::bit_cast<f32>(w); }
inline u32 act_fw(f32 f) { return std::bit_cast<u32>(f); }

// A shot's act_w0 holds three bytes from the low end: aim, direct-shot kind (the nice-shot mark,
// non-zero only for the volley row) and the direct flag. Writer and readers share these.
inline u32 shoot_work(u8 aim, u8 direct_kind, bool direct) {
    return u32(aim) | u32(direct_kind) << 8 | u32(direct ? 1 : 0) << 16;
}
inline u8 shoot_aim(u32 w) { return u8(w & 0xff); }
inline u8 shoot_direct_kind(u32 w) { return u8((w >> 8) & 0xff); }
inline bool shoot_direct(u32 w) { return ((w >> 16) & 0xff) != 0; }

// ---- Dispatcher (action.cpp) ----
void TakeAction(_PWORK* p);
void ChangeAction(_PWORK* p, int id);
// Helpers the actions share: the current animation has played to its end; a turn toward dir by at
// most step radians; the move vector of speed v along dir.
bool act_anm_ended(_PWORK* p);
void act_turn_to(_PWORK* p, f32 dir, f32 step);
void act_set_mvec(_PWORK* p, f32 v, f32 dir);
// What the dispatcher calls: the actions by id in one form (actions without the height-handled
// flag ignore it), running, the permissions and the computer's kick choice. It holds the real
// functions from the start; a test may replace entries to record calls, and ActionTableReset puts
// the real ones back.
using ACT_FUNC = int (*)(_PWORK* p, bool* height_handled);
struct ACT_TABLE {
    ACT_FUNC act[54];  // by action id; null for 0, 5, 17, 19, 30, 31 and the ids run inline (42, 46, 51-53)
    int (*dribble)(_PWORK* p);
    void (*move)(_PWORK* p);
    void (*can)(_PWORK* p);
    u32 (*npc_kick)(_PWORK* p, float* dir, MI_STATE* kind);
};
extern ACT_TABLE act_table;
void ActionTableReset();

// ---- Permissions and kick data (action_can.cpp) ----
struct KICK_DATA_PASS {
    f32 trg_pos[3];
    f32 time;    // flight seconds
    f32 spin;
    MI_STATE kind;
    _PWORK* trg_pw;  // receiver; null into space
};
struct KICK_DATA_SHOOT {
    f32 vel[3];
    f32 trg_pos[3];
    f32 spin;
};
void set_act_can(_PWORK* p);
_PWORK* select_pass_trg(_PWORK* p, float* from, float dir, MI_STATE kind, bool fallback);
void make_pass_data(KICK_DATA_PASS* kd, _PWORK* p, float* from, float dir, MI_STATE kind, unsigned long user_mask);
void make_through_pass_data(KICK_DATA_PASS* kd, _PWORK* p, float* from, float dir, unsigned long user_mask);
void make_shoot_data(KICK_DATA_SHOOT* kd, _PWORK* p, float* from, unsigned char corner, bool chip);
void get_kick_position(_PWORK* p, float* base, float dir, float* out, bool reach, bool ball_node);
void calc_user_kick(_PWORK* p, float* dir_out, MI_STATE* kind_out);
bool calc_user_shoot(_PWORK* p, unsigned char* corner_out, bool* chip_out);
bool calc_user_clear(_PWORK* p, unsigned char* corner_out);

// ---- Movement choice, speed class, animation requests (action_move.cpp) ----
u8 sel_move_type(_PWORK* p);
int get_move_spd_type(_PWORK* p, bool use, bool support, bool update);
bool chk_dash(_PWORK* p, bool use, bool support, bool update);
bool chk_correct(_PWORK* p);
void set_animation(_PWORK* p, int anim, bool restart, unsigned char speed, bool blend);
float cnv_input_dir(float stick_ang);
int get_lr_anm_id(int anim, float kick_dir, float ref_dir);
void correct_cancel(_PWORK* p);
void get_tactics_trg_pos(_PWORK* p, int type, float* out);
// Speed multiplier of a speed class (hero, dash, tired and the coach-tactic classes).
float get_move_spd_rate(int spd_type);

// ---- Dribble and running (action_run.cpp) ----
int act_dribble(_PWORK* p);
void act_move(_PWORK* p);

// ---- Kicks and trap (action_kick.cpp) ----
int act_spass(_PWORK* p, bool* height_handled);
int act_lpass(_PWORK* p, bool* height_handled);
int act_shoot(_PWORK* p, bool* height_handled);
int act_clear(_PWORK* p, bool* height_handled);
int act_trap(_PWORK* p, bool* height_handled);

// ---- Keeper actions and judgement (action_keeper.cpp) ----
int act_punch(_PWORK* p, bool* height_handled);
int act_catch(_PWORK* p, bool* height_handled);
int act_catch_move(_PWORK* p);
int act_catch_kick(_PWORK* p);
// Playback speed of a save that meets the ball k frames ahead.
u8 get_gk_anm_speed(int k);
void judge_gk(_PWORK* shooter);
bool chk_gk_front(_PWORK* keeper, int frame, float speed, float* out);
// The shot value a shot loses over a squared plane distance d2 between shooter and keeper.
int judge_gk_dist_loss(float d2);

// ---- Set-piece actions (action_setpiece.cpp): 1 while the restart goes on for the player ----
int act_sp_kkicker(_PWORK* p);
int act_sp_gkicker(_PWORK* p);
int act_sp_ckicker(_PWORK* p);
int act_sp_fkicker(_PWORK* p);
int act_sp_pkicker(_PWORK* p);
int act_sp_pkeeper(_PWORK* p, bool* height_handled);
int act_sp_thrower(_PWORK* p);
int act_sp_other(_PWORK* p);

// ---- Reactions, knock-downs, goal and full-time poses, the foul judgement (action_react.cpp).
// The contact actions (down, stumble, technique hit) judge the opponents touched this frame. ----
int act_down(_PWORK* p, bool* height_handled);
int act_stumble(_PWORK* p);
int act_damage_tech(_PWORK* p);
int act_goal_glad(_PWORK* p);
int act_goal_sad(_PWORK* p);
int act_timeup(_PWORK* p);
bool chk_foul(_PWORK* tackler, _PWORK* victim);

// ---- Charge and sliding tackle (action_tackle.cpp) ----
int act_charge(_PWORK* p);
int act_sliding(_PWORK* p);
// What the tackles call of other parts: the computer's charge and slide choices and the commentary
// request. It holds the real functions; a test may replace entries to script or record calls.
struct TACKLE_CALLS {
    int (*ai_charge)(_PWORK* p);
    int (*ai_sliding)(_PWORK* p);
    void (*broadcast)(unsigned long code);
};
extern TACKLE_CALLS tackle_calls;

// ---- After-scene actions (action_other.cpp): the players a special move involved, once its scene
// has ended. The knock-downs take act_w0 (the push direction, radians) and act_tm (the time on the
// ground, frames, as a float) from the hand-over; the shot takes its kind in act_w0, the launch
// byte (first byte of act_w2) and its start point in act_w3..act_w5. ----
int act_after_scene_shoot(_PWORK* p);
int act_after_scene_dribble(_PWORK* p);
int act_after_scene_gk_punch0(_PWORK* p);
int act_after_scene_gk_punch1(_PWORK* p);
int act_after_scene_chain_prepare0(_PWORK* p);
int act_after_scene_damage_down(_PWORK* p, bool* height_handled);
int act_after_scene_damage_over(_PWORK* p, bool* height_handled);
int act_after_scene_damage_fly(_PWORK* p, bool* height_handled);
int act_after_scene_damage_fall(_PWORK* p, bool* height_handled);
// The player's position held 1 m inside the touch and goal lines (where the dribbler resumes).
void act_after_scene_dribble_get_pos(const _PWORK* p, float* out);
// What the after-scene actions call of the ball, effects, sounds, voices and rumble. It holds the
// real functions; a test may replace entries to record calls.
struct AS_CALLS {
    void (*ball_shoot)(const float* from, const float* vel, float spin, u8 kicker, bool claim, bool kick,
                       BallTailType tail);
    void (*ball_pass)(const float* from, const float* to, float time, float spin, bool loft, u8 kicker, bool claim,
                      bool kick, BallTailType tail);
    void (*ball_effect)(bool bound_end, const char* eff0, const char* eff1, bool straight, bool two, int se0, int se1);
    void (*detach)();
    unsigned long (*eff)(const char* name, float angle, const float* pos);
    void (*se_pos)(int se, float* pos);
    void (*shoot_se)();
    void (*voice)(_PWORK* p, int kind, _PWORK* other);
    void (*rumble)(_PWORK* p, int kind);
};
extern AS_CALLS as_calls;

// ---- Dribble feint and jump over a tackle (action_drb.cpp) ----
// The feint runs only while act is already 7, with act_w0 (direction) and act_tm (closing frames)
// set by whoever set it.
int act_drb_feint(_PWORK* p);
int act_drb_jump(_PWORK* p);
// The jumper clears the sliding tackler (one draw).
bool chk_jump(_PWORK* jumper, _PWORK* tackler);
// The player holds the ball: dribbling, of the attacking team, its main player.
bool act_holds_ball(const _PWORK* p);
// What the dribble moves and techniques call of other parts: effects, sounds, voices. It holds the
// real functions; a test may replace entries to record calls.
struct DRB_CALLS {
    unsigned long (*eff_create)(const char* name, float angle, const float* pos);
    bool (*eff_enabled)(u32 handle);
    void (*eff_set_pos)(u32 handle, float yaw, const float* pos);
    void (*se)(int se, float* pos);
    void (*voice)(_PWORK* p, int kind, _PWORK* other);
};
extern DRB_CALLS drb_calls;

// ---- Dribble techniques (action_tech.cpp): a user's chain of up to three bursts ----
int act_tech_skill(_PWORK* p);
int act_tech_roll(_PWORK* p);
int act_tech_jump(_PWORK* p);
int act_tech_sumo(_PWORK* p);
int act_tech_warp(_PWORK* p);
int act_tech_heat(_PWORK* p);
int act_tech_love(_PWORK* p);
