// The player windows: one per human controller in a corner of the screen, showing the controlled
// player's face, controller tag, GP as number and bar, the Velkor ring with its full mark, and one
// icon per special-move category that tells whether a move of it can be used now.
#pragma once
#include "library/klv_pspr.h"
#include "platform/types.h"
#include "ui/MenuTypes.h"
#include "ui/SprAnim.h"

struct PLAYER_DEF;
struct STRUC_LAYOUT;

namespace GUI_PW_V2 {

// Window sprites (MakePrim).
enum : int {
    SPR_FACE = 2,
    SPR_TAG = 3,
    SPR_FRAME = 5,
    SPR_RING = 6,
    SPR_RING_FUSED = 7,
    SPR_CATEGORY = 8,  // category c: 8 + 2c when available, 9 + 2c (the not-available mark) when not
    SPR_WINDOW_NUM = 16,
};

// Shared sprites (after the four windows).
enum : int {
    SHARED_DIGIT = 1,
    SHARED_BAR = 2,
    SHARED_GLOW = 3,
    SHARED_LABEL = 4,
    SHARED_BACKING = 5,
    SHARED_BAR_FRAME = 6,
    SHARED_FULL_MARK = 7,
    SHARED_BADGE = 8,
    SHARED_NUM = 9,
};

// Origins of the windows in the main layout: entries 79 to 82.
constexpr int LYT_ORIGIN = 79;

struct WINDOW {
    s32 plIndex;       // global index of the shown player
    PLAYER_DEF* def;   // null: no window
    u8 fused;          // the definition was a fused form when the window was built
    s32 gp;            // GP shown, refreshed every frame
    s32 x, y;          // the window's origin
    PRIM_SPR sprites[SPR_WINDOW_NUM];
    s8 recovering;     // 1 while the gauge-recovery animation plays
};

struct WORK {
    WINDOW window[4];
    PRIM_SPR shared[SHARED_NUM];
};

extern WORK* mpWork;
// Slot n: controller n's gauge-recovery animation.
extern CSprAnim mSs3;
extern const int mLytTable[SPR_WINDOW_NUM];

// Boot-time creation (from match_gui_init): the record, Init_Sprites, the recovery player.
void Init();
// The shared sprites, from the frame's layout and part cuts.
void Init_Sprites();
void Exec();
// One controller's window on its side.
void DrawSub(int side, int controller);
// The windows' one sprite player.
void DrawPlayer();
// Forgets what window i shows and ends its recovery slot.
void Reset(int window);
// A GP number and bar at an origin; drawFrame adds the backing.
void DrawGP_Value(int gp, int max, int x, int y, int drawFrame);
void MakePrim(int side, int controller, const PLAYER_DEF* def, const STRUC_LAYOUT* origin, PRIM_SPR* out);
// The Velkor ring and, when full, its mark.
void render_IGV2(int side, const PLAYER_DEF* def, const cPoint& origin, PRIM_SPR* sprites);

}  // namespace GUI_PW_V2
