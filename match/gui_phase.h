// The period and clock of the match screen. Drawn only; drawing also runs the half-time and
// full-time result screen.
#pragma once
#include "library/klv_pspr.h"
#include "platform/types.h"

namespace GUI_PHASE {
// Sprites: the period label, the piece between the numbers, minute tens and units, second tens
// and units.
enum : int { SPR_LABEL = 0, SPR_COLON = 1, SPR_MIN10 = 2, SPR_MIN1 = 3, SPR_SEC10 = 4, SPR_SEC1 = 5, SPRITES = 6 };
constexpr int LAYOUT_FIRST = 9;   // layout entries 9..14
// The clock's colour in loss time, and otherwise.
constexpr u32 COLOUR_LOSS_TIME = 0x807e5d02;
constexpr u32 COLOUR_NORMAL = 0x80808080;
extern PRIM_SPR* mpWork;          // built by match_gui_init
void Draw();
}  // namespace GUI_PHASE
