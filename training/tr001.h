// Mini-game 1, the caravan pull.
#pragma once
#include "chara/ChrAttach.h"
#include "training/tkSubCls.h"

struct TR001_PLY {
    _PWORK* pw;
    _PWORK* belt;
    _PWORK* rope;
    ChrAttachWork attach;
    s32 power;      // pull power, 0 to full + the stage's gain
    s32 total;      // the pull summed over the frames
    f32 lean;
    s32 presses;    // its own score
    s32 hold;       // a computer's hold-off between presses
    s32 boost_tm;   // the boost left
    s32 stage;      // boosts had, 0-31
    s32 full_tm;    // time held at full power
    s32 rush_tm;
    s32 vce_tm;
    unsigned long aura;
    s32 wait;       // the idle wait drawn once before play
    s8 wait_drawn;
    s8 end_anm;     // after play: 0, then the first and the second animation
    s32 anm_tm;
    f32 rope_h[11];
    f32 rope_d[11];  // each inner point's last change
};

// One boost stage: the full-power time it needs (units of 32 step units), the power a press gives,
// the power lost per 32 step units.
struct TR001_STAGE {
    s32 need, gain, loss;
};

class MAPCLS_MINIGAME_001 : public tkSubCls {
public:
    static constexpr int kStages = 32;
    void construct(int limit);
    void toploop();
    void loop1();
    void loop3();
    void restore_light();
    void game_ctrl();
    void car_ctrl();
    void chr_ctrl(int participant);
    void pull_power(int participant, bool pressed);
    void rope_ctrl(int participant);
    void set_score();
    static void rope_pw_cb(void* pw, unsigned long arg);

    void fill_stages();
    f32 row_x(int k) const;
    void target(f32* t) const;
    bool boost_ready() const;
    void boost_start();
    // The score of a caravan moved `dist` units (tenths, rounded).
    static s32 distance_score(f32 dist) { return s32(dist * 10.0f + 0.5f); }

    s8 state;
    s8 lit;
    s32 remain;
    s32 spectators;
    TR001_PLY ply[4];
    TR001_STAGE stage_tbl[kStages];
    _PWORK* caravan;
    f32 car_y0, car_y;
    f32 speed;
    f32 rock;       // the body's rocking phase
    s32 creak_tm;
    f32 distance;
    _PWORK* crowd[16];
    _PWORK* marker[22];
    // the boost camera: 0 off, 1 waiting, 2 on
    s8 bcam;
    s32 bcam_delay;
    u32 bcam_tm;
    f32 trg[3];
    u16 saved_mode;
    u32 saved_clear;
    u32 saved_outline;
};
extern MAPCLS_MINIGAME_001* mprg_tr001;
// The wheels' angle (degrees, one full turn).
extern f32 tirerot;
// The boost camera (the framework camera's hook for this game).
void tr001_camera_ext();
