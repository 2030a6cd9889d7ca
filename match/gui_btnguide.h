// The button guide: one prompt at a time for one controller: the blinking shot or kick-off icon,
// or the ready-to-battle prompt on the defending side that turns into its acceptance animation.
#pragma once
#include "library/klv_pspr.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

namespace BTN_GUIDE {

enum : s32 { KIND_SHOOT = 0, KIND_KICKOFF = 1, KIND_RTB = 2 };

// Ready-to-battle steps.
enum : s8 {
    STEP_WAIT = 0,      // the first frame
    STEP_PLAY = 1,      // start the looping prompt
    STEP_SHOW = 2,      // the prompt loops
    STEP_DECIDE = 3,    // accepted: switch to the decided animation
    STEP_DECIDED = 4,   // the decided animation runs
    STEP_FINISH = 99,   // end everything
};

// Player slots: per side, the Classic Controller's and the other controllers' prompt and decided
// animations; slot 1 holds only the layout with the two positions.
enum : int {
    SLOT_LAYOUT = 1,
    SLOT_NUM = 10,
};

class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

struct WORK {
    PRIM_SPR sprite;        // the shot or kick-off icon; its cut is set every frame
    s32 kind;               // KIND_*
    s32 controller;         // whose pad type and player the prompt follows
    u8 active;              // 1 from start to finish
    s8 step;                // STEP_*
    s32 layoutCount;
    SS_LAYOUT* layouts;     // of SLOT_LAYOUT
    SS_LAYOUT* posRight;    // "Button_pos_R", null when absent
    SS_LAYOUT* posLeft;     // "Button_pos_L"
    CSprAnim* player;
    CSetCallback* callback;
};

extern WORK* mpWork;

// The work and the icon sprite (boot); the player and its files at the match's loads.
void Init();
void Init2();
void Exec();
void Draw();

}  // namespace BTN_GUIDE
