// Mini-game 9, the volleys at the tree: the tree shot's kicks and chain of volleys, with deep kicks
// that spin the ball in the crown and shake down valuable items and hazards.
#pragma once
#include "training/tr003.h"

// What a volleys participant has beyond a tree shot participant (its mode 2 is knocked down).
struct TR009_CHR {
    s8 dmg_kind;   // the hazard that knocked it down
    s8 dmg_dir;    // 0 facing the tree side, 1 facing away
    s8 dmg_phase;  // 0 hit, 1 thrown up, 2 landing, 3 lying, 4 getting up
    s8 pushed;
    s8 com_mode;   // 1: the computer dodges items
    s32 lie_tm, com_tm;
};

// A falling item of the crown's shower.
struct TR009_ITEM {
    _PWORK* pw;  // null: the slot is free
    s8 kind;     // 0 the valuable item, 1-7 the hazards
    s8 bounce;   // 2 a ground contact, gone at 6
    s8 shown;
    s32 delay;
    f32 pos[3], vel[3];
    f32 spin, ang;
};

class MAPCLS_MINIGAME_009 : public MAPCLS_MINIGAME_003 {
public:
    static constexpr int kItems = 32;
    enum : s8 { ACT_FREE = 0, ACT_KICK = 1, ACT_DOWN = 2 };
    // Knock-down animations by phase and by direction (facing the tree side, away).
    static const short danm[5][2];

    void construct(int limit);
    void toploop();
    void loop1();
    void loop3();
    void chr_ctrl(int k);
    int chr_set_dmg(int k, signed char kind, float height);
    void chr_dmg(int k);
    void chr_npc(int k);
    void chr_kick(int k, KLV_PAD* pad);
    void volley(int k);
    void ball_ctrl();
    void enter_crown();
    void crown();
    void shower();
    void crown_quiet();
    void rebound(bool after_crown);
    int make_itm(int valuable);
    bool item_ctrl1(TR009_ITEM& it);
    void item_free(TR009_ITEM& it);

    TR009_CHR chr[4];
    TR009_ITEM item[kItems];
    _PWORK* prop;
    s32 caption_tm;
    s8 deep;       // the last kick goes into the crown
    s8 fever;      // 0, 1 up to x2.5, 2 above
    s8 shown_chain;
    s8 hazard_next;
    s8 from_crown;  // the ball came out of the crown since the last kick
    s32 canopy;     // 0 free flight, > 0 time left in the crown, -1 a rebound
    s32 crown_se;   // the crown loop's play id (-1 none)
    s32 hide_tm;    // the ball out of the crown, hidden before it drops
    f32 sp_z0, sp_ang, sp_spd, sp_rad, sp_h;
    f32 drop;       // -1 to 1: the side and the speed of the drop out of the crown
    f32 item_at[2];  // the item that reaches a participant (for a side-step)
};
extern MAPCLS_MINIGAME_009* mprg_tr009;
