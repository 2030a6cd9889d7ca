// Mini-game 3, the tree shot.
#pragma once
#include <functional>

#include "training/tkSubCls.h"

// One participant of the tree shot.
struct TR003_PLY {
    _PWORK* pw;
    f32 scale;   // display scale
    s32 build;   // the player definition's body type (0-5)
    s32 volleys, score;
    s8 mode;     // 0 moving, 1 kicking
    s8 moving;
    s8 btn;      // kick button kind: 0 bit 0x10, 1 bit 0x20
    s8 contact;  // 0 none, 1 shot, 2 too high to shoot
    s8 airborne, ground, ended, standing;
    s32 ctimer, ctime;
    s32 anm_tm;  // time in a one-shot animation
    f32 aim;
    f32 cheight;
    f32 cpoint[3];
    f32 vz;
    f32 mv[2];  // this frame's move, before the spacing
};

// The kick choice: the row taken (-1 none), the nearest row out of reach (-1 none) and its contact.
struct TR003_KICK {
    int row;
    int nearest;
    f32 contact[3];
};

class MAPCLS_MINIGAME_003 : public tkSubCls {
public:
    // A row of the kick table: a kick (animation, wind-up, contact row) or a band (animation < 0,
    // its bound in hundredths of the participant's height).
    struct KICK_ROW {
        s16 anm, windup, row;
    };
    static const KICK_ROW shoot_kkh[10];
    static const f32 kickpos_tbl[6][7][3];
    // The ball's predicted place `steps` frames ahead.
    using Future = std::function<void(int steps, f32* out)>;
    // Scans the kick table for a participant at `me` facing `facing`, `height` tall, of a build and
    // display scale; `reach2` is the squared horizontal reach.
    static TR003_KICK choose_kick(const f32* me, f32 facing, f32 height, int build, f32 scale, f32 reach2,
                                  const Future& future);
    // The multiplier (tenths) for a combo from the class's ten (limit, multiplier) pairs.
    int multiplier(int combo) const;

    static constexpr int kHudLayer = 4106;

    void construct(int limit);
    void toploop();
    void make_ball_tree();
    void make_ply(int k, f32 x, f32 y);
    bool make_crowd(int i);
    void place_crowd(int i, f32 a, f32 r);
    void ball_view_start();
    bool hud_head(_PWORK* other);
    void hud_tail();
    void loop1();
    void loop3();
    void restore_light();
    void game_ctrl();
    void next_ball();
    void chr_ctrl(int k);
    void chr_colli();
    void chr_npc(int k);
    void chr_move(int k, KLV_PAD* pad, int computer);
    void chr_kick(int k, KLV_PAD* pad);
    bool kick_step(int k);
    void fall(int k);
    void shot(int k);
    void ball_ctrl();
    void ground_contact();
    void tree_ctrl();
    void tree_pose();
    void set_score();
    bool camera_ext();

    bool anm_done(int k);
    void ball_pos(f32* pos) const;
    f32 height_of(int k) const;
    int level() const;

    s8 state;
    s8 ball_left, shown_balls;
    s8 contacts;  // ground contacts since the last kick
    s8 combo;
    s8 mult, shown_mult;
    s8 tree_item, kappa_show, kickable;
    s8 last_kind;
    s8 no_ball;   // the balls ran out
    s8 npc_btn_b; // the computer kicks with bit 0x20 only (the volleys)
    s32 score_mess, rank_word;  // the results' score text and first rank threshold
    s8 lit;
    s8 tree_hit;  // 0, or the strength of this frame's hit
    s32 remain, next_delay, wait;
    s32 hit_count;
    f32 shot_speed[2];
    s32 spectators;
    TR003_PLY ply[4];
    _PWORK* crowd[16];
    _PWORK* tree;
    _PWORK* kappa;
    _PWORK* ball;
    f32 bpos[3], bprev[3];
    // The tree's sway: two trunk axes and the 15 leaves' two axes.
    s8 shaking;
    f32 sway_phase[2];
    s32 sway_tm[2];
    s32 leaf_tm[15][2];
    f32 leaf_period[15][2], leaf_amp[15][2];
    f32 trg[3];
    u16 saved_mode;
    u32 saved_clear;
    u32 saved_outline;
};
extern MAPCLS_MINIGAME_003* mprg_tr003;

// The flight time of a shot: the horizontal distance / 10 / speed (mini-games 3 and 6).
f32 cal_ball_move_time(const f32* from, const f32* to, f32 speed);
