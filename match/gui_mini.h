// The radar: a map of the pitch with a dot for the ball and each of the 22 players. Drawn only.
#pragma once
#include "library/klv_pspr.h"
#include "platform/types.h"

struct _PWORK;

namespace GUI_MINI {

// Dot icons (0, 2, 6, 8 and 9 are never drawn).
enum : int {
    ICON_BALL = 1,
    ICON_VELKOR = 3,   // a keeper in the Velkor state
    ICON_TIRED = 4,    // a keeper with little GP or no stamina
    ICON_USER = 5,     // a user's player, in the user's colour
    ICON_SIDE0 = 7,
    ICON_SIDE1 = 10,
    ICON_NUM = 11,
};
// How a dot is coloured: not at all, by side, by user.
enum : int { COLOUR_NONE = 0, COLOUR_SIDE = 1, COLOUR_USER = 2 };

// The ball lies under the players while `blink` is below BLINK_OVER; at BLINK_CYCLE it starts again.
constexpr s16 BLINK_OVER = 0x900;
constexpr s16 BLINK_CYCLE = 0xfc0;

struct MINI_WORK {
    PRIM_SPR board;
    PRIM_SPR icons[ICON_NUM];
    s32 centreX, centreY;          // centre of the board, 1/16 pixel
    f32 scaleX, scaleY;            // pixels per metre of the pitch
    u32 colourSide0, colourSide1;  // copied from the game parameters at every match start
    s16 blink;                     // frame-step units
};
extern MINI_WORK* mpMini_Work;
void Init();
void Draw();
void DrawSub(_PWORK* pw, signed char icon, signed char colourMode);

}  // namespace GUI_MINI
