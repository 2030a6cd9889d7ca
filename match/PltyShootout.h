// Penalty shoot-out program (class 491): the kicker order, then the kicks one by one with their
// cameras and score board until one side has won, then the end and the program after the match.
#pragma once

#include "match/PsoCamera.h"
#include "platform/types.h"

struct _PWORK;
class CPsoResult;

struct PKMAPBUFF {
    _PWORK* kicker;
    _PWORK* keeper;
    _PWORK* ball;
    s32 scene;
    f32 scene_timer;
    u8 kicker_decided;
    u8 struck;
    u8 kick_done;
    u8 keeper_finished;
    u8 shot_choice;
    u8 on_target;
    u8 save_possible;
    u8 ball_held;
    u8 ball_deflected;
    u8 goal_seen;
    u8 lineout_seen;
    u8 scene_obj_saved;
    u8 team_voice_pending;
    u8 sudden_death;
    u8 watch_kicker;
    u8 menu_done;
    u8 intro_done;
    // shot and save data
    s32 course_h, course_v;
    s32 keeper_dive;
    f32 runup_start[3], runup_end[3];
    f32 runup_frac;
    f32 kicker_timer, kicker_duration;
    f32 ball_predict[3];
    f32 arrival;
    f32 lateral_speed;
    f32 blow_back, blow_up;
    f32 keeper_timer;
    f32 slide_time;
    f32 ball_rot[4];
    s32 kicker_act, keeper_act;
    f32 cutin_timer;
    s32 end_voice_step;
    f32 end_voice_timer;
    s32 kicker_user, keeper_user;
    s32 kick_side;
    s32 kicker_id, keeper_id;
    s32 order_index;
    s32 kicks;
    s32 board_slot;
    s8 marks[5][2];
    s32 goals[2];
    CPsoResult* board;
    void* carried;
    PsoChrCamera chr_cam;
    PsoViewCamera view_cam;
    // two delays of the pre-kick scene
    f32 delay[2];
    f32 decide_timer;
    s32 kick_anim;
};

extern PKMAPBUFF* pMapTemp;

void mpprg_pltyshootout(int step);

void InitResult();
// 1 to go on, 0 once the shoot-out is decided.
int ChkPKResult();
void SetNextPlayer();
// Step 1 of SetNextPlayer and its choice: the kicking side's next member (index into its list) and
// the order position of the other side's goalkeeper (-1 when its order has none).
void PsoNextKick(PKMAPBUFF* w, int* kicker, int* keeper);
void DispCutin(int kind);
// The winning team's name voice, -1 when it has none.
int GetWinTeamVoice();
void PkEndVce(PKMAPBUFF* w);
// After a kick that did not decide: the next board slot; past the fifth pair the marks move one
// column left and the board scrolls.
void NextBoardSlot(PKMAPBUFF* w);
// Plays commentary voice v for the match's commentator; a label without a sound plays nothing.
void PsoCommentVoice(int v);
// The team voice table: name voice at the start (0) or win voice (1) of a team, -1 when none.
int PsoTeamVoice(int team, int kind);

// The kicker's and keeper's actions of one frame.
void PsoShoot_KickerAct(PKMAPBUFF* w);
void PsoShoot_KeeperAct(PKMAPBUFF* w);
// The keeper's dive for the ball prediction (animation, lateral speed and slide time, speed).
void SetKeeperSavingMotion(PKMAPBUFF* w);
void SetKeeperStandupMotion(_PWORK* keeper);
