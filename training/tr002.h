// Mini-game 2, the tyre punch.
#pragma once
#include "training/tkSubCls.h"

// One point of a tyre rope: node 0 hangs from the frame, node 11 is the tyre.
struct TR002_NODE {
    f32 pos[3], old[3], vel[3];
    f32 grav, damp;
    f32 len;  // rest length to the node above (node 0: none)
};

struct TR002_ROPE {
    static constexpr int kNodes = 12;
    TR002_NODE node[kNodes];
    f32 rest[kNodes][3];  // the joints' places measured at set-up
    s8 setup;             // counts up to 3, then -1 while running
    s8 hold;              // the participant holds the tyre
    s8 set_vy, set_vz;    // a pending tyre velocity
    f32 vy, vz;
    s32 wobble, wobble0;
    f32 hang[3];
    f32 angle[kNodes];  // each joint's angle to the next node
    s32 passes;         // constraint passes of the last step
};

struct TR002_PLY {
    _PWORK* pw;
    _PWORK* base;
    _PWORK* rope;
    s32 score;
    s32 wear;     // the tyre's wear left
    s32 gone;     // the tyre is gone: the replacement timer (0 while it hangs)
    s32 shove;    // shove charge
    s32 charge;   // punch charge
    s8 prompt;    // the button prompt shows
    s8 grade;     // the last burst's grade, for the caption
    s8 hit;       // set by the animation's sound event
    s16 hit_anm;  // the animation it came in
    s32 power;    // the punch's power
    s32 shove_tm;
    f32 rest_x;
    unsigned long eff;
    s8 eff_lv;
    s8 frames;    // frames before play, for the place on its second
    s8 shoved;    // the shove's push was given
    s32 anm_tm;   // time in the current animation
    s8 anm;       // the animation asked for
};

// What a punch does: its counted power D (four times the power at a full charge), the tyre's flight
// (without its random part), the wear, the critical window, the sound and effect levels, the hit
// and burst grades and the points (the burst bonus included when it bursts the tyre).
struct TR002_HIT {
    s32 D, wear;
    f32 flight;
    bool critical, burst;
    int c, q, h, grade;
    s32 points;
};

class MAPCLS_MINIGAME_002 : public tkSubCls {
public:
    static constexpr int kSoundNo = 1000;  // characters numbered from here are participants
    void construct(int limit);
    void toploop();
    void loop1();
    void loop3();
    void restore_light();
    void game_ctrl();
    void chr_ctrl(int participant);
    void trope_ctrl(int participant);
    void set_score();
    static void chr_anmsnd_cb(_PWORK* pw, const u8* entry, struct PCHRDT* body);

    f32 hang_x(int k) const;
    void target(f32* t) const;
    void rope_reset(int k);
    void rope_first(int k);
    void rope_step(int k, bool loose);
    void rope_pose(int k);
    // Participant k's punch lands (its animation's hit moment).
    void punch(int k);
    TR002_HIT hit_calc(s32 power, f32 tyre_y, s32 wear_left) const;
    void charge_eff(int k, int level);
    bool anm_done(int k);
    void set_anm(int k, int anm);
    bool tyre_near(int k) const;

    s8 state;
    s8 lit;
    s32 remain;
    s32 spectators;
    TR002_PLY ply[4];
    TR002_ROPE rope[4];
    _PWORK* frame_pw;
    _PWORK* crowd[16];
    f32 trg[3];
    u16 saved_mode;
    u32 saved_clear;
    u32 saved_outline;
};
extern MAPCLS_MINIGAME_002* mprg;
