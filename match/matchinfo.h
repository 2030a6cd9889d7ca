// Match information: the team-level state of a running match (possession, ball state, users,
// action buttons, lines). Only the fields and calls the match manager needs are here until the
// match information is built.
#pragma once
#include "platform/types.h"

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

struct MATCH_INFO {
    u8 off_tm;              // attacking team
    f32 off_time;           // frames since off_tm last changed
    s32 mi_state;
    s32 state_frames;       // frames since mi_state or a main player last changed
    u32 user_bit[2];        // per team: users controlling one of its players
    u8 main_pl[2];          // per team: team number of its main player
    f32 dir_sign[2][4];     // per team: signs of the four directions (2 toward the opponent's goal)
    u8 button[8][36];
    f32 button_time[8];
    f32 button_time2[8];
    f32 button_time3[8];
};
extern MATCH_INFO match_info;

// The direction test: a lies beyond b toward dir_sign[team][k].
bool MI_chkSide(u8 team, u32 k, float a, float b);

// Placeholders until match information is built.
void MI_init();
void MI_restart();
void MI_ctrl();
void MI_ctrl3();
void MI_changeSide();
void MI_handPlayerInfo();
void MI_handTeamInfo();
void MI_iniGkStamina();
void MI_addVelkorPoint(_PWORK* p, int kind);
void MI_useVelkorPoint(_PWORK* p, int kind);
void MI_setInformation(MI_STATE st, u8 team, u8 main_own, u8 main_opp, u8 player, bool end_mode, bool give_user);
bool MI_chkButton(int action, u8 user);
void MI_clearButton(int action, u8 user);
bool MI_chkCorvTime(_PWORK* p);
s32 MI_getVelkorPoint(u8 ply_no);
_PWORK* get_gk_pw(u8 team);
