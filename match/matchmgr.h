// The match manager: the phase of the match, its clock and loss time, restarts, goals and fouls,
// and the per-frame order of the match.
#pragma once
#include "platform/types.h"

struct _PWORK;

enum MM_STATE : s32 {
    MM_STATE_INPLAY = 0,
    MM_STATE_THROWIN = 1,
    MM_STATE_CORNERKICK = 2,
    MM_STATE_3 = 3,
    MM_STATE_GOALKICK = 4,
    MM_STATE_RESYNC = 5,
    MM_STATE_KICKOFF = 6,
    MM_STATE_FREEKICK = 7,
    MM_STATE_PENALTYKICK = 8,
    MM_STATE_STOPPAGE = 9,
    MM_STATE_GOAL = 10,
    MM_STATE_FULLTIME = 11,
    MM_STATE_INTERVAL = 12,
    MM_STATE_FORCEDEND = 13,
    MM_STATE_MATCHUP = 14,
    MM_STATE_WAZAPFM = 15,
    MM_STATE_WAZAAFTER = 16,
    MM_STATE_TACTICS = 17,
    MM_STATE_GKWAZA = 18,
    MM_STATE_TEAMSETTING = 19,
    MM_STATE_GOALREPLAY = 20,
    MM_STATE_WAZARETURN = 21,
    MM_STATE_NUM = 22,
};

// The special move that has been triggered, as handed to the scene.
struct QX_WAZA_DATA {
    _PWORK* user;
    _PWORK* target;
    s8 kind;      // 0 shoot, 1 offense, 2 defense, 3 keeper, 4 fusion
    s8 level;
    s16 waza_id;
    s8 phase;
    s8 chain;     // -1 none
    u8 blocked;
    u8 won;
    u8 flags;
    s32 voice_pl;
    s32 voice_as;
};

struct MATCH_MGR {
    u32 period;        // 0, 1 the halves; 2, 3 the halves of extra time
    u32 count;         // clock of the period, step units
    s32 clock_rate;
    s32 loss_time;
    u8 goal[2];        // per internal team
    s32 state;
    s32 next_state;    // what the stoppage switches to
    s32 step;
    f32 setplay_pos[3];
    f32 state_timer;   // frames since the state was entered
    f32 state_wait;    // frames the stoppage lasts
    u8 setplay_team;
    u8 own_goal;
    u8 goal_player;
    u8 first_kickoff;
    u8 state_ready;
    u8 restart_input;
    u8 restart_force;
    u8 map_swapped;
    u8 tactics_req[2];
    u8 waza_after;
    u8 power_charging;
    u8 dropout;
    u8 stop_waza;
    s32 ai_flag;
    s32 act_flag;
    QX_WAZA_DATA waza;
    u8 slow_req;
    u8 slow_on;
    f32 slow_timer;
    _PWORK* slow_player;
    _PWORK* assist_pw[3];
    s32 assist_num;
    u8 gk_waza_flag;
    f32 cutin_timer;
    void* map_saved;  // the match's scene animation, kept while the result screen's one plays
    f32 mp_work[8];
    u32 waza_effect;
    u8 in_match[2][16];
    u8 technique_ok;
    u8 waza_foul;
    u8 wazapfm_flag;
    f32 ball_timer;
    f32 avatar_timer;
    s32 hold_count;
};
extern MATCH_MGR match_mgr;

// States and queries.
void MM_init();
void MM_dest();
void MM_setState(MM_STATE s);
void MM_setStateF(MM_STATE s);
void MM_reqStateF(MM_STATE s, u8 team, float* pos, bool immediate, float wait, bool foul);
u8 MM_getUiTm(u8 side);
u8* MM_getGoal(u8 team, bool ui);
int MM_chkQxWaza(QX_WAZA_DATA* out);
// Whether the move of the manager's record is played as failed.
bool MM_chkWazaFailFlag();
bool MM_chkNoMoveMode();
bool MM_chkPauseOk();
bool MM_chkTechniqueCan();
void MM_setInMatch(_PWORK* p);
void MM_endPlayersTimes();
void MM_setNodigana(s8 on);
void MM_ctrlTacticsRequest();
void MM_handRoomInfoWazaShoot(_PWORK* p);
void MM_handRoomInfoWazaOff(_PWORK* u, _PWORK* t);
void MM_handRoomInfoWazaDef(_PWORK* u, _PWORK* t);
void MM_handRoomInfoWazaGk(_PWORK* p);
bool MM_chkSetPlayState(s32 s);
// The elements' contest: 1 the first wins, -1 the second, 0 even or either without an element.
int MM_judgeElement(int a, int b);
bool MM_chkPresentation();

// Clock and loss time.
void ctrl_match_count();
void add_loss_time(int kind);
void inc_program();
u32 MM_getCount();
bool MM_chkLossTime();

// Restarts, goals and fouls.
void setplay_check();
void make_setplay_pos(float out[3], MM_STATE s, u8 team, const float pos[3]);
void MM_reqFoul(u8 team, float* pos, bool foul);
void MM_reqFoulF(u8 team, float* pos, bool foul);
void sp_time_end_check();
bool check_ctrance_release_own(_PWORK* p);

// The frame.
int MM_calc();
void MM_calc3(bool on_pitch);

// Game parameter n of the loaded table (0 when the table has no such word).
s32 MM_getParam(int n);

// A fresh loss time: 3600 + 60 r1 + r2 (r1 in 0..10 drawn first, r2 in 0..60).
s32 MM_initLossTime();
