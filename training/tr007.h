// Mini-game 7, the board ride.
#pragma once
#include "chara/ChrAttach.h"
#include "training/tkSubCls.h"

namespace nw4r { namespace g3d { class ScnProc; } }

// One area of the course index (1/8 unit of slope).
struct TR007_AREA {
    s8 used;
    s8 kind;        // -1 obstacle, 0-3 medal kinds
    u8 seen;        // bit k: considered by rider k, bit k + 4: skipped by it
    f32 pos[3];     // x, y, ground + height offset
    s16 model;
    f32 scale;
    f32 height;     // height offset
    f32 tilt;       // slope tilt
    f32 dir;
    f32 shadow[4][3];  // medals: the ground-fitted corners of the shadow quad
    _PWORK* pw;     // its display character while shown
    s8 slot;        // its display slot, -1 none
};

// A rider's own state.
struct TR007_RIDER {
    _PWORK* pw;
    _PWORK* board;
    ChrAttachWork attach;
    s32 points;
    f32 offset;     // from the pace line
    f32 step;       // towards it this frame
    f32 vz;         // vertical speed
    f32 pitch, pitch_trg, disp_pitch;
    s8 on_ground, air, big_air;
    s8 slide_mode, slide_on;  // the sound mode and what plays (-1, 0, 1)
    int slide_play = -1;      // the looping slide sound's play id, -1 for none
    s8 turning;
    s8 crashed, bumped, recover, finish;
    s8 bump_dir;    // -1 left, 1 right, 0 none this frame
    s32 stun, stun_total;
    s32 boost, boost_cool;
    s32 stop_tm;
    s32 crash_tm;
    s32 vce_hold;
    s32 target;     // the medal area aimed at, -1 none
    s32 target_bumps;
    s32 hold;       // computers: the held stick
    s32 anm;        // the animation set last
    s8 pushed_off;
    unsigned long trail;
    s8 trail_kind;  // 0 none, 1 ground, 2 air
    unsigned long eff_charge, eff_boost;
    s32 last_pts, popup_tm;
    f32 prev[2];    // x, y before this frame's move
};

class MAPCLS_MINIGAME_007 : public tkSubCls {
public:
    static constexpr int kAreaMax = 8448;   // beyond the last area number: "area_num ovr"
    static constexpr int kShown = 40;
    static constexpr int kRiders = 5;       // four participants and the pace rider
    void construct(int limit);
    void toploop();
    void loop1();
    void loop3();
    void restore_light();
    void game_ctrl();
    void chr_ctrl(int rider);
    void tr7ChgAnm(_PWORK* pw, int anim, int blendFrames);
    void chr_slide_se(TR007_RIDER* r);
    bool chr_colli();
    int chk_obj_hit(TR007_RIDER* r, int k);
    int chk_near_medal(int rider, TR007_RIDER* r, f32* pos);
    bool tr007_camera_ext();
    void set_score();
    void set_obj1(int first, int last, int height, int kind);
    void assign_pw(int area);
    void draw_shadow_pw(int viaOrderingTable);
    // The course index over the slope and the objects of the course table.
    void course_init();
    void course_place();
    int area_of(f32 y) const;
    f32 ground(f32 x, f32 y) const { return ground_fn(x, y); }
    void strap(int k);
    void finish_ride(int k);
    void gauge(int k);
    void obj_show();

    // The ground under (x, y); the stage's by default (tests lay their own).
    static f32 (*ground_fn)(f32 x, f32 y);

    s8 state, lit, tilting;
    s32 remain, sub_timer, spectators;
    f32 pace_y, pace_v;
    TR007_RIDER rider[kRiders];
    _PWORK* crowd[16];
    s32 area_num;
    TR007_AREA* area;   // area_num areas
    _PWORK* shown[kShown];
    s32 shown_num;
    f32 trg[3];
    f32 cam_len;
    nw4r::g3d::ScnProc* shadow_proc;
    u16 saved_mode;
    u32 saved_clear;
};
extern MAPCLS_MINIGAME_007* mprg_tr007;
// The medals' shadows at once (the results' mask drawing); nothing without the game.
void tr7_draw_shadow_pw(int viaOrderingTable);
