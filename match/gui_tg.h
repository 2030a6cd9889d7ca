// The tension gauges: each side's bar, rise and fall indicators, full-gauge animation and the
// button icon of the side's first controller.
#pragma once
#include "library/klv_pspr.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

namespace GUI_TG {

// Player slots: side 0 uses the even slot of each pair, side 1 the odd one.
enum : int {
    SLOT_BAR = 0,       // the bar, always playing, scaled by the callback
    SLOT_UP = 2,        // rising
    SLOT_DOWN = 4,      // falling
    SLOT_FULL = 6,      // at the threshold, played without the callback
    SLOT_UP_TACTICS = 8,  // rising under coach tactics
    SLOT_NUM = 10,
};

// Controller kinds of the button icons.
enum : int { PAD_REMOTE = 0, PAD_NUNCHUK = 1, PAD_CLASSIC = 2, PAD_KINDS = 3 };

struct WORK {
    PRIM_SPR frameSprites[2];            // the two fixed panel pieces
    PRIM_SPR buttonSprites[2][3][2];     // per side, controller kind, variant (0 normal, 1 full)
    s32 lastValue[2];                    // each side's gauge on the previous frame
};

// Scales the bar part to the side's gauge; the side is the first rectangle word of its user data.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

extern WORK* mpWork;
extern CSprAnim mSs3;
extern CSetCallback gSScb;

// Boot-time creation (from match_gui_init): the record, the player's files, then Init_Sprites.
void Init();
// The panel pieces and the button icons, from the frame's layout and button cuts.
void Init_Sprites();
// Every match (re)start (from match_gui_start).
void Start();
void Exec();
void Draw();

}  // namespace GUI_TG
