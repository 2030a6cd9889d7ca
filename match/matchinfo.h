// Match information: the team-level state of a running match (possession, ball state, main
// players, users, action buttons, gauges, lines, offside, player parameters), reset at every
// restart, advanced once a frame by MI_ctrl and told of every ball event by MI_setInformation.
#pragma once
#include "platform/types.h"
#include "ui/UtilityKit.h"

struct _PWORK;

enum MI_STATE : s32 {
    MI_STATE_NONE = 0,
    MI_STATE_DRIBBLE = 1,
    MI_STATE_PASS = 2,
    MI_STATE_LONGPASS = 3,
    MI_STATE_THROUGH = 4,
    MI_STATE_ATTACKPASS = 5,
    MI_STATE_SHOOT = 6,
    MI_STATE_FREE = 7,
    MI_STATE_KEEPER = 8,
    MI_STATE_WAZASHOOT = 9,
};

constexpr int MI_PLAYERS = 22;
constexpr int MI_USERS = 8;
constexpr int MI_BUTTONS = 36;
constexpr int MI_CORRECT_STEPS = 89;  // look-ahead steps of the claim table

// Movement speeds (pitch units per 60 Hz frame).
constexpr f32 MOV_SPD_NORMAL = 0.095f;
constexpr f32 MOV_SPD_DRIBBLE = 0.088f;
constexpr f32 MOV_SPD_FEINT = 0.1152f;
constexpr f32 MOV_SPD_SLIDING = 0.132f;
constexpr f32 MOV_SPD_CATCH_F = 0.12f;
constexpr f32 MOV_SPD_CATCH_S = 0.23f;
constexpr f32 MOV_SPD_DOWN = 0.0864f;
constexpr f32 MOV_SPD_STUMBLE = 0.036f;

// A player's parameters as used in play.
struct MATCH_PLAYER_PARAM {
    s32 param[9];  // the six effective parameters and three zero words
    f32 spd_normal;
    f32 spd_dribble;
    f32 spd_feint;
    f32 spd_sliding;
    f32 spd_catch_f;
    f32 spd_catch_s;
    f32 spd_down;
    f32 spd_stumble;
    s32 velkor_bonus;
    u8 velkor_item;
};

// The computer's kick choice of a player and his possession-change reaction.
struct MI_NPC_KICK {
    f32 dir;
    s32 kind;          // MI_STATE
    u32 user_bits;
    f32 react_time;    // frames left of the reaction to a possession change; -1.0 none
    f32 react_w[3];
    u8 react_on;
};

// Per side and player-definition index: the gauges that outlive a half.
struct MI_PL_INFO {
    s16 velkor;        // 0..P2061
    s16 gp;            // 0..gp_max
    s16 gp_max;
    u8 mp_flag;        // match play's byte
    u8 corv_enable;    // the player can fuse
    f32 stamina;       // full 300.0; 0 or below exhausted
};

// A player's status effects and their sounds (match play).
struct MP_EFFECT_WORK {
    u8 velkor_on;
    u8 velkor_prem_on;
    u8 shoot_eff_on;
    u8 shoot_eff_low;
    u8 sp_eff_on;
    u32 hero_eff;
    u32 velkor_eff;
    u32 velkor_prem_eff;
    u32 off_area_eff;
    u32 def_area_eff;
    u32 sustain_eff;
    u32 gk_area_eff;
    u32 shoot_eff;
    s32 shoot_se;
    s32 shoot_se_id;
    u32 falloff_bits;
    u32 union_eff;
    s32 union_se;
    s32 union_se_id;
    u32 sp_eff;
    s32 sp_se;
    u32 misc_eff;
    u32 dash_eff;
    u32 tired_eff;
    u32 gp_area_eff;  // the glow of a recovery area around the player
};

// A player's union shoot.
struct MP_UNION_WORK {
    s32 union_on;      // the union-shoot move while one is ready, else 0
    s32 union_waza;    // the player's union-shoot move, 0 when none
    _PWORK* union_pw[3];
};

// The latest special shot.
struct MI_SP_SHOOT {
    u8 eff_head;
    u8 eff_tail;
    s32 eff_arg0;
    s32 eff_arg1;
    s32 power;
    s32 net_mark;
    u8 elem;
    u8 elem_kicker;
    s32 union_num;
    _PWORK* sp_union_pw[3];
    s32 gk_level;
    u8 near_goal;
    s32 cpu_gk_power;
};

struct MI_TENSION {
    s32 value;
    f32 acc;
};

struct MATCH_INFO {
    u8 off_tm;                 // attacking team
    f32 off_time;              // frames since off_tm last changed
    u32 kick_owner;            // bit per global index of the player who claimed the kick
    s32 mi_state;
    s32 state_frames;          // frames since mi_state or a main player last changed
    u32 user_bit[2];           // per team: users controlling one of its players
    u8 main_pl[2];             // per team: team number of its main player
    f32 line[2][7];            // per team: x of its lanes
    f32 line_off[2][8];        // per team: y of its depth lines
    f32 dir_sign[2][4];        // per team: signs of the four directions (2 toward the opponent's goal)
    f32 user_chg_time[MI_USERS];
    // Claim area: where and from which look-ahead step each player can claim the ball.
    f32 correct_pt[MI_PLAYERS][MI_CORRECT_STEPS][3];
    u32 correct_ok[MI_PLAYERS][MI_CORRECT_STEPS];
    s32 correct_frame[MI_PLAYERS];
    f32 correct_pos[3];
    f32 offside_line_y[2];
    u8 offside_flag[11];
    // Button area.
    u8 button[MI_USERS][MI_BUTTONS];
    f32 button_time[MI_USERS];   // hold of the charge button (26)
    f32 button_time2[MI_USERS];  // hold of action 32
    f32 button_time3[MI_USERS];  // window of actions 10, 20, 27
    // Stamina area: this frame's uses per global index (row 0 dash, 1 may drain, 2 and 3 costs,
    // 4 exhausted by a move).
    u8 stamina_use[5][MI_PLAYERS];
    u8 ply_flag22[MI_PLAYERS];
    // Gauge area.
    f32 velkor_wait[MI_PLAYERS];
    u8 tension_use[2];
    MI_NPC_KICK npc_kick[MI_PLAYERS];
    // Match-play area.
    MP_EFFECT_WORK mp_eff[MI_PLAYERS];
    MP_UNION_WORK union_work[MI_PLAYERS];
    u32 ball_eff;              // effect that follows the ball; 0 none
    s16 pl_waza[MI_PLAYERS][8];
    UtilityKit::stKubifuriWork head_turn[MI_PLAYERS];  // heads toward the ball, once no-look is cleared
    f32 tech_wait[MI_PLAYERS];
    u8 hero_speed[MI_PLAYERS];
    u8 off_after[MI_PLAYERS];  // after an offense special move
    u8 pose_flag[MI_PLAYERS];
    u8 shoot_slowed;           // the keeper's verdict on the shot: 0 punch, 1 catch, 2 no save
    u8 shot_from_pass;         // the shot was struck from a through or attacking pass
    s32 shoot_pw_num;
    _PWORK* shoot_pw[11];
    MI_SP_SHOOT sp_shoot;
    s32 mash_count;
    f32 extra_power;
    u8 ai_union_shoot;
    u8 ai_restart;
    f32 shot_pos[2];
    f32 through_pos[3];
    f32 excla[5][MI_PLAYERS];  // exclamation timers; -1.0 parked
    u8 screen_out_user[MI_PLAYERS];
    // GP and Velkor use display timers.
    f32 gp_use_time[MI_PLAYERS];
    s32 gp_use_from[MI_PLAYERS];
    f32 ig_use_time[MI_PLAYERS];
    s32 ig_use_from[MI_PLAYERS];
    f32 press_time[2];
    u8 press_on[2];
    f32 ctrl_timer;
    MATCH_PLAYER_PARAM player_param[MI_PLAYERS];
    MI_PL_INFO pl_info[2][16];  // per side and definition index
    MI_TENSION tension[2];      // per screen side
    u8 state_pl;
    f32 state_timer2;
    f32 ctrl_timer2;
    u8 last_cutin;
    u8 dash_on[MI_PLAYERS];  // the player dashed in the last decision
};
extern MATCH_INFO match_info;

// ---- Life cycle and reports (matchinfo.cpp) ----
void MI_init();
void MI_restart();
void MI_ctrl();
void MI_ctrl3();
void MI_setInformation(MI_STATE st, u8 team, u8 main_own, u8 main_opp, u8 player, bool end_mode, bool give_user);
void MI_setInformationF(MI_STATE st, u8 team, u8 main_own, u8 main_opp, u8 player, bool end_mode, bool give_user);
void MI_setMainPl(u8 team, u8 team_no);
void MI_setUserBit();
void MI_changeSide();
void MI_memchgBefore();
void MI_memchgAfter();
void MI_makePlayerInfo();
void MI_handPlayerInfo();
void MI_handTeamInfo();
// Global index of the player with that id on that side; 0 also when absent.
u8 MI_getPlId(s16 ply_id, s16 side);
s32 MI_getUserPLYID(int user);
s32 select_coach_off_def_voice(int coach_id, int defend);
void set_off_tm(u8 team);
void add_kizuna_exp_pass(MI_STATE st, u8 team, u8 player);
void add_tp_exp_shoot(MI_STATE st, u8 team, u8 player);
// A player's gauges record (side and definition index); never null.
MI_PL_INFO* MI_getPlInfo(const _PWORK* p);

// ---- Action buttons (matchinfo_button.cpp) ----
void make_user_button();
bool MI_chkButton(int action, u8 user);
void MI_clearButton(int action, u8 user);
void MI_clearButton();
// The pending buttons a change of ball state, possession or main player drops.
void MI_clearPendingButton();

// ---- Controlled players (matchinfo_user.cpp) ----
_PWORK* get_pw(u8 team, u8 team_no);
// get_pw(team, n) for n 0..10 in one walk of the players (null where none).
void get_team_pw(u8 team, _PWORK* out[11]);
_PWORK* get_user_pw(u8 user);
_PWORK* get_gk_pw(u8 team);
u32 get_exclude(u8 team, u32 keeper, u32, u32);
u8 sel_near(const float* pos, u8 team, u32 exclude);
u8 sel_near(const float* pos, u8 n, const u8* team_nos, const float (*points)[3], u32 exclude);
bool TeamInPLYID(s8 team, s32 ply_id, bool same);
s32 GoalDiff(s8 team);
struct MI_CHANGE {
    s32 state_old, state_new;
    u8 off_old, off_new;
    u8 main_old, main_new;        // main player of the reporting team
    u8 opp_main_old, opp_main_new;
    u8 team;
};
void user_pw_change_offense(const MI_CHANGE& c, u8 player, bool end_mode);
s32 select_main_user_offense(u8 team, u8 old_main, u8 player);
void user_pw_change_defense_semiauto(const MI_CHANGE& c, bool end_mode);
s32 select_main_user_defense(u8 team, u8 team_no);
// The application's direction-switch option of the switch button (off until the options set it).
extern u8 MI_dirSwitch;
void chg_user_pw();
void chg_main_def();
void disp_excla();
void calc_order();
void set_colli_pri(_PWORK* p);

// ---- Gauges (matchinfo_gauge.cpp) ----
void MI_iniStamina(bool keep);
void MI_iniGkStamina();
void MI_calStamina();
void MI_useStamina(_PWORK* p, bool dash, bool on, bool cost1, bool cost2, bool empty);
bool MI_chkStamina(_PWORK* p);
bool MI_chkStaminaFew(_PWORK* p);
bool MI_chkStaminaMax(_PWORK* p);
void MI_calGenkiPoint();
s32 MI_getGenkiPoint(u8 global);
s32 MI_getGenkiPointMax(u8 global);
void MI_addGenkiPoint(_PWORK* p, int n);
s32 MI_useGenkiPoint(_PWORK* p, int waza_id);
bool MI_chkGenkiPoint(_PWORK* p, int waza_id);
void MI_iniVelkorPoint(bool keep);
void MI_plusVelkorPoint();
void MI_calVelkorPoint();
void MI_addVelkorPoint(_PWORK* p, int kind);
void MI_useVelkorPoint(_PWORK* p, int kind);
void MI_subVelkorPoint(_PWORK* p, int n, bool end);
s32 MI_getVelkorPoint(u8 global);
bool MI_chkVelkorState(_PWORK* p);
bool MI_chkVelkorPoint(_PWORK* p);
bool MI_chkCorvEnable(_PWORK* p);
bool MI_chkCorvEnableLv(_PWORK* p);
bool MI_chkCorvTime(_PWORK* p);
s32 MI_chkCorvNum(u8 team);
void MI_calTensionGauge();
s32 MI_getTensionGauge(int team, bool by_side);
bool MI_chkTensionGauge(int team, bool by_side);
void MI_useTensionGauge(int team);
void MI_resetTensionGauge(u8 team);
void MI_startGpUse(int n, _PWORK** players, const int* amounts);
void MI_startIgUse(int n, _PWORK** players, const int* amounts);
bool MI_chkGpUseTime(u8 global, int* shown);
bool MI_chkIgUseTime(u8 global, int* shown);
bool MI_chkIgRecover(int user);

// ---- Player parameters (matchinfo_param.cpp) ----
void MI_makePlayerParam();
void MI_calcMoveSpd(MATCH_PLAYER_PARAM* rec);
s32 MI_getPlayerParamValue(_PWORK* p, int value, int kind);
s32 MI_cnv_param2rank(int value);

// ---- Lines, offside and the claim of the ball (matchinfo_line.cpp) ----
// The direction test: a lies beyond b toward dir_sign[team][k].
bool MI_chkSide(u8 team, u32 k, float a, float b);
void MI_calcLine(u8 team, float* ref);
void calc_line_y_off(u8 team, float* ref);
void calc_base_pos(float* out, _PWORK* p);
void cal_offside();
// Nearer his own goal line first; equal is never answered.
int compare_mg(const void* a, const void* b);
void set_offside(u8 kicker);
bool MI_chkOffside(u8 team_no);
void calc_ball_correct(_PWORK* p);
void MI_setCorrectPos(u8 global, int step, u32 ok, float* pos);
// step 0..88, or -1 for the first claimable step (step 88's point and 0 when there is none).
u32 MI_getCorrectPos(_PWORK* p, float* out, int step);
void MI_setCorrectFrame(_PWORK* p, int step);
int MI_getCorrectFrame(_PWORK* p);
void MI_getOffMainCorrectPos(float* out);
void calc_cover2nd();
