// Mini-game 5, the rubber-belt shot.
#pragma once
#include "chara/ChrAttach.h"
#include "match/ballctrl.h"
#include "training/tkSubCls.h"

struct TR005_PLY {
    _PWORK* pw;
    _PWORK* belt;
    _PWORK* post_pw;
    _PWORK* rope;
    ChrAttachWork attach;
    f32 post[2];
    s8 phase;
    s8 power_reset;  // the kick, fling, landing, fall, lying and getting-up phases spend the power
    s8 rope_idle;    // no rope pull this frame
    s8 kicked;       // a ball was kicked in the last kick
    s8 missed_close; // the last kick missed close to the post
    s32 anm_tm;  // time in the phase's animation
    s32 phase_tm, power, full_tm, windup, pullback, recover;
    s32 score;
    s32 rush_tm, dust_tm, chatter_tm;
    f32 stretch;
    f32 rope_h[11], rope_v[11];
};

struct TR005_BALL {
    _PWORK* pw;
    BCTRL_WORK bc;  // its ball controller
    f32 pos[3];
    s32 flight;   // after a kick, until it respawns
    s32 respawn;  // until it drops again
    s8 shadow;
};

class MAPCLS_MINIGAME_005 : public tkSubCls {
public:
    enum { PH_FALLING, PH_LYING, PH_FLUNG, PH_KICK, PH_LANDING, PH_GETUP, PH_RUN, PH_READY, PH_NUM };
    void construct(int limit);
    void toploop();
    void loop1();
    void loop3();
    void restore_light();
    void game_ctrl();
    void chr_ctrl(int participant);
    void rope_ctrl(int participant);
    f32 cal_gomlen_pow(int participant, f32* fx, f32* fy, int mode, int straight);
    int chr_ball_kick(_PWORK* pw, int participant);
    void ball_ctrl(int ball);
    void cal_ball_setpos(int ball);
    void goalnet_ctrl(_PWORK* goal);
    void set_score();
    static void rope_pw_cb(void* pw, unsigned long arg);

    f32 row_x(int k) const;
    void dash_power(int k, u32 pressed);
    void set_phase(int k, int phase);
    static void set_anm_speed(_PWORK* pw, int speed);
    void move(int k, f32* mv);
    void ball_drop(int ball);
    bool anm_done(int k);

    s8 state;
    s8 hurry, first_kick, goal_hit, lit;
    s32 remain, sub_timer;
    s32 in_play;
    s32 spectators;
    TR005_PLY ply[4];
    TR005_BALL ball[6];
    _PWORK* crowd[16];
    _PWORK* goal;
    s32 shake_T, shake_R;
    f32 shake_phase;
    f32 trg[3];
    u16 saved_mode;
    u32 saved_clear;
};
extern MAPCLS_MINIGAME_005* mprg_tr005;

// The trail and effect of a ball kicked by participant k (by computer or controller).
void trKickerTrail(const tkSubCls& g, int k, BallTailType* tail, const char** eff);
// The goal net's joints at shake amplitude a and phase t.
void trGoalNetPose(_PWORK* goal, f32 a, unsigned t);
// The participants' markers in order of decreasing x (right to left).
void trMarkersRightToLeft(tkSubCls& g, _PWORK* const* pws);
