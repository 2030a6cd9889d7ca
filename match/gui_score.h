// The score of the match screen: each screen side's goals on the score board. Drawn only.
#pragma once
#include "library/klv_pspr.h"
#include "platform/types.h"

namespace GUI_SCORE {
// Sprites: the board; side 0's single digit, tens, units; side 1's single digit, tens, units.
enum : int { SPR_BOARD = 0, SPR_DIGIT = 1, SPR_TENS = 2, SPR_UNITS = 3, SPR_SIDE_STEP = 3, SPRITES = 7 };
constexpr int LAYOUT_FIRST = 2;   // layout entries 2..8
extern PRIM_SPR* mpWork;          // built by match_gui_init
void Draw();
}  // namespace GUI_SCORE
