// Mini-game 6, blocking cannon shots.
#pragma once
#include "match/ballctrl.h"
#include "training/tkSubCls.h"

// Holds the state of the blocking game: balls with their own saved controller work and predicted
// path, participants with an action and its timers, and cannons with a sweep and a firing clock,
// all owned by one class whose loop1 drives them.
constexpr int TR006_BALLS = 10;
constexpr int TR006_PATH = 20;

struct TR006_BALL {
    _PWORK* pw;
    // This ball's copy of the shared controller, current only while the ball is not loaded there.
    BCTRL_WORK bc;
    s8 in_play;
    s8 kicked;  // kicked, blocked or struck a body: blocks and strikes no more
    // Ticks until it vanishes.
    s32 life;
    f32 pos[3];
    f32 last[2];  // the last ground position
    // Predicted ground positions, entry i lying i + 1 frames ahead.
    f32 path[TR006_PATH][2];
};

struct TR006_PLY {
    _PWORK* pw;
    s32 blocks;
    s8 action;  // ACT_*
    s8 kmode;   // -1 close, 1 reachable
    s8 hit, voiced, kicked_once, unbounded, standing;
    // act_tm counts up during a direct kick and down during a dive.
    s32 cool, wander_tm, act_tm, anm_tm;
    f32 wander[2];
    s32 target;           // the target ball, -1 none
    s32 arrive, waited;   // its arrival time and the time waited for it
    f32 meet[2];
    // The direction of the push, from the ball to the body.
    f32 hit_dir;
    unsigned long dive_eff;
    // This frame's movement, added to the position by chr_ctrl.
    f32 mv[2];
};

struct TR006_GUN {
    _PWORK* pw;
    s8 started;
    // home is the centre of the sweep.
    f32 home, speed;
    f32 yaw, pitch, spin;  // degrees
    s32 clock, fire;
};

class MAPCLS_MINIGAME_006 : public tkSubCls {
public:
    // ACT_HIT lasts until chr_dmg starts the stun.
    enum { ACT_FREE, ACT_DIRECT, ACT_DIVING, ACT_HIT, ACT_STUN };
    void construct(int limit);
    void toploop();
    void loop1();
    void loop3();
    void restore_light();
    void game_ctrl();
    void chr_ctrl(int k);
    void chr_npc(int k);
    int chk_npc_kick(int k);
    void chr_move(int k, KLV_PAD* pad, int computer);
    void set_direct_kick(_PWORK* pw, int b);
    void start_diving(int k);
    void chr_direct_kick(int k, KLV_PAD* pad);
    void chr_diving_kick(int k, KLV_PAD* pad);
    void kick_ball(int k, int b, int diving);
    void chr_dmg(int k, int start);
    void gun_ctrl(int j);
    void ball_ctrl(int b);
    void ball_bodyhit(int b, const f32* before, const f32* after);
    void ball_fire(const f32* from, const f32* to);
    void ball_leave(int b);
    void goalnet_ctrl(_PWORK* goal);
    void set_score();

    int level() const;
    int ply_of(const _PWORK* pw) const;
    bool anm_done(int k);
    void node_pos(_PWORK* pw, const char* node, f32 dz, f32* out) const;

    s8 state;
    s8 hurry, net_start, lit;
    s32 remain, total;
    // The limits within which participants move.
    f32 X0, X1, Y0, Y1;
    f32 trg[3];
    f32 net_phase;
    s32 spectators;
    TR006_BALL ball[TR006_BALLS];
    TR006_PLY ply[4];
    TR006_GUN gun[2];
    _PWORK* goal;
    _PWORK* crowd[16];
    u16 saved_mode;
    u32 saved_clear;
};
extern MAPCLS_MINIGAME_006* mprg_tr006;
