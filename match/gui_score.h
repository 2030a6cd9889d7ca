// The radar, the score and the period clock of the match screen: drawn only, no logic step.
#pragma once
#include "library/klv_pspr.h"
#include "platform/types.h"

struct _PWORK;

namespace GUI_SCORE {
constexpr int SPRITES = 7;        // board; side 0's digit, tens, units; side 1's digit, tens, units
constexpr int LAYOUT_FIRST = 2;   // layout entries 2..8
extern PRIM_SPR* mpWork;          // built by match_gui_init
void Draw();
}  // namespace GUI_SCORE

namespace GUI_PHASE {
constexpr int SPRITES = 6;        // period label, the piece between the numbers, four clock digits
constexpr int LAYOUT_FIRST = 9;   // layout entries 9..14
extern PRIM_SPR* mpWork;          // built by match_gui_init
void Draw();
}  // namespace GUI_PHASE

namespace GUI_MINI {
struct MINI_WORK {
    PRIM_SPR board;
    PRIM_SPR icons[11];
    s32 centreX, centreY;
    f32 scaleX, scaleY;
    u32 colourSide0, colourSide1;  // copied from the game parameters at every match start
    s16 blink;
};
extern MINI_WORK* mpMini_Work;
void Init();
void Draw();
void DrawSub(_PWORK* pw, signed char icon, signed char colourMode);
}  // namespace GUI_MINI
