// Mini-game 4, the drag sprint.
#pragma once
#include "chara/ChrAttach.h"
#include "training/tkSubCls.h"

struct TR004_PLY {
    _PWORK* pw;
    _PWORK* belt;
    _PWORK* rope;
    ChrAttachWork attach;
    s32 power;      // running power, 0 to full + a press's gain
    s32 dash_tm;    // the dash left
    s32 full_tm;    // time held at full power
    s32 finish;     // the race time at the line (0 while running)
    s32 hold;       // a computer's hold-off between presses
    s32 stamina;
    s8 exhausted;
    u8 start_mark;  // 0 none, 1 start dash, 255 false start
    s8 start_dash;  // the running dash came from the start
    u8 com_start;   // a computer's start decision: 0 undecided, 1 try a start dash, 255 not
    f32 last_speed;
    unsigned long aura;
    s32 dust_tm, sweat_tm, vce_tm;
    f32 rope_h[11];
    f32 rope_d[11];  // each inner point's last change
};

class MAPCLS_MINIGAME_004 : public tkSubCls {
public:
    enum : u8 { MARK_NONE = 0, MARK_DASH = 1, MARK_FALSE = 255 };
    void construct(int limit);
    void toploop();
    void loop1();
    void loop3();
    void restore_light();
    void game_ctrl();
    void chr_ctrl(int participant);
    // Steps 1-4 and 6-7 of a participant's control: the start marks, the press, the power, the
    // first race frame, the dash and the stamina (no animation, movement or effects).
    void start_marks(int participant);
    void power_ctrl(int participant, bool pressed);
    void race_start(int participant);
    void dash_start(int participant, bool from_start);
    void dash_ctrl(int participant);
    bool com_press(int participant);
    void run_ctrl(int participant);
    void rope_ctrl(int participant);
    void cal_cam_trg(f32* target);
    void set_score();
    static void rope_pw_cb(void* pw, unsigned long arg);
    bool tr004_camera_ext();
    bool all_finished() const;
    s32 full() const { return P(733) > 0 ? P(733) : 1; }
    int level() const { return special ? 1 : 0; }
    // The rank of a total time (tenths of a second) for the player-count class.
    s8 time_rank(s32 tenths) const;

    s8 state;
    s8 lit;
    s8 first_done;      // the first finisher has been heard
    s8 window_on;       // the start window has opened
    s8 beep;            // count-down beep stage 0-4
    s32 beep_tm;
    s32 state_tm;
    s32 window_tm;
    s32 disp_tm;
    s32 race_tm;
    s32 spectators;
    TR004_PLY ply[4];
    _PWORK* crowd[16];
    _PWORK* marker[4];
    f32 trg[3];
    f32 cam_dist;
    u16 saved_mode;
    u32 saved_clear;
    u32 saved_outline;
};
extern MAPCLS_MINIGAME_004* mprg_tr004;
bool tr004_camera_ext();
