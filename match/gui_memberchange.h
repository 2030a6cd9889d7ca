// The member-change announcement: after the half-time team setting, a strip per substitution slides
// in from its side's edge (the player going off, an arrow, the player coming on), three strips a side
// at a time; the decide button hurries a group along.
#pragma once
#include "app/nc6uty.h"
#include "library/klv_pspr.h"
#include "platform/types.h"

class cTASK;
struct PLAYER_DEF;

namespace MEMBERCHANGE_ANN {

enum : int { STRIPS = 5, GROUP = 3, SPRITES = 7 };
// The sprites of a player, in this order.
enum : int { SPR_FRAME, SPR_PANEL, SPR_FACE2, SPR_FACE4, SPR_HUNDREDS, SPR_TENS, SPR_ONES };
constexpr int ROW_DELAY = 480;     // step units between the rows of a group
constexpr int GROUP_TIME = 1920;   // step units a group stays once all its strips are in
constexpr s32 START_X[2] = {-13632, 27264};  // off-screen, in 1/32 pixel

struct MEMBERCHANGE_STRIP {
    s32 delay;  // step units before the strip moves
    CSlide slide;
    PLAYER_DEF* playerOut;
    PLAYER_DEF* playerIn;
    s32 offsets[2][SPRITES];  // x of each sprite from the row's origin
    PRIM_SPR sprites[2][SPRITES];
    s32 arrowOffset;
    PRIM_SPR arrow;
};

struct MEMBERCHANGE_SIDE {
    s32 first;  // the first strip on screen
    s32 count;  // strips entered
    MEMBERCHANGE_STRIP strips[STRIPS];
};

struct WORK {
    cTASK* tasks;  // capacity 8
    s32 layer;     // base drawing layer
    s32 timer;     // step units left of the group on screen
    MEMBERCHANGE_SIDE sides[2];
};

extern WORK* mpMemberAnnounce;

void Entry(int side, int playerIdOut, int playerIdIn);
int Exec();
void Draw();
void Task_Start(int phase, void* work);
void Task_Loop(int phase, void* work);
void Task_Out(int phase, void* work);
// How many digits a shown shirt number takes: 1, 2 or 3.
int DigitCount(int shown);

}  // namespace MEMBERCHANGE_ANN

void match_gui_memberchange_init(int layer);
void match_gui_memberchange_term();
void match_gui_memberchange_entry(int side, int playerIdOut, int playerIdIn);
void match_gui_memberchange_start();
// One step; 0 once every group has been shown and slid out.
int match_gui_memberchange_exec();
void match_gui_memberchange_draw();
