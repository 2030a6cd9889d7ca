// Mini-game 8, the rice-bowl eating race.
#pragma once
#include "chara/ChrAttach.h"
#include "training/tkSubCls.h"

struct TR008_PLY {
    _PWORK* pw;
    _PWORK* prop[2];  // models 4073 (right hand) and 4074 (left arm)
    ChrAttachWork attach[2];
    _PWORK* bowl;
    _PWORK* stack[46];
    s32 count;        // bowls emptied: the score
    f32 seat[3];
    // The eater.
    s8 bite;          // a bite taken this cycle
    s8 cool_req;
    s8 overheat;      // marked at the heat limit
    s8 stage;         // 3 full .. 1, 0 empty
    s32 bites;        // left in the stage
    s32 power, heat;
    s32 puff_tm;
    s8 aura_on;
    unsigned long aura;
    s32 aura_se;      // until the aura's sound
    s32 aura_hold;    // until rush bites
    unsigned long face;
    s32 over_tm, over_se;
    s32 press_hold;   // computers
    s32 anm;          // the animation running
    s32 anm_tm;       // time in it
    f32 cycle;        // the eating cycle's frame (0-10)
};

class MAPCLS_MINIGAME_008 : public tkSubCls {
public:
    static constexpr int kStack = 46;
    void construct(int limit);
    void toploop();
    void loop1();
    void loop3();
    void restore_light();
    void game_ctrl();
    void chr_ctrl(int participant);
    _PWORK* create_obj(int model, f32* pos, f32 yaw);
    void set_score();
    // Steps of the eater.
    void eat_input(int k, u32 pressed);
    void eat_bite(int k);
    void eat_cycle_end(int k);
    void bowl_show(int k);
    void refill(int k);
    void set_anm(int k, int anm);
    bool anm_done(int k);
    void aura_ctrl(int k);
    void puff_ctrl(int k);
    void props(int k);

    s8 state, lit;
    s32 remain, sub_timer, spectators;
    TR008_PLY ply[4];
    _PWORK* table;
    f32 table_pos[3], table_yaw;
    _PWORK* crowd[16];
    f32 trg[3];
    u16 saved_mode;
    u32 saved_clear;
};
extern MAPCLS_MINIGAME_008* mprg_tr008;
